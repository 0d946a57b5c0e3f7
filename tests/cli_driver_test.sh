#!/usr/bin/env bash
# `vantorix_cli driver status` and `driver install` against a test store: what they print, their
# exit status, what install leaves in the store, and the refusal of a user who is no administrator.
# Usage: cli_driver_test.sh <payload INF> <vantorix_cli>
set -u
inf=$1
cli=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/support/cli_checks.sh"
export LC_ALL=C
chmod 755 "$work"
mkdir -p "$work/store" "$work/tmp"
export VANTORIX_SETUP_STORE=$work/store/ TMPDIR=$work/tmp
staged=$work/tmp/zorbel_serial.inf
tab=$'\t'
cat >"$work/store/devices.txt" <<DEVICES
USB\\VID_2341&PID_0043\\1${tab}USB\\VID_2341&PID_0043,USB\\Class_02&SubClass_02&Prot_01${tab}${tab}present${tab}0${tab}
USB\\VID_2341&PID_0001\\7${tab}USB\\VID_2341&PID_0001${tab}usb\\class_02&subclass_02&prot_01${tab}absent${tab}0x401${tab}
PCI\\VEN_8086&DEV_1234\\3${tab}PCI\\VEN_8086&DEV_1234${tab}${tab}present${tab}0${tab}net.inf
DEVICES

usage="usage: vantorix_cli list | detect <folder> | locate <folder> <KEY> | install <folder> [--libraries=all|none|NAME,...] | uninstall <folder> | verify <folder> [--libraries=all|none|NAME,...] | driver status|install"
for arguments in "driver" "driver statu" "driver status extra" "driver install --force"; do
    # shellcheck disable=SC2086
    expect 2 "" "$usage" $arguments
done

expect 1 "$staged: not installed
  USB\\Class_02&SubClass_02&Prot_01:
    USB\\VID_2341&PID_0043\\1 present
    USB\\VID_2341&PID_0001\\7 absent" "" driver status
cmp -s "$inf" "$staged" || fail "status did not stage the payload's INF"
[ -z "$(ls "$work/store" | grep -v '^devices.txt$')" ] || fail "status changed the store: $(ls "$work/store")"

if [ "$(id -u)" = 0 ]; then
    # Someone who is not an administrator: refused, with the code and its text.
    mkdir -p "$work/nobody_tmp" && chmod 777 "$work/nobody_tmp"
    TMPDIR=$work/nobody_tmp setpriv --reuid=nobody --regid=nogroup --clear-groups \
        "$cli" driver install >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" = 1 ] || fail "install as nobody: exit status $status, not 1"
    grep -q "^Driver Installation Failed\.$" "$work/err" || fail "install as nobody: no failure message: $(cat "$work/err")"
    grep -q "^Windows error: 00000005 = \"Access denied" "$work/err" || fail "install as nobody: not access denied: $(cat "$work/err")"
    [ -z "$(ls "$work/store" | grep -v '^devices.txt$')" ] || fail "install as nobody changed the store"

    expect 0 "$staged: installed" "" driver install
    cmp -s "$inf" "$work/store/oem0.inf" || fail "install did not put the INF into the store as oem0.inf"
    grep -q "PID_0043\\\\1.*present${tab}0x00000000${tab}oem0.inf\$" "$work/store/devices.txt" ||
        fail "install did not bind the present device: $(cat "$work/store/devices.txt")"
    grep -q "PID_0001\\\\7.*absent${tab}0x00000421${tab}\$" "$work/store/devices.txt" ||
        fail "install did not flag the absent device: $(cat "$work/store/devices.txt")"
    expect 0 "$staged: installed
  USB\\Class_02&SubClass_02&Prot_01:
    USB\\VID_2341&PID_0043\\1 present
    USB\\VID_2341&PID_0001\\7 absent, driver reinstalled when it next appears" "" driver status
    # Installed already: nothing more is copied.
    expect 0 "$staged: installed" "" driver install
    [ "$(ls "$work/store")" = "devices.txt
oem0.inf" ] || fail "a second install changed the store: $(ls "$work/store")"
else
    echo "install: skipped, needs root to install and to compare with an unprivileged user"
fi

# A temporary directory that cannot be written: nothing staged, said so.
TMPDIR=$work/missing expect 1 "" "no INF could be staged in the temporary directory: Directory \"$work/missing/\" does not exist!" driver status

[ "$failures" = 0 ] && echo "cli driver: all checks passed"
exit $((failures > 0))
