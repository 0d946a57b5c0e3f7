#!/usr/bin/env bash
# The real installer under X, driven as a person would: its window, pictures, Next, Cancel,
# Escape, close. The same script drives the Windows build under Wine.
# Usage: installer_window_test.sh <screenshot dir> <vantorix_xwindow> <pictures dir> <command...>
# Needs DISPLAY (see with-private-display).
set -u
shots=$1
xwindow=$2
pictures=$3
shift 3
installer=("$@")
mkdir -p "$shots"
# The folder page starts in the user's documents folder: give the program a home of the test's own.
HOME=$(mktemp -d)
export HOME XDG_CONFIG_HOME=$HOME/.config
trap 'rm -rf "$HOME"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Starts the installer and sets pid and window; the window id is known once it is mapped.
start_installer() {
    "${installer[@]}" &
    pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Vantorix 0\.97 Installer$' | head -n 1)
    [ -n "$window" ] || { fail "no window appeared"; kill "$pid"; exit 1; }
}

# Waits for the installer to end and checks its exit status.
expect_exit_zero() {
    local what=$1 status
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
        fail "$what: still running"
        kill "$pid"
    fi
    wait "$pid"
    status=$?
    [ "$status" = 0 ] || fail "$what: exit status $status"
}

# Saves a screenshot, retrying until it differs from the one given (the page has been redrawn).
shot_until_changed() {
    local file=$1 previous=${2:-}
    for _ in $(seq 50); do
        "$xwindow" shot "$window" "$file" && { [ -z "$previous" ] || ! cmp -s "$file" "$previous"; } && return 0
        sleep 0.1
    done
    return 1
}

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

start_installer
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
[ "$geometry" = 500x360 ] || fail "window is $geometry, not 500x360"
shot_until_changed "$shots/welcome.png" || fail "no screenshot of the welcome page"
"$xwindow" shows "$window" 0 0 "$pictures/screenshot.png" || fail "the welcome page lacks its side picture"
"$xwindow" shows "$window" 162 76 "$pictures/zorbel_main.png" || fail "the welcome page lacks its main picture"
"$xwindow" ink "$window" 250 214 150 12 || fail "the welcome page lacks the list of versions"
click 305 336
shot_until_changed "$shots/driver.png" "$shots/welcome.png" || fail "Next did not change the page"
"$xwindow" shows "$window" 400 0 "$pictures/zorbel_icon.png" || fail "the driver page lacks the header logo"
# The driver page's buttons are inactive until its check has run: Cancel does nothing here.
click 435 336
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the inactive Cancel of the driver page ended the program"
xdotool key --window "$window" Escape
expect_exit_zero "Escape"

start_installer
click 435 336
expect_exit_zero "Cancel"

start_installer
"$xwindow" close "$window"
expect_exit_zero "closing the window"

[ "$failures" = 0 ] && echo "installer window: all checks passed"
exit $((failures > 0))
