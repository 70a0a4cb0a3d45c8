#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Builds the lvbridge wheels and sdist with the standard library only, and checks them.

    build_wheel.py build --library build/linux/bin/libLvBridge.so.1 --out build/packages
    build_wheel.py build --library build/win64/bin/LvBridge.dll --platform win64 --out ...
    build_wheel.py sdist --out build/packages
    build_wheel.py check build/packages/lvbridge-*.whl

It is also the package's build backend (pyproject.toml; PEP 517): from the sdist,
``pip wheel --no-build-isolation --config-settings library=<file> .`` builds the
wheel of that library's platform. The metadata comes from pyproject.toml.

A wheel is a ZIP with the package, the library inside it (stripped of its symbol
table and debugging sections, as the .deb's), and a .dist-info folder (METADATA,
WHEEL with its tag, entry_points.txt, RECORD with a hash of every file).
The Linux tag is worked out from the library itself: the newest glibc and
libstdc++ symbol versions it needs give the oldest manylinux level it runs on,
and every library it needs must be one that level lets a wheel take from the
system. The Windows DLL imports system DLLs only; its tag is win_amd64 or win32.
"""

from __future__ import annotations

import argparse
import base64
import csv
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import zipfile
from typing import Any, Dict, List, Optional, Tuple

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE = os.path.join(HERE, "lvbridge")
NAME = "lvbridge"
# A fixed time stamp: the same inputs give the same wheel and sdist.
ZIP_TIME = (2020, 1, 1, 0, 0, 0)
TAR_TIME = 1577836800

PLATFORMS = {
    # name: (library file inside the package, wheel platform tag or None = from the
    # library, the strip program of its toolchain)
    "linux": ("libLvBridge.so.1", None, "strip"),
    "win64": ("LvBridge.dll", "win_amd64", "x86_64-w64-mingw32-strip"),
    "win32": ("LvBridge.dll", "win32", "i686-w64-mingw32-strip"),
}
# The objdump that reads each platform's library.
OBJDUMP = {"linux": "objdump", "win64": "x86_64-w64-mingw32-objdump",
           "win32": "i686-w64-mingw32-objdump"}

# What a manylinux wheel may take from the system (the manylinux policies' list).
SYSTEM_LIBRARIES = {
    "libc.so.6", "libm.so.6", "libdl.so.2", "librt.so.1", "libpthread.so.0",
    "libstdc++.so.6", "libgcc_s.so.1", "ld-linux-x86-64.so.2",
}
# The oldest manylinux glibc level (2.N) whose policy allows a symbol version of
# libstdc++ (GLIBCXX_3.4.x / CXXABI_1.3.x) and of libgcc (GCC_x): x -> N, as in the
# policies of the distributions the levels stand for (CentOS 7: 2.17; Debian 9: 2.24;
# AlmaLinux 8: 2.28; Ubuntu 20.04: 2.31; AlmaLinux 9: 2.34; Ubuntu 22.04: 2.35).
GLIBCXX_LEVEL = {19: 17, 22: 24, 25: 28, 28: 31, 29: 34, 30: 35}
CXXABI_LEVEL = {7: 17, 10: 24, 11: 28, 12: 31, 13: 34}
GCC_LEVEL = {(4, 8, 0): 17, (7, 0, 0): 28}


def version_of() -> str:
    with open(os.path.join(PACKAGE, "_version.py")) as f:
        match = re.search(r'__version__ = "([^"]+)"', f.read())
    if match is None:
        raise SystemExit("build_wheel: no __version__ in lvbridge/_version.py")
    return match.group(1)


def project() -> Dict[str, Any]:
    """The [project] table of pyproject.toml."""
    try:
        import tomllib  # Python 3.11
    except ImportError:  # older Pythons: the tomli package, where installed
        import tomli as tomllib  # type: ignore[no-redef]
    with open(os.path.join(HERE, "pyproject.toml"), "rb") as f:
        table: Dict[str, Any] = tomllib.load(f)["project"]
    return table


def license_file() -> str:
    """The licence: beside this file in an sdist, at the top of the source tree."""
    for path in (os.path.join(HERE, "LICENSE"), os.path.join(HERE, "..", "..", "LICENSE")):
        if os.path.isfile(path):
            return path
    raise SystemExit("build_wheel: no LICENSE beside build_wheel.py or two folders up")


def _level(versions: List[Tuple[int, ...]], table: Dict, what: str) -> int:
    level = 0
    for version in versions:
        key = version if isinstance(next(iter(table)), tuple) else version[-1]
        fitting = [n for limit, n in table.items() if key <= limit]
        if not fitting:
            raise SystemExit(f"build_wheel: {what} {'.'.join(map(str, version))} is newer than "
                             "any manylinux level known here; add it to the table")
        level = max(level, min(fitting))
    return level


def manylinux_tag(library: str) -> str:
    """The manylinux tag a Linux library qualifies for (x86_64)."""
    dynamic = subprocess.run(["objdump", "-p", library], capture_output=True, text=True,
                             check=True).stdout
    needed = set(re.findall(r"NEEDED\s+(\S+)", dynamic))
    foreign = sorted(needed - SYSTEM_LIBRARIES)
    if foreign:
        raise SystemExit(f"build_wheel: {library} needs {', '.join(foreign)}, which a "
                         "manylinux wheel may not take from the system")
    if "file format elf64-x86-64" not in dynamic:
        raise SystemExit(f"build_wheel: {library} is not an x86_64 ELF library")
    symbols = subprocess.run(["objdump", "-T", library], capture_output=True, text=True,
                             check=True).stdout

    def versions(prefix: str) -> List[Tuple[int, ...]]:
        found = set(re.findall(r"\b%s_([0-9.]+)\b" % prefix, symbols))
        return [tuple(int(p) for p in v.split(".")) for v in found]

    glibc = max(v[1] for v in versions("GLIBC")) if versions("GLIBC") else 17
    level = max(glibc, 17,
                _level([v for v in versions("GLIBCXX") if v[:2] == (3, 4)], GLIBCXX_LEVEL,
                       "GLIBCXX"),
                _level([v for v in versions("CXXABI") if v[:2] == (1, 3)], CXXABI_LEVEL,
                       "CXXABI"),
                _level([v + (0,) * (3 - len(v)) for v in versions("GCC")], GCC_LEVEL, "GCC"))
    return f"manylinux_2_{level}_x86_64"


def _record_line(name: str, data: bytes) -> List[str]:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return [name, f"sha256={digest}", str(len(data))]


def _metadata(version: str) -> str:
    """METADATA (and an sdist's PKG-INFO) from pyproject.toml's [project]."""
    meta = project()
    with open(os.path.join(HERE, meta["readme"]), encoding="utf-8") as f:
        readme = f.read()
    lines = ["Metadata-Version: 2.1", f"Name: {meta['name']}", f"Version: {version}",
             f"Summary: {meta['description']}", f"License: {meta['license']['text']}",
             f"Requires-Python: {meta['requires-python']}"]
    for author in meta.get("authors", []):
        lines.append(f"Author-email: {author['name']} <{author['email']}>")
    lines += [f"Classifier: {c}" for c in meta.get("classifiers", [])]
    lines += [f"Project-URL: {label}, {url}" for label, url in meta.get("urls", {}).items()]
    lines.append("Description-Content-Type: text/markdown")
    return "\n".join(lines) + "\n\n" + readme


def _entry_points() -> bytes:
    scripts = project().get("scripts", {})
    return ("[console_scripts]\n" + "".join(f"{name} = {target}\n"
                                             for name, target in scripts.items())).encode()


def stripped(library: str, platform: str, scratch: str) -> bytes:
    """The library without its symbol table and debugging sections (what the
    dynamic loader needs stays)."""
    out = os.path.join(scratch, "stripped")
    # A DLL's exports are its export table, not COFF symbols: all of those can go.
    how = "--strip-unneeded" if platform == "linux" else "--strip-all"
    subprocess.run([PLATFORMS[platform][2], how, "-o", out, library], check=True)
    with open(out, "rb") as f:
        return f.read()


def has_symbol_table(library: str, platform: str) -> bool:
    listing = subprocess.run([OBJDUMP[platform], "-h", "-t", library], capture_output=True,
                             text=True, check=True).stdout
    return ".debug" in listing or "no symbols" not in listing


def package_files() -> List[str]:
    """The package's own files, relative to bindings/python (no caches)."""
    names = sorted(n for n in os.listdir(PACKAGE) if n.endswith(".py") or n == "py.typed")
    return [f"{NAME}/{n}" for n in names]


def build(library: str, platform: str, out: str) -> str:
    inside, tag, _ = PLATFORMS[platform]
    if tag is None:
        tag = manylinux_tag(library)
    version = version_of()
    dist_info = f"{NAME}-{version}.dist-info"
    files: List[Tuple[str, bytes, int]] = []
    for name in package_files():
        with open(os.path.join(HERE, name), "rb") as f:
            files.append((name, f.read(), 0o644))
    with tempfile.TemporaryDirectory() as scratch:
        files.append((f"{NAME}/{inside}", stripped(os.path.realpath(library), platform, scratch),
                      0o755))
    files.append((f"{dist_info}/METADATA", _metadata(version).encode("utf-8"), 0o644))
    wheel = (f"Wheel-Version: 1.0\nGenerator: lvbridge build_wheel.py\n"
             f"Root-Is-Purelib: false\nTag: py3-none-{tag}\n")
    files.append((f"{dist_info}/WHEEL", wheel.encode(), 0o644))
    files.append((f"{dist_info}/entry_points.txt", _entry_points(), 0o644))
    files.append((f"{dist_info}/top_level.txt", b"lvbridge\n", 0o644))
    record = io.StringIO()
    writer = csv.writer(record, lineterminator="\n")
    for name, data, _ in files:
        writer.writerow(_record_line(name, data))
    writer.writerow([f"{dist_info}/RECORD", "", ""])
    files.append((f"{dist_info}/RECORD", record.getvalue().encode(), 0o644))

    os.makedirs(out, exist_ok=True)
    path = os.path.join(out, f"{NAME}-{version}-py3-none-{tag}.whl")
    with zipfile.ZipFile(path + ".part", "w", zipfile.ZIP_DEFLATED) as wheel_zip:
        for name, data, mode in files:
            info = zipfile.ZipInfo(name, ZIP_TIME)
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            wheel_zip.writestr(info, data)
    os.replace(path + ".part", path)
    return path


def sdist_files() -> List[Tuple[str, str]]:
    """(name inside the sdist's folder, source file) of everything an sdist holds."""
    files = [(name, os.path.join(HERE, name)) for name in package_files()]
    for name in ("pyproject.toml", "README.md", "build_wheel.py"):
        files.append((name, os.path.join(HERE, name)))
    files.append(("LICENSE", license_file()))
    return files


def sdist(out: str) -> str:
    """The source distribution: the package, pyproject.toml, this backend, the README
    and the licence, with PKG-INFO; a tar.gz of fixed time stamps and owners."""
    version = version_of()
    base = f"{NAME}-{version}"
    os.makedirs(out, exist_ok=True)
    path = os.path.join(out, f"{base}.tar.gz")
    members = [("PKG-INFO", _metadata(version).encode("utf-8"), 0o644)]
    for name, source in sdist_files():
        with open(source, "rb") as f:
            members.append((name, f.read(), 0o755 if name == "build_wheel.py" else 0o644))
    import gzip

    with open(path + ".part", "wb") as raw, \
            gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=TAR_TIME) as zipped, \
            tarfile.open(fileobj=zipped, mode="w", format=tarfile.PAX_FORMAT) as tar:
        for name, data, mode in sorted(members):
            info = tarfile.TarInfo(f"{base}/{name}")
            info.size, info.mode, info.mtime = len(data), mode, TAR_TIME
            info.uname = info.gname = "root"
            tar.addfile(info, io.BytesIO(data))
    os.replace(path + ".part", path)
    return path


