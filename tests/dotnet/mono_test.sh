#!/bin/sh
# SPDX-License-Identifier: MIT
# mono_test.sh <bin dir> <source dir>
# The C# that ships (bindings/dotnet: LvBridge.cs, LvConnection.cs) compiled with
# Debian's Mono (mcs) into Lumarra3D.Bridge.dll, packed as the NuGet package
# ./lv package makes (with this build's Linux library), its layout checked; then
# tests/dotnet/MonoTest.cs, built against the package's assembly, runs with mono
# from the package's folders alone: the managed assembly with its dllmap, and a
# native folder that holds libLvBridge.so.1 only, as the runtime package installs
# it (no libLvBridge.so). The stand-in viewer's log shows what reached it.
set -eu
BIN=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
SCRATCH=$(mktemp -d)
VIEWER=""
cleanup() {
    [ -z "$VIEWER" ] || kill "$VIEWER" 2>/dev/null || true
    rm -rf "$SCRATCH"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
command -v mcs >/dev/null || fail "no mcs (apt-get install mono-mcs; ./lv installs it)"
command -v mono >/dev/null || fail "no mono (apt-get install mono-runtime; ./lv installs it)"

mcs -nologo -warnaserror -target:library -out:"$SCRATCH/Lumarra3D.Bridge.dll" \
    "$SOURCE/bindings/dotnet/LvBridge.cs" "$SOURCE/bindings/dotnet/LvConnection.cs"
python3 "$SOURCE/bindings/dotnet/make_nupkg.py" build --assembly "$SCRATCH/Lumarra3D.Bridge.dll" \
    --native "linux-x64=$BIN/libLvBridge.so.1" --out "$SCRATCH" >/dev/null
python3 "$SOURCE/bindings/dotnet/make_nupkg.py" check "$SCRATCH"/Lumarra3D.Bridge.*.nupkg --rid linux-x64
python3 -m zipfile -e "$SCRATCH"/Lumarra3D.Bridge.*.nupkg "$SCRATCH/package"
APP=$SCRATCH/package/lib/netstandard2.0
NATIVE=$SCRATCH/package/runtimes/linux-x64/native
mcs -nologo -warnaserror -r:System.dll -r:"$APP/Lumarra3D.Bridge.dll" -out:"$APP/MonoTest.exe" \
    "$SOURCE/tests/dotnet/MonoTest.cs"

# Without the dllmap Mono looks for libLvBridge.so, which is not there: the run
# below finds the library through the dllmap, not through something else.
mv "$APP/Lumarra3D.Bridge.dll.config" "$SCRATCH/dllmap.config"
rc=0
LD_LIBRARY_PATH="$NATIVE" mono "$APP/MonoTest.exe" probe || rc=$?
[ "$rc" = 3 ] || fail "without the dllmap the library should not be found (status $rc)"
mv "$SCRATCH/dllmap.config" "$APP/Lumarra3D.Bridge.dll.config"

"$BIN/viewer-sim" --port 0 --ready-file "$SCRATCH/viewer.port" --log "$SCRATCH/viewer.log" \
    --send "NOTIFY('ready')" --send "NOTIFY('again')" >/dev/null 2>&1 &
VIEWER=$!
i=0
while [ ! -s "$SCRATCH/viewer.port" ]; do
    i=$((i + 1)); [ $i -le 600 ] || fail "the viewer did not listen"
    sleep 0.1
done

LD_LIBRARY_PATH="$NATIVE" timeout 300 \
    mono --debug "$APP/MonoTest.exe" "$SOURCE/bridge/export_table.txt" "$(cat "$SCRATCH/viewer.port")"

tab=$(printf '\t')
for line in "RET${tab}0${tab}seen by C#" "EXE${tab}ECHO${tab}'from C#'" "EXE${tab}ECHO${tab}'wide'" \
    "EXE${tab}LvSetLanguage${tab}'spa'" "RET${tab}0${tab}seen by LvConnection" \
    "EXE${tab}ECHO${tab}h\\xE9llo \\x80"; do
    grep -qxF -- "$line" "$SCRATCH/viewer.log" || { cat "$SCRATCH/viewer.log"; fail "the viewer's log lacks: $line"; }
done
echo "== the viewer saw the C# program's commands and its callback's answer"
