#!/usr/bin/python3
"""Draws the pictures of the demo add-on's optional libraries into addon/libraries/<Lib>.png."""
# The libraries page shows each picture above the library's description, in a column 244
# pixels wide on the window's grey, so the pictures are at most 220 wide and are drawn on
# that grey. Needs python3-pil; run it with Debian's /usr/bin/python3. The PNGs are
# committed, so the build never runs this.

import math
import os
import random

from PIL import Image, ImageDraw

OUT_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "libraries"))
SS = 4  # drawn SS times larger and shrunk once, for smooth edges

PAGE_GREY = (192, 192, 192)
CARD = (246, 248, 251)
EDGE = (120, 132, 148)
INK = (38, 52, 70)
BLUE = (31, 95, 168)
LIGHT_BLUE = (120, 170, 230)
RED = (214, 64, 52)
AMBER = (236, 170, 40)
GREEN = (46, 160, 92)
CHIP = (44, 48, 56)


def canvas(w, h):
    image = Image.new("RGB", (w * SS, h * SS), PAGE_GREY)
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle([0, 0, w * SS - 1, h * SS - 1], radius=6 * SS, fill=CARD, outline=EDGE, width=SS)
    return image, draw


def save(image, name):
    w, h = image.size[0] // SS, image.size[1] // SS
    image.resize((w, h), Image.LANCZOS).save(os.path.join(OUT_DIR, name + ".png"), optimize=True)


def line(draw, points, colour, width):
    draw.line([(x * SS, y * SS) for x, y in points], fill=colour, width=int(width * SS), joint="curve")


def debouncer():
    """A push button, and its signal: bouncing at first, then one clean step."""
    image, draw = canvas(220, 64)
    draw.rounded_rectangle([12 * SS, 18 * SS, 52 * SS, 50 * SS], radius=4 * SS, fill=CHIP)
    draw.ellipse([22 * SS, 24 * SS, 42 * SS, 44 * SS], fill=RED, outline=INK, width=SS)
    low, high = 48, 16
    bouncy = [(64, low), (90, low), (90, high), (94, high), (94, low), (97, low), (97, high), (100, high),
              (100, low), (102, low), (102, high), (206, high)]
    line(draw, bouncy, LIGHT_BLUE, 2)
    line(draw, [(64, low + 4), (112, low + 4), (112, high + 4), (206, high + 4)], BLUE, 3)
    save(image, "Debouncer")


def pulse():
    """A lit LED beside its blink rhythm: groups of two flashes."""
    image, draw = canvas(160, 24)
    draw.ellipse([6 * SS, 4 * SS, 22 * SS, 20 * SS], fill=AMBER, outline=INK, width=SS)
    points, x = [(30, 19)], 30
    for group in range(3):
        for flash in range(2):
            points += [(x + 4, 19), (x + 4, 5), (x + 10, 5), (x + 10, 19)]
            x += 12
        x += 16
    points.append((154, 19))
    line(draw, points, BLUE, 2)
    save(image, "Pulse")


def interval():
    """A clock face whose marks stand for the periods that come due."""
    image, draw = canvas(128, 110)
    cx, cy, r = 64, 55, 44
    draw.ellipse([(cx - r) * SS, (cy - r) * SS, (cx + r) * SS, (cy + r) * SS], fill=(255, 255, 255),
                 outline=INK, width=3 * SS)
    for mark in range(12):
        a = mark * math.pi / 6
        inner = r - (9 if mark % 3 == 0 else 5)
        line(draw, [(cx + inner * math.sin(a), cy - inner * math.cos(a)),
                    (cx + (r - 3) * math.sin(a), cy - (r - 3) * math.cos(a))], INK, 2)
    draw.pieslice([(cx - r + 12) * SS, (cy - r + 12) * SS, (cx + r - 12) * SS, (cy + r - 12) * SS], -90, 0,
                  fill=LIGHT_BLUE)
    line(draw, [(cx, cy), (cx, cy - r + 14)], BLUE, 3)
    line(draw, [(cx, cy), (cx + r - 18, cy)], RED, 3)
    draw.ellipse([(cx - 4) * SS, (cy - 4) * SS, (cx + 4) * SS, (cy + 4) * SS], fill=INK)
    save(image, "Interval")


