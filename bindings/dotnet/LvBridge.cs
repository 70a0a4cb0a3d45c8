// SPDX-License-Identifier: MIT
// LvBridge for .NET: P/Invoke declarations of all 34 exports of LvBridge.dll
// (libLvBridge.so on Linux with Mono or .NET), for C# 5 and later.
//
// Add this file to your project (or reference the Lumarra3D.Bridge package, which
// carries it compiled with LvConnection.cs, and the native libraries) and put
// LvBridge.dll beside your program, of the same architecture as the process
// (32-bit DLL for x86 / "Prefer 32-bit", 64-bit DLL for x64). Everything is as
// lvbridge.h describes it, with these conveniences:
//
// - Blocks the library hands out arrive as LvTextA / LvTextW, safe handles that
//   release them with LvFreeA / LvFreeW when disposed (or, at the latest, when
//   collected). Use them in a using block.
// - LvConnectA, LvConnectW and LvLaunchAndConnect keep the callback delegates they
//   are given alive for the rest of the process (equal delegates once), so the
//   garbage collector cannot take one the library's dispatcher thread may still
//   call. Prefer methods to fresh lambdas when you reconnect often.
// - Records and buffers are declared so that the marshaller copies them.
// - The library is found from the runtime package alone: on Windows in the
//   program's folder and the system's (DefaultDllImportSearchPaths: never the
//   current folder); on Linux as libLvBridge.so.1, the name the runtime package
//   installs, through a resolver on .NET Core 3 and later and through the dllmap
//   of Lumarra3D.Bridge.dll.config under Mono (copy it beside the assembly that
//   holds these declarations, renamed after it).
//
// The string forms of the "A" exports marshal with the platform's rule: the ANSI
// code page on Windows, UTF-8 under Mono/.NET on Linux. The viewer, LvLauncher and
// the Python package use the code page everywhere: the byte[] forms take texts
// that LvText.Bytes made (Windows-1252 on Linux, the ANSI code page on Windows, or
// an encoding of your choice), so one program sends the same bytes everywhere. The
// library passes bytes through untouched; its own Spanish and Catalan error texts
// are Windows-1252 bytes (LvText.Windows1252). The "W" exports take UTF-16 and
// keep the low byte of each unit; texts they give back widen each byte with its
// sign (0xE9 arrives as U+FFE9): see lvbridge.h.
//
// One connection and one command at a time per process; callbacks run on the
// library's dispatcher thread.
using System;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Text;

namespace Lumarra3D.Bridge
{
    /// <summary>The result codes of the library (lvbridge.h); a value above 0 is the viewer's own.</summary>
    public static class LvResult
    {
        public const int Ok = 0;
        public const int InvalidParameter = -1;
        public const int InvalidId = -2;
        public const int NotConnected = -3;
        public const int UnsupportedMode = -4;
        public const int HostNotFound = -5;
        public const int CommunicationBroken = -6;
        public const int UnsupportedLanguage = -7;
        public const int BufferTooSmall = -8;
        public const int BufferTooBig = -9;
        public const int InvalidResponse = -10;
        public const int NotEnoughMemory = -11;
        public const int CannotFreeInvalidBuffer = -12;
        public const int FunctionNotFound = -13;
        public const int ViewerNotInstalled = -14;
        public const int InvalidCommand = -15;
        public const int UnknownProduct = -16;
        public const int CannotCreateProcess = -17;
        public const int InvalidUrl = -18;
        public const int NoData = -19;
        public const int SocketAlreadyConnected = -20;
    }

    /// <summary>The reply a command callback fills in (72 bytes); it goes back to the
    /// peer as "RET code,length,text". Text holds at most 63 characters here.</summary>
    [StructLayout(LayoutKind.Sequential, CharSet = CharSet.Ansi)]
    public struct LvCommandReply
    {
        public int Code;
        public int Reserved;
        [MarshalAs(UnmanagedType.ByValTStr, SizeConst = 64)]
        public string Text;
    }

