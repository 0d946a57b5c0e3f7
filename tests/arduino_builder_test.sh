#!/usr/bin/env bash
# The demo add-on end to end on a copy of Debian's Arduino 1.8.19: `vantorix_cli install`, then
# Debian's arduino-builder compiles the installed sketches the way the 1.8.19 editor calls it:
# with no optional library every installed example for every Zorbel board, and each library's
# examples with that library alone; on simavr, WhichBoard tells each board and menu choice, and a
# sketch of the test's own checks what the libraries compute.
# Usage: arduino_builder_test.sh <copy-arduino script> <vantorix_cli> <payload list>
set -u
copy_arduino=$1
cli=$2
list=$3
src=/usr/share/arduino
source "$(dirname "$0")/support/cli_checks.sh"
skip_without "$src/lib/pde.jar" /usr/bin/arduino-builder /usr/bin/avr-gcc /usr/bin/java /usr/bin/simavr
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
addon=$(dirname "$list")

# The source file of a payload entry, or nothing.
payload_source() {
    local source
    source=$(awk -F'\t' -v name="$1" '$1 == name { print $2; exit }' "$list")
    [ -n "$source" ] && echo "$addon/$source"
}

# build <folder> <fqbn> <sketch file> <build folder>: arduino-builder as the 1.8.19 editor runs
# it, the folder's libraries/ being the editor's own libraries. Leaves its output in <build folder>.log.
build() {
    local folder=$1 fqbn=$2 sketch=$3 out=$4
    mkdir -p "$out"
    arduino-builder -compile -hardware "$folder/hardware" -tools "$folder/hardware/tools/avr" \
        -built-in-libraries "$folder/libraries" -build-cache "$work/core-cache" -fqbn "$fqbn" \
        -build-path "$out" -prefs compiler.cpp.extra_flags=-DDECIMAL_DIG=__DECIMAL_DIG__ \
        -warnings all "$sketch" >"$out.log" 2>&1
}

