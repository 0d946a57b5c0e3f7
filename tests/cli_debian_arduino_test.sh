#!/usr/bin/env bash
# scripts/copy-arduino on Debian's /usr/share/arduino, and `vantorix_cli detect` on the package and its copies.
# Usage: cli_debian_arduino_test.sh <copy-arduino script> <vantorix_cli>
set -u
copy_arduino=$1
cli=$2
src=/usr/share/arduino
source "$(dirname "$0")/support/cli_checks.sh"
skip_without "$src"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[ "$("$cli" detect "$src")" = 1.8.19 ] || fail "$src is not recognised as 1.8.19"

"$copy_arduino" "$src" "$work/copy" || fail "copy-arduino failed"
[ "$("$cli" detect "$work/copy")" = 1.8.19 ] || fail "the copy is not recognised as 1.8.19"

# Every symlink of the copy is absolute and leads where the package's own leads.
links=0
while IFS= read -r -d '' link; do
    links=$((links + 1))
    relative=${link#"$work/copy/"}
    target=$(readlink "$link")
    [ "${target:0:1}" = / ] || fail "$relative points to the relative '$target'"
    [ -e "$link" ] || fail "$relative dangles"
    [ "$target" = "$(readlink -f "$src/$relative")" ] || fail "$relative points to '$target'"
done < <(find "$work/copy" -type l -print0)
[ "$links" = 53 ] || fail "the copy has $links symlinks, not 53 (the package's 54 less examples)"
[ -d "$work/copy/examples" ] && [ ! -L "$work/copy/examples" ] || fail "examples is not a real folder"
diff -r "$src/examples/" "$work/copy/examples/" >/dev/null || fail "examples differs from the package's"
diff -r --no-dereference -x examples "$src" "$work/copy" >"$work/diff" 2>&1
while IFS= read -r line; do
    case $line in "Symbolic links "*) ;; *) fail "copy differs: $line" ;; esac
done <"$work/diff"

# cp -a alone leaves the relative symlinks dangling: such a copy is no Arduino folder.
cp -a "$src" "$work/plain-copy"
out=$("$cli" detect "$work/plain-copy" 2>/dev/null)
status=$?
[ "$status" = 1 ] && [ -z "$out" ] || fail "a plain cp -a copy was recognised: '$out'"

# Wrong use of the script changes nothing.
mkdir "$work/taken"
touch "$work/taken/keep"
"$copy_arduino" "$src" "$work/taken" 2>/dev/null
[ $? = 1 ] || fail "copy-arduino into an existing folder did not fail with 1"
[ "$(ls -A "$work/taken")" = keep ] || fail "copy-arduino wrote into an existing folder"
"$copy_arduino" "$work/none" "$work/new" 2>/dev/null
[ $? = 1 ] && [ ! -e "$work/new" ] || fail "copy-arduino of a missing folder did not fail cleanly"
"$copy_arduino" "$src" 2>/dev/null
[ $? = 2 ] || fail "copy-arduino with one argument did not print its usage"

[ "$failures" = 0 ] && echo "Debian Arduino folder: all checks passed"
exit $((failures > 0))
