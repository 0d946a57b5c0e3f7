#!/usr/bin/env bash
# The Windows programs are single files: they import Windows' own DLLs and nothing else, the
# installer and the uninstall program are GUI programs, and all carry the manifest that keeps
# Windows from elevating them.
# Usage: windows_programs_test.sh <objdump> <vantorix_installer.exe> <vantorix_cli.exe> <uninstall.exe>
set -u
objdump=$1
installer=$2
cli=$3
uninstall=$4
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

system_dlls='^(advapi32|comctl32|comdlg32|gdi32|kernel32|msvcrt|ole32|oleaut32|setupapi|shell32|user32|uuid|ws2_32|cfgmgr32|newdev|imm32|winmm|version|shlwapi)\.dll$'
for program in "$installer" "$cli" "$uninstall"; do
    imports=$("$objdump" -p "$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
    [ -n "$imports" ] || fail "$program: no imports found"
    for dll in $imports; do
        [[ $dll =~ $system_dlls ]] || fail "$program imports $dll"
    done
    grep -q 'requestedExecutionLevel level="asInvoker"' "$program" || fail "$program has no asInvoker manifest"
    grep -q '<activeCodePage[^>]*>UTF-8</activeCodePage>' "$program" || fail "$program does not ask for UTF-8 paths"
done

headers=$("$objdump" -p "$installer")
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || fail "the installer is not a GUI program"
grep -q 'Subsystem.*(Windows GUI)' < <("$objdump" -p "$uninstall") || fail "the uninstall program is not a GUI program"
grep -q 'Subsystem.*(Windows CUI)' < <("$objdump" -p "$cli") || fail "the command line program is not a console program"
format=$("$objdump" -f "$installer" | sed -n 's/.*file format //p')
echo "installer: $format; imports: $("$objdump" -p "$installer" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' ')"
[ "$failures" = 0 ] && echo "windows programs: all checks passed"
exit $((failures > 0))