    /// <summary>A command kept for LvRecvCmd (576 bytes). Fields are padded with NUL
    /// bytes (server mode) or blanks (client mode without a command callback) and are
    /// not terminated when the text fills them.</summary>
    [StructLayout(LayoutKind.Sequential)]
    public struct LvReceivedCommand
    {
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 64)]
        public byte[] Name;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 512)]
        public byte[] Arguments;

        /// <summary>The bytes of a field up to its first NUL (blanks kept).</summary>
        public static byte[] Field(byte[] field)
        {
            if (field == null) return new byte[0];
            int n = Array.IndexOf(field, (byte)0);
            if (n < 0) n = field.Length;
            byte[] bytes = new byte[n];
            Array.Copy(field, bytes, n);
            return bytes;
        }
    }

    /// <summary>Called on the dispatcher thread for each command of the peer; fill
    /// <paramref name="reply"/>. The result is ignored.</summary>
    [UnmanagedFunctionPointer(CallingConvention.StdCall, CharSet = CharSet.Ansi)]
    public delegate int LvCommandCallback(string name, string args, ref LvCommandReply reply);

    /// <summary>Called on the dispatcher thread once when the link ends.</summary>
    [UnmanagedFunctionPointer(CallingConvention.StdCall)]
    public delegate void LvBrokenCallback();

    /// <summary>LvCommandCallback with the texts as the library gives them: name and
    /// args point to NUL-terminated bytes (LvText.Read), reply to an LvCommandReply
    /// (LvText.WriteReply).</summary>
    [UnmanagedFunctionPointer(CallingConvention.StdCall)]
    public delegate int LvCommandCallbackBytes(IntPtr name, IntPtr args, IntPtr reply);

    /// <summary>The code page of the texts that cross the "A" exports as bytes:
    /// Windows-1252 on Linux (the viewer's), the process's ANSI code page on Windows,
    /// as LvLauncher and the Python package use.</summary>
    public static class LvText
    {
        /// <summary>Windows-1252 with every byte kept: the five bytes it leaves
        /// undefined map to U+0081, U+008D, U+008F, U+0090 and U+009D, as Windows
        /// maps them. Needs no code-page provider on any runtime.</summary>
        public static readonly Encoding Windows1252 = new Windows1252Encoding();

        private static Encoding defaultEncoding;

        /// <summary>Windows-1252 on Linux; the ANSI code page on Windows (GetACP). On
        /// .NET Core a code page other than 1252 needs CodePagesEncodingProvider
        /// registered first.</summary>
        public static Encoding Default
        {
            get
            {
                if (defaultEncoding == null) defaultEncoding = PlatformEncoding();
                return defaultEncoding;
            }
        }

        [DllImport("kernel32.dll", ExactSpelling = true)]
        private static extern uint GetACP();

        private static Encoding PlatformEncoding()
        {
            if (Environment.OSVersion.Platform != PlatformID.Win32NT) return Windows1252;
            uint page = GetACP();
            return page == 1252 ? Windows1252 : Encoding.GetEncoding((int)page);
        }

        /// <summary>The NUL-terminated bytes of a text, for the byte[] forms of the "A"
        /// exports (null stays null).</summary>
        public static byte[] Bytes(string text, Encoding encoding = null)
        {
            if (text == null) return null;
            if (text.IndexOf('\0') >= 0) throw new ArgumentException("a NUL ends a C text", "text");
            Encoding e = encoding ?? Default;
            var bytes = new byte[e.GetByteCount(text) + 1];
            e.GetBytes(text, 0, text.Length, bytes, 0);
            return bytes;
        }

        /// <summary>A text of the library's (NUL-terminated bytes at p), decoded.</summary>
        public static string Read(IntPtr p, Encoding encoding = null)
        {
            if (p == IntPtr.Zero) return null;
            int n = 0;
            while (Marshal.ReadByte(p, n) != 0) n++;
            var bytes = new byte[n];
            Marshal.Copy(p, bytes, 0, n);
            return (encoding ?? Default).GetString(bytes);
        }

        /// <summary>Fills the LvCommandReply at reply: a code and at most 63 bytes of
        /// text, terminated.</summary>
        public static void WriteReply(IntPtr reply, int code, byte[] text)
        {
            Marshal.WriteInt32(reply, 0, code);
            int n = 0;
            if (text != null)
                while (n < text.Length && n < 63 && text[n] != 0) n++;
            if (n > 0) Marshal.Copy(text, 0, reply + 8, n);
            Marshal.WriteByte(reply, 8 + n, 0);
        }
    }

    internal sealed class Windows1252Encoding : Encoding
    {
        // 0x80..0x9F; the undefined ones are the control character of their number.
        private static readonly char[] High = {
            '\u20AC', '\u0081', '\u201A', '\u0192', '\u201E', '\u2026', '\u2020', '\u2021',
            '\u02C6', '\u2030', '\u0160', '\u2039', '\u0152', '\u008D', '\u017D', '\u008F',
            '\u0090', '\u2018', '\u2019', '\u201C', '\u201D', '\u2022', '\u2013', '\u2014',
            '\u02DC', '\u2122', '\u0161', '\u203A', '\u0153', '\u009D', '\u017E', '\u0178' };

        public override string WebName { get { return "windows-1252"; } }
        public override int CodePage { get { return 1252; } }

        private static byte ByteOf(char c)
        {
            if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return (byte)c;
            int i = Array.IndexOf(High, c);
            if (i < 0) throw new EncoderFallbackException("U+" + ((int)c).ToString("X4") + " is not in Windows-1252");
            return (byte)(0x80 + i);
        }

        public override int GetByteCount(char[] chars, int index, int count) { return count; }
        public override int GetBytes(char[] chars, int charIndex, int charCount, byte[] bytes, int byteIndex)
        {
            for (int i = 0; i < charCount; i++) bytes[byteIndex + i] = ByteOf(chars[charIndex + i]);
            return charCount;
        }
        public override int GetCharCount(byte[] bytes, int index, int count) { return count; }
        public override int GetChars(byte[] bytes, int byteIndex, int byteCount, char[] chars, int charIndex)
        {
            for (int i = 0; i < byteCount; i++)
            {
                byte b = bytes[byteIndex + i];
                chars[charIndex + i] = b >= 0x80 && b < 0xA0 ? High[b - 0x80] : (char)b;
            }
            return byteCount;
        }
        public override int GetMaxByteCount(int charCount) { return charCount; }
        public override int GetMaxCharCount(int byteCount) { return byteCount; }
    }

    /// <summary>A block of 8-bit text from the library, released with LvFreeA.</summary>
    public sealed class LvTextA : SafeHandle
    {
        public LvTextA() : base(IntPtr.Zero, true) { }
        public override bool IsInvalid { get { return handle == IntPtr.Zero; } }
        protected override bool ReleaseHandle() { return LvBridge.LvFreeA(handle) == LvResult.Ok; }

        /// <summary>The bytes up to the terminating NUL.</summary>
        public byte[] GetBytes()
        {
            if (IsInvalid) return new byte[0];
            int n = 0;
            while (Marshal.ReadByte(handle, n) != 0) n++;
            return GetBytes(n);
        }

        /// <summary>The first <paramref name="length"/> bytes (a response's length).</summary>
        public byte[] GetBytes(int length)
        {
            byte[] bytes = new byte[IsInvalid ? 0 : length];
            if (bytes.Length > 0) Marshal.Copy(handle, bytes, 0, bytes.Length);
            return bytes;
        }

        /// <summary>The text, decoded as the platform decodes ANSI texts; null for no block.</summary>
        public override string ToString() { return IsInvalid ? null : Marshal.PtrToStringAnsi(handle); }
    }

    /// <summary>A block of 16-bit text from the library, released with LvFreeW.</summary>
    public sealed class LvTextW : SafeHandle
    {
        public LvTextW() : base(IntPtr.Zero, true) { }
        public override bool IsInvalid { get { return handle == IntPtr.Zero; } }
        protected override bool ReleaseHandle() { return LvBridge.LvFreeW(handle) == LvResult.Ok; }

        /// <summary>The units up to the terminating 0; null for no block.</summary>
        public override string ToString() { return IsInvalid ? null : Marshal.PtrToStringUni(handle); }
    }

    /// <summary>The exports of LvBridge, by name (ordinals in lvbridge.h's table).</summary>
    public static class LvBridge
    {
        /// <summary>LvBridge.dll on Windows, libLvBridge.so.1 on Linux (see above).</summary>
        public const string Library = "LvBridge";

        /// <summary>Where Windows looks for LvBridge.dll: the folder of the assembly
        /// that declares it, then the system's; never the current folder or PATH.</summary>
        public const DllImportSearchPath SearchPaths =
            DllImportSearchPath.AssemblyDirectory | DllImportSearchPath.SafeDirectories;

        static LvBridge()
        {
            UseResolver(typeof(LvBridge).Assembly);
        }

        /// <summary>On .NET Core 3 and later: LvBridge resolves to libLvBridge.so.1 (the
        /// runtime package's name) before the runtime's own probing (libLvBridge.so,
        /// which only the -dev package installs). Found by reflection: the assembly
        /// targets frameworks that have no NativeLibrary. Does nothing elsewhere, and
        /// nothing where the assembly has a resolver already (set yours before the
        /// first use of LvBridge to choose the library yourself).</summary>
        public static void UseResolver(Assembly assembly)
        {
            Type nativeLibrary = Type.GetType("System.Runtime.InteropServices.NativeLibrary");
            Type resolverType = Type.GetType("System.Runtime.InteropServices.DllImportResolver");
            if (nativeLibrary == null || resolverType == null) return;
            MethodInfo set = nativeLibrary.GetMethod("SetDllImportResolver");
            MethodInfo resolve = typeof(LvBridge).GetMethod("Resolve", BindingFlags.NonPublic | BindingFlags.Static);
            if (set == null || resolve == null) return;
            try
            {
                set.Invoke(null, new object[] { assembly, Delegate.CreateDelegate(resolverType, resolve) });
            }
            catch (TargetInvocationException)
            {
                // The assembly has a resolver already: its owner's choice stands.
            }
        }

        private static IntPtr Resolve(string name, Assembly assembly, DllImportSearchPath? paths)
        {
            if (name != Library || Environment.OSVersion.Platform != PlatformID.Unix) return IntPtr.Zero;
            Type nativeLibrary = Type.GetType("System.Runtime.InteropServices.NativeLibrary");
            MethodInfo tryLoad = nativeLibrary.GetMethod("TryLoad", new[] {
                typeof(string), typeof(Assembly), typeof(DllImportSearchPath?), typeof(IntPtr).MakeByRefType() });
            var args = new object[] { "libLvBridge.so.1", assembly, paths, IntPtr.Zero };
            return tryLoad != null && (bool)tryLoad.Invoke(null, args) ? (IntPtr)args[3] : IntPtr.Zero;
        }

        // Every callback handed to a connect, kept from the garbage collector: the
        // library calls a connection's callbacks until its threads are joined, which
        // may be as late as the next connect, and a connect refused or kept for an
        // open connection leaves that connection's callbacks in use. Equal delegates
        // (the same method of the same object) are kept once, so reconnecting with
        // the same handlers does not grow the list.
        private static readonly System.Collections.Generic.List<Delegate> keptCallbacks =
            new System.Collections.Generic.List<Delegate>();

        internal static void KeepAlive(Delegate onCommand, Delegate onBroken)
        {
            lock (keptCallbacks)
            {
                foreach (Delegate d in new Delegate[] { onCommand, onBroken })
                    if (d != null && !keptCallbacks.Contains(d)) keptCallbacks.Add(d);
            }
        }

        // ---- library and memory (ordinals 1, 10, 19, 30, 31) ----
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvGetLibVersion(out uint version);
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvFreeA(IntPtr block);
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvFreeW(IntPtr block);
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern IntPtr LvGetPtr(IntPtr value);
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern IntPtr LvGetIUnknown(IntPtr comObject);

        // ---- client commands (ordinals 3, 5-8, 12, 16, 17, 21, 40, 42) ----
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, EntryPoint = "LvConnectA", CallingConvention = CallingConvention.StdCall,
                   CharSet = CharSet.Ansi, ExactSpelling = true)]
        private static extern int ConnectA(string host, uint port, uint reserved,
                                           LvCommandCallback onCommand, LvBrokenCallback onBroken);
        /// <summary>Connects; the callbacks (or null) are kept alive.</summary>
        public static int LvConnectA(string host, uint port, uint reserved,
                                     LvCommandCallback onCommand, LvBrokenCallback onBroken)
        {
            KeepAlive(onCommand, onBroken);
            return ConnectA(host, port, reserved, onCommand, onBroken);
        }
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, EntryPoint = "LvConnectW", CallingConvention = CallingConvention.StdCall,
                   CharSet = CharSet.Unicode, ExactSpelling = true)]
        private static extern int ConnectW(string host, uint port, uint reserved,
                                           LvCommandCallback onCommand, LvBrokenCallback onBroken);
        /// <summary>LvConnectA with a UTF-16 host name.</summary>
        public static int LvConnectW(string host, uint port, uint reserved,
                                     LvCommandCallback onCommand, LvBrokenCallback onBroken)
        {
            KeepAlive(onCommand, onBroken);
            return ConnectW(host, port, reserved, onCommand, onBroken);
        }
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, EntryPoint = "LvConnectA", CallingConvention = CallingConvention.StdCall,
                   ExactSpelling = true)]
        private static extern int ConnectBytes(byte[] host, uint port, uint reserved,
                                               LvCommandCallbackBytes onCommand, LvBrokenCallback onBroken);
        /// <summary>LvConnectA with the host as LvText.Bytes and the command callback
        /// given the bytes; the callbacks (or null) are kept alive.</summary>
        public static int LvConnectA(byte[] host, uint port, uint reserved,
                                     LvCommandCallbackBytes onCommand, LvBrokenCallback onBroken)
        {
            KeepAlive(onCommand, onBroken);
            return ConnectBytes(host, port, reserved, onCommand, onBroken);
        }
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvDisconnect();
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int LvSendCmdA(string name, string args);
        /// <summary>LvSendCmdA with NUL-terminated bytes (LvText.Bytes); the library reads
        /// each up to its NUL.</summary>
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvSendCmdA(byte[] name, byte[] args);
        /// <summary>LvSendCmdA with the texts in an encoding of your choice (null: LvText.Default).</summary>
        public static int LvSendCmdA(string name, string args, Encoding encoding)
        {
            return LvSendCmdA(LvText.Bytes(name, encoding), LvText.Bytes(args, encoding));
        }
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Unicode,
                   ExactSpelling = true)]
        public static extern int LvSendCmdW(string name, string args);
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvWaitFor();
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvCancelAll();
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvGetLastResponseA(out uint length, out LvTextA text);
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvGetLastResponseW(out uint length, out LvTextW text);
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern byte LvIsConnectionBroken();
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvSendRaw(byte[] bytes, uint length);

        // ---- server mode (ordinals 33-39, 41, 43) ----
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvConnectAsServer(uint port, uint flags);
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvAccept();
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern byte LvRecvCmd(out LvReceivedCommand record);
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvAvailableBytes();
        /// <summary>The petition in the library's own buffer: copy it with Marshal.Copy,
        /// never release it.</summary>
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvReadRawPetition(out IntPtr text, out uint length);
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvSendRetCmd(int code, byte[] data, uint length);
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int LvSendRetStrA(int code, string text);
        /// <summary>LvSendRetStrA with NUL-terminated bytes (LvText.Bytes).</summary>
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvSendRetStrA(int code, byte[] text);
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Unicode,
                   ExactSpelling = true)]
        public static extern int LvSendRetStrW(int code, string text);
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvSendAck();

        // ---- error texts and languages (ordinals 2, 11, 28, 29, 32) ----
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int LvGetErrorStringA(string language, int code, out LvTextA text);
        /// <summary>size: in, the buffer's length; out, the bytes copied (not terminated
        /// when it equals the length passed in).</summary>
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int LvGetErrorMessageA(string language, int code, [Out] byte[] buffer,
                                                    ref int size);
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvLastLumarraErrorMessageA([Out] byte[] buffer, ref int size);
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int LvSetLanguageA(string language);
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Unicode,
                   ExactSpelling = true)]
        public static extern int LvSetLanguageW(string language);

        // ---- remote product queries (ordinals 4, 13, 22) ----
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvGetRemoteProductId(out int id);
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvGetRemoteProductVersionA(out LvTextA version);
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvGetRemoteProductVersionW(out LvTextW version);

        // ---- launch and connect (ordinal 25) ----
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, EntryPoint = "LvLaunchAndConnect", CallingConvention = CallingConvention.StdCall,
                   CharSet = CharSet.Ansi, ExactSpelling = true)]
        private static extern int LaunchAndConnect(int productId, string host, uint port,
                                                   LvCommandCallback onCommand, LvBrokenCallback onBroken);
        /// <summary>Starts the installed viewer if needed and connects; the callbacks are
        /// kept alive.</summary>
        public static int LvLaunchAndConnect(int productId, string host, uint port,
                                             LvCommandCallback onCommand, LvBrokenCallback onBroken)
        {
            KeepAlive(onCommand, onBroken);
            return LaunchAndConnect(productId, host, port, onCommand, onBroken);
        }
        [DefaultDllImportSearchPaths(SearchPaths)]
        [DllImport(Library, EntryPoint = "LvLaunchAndConnect", CallingConvention = CallingConvention.StdCall,
                   ExactSpelling = true)]
        private static extern int LaunchAndConnectBytes(int productId, byte[] host, uint port,
                                                        LvCommandCallbackBytes onCommand, LvBrokenCallback onBroken);
        /// <summary>LvLaunchAndConnect with the host as bytes and the command callback
        /// given the bytes; the callbacks are kept alive.</summary>
        public static int LvLaunchAndConnect(int productId, byte[] host, uint port,
                                             LvCommandCallbackBytes onCommand, LvBrokenCallback onBroken)
        {
            KeepAlive(onCommand, onBroken);
            return LaunchAndConnectBytes(productId, host, port, onCommand, onBroken);
        }
    }
}
