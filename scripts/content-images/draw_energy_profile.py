#!/usr/bin/env python3
"""Draws content/images/energy-profile-exothermic.png, the energy profile diagram of
UTME Chemistry 2022, question 31, with ImageMagick's convert and the DejaVu Sans font.

Run from the repository root: python3 scripts/content-images/draw_energy_profile.py
"""
import subprocess

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
OUT = "content/images/energy-profile-exothermic.png"

REACT_Y, PROD_Y, PEAK_Y = 170, 250, 70


def arrow_head(x, y, direction):
    """A filled triangle whose tip is at (x, y), pointing up or down."""
    d = -1 if direction == "up" else 1
    return f"polygon {x},{y} {x - 5},{y - d * 10} {x + 5},{y - d * 10}"


def double_arrow(x, y1, y2):
    return [f"line {x},{y1 + 8} {x},{y2 - 8}", arrow_head(x, y1, "up"), arrow_head(x, y2, "down")]


def main():
    solid = [
        # axes with arrow heads
        "line 60,320 60,28", "line 60,320 492,320",
        "polygon 60,18 54,32 66,32", "polygon 502,320 488,314 488,326",
        # the reaction path: reactants, the energy barrier, products
        f"path 'M 80,{REACT_Y} L 160,{REACT_Y} C 210,{REACT_Y} 220,{PEAK_Y} 260,{PEAK_Y} "
        f"C 300,{PEAK_Y} 310,{PROD_Y} 360,{PROD_Y} L 480,{PROD_Y}'",
    ]
    arrows = double_arrow(130, PEAK_Y, REACT_Y) + double_arrow(420, PEAK_Y, PROD_Y) + double_arrow(465, REACT_Y, PROD_Y)
    dashed = [f"line 120,{PEAK_Y} 430,{PEAK_Y}", f"line 160,{REACT_Y} 475,{REACT_Y}"]
    labels = [
        (70, 34, "Energy"), (380, 345, "Reaction path"),
        (84, REACT_Y - 10, "A + B"), (372, PROD_Y - 10, "C"),
        (140, 128, "W"), (402, 128, "X"), (474, 216, "Y"),
    ]
    cmd = ["convert", "-size", "520x360", "xc:white", "-fill", "none", "-stroke", "black", "-strokewidth", "2"]
    for p in solid:
        if p.startswith("polygon"):
            cmd += ["-fill", "black", "-draw", p, "-fill", "none"]
        else:
            cmd += ["-draw", p]
    cmd += ["-strokewidth", "1.5"]
    for p in arrows:
        if p.startswith("polygon"):
            cmd += ["-fill", "black", "-draw", p, "-fill", "none"]
        else:
            cmd += ["-draw", p]
    for p in dashed:
        cmd += ["-draw", f"stroke-dasharray 6 4 {p}"]
    cmd += ["-stroke", "none", "-fill", "black", "-font", FONT, "-pointsize", "16"]
    for x, y, text in labels:
        cmd += ["-draw", f"text {x},{y} '{text}'"]
    cmd += ["-depth", "8", "-strip", OUT]
    subprocess.run(cmd, check=True)


if __name__ == "__main__":
    main()