def _platform_of(library: str) -> str:
    """linux, win64 or win32, from the library file itself."""
    with open(library, "rb") as f:
        head = f.read(4096)
    if head[:4] == b"\x7fELF":
        return "linux"
    if head[:2] == b"MZ":
        at = int.from_bytes(head[0x3C:0x40], "little")
        return "win64" if head[at + 4:at + 6] == b"\x64\x86" else "win32"
    raise SystemExit(f"build_wheel: {library} is neither an ELF nor a PE library")


# ---- the build backend (PEP 517) ----

def _library_setting(config_settings: Optional[Dict[str, Any]]) -> str:
    library = (config_settings or {}).get("library") or os.environ.get("LVBRIDGE_LIBRARY")
    if not library or not os.path.isfile(library):
        raise SystemExit("build_wheel: the wheel carries the LvBridge library: give its file "
                         "with --config-settings library=<file> (or LVBRIDGE_LIBRARY)")
    return str(library)


def build_wheel(wheel_directory: str, config_settings: Optional[Dict[str, Any]] = None,
                metadata_directory: Optional[str] = None) -> str:
    library = _library_setting(config_settings)
    return os.path.basename(build(library, _platform_of(library), wheel_directory))


def build_sdist(sdist_directory: str, config_settings: Optional[Dict[str, Any]] = None) -> str:
    return os.path.basename(sdist(sdist_directory))


