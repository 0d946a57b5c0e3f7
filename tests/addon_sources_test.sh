#!/usr/bin/env bash
# The demo add-on's files against their sources and against what the installer and the editors
# expect of them: the committed classes and tool programs are what the scripts build from the
# committed sources, every file of the add-on is in the payload, the libraries page's pictures
# and descriptions fit it, and each optional library has what the 1.8.19 editor requires.
# Usage: addon_sources_test.sh <source dir>
set -u
repo=$1
list=$repo/tools/payload.list
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
skipped=""
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -F'\t' '$0 !~ /^#/ && NF == 2 { print $1 "\t" $2 }' "$list" >"$work/entries"

# Rebuilt from the committed sources, the classes and programs are the committed bytes.
if command -v javac >/dev/null; then
    "$repo/scripts/make-classes" "$work/classes" || fail "scripts/make-classes failed"
    while IFS= read -r -d '' class; do
        relative=${class#"$repo/addon/"}
        cmp -s "$class" "$work/classes/$relative" || fail "$relative is not what scripts/make-classes compiles from its source"
    done < <(find "$repo/addon" -name '*.class' -print0)
    extra=$(cd "$work/classes" && find . -name '*.class' | while read -r c; do [ -e "$repo/addon/$c" ] || echo "$c"; done)
    [ -z "$extra" ] || fail "classes compiled but not committed: $extra"
else
    skipped="$skipped classes (no javac: openjdk-17-jdk-headless)"
fi
if command -v i686-w64-mingw32-gcc-posix >/dev/null; then
    "$repo/scripts/make-tools" "$work/tools" || fail "scripts/make-tools failed"
    for program in zorbel zorbel_post_compile zorbel_reboot zorbel_restart zorbel_gateway volcraft; do
        cmp -s "$repo/addon/tools/$program.exe" "$work/tools/$program.exe" ||
            fail "addon/tools/$program.exe is not what scripts/make-tools builds from its source"
    done
else
    skipped="$skipped programs (no i686-w64-mingw32-gcc-posix)"
fi

# Every file of the add-on reaches the payload, but for the sources of what is built from them.
while IFS= read -r -d '' file; do
    relative=${file#"$repo/"}
    case $relative in
        addon/pictures/* | addon/tools/src/* | addon/artwork/*) continue ;;
    esac
    cut -f2 "$work/entries" | grep -qxF "../$relative" || fail "$relative is in no payload entry"
done < <(find "$repo/addon" -type f -print0)

# The libraries page draws a picture above the description in a column 244 pixels wide, and
# leaves the description 170 pixels less the picture's height.
libraries=$(cut -f1 "$work/entries" | sed -n 's|^libraries/\([^/]*\)/.*|\1|p' | uniq)
# Every optional library has both, and its picture is what the artwork script draws.
if /usr/bin/python3 -c 'import PIL' 2>/dev/null; then
    mkdir -p "$work/artwork/addon/artwork" "$work/artwork/addon/libraries"
    cp "$repo/addon/artwork/library_pictures.py" "$work/artwork/addon/artwork/"
    /usr/bin/python3 "$work/artwork/addon/artwork/library_pictures.py" || fail "the artwork script failed"
else
    skipped="$skipped library pictures (no python3-pil)"
fi
for library in $libraries; do
    picture=$(awk -F'\t' -v n="libraries/$library.png" '$1 == n { print substr($2, 4) }' "$work/entries")
    text=$(awk -F'\t' -v n="libraries/$library.txt" '$1 == n { print substr($2, 4) }' "$work/entries")
    [ -n "$picture" ] || fail "the library $library has no picture in the payload"
    [ -n "$text" ] || fail "the library $library has no description in the payload"
    if [ -d "$work/artwork/addon/libraries" ]; then
        cmp -s "$work/artwork/addon/libraries/$library.png" "$repo/addon/libraries/$library.png" ||
            fail "addon/libraries/$library.png is not what addon/artwork/library_pictures.py draws"
    fi
    if [ -n "$picture" ]; then
        read -r w h depth colour interlace < <(od -An -tu1 -j16 -N13 "$repo/$picture" |
            awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8, $9, $10, $13 }')
        [ "$(head -c 8 "$repo/$picture" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
            fail "$picture is not a PNG file"
        [ "$w" -ge 1 ] && [ "$w" -le 220 ] || fail "$picture is $w pixels wide, not 1 to 220"
        [ "$h" -ge 24 ] && [ "$h" -le 110 ] || fail "$picture is $h pixels tall, not 24 to 110"
        [ "$depth" = 8 ] && { [ "$colour" = 2 ] || [ "$colour" = 6 ]; } || fail "$picture is not 8-bit RGB or RGBA"
        [ "$interlace" = 0 ] || fail "$picture is interlaced"
    fi
    if [ -n "$text" ]; then
        size=$(wc -c <"$repo/$text")
        [ "$size" -ge 57 ] && [ "$size" -le 200 ] || fail "$text has $size bytes, not 57 to 200"
        LC_ALL=C grep -q '[^[:print:]]' <(tr -d '\n' <"$repo/$text") && fail "$text is not plain printable text"
    fi
done
extra=$(cd "$work/artwork/addon/libraries" 2>/dev/null && ls | while read -r p; do [ -e "$repo/addon/libraries/$p" ] || echo "$p"; done)
[ -z "$extra" ] || fail "pictures drawn but not committed: $extra"

# Every library, optional or one release's own, has its header, a source, its keywords and an
# example; and the fields without which the 1.8.19 editor refuses a library.properties.
for dir in $(cut -f2 "$work/entries" | sed -n 's|^\.\./addon/\(\([^/]*/\)\{0,1\}libraries/[^/]*\)/.*|\1|p' | sort -u); do
    library=$(basename "$dir")
    base=$repo/addon/$dir
    sources=$base
    [ -d "$base/src" ] && sources=$base/src
    [ -f "$sources/$library.h" ] || fail "$dir has no $library.h"
    ls "$sources"/*.cpp >/dev/null 2>&1 || fail "$dir has no .cpp file"
    [ -f "$base/keywords.txt" ] || fail "$dir has no keywords.txt"
    examples=$(find "$base/examples" -mindepth 2 -maxdepth 2 -type f \( -name '*.pde' -o -name '*.ino' \) 2>/dev/null)
    [ -n "$examples" ] || fail "$dir has no example sketch"
    for example in $examples; do
        [ "$(basename "$(dirname "$example")")" = "$(basename "${example%.*}")" ] ||
            fail "${example#"$repo/"} is not named after its folder"
    done
    properties=$base/library.properties
    if [ ! -f "$properties" ]; then
        case $dir in
            0022/* | 1.0-beta4/*) ;;
            *) fail "$dir has no library.properties" ;;
        esac
        continue
    fi
    for field in name version author maintainer sentence paragraph url architectures; do
        grep -q "^$field=." "$properties" || fail "$dir/library.properties has no $field"
    done
    grep -qx "name=$library" "$properties" || fail "$dir/library.properties names another library"
done

[ -z "$skipped" ] || echo "not rebuilt:$skipped"
[ "$failures" = 0 ] && echo "demo add-on: sources, payload list and libraries agree"
exit $((failures > 0))
