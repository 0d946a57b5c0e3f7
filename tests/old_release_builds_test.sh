#!/usr/bin/env bash
# The demo add-on in fixture folders of Arduino 0022 and 1.0-beta4: `vantorix_cli install`, then
# every installed Zorbel sketch is built for every Zorbel board of the installed board list the
# way those releases' editors build: the core header put in front of the sketch, the board's core
# from hardware/zorbel/cores/ as an archive, the library folders the sketch includes, avr-gcc with
# the board's chip and clock; and the program must fit the board's flash. C is taken as C89 and
# C++ as C++98, as by those releases' compilers. On simavr, the cores keep time and print as they
# should, and WhichBoard names its board.
# Usage: old_release_builds_test.sh <make_arduino_fixture> <vantorix_cli> <payload list>
set -u
make_fixture=$1
cli=$2
list=$3
source "$(dirname "$0")/support/cli_checks.sh"
skip_without /usr/bin/avr-gcc /usr/bin/avr-g++ /usr/bin/java /usr/bin/simavr
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
addon=$(dirname "$list")

# The value of a key of the board list.
board_value() {
    sed -n "s/^$2\\.$3=//p" "$1" | head -n 1
}

# compile <object> <source> <flags...>
compile() {
    local object=$1 source=$2
    shift 2
    case $source in
        *.c) avr-gcc -std=gnu89 "$@" -c "$source" -o "$object" ;;
        *) avr-g++ -std=gnu++98 -fno-exceptions "$@" -c "$source" -o "$object" ;;
    esac
}

