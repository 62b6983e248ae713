#!/usr/bin/env python3
"""Draws the pictures of the lists and searches screens: the rows' disclosure
arrow (only its alpha counts: the row fills it with its own grey) and the small
cross that removes a saved search. Run from anywhere; writes the PNG files (1x
and @2x) into lists/ next to this script. Uses only the Python standard library
and the drawing helpers of resources/ui/generate_ui_images.py."""

import os
import sys

sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "lists")
sys.path.insert(0, os.path.join(HERE, "..", "ui"))

from generate_ui_images import render, segment_distance, write_png  # noqa: E402


def save(name, width, height, shade):
    os.makedirs(OUT, exist_ok=True)
    for scale, suffix in ((1, ""), (2, "@2x")):
        w, h, rows = render(width, height, scale, shade)
        write_png(os.path.join(OUT, f"{name}{suffix}.png"), w, h, rows)


def disclosure_arrow(x, y):
    # A chevron pointing right, 8 x 12 points.
    d = min(segment_distance(x, y, 2.0, 2.0, 6.0, 6.0), segment_distance(x, y, 6.0, 6.0, 2.0, 10.0))
    return (0.0, 0.0, 0.0, 1.0) if d < 1.2 else None


def cross(x, y):
    # An x on a dark disc, 9 x 9 points.
    disc = (x - 4.5) ** 2 + (y - 4.5) ** 2 < 4.4 ** 2
    if not disc:
        return None
    d = min(segment_distance(x, y, 2.6, 2.6, 6.4, 6.4), segment_distance(x, y, 6.4, 2.6, 2.6, 6.4))
    return (1.0, 1.0, 1.0, 1.0) if d < 0.7 else (0.0, 0.0, 0.0, 1.0)


def main():
    save("grouped_cell_disclosure_arrow", 8, 12, disclosure_arrow)
    save("x", 9, 9, cross)


if __name__ == "__main__":
    main()
