// SPDX-License-Identifier: MIT
// The C# declarations (bindings/dotnet/LvBridge.cs) against the real library:
//
//   MonoTest.exe <export_table.txt> <viewer port>
//   MonoTest.exe probe      (exit 0 when the library loads, 3 when it is not found)
//
// with libLvBridge.so on the library path and the stand-in viewer listening on
// the port, sending NOTIFY('ready') and NOTIFY('again') to each connection. Checks that the
// declarations match the export table (names, argument counts, every entry point
// found), then the library offline, a client connection with both callbacks as
// fresh lambdas that only the declarations keep alive through garbage
// collections, LvConnection with its events and the code page's bytes, and server
// mode with a TCP peer of this program's own.
using System;
using System.Collections.Generic;
using System.IO;
using System.Net;
using System.Net.Sockets;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;
using Lumarra3D.Bridge;

static class MonoTest
{
    static readonly TimeSpan Limit = TimeSpan.FromSeconds(60); // a hang fails the run
    static int failures, passes;

    static void Check(bool ok, string what)
    {
        if (ok)
            passes++;
        else
            Console.WriteLine("FAIL " + what);
        if (!ok) failures++;
    }

    static void Equal<T>(T expected, T actual, string what)
    {
        bool ok = EqualityComparer<T>.Default.Equals(expected, actual);
        Check(ok, ok ? what : what + ": expected [" + expected + "], got [" + actual + "]");
    }

    static string Latin1(byte[] bytes)
    {
        var s = new StringBuilder();
        foreach (byte b in bytes) s.Append(b >= 0x20 && b < 0x7F ? ((char)b).ToString() : "\\x" + b.ToString("X2"));
        return s.ToString();
    }

    static int Main(string[] args)
    {
        if (args[0] == "probe")
        {
            try
            {
                uint v;
                LvBridge.LvGetLibVersion(out v);
                Console.WriteLine("the library loads");
                return 0;
            }
            catch (DllNotFoundException e)
            {
                Console.WriteLine("DllNotFoundException: " + e.Message);
                return 3;
            }
        }
        Console.WriteLine("== declarations against the export table");
        Declarations(args[0]);
        Console.WriteLine("== the library without a connection");
        Offline();
        Console.WriteLine("== client mode against the viewer, callbacks kept through garbage collections");
        Client(uint.Parse(args[1]));
        Console.WriteLine("== LvConnection: events, exceptions, the code page's bytes");
        Connection(int.Parse(args[1]));
        Console.WriteLine("== server mode with a TCP peer");
        ServerMode();
        Console.WriteLine("== C# declarations: " + passes + " checks passed, " + failures + " failed");
        return failures == 0 ? 0 : 1;
    }

    // Every export of the table declared once, under its name, with its argument
    // count (on 32-bit Windows a wrong count unbalances the __stdcall stack), and
    // found in the library.
    static void Declarations(string exportTable)
    {
        var expected = new SortedDictionary<string, int>(StringComparer.Ordinal);
        foreach (string line in File.ReadAllLines(exportTable))
        {
            string[] f = line.Split(new[] { ' ' }, StringSplitOptions.RemoveEmptyEntries);
            if (f.Length == 3 && !line.StartsWith("#")) expected[f[0]] = int.Parse(f[2]);
        }
        var declared = new SortedDictionary<string, int>(StringComparer.Ordinal);
        foreach (MethodInfo m in typeof(LvBridge).GetMethods(BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic))
        {
            var import = (DllImportAttribute)Attribute.GetCustomAttribute(m, typeof(DllImportAttribute));
            if (import == null) continue;
            string name = import.EntryPoint ?? m.Name;
            int count = m.GetParameters().Length;
            // Forms of one export (strings, bytes) must agree on its arguments.
            if (declared.ContainsKey(name))
                Equal(declared[name], count, "the forms of " + name + " take as many arguments");
            declared[name] = count;
            Equal(CallingConvention.StdCall, import.CallingConvention, name + " is StdCall");
            try
            {
                Marshal.Prelink(m);
            }
            catch (Exception e)
            {
                Check(false, name + " found in the library: " + e.GetType().Name + " " + e.Message);
            }
        }
        Equal(34, expected.Count, "exports in the table");
        Equal(string.Join(" ", expected.Keys), string.Join(" ", declared.Keys), "the declared exports are the table's");
        foreach (var e in expected)
            if (declared.ContainsKey(e.Key)) Equal(e.Value, declared[e.Key], "arguments of " + e.Key);
    }

