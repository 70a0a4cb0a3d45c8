# SPDX-License-Identifier: MIT
"""The client side against the built library and the stand-in viewer (a separate
process): connect, send, answers and errors, callbacks from the viewer's thread,
exceptions in them, timeouts against a silent peer, launch and connect."""

from __future__ import annotations

import gc
import json
import os
import random
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import support

import lvbridge
from lvbridge import LvError, ResultCode


def exe(sim: support.ViewerSim):
    return [(line[1], support.unescape(line[2])) for line in sim.frames("EXE")]


class Commands(unittest.TestCase):
    def setUp(self):
        lvbridge.set_error_language("eng")
        self.sim = support.ViewerSim("--version-text", "Lumarra3D 5.2 (sim) \xe9".encode(
            "latin-1").decode("utf-8", "surrogateescape"))
        self.addCleanup(self.sim.stop)

    def test_answers_texts_and_bytes(self):
        with lvbridge.connect(port=self.sim.port) as viewer:
            self.assertTrue(viewer.connected)
            self.assertEqual(viewer.send("ECHO", "hello"), "hello")
            # Windows-1252 both ways, every byte value kept (0x81 has no cp1252 letter).
            self.assertEqual(viewer.send("ECHO", "caf\xe9 \u20ac \x81"), "caf\xe9 \u20ac \x81")
            self.assertEqual(viewer.send_bytes(b"ECHO", b"\xe9\x80\x81\xff"), b"\xe9\x80\x81\xff")
            self.assertEqual(viewer.send("OPEN_SCENARIO", "'lvtp://d/a.lws'"), "")
            self.assertEqual(viewer.product_id(), lvbridge.COMPACT)
            viewer.wait_for()
            viewer.cancel_all()
            viewer.set_language("spa")
            self.assertEqual(viewer.error_text(1, "spa"), "Comando desconocido")
            self.assertEqual(viewer.error_text(-3, "cat"), "No s'est\xe0 connectat")
        self.assertFalse(viewer.connected)
        self.assertEqual(exe(self.sim)[:2], [("ECHO", b"hello"), ("ECHO", b"caf\xe9 \x80 \x81")])
        self.assertEqual(len(self.sim.frames("SYS")), 2)

    def test_texts_that_cannot_be_sent_are_refused_before_sending(self):
        with lvbridge.connect(port=self.sim.port) as viewer:
            with self.assertRaises(ValueError):
                viewer.send("ECHO", "\u4e2d")  # no Windows-1252 character
            with self.assertRaises(ValueError):
                viewer.send("ECHO", "a\0b")
            with self.assertRaises(ValueError):
                viewer.open_scenario("o'brien")
            self.assertEqual(viewer.send("ECHO", "after"), "after")
        self.assertEqual(exe(self.sim), [("ECHO", b"after")])

    def test_errors_carry_code_and_text_in_the_chosen_language(self):
        with lvbridge.connect(port=self.sim.port) as viewer:
            with self.assertRaises(LvError) as caught:
                viewer.send("NO_SUCH_COMMAND")
            self.assertEqual(caught.exception.code, 1)
            self.assertEqual(caught.exception.text, "Unknown command: NO_SUCH_COMMAND")
            self.assertEqual(caught.exception.command, "NO_SUCH_COMMAND")
            with self.assertRaises(LvError) as caught:
                viewer.move_to(1, 2)
                viewer.send("MOVE_TO", "1, 2")
            self.assertEqual(caught.exception.code, 7)
            # A second connection while one is open.
            with self.assertRaises(LvError) as caught:
                lvbridge.connect(port=self.sim.port)
            self.assertEqual(caught.exception.code, ResultCode.SOCKET_ALREADY_CONNECTED)
            self.assertEqual(viewer.send("ECHO", "still"), "still")
        lvbridge.set_error_language("spa")
        self.addCleanup(lvbridge.set_error_language, "eng")
        with self.assertRaises(LvError) as caught:
            viewer.send("ECHO")
        self.assertEqual(caught.exception.code, ResultCode.NOT_CONNECTED)
        self.assertEqual(caught.exception.text, "No se est\xe1 conectado")
        self.assertEqual(caught.exception.text_in("cat"), "No s'est\xe0 connectat")
        with self.assertRaises(LvError) as caught:
            lvbridge.connect(port=support.free_port())
        self.assertEqual(caught.exception.code, ResultCode.HOST_NOT_FOUND)
        self.assertEqual(caught.exception.text, "Servidor no encontrado")
        self.assertEqual(lvbridge.error_text(-14, "cat"), "Lumarra3D no est\xe0 instal\xb7lat")
        with self.assertRaises(ValueError):
            lvbridge.set_error_language("fra")

    def test_errors_are_of_the_kind_users_catch(self):
        # (what fails, the kind, also a ConnectionError, the code kept)
        with lvbridge.connect(port=self.sim.port) as viewer:
            with self.assertRaises(lvbridge.ViewerError) as refused:
                viewer.send("NO_SUCH_COMMAND")
        with self.assertRaises(lvbridge.LinkError) as closed:
            viewer.send("ECHO")
        with self.assertRaises(ConnectionError) as nobody:
            lvbridge.connect(port=support.free_port())
        with lvbridge.connect(port=self.sim.port) as viewer, \
                self.assertRaises(LvError) as twice:
            lvbridge.connect(port=self.sim.port)
        cases = [
            (refused.exception, lvbridge.ViewerError, False, 1),
            (closed.exception, lvbridge.LinkError, True, ResultCode.NOT_CONNECTED),
            (nobody.exception, lvbridge.LinkError, True, ResultCode.HOST_NOT_FOUND),
            (twice.exception, LvError, False, ResultCode.SOCKET_ALREADY_CONNECTED),
        ]
        for error, kind, is_connection_error, code in cases:
            with self.subTest(code=code):
                self.assertIs(type(error), kind)
                self.assertIsInstance(error, LvError)
                self.assertEqual(isinstance(error, ConnectionError), is_connection_error)
                self.assertEqual(error.code, code)
                self.assertIn(f"({int(code)})", str(error))

    def test_commands_kept_without_a_callback_and_raw_frames(self):
        sim = support.ViewerSim("--send", "KEPT(1, 'two')", "--send-sys", "FLUSH")
        self.addCleanup(sim.stop)
        with lvbridge.connect(port=sim.port) as viewer:
            # The library answers "OK" itself and keeps the commands.
            kept = support.wait_until(viewer.take_command, what="the first kept command")
            self.assertEqual(kept, ("KEPT", "1, 'two'"))
            kept = support.wait_until(viewer.take_command, what="the second kept command")
            self.assertEqual(kept, ("SYS", "FLUSH"))
            self.assertIsNone(viewer.take_command())
            sim.wait_for(lambda line: line == ["RET", "0", "OK"], count=2, what="RET 0 OK")
            # A frame of our own making, one the viewer does not answer.
            raw = b"RET 3,4,r\xe9w!"
            viewer.send_raw(len(raw).to_bytes(4, "little") + raw)
            sim.wait_for(lambda line: line[0] == "RET" and line[1] == "3", what="the raw frame")
            self.assertEqual(viewer.send("ECHO", "next"), "next")
        self.assertEqual(sim.frames("RET")[-1], ["RET", "3", "r\\xE9w!"])

    def test_product_version_is_decoded(self):
        with lvbridge.connect(port=self.sim.port) as viewer:
            self.assertEqual(viewer.product_version(), "Lumarra3D 5.2 (sim) \xe9")

    def test_the_end_of_the_link_is_reported_once(self):
        ended = []
        viewer = lvbridge.connect(port=self.sim.port, on_broken=lambda: ended.append(1))
        self.assertEqual(viewer.send("ECHO", "x"), "x")
        self.sim.stop()  # the viewer goes away
        self.assertTrue(viewer.wait_until_ended(support.EVENT_TIMEOUT))
        self.assertFalse(viewer.connected)
        with self.assertRaises(LvError) as caught:
            viewer.send("ECHO", "y")
        self.assertIn(caught.exception.code, (ResultCode.NOT_CONNECTED,
                                              ResultCode.COMMUNICATION_BROKEN))
        viewer.close()
        viewer.close()
        self.assertEqual(ended, [1])
        # A new connection is possible once the old link ended, without close() first.
        self.sim = support.ViewerSim()
        self.addCleanup(self.sim.stop)
        with lvbridge.connect(port=self.sim.port) as again:
            self.assertEqual(again.send("ECHO", "z"), "z")