# run_program <build folder> <chip> <clock> <lines>: runs the build's program on simavr until its
# serial port has sent that many lines (at most 60 s), into <build folder>/serial.txt.
run_program() {
    local elf pid waited=0
    elf=$(ls "$1"/*.elf 2>/dev/null | head -n 1)
    [ -n "$elf" ] || return 1
    # The file must exist before the first count: a count of a missing file ends the wait at once.
    : >"$1/simavr.txt"
    simavr -m "$2" -f "$3" "$elf" >/dev/null 2>"$1/simavr.txt" &
    pid=$!
    while [ "$(grep -c '\.\.$' "$1/simavr.txt")" -lt "$4" ] && [ "$waited" -lt 600 ] && kill -0 "$pid" 2>/dev/null; do
        sleep 0.1
        waited=$((waited + 1))
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    # simavr shows each line coloured, its CR LF as "..".
    sed 's/\x1b\[[0-9;]*m//g' "$1/simavr.txt" | sed -n 's/\.\.$//p' >"$1/serial.txt"
}

mkdir -p "$work/core-cache"
arduino=$work/arduino
"$copy_arduino" "$src" "$arduino" || { echo "FAIL: copy-arduino failed"; exit 1; }

# A stale core file of an earlier add-on, which the payload's deletion marker removes.
stale=$arduino/hardware/zorbel/avr/cores/zorbel/wiring_shift.c
mkdir -p "$(dirname "$stale")"
echo 'void shiftOut(void) {}' >"$stale"

"$cli" install "$arduino" --libraries=all >"$work/install.log" 2>&1 || {
    fail "vantorix_cli install failed: $(cat "$work/install.log")"
}
[ ! -e "$stale" ] || fail "the stale core file is still there"
[ "$("$cli" detect "$arduino")" = 1.8.19 ] || fail "the installed folder is no longer recognised as 1.8.19"

# Placed files are the payload's bytes.
while IFS=$'\t' read -r entry installed; do
    source=$(payload_source "$entry")
    [ -n "$source" ] || { fail "no payload entry $entry"; continue; }
    cmp -s "$source" "$arduino/$installed" || fail "$installed is not the payload's $entry"
done <<'EOF'
zorbel.exe	hardware/tools/zorbel/bin/zorbel.exe
volcraft.exe	hardware/tools/zorbel/bin/volcraft.exe
1.8.19/keywords.txt	lib/keywords.txt
1.8.19/ZorbelBoards.java	src/ZorbelBoards.java
1.8.19/boards.txt	hardware/zorbel/avr/boards.txt
1.8.19/libraries/ZorbelBoard/src/ZorbelBoard.h	libraries/ZorbelBoard/src/ZorbelBoard.h
libraries/MorseBeacon/.development	libraries/MorseBeacon/.development
EOF

# The keyword list stays complete: every word the release colours is still there.
awk -F'\t' '$1 !~ /^#/ && $2 != "" { print $1 }' "$src/lib/keywords.txt" | sort -u >"$work/release-words"
awk -F'\t' '$1 !~ /^#/ && $2 != "" { print $1 }' "$arduino/lib/keywords.txt" | sort -u >"$work/our-words"
missing=$(comm -23 "$work/release-words" "$work/our-words" | tr '\n' ' ')
[ -z "$missing" ] || fail "the installed keyword list lacks: $missing"

# The editor's jar is intact, holds the add-on's classes, and they run against the board list.
unzip -tq "$arduino/lib/pde.jar" >/dev/null 2>&1 || fail "unzip -t rejects the patched lib/pde.jar"
boards=$(java -cp "$arduino/lib/pde.jar" vantorix.addon.ZorbelBoards "$arduino" 2>&1 | tr '\t\n' ': ')
[ "$boards" = "zorbel_one:Zorbel One zorbel_mini:Zorbel Mini zorbel_classic:Zorbel Classic " ] ||
    fail "the jar's ZorbelBoards lists '$boards'"

# Each board, and each menu, reaches the program: run on a simulated chip, WhichBoard tells the
# board, the USB type, the keyboard layout and the CPU speed it was built for.
which_board=$arduino/libraries/ZorbelBoard/examples/WhichBoard/WhichBoard.ino
while IFS='|' read -r fqbn chip expected; do
    out=$work/board/${fqbn//[:,=]/_}
    if ! build "$arduino" "$fqbn" "$which_board" "$out"; then
        fail "WhichBoard does not build for $fqbn: $(tail -n 5 "$out.log")"
        continue
    fi
    clock=$(echo "$expected" | sed -n 's/.*CPU speed: \([0-9]*\) MHz.*/\1000000/p')
    run_program "$out" "$chip" "$clock" 4
    said=$(head -n 4 "$out/serial.txt" | tr '\n' '|')
    [ "$said" = "$expected" ] || fail "$fqbn: WhichBoard said '$said', not '$expected'"
done <<'EOF'
zorbel:avr:zorbel_one|atmega328p|Built for Zorbel One with Arduino 1.8.19|USB type: Serial|keyboard layout: US English|CPU speed: 16 MHz|
zorbel:avr:zorbel_mini|atmega168|Built for Zorbel Mini with Arduino 1.8.19|USB type: Serial|keyboard layout: US English|CPU speed: 8 MHz|
zorbel:avr:zorbel_classic|atmega8|Built for Zorbel Classic with Arduino 1.8.19|USB type: Serial|keyboard layout: US English|CPU speed: 16 MHz|
zorbel:avr:zorbel_one:usb=keyboard,speed=8,keys=fr|atmega328p|Built for Zorbel One with Arduino 1.8.19|USB type: Keyboard + Serial|keyboard layout: French|CPU speed: 8 MHz|
zorbel:avr:zorbel_mini:usb=serial,speed=16,keys=de|atmega168|Built for Zorbel Mini with Arduino 1.8.19|USB type: Serial|keyboard layout: German|CPU speed: 16 MHz|
EOF

# The optional libraries do what they promise, on a simulated Zorbel One: the test's own sketch
# prints what they give, then the chip sleeps with interrupts off, which ends simavr.
mkdir -p "$work/LibraryCheck"
cat >"$work/LibraryCheck/LibraryCheck.ino" <<'EOF'
#include <avr/sleep.h>
#include <util/delay.h>
#include <ByteQueue.h>
#include <Crc8.h>
#include <Debouncer.h>
#include <Interval.h>
#include <MorseBeacon.h>
#include <Pulse.h>
#include <Smoother.h>

// Calls update() every 10 ms for ms milliseconds.
void run_debouncer(Debouncer &button, unsigned int ms)
{
    for (unsigned int t = 0; t < ms; t += 10) {
        _delay_ms(10);
        if (button.update())
            Serial.print(button.fell() ? 'F' : button.rose() ? 'R' : '?');
    }
}

void setup()
{
    Serial.begin(9600);

    const uint8_t check[] = "123456789";
    Serial.println(Crc8::of(check, 9), HEX);
    Crc8 whole;
    whole.add(check, 9);
    whole.add(whole.value());
    Serial.println(whole.value());

    Smoother four(4);
    four.add(1);
    four.add(2);
    Serial.println(four.value());
    four.add(10);
    four.add(20);
    four.add(30);
    Serial.println(four.value());
    Smoother two(2);
    two.add(-3);
    two.add(-4);
    Serial.println(two.value());

    ByteQueue queue;
    int pushed = 0;
    while (queue.push((uint8_t)pushed))
        pushed++;
    Serial.println(pushed);
    Serial.print(queue.pop());
    Serial.print(' ');
    queue.push(200);
    while (queue.size() > 1)
        queue.pop();
    Serial.print(queue.pop());
    Serial.print(' ');
    Serial.println(queue.pop());

    Interval every(100);
    every.restart();
    int due = 0;
    for (int i = 0; i < 35; i++) {
        _delay_ms(10);
        if (every.due())
            due++;
    }
    Serial.println(due);

    // The pin driven as an output reads back its own level: presses without a button.
    Debouncer button(2);
    button.begin();
    pinMode(2, OUTPUT);
    digitalWrite(2, LOW);
    run_debouncer(button, 60);
    for (int bounce = 0; bounce < 3; bounce++) {
        digitalWrite(2, HIGH);
        _delay_ms(5);
        digitalWrite(2, LOW);
        _delay_ms(5);
    }
    digitalWrite(2, HIGH);
    run_debouncer(button, 60);
    Serial.println();

    Pulse led(13);
    led.begin();
    led.blink(60, 140, 2, 740);
    const unsigned int at[] = {30, 100, 230, 300, 900, 1030};
    unsigned long start = millis();
    for (uint8_t i = 0; i < 6; i++) {
        while (millis() - start < at[i]) {
            led.update();
            _delay_ms(1);
        }
        Serial.print(led.lit() ? '1' : '0');
    }
    Serial.println();

    MorseBeacon beacon(12, 10);
    beacon.begin();
    start = millis();
    beacon.send("SOS");
    Serial.println((millis() - start + 5) / 10);

    Serial.flush();
    cli();
    sleep_enable();
    sleep_cpu();
}

void loop()
{
}
EOF
if build "$arduino" zorbel:avr:zorbel_one "$work/LibraryCheck/LibraryCheck.ino" "$work/check"; then
    run_program "$work/check" atmega328p 16000000 11
    said=$(tr '\n' '|' <"$work/check/serial.txt")
    # CRC-8 of "123456789", and of it with its CRC; means rounded; a full queue, its order and
    # its end; periods due in 350 ms; one press and one release through three bounces; the LED's
    # rhythm at six moments; "SOS" in 10 ms units.
    [ "$said" = "A1|0|2|16|-4|64|0 200 -1|3|FR|101001|30|" ] || fail "the library check printed '$said'"
else
    fail "the library check does not build: $(tail -n 5 "$work/check.log")"
fi

# Installing again replaces the add-on's board lines instead of adding a second set, and the
# boards still build.
"$cli" install "$arduino" --libraries=all >"$work/install2.log" 2>&1 || fail "the second install failed: $(cat "$work/install2.log")"
twice=$(grep '^zorbel' "$arduino/hardware/zorbel/avr/boards.txt" | sort | uniq -d | head -n 3 | tr '\n' ' ')
[ -z "$twice" ] || fail "board lines twice after a second install: $twice"
build "$arduino" zorbel:avr:zorbel_mini "$which_board" "$work/again" || fail "WhichBoard does not build after a second install"

# build_all <folder> <label> <fqbn...>: every sketch installed below the add-on's examples and the
# libraries builds for each board, without a warning from the add-on's own files.
sketches=0
build_all() {
    local folder=$1 label=$2 sketch relative fqbn out
    shift 2
    while IFS= read -r -d '' sketch; do
        relative=${sketch#"$folder/"}
        for fqbn in "$@"; do
            sketches=$((sketches + 1))
            out=$work/build/$sketches
            if ! build "$folder" "$fqbn" "$sketch" "$out"; then
                fail "$label: $relative does not build for $fqbn: $(grep -m 3 -e error -e 'No such' "$out.log")"
                continue
            fi
            warnings=$(grep "warning:" "$out.log" | grep -F -e "$folder/examples/" -e "$folder/libraries/" | head -n 3)
            [ -z "$warnings" ] || fail "$label: $relative builds with warnings for $fqbn: $warnings"
        done
    done < <(find "$folder/examples/Zorbel" "$folder/libraries" \( -name '*.ino' -o -name '*.pde' \) -print0 | sort -z)
}

# With no optional library, every example installed builds for every Zorbel board.
bare=$work/bare
"$copy_arduino" "$src" "$bare" || fail "the second copy-arduino failed"
"$cli" install "$bare" --libraries=none >/dev/null 2>&1 || fail "vantorix_cli install --libraries=none failed"
boards=$(sed -n 's/^\([A-Za-z0-9_]*\)\.name=.*/zorbel:avr:\1/p' "$bare/hardware/zorbel/avr/boards.txt")
[ "$(echo "$boards" | wc -l)" -ge 3 ] || fail "the installed board list names the boards: $boards"
[ ! -e "$bare/libraries/Debouncer" ] || fail "--libraries=none installed Debouncer"
before=$sketches
# shellcheck disable=SC2086
build_all "$bare" "--libraries=none" $boards
[ $((sketches - before)) -ge 18 ] || fail "only $((sketches - before)) builds with no optional library"

# Each optional library alone: its examples build with it, in a folder put back between them.
for library in $(awk -F'\t' '$1 ~ /^libraries\/[^/]*\// { split($1, p, "/"); print p[2] }' "$list" | uniq); do
    "$cli" uninstall "$bare" >/dev/null 2>&1 || fail "uninstall before $library failed"
    "$cli" install "$bare" --libraries="$library" >/dev/null 2>&1 || { fail "install of $library alone failed"; continue; }
    [ -n "$(find "$bare/libraries/$library/examples" \( -name '*.ino' -o -name '*.pde' \) 2>/dev/null)" ] ||
        fail "the library $library has no example installed"
    while IFS= read -r -d '' sketch; do
        sketches=$((sketches + 1))
        out=$work/build/$sketches
        build "$bare" zorbel:avr:zorbel_one "$sketch" "$out" ||
            fail "${sketch#"$bare/"} does not build with $library alone: $(grep -m 3 -e error -e 'No such' "$out.log")"
    done < <(find "$bare/libraries/$library/examples" \( -name '*.ino' -o -name '*.pde' \) -print0 | sort -z)
done

[ "$failures" = 0 ] && echo "arduino-builder: $sketches builds of installed sketches, 5 board choices and the libraries run"
exit $((failures > 0))
