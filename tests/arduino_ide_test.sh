#!/usr/bin/env bash
# A real client: Debian's own Arduino IDE, started from a copy of Debian's 1.8.19 into which
# `vantorix_cli install` wrote the add-on, verifies a sketch for a Zorbel board with the patched
# jar and the merged board list, and one for an Arduino board beside it; after `uninstall`, the
# restored jar and keyword list still verify the Arduino board's sketch; so does what an uninstall
# leaves after the add-on's record was lost.
# Usage: arduino_ide_test.sh <copy-arduino script> <vantorix_cli>   (on a display of its own)
set -u
copy_arduino=$1
cli=$2
src=/usr/share/arduino
source "$(dirname "$0")/support/cli_checks.sh"
skip_without "$src/lib/pde.jar" /usr/bin/java /usr/bin/avr-gcc
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
arduino=$work/arduino-1.8.19
"$copy_arduino" "$src" "$arduino" >/dev/null || { echo "FAIL: no copy of $src"; exit 1; }
"$cli" install "$arduino" --libraries=all >/dev/null || fail "the install failed"

mkdir -p "$work/home" "$work/Blink"
printf 'void setup() { pinMode(13, OUTPUT); }\nvoid loop() { digitalWrite(13, HIGH); }\n' >"$work/Blink/Blink.ino"

# verify <board>: the IDE of the copy, as Debian's start script runs it, verifying the sketch.
# The define works around an avr-gcc 5.4 header gap on Debian 12.
verify() {
    local classpath
    classpath=$(printf '%s:' "$arduino"/lib/*.jar)
    (cd "$arduino" && HOME=$work/home CLASSPATH=$classpath timeout 300 java -DAPP_DIR="$arduino" \
        processing.app.Base --verify --board "$1" --pref compiler.cpp.extra_flags=-DDECIMAL_DIG=__DECIMAL_DIG__ \
        "$work/Blink/Blink.ino") >"$work/ide.out" 2>&1
    local status=$?
    if [ $status != 0 ] || ! grep -q "^Sketch uses " "$work/ide.out"; then
        fail "the IDE did not verify the sketch for $1 (exit $status)"
        tail -20 "$work/ide.out"
    fi
}
verify zorbel:avr:zorbel_one
verify arduino:avr:uno
"$cli" uninstall "$arduino" >/dev/null || fail "the uninstall failed"
[ ! -e "$arduino/hardware/zorbel" ] || fail "the add-on's boards are still there after the uninstall"
verify arduino:avr:uno

# The record lost after an install: the uninstall after one more install removes what it can,
# fails naming the rest, and the IDE still verifies the Arduino board's sketch.
"$cli" install "$arduino" --libraries=all >/dev/null || fail "the install failed"
rm -rf "$arduino/vantorix-record"
"$cli" install "$arduino" --libraries=all >/dev/null || fail "the install without a record failed"
"$cli" uninstall "$arduino" >"$work/uninstall.out" 2>&1 && fail "the uninstall after a lost record said it succeeded"
grep -q "^not restored: " "$work/uninstall.out" || fail "the uninstall after a lost record named nothing"
verify arduino:avr:uno

[ $failures = 0 ] && echo "PASS" || exit 1
