#!/bin/sh
# Checks the import table of a built LvLauncher.exe: from LvBridge.dll exactly
# the ordinals 25 and 8 and no names; otherwise only DLLs of the system.
# usage: check_launcher_imports.sh OBJDUMP LvLauncher.exe
set -eu
if [ $# -ne 2 ]; then
    echo "usage: $0 OBJDUMP LvLauncher.exe" >&2
    exit 2
fi
objdump=$1
exe=$2
dump=$("$objdump" -p "$exe") || { echo "FAIL: $objdump -p $exe failed" >&2; exit 1; }

printf '%s\n' "$dump" | awk '
function fail(message) { print "FAIL: " message; failed = 1 }
BEGIN {
    # DLLs that come with Windows (and Wine); anything else would have to be
    # shipped beside the program.
    n = split("kernel32.dll user32.dll gdi32.dll comctl32.dll comdlg32.dll advapi32.dll " \
              "shell32.dll shlwapi.dll ole32.dll oleaut32.dll ws2_32.dll wsock32.dll " \
              "msvcrt.dll ucrtbase.dll ntdll.dll psapi.dll version.dll", names, " ")
    for (i = 1; i <= n; i++) system_dll[names[i]] = 1
}
/DLL Name:/ {
    dll = tolower($3); in_table = 1; seen[dll] = 1
    next
}
in_table && /^[ \t]*vma:/ { next }
in_table && /^[ \t]*$/ { in_table = 0; next }
in_table {
    if (dll != "lvbridge.dll") next
    # An import by ordinal has the top bit of its thunk set and no member name
    # (objdump writes "<none>" in its place).
    thunk = tolower($1)
    by_ordinal = (length(thunk) == 8 || length(thunk) == 16) && substr(thunk, 1, 1) == "8"
    named = NF >= 3 && $3 != "<none>"
    if (!by_ordinal || named) { fail("LvBridge.dll import by name: " $0); next }
    ordinal = 0
    low = substr(thunk, length(thunk) - 3)
    for (i = 1; i <= 4; i++) ordinal = ordinal * 16 + index("0123456789abcdef", substr(low, i, 1)) - 1
    ordinals[++count] = ordinal
}
END {
    if (!seen["lvbridge.dll"]) fail("no imports from LvBridge.dll")
    for (dll in seen) if (dll != "lvbridge.dll" && !(dll in system_dll) && dll !~ /^api-ms-win-/)
        fail("import from a DLL that is not part of the system: " dll)
    got = ""
    for (i = 1; i <= count; i++) { got = got " " ordinals[i]; have[ordinals[i]]++ }
    if (count != 2 || have[25] != 1 || have[8] != 1)
        fail("LvBridge.dll ordinals are" got ", expected 25 and 8")
    if (failed) exit 1
    print "OK: LvBridge.dll ordinals" got " by ordinal only; other imports from the system"
}'