class Encodings(unittest.TestCase):
    def test_the_code_page_of_the_platform_or_the_one_given(self):
        self.assertEqual(lvbridge._text.default_encoding("linux"), "cp1252")
        self.assertEqual(lvbridge._text.default_encoding("win32", 1250), "cp1250")
        self.assertEqual(lvbridge._text.default_encoding("win32", 1252), "cp1252")
        self.assertEqual(lvbridge._text.default_encoding("win32", 65001), "utf-8")
        sim = support.ViewerSim("--send", "NOTE(\xe8)".encode("latin-1").decode(
            "utf-8", "surrogateescape"))
        self.addCleanup(sim.stop)
        seen = []
        with lvbridge.connect(port=sim.port, encoding="windows-1250",
                              on_command=lambda n, a: seen.append(a) or "\u0159") as viewer:
            self.assertEqual(viewer.encoding, "cp1250")
            self.assertEqual(viewer.send("ECHO", "\u010d\x81"), "\u010d\x81")
            # The library's own texts stay Windows-1252 ("\xe0", not cp1250's "\u0155").
            self.assertEqual(viewer.error_text(-3, "cat"), "No s'est\xe0 connectat")
            sim.wait_for(lambda line: line[0] == "RET", what="the callback's reply")
        self.assertEqual(seen, ["\u010d"])
        self.assertEqual(exe(sim), [("ECHO", b"\xe8\x81")])
        self.assertEqual(sim.frames("RET")[0][1:], ["0", "\\xF8"])
        with lvbridge.connect(port=sim.port) as viewer, self.assertRaises(ValueError):
            viewer.send("ECHO", "\u010d")  # not in Windows-1252
        with self.assertRaises(ValueError):
            lvbridge.connect(port=sim.port, encoding="no-such-code-page")


