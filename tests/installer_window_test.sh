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
# and its own INF store and temporary folder for the driver page's check.
export HOME XDG_CONFIG_HOME=$HOME/.config VANTORIX_SETUP_STORE=$HOME/store TMPDIR=$HOME/tmp
mkdir -p "$TMPDIR"
trap 'rm -rf "$HOME"' EXIT
# Under Wine (an emulator before the program) the prefix is set to Windows 7, where the driver
# page has an INF to check; Windows 10 would need none.
if [ ${#installer[@]} -gt 1 ]; then
    "${installer[0]}" winecfg /v win7 >/dev/null 2>&1 || { echo "FAIL: winecfg /v win7"; exit 1; }
fi
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Starts the installer and sets pid and window; the window id is known once it is mapped. A
# click before the first page is drawn may reach no widget: wait for its side picture.
start_installer() {
    "${installer[@]}" &
    pid=$!
    window=$("$xwindow" find 'Vantorix 0.97 Installer' 60)
    [ -n "$window" ] || { fail "no window appeared"; kill "$pid"; exit 1; }
    eventually "$xwindow" shows "$window" 0 0 "$pictures/screenshot.png" || fail "the welcome page is not drawn"
}

# Waits for the installer to end and checks its exit status.
expect_exit_zero() {
    local what=$1 status
    for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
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
    for _ in $(seq 200); do
        "$xwindow" shot "$window" "$file" && { [ -z "$previous" ] || ! cmp -s "$file" "$previous"; } && return 0
        sleep 0.1
    done
    return 1
}

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

# Retries a check of what the window shows until it passes, for at most thirty seconds: a loaded
# machine may draw the page a while after it is mapped.
eventually() {
    for _ in $(seq 300); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

start_installer
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
[ "$geometry" = 500x360 ] || fail "window is $geometry, not 500x360"
shot_until_changed "$shots/welcome.png" || fail "no screenshot of the welcome page"
eventually "$xwindow" shows "$window" 162 76 "$pictures/zorbel_main.png" || fail "the welcome page lacks its main picture"
eventually "$xwindow" ink "$window" 250 214 150 12 || fail "the welcome page lacks the list of versions"
click 305 336
shot_until_changed "$shots/driver.png" "$shots/welcome.png" || fail "Next did not change the page"
eventually "$xwindow" shows "$window" 400 0 "$pictures/zorbel_icon.png" || fail "the driver page lacks the header logo"
xdotool key --window "$window" Escape
expect_exit_zero "Escape"

# The driver check runs once the page is drawn. Its outcome shows "Skip Driver Install" (to be
# installed) or "Update Driver" (installed), both hidden until then, and makes Cancel usable.
start_installer
click 305 336
checked=no
for _ in $(seq 300); do
    if "$xwindow" ink "$window" 330 266 130 14 || "$xwindow" ink "$window" 40 266 100 14; then
        checked=yes
        break
    fi
    sleep 0.1
done
[ $checked = yes ] || fail "the driver page showed no outcome of its check"
"$xwindow" shot "$window" "$shots/driver_checked.png"
click 435 336
expect_exit_zero "Cancel on the driver page"

start_installer
click 435 336
expect_exit_zero "Cancel"

start_installer
"$xwindow" close "$window"
expect_exit_zero "closing the window"

[ "$failures" = 0 ] && echo "installer window: all checks passed"
exit $((failures > 0))
