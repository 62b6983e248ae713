#!/usr/bin/env python3
"""Draws the interface layer's own pictures: the column-edge shadow, the
cursor pictures, the toolbar's back arrow and its button backgrounds, the
success tick of the HUD and the shadow strips of an opened row preview. Run
from anywhere; writes the PNG files (1x and @2x) next to
this script. Uses only the Python standard library."""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SUB = 4  # samples per pixel along each axis


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples, 0..255, top row first."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def over(dst, src):
    """Source-over of straight-alpha colours (floats 0..1)."""
    sr, sg, sb, sa = src
    dr, dg, db, da = dst
    a = sa + da * (1 - sa)
    if a <= 0:
        return (0.0, 0.0, 0.0, 0.0)
    return tuple((s * sa + d * da * (1 - sa)) / a for s, d in ((sr, dr), (sg, dg), (sb, db))) + (a,)


def render(width, height, scale, shade):
    """shade(x, y) -> straight-alpha colour at a point (points, y down), or None."""
    w, h = width * scale, height * scale
    rows = []
    for py in range(h):
        row = []
        for px in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUB):
                for sx in range(SUB):
                    x = (px + (sx + 0.5) / SUB) / scale
                    y = (py + (sy + 0.5) / SUB) / scale
                    c = shade(x, y) or (0.0, 0.0, 0.0, 0.0)
                    # Average premultiplied.
                    acc[0] += c[0] * c[3]
                    acc[1] += c[1] * c[3]
                    acc[2] += c[2] * c[3]
                    acc[3] += c[3]
            n = SUB * SUB
            a = acc[3] / n
            if a > 0:
                col = tuple(int(round(min(1.0, v / acc[3]) * 255)) for v in acc[:3])
            else:
                col = (0, 0, 0)
            row.append(col + (int(round(a * 255)),))
        rows.append(row)
    return w, h, rows


def save(name, width, height, shade):
    for scale, suffix in ((1, ""), (2, "@2x")):
        w, h, rows = render(width, height, scale, shade)
        write_png(os.path.join(HERE, f"{name}{suffix}.png"), w, h, rows)


def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def layered(x, y, layers):
    colour = (0.0, 0.0, 0.0, 0.0)
    hit = False
    for inside, c in layers:
        if inside(x, y):
            colour = over(colour, c)
            hit = True
    return colour if hit else None


BLACK = (0.1, 0.1, 0.1, 1.0)
WHITE = (1.0, 1.0, 1.0, 1.0)


def column_shadow(x, y):
    # Darkest at the right edge, where the column begins, fading out to the left.
    t = x / 112.0
    return (0.0, 0.0, 0.0, 0.30 * t ** 2.4)


def zoom(x, y):
    # A magnifying glass whose lens centre is the hot spot (9, 9), with a plus.
    cx, cy, r = 9.0, 9.0, 6.0
    ring = abs(math.hypot(x - cx, y - cy) - r)
    handle = segment_distance(x, y, 13.6, 13.6, 20.5, 20.5)
    plus = min(segment_distance(x, y, 6.5, 9, 11.5, 9), segment_distance(x, y, 9, 6.5, 9, 11.5))
    lens = math.hypot(x - cx, y - cy) < r
    return layered(x, y, [
        (lambda x, y: ring < 2.0 or handle < 2.6, WHITE),
        (lambda x, y: lens, (1.0, 1.0, 1.0, 0.55)),
        (lambda x, y: ring < 0.9, BLACK),
        (lambda x, y: handle < 1.6, BLACK),
        (lambda x, y: plus < 0.75, BLACK),
    ])


def arrow_cursor(direction):
    def shade(x, y):
        cx, cy = 20.0, 20.0
        d = math.hypot(x - cx, y - cy)
        # A chevron pointing right (or left), centred on the hot spot.
        k = direction
        tip = (cx + 4.0 * k, cy)
        top = (cx - 3.0 * k, cy - 7.0)
        bottom = (cx - 3.0 * k, cy + 7.0)
        chevron = min(segment_distance(x, y, *top, *tip), segment_distance(x, y, *tip, *bottom))
        return layered(x, y, [
            (lambda x, y: d < 18.0, (0.0, 0.0, 0.0, 0.45)),
            (lambda x, y: abs(d - 18.0) < 0.6, (1.0, 1.0, 1.0, 0.6)),
            (lambda x, y: chevron < 1.8, WHITE),
        ])
    return shade


