#!/usr/bin/env python3
"""Draws the direct-message screens' own pictures: the two chat bubbles (40 x 31
points: a left cap of 23 or 16, a top cap of 14 and a one-point middle, so the
stretched bubble keeps its corners and tail), the unread and replied markers of
the conversation list and the reply button of the conversation's toolbar. Run
from anywhere; writes the PNG files (1x and @2x) next to this script. Uses only
the Python standard library and the drawing helpers of
resources/ui/generate_ui_images.py."""

import math
import os
import sys

sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "ui"))

from generate_ui_images import (  # noqa: E402
    layered,
    render,
    rounded_rect_distance,
    segment_distance,
    write_png,
)

W, H = 40, 31


def save(name, width, height, shade):
    for scale, suffix in ((1, ""), (2, "@2x")):
        w, h, rows = render(width, height, scale, shade)
        write_png(os.path.join(HERE, f"{name}{suffix}.png"), w, h, rows)


def triangle_distance(x, y, a, b, c):
    """Signed distance to a triangle (negative inside)."""
    d = min(segment_distance(x, y, *a, *b), segment_distance(x, y, *b, *c), segment_distance(x, y, *c, *a))

    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    s1, s2, s3 = side(a, b), side(b, c), side(c, a)
    inside = (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)
    return -d if inside else d


def bubble(fill, edge, tail_left):
    # Body from x 6 to 40 (mirrored: 0 to 34), corner radius 9; the tail points at
    # the avatar from the bottom cap (y 19 to 29.5, y down), so stretching never
    # reaches it.
    def shade(x, y):
        if not tail_left:
            x = W - x
        body = rounded_rect_distance(x, y, 6.0, 0.5, W - 0.5, H - 1.5, 9.0)
        tail = triangle_distance(x, y, (8.0, 18.0), (0.5, H - 1.5), (14.0, H - 1.5))
        d = min(body, tail)
        if d > 1.6:
            return None
        layers = [
            # A faint shadow under the bottom edge.
            (lambda *_: d < 1.5 and y > H - 1.6, (0.0, 0.0, 0.0, 0.12)),
            (lambda *_: d < 0.5, edge),
            (lambda *_: d < -0.5, fill),
            # A soft highlight along the top of the body.
            (lambda *_: body < -1.5 and y < 6.0, (1.0, 1.0, 1.0, 0.35)),
        ]
        return layered(x, y, layers)

    return shade


def unread_indicator(x, y):
    d = math.hypot(x - 5.0, y - 5.0)
    layers = [
        (lambda *_: d < 4.6, (0.16, 0.42, 0.78, 1.0)),
        (lambda *_: d < 3.7, (0.27, 0.58, 0.95, 1.0)),
        (lambda *_: math.hypot(x - 4.2, y - 3.8) < 1.4, (1.0, 1.0, 1.0, 0.55)),
    ]
    return layered(x, y, layers)


def reply_arrow(scale_x, scale_y, ox, oy, width):
    # A curved arrow bending back to the left: the head at the left, the shaft
    # curving down at the right.
    def inside(x, y):
        x = (x - ox) / scale_x
        y = (y - oy) / scale_y
        head = segment_distance(x, y, 1.0, 5.0, 5.0, 1.0) < width or \
            segment_distance(x, y, 1.0, 5.0, 5.0, 9.0) < width
        shaft = segment_distance(x, y, 1.0, 5.0, 7.0, 5.0) < width
        r = math.hypot(x - 7.0, y - 10.0)
        arc = abs(r - 5.0) < width and x >= 7.0 and y <= 10.0
        tail = segment_distance(x, y, 12.0, 10.0, 12.0, 12.0) < width
        return head or shaft or arc or tail
    return inside


def mini_reply(x, y):
    arrow = reply_arrow(0.8, 0.7, 0.5, 0.5, 1.1)
    return layered(x, y, [(lambda *_: arrow(x, y), (0.45, 0.47, 0.5, 1.0))])


def toolbar_reply(x, y):
    etch = reply_arrow(1.4, 1.1, 1.0, 2.0, 1.0)
    ink = reply_arrow(1.4, 1.1, 1.0, 1.0, 1.0)
    return layered(x, y, [
        (lambda *_: etch(x, y), (1.0, 1.0, 1.0, 0.8)),
        (lambda *_: ink(x, y), (0.27, 0.29, 0.31, 1.0)),
    ])


def main():
    save("Balloon_Blue", W, H, bubble((0.84, 0.92, 1.0, 1.0), (0.55, 0.69, 0.84, 1.0), True))
    save("Balloon_2", W, H, bubble((1.0, 1.0, 1.0, 1.0), (0.72, 0.73, 0.75, 1.0), False))
    save("unread-indicator", 10, 10, unread_indicator)
    save("mini-reply", 11, 10, mini_reply)
    save("toolbar-reply", 20, 18, toolbar_reply)


if __name__ == "__main__":
    main()
