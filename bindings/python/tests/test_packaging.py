# SPDX-License-Identifier: MIT
"""The wheel and the sdist as build_wheel.py makes them from the built library: the
metadata of pyproject.toml, a stripped library, links that work outside the source
tree, and an sdist that builds the same wheel through the build backend."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile

import support

import build_wheel  # beside the package, on the path support sets


class Packaging(unittest.TestCase):
    def setUp(self):
        self.out = tempfile.mkdtemp(prefix="lvbridge-packaging-")
        self.addCleanup(shutil.rmtree, self.out, True)

    def test_the_wheel_carries_metadata_and_a_stripped_library(self):
        wheel = build_wheel.build(support.LIBRARY, "linux", self.out)
        self.assertEqual(build_wheel.check(wheel), [])
        with zipfile.ZipFile(wheel) as made:
            metadata = made.read("lvbridge-1.0.0.dist-info/METADATA").decode("utf-8")
            library = made.extract("lvbridge/libLvBridge.so.1", self.out)
            entry_points = made.read("lvbridge-1.0.0.dist-info/entry_points.txt")
        self.assertFalse(build_wheel.has_symbol_table(library, "linux"))
        self.assertLess(os.path.getsize(library), os.path.getsize(support.LIBRARY))
        for line in ("Name: lvbridge", "Requires-Python: >=3.8", "Classifier: Typing :: Typed",
                     "Project-URL: Documentation, https://"):
            self.assertIn(line, metadata)
        self.assertIn("(https://c-seed-f9ef035a.example/lvbridge/docs/python.md)", metadata)
        self.assertEqual(entry_points, b"[console_scripts]\nlvbridge = lvbridge.cli:run\n")

    def test_the_check_finds_an_unstripped_library_and_a_link_into_the_source_tree(self):
        # A wheel made as before: the library as built, the README's relative link.
        original = (build_wheel.stripped, build_wheel._metadata)

        def as_built(library, platform, scratch):
            with open(library, "rb") as f:
                return f.read()

        build_wheel.stripped = as_built
        build_wheel._metadata = lambda version: (original[1](version)
                                                 + "\n[more](../../docs/python.md)\n")
        try:
            wheel = build_wheel.build(support.LIBRARY, "linux", self.out)
        finally:
            build_wheel.stripped, build_wheel._metadata = original
        problems = build_wheel.check(wheel)
        self.assertIn("lvbridge/libLvBridge.so.1 is not stripped", problems)
        self.assertTrue(any("../../docs/python.md" in p for p in problems), problems)

    def test_the_sdist_builds_the_same_wheel_through_the_backend(self):
        wheel = build_wheel.build(support.LIBRARY, "linux", self.out)
        sdist = build_wheel.sdist(self.out)
        self.assertEqual(os.path.basename(sdist), "lvbridge-1.0.0.tar.gz")
        unpacked = os.path.join(self.out, "unpacked")
        with tarfile.open(sdist) as tar:
            names = sorted(tar.getnames())
            tar.extractall(unpacked)
        for name in ("PKG-INFO", "pyproject.toml", "build_wheel.py", "LICENSE", "README.md",
                     "lvbridge/aio.py", "lvbridge/py.typed"):
            self.assertIn(f"lvbridge-1.0.0/{name}", names)
        self.assertFalse([n for n in names if n.endswith((".so.1", ".dll", ".pyc"))], names)
        # The PEP 517 hook of the unpacked sdist, away from the source tree.
        root = os.path.join(unpacked, "lvbridge-1.0.0")
        again = os.path.join(self.out, "again")
        hook = ("import sys, build_wheel\n"
                "print(build_wheel.build_wheel(sys.argv[1], {'library': sys.argv[2]}))")
        done = subprocess.run([sys.executable, "-c", hook, again, support.LIBRARY], cwd=root,
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.strip(), os.path.basename(wheel))
        with zipfile.ZipFile(wheel) as first, \
                zipfile.ZipFile(os.path.join(again, done.stdout.strip())) as second:
            self.assertEqual(sorted(first.namelist()), sorted(second.namelist()))
            for name in first.namelist():
                self.assertEqual(first.read(name), second.read(name), name)
        without = subprocess.run([sys.executable, "-c", hook.replace(
            "{'library': sys.argv[2]}", "{}"), again], cwd=root, capture_output=True, text=True,
            timeout=120, env={k: v for k, v in os.environ.items() if k != "LVBRIDGE_LIBRARY"})
        self.assertNotEqual(without.returncode, 0)
        self.assertIn("--config-settings library=", without.stderr)


if __name__ == "__main__":
    unittest.main()