def check(path: str) -> List[str]:
    """What is wrong with a wheel: its name, tag, RECORD and library; [] when nothing."""
    problems = []
    match = re.match(r"^(\w+)-([0-9.]+)-py3-none-(\w+)\.whl$", os.path.basename(path))
    if not match:
        return [f"not a wheel name of this package: {os.path.basename(path)}"]
    name, version, tag = match.groups()
    if name != NAME or version != version_of():
        problems.append(f"name or version: {name} {version}")
    if tag == "any" or not (tag.startswith("manylinux_") or tag in ("win_amd64", "win32")):
        problems.append(f"tag {tag} is not a platform's")
    dist_info = f"{NAME}-{version}.dist-info"
    with zipfile.ZipFile(path) as wheel_zip:
        names = wheel_zip.namelist()
        wheel = wheel_zip.read(f"{dist_info}/WHEEL").decode()
        if f"Tag: py3-none-{tag}\n" not in wheel or "Root-Is-Purelib: false" not in wheel:
            problems.append(f"WHEEL does not say the file name's tag: {wheel!r}")
        metadata = wheel_zip.read(f"{dist_info}/METADATA").decode("utf-8")
        if "Project-URL: " not in metadata:
            problems.append("METADATA has no Project-URL")
        relative = re.findall(r"\]\((?!https?://|#)([^)]*)\)", metadata)
        if relative:
            problems.append(f"METADATA links to files outside the wheel: {relative}")
        rows = list(csv.reader(io.StringIO(wheel_zip.read(f"{dist_info}/RECORD").decode())))
        recorded = {row[0]: row for row in rows}
        if sorted(recorded) != sorted(names):
            problems.append("RECORD does not list exactly the wheel's files")
        for member in names:
            if member.endswith("/RECORD"):
                continue
            if recorded.get(member) != _record_line(member, wheel_zip.read(member)):
                problems.append(f"RECORD: wrong hash or size of {member}")
        if tag.startswith("manylinux_"):
            library = f"{NAME}/libLvBridge.so.1"
            with tempfile.TemporaryDirectory() as scratch:
                extracted = wheel_zip.extract(library, scratch)
                needed = manylinux_tag(extracted)
                mode = (wheel_zip.getinfo(library).external_attr >> 16) & 0o777
                if has_symbol_table(extracted, "linux"):
                    problems.append(f"{library} is not stripped")
            if needed != tag:
                problems.append(f"tagged {tag}, but its library needs {needed}")
            if mode & 0o111 == 0:
                problems.append(f"{library} is not executable")
        else:
            dll = wheel_zip.read(f"{NAME}/LvBridge.dll")
            machine = int.from_bytes(dll[int.from_bytes(dll[0x3C:0x40], "little") + 4:][:2],
                                     "little")
            wanted = 0x8664 if tag == "win_amd64" else 0x14C
            if machine != wanted:
                problems.append(f"LvBridge.dll is for machine {machine:#x}, not {wanted:#x}")
            with tempfile.TemporaryDirectory() as scratch:
                extracted = wheel_zip.extract(f"{NAME}/LvBridge.dll", scratch)
                if has_symbol_table(extracted, "win64" if tag == "win_amd64" else "win32"):
                    problems.append("LvBridge.dll is not stripped")
    return problems