# build_sketch <sketch file> <build folder>: the program <build folder>/sketch.elf, built with
# the board's flags and core archive (set by the caller); the compiler's words in <build folder>/log.
build_sketch() {
    local sketch=$1 dir=$2 library include source
    local objects=("$dir/sketch.o") lib_flags=()
    mkdir -p "$dir"
    { printf '#include "%s"\n#line 1 "%s"\n' "$header" "$(basename "$sketch")"; cat "$sketch"; } >"$dir/sketch.cpp"
    for library in $(sed -n 's/^#include <\([A-Za-z0-9_]*\)\.h>.*/\1/p' "$sketch"); do
        [ -d "$folder/libraries/$library" ] && lib_flags+=(-I"$folder/libraries/$library")
    done
    compile "$dir/sketch.o" "$dir/sketch.cpp" "${flags[@]}" "${lib_flags[@]}" 2>"$dir/log" || return 1
    for include in "${lib_flags[@]}"; do
        for source in "${include#-I}"/*.c "${include#-I}"/*.cpp; do
            [ -e "$source" ] || continue
            objects+=("$dir/$(basename "$source").o")
            compile "${objects[-1]}" "$source" "${flags[@]}" "${lib_flags[@]}" 2>>"$dir/log" || return 1
        done
    done
    avr-gcc -Os -Wl,--gc-sections -mmcu="$mcu" -o "$dir/sketch.elf" "${objects[@]}" "$core" -lm 2>>"$dir/log"
}

# run_program <build folder> <lines>: runs the program on simavr until its serial port has sent
# that many lines or the program stops (at most 60 s), into <build folder>/serial.txt.
run_program() {
    local pid waited=0
    # The file must exist before the first count: a count of a missing file ends the wait at once.
    : >"$1/simavr.txt"
    simavr -m "$mcu" -f "${f_cpu%L}" "$1/sketch.elf" >/dev/null 2>"$1/simavr.txt" &
    pid=$!
    while [ "$(grep -c '\.\.$' "$1/simavr.txt")" -lt "$2" ] && [ "$waited" -lt 600 ] && kill -0 "$pid" 2>/dev/null; do
        sleep 0.1
        waited=$((waited + 1))
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    # simavr shows each line coloured, its CR LF as "..".
    sed 's/\x1b\[[0-9;]*m//g' "$1/simavr.txt" | sed -n 's/\.\.$//p' >"$1/serial.txt"
}

# The test's own sketch: time against the clock, numbers as Print writes them; then the chip
# sleeps with interrupts off, which ends simavr.
cat >"$work/CoreCheck.pde" <<'EOF'
#include <avr/sleep.h>
#include <util/delay.h>

void setup()
{
    Serial.begin(9600);
    unsigned long ms = millis(), us = micros();
    _delay_ms(250);
    ms = millis() - ms;
    us = micros() - us;
    Serial.println(ms);
    Serial.println(us);
    Serial.println(-1234L);
    Serial.println(3.14159, 3);
    Serial.println(255, HEX);
    Serial.println(5, BIN);
    Serial.println(4294967295UL);
    Serial.print('x');
    Serial.println(0);
    Serial.flush();
    cli();
    sleep_enable();
    sleep_cpu();
}

void loop()
{
}
EOF

builds=0
runs=0
for release in 0022 1.0-beta4; do
    folder=$work/$release
    "$make_fixture" "$release" "$folder" >/dev/null || { fail "cannot make the $release fixture"; continue; }
    # A core file an earlier add-on left: it needs a header this core no longer has, and the
    # editor compiles every file of the core's folder.
    mkdir -p "$folder/hardware/zorbel/cores/zorbel"
    printf '#include "wiring_private.h"\nvoid shiftOut(uint8_t d, uint8_t c, uint8_t o, uint8_t v) {}\n' \
        >"$folder/hardware/zorbel/cores/zorbel/wiring_shift.c"
    "$cli" install "$folder" --libraries=all >"$work/$release.log" 2>&1 ||
        { fail "$release: vantorix_cli install failed: $(cat "$work/$release.log")"; continue; }
    [ ! -e "$folder/hardware/zorbel/cores/zorbel/wiring_shift.c" ] || fail "$release: the stale core file is still there"
    keywords=$(awk -F'\t' -v name="$release/keywords.txt" '$1 == name { print $2; exit }' "$list")
    cmp -s "$addon/$keywords" "$folder/lib/keywords.txt" || fail "$release: lib/keywords.txt is not the payload's"

    boards_txt=$folder/hardware/zorbel/boards.txt
    boards=$(sed -n 's/^\(zorbel[a-z0-9_]*\)\.name=.*/\1/p' "$boards_txt")
    [ "$(echo $boards)" = "zorbel_one zorbel_mini zorbel_classic zorbel_tiny" ] ||
        fail "$release: the board list names the boards '$(echo $boards)'"
    listed=$(java -cp "$folder/lib/pde.jar" vantorix.addon.ZorbelBoards "$folder" 2>&1 | cut -f1 | tr '\n' ' ')
    [ "$listed" = "zorbel_one zorbel_mini zorbel_classic zorbel_tiny " ] ||
        fail "$release: the jar's ZorbelBoards lists '$listed'"

    if [ "$release" = 0022 ]; then version=22 header=WProgram.h; else version=100 header=Arduino.h; fi
    sketches=$(find "$folder/examples/Zorbel" "$folder/libraries" -name '*.pde' | sort)
    [ "$(echo "$sketches" | wc -l)" -ge 15 ] || fail "$release: only $(echo "$sketches" | wc -l) sketches installed"
    for board in $boards; do
        name=$(board_value "$boards_txt" "$board" name)
        mcu=$(board_value "$boards_txt" "$board" build.mcu)
        f_cpu=$(board_value "$boards_txt" "$board" build.f_cpu)
        core_dir=$folder/hardware/zorbel/cores/$(board_value "$boards_txt" "$board" build.core)
        max=$(board_value "$boards_txt" "$board" upload.maximum_size)
        flags=(-Os -Wall -Wextra -Werror -ffunction-sections -fdata-sections -mmcu="$mcu" -DF_CPU="$f_cpu"
               -DARDUINO="$version" -I"$core_dir")
        out=$work/$release/$board
        core=$out/core.a
        mkdir -p "$out/core"
        core_ok=1
        for source in "$core_dir"/*.c "$core_dir"/*.cpp; do
            compile "$out/core/$(basename "$source").o" "$source" "${flags[@]}" 2>"$out/core.log" ||
                { fail "$release $board: the core's $(basename "$source") does not compile: $(head -n 5 "$out/core.log")"; core_ok=0; }
        done
        [ "$core_ok" = 1 ] || continue
        avr-ar rcs "$core" "$out"/core/*.o
        for sketch in $sketches; do
            builds=$((builds + 1))
            relative=${sketch#"$folder/"}
            dir=$out/$builds
            if ! build_sketch "$sketch" "$dir"; then
                fail "$release $board: $relative does not build: $(head -n 5 "$dir/log")"
                continue
            fi
            size=$(avr-size "$dir/sketch.elf" | awk 'NR == 2 { print $1 + $2 }')
            [ "$size" -le "$max" ] || fail "$release $board: $relative takes $size bytes of flash, more than $max"
            if [ "$(basename "$sketch")" = WhichBoard.pde ] && [ "$mcu" != attiny85 ]; then
                runs=$((runs + 1))
                run_program "$dir" 1
                said=$(head -n 1 "$dir/serial.txt")
                [ "$said" = "Built for $name with Arduino $release" ] || fail "$release $board: WhichBoard said '$said'"
            fi
        done

        # The ATtiny85 sends its serial output by timing bits on a pin, which simavr does not show.
        [ "$mcu" = attiny85 ] && continue
        runs=$((runs + 1))
        if ! build_sketch "$work/CoreCheck.pde" "$out/check"; then
            fail "$release $board: the core check does not build: $(head -n 5 "$out/check/log")"
            continue
        fi
        run_program "$out/check" 9
        { read -r ms; read -r us; rest=$(cat); } <"$out/check/serial.txt"
        [ "${ms:-0}" -ge 250 ] 2>/dev/null && [ "$ms" -le 256 ] || fail "$release $board: millis() counted '$ms' in 250 ms"
        [ "${us:-0}" -ge 250000 ] 2>/dev/null && [ "$us" -le 256000 ] || fail "$release $board: micros() counted '$us' in 250 ms"
        [ "$(echo "$rest" | tr '\n' ' ')" = "-1234 3.142 FF 101 4294967295 x0 " ] ||
            fail "$release $board: the core printed '$(echo "$rest" | tr '\n' ' ')'"
    done
done

[ "$failures" = 0 ] && echo "Arduino 0022 and 1.0-beta4: $builds sketch builds for the Zorbel boards, $runs programs run"
exit $((failures > 0))
