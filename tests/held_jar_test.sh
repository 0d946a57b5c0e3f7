#!/usr/bin/env bash
# Under Wine: while a program of its own holds the editor's jar of a copy of Debian's 1.8.19, named
# beyond ASCII, open and shared for reading only, as the running Arduino software does, the folder
# is still recognised but `vantorix_cli.exe install` is refused before its first write with the
# message that says to close the Arduino software, and the copy stays as it was;
# once the jar is free the install goes through and the uninstall gives the copy back.
# Usage: held_jar_test.sh <copy-arduino> <emulator> <vantorix_cli.exe> <hold_file.exe>
set -u
copy_arduino=$1
emulator=$2
cli=$3
holder=$4
source "$(dirname "$0")/support/cli_checks.sh"
skip_without /usr/share/arduino/lib/pde.jar
work=$(mktemp -d)
trap 'exec 9>&-; rm -rf "$work"' EXIT
arduino="$work/arduino-1.8.19 Иван"
"$copy_arduino" /usr/share/arduino "$arduino" >/dev/null || { echo "FAIL: no copy"; exit 1; }
folder="Z:$arduino/"
snapshot() {
    (cd "$arduino" && find . -printf '%y %m %p\n' | LC_ALL=C sort && find . -type f -exec cksum {} + | LC_ALL=C sort -k 3)
}
pristine=$(snapshot)

# A first run makes the test's Wine prefix, which takes tens of seconds on a loaded machine: the
# holder's wait below is then only for the holder itself.
"$emulator" "$cli" list >/dev/null 2>&1 || { fail "vantorix_cli.exe list failed"; exit 1; }

# The holder reads its standard input from a FIFO: closing our end lets it go.
mkfifo "$work/release"
"$emulator" "$holder" "Z:$arduino/lib/pde.jar" <"$work/release" >"$work/held" 2>&1 &
holder_pid=$!
exec 9>"$work/release"
deadline=$((SECONDS + 60))
until grep -q held "$work/held" || [ "$SECONDS" -ge "$deadline" ]; do
    sleep 0.1
done
grep -q held "$work/held" || { fail "the holder did not take the jar: $(cat "$work/held")"; exit 1; }

"$emulator" "$cli" install "$folder" --libraries=all >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 1 ] || fail "the install with the jar held ended with $status, not 1"
message='The file "lib/pde.jar" is open in another program. Close the Arduino software and every program that may use the file, then try again.'
grep -qF "$message" "$work/err" || fail "the install said '$(tr -d '\r' <"$work/err")', not the sharing message"
[ "$(snapshot)" = "$pristine" ] || fail "the refused install changed the copy"

exec 9>&-
wait "$holder_pid"
"$emulator" "$cli" install "$folder" --libraries=all >"$work/out" 2>&1 || fail "the install with the jar free failed: $(cat "$work/out")"
"$emulator" "$cli" uninstall "$folder" >"$work/out" 2>&1 || fail "the uninstall failed: $(cat "$work/out")"
[ "$(snapshot)" = "$pristine" ] ||
    { fail "the uninstall did not give the copy back as it was"; diff <(echo "$pristine") <(snapshot) | head; }

[ $failures = 0 ] && echo "PASS" || exit 1