def smoother():
    """Noisy readings, and their moving average drawn through them."""
    image, draw = canvas(200, 80)
    rng = random.Random(5)  # fixed, so a rerun draws the same picture
    raw = [40 + 22 * math.sin(i / 9.0) + rng.uniform(-13, 13) for i in range(90)]
    mean = [sum(raw[max(0, i - 7):i + 1]) / len(raw[max(0, i - 7):i + 1]) for i in range(len(raw))]
    line(draw, [(10 + i * 2, v) for i, v in enumerate(raw)], LIGHT_BLUE, 1.5)
    line(draw, [(10 + i * 2, v) for i, v in enumerate(mean)], BLUE, 3)
    save(image, "Smoother")


def shift_chain():
    """Three chained shift registers, each with its row of outputs, some of them lit."""
    image, draw = canvas(220, 36)
    lit = "10110010" "01101100" "11000101"
    for chip in range(3):
        x = 10 + chip * 70
        draw.rectangle([x * SS, 5 * SS, (x + 56) * SS, 15 * SS], fill=CHIP)
        draw.ellipse([(x + 2) * SS, 8 * SS, (x + 6) * SS, 12 * SS], fill=(90, 96, 108))
        for out in range(8):
            ox = x + 3 + out * 7
            colour = GREEN if lit[chip * 8 + out] == "1" else (170, 178, 190)
            line(draw, [(ox + 2, 15), (ox + 2, 22)], EDGE, 1)
            draw.ellipse([ox * SS, 22 * SS, (ox + 5) * SS, 29 * SS], fill=colour, outline=INK, width=SS // 2)
        if chip < 2:
            line(draw, [(x + 56, 10), (x + 70, 10)], BLUE, 2)
    save(image, "ShiftChain")


def morse_beacon():
    """A beacon lamp sending "SOS": its dots and dashes run off to the right."""
    image, draw = canvas(200, 40)
    draw.rectangle([14 * SS, 26 * SS, 30 * SS, 34 * SS], fill=CHIP)
    draw.ellipse([10 * SS, 6 * SS, 34 * SS, 30 * SS], fill=AMBER, outline=INK, width=SS)
    for ray in range(3):
        y = 10 + ray * 7
        line(draw, [(38, y), (46, y)], AMBER, 2)
    x = 54
    for symbol in "... --- ...":
        if symbol == ".":
            draw.ellipse([x * SS, 16 * SS, (x + 6) * SS, 22 * SS], fill=BLUE)
            x += 10
        elif symbol == "-":
            draw.rounded_rectangle([x * SS, 16 * SS, (x + 16) * SS, 22 * SS], radius=3 * SS, fill=BLUE)
            x += 20
        else:
            x += 8
    save(image, "MorseBeacon")


def crc8():
    """A message of bytes followed by its checksum byte, which the check finds right."""
    image, draw = canvas(200, 44)
    for i in range(6):
        x = 10 + i * 24
        draw.rounded_rectangle([x * SS, 12 * SS, (x + 20) * SS, 32 * SS], radius=3 * SS, fill=(255, 255, 255),
                               outline=EDGE, width=SS)
        for bit in range(3):
            on = (i * 5 + bit * 3) % 4 != 0
            line(draw, [(x + 5, 17 + bit * 5), (x + 15 if on else x + 10, 17 + bit * 5)], INK, 1.5)
    x = 10 + 6 * 24 + 4
    draw.rounded_rectangle([x * SS, 12 * SS, (x + 22) * SS, 32 * SS], radius=3 * SS, fill=BLUE)
    line(draw, [(x + 5, 22), (x + 10, 27), (x + 18, 16)], (255, 255, 255), 2.5)
    save(image, "Crc8")


def byte_queue():
    """Bytes going into a row of cells at one end and leaving it at the other, in their order."""
    image, draw = canvas(200, 40)
    for cell in range(8):
        x = 36 + cell * 16
        filled = 2 <= cell <= 6
        draw.rectangle([x * SS, 10 * SS, (x + 14) * SS, 30 * SS], fill=LIGHT_BLUE if filled else (255, 255, 255),
                       outline=EDGE, width=SS)
    line(draw, [(8, 20), (30, 20)], GREEN, 3)
    draw.polygon([(30 * SS, 14 * SS), (36 * SS, 20 * SS), (30 * SS, 26 * SS)], fill=GREEN)
    line(draw, [(166, 20), (186, 20)], RED, 3)
    draw.polygon([(186 * SS, 14 * SS), (192 * SS, 20 * SS), (186 * SS, 26 * SS)], fill=RED)
    save(image, "ByteQueue")


if __name__ == "__main__":
    debouncer()
    pulse()
    interval()
    smoother()
    shift_chain()
    morse_beacon()
    crc8()
    byte_queue()