class Callbacks(unittest.TestCase):
    def test_many_commands_of_the_viewer_while_threads_send(self):
        # The viewer sends a burst of commands; each callback sends a command of its
        # own from the dispatcher thread, while several threads send. Every call must
        # get its own answer back and every command of the viewer exactly one reply.
        seed = int(os.environ.get("LVBRIDGE_TEST_SEED", random.randrange(1 << 30)))
        rng = random.Random(seed)
        burst = rng.randrange(50, 150)
        senders = rng.randrange(2, 6)
        per_sender = rng.randrange(20, 60)
        sim = support.ViewerSim("--send", "PING(%d)" % seed, "--send-sys", "FLUSH",
                                "--send-count", str(burst), "--send-window", "8")
        self.addCleanup(sim.stop)
        calls = []
        lock = threading.Lock()
        failures = []
        viewer_box = {}
        viewer_set = threading.Event()

        def on_command(name, args):
            with lock:
                calls.append((name, args, threading.get_ident()))
                n = len(calls)
            mark = f"cb{n}"
            # The viewer's commands may come before connect() has returned.
            viewer_set.wait()
            answer = viewer_box["viewer"].send("ECHO", mark)
            if answer != mark:
                failures.append(f"callback {n} got {answer!r} for {mark!r}")
            return (n % 3, f"r{n}")

        def sender(k):
            for i in range(per_sender):
                text = f"t{k}-{i}-{rng.random()}"
                answer = viewer_box["viewer"].send("ECHO", text)
                if answer != text:
                    failures.append(f"thread {k} got {answer!r} for {text!r}")

        with lvbridge.connect(port=sim.port, on_command=on_command) as viewer:
            viewer_box["viewer"] = viewer
            viewer_set.set()
            threads = [threading.Thread(target=sender, args=(k,)) for k in range(senders)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            # Wait for the event: all replies of the burst have reached the viewer.
            sim.wait_for(lambda line: line[0] == "RET", count=2 * burst, what="RET")
        msg = f"seed {seed} (LVBRIDGE_TEST_SEED={seed} repeats it)"
        self.assertEqual(failures, [], msg)
        self.assertEqual(len(calls), 2 * burst, msg)
        self.assertEqual(len({ident for _, _, ident in calls}), 1, "one dispatcher thread; " + msg)
        self.assertNotIn(threading.get_ident(), {ident for _, _, ident in calls})
        expected = [("PING", str(seed)), ("SYS", "FLUSH")] * burst
        self.assertEqual([(n, a) for n, a, _ in calls], expected, msg)
        replies = [(int(line[1]), line[2]) for line in sim.frames("RET")]
        self.assertEqual(replies, [(n % 3, f"r{n}") for n in range(1, 2 * burst + 1)], msg)

    def test_an_exception_in_a_callback_is_logged_and_answered_with_an_error(self):
        sim = support.ViewerSim("--send", "GOOD(1)", "--send", "BAD(2)", "--send", "GOOD(3)")
        self.addCleanup(sim.stop)
        broken_raised = threading.Event()

        def on_command(name, args):
            if name == "BAD":
                raise KeyError("no such thing")
            return f"fine {args}"

        def on_broken():
            broken_raised.set()
            raise RuntimeError("raised in on_broken")

        with self.assertLogs("lvbridge", "ERROR") as logged:
            with lvbridge.connect(port=sim.port, on_command=on_command,
                                  on_broken=on_broken) as viewer:
                sim.wait_for(lambda line: line[0] == "RET", count=3, what="RET")
                self.assertEqual(viewer.send("ECHO", "alive"), "alive")
            self.assertTrue(broken_raised.is_set())
        replies = [(line[1], line[2]) for line in sim.frames("RET")]
        self.assertEqual(replies[0], ("0", "fine 1"))
        self.assertEqual(replies[1][0], str(lvbridge.CALLBACK_ERROR_CODE))
        self.assertIn("KeyError", replies[1][1])
        self.assertEqual(replies[2], ("0", "fine 3"))
        text = "\n".join(logged.output)
        self.assertIn("on_command('BAD', '2') raised", text)
        self.assertIn("KeyError", text)
        self.assertIn("on_broken raised", text)

    def test_the_logger_stays_quiet_until_the_application_sets_up_logging(self):
        # As a library's logger: a NullHandler, so Python's last resort does not print
        # the package's records into a program that configured no logging.
        sim = support.ViewerSim("--send", "BAD()")
        self.addCleanup(sim.stop)
        # close() joins the dispatcher: the record has been handled by then.
        script = ("import logging, sys, threading, lvbridge\n"
                  "if sys.argv[2] == 'configured':\n"
                  "    logging.basicConfig()\n"
                  "called = threading.Event()\n"
                  "def on_command(name, args):\n"
                  "    called.set()\n"
                  "    raise KeyError(name)\n"
                  "with lvbridge.connect(port=int(sys.argv[1]), on_command=on_command) as v:\n"
                  "    called.wait()\n")
        for setup, logged in (("none", False), ("configured", True)):
            with self.subTest(logging=setup):
                done = subprocess.run([sys.executable, "-c", script, str(sim.port), setup],
                                      capture_output=True, timeout=support.EVENT_TIMEOUT,
                                      env=support.run_cli_environment())
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(b"KeyError" in done.stderr, logged, done.stderr)

    def test_what_a_callback_returns_becomes_the_reply(self):
        returns = {
            "NONE": (None, ("0", "OK")),
            "TEXT": ("t\xe9xt", ("0", "t\\xE9xt")),
            "BYTES": (b"\x01raw", ("0", "\\x01raw")),
            "PAIR": ((42, "refused"), ("42", "refused")),
            "LONG": ("x" * 100, ("0", "x" * 64)),
            "NEG": ((-1, "no"), (str(lvbridge.CALLBACK_ERROR_CODE), None)),
            "WRONG": (3.5, (str(lvbridge.CALLBACK_ERROR_CODE), None)),
            "NUL": ("a\0b", (str(lvbridge.CALLBACK_ERROR_CODE), None)),
        }
        args = [a for name in returns for a in ("--send", f"{name}()")]
        sim = support.ViewerSim(*args)
        self.addCleanup(sim.stop)
        with self.assertLogs("lvbridge", "WARNING") as logged:
            with lvbridge.connect(port=sim.port, on_command=lambda n, a: returns[n][0]):
                sim.wait_for(lambda line: line[0] == "RET", count=len(returns), what="RET")
        for (name, (_, (code, text))), line in zip(returns.items(), sim.frames("RET")):
            with self.subTest(reply=name):
                self.assertEqual(line[1], code)
                if text is not None:
                    self.assertEqual(line[2], text)
        self.assertTrue(any("cut to its first 64 bytes" in out for out in logged.output))

    def test_callbacks_outlive_the_viewer_object(self):
        # The library keeps calling the C callbacks it was given, whatever became of
        # the Viewer object; a peer of our own sends once that object is gone. The
        # collected Viewer's link is closed on a thread of its own, which waits here
        # for the package's connect lock until the peer has been answered.
        listener = socket.socket()
        self.addCleanup(listener.close)
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        ended = threading.Event()
        viewer = lvbridge.connect(port=listener.getsockname()[1],
                                  on_command=lambda name, args: f"late {args}",
                                  on_broken=ended.set)
        peer, _ = listener.accept()
        self.addCleanup(peer.close)
        with lvbridge._session.lifecycle, self.assertWarns(ResourceWarning):
            del viewer
            gc.collect()
            # Callbacks made now would take the memory of freed ones: a freed callback
            # of the link would then run one of these.
            stray = []
            decoys = [lvbridge._capi.LvCommandCallback(lambda n, a, r: stray.append(n) or 0)
                      for _ in range(2000)]
            peer.sendall(support.frame(b"EXE LATE(1)\n"))
            self.assertEqual(support.read_frame(peer), b"RET 0,6,late 1")
        # Now the collected Viewer's link is closed: on_broken runs, the peer sees the end.
        self.assertTrue(ended.wait(support.EVENT_TIMEOUT))
        with self.assertRaises(EOFError):
            support.read_frame(peer)
        self.assertEqual((stray, len(decoys)), ([], 2000))

    def test_a_viewer_nobody_holds_gives_the_connection_back(self):
        sim = support.ViewerSim()
        self.addCleanup(sim.stop)
        with self.assertWarns(ResourceWarning) as warned:
            lvbridge.connect(port=sim.port)  # not kept
            gc.collect()
        self.assertIn("unclosed <lvbridge.Viewer 127.0.0.1:", str(warned.warning))
        # Whether or not its closing thread has run yet, a new connect goes through.
        with lvbridge.connect(port=sim.port) as again:
            self.assertIs(lvbridge.current(), again)
            self.assertEqual(again.send("ECHO", "again"), "again")
        self.assertIsNone(lvbridge.current())
        # The one that is kept is the one lvbridge.current() gives, to close it.
        kept = [lvbridge.connect(port=sim.port)]
        self.assertIs(lvbridge.current(), kept[0])
        lvbridge.current().close()
        self.assertFalse(kept[0].connected)
        self.assertIsNone(lvbridge.current())
        sim.wait_for(lambda line: line[0] == "DISCONNECT", count=3, what="three links' ends")

    def test_a_callback_may_close_but_not_connect(self):
        sim = support.ViewerSim("--send", "BYE()")
        self.addCleanup(sim.stop)
        seen = []
        ended = threading.Event()

        def on_command(name, args):
            try:
                lvbridge.connect(port=sim.port)
            except RuntimeError as error:
                seen.append(str(error))
            # The viewer's command may come before connect() has returned.
            viewer_set.wait()
            viewer_box["viewer"].close()
            return None

        viewer_box = {}
        viewer_set = threading.Event()
        viewer = lvbridge.connect(port=sim.port, on_command=on_command, on_broken=ended.set)
        viewer_box["viewer"] = viewer
        viewer_set.set()
        self.assertTrue(ended.wait(support.EVENT_TIMEOUT))
        self.assertFalse(viewer.connected)
        self.assertEqual(len(seen), 1)
        self.assertIn("from a callback", seen[0])
        viewer.close()
        # The threads of that link are joined by the next connect.
        sim2 = support.ViewerSim()
        self.addCleanup(sim2.stop)
        with lvbridge.connect(port=sim2.port) as again:
            self.assertEqual(again.send("ECHO", "ok"), "ok")


class Timeouts(unittest.TestCase):
    def test_a_silent_peer_ends_the_call_and_the_link(self):
        gate = tempfile.mktemp(prefix="lvbridge-gate-")
        self.addCleanup(lambda: os.path.exists(gate) and os.remove(gate))
        sim = support.ViewerSim("--hold-reads", gate)
        self.addCleanup(sim.stop)
        ended = threading.Event()
        viewer = lvbridge.connect(port=sim.port, on_broken=ended.set)
        started = time.monotonic()
        with self.assertRaises(TimeoutError):
            viewer.send("ECHO", "never answered", timeout=0.3)
        self.assertGreaterEqual(time.monotonic() - started, 0.3)
        self.assertTrue(ended.wait(support.EVENT_TIMEOUT), "on_broken after the timeout")
        self.assertFalse(viewer.connected)
        with self.assertRaises(LvError) as caught:
            viewer.send("ECHO", "after")
        self.assertEqual(caught.exception.code, ResultCode.NOT_CONNECTED)
        viewer.close()
        # The peer reads again and answers into the closed link; the next connection
        # gets its own answers, not the late one.
        open(gate, "w").close()
        sim.wait_for(lambda line: line[0] == "DISCONNECT", what="the first link's end")
        with lvbridge.connect(port=sim.port) as again:
            self.assertEqual(again.send("ECHO", "fresh", timeout=support.EVENT_TIMEOUT), "fresh")

    def test_every_waiting_call_takes_a_timeout(self):
        gate = tempfile.mktemp(prefix="lvbridge-gate-")
        calls = {
            "send": lambda v: v.send("ECHO", "x", timeout=0.05),
            "wait_for": lambda v: v.wait_for(timeout=0.05),
            "cancel_all": lambda v: v.cancel_all(timeout=0.05),
            "product_id": lambda v: v.product_id(timeout=0.05),
            "product_version": lambda v: v.product_version(timeout=0.05),
            "set_language": lambda v: v.set_language("cat", timeout=0.05),
            "error_text": lambda v: v.error_text(31, timeout=0.05),
            "open_scenario": lambda v: v.open_scenario("lvtp://a", timeout=0.05),
            "move_to": lambda v: v.move_to(1, 2, timeout=0.05),
            "command_timeout": lambda v: v.send("ECHO", "default"),
        }
        for name, call in calls.items():
            with self.subTest(call=name):
                # One silent peer each: it serves one connection at a time.
                sim = support.ViewerSim("--hold-reads", gate)
                self.addCleanup(sim.stop)
                viewer = lvbridge.connect(port=sim.port, command_timeout=0.05)
                with self.assertRaises(TimeoutError):
                    call(viewer)
                self.assertTrue(viewer.wait_until_ended(support.EVENT_TIMEOUT))
                viewer.close()

    def test_a_call_waiting_for_another_threads_command_times_out_without_sending(self):
        gate = tempfile.mktemp(prefix="lvbridge-gate-")
        self.addCleanup(lambda: os.path.exists(gate) and os.remove(gate))
        sim = support.ViewerSim("--hold-reads", gate)
        self.addCleanup(sim.stop)
        viewer = lvbridge.connect(port=sim.port)
        first = {}
        waiting = threading.Thread(
            target=lambda: first.setdefault("answer", viewer.send("ECHO", "first")))
        waiting.start()
        support.wait_until(lambda: lvbridge._session.command.locked(), what="the first send")
        with self.assertRaises(TimeoutError) as caught:
            viewer.send("ECHO", "second", timeout=0.1)
        self.assertIn("nothing was sent", str(caught.exception))
        self.assertTrue(viewer.connected)
        open(gate, "w").close()  # the peer answers the first one now
        waiting.join(support.EVENT_TIMEOUT)
        self.assertEqual(first.get("answer"), "first")
        self.assertEqual(viewer.send("ECHO", "third"), "third")
        viewer.close()
        self.assertEqual(exe(sim), [("ECHO", b"first"), ("ECHO", b"third")])

    def test_the_link_is_not_connected_once_the_timeout_is_raised(self):
        # The dispatcher is busy in a callback, so the library cannot report the end
        # of the link yet: the Viewer must know it without waiting for that.
        gate = tempfile.mktemp(prefix="lvbridge-gate-")
        sim = support.ViewerSim("--hold-reads", gate, "--send", "BUSY()")
        self.addCleanup(sim.stop)
        entered, release = threading.Event(), threading.Event()
        self.addCleanup(release.set)

        def on_command(name, args):
            entered.set()
            release.wait(support.EVENT_TIMEOUT)

        viewer = lvbridge.connect(port=sim.port, on_command=on_command)
        self.addCleanup(viewer.close)
        self.assertTrue(entered.wait(support.EVENT_TIMEOUT))
        with self.assertRaises(TimeoutError):
            viewer.send("ECHO", "x", timeout=0.1)
        self.assertFalse(viewer.connected)
        with self.assertRaises(lvbridge.LinkError) as caught:
            viewer.send("ECHO", "y")
        self.assertEqual(caught.exception.code, ResultCode.NOT_CONNECTED)
        release.set()
        self.assertTrue(viewer.wait_until_ended(support.EVENT_TIMEOUT))

    def test_ctrl_c_ends_a_command_that_waits_without_a_limit(self):
        # A real SIGINT to a real Python process whose main thread waits for an answer
        # that the viewer holds back for ten minutes.
        sim = support.ViewerSim("--delay-only", "HANG", "--answer-delay-ms", "600000")
        self.addCleanup(sim.stop)
        # The handler Python sets when SIGINT is not ignored (a test runner started in
        # the background may pass it on ignored).
        script = (
            "import json, signal, sys, lvbridge\n"
            "signal.signal(signal.SIGINT, signal.default_int_handler)\n"
            "viewer = lvbridge.connect(port=int(sys.argv[1]))\n"
            "try:\n"
            "    viewer.send('HANG')\n"
            "    print(json.dumps({'answered': True}), flush=True)\n"
            "except KeyboardInterrupt:\n"
            "    state = {'connected': viewer.connected,\n"
            "             'lock_free': not lvbridge._session.command.locked()}\n"
            "    try:\n"
            "        viewer.send('ECHO', 'after')\n"
            "    except lvbridge.LinkError as error:\n"
            "        state['next'] = int(error.code)\n"
            "    print(json.dumps(state), flush=True)\n")
        child = subprocess.Popen([sys.executable, "-c", script, str(sim.port)],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 env=support.run_cli_environment())
        self.addCleanup(lambda: child.poll() is None and child.kill())
        sim.wait_for(lambda line: line[:2] == ["EXE", "HANG"], what="the command")
        child.send_signal(signal.SIGINT)
        try:
            out, err = child.communicate(timeout=support.EVENT_TIMEOUT)
        except subprocess.TimeoutExpired:
            child.kill()
            child.communicate()
            self.fail("Ctrl-C did not end the waiting command")
        self.assertEqual(child.returncode, 0, err)
        self.assertEqual(json.loads(out), {"connected": False, "lock_free": True,
                                           "next": ResultCode.NOT_CONNECTED})

    def test_ctrl_c_ends_a_connect_that_waits(self):
        # A listener that never accepts, its queue full, makes the library's connect
        # wait for minutes; a real SIGINT comes while a thread of the child waits in
        # connect(2), or in poll(2) beside a non-blocking connect (Linux shows each
        # thread's system call in /proc).
        script = (
            "import json, signal, socket, lvbridge\n"
            "signal.signal(signal.SIGINT, signal.default_int_handler)\n"
            "stalled = socket.socket(); stalled.bind(('127.0.0.1', 0)); stalled.listen(0)\n"
            "port, fillers = stalled.getsockname()[1], []\n"
            "while True:\n"
            "    fillers.append(socket.socket()); fillers[-1].settimeout(0.3)\n"
            "    try:\n"
            "        fillers[-1].connect(('127.0.0.1', port))\n"
            "    except OSError:\n"
            "        break\n"
            "try:\n"
            "    print('filled', flush=True)\n"
            "    lvbridge.connect(port=port)\n"
            "    print(json.dumps({'connected': True}), flush=True)\n"
            "except KeyboardInterrupt:\n"
            "    print(json.dumps({'holder': repr(lvbridge.current())}), flush=True)\n")
        child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, env=support.run_cli_environment())
        self.addCleanup(lambda: child.poll() is None and child.kill())
        self.assertEqual(child.stdout.readline(), b"filled\n")

        def in_connect():
            # /proc/<pid>/task/<tid>/syscall starts with the number of the call a
            # thread waits in: on x86-64 42 is connect, 7 poll, 271 ppoll.
            for task in os.listdir(f"/proc/{child.pid}/task"):
                try:
                    with open(f"/proc/{child.pid}/task/{task}/syscall") as f:
                        if f.read().split(" ")[0] in ("42", "7", "271"):
                            return True
                except OSError:
                    pass
            return False

        support.wait_until(in_connect, what="the child's connect")
        child.send_signal(signal.SIGINT)
        try:
            out, err = child.communicate(timeout=support.EVENT_TIMEOUT)
        except subprocess.TimeoutExpired:
            child.kill()
            child.communicate()
            self.fail("Ctrl-C did not end the waiting connect")
        self.assertEqual(child.returncode, 0, err)
        self.assertEqual(json.loads(out), {"holder": "None"})

    def test_a_connect_that_is_not_accepted_times_out(self):
        # A listener that never accepts, its queue full: the system drops further
        # connection requests, and a connect waits for minutes.
        stalled = subprocess.Popen(
            [sys.executable, "-c", "import socket, sys\n"
             "s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen(0)\n"
             "print(s.getsockname()[1], flush=True); sys.stdin.read()"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        port = int(stalled.stdout.readline())
        fillers = []
        try:
            while True:
                filler = socket.socket()
                fillers.append(filler)
                filler.settimeout(0.3)
                try:
                    filler.connect(("127.0.0.1", port))
                except (socket.timeout, OSError):
                    break
            started = time.monotonic()
            with self.assertRaises(TimeoutError):
                lvbridge.connect(port=port, timeout=0.3)
            self.assertLess(time.monotonic() - started, support.EVENT_TIMEOUT)
        finally:
            stalled.kill()
            stalled.wait()
            stalled.stdin.close()
            stalled.stdout.close()
            for filler in fillers:
                filler.close()
        # The abandoned attempt ends when the listener is gone, and leaves no link.
        support.wait_until(lambda: not lvbridge._session.lifecycle.locked(),
                           what="the abandoned connect to end")
        self.assertIsNone(lvbridge._session.owner())


def _has_account(uid):
    import pwd  # Unix only, as the one test that asks

    try:
        pwd.getpwuid(uid)
        return True
    except KeyError:
        return False


class LaunchAndConnect(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="lvbridge-launch-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        # A copy of its own: no other test's viewer-sim counts as this viewer running.
        self.program = os.path.join(self.dir, "Lumarra3D")
        shutil.copy(support.VIEWER_SIM, self.program)
        self.records = os.path.join(self.dir, "registry.reg")
        self.environ = dict(os.environ)
        self.addCleanup(self._restore)

    def _restore(self):
        os.environ.clear()
        os.environ.update(self.environ)

    def write_records(self, app_name="Compact"):
        key = r"HKEY_LOCAL_MACHINE\SOFTWARE\Quorvane\Lumarra"
        path = self.program.replace("\\", "\\\\")
        with open(self.records, "w") as f:
            f.write(f'REGEDIT4\n\n[{key}]\n"Total"=dword:00000001\n\n[{key}\\0]\n'
                    f'"AppName"="{app_name}"\n"Version"="1.0.0.0"\n"Path"="{path}"\n'
                    f'"Language"="en"\n')
        os.chmod(self.records, stat.S_IRUSR | stat.S_IWUSR)
        os.environ["LV_REGISTRY_FILE"] = self.records

    def test_starts_the_installed_viewer_and_connects(self):
        self.write_records()
        log = os.path.join(self.dir, "frames.log")
        for attempt in range(3):
            # The started viewer listens on a port that was free a moment ago; when
            # another program took it in between (its log has no LISTEN), try another.
            port = support.free_port()
            os.environ["VIEWER_SIM_ARGS"] = f"--port {port} --log {log} --exit-after 1"
            try:
                viewer = lvbridge.launch_and_connect(port=port, timeout=60)
                break
            except LvError as error:
                if error.code != ResultCode.HOST_NOT_FOUND or self._listened(log):
                    raise
        with viewer:
            self.assertEqual(viewer.send("ECHO", "launched"), "launched")
            self.assertEqual(viewer.product_id(), lvbridge.COMPACT)
        with open(log) as f:
            self.assertIn("EXE\tECHO\tlaunched", f.read())

    @staticmethod
    def _listened(log):
        try:
            with open(log) as f:
                return "LISTEN" in f.read()
        except FileNotFoundError:
            return False

    @unittest.skipUnless(sys.platform.startswith("linux") and os.geteuid() == 0,
                         "needs root on Linux: the viewer runs as another user")
    def test_another_users_viewer_gets_no_connection(self):
        # The installed viewer runs as an id nobody uses (setpriv) on a port of its own;
        # the launch starts ours (which never listens) and refuses theirs at each attempt.
        self.write_records()
        os.chmod(self.dir, 0o755)
        other = next(i for i in range(61234, 65000) if not _has_account(i))
        theirs = os.path.join(self.dir, "theirs")
        os.mkdir(theirs)
        os.chown(theirs, other, other)
        ready, log = os.path.join(theirs, "ready"), os.path.join(theirs, "viewer.log")
        port = support.free_port()
        viewer = subprocess.Popen(
            ["setpriv", f"--reuid={other}", f"--regid={other}", "--clear-groups", self.program,
             "--port", str(port), "--ready-file", ready, "--log", log],
            env={**os.environ, "VIEWER_SIM_ARGS": ""})
        self.addCleanup(viewer.wait)
        self.addCleanup(self._end_viewers)
        support.wait_until(lambda: os.path.exists(ready) or viewer.poll() is not None,
                           what="the other user's viewer to listen")
        self.assertIsNone(viewer.poll())
        os.environ["XDG_RUNTIME_DIR"] = self.dir  # a launch lock of this test's own
        os.environ["VIEWER_SIM_ARGS"] = "--listen-delay-ms 600000"
        with self.assertRaises(LvError) as caught:
            lvbridge.launch_and_connect(port=port, timeout=60)
        self.assertEqual(caught.exception.code, ResultCode.HOST_NOT_FOUND)
        self.assertIn("launch_and_connect", str(caught.exception))
        with open(log) as f:
            self.assertEqual([line.split("\t")[0] for line in f.read().splitlines()
                              if line.split("\t")[0] not in ("LISTEN", "CONNECT", "DISCONNECT")],
                             [])

    def _end_viewers(self):
        # Every process running from this test's copy: theirs and the one the launch started.
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.readlink(f"/proc/{pid}/exe") == os.path.realpath(self.program):
                    os.kill(int(pid), signal.SIGKILL)
            except OSError:
                pass

    def test_refusals(self):
        self.write_records(app_name="Studio")
        for product, code in ((lvbridge.COMPACT, ResultCode.VIEWER_NOT_INSTALLED),
                              (999, ResultCode.UNKNOWN_PRODUCT)):
            with self.subTest(product=product), self.assertRaises(LvError) as caught:
                lvbridge.launch_and_connect(product, port=support.free_port())
            self.assertEqual(caught.exception.code, code)


if __name__ == "__main__":
    unittest.main()
