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
mkdir -p "$work/out" "$work/plain"
"$describe" "$work/0022" 0022 "$list" --out "$work/out" >"$work/said" || fail "describing the 0022 folder failed"
cmp -s "$work/out/locations.txt" "$demo_locations" || fail "the 0022 location file is not the demo's"
printf '0022/WINDOWS/directory_criteria.txt\t%s\n0022/WINDOWS/locations.txt\t%s\n' \
    "$work/out/directory_criteria.txt" "$work/out/locations.txt" | cmp -s - "$work/said" ||
    fail "it did not print the payload list's two lines"
cp -r "$work/out" "$work/before"

while IFS='|' read -r defect status message arguments; do
    eval "set -- $arguments"
    "$describe" "$@" --out "$work/out" >/dev/null 2>"$work/err"
    got=$?
    [ "$got" = "$status" ] || fail "$defect: exit status $got, not $status"
    [ "$(cat "$work/err")" = "$message" ] || fail "$defect: said '$(cat "$work/err")', not '$message'"
    diff -r "$work/before" "$work/out" >/dev/null || fail "$defect: the files written before changed"
done <<CASES
no version|2|usage: vantorix_describe <arduino folder> <version name> [<payload list>] [--out DIR]|"$work/0022"
version not a digit|1|vantorix_describe: the version name "beta" does not begin with a digit|"$work/0022" beta
not a folder|1|vantorix_describe: "$work/missing/" is not a folder|"$work/missing" 0022
no jar|1|vantorix_describe: cannot open the editor's jar "$work/plain/lib/pde.jar" as a zip archive|"$work/plain" 0022
missing list|1|vantorix_describe: cannot open "$work/none.list": No such file or directory|"$work/0022" 0022 "$work/none.list"
CASES
[ "$failures" = 0 ] && echo PASS
exit $((failures > 0))
