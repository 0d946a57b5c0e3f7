#!/usr/bin/env bash
# Under Wine, Windows 7 and then Windows 10: installs by the command line into three copies of
# Debian's 1.8.19 below the prefix's Program Files, one named beyond ASCII, make one Uninstall
# entry each, with every value, and a second install into the same copy keeps the one entry; an
# install without a folder takes the one copy there is, and refuses none or three. Wine runs as
# administrator: each entry is the machine's and starts a program of its own in Program Files'
# "Vantorix" folder, none in the Arduino folder. The entry's QuietUninstallString gives the
# first copy back byte for byte, with a held jar refused first; the second's UninstallString's
# window, clicked through, refuses while that jar is held, then on a second Remove gives back the
# second; the command line's uninstall the third (Wine's reg prints no name beyond ASCII), and
# once more after an uninstall killed at its end left the record folder without a record. Each
# time the entry, its program and its copy in the temporary folder are gone after, and with the
# last the "Vantorix" folder. Started from there, the uninstall refuses a copy of an original
# with a second name outside the folder. The QuietUninstallString of a folder the user deleted
# removes the entry, says so once and ends with 3.
# Usage: uninstall_entry_test.sh <copy-arduino> <emulator> <vantorix_cli.exe> <vantorix_xwindow>
#        <hold_file.exe>
# Needs DISPLAY (see with-private-display) and WINEPREFIX, a 64-bit prefix of the test's own.
set -u
copy_arduino=$1
emulator=$2
cli=$3
xwindow=$4
holder=$5
source "$(dirname "$0")/support/cli_checks.sh"
skip_without /usr/share/arduino/lib/pde.jar
work=$(mktemp -d)
pid=
trap 'exec 9>&-; [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
export WINEDEBUG=-all
# Makes the prefix, which takes tens of seconds on a loaded machine.
"$emulator" "$cli" list >/dev/null 2>&1 || { fail "vantorix_cli.exe list failed"; exit 1; }
temporary=$WINEPREFIX/drive_c/users/$(id -un)/Temp
program_files=$WINEPREFIX/drive_c/Program\ Files
# Both builds keep the program in the folder of 32-bit programs, as they share the one entry.
protected_folder="$WINEPREFIX/drive_c/Program Files (x86)/Vantorix"
list=Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall
"$copy_arduino" /usr/share/arduino "$work/fresh" >/dev/null || { fail "no copy of the Arduino folder"; exit 1; }

# Retries a command about every 0.1 s for at most the given number of seconds.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}
# The entries that the system's own list of programs shows for the add-on.
listed() { "$emulator" uninstaller --list 2>/dev/null | tr -d '\r' | grep -F '|Vantorix 0.97 (' | sort; }
# value <key> <name>: one value of an entry in the machine's list, the 64-bit view.
value() {
    "$emulator" reg query "HKLM\\$list\\$1" /v "$2" /reg:64 2>/dev/null | tr -d '\r' |
        awk -v name="$2" '$1 == name { sub(/^ *[^ ]+ +[^ ]+ +/, ""); print }'
}
# Runs an entry's command line as the system would.
run_entry() {
    local line
    eval "line=($1)"
    "$emulator" "${line[@]}"
}
# The files of a folder with their POSIX cksums.
sums() { (cd "$1" && find . -type f -exec cksum {} + | sort); }
# A program of the test's holds the jar at the Windows path open, as the running Arduino software
# does, until release_jar; it reads its standard input from a FIFO.
hold_jar() {
    mkfifo "$work/release"
    "$emulator" "$holder" "$1" <"$work/release" >"$work/held" 2>&1 &
    holder_pid=$!
    exec 9>"$work/release"
    wait_for 60 grep -q held "$work/held" || fail "$version: the holder did not take $1: $(cat "$work/held")"
}
release_jar() {
    exec 9>&-
    wait "$holder_pid"
    rm -f "$work/release"
}
# The program an entry of key starts, in the protected folder.
protected_program() { echo "$protected_folder/uninstall-${1#Vantorix }.exe"; }
no_leftovers() {
    local folder=$1 key=$2
    [ ! -e "$folder/vantorix-record" ] || fail "$folder/vantorix-record is still there"
    [ ! -e "$(protected_program "$key")" ] || fail "the program of $key is still in $protected_folder"
    [ -z "$(listed | grep -F "$key|")" ] || fail "the entry $key is still listed"
    [ -z "$(ls "$temporary" | grep vantorix-uninstall)" ] || fail "a copy is left in $temporary: $(ls "$temporary")"
}

