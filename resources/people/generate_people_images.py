#!/usr/bin/env python3
"""Draws the people screens' own pictures: the user screen's tab icons (shapes
only: the tab bar tints them), the follow button's four backgrounds, the
verification badges and the profile's action icon. Run from anywhere; writes
the PNG files (1x and @2x) next to this script. Uses only the Python standard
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

INK = (0.0, 0.0, 0.0, 1.0)


def save(name, width, height, shade):
    for scale, suffix in ((1, ""), (2, "@2x")):
        w, h, rows = render(width, height, scale, shade)
        write_png(os.path.join(HERE, f"{name}{suffix}.png"), w, h, rows)


def shape(test):
    return lambda x, y: INK if test(x, y) else None


def clock(x, y):
    d = math.hypot(x - 12.0, y - 12.0)
    ring = abs(d - 9.0) < 1.6
    hour = segment_distance(x, y, 12.0, 12.0, 12.0, 6.5) < 1.3
    minute = segment_distance(x, y, 12.0, 12.0, 16.5, 12.0) < 1.3
    return ring or hour or minute


def person_at(x, y, cx, scale=1.0):
    head = math.hypot(x - cx, y - 8.0) < 4.0 * scale
    body = y >= 13.5 and y <= 21.0 and ((x - cx) / (7.5 * scale)) ** 2 + ((y - 21.0) / 7.5) ** 2 < 1.0
    return head or body


def followers(x, y):
    # Two people side by side.
    return person_at(x, y, 8.5, 0.85) or person_at(x, y, 16.0, 0.95)


def following(x, y):
    # One person and an arrow pointing away from them.
    arrow = segment_distance(x, y, 14.0, 12.0, 22.0, 12.0) < 1.2 or \
        segment_distance(x, y, 22.0, 12.0, 18.5, 8.5) < 1.2 or \
        segment_distance(x, y, 22.0, 12.0, 18.5, 15.5) < 1.2
    return person_at(x, y, 8.0, 0.95) or arrow


def star(x, y):
    cx, cy = 12.0, 12.5
    a = math.atan2(y - cy, x - cx) + math.pi / 2
    r = math.hypot(x - cx, y - cy)
    k = (a % (2 * math.pi / 5)) / (2 * math.pi / 5)
    edge = 4.3 + (9.5 - 4.3) * abs(1.0 - 2.0 * k)
    return r < edge


def toolbar_button(top, bottom, outline):
    # A rounded face with an outline and a light lower edge, 13 x 24 points,
    # stretched with a left cap of 6 and a top cap of 12.
    def shade(x, y):
        d = rounded_rect_distance(x, y, 0.5, 0.5, 12.5, 22.5, 4.0)
        below = rounded_rect_distance(x, y, 0.5, 1.5, 12.5, 23.5, 4.0)
        t = min(1.0, max(0.0, (y - 0.5) / 22.0))
        c = tuple(a + (b - a) * t for a, b in zip(top, bottom)) + (1.0,)
        return layered(x, y, [
            (lambda x, y: below < 0.5 and d >= -0.5, (1.0, 1.0, 1.0, 0.6)),
            (lambda x, y: d < 0.5, outline + (1.0,)),
            (lambda x, y: d < -0.5, c),
        ])
    return shade


def badge(fill):
    # A round seal with a white tick.
    def shade(x, y):
        disc = math.hypot(x - 6.5, y - 6.5) < 6.0
        tick = min(segment_distance(x, y, 3.6, 6.8, 5.6, 8.8), segment_distance(x, y, 5.6, 8.8, 9.4, 4.4)) < 1.0
        return layered(x, y, [
            (lambda x, y: disc, fill + (1.0,)),
            (lambda x, y: disc and tick, (1.0, 1.0, 1.0, 1.0)),
        ])
    return shade


def action(x, y):
    # A gear-like cog: the options of the user.
    cx, cy = 9.0, 9.0
    r = math.hypot(x - cx, y - cy)
    a = math.atan2(y - cy, x - cx)
    teeth = 6.8 if (math.cos(a * 8) > 0.2) else 5.6
    if r < teeth and r > 2.4:
        return (0.35, 0.35, 0.35, 1.0)
    return None


def main():
    save("clock", 24, 24, shape(clock))
    save("followers", 24, 24, shape(followers))
    save("following", 24, 24, shape(following))
    save("startab", 24, 24, shape(star))
    save("toolbar-button-normal", 13, 24, toolbar_button((0.98, 0.98, 0.98), (0.85, 0.85, 0.85), (0.55, 0.55, 0.55)))
    save("toolbar-button-hover", 13, 24, toolbar_button((1.0, 1.0, 1.0), (0.91, 0.91, 0.91), (0.50, 0.50, 0.50)))
    save("toolbar-button-selected", 13, 24, toolbar_button((0.38, 0.65, 0.95), (0.18, 0.47, 0.85), (0.12, 0.33, 0.66)))
    save("toolbar-button-highlighted", 13, 24,
         toolbar_button((0.15, 0.40, 0.75), (0.22, 0.52, 0.88), (0.08, 0.25, 0.55)))
    save("verified", 13, 13, badge((0.95, 0.62, 0.10)))
    save("daren", 13, 13, badge((0.85, 0.25, 0.25)))
    save("action", 18, 18, action)


if __name__ == "__main__":
    main()