# The few lines a user runs after installing, against the stand-in viewer.
_TRY_SCRIPT = """
import sys, lvbridge
assert lvbridge.library_path().startswith(sys.prefix), lvbridge.library_path()
with lvbridge.connect(port=int(sys.argv[1])) as viewer:
    assert viewer.send("ECHO", "from the wheel", timeout=30) == "from the wheel"
    viewer.open_scenario("lvtp://demo/harbour.lws", timeout=30)
    viewer.move_to(100, 200, target=(200, 300), timeout=30)
print("installed wheel drove the viewer")
"""


def try_install(folder: str, viewer_sim: str) -> int:
    """Installs the Linux wheel of ``folder`` into a new virtual environment with
    ``pip install --no-index`` and drives the stand-in viewer with it."""
    folder = os.path.abspath(folder)  # the steps below run in the scratch folder
    scratch = tempfile.mkdtemp(prefix="lvbridge-wheel-")
    sim = None
    try:
        venv = os.path.join(scratch, "venv")
        # Without pip of its own (making one takes seconds): the system's pip installs into it.
        subprocess.run([sys.executable, "-m", "venv", "--without-pip", venv], check=True)
        python = os.path.join(venv, "bin", "python")
        subprocess.run([sys.executable, "-m", "pip", "--quiet", "--python", python, "install",
                        "--no-index", "--find-links", folder, NAME], check=True)
        _wheel_from_sdist(folder, scratch)
        ready = os.path.join(scratch, "port")
        sim = subprocess.Popen([viewer_sim, "--port", "0", "--ready-file", ready,
                                "--log", os.path.join(scratch, "frames.log")])
        import time

        deadline = time.monotonic() + 60
        while not os.path.exists(ready):
            if sim.poll() is not None or time.monotonic() > deadline:
                raise SystemExit("build_wheel: viewer-sim did not start")
            time.sleep(0.01)
        port = open(ready).read().strip()
        env = {k: v for k, v in os.environ.items() if not k.startswith(("PYTHON", "LVBRIDGE"))}
        subprocess.run([python, "-c", _TRY_SCRIPT, port], check=True, cwd=scratch, env=env,
                       timeout=120)
        subprocess.run([os.path.join(venv, "bin", "lvbridge"), "send", "ECHO", "script",
                        "--port", port], check=True, cwd=scratch, env=env, timeout=120,
                       stdout=subprocess.DEVNULL)
        log = open(os.path.join(scratch, "frames.log")).read()
        for line in ("EXE\tECHO\tfrom the wheel", "EXE\tOPEN_SCENARIO\t'lvtp://demo/harbour.lws'",
                     "EXE\tMOVE_TO\t33, 'L', 100.000, 10000200.000, 1, 1000.000, 45.000",
                     "EXE\tECHO\tscript"):
            if line not in log:
                raise SystemExit(f"build_wheel: the viewer did not receive {line!r}")
        return 0
    finally:
        if sim is not None:
            sim.kill()
            sim.wait()
        shutil.rmtree(scratch, ignore_errors=True)


