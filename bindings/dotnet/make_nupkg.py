#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Packs Lumarra3D.Bridge as a NuGet package, and checks one, with the standard library.

    make_nupkg.py build --assembly Lumarra3D.Bridge.dll --native linux-x64=libLvBridge.so.1 \\
        --native win-x64=LvBridge.dll --native win-x86=LvBridge.dll --out build/packages
    make_nupkg.py check build/packages/Lumarra3D.Bridge.1.0.0.nupkg [--rid linux-x64 ...]

A .nupkg is a ZIP (Open Packaging Conventions) with the .nuspec at its root, the
managed assembly under lib/<framework>/ and each platform's native library under
runtimes/<rid>/native/, which NuGet copies beside the program of that platform.
The assembly (LvBridge.cs and LvConnection.cs, compiled against mscorlib only,
so it loads on .NET Framework, Mono and .NET alike) goes under netstandard2.0
with Mono's dllmap beside it. Native libraries are stripped as the .deb's are.
"""

from __future__ import annotations

import argparse
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zipfile
from typing import Dict, List, Optional, Tuple

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..", "..")
ID = "Lumarra3D.Bridge"
FRAMEWORK = "netstandard2.0"
ZIP_TIME = (2020, 1, 1, 0, 0, 0)
NUSPEC_NS = "http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd"
# rid: (the library's name in the package, the strip program, the ELF/PE machine)
RUNTIMES = {
    "linux-x64": ("libLvBridge.so.1", "strip", "elf-x86-64"),
    "win-x64": ("LvBridge.dll", "x86_64-w64-mingw32-strip", "pe-8664"),
    "win-x86": ("LvBridge.dll", "i686-w64-mingw32-strip", "pe-14c"),
}


def version_of() -> str:
    with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
        match = re.search(r"project\(\w+ VERSION ([0-9.]+)", f.read())
    if match is None:
        raise SystemExit("make_nupkg: no project version in CMakeLists.txt")
    return match.group(1)


def nuspec(version: str) -> str:
    return f"""<?xml version="1.0" encoding="utf-8"?>
<package xmlns="{NUSPEC_NS}">
  <metadata>
    <id>{ID}</id>
    <version>{version}</version>
    <authors>Seed f9ef035a maintainers</authors>
    <description>LvConnection and the P/Invoke declarations of LvBridge, which drives the Lumarra3D viewer over its local TCP frame protocol, with the native library of each platform.</description>
    <license type="expression">MIT</license>
    <projectUrl>https://c-seed-f9ef035a.example/lvbridge</projectUrl>
    <tags>lumarra3d lvbridge viewer</tags>
    <dependencies>
      <group targetFramework=".NETStandard2.0" />
    </dependencies>
  </metadata>
</package>
"""


CONTENT_TYPES = """<?xml version="1.0" encoding="utf-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml" />
  <Default Extension="nuspec" ContentType="application/octet" />
  <Default Extension="dll" ContentType="application/octet" />
  <Default Extension="config" ContentType="application/octet" />
  <Default Extension="1" ContentType="application/octet" />
</Types>
"""


def relationships() -> str:
    return f"""<?xml version="1.0" encoding="utf-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
  <Relationship Type="http://schemas.microsoft.com/packaging/2010/07/manifest" Target="/{ID}.nuspec" Id="R1" />
