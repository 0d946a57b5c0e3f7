#!/usr/bin/env bash
# vantorix_describe's round trip: each release's folder was described at build time, and its two
# files built into a payload of that release alone, with a class of the editor's replaced. That
# payload's command line must recognise a fresh folder of its release, and neither of the other
# two; still after installing into it; and not with one byte of a described class changed.
# Usage: describe_round_trip_test.sh <copy-arduino> <make_arduino_fixture> <emulator or "">
#        <release> <vantorix_cli of its payload> [<release> <vantorix_cli> ...]
set -u
copy_arduino=$1
maker=$2
emulator=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
run() { if [ -n "$emulator" ]; then "$emulator" "$@"; else "$@"; fi; }

# A fresh folder of the release as it ships; with "wrong", Base.class has one byte changed.
make_folder() {
    local release=$1 folder=$2 how=${3:-}
    case $release in
        1.8.19)
            "$copy_arduino" /usr/share/arduino "$folder" || return 1
            [ -z "$how" ] && return 0
            local scratch=$work/unpacked
            rm -rf "$scratch" && mkdir -p "$scratch" && (
                cd "$scratch" && unzip -q "$folder/lib/pde.jar" processing/app/Base.class &&
                    byte=$(od -An -tu1 -j100 -N1 processing/app/Base.class | tr -d ' ') &&
                    printf "\\$(printf %o $(((byte + 1) % 256)))" |
                    dd of=processing/app/Base.class bs=1 seek=100 conv=notrunc status=none &&
                    zip -q "$folder/lib/pde.jar" processing/app/Base.class
            ) ;;
        *) "$maker" "$release" "$folder" ${how:+wrong a} ;;
    esac
}

releases=()
declare -A cli_of
while [ $# -ge 2 ]; do
    releases+=("$1")
    cli_of[$1]=$2
    shift 2
done
if [ ! -d /usr/share/arduino ]; then
    echo "SKIP for 1.8.19: no /usr/share/arduino; scripts/install-deps installs the arduino package"
fi
for release in "${releases[@]}"; do
    make_folder "$release" "$work/$release" || fail "cannot make a $release folder"
    make_folder "$release" "$work/$release changed" wrong || fail "cannot make a changed $release folder"
done

detected() { run "${cli_of[$1]}" detect "$2" 2>/dev/null | tr -d '\r'; }
for release in "${releases[@]}"; do
    for folder in "${releases[@]}"; do
        found=$(detected "$release" "$work/$folder")
        if [ "$folder" = "$release" ]; then
            [ "$found" = "$release" ] || fail "the $release payload does not recognise its folder: '$found'"
        else
            [ -z "$found" ] || fail "the $release payload takes the $folder folder for '$found'"
        fi
    done
    found=$(detected "$release" "$work/$release changed")
    [ -z "$found" ] || fail "the $release payload takes a folder with a changed class for '$found'"
done
for release in "${releases[@]}"; do
    run "${cli_of[$release]}" install "$work/$release" >"$work/install.log" 2>&1 ||
        { fail "install into the $release folder failed:"; cat "$work/install.log"; continue; }
    found=$(detected "$release" "$work/$release")
    [ "$found" = "$release" ] || fail "after the install the $release folder is '$found'"
done
[ "$failures" = 0 ] && echo "PASS: ${releases[*]}"
exit $((failures > 0))
