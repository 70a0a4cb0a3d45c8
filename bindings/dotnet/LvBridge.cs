// SPDX-License-Identifier: MIT
// LvBridge for .NET: P/Invoke declarations of all 34 exports of LvBridge.dll
// (libLvBridge.so on Linux with Mono or .NET), for C# 5 and later.
//
// Add this file to your project and put LvBridge.dll beside your program, of the
// same architecture as the process (32-bit DLL for x86 / "Prefer 32-bit", 64-bit
// DLL for x64). Everything is as lvbridge.h describes it, with three conveniences:
//
// - Blocks the library hands out arrive as LvTextA / LvTextW, safe handles that
//   release them with LvFreeA / LvFreeW when disposed (or, at the latest, when
//   collected). Use them in a using block.
// - LvConnectA, LvConnectW and LvLaunchAndConnect keep the callback delegates they
//   are given alive for the rest of the process (equal delegates once), so the
//   garbage collector cannot take one the library's dispatcher thread may still
//   call. Prefer methods to fresh lambdas when you reconnect often.
// - Records and buffers are declared so that the marshaller copies them.
//
// The "A" exports take and give 8-bit texts: the ANSI code page on Windows, UTF-8
// under Mono/.NET on Linux. The library passes bytes through untouched; its own
// Spanish and Catalan error texts are Windows-1252 bytes (use GetBytes()). The
// "W" exports take UTF-16 and keep the low byte of each unit; texts they give back
// widen each byte with its sign (0xE9 arrives as U+FFE9): see lvbridge.h.
//
// One connection and one command at a time per process; callbacks run on the
// library's dispatcher thread.
using System;
using System.Runtime.InteropServices;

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
        /// <summary>LvBridge.dll on Windows; Mono and .NET find libLvBridge.so on Linux.</summary>
        public const string Library = "LvBridge";

        // Every callback handed to a connect, kept from the garbage collector: the
        // library calls a connection's callbacks until its threads are joined, which
        // may be as late as the next connect, and a connect refused or kept for an
        // open connection leaves that connection's callbacks in use. Equal delegates
        // (the same method of the same object) are kept once, so reconnecting with
        // the same handlers does not grow the list.
        private static readonly System.Collections.Generic.List<Delegate> keptCallbacks =
            new System.Collections.Generic.List<Delegate>();

        private static void KeepAlive(Delegate onCommand, Delegate onBroken)
        {
            lock (keptCallbacks)
            {
                foreach (Delegate d in new Delegate[] { onCommand, onBroken })
                    if (d != null && !keptCallbacks.Contains(d)) keptCallbacks.Add(d);
            }
        }

        // ---- library and memory (ordinals 1, 10, 19, 30, 31) ----
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvGetLibVersion(out uint version);
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvFreeA(IntPtr block);
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvFreeW(IntPtr block);
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern IntPtr LvGetPtr(IntPtr value);
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern IntPtr LvGetIUnknown(IntPtr comObject);

        // ---- client commands (ordinals 3, 5-8, 12, 16, 17, 21, 40, 42) ----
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
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvDisconnect();
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int LvSendCmdA(string name, string args);
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Unicode,
                   ExactSpelling = true)]
        public static extern int LvSendCmdW(string name, string args);
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvWaitFor();
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvCancelAll();
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvGetLastResponseA(out uint length, out LvTextA text);
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvGetLastResponseW(out uint length, out LvTextW text);
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern byte LvIsConnectionBroken();
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvSendRaw(byte[] bytes, uint length);

        // ---- server mode (ordinals 33-39, 41, 43) ----
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvConnectAsServer(uint port, uint flags);
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvAccept();
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern byte LvRecvCmd(out LvReceivedCommand record);
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvAvailableBytes();
        /// <summary>The petition in the library's own buffer: copy it with Marshal.Copy,
        /// never release it.</summary>
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvReadRawPetition(out IntPtr text, out uint length);
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvSendRetCmd(int code, byte[] data, uint length);
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int LvSendRetStrA(int code, string text);
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Unicode,
                   ExactSpelling = true)]
        public static extern int LvSendRetStrW(int code, string text);
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvSendAck();

        // ---- error texts and languages (ordinals 2, 11, 28, 29, 32) ----
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int LvGetErrorStringA(string language, int code, out LvTextA text);
        /// <summary>size: in, the buffer's length; out, the bytes copied (not terminated
        /// when it equals the length passed in).</summary>
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int LvGetErrorMessageA(string language, int code, [Out] byte[] buffer,
                                                    ref int size);
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvLastLumarraErrorMessageA([Out] byte[] buffer, ref int size);
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi,
                   ExactSpelling = true)]
        public static extern int LvSetLanguageA(string language);
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Unicode,
                   ExactSpelling = true)]
        public static extern int LvSetLanguageW(string language);

        // ---- remote product queries (ordinals 4, 13, 22) ----
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvGetRemoteProductId(out int id);
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvGetRemoteProductVersionA(out LvTextA version);
        [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int LvGetRemoteProductVersionW(out LvTextW version);

        // ---- launch and connect (ordinal 25) ----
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
    }
}
