#!/usr/bin/env bash
# The Windows program's view of the system it runs on, under Wine: the version the prefix is set
# to (Windows 7, then Windows 10) and, for the 32-bit build, a 64-bit prefix, which runs it as a
# 32-bit process on 64-bit Windows; each time what `driver status` reports and the driver page
# would show, and what `driver install` does there.
# Usage: windows_version_test.sh <i686|x86_64> <emulator> <vantorix_cli.exe>
set -u
arch=$1
emulator=$2
program=$3
work=$(mktemp -d)
# Each prefix's server is stopped, and has ended, before its prefix is removed.
trap 'for prefix in "$work"/prefix-*; do WINEPREFIX=$prefix wineserver -k 2>/dev/null; WINEPREFIX=$prefix wineserver --wait 2>/dev/null; done; rm -rf "$work"' EXIT
cli=("$emulator" "$program")
source "$(dirname "$0")/support/cli_checks.sh"
export WINEDEBUG=-all

# Runs the rows "<prefix arch>|<version>|<first line>|<driver page>" each in its prefix.
check() {
    local prefix_arch=$1 version=$2 shown=$3 outcome=$4
    export WINEPREFIX=$work/prefix-$prefix_arch WINEARCH=$prefix_arch
    "$emulator" winecfg /v "$version" >/dev/null 2>&1 || fail "winecfg /v $version in a $prefix_arch prefix"
    run driver status
    [ "$(head -n 1 <<<"$out")" = "$shown" ] || fail "$prefix_arch $version: status began '$(head -n 1 <<<"$out")', not '$shown'"
    [ "$(tail -n 1 <<<"$out")" = "driver page: $outcome" ] || fail "$prefix_arch $version: status ended '$(tail -n 1 <<<"$out")'"
}

if [ "$arch" = i686 ]; then
    check win32 win7 "Windows 6.1" "needs installing, administrator"
    check win32 win10 "Windows 10.0" "Windows includes the driver"
    check win64 win7 "Windows 6.1, a 32-bit program on 64-bit Windows" "run the 64-bit installer"
    # Refused before anything is staged or installed.
    expect 1 "" "this 32-bit program cannot update devices on 64-bit Windows: run the 64-bit vantorix_cli" driver install
    check win64 win10 "Windows 10.0, a 32-bit program on 64-bit Windows" "Windows includes the driver"
else
    check win64 win7 "Windows 6.1" "needs installing, administrator"
    check win64 win10 "Windows 10.0" "Windows includes the driver"
fi
expect 0 "nothing to install: Windows 10 and later include the USB serial driver" "" driver install

[ "$failures" = 0 ] && echo "windows version: all checks passed"
exit $((failures > 0))
