#!/usr/bin/env bash
# scripts/copy-arduino on Debian's /usr/share/arduino, and `vantorix_cli detect` on the package and
# its copies; the launcher each copy gets starts that copy's own IDE.
# Usage: cli_debian_arduino_test.sh <copy-arduino script> <vantorix_cli>   (on a display of its own)
set -u
copy_arduino=$1
cli=$2
src=/usr/share/arduino
source "$(dirname "$0")/support/cli_checks.sh"
skip_without "$src"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A name the launcher must quote.
copy="$work/Arduino's copy"

[ "$("$cli" detect "$src")" = 1.8.19 ] || fail "$src is not recognised as 1.8.19"

"$copy_arduino" "$src" "$copy" || fail "copy-arduino failed"
[ "$("$cli" detect "$copy")" = 1.8.19 ] || fail "the copy is not recognised as 1.8.19"

# Every symlink of the copy is absolute and leads where the package's own leads.
links=0
while IFS= read -r -d '' link; do
    links=$((links + 1))
    relative=${link#"$copy/"}
    target=$(readlink "$link")
    [ "${target:0:1}" = / ] || fail "$relative points to the relative '$target'"
    [ -e "$link" ] || fail "$relative dangles"
    [ "$target" = "$(readlink -f "$src/$relative")" ] || fail "$relative points to '$target'"
done < <(find "$copy" -type l -print0)
[ "$links" = 53 ] || fail "the copy has $links symlinks, not 53 (the package's 54 less examples)"
[ -d "$copy/examples" ] && [ ! -L "$copy/examples" ] || fail "examples is not a real folder"
diff -r "$src/examples/" "$copy/examples/" >/dev/null || fail "examples differs from the package's"
diff -r --no-dereference -x examples "$src" "$copy" >"$work/diff" 2>&1
while IFS= read -r line; do
    case $line in "Symbolic links "* | "Only in $copy: arduino") ;; *) fail "copy differs: $line" ;; esac
done <"$work/diff"

# The launcher starts the copy's own IDE, from anywhere: it verifies a sketch for a board that
# only the copy's hardware folder has. The define works around an avr-gcc 5.4 header gap on Debian 12.
[ -f "$copy/arduino" ] && [ -x "$copy/arduino" ] || fail "the copy has no executable launcher"
mkdir -p "$work/home" "$work/Blink" "$copy/hardware/copy_only/avr"
printf 'void setup() { pinMode(13, OUTPUT); }\nvoid loop() { digitalWrite(13, HIGH); }\n' >"$work/Blink/Blink.ino"
printf '%s\n' board.name=Copy board.build.mcu=atmega328p board.build.f_cpu=16000000L board.build.board=AVR_UNO \
    board.build.core=arduino:arduino board.build.variant=arduino:standard board.upload.maximum_size=32256 \
    board.upload.maximum_data_size=2048 >"$copy/hardware/copy_only/avr/boards.txt"
if [ -x /usr/bin/java ] && [ -x /usr/bin/avr-gcc ]; then
    (cd / && HOME=$work/home timeout 300 "$copy/arduino" --verify --board copy_only:avr:board \
        --pref compiler.cpp.extra_flags=-DDECIMAL_DIG=__DECIMAL_DIG__ "$work/Blink/Blink.ino") >"$work/ide.out" 2>&1
    status=$?
    if [ $status != 0 ] || ! grep -q "^Sketch uses " "$work/ide.out"; then
        fail "the launcher's IDE did not verify the sketch for the copy's board (exit $status)"
        tail -20 "$work/ide.out"
    fi
else
    echo "SKIP: the launcher's IDE: no java or avr-gcc; scripts/install-deps installs them"
fi

# A copy of the copy gets a launcher of its own, for its own folder; a folder's own launcher, as
# an unpacked release has, is kept as it is, and the script says so.
"$copy_arduino" "$copy" "$work/second copy" || fail "copy-arduino of the copy failed"
if [ -x /usr/bin/java ]; then
    ide=$(cd / && HOME=$work/home "$work/second copy/arduino" --get-pref runtime.ide.path 2>/dev/null)
    [ "$ide" = "$work/second copy" ] || fail "the second copy's launcher starts the IDE of '$ide'"
fi
mkdir "$work/release"
printf '#!/bin/sh\necho the release of its own\n' >"$work/release/arduino"
chmod +x "$work/release/arduino"
"$copy_arduino" "$work/release" "$work/release copy" 2>"$work/err" ||
    fail "copy-arduino of a folder with a launcher failed"
cmp -s "$work/release/arduino" "$work/release copy/arduino" || fail "the folder's own launcher was replaced"
grep -qF "kept the folder's own \"$work/release copy/arduino\"" "$work/err" ||
    fail "copy-arduino kept the launcher silently"

# cp -a alone leaves the relative symlinks dangling: such a copy is no Arduino folder.
cp -a "$src" "$work/plain-copy"
out=$("$cli" detect "$work/plain-copy" 2>/dev/null)
status=$?
[ "$status" = 1 ] && [ -z "$out" ] || fail "a plain cp -a copy was recognised: '$out'"

# Wrong use of the script changes nothing.
mkdir "$work/taken"
touch "$work/taken/keep"
"$copy_arduino" "$src" "$work/taken" 2>/dev/null
[ $? = 1 ] || fail "copy-arduino into an existing folder did not fail with 1"
[ "$(ls -A "$work/taken")" = keep ] || fail "copy-arduino wrote into an existing folder"
"$copy_arduino" "$work/none" "$work/new" 2>/dev/null
[ $? = 1 ] && [ ! -e "$work/new" ] || fail "copy-arduino of a missing folder did not fail cleanly"
"$copy_arduino" "$src" 2>/dev/null
[ $? = 2 ] || fail "copy-arduino with one argument did not print its usage"

[ "$failures" = 0 ] && echo "Debian Arduino folder: all checks passed"
exit $((failures > 0))
