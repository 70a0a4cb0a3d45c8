# SPDX-License-Identifier: MIT
"""``python -m lvbridge`` as a process against the stand-in viewer: output and exit
statuses (LvLauncher's)."""

from __future__ import annotations

import os
import tempfile
import unittest

import support

from lvbridge.cli import ExitStatus


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.sim = support.ViewerSim("--send", "HELLO(1, 'a')", "--send-sys", "FLUSH",
                                     "--send", "CTRL(\x01)")
        self.addCleanup(self.sim.stop)
        self.port = str(self.sim.port)

    def test_send(self):
        done = support.run_cli(["send", "ECHO", "caf\xe9", "--port", self.port])
        self.assertEqual((done.returncode, done.stdout),
                         (ExitStatus.DELIVERED, "caf\xe9\n".encode("utf-8")), done.stderr)
        refused = support.run_cli(["send", "NOPE", "--port", self.port])
        self.assertEqual(refused.returncode, ExitStatus.NOT_DELIVERED)
        self.assertIn(b"Unknown command: NOPE (1)", refused.stderr)
        nobody = support.run_cli(["send", "ECHO", "--port", str(support.free_port()),
                                  "--language", "spa"])
        self.assertEqual(nobody.returncode, ExitStatus.CANNOT_CONNECT)
        self.assertIn("Servidor no encontrado (-5)".encode("utf-8"), nobody.stderr)
        self.assertEqual(self.sim.frames("EXE")[0][1:], ["ECHO", "caf\\xE9"])

    def test_send_prints_text_or_with_raw_bytes(self):
        # (options, what stdout gets for the viewer's answer "h\xe9llo \u20ac" in a
        # UTF-8 terminal); options go before the command or after it.
        cases = [
            (["send", "ECHO", "h\xe9llo \u20ac", "--port", self.port],
             "h\xe9llo \u20ac\n".encode("utf-8")),
            (["--port", self.port, "send", "ECHO", "h\xe9llo \u20ac"],
             "h\xe9llo \u20ac\n".encode("utf-8")),
            (["--port", self.port, "--timeout", "60", "send", "--raw", "ECHO", "h\xe9llo \u20ac"],
             b"h\xe9llo \x80\n"),
            (["--port", str(support.free_port()), "send", "--port", self.port, "ECHO", "\u010d",
              "--encoding", "cp1250"], "\u010d\n".encode("utf-8")),
        ]
        for args, out in cases:
            with self.subTest(args=args):
                done = support.run_cli(args)
                self.assertEqual((done.returncode, done.stdout), (ExitStatus.DELIVERED, out),
                                 done.stderr)
        self.assertEqual([support.unescape(line[2]) for line in self.sim.frames("EXE")],
                         [b"h\xe9llo \x80"] * 3 + [b"\xe8"])
        # A terminal that cannot show a character gets an escape, not a failure.
        ascii_term = support.run_cli(["send", "ECHO", "\u20ac", "--port", self.port],
                                     env={"PYTHONIOENCODING": "ascii"})
        self.assertEqual((ascii_term.returncode, ascii_term.stdout),
                         (ExitStatus.DELIVERED, b"\\u20ac\n"), ascii_term.stderr)

    def test_listen_prints_the_viewers_commands(self):
        done = support.run_cli(["listen", "--count", "3", "--port", self.port])
        self.assertEqual(done.returncode, ExitStatus.DELIVERED, done.stderr)
        self.assertEqual(done.stdout.decode().splitlines(),
                         ["HELLO(1, 'a')", "SYS FLUSH", "CTRL(\\x01)"])

    def test_open_sends_what_the_launcher_sends(self):
        link = "lwtp://demo/harbour.lws?x=100&y=200&targetx=200&targety=300"
        done = support.run_cli(["open", link, "--no-launch", "--port", self.port])
        self.assertEqual(done.returncode, ExitStatus.DELIVERED, done.stderr)
        bad = support.run_cli(["open", "lwtp://o'brien/x.lws?y=5", "--no-launch",
                               "--port", self.port])
        self.assertEqual(bad.returncode, ExitStatus.BAD_LINK, bad.stderr)
        empty = support.run_cli(["open", "", "--no-launch", "--port", self.port])
        self.assertEqual(empty.returncode, ExitStatus.DELIVERED)
        self.assertEqual(
            [line[1:] for line in self.sim.frames("EXE")],
            [["OPEN_SCENARIO", "'lvtp://demo/harbour.lws'"],
             ["MOVE_TO", "33, 'L', 100.000, 10000200.000, 1, 1000.000, 45.000, 15.000, 0.000, 0"],
             ["MOVE_TO", "33, 'L', 0.000, 10000005.000, 1, 1000.000, 0.000, 15.000, 0.000, 0"]])

    def test_open_launches_like_the_launcher(self):
        records = os.path.join(tempfile.mkdtemp(prefix="lvbridge-cli-"), "none.reg")
        done = support.run_cli(["open", "lwtp://d/a.lws", "--port", self.port],
                               env={"LV_REGISTRY_FILE": records})
        self.assertEqual(done.returncode, ExitStatus.NOT_INSTALLED, done.stderr)
        self.assertIn(b"(-14)", done.stderr)

    def test_a_silent_viewer_passes_the_deadline(self):
        gate = tempfile.mktemp(prefix="lvbridge-gate-")
        silent = support.ViewerSim("--hold-reads", gate)
        self.addCleanup(silent.stop)
        done = support.run_cli(["send", "ECHO", "x", "--port", str(silent.port),
                                "--timeout", "0.3"])
        self.assertEqual(done.returncode, ExitStatus.DEADLINE_PASSED, done.stderr)
        self.assertIn(b"no answer within", done.stderr)

    def test_version_and_usage(self):
        done = support.run_cli(["version", "--viewer", "--port", self.port])
        self.assertEqual(done.returncode, ExitStatus.DELIVERED, done.stderr)
        lines = done.stdout.decode().splitlines()
        self.assertEqual(lines[0], "lvbridge 1.0.0")
        self.assertTrue(lines[1].startswith("LvBridge 1.0 ("), lines[1])
        self.assertEqual(lines[2], "viewer 1001 Lumarra3D 5.2.0 (viewer-sim)")
        for wrong in (["bogus"], [], ["send"], ["send", "X", "--port", "x"]):
            with self.subTest(args=wrong):
                self.assertEqual(support.run_cli(wrong).returncode, ExitStatus.USAGE)
        help_text = support.run_cli(["--help"])
        self.assertEqual(help_text.returncode, 0)
        self.assertIn(b"7 not delivered", help_text.stdout)


if __name__ == "__main__":
    unittest.main()
