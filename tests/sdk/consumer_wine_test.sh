#!/bin/sh
# SPDX-License-Identifier: MIT
# consumer_wine_test.sh <build dir> <source dir> <MinGW C compiler> <wine runner>
# The win64 SDK as a Windows integrator gets it: the ZIP of this build, checked,
# unpacked into a scratch folder; the C and C++ examples built with MinGW by the
# very commands the examples' README in the ZIP shows, against its header and
# import library alone, then run under Wine, with the DLL beside them, against
# the ZIP's stand-in viewer.
set -eu
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
CC=$3
RUN=$4
SCRATCH=$(mktemp -d)
VIEWER=""
cleanup() {
    [ -z "$VIEWER" ] || kill "$VIEWER" 2>/dev/null || true
    rm -rf "$SCRATCH"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

echo "== package"
cpack -G ZIP --config "$BUILD/CPackConfig.cmake" -B "$SCRATCH/cpack" >"$SCRATCH/cpack.log" 2>&1 \
    || { cat "$SCRATCH/cpack.log"; fail "cpack"; }
archive=$(ls "$SCRATCH"/cpack/lvbridge-*.zip)
sh "$SOURCE/tools/check-packages" "$archive"
python3 -m zipfile -e "$archive" "$SCRATCH/sdk"
SDK=$(ls -d "$SCRATCH"/sdk/lvbridge-*)

echo "== the examples built with MinGW as their README shows"
mkdir "$SCRATCH/app"
cp "$SDK"/share/doc/lvbridge/examples/*.c "$SDK"/share/doc/lvbridge/examples/*.cpp "$SCRATCH/app/"
ln -s "$SDK" "$SCRATCH/app/sdk"
prefix=$(basename "$CC" | sed -E 's/gcc(-[0-9.]+)?(-posix|-win32)?$//')
sed -n "s/^    \(${prefix}g[c+][c+] .*\)$/\1/p" "$SDK/share/doc/lvbridge/examples/README.md" \
    >"$SCRATCH/commands"
grep -q "c_client.exe" "$SCRATCH/commands" && grep -q "cpp_client.exe" "$SCRATCH/commands" ||
    { cat "$SCRATCH/commands"; fail "the examples' README shows no $prefix command for each client"; }
while IFS= read -r command; do
    echo "   $command"
    (cd "$SCRATCH/app" && sh -c "$command") || fail "$command"
done <"$SCRATCH/commands"
cp "$SDK/bin/LvBridge.dll" "$SCRATCH/app/"

echo "== run under Wine against lvbridge-viewer-sim.exe"
cd "$SCRATCH"
# client <name> <viewer log> [viewer flags...]: a viewer of its own for one
# connection, the client against it; the client's output in <name>.out.
client() {
    name=$1 log=$2
    shift 2
    rm -f viewer.port
    "$RUN" "$SDK/bin/lvbridge-viewer-sim.exe" --port 0 --ready-file viewer.port --log "$log" \
        --exit-after 1 "$@" >/dev/null 2>&1 &
    VIEWER=$!
    i=0
    while [ ! -s viewer.port ]; do
        i=$((i + 1)); [ $i -le 1200 ] || fail "the viewer did not listen"
        sleep 0.1
    done
    port=$(tr -d '\r\n' <viewer.port)
    timeout 180 "$RUN" "app/$name.exe" "$port" | tr -d '\r' >"$name.out" ||
        { cat "$name.out"; fail "$name"; }
    wait "$VIEWER" || true
    VIEWER=""
}
expect() {  # expect <name> <line>...: each line is in <name>.out
    name=$1
    shift
    for line in "$@"; do
        grep -qxF -- "$line" "$name.out" || { cat "$name.out"; fail "$name output lacks: $line"; }
    done
}
client c_client viewer.log
expect c_client "library 1.0, header 1.0.0" "response: 'hello'" \
    "viewer error 1: Unknown command: NO_SUCH_COMMAND" "text of 1: Unknown command" \
    "after disconnect: -3 Not connected"
grep -q "ECHO" viewer.log || { cat viewer.log; fail "the viewer saw no ECHO"; }
client cpp_client viewer-cpp.log --send "NOTIFY('ready')" --close-after 2
expect cpp_client "viewer sent: NOTIFY('ready')" "response: 'from C++'" "link ended"
echo "== the C and C++ clients from the win64 SDK talked to the viewer under Wine"
