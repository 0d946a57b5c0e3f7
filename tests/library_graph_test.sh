#!/usr/bin/env bash
# The engine without a window stays without one: the command line and the engine libraries' tests
# link neither the window's libraries nor the toolkit, no engine library links them by what it
# links itself (as CMake lists it), and no file of the engine includes the window's headers or the
# toolkit's. Read off the link lines that CMake wrote, so that a library that pulls the window in
# anywhere below them is caught even when the linker would drop what goes unused.
# Usage: library_graph_test.sh <source dir> <build dir> [--engine-links <file>] <target>...
set -u
source=$1
build=$2
shift 2
failures=0
if [ "${1:-}" = --engine-links ]; then
    while read -r line; do
        found=$(echo "$line" | cut -d: -f2- | grep -oE 'vantorix_(ui|pictures|platform_window)\b|[^ ;]*(fltk|png)[^ ;]*' | sort -u)
        if [ -n "$found" ]; then
            echo "FAIL: ${line%%:*} links the window: $(echo $found)"
            failures=$((failures + 1))
        fi
    done <"$2"
    shift 2
fi
for target in "$@"; do
    link=$(find "$build" -path "*/CMakeFiles/$target.dir/link.txt" | head -1)
    if [ -z "$link" ]; then
        echo "FAIL: no link line for $target below $build"
        failures=$((failures + 1))
        continue
    fi
    found=$(grep -oE 'libvantorix_(ui|pictures|platform_window)\.a|[^ ]*fltk[^ ]*|[^ ]*libpng[^ ]*' "$link" | sort -u)
    if [ -n "$found" ]; then
        echo "FAIL: $target links the window: $(echo $found)"
        failures=$((failures + 1))
    fi
done
upward=$(grep -lE '^#include [<"](FL/|ui/)' "$source"/install/* "$source"/driver/*)
if [ -n "$upward" ]; then
    echo "FAIL: the engine includes the window's headers: $(echo $upward)"
    failures=$((failures + 1))
fi
[ $failures = 0 ] && echo "PASS" || exit 1
