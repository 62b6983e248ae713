#!/usr/bin/env python3
"""Draws the shell's own pictures: the side bar's two strips and its compose
and menu buttons, the selected-row fill, the glow mark and the seven row
icons (shapes only: the side bar colours them). Run from anywhere; writes the
PNG files (1x and @2x) next to this script. Uses only the Python standard
library and the drawing helpers of resources/ui/generate_ui_images.py."""

import math
import os
import sys

sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "ui"))

from generate_ui_images import (  # noqa: E402
    layered,
    render,
    rounded_rect_distance,
    segment_distance,
    write_png,
)


def save(name, width, height, shade):
    for scale, suffix in ((1, ""), (2, "@2x")):
        w, h, rows = render(width, height, scale, shade)
        write_png(os.path.join(HERE, f"{name}{suffix}.png"), w, h, rows)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


SLATE_TOP = (62 / 255, 67 / 255, 75 / 255, 1.0)
SLATE_BOTTOM = (46 / 255, 50 / 255, 57 / 255, 1.0)
LIGHT = (0.86, 0.88, 0.91, 1.0)
DARK_EDGE = (0.0, 0.0, 0.0, 0.55)


def strip(top_line, bottom_line):
    # A 76 x 23 slate band, opaque, with a lit right edge as the main window's strip has.
    def shade(x, y):
        c = mix(SLATE_TOP, SLATE_BOTTOM, y / 23.0)
        if top_line and y < 1.0:
            c = mix(c, (1.0, 1.0, 1.0, 1.0), 0.10)
        if bottom_line and y > 22.0:
            c = mix(c, (0.0, 0.0, 0.0, 1.0), 0.35)
        if x > 75.0:
            c = mix(c, (1.0, 1.0, 1.0, 1.0), 0.11)
        return c
    return shade


def compose_button(x, y):
    # A pencil leaning to the right, light on the slate strip, etched by a dark line below.
    def pencil(x, y):
        body = segment_distance(x, y, 10.5, 16.5, 18.5, 8.5)
        tip = segment_distance(x, y, 9.2, 17.8, 10.5, 16.5)
        return body < 1.9, tip < 1.0
    def inside(dy):
        return lambda x, y: any(pencil(x, y - dy))
    base = segment_distance(x, y, 8.0, 19.0, 21.0, 19.0) < 0.6
    return layered(x, y, [
        (inside(-1.0), DARK_EDGE),
        (lambda x, y: base, (LIGHT[0], LIGHT[1], LIGHT[2], 0.55)),
        (inside(0.0), LIGHT),
    ])


def dropdown_button(x, y):
    # A small gear-like wheel with a down-pointing triangle beside it.
    cx, cy = 12.0, 11.5
    d = math.hypot(x - cx, y - cy)
    angle = math.atan2(y - cy, x - cx)
    outer = 5.2 + 1.1 * (1 if math.cos(angle * 8) > 0.2 else 0)
    wheel = d < outer and d > 2.0
    def triangle(x, y):
        return 19.0 <= x <= 24.0 and y >= 10.0 and (y - 10.0) <= 2.5 - abs(x - 21.5)
    return layered(x, y, [
        (lambda x, y: (math.hypot(x - cx, y + 1 - cy) < outer and math.hypot(x - cx, y + 1 - cy) > 2.0)
         or triangle(x, y + 1), DARK_EDGE),
        (lambda x, y: wheel or triangle(x, y), LIGHT),
    ])


def selected_background(x, y):
    # The lit fill of the selected row's icon: white at the top to a bright blue at the bottom.
    t = y / 28.0
    return mix((0.97, 0.99, 1.0, 1.0), (0.36, 0.74, 0.98, 1.0), t ** 1.3)


def glow_mark(x, y):
    # A soft blue dot, a little lighter in its middle.
    d = math.hypot((x - 5.0) / 4.6, (y - 6.0) / 5.2)
    if d >= 1.0:
        return None
    core = max(0.0, 1.0 - d / 0.4)
    c = mix((81 / 255, 216 / 255, 251 / 255), (0.75, 0.95, 1.0), 0.5 * core)
    return c + (min(1.0, 1.6 * (1.0 - d)) ** 1.2,)


# --- Row icons, 28 x 28 points, black shapes (only their alpha is used).
INK = (0.0, 0.0, 0.0, 1.0)


def shape(test):
    return lambda x, y: INK if test(x, y) else None


def home(x, y):
    roof = (y >= 4.0 and y <= 14.0 and abs(x - 14.0) <= (y - 4.0) * 1.1 + 1.2)
    body = 7.0 <= x <= 21.0 and 13.0 <= y <= 24.0
    door = 12.0 <= x <= 16.0 and 17.5 <= y <= 24.0
    return (roof or body) and not door


def at_sign(x, y):
    d = math.hypot(x - 14.0, y - 14.0)
    inner = abs(math.hypot(x - 14.0, y - 14.0) - 4.2) < 1.6
    ring = abs(d - 10.0) < 1.6 and not (x > 17.0 and 13.0 < y < 19.0)
    stem = segment_distance(x, y, 18.2, 10.0, 18.2, 16.5) < 1.6
    hook = abs(math.hypot(x - 21.2, y - 16.5) - 3.0) < 1.5 and y > 16.5
    return inner or ring or stem or hook


def bubble(x, y):
    body = rounded_rect_distance(x, y, 3.0, 5.0, 25.0, 20.0, 5.0) < 0
    tail = y >= 19.0 and y <= 25.0 and x >= 7.0 and x <= 7.0 + (25.0 - y) * 1.0
    return body or tail


def envelope(x, y):
    box = rounded_rect_distance(x, y, 3.0, 7.0, 25.0, 22.0, 1.5)
    frame = box < 0 and box > -1.8
    flap = min(segment_distance(x, y, 4.0, 8.0, 14.0, 15.5), segment_distance(x, y, 14.0, 15.5, 24.0, 8.0)) < 1.0
    return frame or (flap and box < 0)


def list_lines(x, y):
    for row in (8.0, 14.0, 20.0):
        if math.hypot(x - 6.0, y - row) < 1.9:
            return True
        if segment_distance(x, y, 10.5, row, 23.0, row) < 1.3:
            return True
    return False


def person(x, y):
    head = math.hypot(x - 14.0, y - 9.5) < 5.0
    shoulders = y >= 16.0 and y <= 25.0 and ((x - 14.0) / 9.5) ** 2 + ((y - 25.0) / 9.0) ** 2 < 1.0
    return head or shoulders


def magnifier(x, y):
    ring = abs(math.hypot(x - 12.0, y - 12.0) - 7.0) < 1.8
    handle = segment_distance(x, y, 17.5, 17.5, 23.5, 23.5) < 2.2
    return ring or handle


def main():
    save("sidebar-top", 76, 23, strip(True, True))
    save("sidebar-bottom", 76, 23, strip(True, False))
    save("sidebar-compose", 29, 23, compose_button)
    save("sidebar-dropdown", 29, 23, dropdown_button)
    save("TabBarItemSelectedBackground", 28, 28, selected_background)
    save("TabBarGlow", 10, 12, glow_mark)
    for name, test in (("tweet", home), ("at", at_sign), ("comment", bubble), ("messages", envelope),
                       ("lists", list_lines), ("person", person), ("magnifying-glass", magnifier)):
        save(name, 28, 28, shape(test))


if __name__ == "__main__":
    main()
