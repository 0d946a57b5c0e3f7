#!/usr/bin/env bash
# The engine without a window stays without one: the command line and the engine's tests link
# neither the window's libraries nor the toolkit. Read off the link lines that CMake wrote, so
# that a library that pulls the window in anywhere below them is caught even when the linker
# would drop what goes unused.
# The engine's libraries are read off what each one links itself, as CMake lists it.
# Usage: library_graph_test.sh <build dir> [--engine-links <file>] <target>...
set -u
build=$1
shift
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
[ $failures = 0 ] && echo "PASS" || exit 1
