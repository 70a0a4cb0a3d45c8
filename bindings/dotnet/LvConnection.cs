// SPDX-License-Identifier: MIT
// LvConnection: a connection to the viewer for .NET programs, over the
// declarations of LvBridge.cs.
//
//   using (var viewer = new LvConnection())
//   {
//       viewer.CommandReceived += (s, e) => { e.ReplyText = "seen"; };
//       viewer.Connect("127.0.0.1", 3333);
//       string version = viewer.Send("LvProductVersion");
//   }
//
// Texts go out and come back in LvText.Default (Windows-1252 on Linux, the ANSI
// code page on Windows) unless another encoding is given, the same bytes on every
// platform. One connection per process (the library's rule) and one command at a
// time: Send holds a process-wide lock until its answer has been read, so threads
// and event handlers may send at once. The events run on the library's dispatcher
// thread; a handler may Send and Dispose, never Connect.
using System;
using System.Text;
using System.Threading;

namespace Lumarra3D.Bridge
{
    /// <summary>A result code other than 0: the library's own (below 0) or the
    /// viewer's (above 0), with the library's or the viewer's text.</summary>
    public class LvException : Exception
    {
        public LvException(int code, string text, string command)
            : base((command != null ? command + ": " : "") + text + " (" + code + ")")
        {
            Code = code;
            Text = text;
            Command = command;
        }

        /// <summary>The code (LvResult's constants, or the viewer's).</summary>
        public int Code { get; private set; }
        /// <summary>The library's English text of its code, or the viewer's message.</summary>
        public string Text { get; private set; }
        /// <summary>The command that failed, when there was one.</summary>
        public string Command { get; private set; }
    }

    /// <summary>A command of the viewer. Set the reply; it goes back as
    /// "RET code,length,text" (at most 63 bytes of text).</summary>
    public class LvCommandEventArgs : EventArgs
    {
        public LvCommandEventArgs(string name, string arguments)
        {
            Name = name;
            Arguments = arguments;
            ReplyText = "OK";
        }

        public string Name { get; private set; }
        public string Arguments { get; private set; }
        public int ReplyCode { get; set; }
        public string ReplyText { get; set; }
    }

    /// <summary>A connection to the viewer (client mode); Dispose ends it.</summary>
    public sealed class LvConnection : IDisposable
    {
        private static readonly object commandLock = new object();
        private readonly Encoding encoding;
        // Held by the object as long as it lives, and by LvBridge for the process:
        // the library may call them until a later connect replaces them.
        private readonly LvCommandCallbackBytes onCommand;
        private readonly LvBrokenCallback onBroken;
        private int state; // 0 new, 1 connected, 2 ended

        /// <summary>Code of the reply to a command whose handler threw.</summary>
        public const int HandlerErrorCode = 500;

        public LvConnection() : this(null) { }

        /// <summary>With texts in <paramref name="encoding"/> (null: LvText.Default).</summary>
        public LvConnection(Encoding encoding)
        {
            this.encoding = encoding ?? LvText.Default;
            onCommand = OnCommand;
            onBroken = OnBroken;
        }

        /// <summary>Each command of the viewer, on the dispatcher thread. Without a
        /// handler the reply is "OK".</summary>
        public event EventHandler<LvCommandEventArgs> CommandReceived;

        /// <summary>Once, when the link ends (the viewer closed it, Dispose).</summary>
        public event EventHandler Disconnected;

        public Encoding Encoding { get { return encoding; } }

        public bool IsConnected { get { return Volatile.Read(ref state) == 1; } }

        /// <summary>Connects to a viewer listening on host:port. Subscribe to the events
        /// first: the viewer may send at once. Throws LvException (-5 nobody accepts,
        /// -20 this process is connected already).</summary>
        public void Connect(string host = "127.0.0.1", int port = 3333)
        {
            if (Interlocked.CompareExchange(ref state, 1, 0) != 0)
                throw new InvalidOperationException("an LvConnection connects once");
            int code = LvBridge.LvConnectA(LvText.Bytes(host, encoding), (uint)port, 0, onCommand, onBroken);
            if (code != LvResult.Ok)
            {
                Volatile.Write(ref state, 2);
                throw Error(code, null, "connect " + host + ":" + port);
            }
        }

        /// <summary>Sends "EXE name(args)" and returns the viewer's answer. Throws
        /// LvException with the viewer's code and message, or the library's code
        /// (-3 not connected, -6 the link broke).</summary>
        public string Send(string name, string args = "")
        {
            byte[] answer = Send(LvText.Bytes(name, encoding), LvText.Bytes(args ?? "", encoding), name);
            return encoding.GetString(answer);
        }

        /// <summary>Send with the texts as bytes (a NUL, where there is one, ends each);
        /// the answer's bytes as they came.</summary>
        public byte[] Send(byte[] name, byte[] args)
        {
            name = Terminated(name);
            return Send(name, Terminated(args), encoding.GetString(name, 0, Array.IndexOf(name, (byte)0)));
        }

        private static byte[] Terminated(byte[] text)
        {
            if (text == null) throw new ArgumentNullException("text");
            if (Array.IndexOf(text, (byte)0) >= 0) return text;
            var bytes = new byte[text.Length + 1];
            Array.Copy(text, bytes, text.Length);
            return bytes;
        }

        private byte[] Send(byte[] name, byte[] args, string label)
        {
            lock (commandLock)
            {
                int code = LvBridge.LvSendCmdA(name, args);
                uint length;
                LvTextA text;
                byte[] answer = new byte[0];
                if (LvBridge.LvGetLastResponseA(out length, out text) == LvResult.Ok)
                    using (text) answer = text.GetBytes((int)length);
                if (code != LvResult.Ok) throw Error(code, code > 0 ? encoding.GetString(answer) : null, label);
                return answer;
            }
        }

        private static LvException Error(int code, string viewerText, string command)
        {
            string text = viewerText;
            if (text == null)
            {
                LvTextA block;
                text = LvBridge.LvGetErrorStringA("eng", code, out block) == LvResult.Ok
                    ? LvText.Windows1252.GetString(block.GetBytes()) : "code " + code;
                block.Dispose();
            }
            return new LvException(code, text, command);
        }

        private int OnCommand(IntPtr name, IntPtr args, IntPtr reply)
        {
            int code = 0;
            byte[] text = null;
            try
            {
                var e = new LvCommandEventArgs(LvText.Read(name, encoding), LvText.Read(args, encoding));
                EventHandler<LvCommandEventArgs> handler = CommandReceived;
                if (handler != null) handler(this, e);
                code = e.ReplyCode;
                text = e.ReplyText != null ? encoding.GetBytes(e.ReplyText) : new byte[0];
            }
            catch (Exception error)
            {
                // Nothing may cross into the library: the viewer is told instead.
                code = HandlerErrorCode;
                text = LvText.Windows1252.GetBytes(error.GetType().Name.Replace('\0', ' '));
            }
            LvText.WriteReply(reply, code, text);
            return 0;
        }

        private void OnBroken()
        {
            Volatile.Write(ref state, 2);
            if (Interlocked.Exchange(ref endReported, 1) == 1) return;
            EventHandler handler = Disconnected;
            if (handler != null)
            {
                try { handler(this, EventArgs.Empty); }
                catch (Exception) { } // nothing may cross into the library
            }
        }

        private int endReported;

        /// <summary>Ends the link; Disconnected runs (on the dispatcher thread) before
        /// this returns, unless it is called from a handler.</summary>
        public void Dispose()
        {
            if (Volatile.Read(ref state) != 1) return;
            LvBridge.LvDisconnect();
        }
    }
}
