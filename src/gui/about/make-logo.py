#!/usr/bin/env python3
"""Draws Quindle's logo: a smoky quartz crystal under an amber magnifying glass.

Writes logo.png (300 x 300, RGBA, shown at 150 x 150 and sharp at twice that) beside this script.
Standard library only: 4 x 4 supersampled shapes, composited and written with zlib.
"""
import math
import os
import struct
import zlib

SIZE = 300
SAMPLES = 4

QUARTZ_LIGHT = (0x8a, 0x7b, 0x70)
QUARTZ_MID = (0x5a, 0x4f, 0x47)
QUARTZ_DARK = (0x2f, 0x2a, 0x27)
AMBER = (0xd4, 0x94, 0x3a)
AMBER_DEEP = (0xa8, 0x6d, 0x24)
AMBER_PALE = (0xff, 0xd5, 0x8f)

# The crystal, a hexagonal prism standing on its tip, in unit coordinates.
CRYSTAL = [(0.40, 0.05), (0.60, 0.20), (0.60, 0.66), (0.40, 0.82), (0.20, 0.66), (0.20, 0.20)]
RIDGE_X = 0.40
LENS_C, LENS_R, RING_W = (0.60, 0.58), 0.21, 0.055
HANDLE = ((0.76, 0.74), (0.93, 0.91), 0.075)


def inside_convex(p, poly):
    sign = 0
    for (ax, ay), (bx, by) in zip(poly, poly[1:] + poly[:1]):
        cross = (bx - ax) * (p[1] - ay) - (by - ay) * (p[0] - ax)
        if cross != 0:
            s = 1 if cross > 0 else -1
            if sign and s != sign:
                return False
            sign = s
    return True


def segment_distance(p, a, b):
    ax, ay = a
    bx, by = b
    t = ((p[0] - ax) * (bx - ax) + (p[1] - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)
    t = max(0.0, min(1.0, t))
    return math.hypot(p[0] - ax - t * (bx - ax), p[1] - ay - t * (by - ay))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def over(dst, colour, alpha):
    """Source-over compositing of one sample; dst is (r, g, b, a) premultiplied."""
    r, g, b, a = dst
    return (colour[0] * alpha + r * (1 - alpha), colour[1] * alpha + g * (1 - alpha),
            colour[2] * alpha + b * (1 - alpha), alpha + a * (1 - alpha))


def sample(x, y):
    px = (0.0, 0.0, 0.0, 0.0)
    p = (x, y)
    if inside_convex(p, CRYSTAL):
        shade = (y - 0.05) / 0.77
        left = mix(QUARTZ_LIGHT, QUARTZ_MID, shade)
        right = mix(QUARTZ_MID, QUARTZ_DARK, shade)
        colour = left if x < RIDGE_X else right
        # Faint facet edges where the tip meets the prism.
        if abs(y - 0.20) < 0.006 or abs(y - 0.66) < 0.006 or abs(x - RIDGE_X) < 0.004:
            colour = mix(colour, AMBER_PALE, 0.35)
        px = over(px, colour, 1.0)
    d = math.hypot(x - LENS_C[0], y - LENS_C[1])
    if d < LENS_R - RING_W / 2:
        px = over(px, AMBER_PALE, 0.22)
    (ha, hb, hw) = HANDLE
    if segment_distance(p, ha, hb) < hw / 2:
        px = over(px, AMBER_DEEP, 1.0)
    if abs(d - LENS_R) < RING_W / 2:
        glint = max(0.0, math.cos(math.atan2(y - LENS_C[1], x - LENS_C[0]) + 2.3))
        px = over(px, mix(AMBER, AMBER_PALE, 0.6 * glint), 1.0)
    return px


def render():
    rows = []
    n = SAMPLES * SAMPLES
    for j in range(SIZE):
        row = bytearray([0])  # PNG filter type: none
        for i in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sj in range(SAMPLES):
                for si in range(SAMPLES):
                    s = sample((i + (si + 0.5) / SAMPLES) / SIZE, (j + (sj + 0.5) / SAMPLES) / SIZE)
                    for k in range(4):
                        acc[k] += s[k]
            alpha = acc[3] / n
            if alpha > 0:
                row += bytes(round(acc[k] / n / alpha) for k in range(3))
            else:
                row += b"\0\0\0"
            row.append(round(alpha * 255))
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def main():
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
           chunk(b"IDAT", zlib.compress(render(), 9)) + chunk(b"IEND", b""))
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "logo.png"), "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
