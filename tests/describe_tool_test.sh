#!/usr/bin/env bash
# vantorix_describe's own answers: the location file of a 0022 folder described with the demo
# list is the demo's own, and bad input stops the tool with its message, leaving what was written.
# Usage: describe_tool_test.sh <vantorix_describe> <make_arduino_fixture> <demo payload list> <demo 0022 locations>
set -u
describe=$1
maker=$2
list=$3
demo_locations=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$maker" 0022 "$work/0022" || fail "cannot make the 0022 fixture"
mkdir -p "$work/plain"
# The folder --out names is made, and the two lines printed name the files as the list reads them.
"$describe" "$work/0022" 0022 "$list" --out "$work/out" >"$work/said" || fail "describing the 0022 folder failed"
cmp -s "$work/out/locations.txt" "$demo_locations" || fail "the 0022 location file is not the demo's"
from_list=$(realpath -m --relative-to="$(dirname "$list")" "$work/out")
printf '0022/WINDOWS/directory_criteria.txt\t%s\n0022/WINDOWS/locations.txt\t%s\n' \
    "$from_list/directory_criteria.txt" "$from_list/locations.txt" | cmp -s - "$work/said" ||
    fail "it did not print the payload list's two lines: $(cat "$work/said")"
cp -r "$work/out" "$work/before"
# Without a list they are relative to the current folder, and it says so.
(cd "$work/plain" && "$describe" "$work/0022" 0022 --out ../new/a/b >"$work/said" 2>"$work/err") ||
    fail "describing into a new folder without a list failed"
printf '0022/WINDOWS/directory_criteria.txt\t../new/a/b/directory_criteria.txt\n0022/WINDOWS/locations.txt\t../new/a/b/locations.txt\n' |
    cmp -s - "$work/said" || fail "without a list it printed: $(cat "$work/said")"
[ "$(cat "$work/err")" = "vantorix_describe: without a payload list, the sources are relative to the current folder" ] ||
    fail "without a list it said '$(cat "$work/err")'"

while IFS='|' read -r defect status message arguments; do
    eval "set -- $arguments"
    "$describe" "$@" --out "$work/out" >/dev/null 2>"$work/err"
    got=$?
    [ "$got" = "$status" ] || fail "$defect: exit status $got, not $status"
    [ "$(cat "$work/err")" = "$(printf '%b' "$message")" ] || fail "$defect: said '$(cat "$work/err")', not '$message'"
    diff -r "$work/before" "$work/out" >/dev/null || fail "$defect: the files written before changed"
done <<CASES
no version|2|usage: vantorix_describe <arduino folder> <version name> [<payload list>] [--out DIR]\n       vantorix_describe --check <payload list> <version name>|"$work/0022"
version not a digit|1|vantorix_describe: the version name "beta" does not begin with a digit|"$work/0022" beta
not a folder|1|vantorix_describe: "$work/missing/" is not a folder|"$work/missing" 0022
no jar|1|vantorix_describe: cannot open the editor's jar "$work/plain/lib/pde.jar" as a zip archive|"$work/plain" 0022
missing list|1|vantorix_describe: cannot open "$work/none.list": No such file or directory|"$work/0022" 0022 "$work/none.list"
CASES
# A folder that cannot be made stops the tool before it writes.
: >"$work/plain/file"
"$describe" "$work/0022" 0022 --out "$work/plain/file/out" >/dev/null 2>"$work/err" && fail "--out below a file succeeded"
[ "$(cat "$work/err")" = "vantorix_describe: cannot make the folder \"$work/plain/file\": File exists" ] ||
    fail "--out below a file said '$(cat "$work/err")'"

# --check: what a release's part of a list lacks against another's, and what it places nowhere
# (a file right below the release's libraries/ or examples/ is placed, as the install places it);
# a location value runs to the end of the file when no quote closes it, as the engine reads it.
mkdir -p "$work/check"
printf 'KEYWORDS_SUBDIR\t"lib/"\nBOARDS_SUBDIR\t"hardware/z/"\n' >"$work/check/full.txt"
printf '# KEYWORDS_SUBDIR is not a value here\nBOARDS_SUBDIR\t"hardware/z/' >"$work/check/short.txt"
printf '%s\tfull.txt\n' 1.0/WINDOWS/directory_criteria.txt 1.0/WINDOWS/locations.txt 1.0/keywords.txt \
    1.0/WINDOWS/vantorix/A.class 1.0/examples/Z/Blink/Blink.pde 1.0/examples/Z/Fade/Fade.pde \
    2.0/WINDOWS/directory_criteria.txt 2.0/WINDOWS/META-INF/MANIFEST.MF 2.0/examples/Z/Blink/Blink.ino \
    2.0/hardware/z/boards.txt 2.0/WINDOWS/notes.txt 2.0/libraries/notes.txt 1.0/examples/Readme.txt \
    2.0/examples/Readme.txt 1.0/boards.txt 2.0/boards.txt >"$work/check/payload.list"
printf '2.0/WINDOWS/locations.txt\tshort.txt\n' >>"$work/check/payload.list"
"$describe" --check "$work/check/payload.list" 2.0 >"$work/said" 2>&1
[ $? = 1 ] || fail "--check of an incomplete release did not exit 1"
diff - "$work/said" <<'EOF' || fail "--check of an incomplete release said the above"
"2.0/hardware/z/boards.txt" (line 10) is installed nowhere: no placement rule takes it
"2.0/WINDOWS/notes.txt" (line 11) is installed nowhere: no placement rule takes it
"2.0" lacks the keyword list "keywords.txt", which "1.0" has (line 3)
"2.0" lacks the class "vantorix/A.class" for the editor's jar, which "1.0" has (line 4)
"2.0" lacks the example "Z/Fade", which "1.0" has (line 6)
"2.0" has no location "KEYWORDS_SUBDIR", which "1.0" has (line 2)
EOF
"$describe" --check "$work/check/payload.list" 1.0 >"$work/said" 2>&1 || fail "--check of a complete release said: $(cat "$work/said")"
[ ! -s "$work/said" ] || fail "--check of a complete release said: $(cat "$work/said")"

[ "$failures" = 0 ] && echo PASS
exit $((failures > 0))
