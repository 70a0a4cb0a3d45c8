# SPDX-License-Identifier: MIT
"""The package follows LvLauncher's link rules: the launcher's own table of cases
(tests/launcher/link_cases.txt, also run against the launcher's C++ code), here
against lvbridge.links, and every link row through a real connection to the
stand-in viewer."""

from __future__ import annotations

import math
import os
import unittest

import support

import lvbridge
from lvbridge import links

CASES = os.path.join(support.SOURCE_DIR, "tests", "launcher", "link_cases.txt")


def rows(kind: str):
    with open(CASES, encoding="latin-1") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == kind:
                yield fields


def expected_commands(row):
    commands = []
    if row[3] != "-":
        commands.append(("OPEN_SCENARIO", support.unescape(row[3])))
    if row[4] != "-":
        commands.append(("MOVE_TO", support.unescape(row[4])))
    return commands


class LinkCases(unittest.TestCase):
    def test_every_link_row(self):
        link_rows = list(rows("link"))
        self.assertGreaterEqual(len(link_rows), 30, CASES)
        for row in link_rows:
            with self.subTest(link=row[1]):
                plan = links.plan_link(support.unescape(row[1]))
                self.assertEqual(plan.commands, expected_commands(row))
                self.assertEqual(2 if plan.bad_link else 0, int(row[2]))

    def test_every_camera_row(self):
        camera_rows = list(rows("camera"))
        self.assertGreaterEqual(len(camera_rows), 10, CASES)
        for row in camera_rows:
            with self.subTest(camera=row[1]):
                x, y, z, tx, ty, pitch, heading = (float(v) for v in row[1].split())
                argument = lvbridge.move_to_argument(x, y, z, heading=heading, pitch=pitch,
                                                     target=(tx, ty))
                self.assertEqual(argument, support.unescape(row[2]).decode("ascii"))

    def test_numbers_are_read_as_c_reads_them(self):
        cases = [(b"", 0), (b"abc", 0), (b"1.5e2", 150), (b"1%2E5", 1), (b"-2.5x", -2.5),
                 (b"+3", 3), (b"  \t\n\v\f\r7", 7), (b".5", 0.5), (b"5.", 5), (b"-.25", -0.25),
                 (b".", 0), (b"-", 0), (b"+-1", 0), (b".e5", 0), (b"1e", 1), (b"1e+", 1),
                 (b"2E-2", 0.02), (b"1,5", 1), (b"0x10", 0), (b"inf", 0), (b"nan", 0),
                 (b"1..2", 1), (b"007.50", 7.5), (b"1e400", math.inf), (b"-1e400", -math.inf),
                 (b"1e-400", 0), (b"\xd9\xa3", 0), (b"1_000", 1)]
        for text, value in cases:
            with self.subTest(text=text):
                self.assertEqual(links.parse_c_number(text), value)

    def test_helpers_refuse_what_the_launcher_would_not_send(self):
        for path in ("o'brien", "a\nb"):
            with self.subTest(path=path), self.assertRaises(ValueError):
                lvbridge.open_scenario_argument(path)
        # Other control bytes end no command: they go as they are.
        for path in ("a\x7fb", "a\tb", "a\rb"):
            with self.subTest(path=path):
                self.assertEqual(lvbridge.open_scenario_argument(path), b"'" + path.encode() + b"'")
        self.assertEqual(lvbridge.open_scenario_argument("lvtp://d/\xe9.lws"),
                         b"'lvtp://d/\xe9.lws'")
        for bad in (math.inf, -math.inf, math.nan):
            with self.subTest(value=bad), self.assertRaises(ValueError):
                lvbridge.move_to_argument(bad)


class LinksThroughTheViewer(unittest.TestCase):
    """Each link row's commands, sent by Viewer.open_link, as the viewer receives them."""

    def setUp(self):
        self.sim = support.ViewerSim()
        self.addCleanup(self.sim.stop)

    def test_open_link_sends_each_rows_commands(self):
        link_rows = list(rows("link"))
        with lvbridge.connect(port=self.sim.port) as viewer:
            for row in link_rows:
                with self.subTest(link=row[1]):
                    before = len(self.sim.frames("EXE"))
                    delivered = viewer.open_link(support.unescape(row[1]), timeout=30)
                    self.assertEqual(delivered, row[2] == "0")
                    got = [(f[1], support.unescape(f[2])) for f in self.sim.frames("EXE")[before:]]
                    self.assertEqual(got, expected_commands(row))


if __name__ == "__main__":
    unittest.main()
