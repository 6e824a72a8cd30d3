#!/usr/bin/env python3
"""Makes the bundled pair of sample images for `make demo`.

    make_samples.py [--scale S] [OUT_DIR]     (default: the current folder)

Writes bottom.png (640 x 360) and top.png (320 x 240): 8-bit straight RGBA,
both with transparency and soft edges, the same bytes on every run. Only the
standard library is used: the PNG is put together here with zlib.

--scale S (1/N for a whole number N: 0.5, 0.1, ...) writes the same pictures
N times smaller, each pixel the average of the N x N it stands for
(premultiplied, so that transparent colour does not bleed in).
"""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a) floats in 0..1; written via a temporary file."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter: none
        for x in range(width):
            rows.extend(min(255, max(0, int(c * 255.0 + 0.5))) for c in pixel(x, y))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))
    temporary = path + ".tmp"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, path)


def smoothstep(e0, e1, v):
    t = min(1.0, max(0.0, (v - e0) / (e1 - e0)))
    return t * t * (3.0 - 2.0 * t)


def hue(h):
    """Fully saturated colour for hue h in 0..1."""
    return tuple(0.5 + 0.5 * math.cos(2.0 * math.pi * (h - k / 3.0)) for k in range(3))


def bottom(x, y):
    """A hue sweep darkening downwards, in a rounded frame that fades out
    over 24 pixels, with a soft, half-transparent hole left of centre."""
    w, h = 640.0, 360.0
    r, g, b = hue(x / w)
    shade = 0.35 + 0.65 * (1.0 - y / h)
    checker = 0.08 if ((x // 40) + (y // 40)) % 2 else 0.0
    r, g, b = (min(1.0, c * shade + checker) for c in (r, g, b))
    # Distance outside a rounded rectangle inset by 40 px with 60 px corners.
    qx = max(abs(x + 0.5 - w / 2) - (w / 2 - 100), 0.0)
    qy = max(abs(y + 0.5 - h / 2) - (h / 2 - 100), 0.0)
    outside = math.hypot(qx, qy) - 60.0
    alpha = 1.0 - smoothstep(-24.0, 0.0, outside)
    hole = math.hypot(x + 0.5 - 200.0, y + 0.5 - 180.0)
    alpha *= 1.0 - 0.5 * (1.0 - smoothstep(40.0, 70.0, hole))
    return r, g, b, alpha


def top(x, y):
    """A soft disc shading from warm to cool on a transparent ground, a
    half-transparent white bar across it, and a feathered outline ring."""
    cx, cy = 160.0, 120.0
    d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
    disc = 1.0 - smoothstep(80.0, 100.0, d)
    t = (x + y) / (320.0 + 240.0)
    r, g, b = hue((0.9 + 1.1 * t) % 1.0)
    bar = 0.5 * (1.0 - smoothstep(10.0, 18.0, abs(y + 0.5 - 150.0)))
    ring = 1.0 - smoothstep(2.0, 6.0, abs(d - 108.0))
    alpha = disc + bar * (1.0 - disc)
    # The bar's white shows through where the disc is thin.
    mix = bar * (1.0 - disc) / alpha if alpha > 0 else 0.0
    r, g, b = (c * (1.0 - mix) + mix for c in (r, g, b))
    alpha_all = alpha + ring * (1.0 - alpha)
    ring_mix = ring * (1.0 - alpha) / alpha_all if alpha_all > 0 else 0.0
    r, g, b = (c * (1.0 - ring_mix) + k * ring_mix for c, k in zip((r, g, b), (0.1, 0.9, 0.4)))
    return r, g, b, alpha_all


def shrunk(pixel, n):
    """pixel averaged over n x n blocks, on premultiplied colour."""
    def average(x, y):
        total = [0.0, 0.0, 0.0, 0.0]
        for sy in range(n * y, n * y + n):
            for sx in range(n * x, n * x + n):
                r, g, b, a = pixel(sx, sy)
                for i, c in enumerate((r * a, g * a, b * a, a)):
                    total[i] += c
        a = total[3] / (n * n)
        if a <= 0.0:
            return 0.0, 0.0, 0.0, 0.0
        return tuple(c / (n * n) / a for c in total[:3]) + (a,)
    return average


def main(argv):
    args = argv[1:]
    n = 1
    if len(args) >= 2 and args[0] == "--scale":
        try:
            n = round(1.0 / float(args[1]))
        except (ValueError, ZeroDivisionError):
            n = 0
        if n < 1 or abs(n * float(args[1]) - 1.0) > 1e-9 or 640 % n or 360 % n or 240 % n:
            print(f"make_samples.py: --scale {args[1]}: not 1/N for N dividing 640, 360 and 240",
                  file=sys.stderr)
            return 2
        args = args[2:]
    if len(args) > 1 or (len(args) == 1 and args[0] in ("-h", "--help")):
        print(__doc__.strip())
        return 0 if len(args) == 1 else 2
    out = args[0] if len(args) == 1 else "."
    if not os.path.isdir(out):
        print(f"make_samples.py: no such folder: {out}", file=sys.stderr)
        return 2
    for name, size, pixel in (("bottom.png", (640, 360), bottom), ("top.png", (320, 240), top)):
        path = os.path.join(out, name)
        write_png(path, size[0] // n, size[1] // n, shrunk(pixel, n) if n > 1 else pixel)
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
