#!/usr/bin/env python3
"""Draws the Hazard Run icon: a road into a dusk sky, the red car driving it and a falling rock,
in the flat low-poly colours of the game's own models. One list of shapes gives both the SVG and
the PNG sizes, so they never drift apart.

    tools/icon/make_icon.py OUT_DIR     writes OUT_DIR/hazardrun.svg and OUT_DIR/hazardrun-N.png
                                        for N in 16 32 48 64 128 256

Only the standard library: the PNGs are rasterised here (4x4 samples a pixel) and written with zlib.
"""
import os
import struct
import sys
import zlib

SIZE = 256  # design grid; every coordinate below is on it
SIZES = (16, 32, 48, 64, 128, 256)


def rounded_square(inset, radius, steps=6):
    """The tile's outline: a square with quarter-circle corners, as a polygon."""
    import math
    pts = []
    lo, hi = inset + radius, SIZE - inset - radius
    for cx, cy, start in ((hi, lo, -90), (hi, hi, 0), (lo, hi, 90), (lo, lo, 180)):
        for i in range(steps + 1):
            a = math.radians(start + 90 * i / steps)
            pts.append((cx + radius * math.cos(a), cy + radius * math.sin(a)))
    return pts


TILE = rounded_square(8, 44)

# (fill colour, polygon), painted in order and clipped to the tile.
SHAPES = [
    ("#2b3a67", [(0, 0), (256, 0), (256, 120), (0, 120)]),            # upper sky
    ("#e4774a", [(0, 96), (256, 96), (256, 150), (0, 150)]),          # dusk band
    ("#f2b35b", [(0, 132), (256, 132), (256, 156), (0, 156)]),        # horizon glow
    ("#4f8a3c", [(0, 150), (256, 150), (256, 256), (0, 256)]),        # meadow
    ("#3d6e2f", [(0, 150), (70, 150), (0, 200)]),                     # meadow shade, left
    ("#3d6e2f", [(256, 150), (186, 150), (256, 200)]),                # meadow shade, right
    ("#55585f", [(112, 150), (144, 150), (236, 256), (20, 256)]),     # road
    ("#f4f1e6", [(126, 158), (130, 158), (131, 172), (125, 172)]),    # centre dashes
    ("#f4f1e6", [(124, 184), (132, 184), (134, 206), (122, 206)]),
    ("#f4f1e6", [(121, 224), (135, 224), (138, 256), (118, 256)]),
    ("#1c1d22", [(84, 214), (104, 214), (104, 236), (84, 236)]),      # tyres
    ("#1c1d22", [(152, 214), (172, 214), (172, 236), (152, 236)]),
    ("#c8342c", [(78, 188), (178, 188), (184, 226), (72, 226)]),      # car body
    ("#e0463a", [(96, 160), (160, 160), (172, 190), (84, 190)]),      # cabin
    ("#9fd3f0", [(102, 166), (154, 166), (162, 186), (94, 186)]),     # rear window
    ("#ffd24a", [(80, 198), (98, 198), (98, 208), (80, 208)]),        # tail lights
    ("#ffd24a", [(158, 198), (176, 198), (176, 208), (158, 208)]),
    ("#8a6d4e", [(176, 30), (214, 40), (222, 74), (196, 96), (164, 84), (158, 50)]),  # rock
    ("#6f563d", [(196, 96), (222, 74), (214, 40), (200, 62)]),                       # its shade
    ("#55585f", [(40, 150), (47, 150), (47, 196), (40, 196)]),        # the warning sign's post
    ("#1c1d22", [(43.5, 100), (76, 156), (11, 156)]),                 # the sign: a falling-rock
    ("#ffd24a", [(43.5, 110), (67, 151), (20, 151)]),                 # warning, black-rimmed
    ("#1c1d22", [(41, 124), (46, 124), (45.5, 140), (41.5, 140)]),
    ("#1c1d22", [(41, 144), (46, 144), (46, 149), (41, 149)]),
    ("#f2b35b", [(150, 94), (160, 90), (158, 112)]),                  # streaks behind it
    ("#f2b35b", [(136, 78), (146, 76), (140, 98)]),
]
OUTLINE = "#1c1d22"


def svg():
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}">',
           '  <title>Hazard Run</title>',
           '  <defs><clipPath id="tile"><path d="%s"/></clipPath></defs>' % path(TILE),
           '  <g clip-path="url(#tile)">']
    for colour, poly in SHAPES:
        out.append(f'    <path fill="{colour}" d="{path(poly)}"/>')
    out.append('  </g>')
    out.append(f'  <path fill="none" stroke="{OUTLINE}" stroke-width="6" d="{path(TILE)}"/>')
    out.append('</svg>')
    return "\n".join(out) + "\n"


def path(poly):
    return "M" + " L".join(f"{x:.1f},{y:.1f}" for x, y in poly) + " Z"


def inside(poly, x, y):
    """Even-odd rule: is the point inside the polygon?"""
    hit = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def edge_distance(poly, x, y):
    import math
    best = float("inf")
    for i in range(len(poly)):
        (ax, ay), (bx, by) = poly[i], poly[(i + 1) % len(poly)]
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy or 1)))
        best = min(best, math.hypot(x - ax - t * dx, y - ay - t * dy))
    return best


def raster(n):
    """RGBA rows of the icon at n x n pixels."""
    samples = 4
    scale = SIZE / n
    shapes = [(rgb(c), p, bbox(p)) for c, p in SHAPES]
    outline = rgb(OUTLINE)
    rows = []
    for py in range(n):
        row = bytearray()
        for px in range(n):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    y = (py + (sy + 0.5) / samples) * scale
                    if not inside(TILE, x, y):
                        continue
                    colour = (0, 0, 0)
                    for c, p, (x0, y0, x1, y1) in shapes:
                        if x0 <= x <= x1 and y0 <= y <= y1 and inside(p, x, y):
                            colour = c
                    if edge_distance(TILE, x, y) < 3:
                        colour = outline
                    acc[0] += colour[0]
                    acc[1] += colour[1]
                    acc[2] += colour[2]
                    acc[3] += 255
            count = samples * samples
            alpha = acc[3] // count
            if alpha:
                covered = acc[3] // 255
                row += bytes((acc[0] // covered, acc[1] // covered, acc[2] // covered, alpha))
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return rows


def bbox(poly):
    xs = [p[0] for p in poly]
    ys = [p[1] for p in poly]
    return min(xs), min(ys), max(xs), max(ys)


def png(rows, n):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(argv):
    if len(argv) != 2:
        print("usage: make_icon.py OUT_DIR", file=sys.stderr)
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "hazardrun.svg"), "w") as f:
        f.write(svg())
    for n in SIZES:
        with open(os.path.join(out, f"hazardrun-{n}.png"), "wb") as f:
            f.write(png(raster(n), n))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
