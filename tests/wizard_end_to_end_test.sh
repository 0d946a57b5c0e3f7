#!/usr/bin/env bash
# The whole wizard as a person uses it: the real installer under X, driven only by clicks and keys,
# from the welcome page to Done, into a copy of Debian's Arduino 1.8.19, with an empty INF store.
# Then the files it left are checked against the payload that vantorix_cli, built with the same
# payload, lists.
# On Linux the copy is unpacked in the home folder beside a plain documents folder, and the INF
# store is our layer's. The
# Windows build runs under Wine (emulator given): the copy, named beyond ASCII, is entered from
# the documents folder by a double click, and the store is Wine's; there a program of the test's own
# first holds the editor's jar, as the running Arduino software does: Install is refused with
# nothing written and stays usable, and once the jar is free Install goes through.
# Usage: wizard_end_to_end_test.sh <screenshot dir> <vantorix_xwindow> <pictures dir> <copy-arduino>
#        <emulator or ""> <vantorix_cli> <vantorix_installer> [<hold_file.exe>]
# Needs DISPLAY (see with-private-display); under Wine, WINEPREFIX names a prefix of the test's own.
set -u
shots=$1
xwindow=$2
pictures=$3
copy_arduino=$4
emulator=$5
cli=$6
installer=$7
holder=${8:-}
mkdir -p "$shots"
rm -f "$shots"/*.png
on_windows() { [ -n "$emulator" ]; }
run() { if on_windows; then "$emulator" "$@"; else "$@"; fi; }

root=$(mktemp -d)
trap 'exec 9>&-; kill "$pid" 2>/dev/null; rm -rf "$root"' EXIT
pid=
if on_windows; then
    # The Windows build writes text lines with CR LF.
    payload=$(run "$cli" list | tr -d '\r') || { echo "FAIL: vantorix_cli list"; exit 1; }
    user=$(id -un)
    profile=$WINEPREFIX/drive_c/users/$user
    # Wine links the documents folder to a home of its own; the test's is a folder of its own.
    rm -rf "$profile/Documents"
    mkdir -p "$profile/Documents"
    name='arduino-1.8.19 Иван'
    arduino=$profile/Documents/$name
    arduino_path="C:/users/$user/Documents/$name/"
    TMPDIR=$profile/Temp
    VANTORIX_SETUP_STORE=$WINEPREFIX/drive_c/windows/inf
    # Windows 7, where the driver page installs the INF.
    "$emulator" winecfg /v win7 >/dev/null 2>&1 || { echo "FAIL: winecfg /v win7"; exit 1; }
else
    export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config
    export TMPDIR=$root/tmp VANTORIX_SETUP_STORE=$root/store
    # Unpacked in the home folder, where the folder page looks once the plain documents folder
    # is no Arduino folder.
    arduino=$HOME/arduino-1.8.19
    arduino_path=$arduino/
    mkdir -p "$XDG_CONFIG_HOME" "$TMPDIR" "$VANTORIX_SETUP_STORE" "$HOME/Documents/letters"
    payload=$("$cli" list) || { echo "FAIL: vantorix_cli list"; exit 1; }
fi
"$copy_arduino" /usr/share/arduino "$arduino" || { echo "FAIL: could not copy the Arduino folder"; exit 1; }

# What the payload holds decides what must be there: its entries' names, sizes and checksums.
names() { awk -F'\t' -v pattern="$1" '$4 ~ pattern { print $4 }' <<<"$payload"; }
entry_sum() { awk -F'\t' -v name="$1" '$4 == name { print $3, $2; exit }' <<<"$payload"; }
sum_of() { cksum | awk '{ print $1, $2 }'; }
inf_name=$(names '\\.inf$' | head -n 1)
# An earlier run's install is undone: the store must lack the INF.
if on_windows; then
    for inf in "$VANTORIX_SETUP_STORE"/*.inf; do
        [ "$(sum_of <"$inf" 2>/dev/null)" = "$(entry_sum "$inf_name")" ] && rm -f "$inf"
    done
fi

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Stops the test: what follows depends on the step that failed.
give_up() { fail "$*"; echo "screenshots so far: $shots"; exit 1; }

# Every path below the copy with its kind and mode, and every file with its POSIX cksum: what
# the uninstall must give back.
snapshot() {
    (cd "$arduino" && find . -printf '%y %m %p\n' | LC_ALL=C sort && find . -type f -exec cksum {} + | LC_ALL=C sort -k 3)
}
pristine=$(snapshot)

# Retries a command about every 0.1 s for at most the given number of seconds.
wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

ink() { "$xwindow" ink "$window" "$@"; }
shows() { "$xwindow" shows "$window" "$@"; }
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
key() { xdotool key --window "$window" "$1"; }
# Inside the footer buttons, clear of their frames: a label there is dark only while the button is active.
next_active() { ink 270 328 70 16; }
back_active() { ink 170 328 70 16; }
cancel_active() { ink 400 328 70 16; }

# Saves the page as it is now once it differs from the previous page's screenshot (it has been
# redrawn), and then twice in a row the same (the drawing is complete).
shot_of_page() {
    local file=$shots/$1.png previous=${2:+$shots/$2.png} try=$root/try.png last=$root/last.png
    rm -f "$last"
    local deadline=$((SECONDS + 20))
    while [ "$SECONDS" -lt "$deadline" ]; do
        if "$xwindow" shot "$window" "$try" && { [ -z "$previous" ] || ! cmp -s "$try" "$previous"; }; then
            if [ -f "$last" ] && cmp -s "$try" "$last"; then
                mv "$try" "$file"
                return 0
            fi
            mv "$try" "$last"
        fi
        sleep 0.1
    done
    return 1
}

run "$installer" &
pid=$!
window=$("$xwindow" find 'Vantorix 0.97 Installer' 60)
[ -n "$window" ] || give_up "no window appeared"

wait_for 20 shows 0 0 "$pictures/screenshot.png" || give_up "the welcome page is not drawn"
shot_of_page 1-welcome || give_up "no screenshot of the welcome page"
click 305 336

# The check stages the INF and finds it missing from the empty store; the administrator may install.
staged=$TMPDIR/$inf_name
wait_for 60 test -f "$staged" || give_up "the driver page staged no INF in $TMPDIR"
wait_for 20 ink 330 265 130 16 || give_up "the driver page does not offer Skip Driver Install"
wait_for 20 next_active || give_up "Next is not active on the driver page"
shot_of_page 2-driver 1-welcome || give_up "no screenshot of the driver page"
installed_inf() { find "$VANTORIX_SETUP_STORE" -type f -name '*.inf' -exec cmp -s "$staged" {} \; -print | grep -q .; }
# Next has the keyboard focus: the space bar presses it.
key space
wait_for 60 installed_inf || give_up "the INF did not arrive in the store"
if on_windows; then
    # The folder page lists the documents folder: "../", then the copy.
    shot_of_page 3-folder-start 2-driver || give_up "no screenshot of the folder page"
    next_active && fail "Next is active on the documents folder"
    xdotool mousemove --window "$window" 80 141 click --repeat 2 --delay 80 1
    wait_for 20 next_active || give_up "Next is not active on the Arduino copy"
    shot_of_page 3-folder 3-folder-start || give_up "no screenshot of the folder page on the copy"
else
    # The page starts in the copy it found: Next is usable at once.
    wait_for 20 next_active || give_up "Next is not active on the folder page"
    shot_of_page 3-folder 2-driver || give_up "no screenshot of the folder page"
fi
click 305 336

shot_of_page 4-libraries 3-folder || give_up "no screenshot of the libraries page"
click 71 82
shot_of_page 4-libraries-all 4-libraries || give_up "All changed nothing on the libraries page"
click 305 336

shot_of_page 5-copy 4-libraries-all || give_up "no screenshot of the copy page"
if [ -n "$holder" ]; then
    # The holder reads its standard input from a FIFO: closing our end lets it go.
    mkfifo "$root/release"
    run "$holder" "${arduino_path}lib/pde.jar" <"$root/release" >"$root/held" 2>&1 &
    holder_pid=$!
    exec 9>"$root/release"
    wait_for 60 grep -q held "$root/held" || give_up "the holder did not take the jar: $(cat "$root/held")"
    click 305 336
    shot_of_page 5-copy-refused 5-copy || give_up "no screenshot of the copy page after Install"
    wait_for 20 next_active || fail "Install is not active again after the refusal"
    back_active || fail "Back is not active after the refusal"
    [ "$(snapshot)" = "$pristine" ] || fail "the refused install changed the copy"
    exec 9>&-
    wait "$holder_pid"
fi
click 305 336
if on_windows; then
    wait_for 120 shows 5 65 "$pictures/final.png" || give_up "the finished page did not come"
else
    # On Linux the line on how to start the copy's Arduino software lies over the picture's top,
    # right of where the copy page has its status line.
    wait_for 120 ink 230 66 250 32 || give_up "the finished page did not come, or has no line on how to start the copy"
fi
wait_for 20 cancel_active || give_up "Done is not active on the finished page"
shot_of_page 6-finished 5-copy || give_up "no screenshot of the finished page"
click 435 336

wait_for 20 eval '! kill -0 "$pid" 2>/dev/null' || give_up "Done did not end the installer"
wait "$pid"
status=$?
pid=
[ "$status" = 0 ] || fail "the installer ended with status $status"


# The system's list of programs has the uninstall (Wine's prints no name beyond ASCII).
listed() { "$emulator" uninstaller --list 2>/dev/null | tr -d '\r' | grep -qF "|Vantorix 0.97 (C:\\users\\$user\\Documents\\arduino-1.8.19 "; }
if on_windows; then
    listed || fail "the system's list of programs has no entry for the copy"
fi

detected=$(run "$cli" detect "$arduino_path" | tr -d '\r')
[ "$detected" = 1.8.19 ] || fail "the Arduino copy is recognised as \"$detected\" after the install"

# There was no board list of the add-on's: the payload's is written unchanged.
merged=hardware/zorbel/avr/boards.txt
if [ -n "$(entry_sum 1.8.19/boards.txt)" ]; then
    [ "$(sum_of <"$arduino/$merged" 2>/dev/null)" = "$(entry_sum 1.8.19/boards.txt)" ] ||
        fail "$merged is not the payload's board list"
else
    echo "the payload has no board list for 1.8.19: not checked"
fi

jar=$arduino/lib/pde.jar
listing=$(unzip -l "$jar") || fail "the patched jar does not open"
classes=0
while IFS= read -r name; do
    member=${name#1.8.19/WINDOWS/}
    classes=$((classes + 1))
    [ "$(unzip -p "$jar" "$member" | sum_of)" = "$(entry_sum "$name")" ] || fail "the jar does not hold $member as the payload does"
done < <(names '^1\\.8\\.19/WINDOWS/.*\\.class$')
grep -qF " processing/app/Base.class" <<<"$listing" || fail "the jar lost the editor's own classes"
echo "the jar holds the payload's $classes class files"

# All was chosen: every optional library is there.
libraries=0
while IFS= read -r name; do
    libraries=$((libraries + 1))
    [ "$(sum_of <"$arduino/$name" 2>/dev/null)" = "$(entry_sum "$name")" ] || fail "$name is not in the Arduino copy as the payload holds it"
done < <(names '^libraries/[^/]+/')
echo "the Arduino copy holds the payload's $libraries optional library files"

[ "$(sum_of <"$staged")" = "$(entry_sum "$inf_name")" ] || fail "the staged INF is not the payload's"
installed_inf || fail "the store holds no copy of the INF"

# What the window installed is what the payload holds, and the command line undoes all of it.
run "$cli" verify "$arduino_path" --libraries=all >"$root/verify.out" 2>&1 ||
    { fail "verify finds the window's install incomplete"; cat "$root/verify.out"; }
run "$cli" uninstall "$arduino_path" >"$root/uninstall.out" 2>&1 ||
    { fail "the uninstall failed"; cat "$root/uninstall.out"; }
[ "$(snapshot)" = "$pristine" ] ||
    { fail "the uninstall did not give the copy back as it was"; diff <(echo "$pristine") <(snapshot) | head -20; }
if on_windows && listed; then
    fail "the uninstall left the entry in the system's list of programs"
fi

[ "$failures" = 0 ] && echo "wizard end to end: all checks passed; screenshots in $shots"
exit $((failures > 0))