def _wheel_from_sdist(folder: str, scratch: str) -> None:
    """pip builds a wheel from the sdist offline, through this backend, with the
    Linux wheel's library; it must hold the same files as that wheel."""
    version = version_of()
    built = os.path.join(scratch, "from-sdist")
    wheels = [n for n in os.listdir(folder) if n.endswith(".whl") and "manylinux" in n]
    with zipfile.ZipFile(os.path.join(folder, wheels[0])) as made:
        names = sorted(made.namelist())
        library = made.extract(f"{NAME}/libLvBridge.so.1", os.path.join(scratch, "lib"))
    subprocess.run([sys.executable, "-m", "pip", "--quiet", "wheel", "--no-index", "--no-deps",
                    "--no-build-isolation", "--config-settings", f"library={library}",
                    "--wheel-dir", built, os.path.join(folder, f"{NAME}-{version}.tar.gz")],
                   check=True, cwd=scratch)
    (wheel,) = os.listdir(built)
    if wheel != wheels[0]:
        raise SystemExit(f"build_wheel: the sdist gave {wheel}, not {wheels[0]}")
    with zipfile.ZipFile(os.path.join(built, wheel)) as again:
        if sorted(again.namelist()) != names:
            raise SystemExit("build_wheel: the wheel built from the sdist holds other files")


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    make = commands.add_parser("build", help="build one wheel")
    make.add_argument("--library", required=True, help="the built library to put inside")
    make.add_argument("--platform", choices=sorted(PLATFORMS), default="linux")
    make.add_argument("--out", required=True, help="the folder to write the wheel into")
    source = commands.add_parser("sdist", help="build the source distribution")
    source.add_argument("--out", required=True, help="the folder to write it into")
    verify = commands.add_parser("check", help="check wheels: name, tag, RECORD, library")
    verify.add_argument("wheels", nargs="+")
    install = commands.add_parser("try", help="install the Linux wheel of a folder into a "
                                  "new virtual environment and drive the stand-in viewer")
    install.add_argument("folder")
    install.add_argument("--viewer-sim", required=True)
    options = parser.parse_args(argv)
    if options.command == "try":
        return try_install(options.folder, options.viewer_sim)
    if options.command == "build":
        print(build(options.library, options.platform, options.out))
        return 0
    if options.command == "sdist":
        print(sdist(options.out))
        return 0
    status = 0
    for path in options.wheels:
        problems = check(path)
        for problem in problems:
            print(f"build_wheel: {os.path.basename(path)}: {problem}")
        status |= 1 if problems else 0
    return status


if __name__ == "__main__":
    sys.exit(main())