    static void Offline()
    {
        uint version;
        Equal(0, LvBridge.LvGetLibVersion(out version), "LvGetLibVersion");
        Equal(0x01000000u, version, "library version 1.0");
        Equal(new IntPtr(1234), LvBridge.LvGetPtr(new IntPtr(1234)), "LvGetPtr");
        Equal(0, LvBridge.LvFreeA(IntPtr.Zero), "LvFreeA(null)");

        // Error texts in the three languages, as new blocks released by LvTextA.
        var cases = new[] {
            new { Language = "eng", Code = LvResult.NotConnected, Text = "Not connected" },
            new { Language = "spa", Code = LvResult.NotConnected, Text = "No se est\\xE1 conectado" },
            new { Language = "cat", Code = LvResult.SocketAlreadyConnected, Text = "El socket ja est\\xE0 conectat" },
        };
        foreach (var c in cases)
        {
            LvTextA text;
            Equal(0, LvBridge.LvGetErrorStringA(c.Language, c.Code, out text), "LvGetErrorStringA " + c.Language);
            using (text) Equal(c.Text, Latin1(text.GetBytes()), "text of " + c.Code + " in " + c.Language);
            Check(text.IsClosed, "the block is released with LvFreeA when disposed");
        }
        var buffer = new byte[5];
        int size = buffer.Length;
        Equal(0, LvBridge.LvGetErrorMessageA("eng", LvResult.NotConnected, buffer, ref size), "LvGetErrorMessageA");
        Equal("5 Not c", size + " " + Latin1(buffer), "a buffer too small gets the text's start, unterminated");
        Equal(LvResult.NotConnected, LvBridge.LvSendCmdA("ECHO", "''"), "a command without a connection");
    }

    // The viewer sends two commands. The dispatcher sends a callback's answer
    // before it takes the next command: once the second is seen, the first answer
    // has gone out (the second's may be cut by the disconnect).
    static readonly ManualResetEvent secondCommandSeen = new ManualResetEvent(false);
    static readonly ManualResetEvent linkEnded = new ManualResetEvent(false);
    static int commandsSeen; // the dispatcher thread's
    static string seenCommand;

    // The callbacks are fresh closures (they capture locals, so the compiler
    // cannot cache them) that nothing of this program keeps.
    [MethodImpl(MethodImplOptions.NoInlining)]
    static int ConnectWithFreshCallbacks(uint port)
    {
        string answer = "seen by C#";
        ManualResetEvent second = secondCommandSeen, ended = linkEnded;
        return LvBridge.LvConnectA("127.0.0.1", port, 0,
            (string name, string args, ref LvCommandReply reply) =>
            {
                if (++commandsSeen == 1) seenCommand = name + "(" + args + ")";
                reply.Code = 0;
                reply.Text = answer;
                if (commandsSeen == 2) second.Set();
                return 0;
            },
            () => ended.Set());
    }

    static void CollectGarbage()
    {
        GC.Collect();
        GC.WaitForPendingFinalizers();
        GC.Collect();
    }