for version in win7 win10; do
    "$emulator" winecfg /v "$version" >/dev/null 2>&1 || fail "winecfg /v $version"
    first=$program_files/Arduino
    second=$program_files/arduino-1.8.19
    third="$program_files/arduino-1.8.19 Иван"
    rm -rf "$first" "$second" "$third"
    # An install without a folder takes the one in Program Files, and refuses none or several.
    "$emulator" "$cli" install >"$work/out" 2>&1 && fail "$version: an install without a folder went through"
    grep -qF "no supported Arduino folder where the Arduino software is usually installed" "$work/out" ||
        fail "$version: an install without a folder and none to find said: $(cat "$work/out")"
    cp -a "$work/fresh" "$first" || { fail "no copies in Program Files"; exit 1; }
    "$emulator" "$cli" install >"$work/out" 2>&1 || fail "$version: an install without a folder: $(cat "$work/out")"
    cp -a "$work/fresh" "$second" && cp -a "$work/fresh" "$third" || { fail "no copies in Program Files"; exit 1; }
    "$emulator" "$cli" install >"$work/out" 2>&1 && fail "$version: an install without a folder chose one of three"
    grep -qF "3 supported Arduino folders where the Arduino software is usually installed: name the one" "$work/out" ||
        fail "$version: an install without a folder and three to find said: $(cat "$work/out")"

    # The same folder spelled otherwise is the same entry, its values as the last install spelled it.
    for folder in "C:/Program Files/arduino-1.8.19 Иван" "C:/Program Files/arduino-1.8.19" 'C:\PROGRAM FILES\Arduino' \
        "C:/Program Files/Arduino/"; do
        "$emulator" "$cli" install "$folder" >"$work/out" 2>&1 || fail "$version: install into $folder: $(cat "$work/out")"
    done
    entries=$(listed)
    [ "$(wc -l <<<"$entries")" = 3 ] || fail "$version: the list shows, not three entries: $entries"
    [ "$(ls "$protected_folder" | wc -l)" = 3 ] || fail "$version: not three programs: $(ls "$protected_folder")"
    # The command line's uninstall takes the entry away too; also when an uninstall killed at its
    # end left only the lock and a program beside it, as an earlier run of a user's put it there.
    third_key=$(listed | grep -vF -e 'Program Files\Arduino)' -e 'arduino-1.8.19)' | cut -d '|' -f 1)
    for left in "" "lock and program"; do
        if [ -n "$left" ]; then
            "$emulator" "$cli" install "C:/Program Files/arduino-1.8.19 Иван" >"$work/out" 2>&1 || fail "$version: install again: $(cat "$work/out")"
            rm -rf "$third" && cp -a "$work/fresh" "$third" && mkdir "$third/vantorix-record" &&
                : >"$third/vantorix-record/lock" && cp "$(dirname "$cli")/uninstall.exe" "$third/vantorix-record/" ||
                fail "$version: no record folder without a record"
        fi
        "$emulator" "$cli" uninstall "C:/Program Files/arduino-1.8.19 Иван" >"$work/out" 2>&1
        status=$?
        [ "$status" = $([ -n "$left" ] && echo 1 || echo 0) ] ||
            fail "$version: the command line's uninstall ($left) ended with $status: $(cat "$work/out")"
        diff -r "$work/fresh" "$third" >"$work/diff" || fail "$version: the third copy differs ($left): $(head "$work/diff")"
        [ "$(listed | wc -l)" = 2 ] || fail "$version: the command line's uninstall ($left) left the entry: $(listed)"
        no_leftovers "$third" "$third_key"
    done
    entries=$(listed)
    key=$(grep -F '|Vantorix 0.97 (C:\Program Files\Arduino)' <<<"$entries" | cut -d '|' -f 1)
    [ -n "$key" ] || { fail "$version: no entry for C:\\Program Files\\Arduino in: $entries"; continue; }
    program="C:\\Program Files (x86)\\Vantorix\\uninstall-${key#Vantorix }.exe"
    # Nothing in the folder, which its user may change, is run by the machine's entry.
    [ ! -e "$first/vantorix-record/uninstall.exe" ] || fail "$version: an uninstall program beside the record"
    cmp -s "$(protected_program "$key")" "$(dirname "$cli")/uninstall.exe" ||
        fail "$version: the program in $protected_folder is not the one built"
    while IFS='|' read -r name want; do
        got=$(value "$key" "$name")
        [ "$got" = "$want" ] || fail "$version: $name is '$got', not '$want'"
    done <<EOF
