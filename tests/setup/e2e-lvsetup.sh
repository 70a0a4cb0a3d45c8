#!/bin/sh
# SPDX-License-Identifier: MIT
# End to end, as a user would: LvSetup installs next to a registered viewer and
# shows its window (screenshot kept, checked not blank, closed with OK); then the
# link is opened with the command the README shows (run by Wine's cmd.exe from a
# batch file), which runs LvLauncher, which starts the viewer from its
# installation record and delivers OPEN_SCENARIO and MOVE_TO.
# usage: e2e-lvsetup.sh BIN_DIR SOURCE_DIR WORK_DIR WINE_RUN LVBRIDGE_DLL LVLAUNCHER_EXE
# (BIN_DIR holds LvSetup.exe, viewer-sim.exe and viewer-stand-in.exe.)
# Runs under run-with-xvfb.sh, which sets DISPLAY and LV_WINEPREFIX.
set -u
bin=$1
src=$2
work=$3
wine=$4
built_bridge=$5
built_launcher=$6
prefix=$LV_WINEPREFIX

fail() {
    echo "FAIL: $*"
    exit 1
}
step() { echo "== $*"; }

for tool in xdotool convert; do
    if ! command -v $tool >/dev/null 2>&1 && [ "$(id -u)" = 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q xdotool imagemagick >/dev/null 2>&1
    fi
    command -v $tool >/dev/null 2>&1 || fail "$tool is missing (apt-get install xdotool imagemagick)"
done

# Host path -> path of the same file for Windows programs (drive Z: is /).
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
# Fills @VIEWER_DIR@ of a fixture with C:\\Lumarra (doubled backslashes, .reg syntax).
fixture() { sed 's/@VIEWER_DIR@/C:\\\\Lumarra/g' "$src/tests/setup/fixtures/$1" >"$work/$1"; }

rm -rf "$work"
mkdir -p "$work"

step "fresh state in $prefix"
"$wine" wineboot -i >/dev/null 2>&1
"$wine" reg delete 'HKEY_CLASSES_ROOT\lwtp' /f >/dev/null 2>&1
"$wine" reg delete 'HKEY_CLASSES_ROOT\lvtp' /f >/dev/null 2>&1
"$wine" reg delete 'HKEY_LOCAL_MACHINE\SOFTWARE\Quorvane' /f >/dev/null 2>&1
drive_c="$prefix/drive_c"
viewer="$drive_c/Lumarra"
rm -rf "$viewer" "$drive_c/lv.log"
mkdir -p "$viewer"

step "a viewer installation: stand-in executable, configuration file, registrations"
cp "$bin/viewer-stand-in.exe" "$viewer/Lumarra3D.exe"
printf '"%s" --log %s --exit-after 1\r\n' "$(winpath "$bin/viewer-sim.exe")" \
    "$(winpath "$work/viewer.log")" >"$viewer/Lumarra3D.cmdline"
printf '[Main]\r\nLanguage=en\r\nUseCommandReader=0\r\n' >"$viewer/Lumarra3D.ini"
fixture lvtp.reg
fixture lumarra_records.reg
"$wine" regedit /S "$(winpath "$work/lvtp.reg")" || fail "regedit lvtp.reg"
"$wine" regedit /S "$(winpath "$work/lumarra_records.reg")" || fail "regedit lumarra_records.reg"
"$wine" reg query 'HKEY_CLASSES_ROOT\lvtp\Shell\open\command' | grep -q 'Lumarra3D.exe' ||
    fail "the lvtp registration did not arrive"

step "LvSetup installs and shows its window"
"$wine" "$bin/LvSetup.exe" >"$work/lvsetup.out" 2>&1 &
setup_pid=$!
window=""
i=0
while [ -z "$window" ] && [ $i -lt 120 ]; do
    sleep 0.5
    window=$(xdotool search --onlyvisible --classname 'lvsetup.exe' 2>/dev/null | head -n 1)
    i=$((i + 1))
done
[ -n "$window" ] || { kill $setup_pid 2>/dev/null; fail "no LvSetup window within 60 s"; }
title=$(xdotool getwindowname "$window")
[ "$title" = LvSetup ] || fail "the window's title is '$title', not LvSetup"
sleep 2
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/lvsetup-window.png" ||
    fail "screenshot"
echo "screenshot: $work/lvsetup-window.png (${WIDTH}x${HEIGHT})"
deviation=$(convert "$work/lvsetup-window.png" -format '%[fx:standard_deviation]' info:)
colours=$(identify -format '%k' "$work/lvsetup-window.png")
echo "standard deviation $deviation, $colours colours"
awk -v d="$deviation" 'BEGIN { exit !(d > 0.05) }' || fail "the window looks blank"
[ "$colours" -gt 100 ] || fail "the window shows too few colours to hold the picture"
# The outcome line sits under the picture on white: black text means text was drawn there.
# Its control lies at 7, 181 (194 x 8) of the window's 277 x 200 dialog units.
convert "$work/lvsetup-window.png" -crop "$((WIDTH * 190 / 277))x$((HEIGHT * 7 / 200))+0+$((HEIGHT * 182 / 200))" \
    +repage "$work/outcome-line.png"
dark=$(convert "$work/outcome-line.png" -threshold 50% -format '%[fx:1-mean]' info:)
awk -v d="$dark" 'BEGIN { exit !(d > 0.01 && d < 0.5) }' || fail "no outcome text on white ($dark)"

[ -e "$drive_c/lv.log" ] && fail "the installation logged: $(cat "$drive_c/lv.log")"
cmp -s "$built_launcher" "$viewer/LvLauncher.exe" || fail "LvLauncher.exe not deployed"
cmp -s "$built_bridge" "$viewer/LvBridge.dll" || fail "LvBridge.dll not deployed"
tr -d '\r' <"$viewer/Lumarra3D.ini" | grep -qx 'UseCommandReader=1' || fail "ini not patched"
"$wine" reg query 'HKEY_CLASSES_ROOT\lwtp\Shell\open\command' >"$work/lwtp.txt" 2>&1
grep -qF '"C:\Lumarra\LvLauncher.exe" "%1"' "$work/lwtp.txt" || fail "lwtp open command: $(cat "$work/lwtp.txt")"

step "OK closes the window"
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --clearmodifiers Return
i=0
while kill -0 $setup_pid 2>/dev/null && [ $i -lt 60 ]; do
    sleep 0.5
    i=$((i + 1))
done
if kill -0 $setup_pid 2>/dev/null; then
    kill $setup_pid
    fail "LvSetup did not end after OK"
fi
wait $setup_pid || fail "LvSetup ended with code $?"

step "the README's start command opens an lwtp link"
# The command as README.md shows it, with this test's link in place of its own.
shown=$(grep -o -E '(^    |`)start [^`]*lwtp://[^`]*' "$src/README.md" | head -n 1 | sed -E 's/^(    |`)//')
[ -n "$shown" ] || fail "README.md shows no start command for an lwtp link"
command=$(printf '%s' "$shown" | sed -E 's#lwtp://[^"]*#lwtp://demo/harbour.lws?x=1\&y=2#')
echo "README: $shown"
printf '@%s\r\n' "$command" >"$work/open-link.cmd"
"$wine" cmd /c "$(winpath "$work/open-link.cmd")" || fail "cmd /c $command"
i=0
while [ $i -lt 120 ]; do
    grep -q '^DISCONNECT' "$work/viewer.log" 2>/dev/null && break
    sleep 0.5
    i=$((i + 1))
done
echo "viewer log:"
cat "$work/viewer.log" 2>/dev/null
tab=$(printf '\t')
grep -qx "EXE${tab}OPEN_SCENARIO${tab}'lvtp://demo/harbour.lws'" "$work/viewer.log" ||
    fail "no OPEN_SCENARIO of the link's scenario"
grep -qx "EXE${tab}MOVE_TO${tab}33, 'L', 1.000, 10000002.000, 1, 1000.000, 0.000, 15.000, 0.000, 0" \
    "$work/viewer.log" || fail "no MOVE_TO to the link's position"
[ "$(grep -c '^EXE' "$work/viewer.log")" -eq 2 ] || fail "other commands reached the viewer"
echo "PASS"