    static void Client(uint port)
    {
        Equal(0, ConnectWithFreshCallbacks(port), "LvConnectA with both callbacks");
        CollectGarbage();
        Check(secondCommandSeen.WaitOne(Limit), "the viewer's commands reached the callback");
        Equal("NOTIFY('ready')", seenCommand, "the first command the callback saw");

        LvTextA text;
        uint length;
        Equal(0, LvBridge.LvSendCmdA("ECHO", "'from C#'"), "LvSendCmdA");
        Equal(0, LvBridge.LvGetLastResponseA(out length, out text), "LvGetLastResponseA");
        using (text) Equal("'from C#'", Encoding.ASCII.GetString(text.GetBytes((int)length)), "the response");

        LvTextW wide;
        Equal(0, LvBridge.LvSendCmdW("ECHO", "'wide'"), "LvSendCmdW");
        Equal(0, LvBridge.LvGetLastResponseW(out length, out wide), "LvGetLastResponseW");
        using (wide) Equal("'wide'", wide.ToString(), "the 16-bit response");

        int id;
        Equal(0, LvBridge.LvGetRemoteProductId(out id), "LvGetRemoteProductId");
        Equal(1001, id, "product id");
        Equal(0, LvBridge.LvGetRemoteProductVersionA(out text), "LvGetRemoteProductVersionA");
        using (text) Equal("Lumarra3D 5.2.0 (viewer-sim)", text.ToString(), "product version");
        Equal(0, LvBridge.LvGetRemoteProductVersionW(out wide), "LvGetRemoteProductVersionW");
        using (wide) Equal("Lumarra3D 5.2.0 (viewer-sim)", wide.ToString(), "16-bit product version");

        // The viewer's own error: its code, its message, and its text asked of it.
        Equal(1, LvBridge.LvSendCmdA("NO_SUCH_COMMAND", ""), "a command the viewer refuses");
        var message = new byte[128];
        int size = message.Length;
        Equal(0, LvBridge.LvLastLumarraErrorMessageA(message, ref size), "LvLastLumarraErrorMessageA");
        Equal("Unknown command: NO_SUCH_COMMAND", Encoding.ASCII.GetString(message, 0, size), "the viewer's message");
        Equal(0, LvBridge.LvGetErrorStringA("eng", 1, out text), "LvGetErrorStringA of the viewer's code");
        using (text) Equal("Unknown command", text.ToString(), "the viewer's text of its code");
        Equal(0, LvBridge.LvSetLanguageW("spa"), "LvSetLanguageW");
        Equal(0, LvBridge.LvWaitFor(), "LvWaitFor");

        CollectGarbage();
        Equal(0, LvBridge.LvDisconnect(), "LvDisconnect");
        Check(linkEnded.WaitOne(Limit), "the broken-link callback ran after garbage collections");
        Equal(1, (int)LvBridge.LvIsConnectionBroken(), "LvIsConnectionBroken once");
        Equal(LvResult.NotConnected, LvBridge.LvSendCmdA("ECHO", "'again'"), "a command after the disconnect");
    }

    static void Connection(int port)
    {
        var commands = new List<string>();
        var bothSeen = new ManualResetEvent(false);
        var ended = new ManualResetEvent(false);
        using (var viewer = new LvConnection())
        {
            viewer.CommandReceived += (sender, e) =>
            {
                lock (commands)
                {
                    commands.Add(e.Name + "(" + e.Arguments + ")");
                    if (commands.Count == 2) bothSeen.Set();
                }
                e.ReplyText = "seen by LvConnection";
            };
            viewer.Disconnected += (sender, e) => ended.Set();
            Equal("windows-1252", viewer.Encoding.WebName, "Windows-1252 on Linux");
            viewer.Connect("127.0.0.1", port);
            Check(viewer.IsConnected, "connected");
            Check(bothSeen.WaitOne(Limit), "both commands of the viewer reached the event");
            Equal("NOTIFY('ready') NOTIFY('again')", string.Join(" ", commands), "the viewer's commands");
            // The code page's bytes (0xE9, 0x80), not UTF-8's: the viewer's log shows them.
            Equal("h\u00e9llo \u20ac", viewer.Send("ECHO", "h\u00e9llo \u20ac"), "Send and its answer");
            Equal("\\xE9\\x81", Latin1(viewer.Send(LvText.Bytes("ECHO"), LvText.Bytes("\u00e9\u0081"))),
                  "the byte form, every byte kept");
            Equal("unterminated", Encoding.ASCII.GetString(viewer.Send(Encoding.ASCII.GetBytes("ECHO"),
                  Encoding.ASCII.GetBytes("unterminated"))), "bytes without their NUL");
            try
            {
                viewer.Send("NOPE");
                Check(false, "a refused command throws");
            }
            catch (LvException e)
            {
                Equal(1, e.Code, "the viewer's code");
                Equal("Unknown command: NOPE", e.Text, "the viewer's message");
                Equal("NOPE", e.Command, "the command");
            }
        }
        Check(ended.WaitOne(Limit), "Disconnected after Dispose");
        try
        {
            new LvConnection().Send("ECHO", "x");
            Check(false, "a command without a connection throws");
        }
        catch (LvException e)
        {
            Equal(LvResult.NotConnected, e.Code, "not connected");
            Equal("Not connected", e.Text, "the library's text");
        }
        try
        {
            new LvConnection().Connect("127.0.0.1", 1);
            Check(false, "a refused connect throws");
        }
        catch (LvException e)
        {
            Equal(LvResult.HostNotFound, e.Code, "nobody on the port");
        }
    }

