#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Golden test of the Wireshark dissector tools/wireshark/lvbridge.lua.

Makes its own captures: frames written with text2pcap (a normal session, a
callback exchange, split and merged frames, a large answer over many
segments, malformed frames, another port for the heuristic), and a live
session of the library with the stand-in viewer on loopback, taken with
tcpdump inside a private network namespace. Each is decoded with
`tshark -X lua_script:lvbridge.lua -V` and compared with the files in golden/;
no output may hold a Lua error. The live session also runs with LV_TRACE set
and viewer-sim --trace, and both traces must list the frames tshark found.

    dissector_test.py --bin BUILD/bin [--regenerate]

--regenerate writes the golden files anew from this run (look at the diff!).
Runs as root (a network namespace of its own: port 3333 and the loopback MTU
are its own); tshark, text2pcap and tcpdump come from Debian's tshark and
tcpdump packages (./lv test installs them).
"""

import argparse
import concurrent.futures
import difflib
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
SCRIPT = os.path.join(ROOT, "tools", "wireshark", "lvbridge.lua")
GOLDEN = os.path.join(HERE, "golden")
NETNS_MARK = "LV_DISSECTOR_TEST_NETNS"
VIEWER_PORT = 3333
CLIENT_PORT = 50000
END_MARKER = b"lvbridge-capture-end"


def frame(text):
    if isinstance(text, str):
        text = text.encode("latin-1")
    return struct.pack("<I", len(text)) + text


def ret(code, payload=b""):
    if isinstance(payload, str):
        payload = payload.encode("latin-1")
    return frame(b"RET %d,%d," % (code, len(payload)) + payload)


def exe(name, args):
    return frame("EXE %s(%s)\n" % (name, args))


# Packets as (direction, bytes): ">" client to viewer, "<" viewer to client.
def session_packets():
    return [
        (">", exe("OPEN_SCENARIO", '"harbour.lws"')),
        ("<", ret(0)),
        (">", exe("MOVE_TO", "100,10000200,0,0,0,0,0,0,0,0")),
        ("<", ret(0)),
        (">", exe("LvGetTypeViewer", "")),
        ("<", ret(0, "1001")),
        (">", frame("SYS FLUSH\n")),
        ("<", ret(0)),
        (">", exe("NO_SUCH", "1")),
        ("<", ret(1, "Unknown command: NO_SUCH")),
    ]


def callback_packets():
    # The viewer's command arrives while one of the client's waits; the client
    # answers it (its callback's text) before its own answer comes.
    return [
        (">", exe("LvProductVersion", "")),
        ("<", exe("NOTIFY", "hello world")),
        (">", ret(0, "seen NOTIFY(hello world)")),
        ("<", ret(0, "Lumarra3D 5.2.0 (viewer-sim)")),
        ("<", frame("SYS CANCELALL\n")),
        (">", ret(0, "OK")),
    ]


def split_merged_packets():
    a = exe("OPEN_SCENARIO", '"a b.lws"')
    b = exe("MOVE_TO", "1,2,3,4,5,6,7,8,9,10")
    c = frame("SYS FLUSH\n")
    r1, r2, r3 = ret(0), ret(0, "OK_ACK"), ret(7, "Invalid camera position")
    return [
        (">", a[:2]),            # inside the length field
        (">", a[2:6]),           # inside the tag
        (">", a[6:] + b + c),    # the rest, and two whole frames
        ("<", r1 + r2 + r3[:9]),  # two whole frames and the start of a third
        ("<", r3[9:20]),
        ("<", r3[20:]),
    ]


def large_packets():
    payload = bytes((0x41 + i % 26) for i in range(100000))
    big = ret(0, payload)
    packets = [(">", exe("ECHO", "x" * 20))]
    for at in range(0, len(big), 1400):
        packets.append(("<", big[at:at + 1400]))
    return packets


def malformed_packets():
    return [
        ("<", frame("XYZ unknown tag")),
        ("<", frame(b"\x01\x02\x03\x04 not printable \xff")),
        ("<", frame("RET ,5,hello")),
        ("<", frame("RET abc")),
        ("<", frame("RET 0")),
        ("<", frame("RET 0,2x,ab")),
        ("<", frame("RET 0,10,abc")),
        ("<", frame("RET 0,1,abc")),
        ("<", frame("RET -3,2,xy")),
        ("<", frame("RET 99999999999,0,")),
        ("<", frame("ab")),
        ("<", frame("")),
        ("<", frame("EXE NO_PAREN\n")),
        ("<", frame("EXE f(a)b)")),
        ("<", frame("SYS FLUSH")),
        ("<", frame(b"EXE CTRL(\x01\xe9\\\t)\n")),
        ("<", struct.pack("<I", 0x7FFFFFF0) + b"EXE junk after a length out of step"),
    ]


def cut_packets():
    # Decoded without reassembly: the frame's length reaches past its segment.
    return [(">", exe("MOVE_TO", "1,2,3,4,5,6,7,8,9,10")[:15]), (">", ret(0))]


def cut_at_end_packets():
    # With reassembly on (the default), a frame the capture ends inside of stays
    # a TCP segment waiting for the rest: no LvBridge frame, no expert error
    # (docs/protocol.md says so; reassembly off shows it: "cut").
    return [(">", exe("OPEN_SCENARIO", "'a'")), ("<", ret(0)),
            (">", exe("MOVE_TO", "1,2,3,4,5,6,7,8,9,10")[:15])]


SYNTHETIC = [
    # name, packets, viewer port, extra tshark options
    ("session", session_packets, VIEWER_PORT, []),
    ("callback", callback_packets, VIEWER_PORT, []),
    ("split_merged", split_merged_packets, VIEWER_PORT, []),
    ("large", large_packets, VIEWER_PORT, []),
    ("malformed", malformed_packets, VIEWER_PORT, []),
    ("cut", cut_packets, VIEWER_PORT, ["-o", "tcp.desegment_tcp_streams:FALSE"]),
    ("cut_at_end", cut_at_end_packets, VIEWER_PORT, []),
    ("heuristic", session_packets, 40123, []),
]


def hexdump(packets):
    # text2pcap's input; with -D, "I" packets go from the first -T port (and
    # address) to the second, "O" packets back.
    lines = []
    for direction, data in packets:
        mark = "O " if direction == ">" else "I "
        for at in range(0, max(len(data), 1), 16):
            chunk = data[at:at + 16]
            lines.append("%s%06x  %s" % (mark if at == 0 else "", at,
                                          " ".join("%02x" % b for b in chunk)))
    return "\n".join(lines) + "\n"


class Failure(Exception):
    pass


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          errors="replace", **kw)


def tshark(capture, extra=(), fields=None):
    cmd = ["tshark", "-n", "-r", capture, "-X", "lua_script:" + SCRIPT]
    cmd += list(extra)
    if fields is None:
        cmd += ["-V", "-O", "lvbridge"]
    else:
        cmd += fields
    r = run(cmd)
    if r.returncode != 0:
        raise Failure("tshark failed (%d): %s\n%s" % (r.returncode, " ".join(cmd), r.stderr))
    stderr = "\n".join(l for l in r.stderr.splitlines()
                       if not l.startswith("Running as user"))
    for text in (r.stdout, stderr):
        if re.search("lua error", text, re.I):
            raise Failure("Lua error from %s:\n%s%s" % (capture, r.stdout[-3000:], stderr))
    if stderr.strip():
        raise Failure("tshark wrote to its error output for %s:\n%s" % (capture, stderr))
    return r.stdout


def compare(name, text, regenerate, problems):
    path = os.path.join(GOLDEN, name + ".txt")
    if regenerate:
        os.makedirs(GOLDEN, exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        print("wrote", os.path.relpath(path, ROOT))
        return
    try:
        with open(path, encoding="utf-8") as f:
            golden = f.read()
    except FileNotFoundError:
        problems.append("%s: no golden file %s (run with --regenerate)" % (name, path))
        return
    if golden != text:
        diff = "".join(difflib.unified_diff(golden.splitlines(True), text.splitlines(True),
                                            "golden/" + name + ".txt", "this run", n=2))
        problems.append("%s: output differs from the golden file:\n%s" % (name, diff[:6000]))


FILTERS = [
    ("session", 'lvbridge.command == "MOVE_TO"'),
    ("session", "lvbridge.ret.code != 0"),
    ("session", 'lvbridge.sys == "FLUSH"'),
    ("session", "lvbridge.ret.length > 3"),
    ("malformed", "_ws.expert.severity == error && lvbridge"),
]


def synthetic_cases(work, pool):
    """Writes the captures and starts decoding them; returns a function that
    compares the results once they are in."""
    for name, make, port, extra in SYNTHETIC:
        dump = os.path.join(work, name + ".txt")
        with open(dump, "w") as f:
            f.write(hexdump(make()))
        # pcap (not pcapng): no interface names or comments that could vary.
        r = run(["text2pcap", "-q", "-F", "pcap", "-D", "-T", "%d,%d" % (port, CLIENT_PORT),
                 "-4", "127.0.0.1,127.0.0.2", dump, os.path.join(work, name + ".pcap")])
        if r.returncode != 0:
            raise Failure("text2pcap failed for %s: %s" % (name, r.stderr))
    # tshark mostly waits for its start-up: the decodings run side by side.
    decoded = [(name, pool.submit(tshark, os.path.join(work, name + ".pcap"), extra))
               for name, _, _, extra in SYNTHETIC]
    filtered = [(expression, pool.submit(tshark, os.path.join(work, name + ".pcap"),
                                         ["-Y", expression],
                                         ["-T", "fields", "-e", "frame.number"]))
                for name, expression in FILTERS]

    def check(regenerate, problems):
        for name, job in decoded:
            compare(name, job.result(), regenerate, problems)
        # The display filters that users type, and the frames each one picks.
        out = ["%s: %s\n" % (expression, " ".join(job.result().split()))
               for expression, job in filtered]
        compare("filters", "".join(out), regenerate, problems)
    return check


# ---- the live session ---------------------------------------------------------

def wait_for_line(stream, pattern, limit=30):
    deadline = time.monotonic() + limit
    seen = ""
    while time.monotonic() < deadline:
        line = stream.readline()
        if not line:
            break
        seen += line
        if pattern in line:
            return
    raise Failure("did not see %r; got: %s" % (pattern, seen))


def wait_for(check, what, limit=60):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if check():
            return
        time.sleep(0.02)
    raise Failure("timed out waiting for " + what)


def run_viewer(bindir, work, name, args):
    ready = os.path.join(work, name + ".ready")
    log = os.path.join(work, name + ".log")
    sim = subprocess.Popen([os.path.join(bindir, "viewer-sim"), "--port", str(VIEWER_PORT),
                            "--ready-file", ready, "--log", log, "--exit-after", "1"] + args,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wait_for(lambda: os.path.exists(ready) or sim.poll() is not None, "viewer-sim to listen")
    if sim.poll() is not None:
        raise Failure("viewer-sim ended: " + sim.stderr.read())
    return sim


def client(bindir, mode, env):
    r = run([os.path.join(bindir, "lv-wire-session"), str(VIEWER_PORT), mode], env=env,
            timeout=120)
    if r.returncode != 0:
        raise Failure("lv-wire-session %s failed (%d): %s" % (mode, r.returncode, r.stderr))


def live_capture(bindir, work):
    capture = os.path.join(work, "live.pcap")
    dump = subprocess.Popen(["tcpdump", "-i", "lo", "-n", "-U", "-s", "0", "-w", capture,
                             "tcp port %d or udp port 9" % VIEWER_PORT],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        wait_for_line(dump.stderr, "listening on")
        env = dict(os.environ)
        env["LV_TRACE"] = os.path.join(work, "lib.trace")
        sim = run_viewer(bindir, work, "sim1", ["--trace", os.path.join(work, "sim.trace")])
        client(bindir, "session", env)
        sim.wait(timeout=60)
        sim = run_viewer(bindir, work, "sim2",
                         ["--trace", os.path.join(work, "sim.trace"),
                          "--send", "NOTIFY(hello world)", "--close-after", "1"])
        client(bindir, "callback", env)
        sim.wait(timeout=60)
        # The marker goes last: once it is in the file, every packet before it is too.
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.sendto(END_MARKER, ("127.0.0.1", 9))
        def marked():
            with open(capture, "rb") as f:
                return END_MARKER in f.read()
        wait_for(marked, "tcpdump to write the end marker")
    finally:
        dump.send_signal(signal.SIGTERM)
        dump.wait(timeout=30)
    return capture


# A frame as tshark shows it: (direction, tag, name or code, length).
def frames_in_capture(text):
    frames, direction, current = [], None, None
    for line in text.splitlines():
        m = re.match(r"Transmission Control Protocol, Src Port: (\d+), Dst Port: (\d+)", line)
        if m:
            direction = "out" if int(m.group(2)) == VIEWER_PORT else "in"
            continue
        if line.startswith("LvBridge frame protocol"):
            current = {"dir": direction, "tag": "???", "name": "-", "length": None}
            frames.append(current)
            continue
        if current is None or not line.startswith("    "):
            continue
        key, _, value = line.strip().partition(": ")
        if key == "Length":
            current["length"] = value
        elif key == "Tag":
            current["tag"] = value.strip()
        elif key in ("Command", "System command", "Code"):
            current["name"] = value
    return [(f["dir"], f["tag"], f["name"], f["length"]) for f in frames]


def frames_in_trace(path, swap):
    frames = []
    with open(path, encoding="latin-1") as f:
        for line in f:
            fields = line.rstrip("\n").split(" ", 5)
            direction = fields[1]
            if swap:
                direction = "in" if direction == "out" else "out"
            frames.append((direction, fields[2], fields[3], fields[4]))
    return frames


def live_cases(bindir, work, regenerate, problems):
    capture = live_capture(bindir, work)
    text = tshark(capture, ["-Y", "tcp"])
    seen = frames_in_capture(text)
    # The frames and their decoding; how they fell into segments is the kernel's.
    summary, arrow, inside = [], "", False
    for line in text.splitlines():
        m = re.match(r"Transmission Control Protocol, Src Port: (\d+), Dst Port: (\d+)", line)
        if m:
            arrow = "-> viewer" if int(m.group(2)) == VIEWER_PORT else "<- viewer"
        if line.startswith("LvBridge frame protocol"):
            summary.append(arrow + "  " + line)
            inside = True
        elif inside and line.startswith("    "):
            summary.append(line)
        else:
            inside = False
    compare("live", "\n".join(summary) + "\n", regenerate, problems)
    segments = [int(n) for n in re.findall(r"\[(\d+) Reassembled TCP Segments", text)]
    if not segments or max(segments) < 8:
        problems.append("live: the large frames did not cross many segments: %s" % segments)
    lib = frames_in_trace(os.path.join(work, "lib.trace"), swap=False)
    sim = frames_in_trace(os.path.join(work, "sim.trace"), swap=True)
    if lib != seen:
        problems.append("live: LV_TRACE does not list the frames of the capture:\n  trace:   %s\n"
                        "  capture: %s" % (lib, seen))
    if sim != seen:
        problems.append("live: viewer-sim --trace does not list the frames of the capture:\n"
                        "  trace:   %s\n  capture: %s" % (sim, seen))


def enter_private_network():
    if os.environ.get(NETNS_MARK) == "1":
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
        # Segments of at most 1500 bytes on the wire, as on an Ethernet.
        subprocess.run(["ip", "link", "set", "lo", "mtu", "1500"], check=True)
        return
    if os.geteuid() != 0:
        raise Failure("needs root: the live capture runs in a network namespace of its own")
    env = dict(os.environ)
    env[NETNS_MARK] = "1"
    os.execvpe("unshare", ["unshare", "-n", sys.executable] + sys.argv, env)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin", required=True, help="the build's bin folder")
    parser.add_argument("--regenerate", action="store_true", help="write the golden files anew")
    args = parser.parse_args()
    try:
        for tool, package in (("tshark", "tshark"), ("text2pcap", "tshark"),
                              ("tcpdump", "tcpdump")):
            if shutil.which(tool) is None:
                raise Failure("%s is missing: install the Debian package %s" % (tool, package))
        enter_private_network()
        problems = []
        with tempfile.TemporaryDirectory(prefix="lvdissect") as work, \
                concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            check_synthetic = synthetic_cases(work, pool)
            live_cases(os.path.abspath(args.bin), work, args.regenerate, problems)
            check_synthetic(args.regenerate, problems)
    except (Failure, subprocess.TimeoutExpired) as e:
        print("FAILED:", e)
        return 1
    for p in problems:
        print("FAILED:", p)
    if problems:
        return 1
    print("dissector golden test: %d captures decoded as in golden/" % (len(SYNTHETIC) + 1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
