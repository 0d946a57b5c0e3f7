#!/usr/bin/env bash
# A vendor supporting one more release, as the README walks through it: a copy of Debian's 1.8.19
# whose editor differs in one byte of Base.class stands for "1.8.20". Described into a folder
# that does not exist yet, its two printed lines pasted into a payload list in another folder, the
# release's part of the list completed by what --check names, the installer built with that list;
# then detect, install, verify and uninstall, and the plain 1.8.19 still is 1.8.19.
# Usage: vendor_walk_through_test.sh <source dir> <vantorix_describe> <copy-arduino>
set -u
repo=$1
describe=$2
copy_arduino=$3
src=/usr/share/arduino
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/support/cli_checks.sh"
skip_without "$src/lib/pde.jar" /usr/bin/unzip /usr/bin/zip

# The new release: the editor's Base.class one byte different.
release=$work/arduino-1.8.20
"$copy_arduino" "$src" "$release" || { echo "FAIL: copy-arduino failed"; exit 1; }
mkdir -p "$work/unpacked"
(
    cd "$work/unpacked" && unzip -q "$release/lib/pde.jar" processing/app/Base.class &&
        byte=$(od -An -tu1 -j100 -N1 processing/app/Base.class | tr -d ' ') &&
        printf "\\$(printf %o $(((byte + 1) % 256)))" |
        dd of=processing/app/Base.class bs=1 seek=100 conv=notrunc status=none &&
        zip -q "$release/lib/pde.jar" processing/app/Base.class
) || fail "cannot change Base.class of the copy"
cp -a "$release" "$work/pristine"

# The vendor's list, in a folder of its own: the demo's entries, their sources made absolute.
vendor=$work/vendor
mkdir -p "$vendor"
sed "s|	\.\./|	$repo/|" "$repo/tools/payload.list" >"$vendor/payload.list"

# Described from another folder, into one that does not exist yet.
mkdir -p "$work/elsewhere"
(cd "$work/elsewhere" && "$describe" "$release" 1.8.20 "$vendor/payload.list" --out "$vendor/addon/1.8.20/WINDOWS") \
    >"$work/printed" 2>"$work/describe.err" || fail "describe failed: $(cat "$work/describe.err")"
printf '1.8.20/WINDOWS/directory_criteria.txt\taddon/1.8.20/WINDOWS/directory_criteria.txt\n1.8.20/WINDOWS/locations.txt\taddon/1.8.20/WINDOWS/locations.txt\n' |
    cmp -s - "$work/printed" || fail "describe printed: $(cat "$work/printed")"
grep -q 'BOARDS_SUBDIR[[:space:]]*"hardware/zorbel/avr/"' "$vendor/addon/1.8.20/WINDOWS/locations.txt" ||
    fail "the location file does not take the add-on's folder from the list"

# The printed lines in front of the board lists; then --check names what the release lacks.
with_lines() {
    awk -v lines="$(cat "$2")" '!done && /^[^#]*\/boards\.txt\t/ { print lines; done = 1 } { print }' "$1"
}
with_lines "$vendor/payload.list" "$work/printed" >"$vendor/new.list" && mv "$vendor/new.list" "$vendor/payload.list"
"$describe" --check "$vendor/payload.list" 1.8.20 >"$work/lacks"
[ $? = 1 ] || fail "--check found nothing lacking in a release with no files"
for kind in "the keyword list" "the board list" "the class \"vantorix/addon/ZorbelRelease.class\"" \
    "the example \"Zorbel/Release/SendBytes\""; do
    grep -q "$kind" "$work/lacks" || fail "--check did not name $kind: $(cat "$work/lacks")"
done

# The release's files: the 1.8.19 ones serve it too; its board list joins the last lines.
grep -P '^1\.8\.19/(?!WINDOWS/directory_criteria|WINDOWS/locations|boards\.txt)' "$vendor/payload.list" |
    sed 's|^1\.8\.19/|1.8.20/|' >"$work/files"
with_lines "$vendor/payload.list" "$work/files" >"$vendor/new.list" && mv "$vendor/new.list" "$vendor/payload.list"
grep '^1\.8\.19/boards\.txt' "$vendor/payload.list" | sed 's|^1\.8\.19/|1.8.20/|' >>"$vendor/payload.list"
"$describe" --check "$vendor/payload.list" 1.8.20 >"$work/lacks" || fail "--check of the whole release said: $(cat "$work/lacks")"

# The build, as the README gives it; the generator warns of nothing.
cmake -S "$repo" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DVANTORIX_PAYLOAD="$vendor/payload.list" \
    >"$work/build.log" 2>&1 && cmake --build "$work/build" --target vantorix_cli -j4 >>"$work/build.log" 2>&1 ||
    { fail "the build failed: $(grep -m 5 -i error "$work/build.log")"; exit 1; }
warnings=$(grep "payload.list:[0-9]*: warning" "$work/build.log")
[ -z "$warnings" ] || fail "the generator warned: $warnings"

cli=("$work/build/bin/vantorix_cli")
expect 0 1.8.20 "" detect "$release"
"$copy_arduino" "$src" "$work/arduino-1.8.19" || fail "the second copy-arduino failed"
expect 0 1.8.19 "" detect "$work/arduino-1.8.19"
run install "$release" --libraries=all
[ "$status" = 0 ] || fail "install failed: $out $err"
expect 0 1.8.20 "" detect "$release"
expect 0 "Arduino 1.8.20: every file of the add-on is as installed" "" verify "$release" --libraries=all
expect 0 "The Arduino folder is as it was before the add-on." "" uninstall "$release"
diff -r --no-dereference "$work/pristine" "$release" >"$work/diff" || fail "after uninstall the folder differs: $(head -n 5 "$work/diff")"
[ "$failures" = 0 ] && echo "PASS: 1.8.20 described, listed, built, detected, installed, verified and uninstalled"
exit $((failures > 0))