    static void SendFrame(NetworkStream peer, string text)
    {
        byte[] body = Encoding.ASCII.GetBytes(text);
        peer.Write(BitConverter.GetBytes(body.Length), 0, 4); // little-endian here
        peer.Write(body, 0, body.Length);
    }

    static string ReadFrame(NetworkStream peer)
    {
        byte[] header = ReadExactly(peer, 4);
        return Encoding.ASCII.GetString(ReadExactly(peer, BitConverter.ToInt32(header, 0)));
    }

    static byte[] ReadExactly(NetworkStream peer, int count)
    {
        var bytes = new byte[count];
        for (int got = 0; got < count;)
        {
            int n = peer.Read(bytes, got, count - got);
            if (n == 0) throw new IOException("the library closed the connection");
            got += n;
        }
        return bytes;
    }

    // Polls a non-blocking export until it reports what is wanted (server mode is
    // driven by polling); false once the limit has passed.
    static bool PollUntil(Func<bool> done)
    {
        DateTime end = DateTime.UtcNow + Limit;
        while (!done())
        {
            if (DateTime.UtcNow > end) return false;
            Thread.Sleep(5);
        }
        return true;
    }

    static void ServerMode()
    {
        // A port the system just had free; another if it is taken meanwhile.
        int port = 0, r = -1;
        for (int attempt = 0; attempt < 5 && r != 0; attempt++)
        {
            var probe = new TcpListener(IPAddress.Loopback, 0);
            probe.Start();
            port = ((IPEndPoint)probe.LocalEndpoint).Port;
            probe.Stop();
            r = LvBridge.LvConnectAsServer((uint)port, 0);
        }
        Equal(0, r, "LvConnectAsServer");
        using (var client = new TcpClient())
        {
            client.Connect(IPAddress.Loopback, port);
            NetworkStream peer = client.GetStream();
            peer.ReadTimeout = (int)Limit.TotalMilliseconds;
            Check(PollUntil(() => LvBridge.LvAccept() == 0), "LvAccept took the peer");

            SendFrame(peer, "EXE PING(1)\n");
            int waiting = 0;
            Check(PollUntil(() => (waiting = LvBridge.LvAvailableBytes()) > 0), "LvAvailableBytes saw the petition");
            IntPtr raw;
            uint length;
            Equal(0, LvBridge.LvReadRawPetition(out raw, out length), "LvReadRawPetition");
            var petition = new byte[length];
            Marshal.Copy(raw, petition, 0, (int)length);
            Equal("EXE PING(1)\n", Encoding.ASCII.GetString(petition), "the petition");
            Equal((int)length, waiting, "LvAvailableBytes gave its length");
            Equal(0, LvBridge.LvSendRetStrA(0, "pong"), "LvSendRetStrA");
            Equal("RET 0,4,pong", ReadFrame(peer), "the peer got the answer");

            SendFrame(peer, "EXE PING(2)\n");
            var record = new LvReceivedCommand();
            Check(PollUntil(() => LvBridge.LvRecvCmd(out record) == 1), "LvRecvCmd took the command");
            Equal("PING 2", Encoding.ASCII.GetString(LvReceivedCommand.Field(record.Name)) + " " +
                            Encoding.ASCII.GetString(LvReceivedCommand.Field(record.Arguments)), "the record");
            Equal(0, LvBridge.LvSendRetStrW(0, "wide pong"), "LvSendRetStrW");
            Equal("RET 0,9,wide pong", ReadFrame(peer), "the peer got the 16-bit answer");

            SendFrame(peer, "SYS FLUSH\n");
            Check(PollUntil(() => LvBridge.LvAvailableBytes() > 0), "a SYS petition");
            Equal(0, LvBridge.LvSendAck(), "LvSendAck");
            Equal("RET 0,6,OK_ACK", ReadFrame(peer), "the peer got OK_ACK");
            Equal(0, LvBridge.LvDisconnect(), "LvDisconnect in server mode");
        }
    }
}
