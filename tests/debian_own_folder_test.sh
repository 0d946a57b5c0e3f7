#!/usr/bin/env bash
# Root's install into Debian's own /usr/share/arduino, as CI runs it: the examples land in
# /usr/share/doc/arduino through the package's own link, Debian's IDE run by an ordinary user
# builds for a Zorbel board and reads the Zorbel examples, and the uninstall leaves both trees of
# the package as they were, byte for byte. Everything runs in a private mount namespace over
# overlays, so the machine's files never change.
# Usage: debian_own_folder_test.sh <vantorix_cli>   (as root, on a display of its own)
set -u
cli=$1
arduino=/usr/share/arduino
doc=/usr/share/doc/arduino
source "$(dirname "$0")/support/cli_checks.sh"
skip() { echo "SKIP: $*"; exit 77; }

# listing <folder>: every entry without following links, with what an uninstall must give back.
# A directory's size is left out: it depends on the file system and on what it ever held.
listing() {
    (cd "$1" && {
        find . -type d -printf '%y %m %u:%g %p\n' -o -type l -printf '%y %m %u:%g %p -> %l\n' \
            -o -printf '%y %m %u:%g %s %p\n'
        find . -type f -exec sha256sum {} +
    } | LC_ALL=C sort)
}

# as_user <command...>: the command as nobody, in the dialout group as Debian's README asks of a
# user of the IDE, so that its start script neither asks for the group nor tries pkexec. Java
# takes its home from the password file, not from HOME: nobody's is /nonexistent.
as_user() {
    setpriv --reuid=nobody --regid=nogroup --groups=dialout \
        env -i HOME="$work/home" PATH=/usr/bin:/bin DISPLAY="${DISPLAY:-}" \
        JAVA_TOOL_OPTIONS=-Duser.home="$work/home" "$@"
}

# ide_verify <board> <sketch>: Debian's own start script verifying the sketch as the user. The
# define works around an avr-gcc 5.4 header gap on Debian 12.
ide_verify() {
    as_user timeout 300 /usr/bin/arduino --verify --board "$1" \
        --pref compiler.cpp.extra_flags=-DDECIMAL_DIG=__DECIMAL_DIG__ "$2" >"$work/ide.out" 2>&1
    local status=$?
    if [ $status != 0 ] || ! grep -q "^Sketch uses " "$work/ide.out"; then
        fail "the IDE did not verify $2 for $1 (exit $status)"
        tail -20 "$work/ide.out"
    fi
}

if [ "${1:-}" = --in-namespace ]; then
    cli=$2
    work=$3
    mount --make-rprivate / || skip "no private mounts in this namespace"
    for name in arduino doc; do
        tree=${!name}
        mkdir "$work/upper-$name" "$work/work-$name"
        mount -t overlay overlay -o "lowerdir=$tree,upperdir=$work/upper-$name,workdir=$work/work-$name" "$tree" ||
            skip "no overlay mount over $tree"
        # Never write into the machine's tree: stop unless the overlay is what lies there.
        [ "$(findmnt -n -o FSTYPE --mountpoint "$tree")" = overlay ] || { echo "FAIL: no overlay at $tree"; exit 1; }
    done
    listing "$arduino" >"$work/before-arduino"
    listing "$doc" >"$work/before-doc"

    # The IDE as the user, before the add-on: proves the way it is run here works at all.
    ide_verify arduino:avr:uno "$work/home/Blink/Blink.ino"

    out=$("$cli" detect "$arduino")
    [ "$out" = 1.8.19 ] || fail "detect printed '$out', not 1.8.19"

    "$cli" install "$arduino" --libraries=all >"$work/install.out" 2>&1 ||
        { fail "the install failed:"; cat "$work/install.out"; }
    [ "$(readlink "$arduino/examples")" = ../doc/arduino/examples ] || fail "the package's examples link was changed"
    [ -d "$doc/examples/Zorbel" ] && [ ! -L "$doc/examples/Zorbel" ] ||
        fail "the Zorbel examples are not a directory in $doc/examples"
    [ -d "$work/upper-doc/examples/Zorbel" ] || fail "the Zorbel examples were not written into the doc tree"

    "$cli" verify "$arduino" >"$work/verify.out" 2>&1 || { fail "verify found differences:"; head -10 "$work/verify.out"; }

    # The IDE as the user, with the add-on: a Zorbel board, one of its examples read where the IDE
    # lists examples (through the package's link), and one of its library's.
    ide_verify zorbel:avr:zorbel_one "$work/home/Blink/Blink.ino"
    examples=$(as_user ls "$arduino/examples/Zorbel/Release" 2>&1)
    [ "$examples" = "$(printf 'SendBytes\nTextInFlash')" ] ||
        fail "the user sees '$examples' in the IDE's Zorbel examples"
    ide_verify zorbel:avr:zorbel_one "$arduino/examples/Zorbel/Release/SendBytes/SendBytes.ino"
    ide_verify zorbel:avr:zorbel_one "$arduino/libraries/ZorbelBoard/examples/WhichBoard/WhichBoard.ino"

    out=$("$cli" uninstall "$arduino" 2>&1)
    status=$?
    [ $status = 0 ] && [ "$out" = "The Arduino folder is as it was before the add-on." ] ||
        fail "the uninstall (exit $status) said: $out"
    listing "$arduino" | diff "$work/before-arduino" - >"$work/diff" || { fail "$arduino differs after the uninstall:"; head -20 "$work/diff"; }
    listing "$doc" | diff "$work/before-doc" - >"$work/diff" || { fail "$doc differs after the uninstall:"; head -20 "$work/diff"; }
    exit $((failures > 0))
fi

[ "$(id -u)" = 0 ] || skip "not root: this test installs into $arduino as CI's root does"
for need in "$arduino/lib/pde.jar" "$doc/examples" /usr/bin/arduino /usr/bin/java /usr/bin/avr-gcc; do
    [ -e "$need" ] || skip "no $need; scripts/install-deps installs it"
done
for need in unshare setpriv findmnt; do
    command -v $need >/dev/null || skip "no $need"
done
unshare -m true 2>/dev/null || skip "no private mount namespace (unshare -m)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The user's own home and sketch; they must reach them through the folder above.
chmod 755 "$work"
install -d -o nobody -g nogroup "$work/home" "$work/home/Blink"
printf 'void setup() { pinMode(13, OUTPUT); }\nvoid loop() { digitalWrite(13, HIGH); }\n' >"$work/home/Blink/Blink.ino"

unshare -m "$0" --in-namespace "$cli" "$work"
status=$?
[ $status = 77 ] && exit 77
# The namespace ended: the machine's trees must be untouched, whatever happened inside.
[ ! -e "$work/before-arduino" ] || listing "$arduino" | cmp -s "$work/before-arduino" - ||
    fail "the machine's $arduino was changed"
[ ! -e "$work/before-doc" ] || listing "$doc" | cmp -s "$work/before-doc" - || fail "the machine's $doc was changed"
[ $status = 0 ] && [ $failures = 0 ] && echo "PASS" || exit 1
