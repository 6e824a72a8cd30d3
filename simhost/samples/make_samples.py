#!/usr/bin/env python3
"""Makes the bundled pair of sample images for `make demo`.

    make_samples.py [OUT_DIR]     (default: the current folder)

Writes bottom.png (640 x 360) and top.png (320 x 240): 8-bit straight RGBA,
both with transparency and soft edges, the same bytes on every run. Only the
standard library is used: the PNG is put together here with zlib.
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


def main(argv):
    if len(argv) > 2 or (len(argv) == 2 and argv[1] in ("-h", "--help")):
        print(__doc__.strip())
        return 0 if len(argv) == 2 else 2
    out = argv[1] if len(argv) == 2 else "."
    if not os.path.isdir(out):
        print(f"make_samples.py: no such folder: {out}", file=sys.stderr)
        return 2
    for name, size, pixel in (("bottom.png", (640, 360), bottom), ("top.png", (320, 240), top)):
        path = os.path.join(out, name)
        write_png(path, size[0], size[1], pixel)
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