def rounded_rect_distance(x, y, left, top, right, bottom, radius):
    """Signed distance to a rounded rectangle (negative inside)."""
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return math.hypot(x - cx, y - cy) - radius


def back_arrow(x, y):
    # An etched left-pointing arrow: dark grey with a white edge below it.
    def arrow_distance(x, y):
        tip = (4.5, 8.0)
        shaft = segment_distance(x, y, tip[0], tip[1], 15.0, tip[1])
        head = min(segment_distance(x, y, tip[0], tip[1], 9.5, 3.0),
                   segment_distance(x, y, tip[0], tip[1], 9.5, 13.0))
        return min(shaft, head)
    return layered(x, y, [
        (lambda x, y: arrow_distance(x, y - 1.0) < 1.6, (1.0, 1.0, 1.0, 0.8)),
        (lambda x, y: arrow_distance(x, y) < 1.6, (0.32, 0.32, 0.32, 1.0)),
    ])


def bar_button(active):
    # A rounded, slightly raised button face with a 1 pt outline (15 x 24 points,
    # stretched with a left cap of 7 and a top cap of 12).
    top_white, bottom_white = (0.80, 0.70) if active else (0.99, 0.86)
    def shade(x, y):
        d = rounded_rect_distance(x, y, 0.5, 0.5, 14.5, 22.5, 3.5)
        below = rounded_rect_distance(x, y, 0.5, 1.5, 14.5, 23.5, 3.5)
        t = min(1.0, max(0.0, (y - 0.5) / 22.0))
        w = top_white + (bottom_white - top_white) * t
        return layered(x, y, [
            (lambda x, y: below < 0.5 and d >= -0.5, (1.0, 1.0, 1.0, 0.7)),
            (lambda x, y: d < 0.5, (0.45, 0.45, 0.45, 1.0)),
            (lambda x, y: d < -0.5, (w, w, w, 1.0)),
        ])
    return shade
def success_tick(x, y):
    # A white tick with round ends, for the dark HUD.
    d = min(segment_distance(x, y, 6.0, 14.5, 11.5, 20.0), segment_distance(x, y, 11.5, 20.0, 22.5, 8.0))
    if d < 2.2:
        return (1.0, 1.0, 1.0, 1.0)
    if d < 2.9:
        return (1.0, 1.0, 1.0, (2.9 - d) / 0.7)
    return None


def pinch_frame_top(x, y):
    # A soft shadow that darkens towards the bottom edge, where the preview begins.
    t = y / 12.0
    return (0.0, 0.0, 0.0, 0.28 * t ** 2.0)


def pinch_frame_bottom(x, y):
    # Straddles the preview's bottom edge (the middle row): a light inner shade
    # above it, a soft shadow falling below it.
    if y < 27.0:
        return (0.0, 0.0, 0.0, 0.10 * (y / 27.0) ** 2.0)
    return (0.0, 0.0, 0.0, 0.30 * (1.0 - (y - 27.0) / 27.0) ** 2.0)


def main():
    save("column-shadow", 112, 4, column_shadow)
    save("cursor_zoom", 24, 24, zoom)
    save("picture_next", 40, 40, arrow_cursor(1))
    save("picture_previous", 40, 40, arrow_cursor(-1))
    save("toolbar-back-arrow", 18, 16, back_arrow)
    save("button-bar-button", 15, 24, bar_button(False))
    save("button-bar-button-active", 15, 24, bar_button(True))
    save("hud-success", 28, 28, success_tick)
    save("pinch-frame-top", 8, 12, pinch_frame_top)
    save("pinch-frame-bottom", 8, 54, pinch_frame_bottom)


if __name__ == "__main__":
    main()