DisplayName|Vantorix 0.97 (C:\\Program Files\\Arduino)
DisplayVersion|0.97
Publisher|Vantorix
InstallLocation|C:\\Program Files\\Arduino
DisplayIcon|$program
UninstallString|"$program" "C:/Program Files/Arduino/"
QuietUninstallString|"$program" --quiet "C:/Program Files/Arduino/"
NoModify|0x1
NoRepair|0x1
EOF
    size=$(value "$key" EstimatedSize)
    [ $((size)) -gt 1000 ] || fail "$version: EstimatedSize is '$size'"

    # The quiet form with the jar held: refused, nothing changed, the entry stays; then through.
    installed=$(sums "$first")
    hold_jar "C:/Program Files/Arduino/lib/pde.jar"
    run_entry "$(value "$key" QuietUninstallString)" >"$work/out" 2>&1
    status=$?
    release_jar
    [ "$status" = 5 ] || fail "$version: the quiet uninstall with the jar held ended with $status, not 5"
    grep -qF 'The file "lib/pde.jar" is open in another program. Close the Arduino software' "$work/out" ||
        fail "$version: the quiet uninstall said '$(tr -d '\r' <"$work/out")'"
    [ "$(sums "$first")" = "$installed" ] ||
        fail "$version: the refused uninstall changed the folder"
    [ -n "$(listed | grep -F "$key|")" ] || fail "$version: the refused uninstall removed the entry"
    # Started from Program Files, it still works confined to the folder: a copy of an original
    # with a second name outside it, as the folder's user can lay one, is refused.
    outside=$WINEPREFIX/drive_c/keywords-outside.txt
    ln "$first/vantorix-record/originals/lib/keywords.txt" "$outside" || fail "$version: no second name"
    run_entry "$(value "$key" QuietUninstallString)" >"$work/out" 2>&1
    status=$?
    rm -f "$outside"
    [ "$status" = 7 ] || fail "$version: the quiet uninstall with a copy of two names ended with $status, not 7"
    grep -qF 'Unable to read "vantorix-record/originals/lib/keywords.txt".' "$work/out" ||
        fail "$version: the quiet uninstall with a copy of two names said '$(tr -d '\r' <"$work/out")'"
    [ "$(sums "$first")" = "$installed" ] || fail "$version: the uninstall refused a copy of two names and changed the folder"
    run_entry "$(value "$key" QuietUninstallString)" >"$work/out" 2>&1 ||
        fail "$version: the quiet uninstall failed: $(tr -d '\r' <"$work/out")"
    # The program beside the record goes once the one started has ended, with its status.
    wait_for 10 eval '[ ! -e "$first/vantorix-record" ]'
    diff -r "$work/fresh" "$first" >"$work/diff" || fail "$version: the first copy differs: $(head "$work/diff")"
    no_leftovers "$first" "$key"

    # The window, from the second entry's UninstallString: Remove with the jar held, refused;
    # Remove again once it is free, then Done.
    key=$(listed | cut -d '|' -f 1)
    [ "$(value "$key" InstallLocation)" = 'C:\Program Files\arduino-1.8.19' ] || fail "$version: not the second entry"
    [ -n "$key" ] || { fail "$version: the second entry is gone"; continue; }
    run_entry "$(value "$key" UninstallString)" &
    pid=$!
    window=$("$xwindow" find 'Remove Vantorix 0.97' 60)
    [ -n "$window" ] || { fail "$version: no uninstall window"; continue; }
    [ -n "$(ls "$temporary" | grep vantorix-uninstall)" ] || fail "$version: the window does not run from a copy"
    # The Remove button's label is dark while the button is there; the message's third line
    # while it shows the refusal, longer than the question.
    wait_for 20 "$xwindow" ink "$window" 270 262 70 16 || fail "$version: no Remove button"
    # Under load the first frames may come before the message is laid out: it settles.
    wait_for 10 eval '! "$xwindow" ink "$window" 32 110 430 10' || fail "$version: the question takes three lines"
    installed=$(sums "$second")
    hold_jar "C:/Program Files/arduino-1.8.19/lib/pde.jar"
    xdotool mousemove --window "$window" 305 270 click 1
    wait_for 60 "$xwindow" ink "$window" 32 110 430 10 || fail "$version: the window shows no refusal"
    "$xwindow" ink "$window" 270 262 70 16 || fail "$version: the refusal took the Remove button away"
    [ "$(sums "$second")" = "$installed" ] || fail "$version: the refused window's uninstall changed the folder"
    release_jar
    xdotool mousemove --window "$window" 305 270 click 1
    wait_for 60 eval '! "$xwindow" ink "$window" 270 262 70 16' || fail "$version: Remove did not finish"
    xdotool mousemove --window "$window" 435 270 click 1
    wait_for 60 eval '! kill -0 "$pid" 2>/dev/null' || fail "$version: Done did not end the uninstall"
    wait "$pid"
    status=$?
    pid=
    [ "$status" = 0 ] || fail "$version: the window's uninstall ended with $status"
    diff -r "$work/fresh" "$second" >"$work/diff" || fail "$version: the second copy differs: $(head "$work/diff")"
    wait_for 10 eval '[ ! -e "$second/vantorix-record" ]'
    no_leftovers "$second" "$key"
    wait_for 10 eval '[ ! -e "$protected_folder" ]' || fail "$version: $protected_folder stays: $(ls "$protected_folder")"

    # A folder the user deleted: its entry goes, and its program, with one message.
    "$emulator" "$cli" install "C:/Program Files/Arduino" >"$work/out" 2>&1 || fail "$version: install again: $(cat "$work/out")"
    key=$(listed | cut -d '|' -f 1)
    rm -rf "$first"
    run_entry "$(value "$key" QuietUninstallString)" >"$work/out" 2>&1
    status=$?
    [ "$status" = 3 ] || fail "$version: the quiet uninstall of a deleted folder ended with $status"
    wait_for 10 eval '[ ! -e "$protected_folder" ]'
    no_leftovers "$first" "$key"
    [ "$(tr -d '\r' <"$work/out")" = 'Unable to open the Arduino folder "C:/Program Files/Arduino/".
No such file or directory
The folder is gone: its entry in the system'"'"'s list of programs is removed.' ] ||
        fail "$version: the quiet uninstall of a deleted folder said '$(tr -d '\r' <"$work/out")'"
    rm -rf "$first" "$second" "$third"
done

[ "$failures" = 0 ] && echo "uninstall entry: all checks passed"
exit $((failures > 0))
