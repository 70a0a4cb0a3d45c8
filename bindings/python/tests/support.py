# SPDX-License-Identifier: MIT
"""What the package's tests share: where things are, and the stand-in viewer as a process.

The tests need the built library (LVBRIDGE_LIBRARY, a file) and the directory of
the stand-in viewer (LV_BIN_DIR, with viewer-sim in it); ctest sets both, and
bindings/python/README.md shows the command by hand.
"""

from __future__ import annotations

import atexit
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
from typing import Callable, List, Optional, Sequence

SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
PACKAGE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
if PACKAGE_DIR not in sys.path:
    sys.path.insert(0, PACKAGE_DIR)

LIBRARY = os.environ.get("LVBRIDGE_LIBRARY", "")
BIN_DIR = os.environ.get("LV_BIN_DIR", "")
VIEWER_SIM = os.path.join(BIN_DIR, "viewer-sim")
# Upper bounds for events that come at once when all is well; only a fault waits this long.
EVENT_TIMEOUT = 30.0


def use_own_launch_lock() -> None:
    """Launches of these tests take a lock of their own, never the user's or another
    suite's: a fresh runtime directory (the lock file's folder on Linux, removed at exit)
    and a lock scope for Windows (LV_LOCK_SCOPE). Processes the tests start inherit both."""
    runtime = tempfile.mkdtemp(prefix="lv-runtime-")
    atexit.register(shutil.rmtree, runtime, True)
    os.environ["XDG_RUNTIME_DIR"] = runtime
    os.environ["LV_LOCK_SCOPE"] = f"test-{os.getpid()}"


# Before any test can launch: every test module imports this one.
use_own_launch_lock()


def check_environment() -> None:
    missing = []
    if not os.path.isfile(LIBRARY):
        missing.append(f"LVBRIDGE_LIBRARY={LIBRARY!r} is not a file (the built libLvBridge.so.1)")
    if not os.path.isfile(VIEWER_SIM):
        missing.append(f"LV_BIN_DIR={BIN_DIR!r} holds no viewer-sim")
    if missing:
        raise SystemExit("the tests need the built parts: " + "; ".join(missing))


def unescape(field: str) -> bytes:
    """The escapes of viewer-sim's log and of link_cases.txt: \\\\, \\t, \\n, \\r, \\xHH."""
    out = bytearray()
    i = 0
    data = field.encode("latin-1")
    while i < len(data):
        c = data[i]
        if c == 0x5C and i + 1 < len(data):
            nxt = chr(data[i + 1])
            if nxt == "x" and i + 3 < len(data):
                out.append(int(data[i + 2:i + 4], 16))
                i += 4
                continue
            out.append({"t": 9, "n": 10, "r": 13}.get(nxt, data[i + 1]))
            i += 2
            continue
        out.append(c)
        i += 1
    return bytes(out)


def wait_until(condition: Callable[[], object], timeout: float = EVENT_TIMEOUT,
               what: str = "condition") -> object:
    """Polls for an event (a file, a log line) until it is there; fails after timeout."""
    deadline = time.monotonic() + timeout
    pause = 0.002
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting for {what} after {timeout} s")
        time.sleep(pause)
        pause = min(pause * 2, 0.05)


def free_port() -> int:
    """A port nobody listens on now (the OS's pick)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class ViewerSim:
    """tools/viewer-sim as a separate process on a port the OS picks, with its frame log."""

    def __init__(self, *args: str, program: Optional[str] = None,
                 env: Optional[dict] = None) -> None:
        self.dir = tempfile.mkdtemp(prefix="lvbridge-sim-")
        self.log_path = os.path.join(self.dir, "frames.log")
        ready = os.path.join(self.dir, "port")
        command = [program or VIEWER_SIM, "--port", "0", "--ready-file", ready,
                   "--log", self.log_path, *args]
        self.process = subprocess.Popen(command, env=env, stderr=subprocess.PIPE)
        wait_until(lambda: os.path.exists(ready) or self.process.poll() is not None,
                   what="viewer-sim to listen")
        if self.process.poll() is not None:
            raise AssertionError(f"viewer-sim ended: {self.process.stderr.read().decode()}")
        with open(ready) as f:
            self.port = int(f.read().strip())

    def lines(self) -> List[List[str]]:
        """The log's complete lines so far, split into fields (still escaped)."""
        try:
            with open(self.log_path, encoding="latin-1") as f:
                text = f.read()
        except FileNotFoundError:
            return []
        return [line.split("\t") for line in text.split("\n")[:-1]]

    def frames(self, kind: str) -> List[List[str]]:
        return [line for line in self.lines() if line[0] == kind]

    def wait_for(self, predicate: Callable[[List[str]], bool], count: int = 1,
                 what: str = "a log line") -> List[List[str]]:
        def found():
            matching = [line for line in self.lines() if predicate(line)]
            return matching if len(matching) >= count else None

        return wait_until(found, what=f"{count} x {what} in viewer-sim's log")  # type: ignore

    def stop(self) -> None:
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.process.stderr.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def run_cli(args: Sequence[str], timeout: float = 60.0,
            env: Optional[dict] = None) -> subprocess.CompletedProcess:
    """``python -m lvbridge`` as its own process, with the built library."""
    environment = run_cli_environment()
    if env:
        environment.update(env)
    return subprocess.run([sys.executable, "-m", "lvbridge", *args], capture_output=True,
                          timeout=timeout, env=environment)


def run_cli_environment() -> dict:
    """The environment of a process that runs this package over the built library."""
    environment = dict(os.environ)
    environment["PYTHONPATH"] = PACKAGE_DIR + os.pathsep + environment.get("PYTHONPATH", "")
    environment["LVBRIDGE_LIBRARY"] = LIBRARY
    # A UTF-8 terminal, whatever the locale of the run.
    environment["PYTHONIOENCODING"] = "utf-8"
    return environment


def frame(text: bytes) -> bytes:
    """A frame of the protocol: 4-byte little-endian length, then the text."""
    return struct.pack("<I", len(text)) + text


def read_frame(sock: socket.socket) -> bytes:
    """The text of the next frame on a socket."""
    def exactly(n: int) -> bytes:
        data = b""
        while len(data) < n:
            chunk = sock.recv(n - len(data))
            if not chunk:
                raise EOFError("the other side closed the link")
            data += chunk
        return data

    (length,) = struct.unpack("<I", exactly(4))
    return exactly(length)
