#!/usr/bin/env python3
"""Draws the figures of two papers as SVG and renders them to PNG with rsvg-convert:

  content/images/vt-graph-a.png .. vt-graph-d.png  the four velocity-time graphs offered as the
                                                   options of UTME Physics 2020, question 1
  content/images/right-triangle.png                the right-angled triangle of UTME Mathematics 2021,
                                                   question 4 (sides 6 cm and 8 cm, hypotenuse x)

Each graph draws exactly one line on the axes. Labels use the DejaVu Sans font.

Run from the repository root: python3 scripts/content-images/draw_figures.py [--svg DIR]
(--svg also keeps the SVG sources in DIR, for looking at them).
"""
import argparse
import os
import subprocess
import tempfile

OUT_DIR = "content/images"
FONT = "DejaVu Sans"

# Velocity-time graphs: 200 x 140 pixels, origin at (ORIGIN_X, ORIGIN_Y).
GRAPH_W, GRAPH_H = 200, 140
ORIGIN_X, ORIGIN_Y = 14, 118
RIGHT_X, TOP_Y = 186, 14          # ends of the axes
LINE_END_X = 180                   # where each plotted line stops
HIGH_Y, MID_Y = 22, 72             # plotted velocities: high and middle


def graph_axes():
    parts = [
        f'<line x1="{ORIGIN_X}" y1="{ORIGIN_Y}" x2="{ORIGIN_X}" y2="{TOP_Y}" stroke="#7d7d7d" stroke-width="1"/>',
        f'<line x1="{ORIGIN_X}" y1="{ORIGIN_Y}" x2="{RIGHT_X}" y2="{ORIGIN_Y}" stroke="#7d7d7d" stroke-width="1"/>',
    ]
    for x in range(ORIGIN_X + 28, RIGHT_X, 28):
        parts.append(f'<line x1="{x}" y1="{ORIGIN_Y}" x2="{x}" y2="{ORIGIN_Y + 3}" stroke="#9f9f9f" stroke-width="1"/>')
    for y in range(ORIGIN_Y - 26, TOP_Y, -26):
        parts.append(f'<line x1="{ORIGIN_X - 3}" y1="{y}" x2="{ORIGIN_X}" y2="{y}" stroke="#9f9f9f" stroke-width="1"/>')
    parts.append(f'<text x="3" y="{TOP_Y + 4}" font-family="{FONT}" font-size="12" fill="#1a1a1a">v</text>')
    parts.append(f'<text x="{RIGHT_X - 8}" y="{GRAPH_H - 4}" font-family="{FONT}" font-size="12" fill="#1a1a1a">t</text>')
    return parts


def graph(path_d):
    """One velocity-time graph: the axes and a single plotted line."""
    body = graph_axes() + [
        f'<path d="{path_d}" fill="none" stroke="#0000ff" stroke-width="3" stroke-linecap="round"/>'
    ]
    return svg(GRAPH_W, GRAPH_H, body)


def vt_graphs():
    return {
        # A: uniform velocity, a horizontal line
        "vt-graph-a": graph(f"M {ORIGIN_X} {MID_Y} L {LINE_END_X} {MID_Y}"),
        # B: uniform acceleration from rest, a straight line through the origin
        "vt-graph-b": graph(f"M {ORIGIN_X} {ORIGIN_Y} L {LINE_END_X} {HIGH_Y}"),
        # C: uniform deceleration to rest, a straight line falling to the time axis
        "vt-graph-c": graph(f"M {ORIGIN_X} {HIGH_Y} L {LINE_END_X} {ORIGIN_Y}"),
        # D: growing acceleration from rest, a curve that starts flat and steepens
        #    (a quadratic Bezier whose control point lies on the time axis)
        "vt-graph-d": graph(f"M {ORIGIN_X} {ORIGIN_Y} Q {(ORIGIN_X + LINE_END_X) // 2 + 20} {ORIGIN_Y} "
                            f"{LINE_END_X} {HIGH_Y}"),
    }


def right_triangle():
    """Legs of 6 and 8 units drawn 15 pixels to the unit; every label sits wholly inside the image."""
    unit = 15
    left, bottom = 56, 108
    top, right = bottom - 6 * unit, left + 8 * unit
    mark = 10
    body = [
        f'<polygon points="{left},{top} {left},{bottom} {right},{bottom}" fill="none" stroke="#1a1a1a" '
        f'stroke-width="2" stroke-linejoin="miter"/>',
        f'<polyline points="{left},{bottom - mark} {left + mark},{bottom - mark} {left + mark},{bottom}" '
        f'fill="none" stroke="#1a1a1a" stroke-width="1.5"/>',
        # the vertical leg, 6 cm, labelled to its left
        f'<text x="{left - 8}" y="{(top + bottom) // 2 + 5}" text-anchor="end" font-family="{FONT}" '
        f'font-size="14" fill="#1a1a1a">6 cm</text>',
        # the horizontal leg, 8 cm, labelled below it
        f'<text x="{(left + right) // 2}" y="{bottom + 20}" text-anchor="middle" font-family="{FONT}" '
        f'font-size="14" fill="#1a1a1a">8 cm</text>',
        # the hypotenuse, x, labelled just outside its middle
        f'<text x="{(left + right) // 2 + 8}" y="{(top + bottom) // 2 - 6}" text-anchor="start" '
        f'font-family="{FONT}" font-size="15" font-style="italic" fill="#1a1a1a">x</text>',
    ]
    return svg(200, 140, body)


def svg(width, height, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">\n'
            f'<rect width="{width}" height="{height}" fill="#ffffff"/>\n' + "\n".join(body) + "\n</svg>\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--svg", help="also keep the SVG sources in this directory")
    args = ap.parse_args()
    figures = vt_graphs()
    figures["right-triangle"] = right_triangle()
    with tempfile.TemporaryDirectory() as tmp:
        for name, text in figures.items():
            src = os.path.join(args.svg or tmp, name + ".svg")
            if args.svg:
                os.makedirs(args.svg, exist_ok=True)
            with open(src, "w", encoding="utf-8") as f:
                f.write(text)
            subprocess.run(["rsvg-convert", "--format", "png", "--output", os.path.join(OUT_DIR, name + ".png"), src],
                           check=True)


if __name__ == "__main__":
    main()