</Relationships>
"""


def _stripped(path: str, strip: str) -> bytes:
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "stripped")
        # A DLL's exports are its export table, not COFF symbols: all of those can go.
        how = "--strip-all" if path.lower().endswith(".dll") else "--strip-unneeded"
        subprocess.run([strip, how, "-o", out, path], check=True)
        with open(out, "rb") as f:
            return f.read()


def build(assembly: str, natives: Dict[str, str], out: str) -> str:
    version = version_of()
    files: List[Tuple[str, bytes]] = [
        ("[Content_Types].xml", CONTENT_TYPES.encode()),
        ("_rels/.rels", relationships().encode()),
        (f"{ID}.nuspec", nuspec(version).encode()),
    ]
    with open(assembly, "rb") as f:
        files.append((f"lib/{FRAMEWORK}/{ID}.dll", f.read()))
    with open(os.path.join(HERE, f"{ID}.dll.config"), "rb") as f:
        files.append((f"lib/{FRAMEWORK}/{ID}.dll.config", f.read()))
    for rid, path in sorted(natives.items()):
        name, strip, _ = RUNTIMES[rid]
        files.append((f"runtimes/{rid}/native/{name}", _stripped(os.path.realpath(path), strip)))
    os.makedirs(out, exist_ok=True)
    target = os.path.join(out, f"{ID}.{version}.nupkg")
    with zipfile.ZipFile(target + ".part", "w", zipfile.ZIP_DEFLATED) as package:
        for name, data in files:
            info = zipfile.ZipInfo(name, ZIP_TIME)
            info.external_attr = 0o644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            package.writestr(info, data)
    os.replace(target + ".part", target)
    return target


def _machine(data: bytes) -> str:
    if data[:4] == b"\x7fELF":
        return "elf-x86-64" if data[4] == 2 and data[18:20] == b"\x3e\x00" else "elf-other"
    if data[:2] == b"MZ":
        at = int.from_bytes(data[0x3C:0x40], "little")
        return f"pe-{int.from_bytes(data[at + 4:at + 6], 'little'):x}"
    return "unknown"


def _is_managed(data: bytes) -> bool:
    """A PE file with a CLI header (data directory 14): a .NET assembly."""
    if data[:2] != b"MZ":
        return False
    at = int.from_bytes(data[0x3C:0x40], "little")
    optional = at + 24
    magic = int.from_bytes(data[optional:optional + 2], "little")
    directories = optional + (96 if magic == 0x10B else 112)
    cli = directories + 14 * 8
    return int.from_bytes(data[cli:cli + 4], "little") != 0


def _has_symbols(data: bytes, machine: str) -> bool:
    objdump = {"elf-x86-64": "objdump", "pe-8664": "x86_64-w64-mingw32-objdump",
               "pe-14c": "i686-w64-mingw32-objdump"}[machine]
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "library")
        with open(path, "wb") as f:
            f.write(data)
        listing = subprocess.run([objdump, "-h", "-t", path], capture_output=True, text=True,
                                 check=True).stdout
    return ".debug" in listing or "no symbols" not in listing


def check(path: str, rids: List[str]) -> List[str]:
    """What is wrong with a package: its name, .nuspec, layout and libraries."""
    problems = []
    version = version_of()
    if os.path.basename(path) != f"{ID}.{version}.nupkg":
        problems.append(f"named {os.path.basename(path)}, not {ID}.{version}.nupkg")
    with zipfile.ZipFile(path) as package:
        names = sorted(package.namelist())
        wanted = sorted(["[Content_Types].xml", "_rels/.rels", f"{ID}.nuspec",
                         f"lib/{FRAMEWORK}/{ID}.dll", f"lib/{FRAMEWORK}/{ID}.dll.config"]
                        + [f"runtimes/{rid}/native/{RUNTIMES[rid][0]}" for rid in rids])
        if names != wanted:
            problems.append(f"files {names}, not {wanted}")
            return problems
        spec = ElementTree.fromstring(package.read(f"{ID}.nuspec"))
        meta = spec.find(f"{{{NUSPEC_NS}}}metadata")
        fields = {child.tag.split("}")[1]: (child.text or "").strip()
                  for child in (meta if meta is not None else [])}
        for field, value in (("id", ID), ("version", version)):
            if fields.get(field) != value:
                problems.append(f".nuspec {field} is {fields.get(field)!r}, not {value!r}")
        for field in ("authors", "description", "license", "projectUrl"):
            if not fields.get(field):
                problems.append(f".nuspec has no {field}")
        types = package.read("[Content_Types].xml").decode()
        for name in names:
            extension = name.rsplit(".", 1)[-1]
            if name != "[Content_Types].xml" and f'Extension="{extension}"' not in types:
                problems.append(f"[Content_Types].xml has no type for .{extension} ({name})")
        if not _is_managed(package.read(f"lib/{FRAMEWORK}/{ID}.dll")):
            problems.append(f"lib/{FRAMEWORK}/{ID}.dll is not a .NET assembly")
        config = package.read(f"lib/{FRAMEWORK}/{ID}.dll.config").decode()
        if 'dll="LvBridge" target="libLvBridge.so.1"' not in config:
            problems.append("the dllmap does not map LvBridge to libLvBridge.so.1")
        for rid in rids:
            name, _, machine = RUNTIMES[rid]
            data = package.read(f"runtimes/{rid}/native/{name}")
            if _machine(data) != machine:
                problems.append(f"runtimes/{rid}: {name} is for {_machine(data)}, not {machine}")
            elif _has_symbols(data, machine):
                problems.append(f"runtimes/{rid}: {name} is not stripped")
    return problems


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    make = commands.add_parser("build")
    make.add_argument("--assembly", required=True)
    make.add_argument("--native", action="append", default=[], metavar="RID=FILE")
    make.add_argument("--out", required=True)
    verify = commands.add_parser("check")
    verify.add_argument("package")
    verify.add_argument("--rid", action="append", choices=sorted(RUNTIMES),
                        help="a runtime the package must carry (default: all three)")
    options = parser.parse_args(argv)
    if options.command == "build":
        natives = dict(item.split("=", 1) for item in options.native)
        unknown = sorted(set(natives) - set(RUNTIMES))
        if unknown:
            parser.error(f"unknown runtime {', '.join(unknown)}")
        print(build(options.assembly, natives, options.out))
        return 0
    problems = check(options.package, options.rid or sorted(RUNTIMES))
    for problem in problems:
        print(f"make_nupkg: {os.path.basename(options.package)}: {problem}")
    if not problems:
        print(f"make_nupkg: {os.path.basename(options.package)}: the NuGet layout, as expected")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
