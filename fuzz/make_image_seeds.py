#!/usr/bin/env python3
"""Writes the seed corpora of the image decoder fuzz targets into images/png,
images/pam, images/exr and images/footage: small valid files of each kind the readers take,
and crafted ones whose headers claim more than the file holds or more than
a run may allocate (the bad-input tests read those too). Made by hand from
the formats' published layouts, with no image library; rerun after changing
the list (the files are committed)."""
import os
import struct
import sys
import zlib


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, bits=8, colour=6, rows=None, interlace=0, extra=b"", empty_idat=False,
        split=0):
    ihdr = struct.pack(">IIBBBBB", width, height, bits, colour, 0, 0, interlace)
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + extra
    if rows is not None:
        stream = zlib.compress(rows)
        step = split or len(stream)
        for at in range(0, len(stream), step):
            out += png_chunk(b"IDAT", stream[at:at + step])
    if empty_idat:
        out += png_chunk(b"IDAT", b"")
    return out + png_chunk(b"IEND", b"")


def png_rows(width, height, bytes_per_pixel, seed=1):
    rows = b""
    for y in range(height):
        rows += bytes([y % 5]) + bytes((seed * 37 + y * 11 + i * 7) & 0xFF
                                       for i in range(width * bytes_per_pixel))
    return rows


def pam(width, height, maxval=255, pixels=None):
    header = (f"P7\nWIDTH {width}\nHEIGHT {height}\nDEPTH 4\nMAXVAL {maxval}\n"
              "TUPLTYPE RGB_ALPHA\nENDHDR\n").encode()
    if pixels is None:
        size = width * height * 4 * (2 if maxval == 65535 else 1)
        pixels = bytes((i * 29 + 3) & 0xFF for i in range(size))
    return header + pixels


def netpbm(header, size, seed=5):
    return header.encode() + bytes((i * 31 + seed) & 0xFF for i in range(size))


def tiff_claiming(width, height):
    """A grey 8-bit TIFF of one strip whose directory claims width x height."""
    entries = [(256, 4, width), (257, 4, height), (258, 3, 8), (259, 3, 1), (262, 3, 1),
               (273, 4, 8 + 2 + 9 * 12 + 4), (277, 3, 1), (278, 4, height),
               (279, 4, width * height & 0xFFFFFFFF)]
    out = b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        out += struct.pack("<HHII", tag, kind, 1, value)
    return out + struct.pack("<I", 0) + bytes(16)


def targa(width, height, pixels):
    return (bytes([0, 0, 2]) + bytes(9) + struct.pack("<HH", width, height) + bytes([32, 8]) +
            pixels + bytes(8) + b"TRUEVISION-XFILE.\0")


def exr_attribute(name, kind, value):
    return name + b"\0" + kind + b"\0" + struct.pack("<i", len(value)) + value


EXR_LINES_PER_CHUNK = {0: 1, 1: 1, 2: 1, 3: 16}


def exr_header(width, height, compression=0, channels=b"ABGR", origin=(0, 0), chlist_pad=b"",
               flags=0):
    x0, y0 = origin
    chlist = b"".join(c.to_bytes(1, "little") + b"\0" + struct.pack("<iB3xii", 2, 0, 1, 1)
                      for c in channels) + b"\0" + chlist_pad
    box = struct.pack("<iiii", x0, y0, x0 + width - 1, y0 + height - 1)
    return (b"\x76\x2f\x31\x01" + struct.pack("<I", 2 | flags) +
            exr_attribute(b"channels", b"chlist", chlist) +
            exr_attribute(b"compression", b"compression", bytes([compression])) +
            exr_attribute(b"dataWindow", b"box2i", box) +
            exr_attribute(b"displayWindow", b"box2i", box) +
            exr_attribute(b"lineOrder", b"lineOrder", b"\0") +
            exr_attribute(b"pixelAspectRatio", b"float", struct.pack("<f", 1.0)) +
            exr_attribute(b"screenWindowCenter", b"v2f", struct.pack("<ff", 0, 0)) +
            exr_attribute(b"screenWindowWidth", b"float", struct.pack("<f", 1.0)) + b"\0")


def with_attribute(header, attribute):
    """The attribute added at the end of a header (before its closing null)."""
    return header[:-1] + attribute + b"\0"


def exr(width, height, compression=0, channels=b"ABGR"):
    """A float scanline file, uncompressed, ZIPS or ZIP, channels in the file's (sorted) order."""
    header = exr_header(width, height, compression, channels)
    lines = EXR_LINES_PER_CHUNK[compression]
    chunks = []
    for y0 in range(0, height, lines):
        data = b""
        for y in range(y0, min(height, y0 + lines)):
            for c in range(len(channels)):
                data += b"".join(struct.pack("<f", ((x + y + c) % 4) / 4.0) for x in range(width))
        if compression in (2, 3):
            data = zip_exr(data)
        chunks.append(struct.pack("<ii", y0, len(data)) + data)
    table_end = len(header) + 8 * len(chunks)
    offsets, at = b"", table_end
    for chunk in chunks:
        offsets += struct.pack("<Q", at)
        at += len(chunk)
    return header + offsets + b"".join(chunks)


def zip_exr(data):
    """OpenEXR's ZIP: bytes split into even and odd halves, differenced, deflated."""
    halves = data[0::2] + data[1::2]
    out = bytearray(halves)
    for i in range(len(out) - 1, 0, -1):
        out[i] = (halves[i] - halves[i - 1] + 128 + 256) & 0xFF
    return zlib.compress(bytes(out))


def damaged_tail(data, count=6):
    """The last bytes flipped: in a ZIP chunk, its deflate checksum."""
    return data[:-count] + bytes(b ^ 0x55 for b in data[-count:])


def exr_table_only(width, height):
    """A header and a table of zero offsets: no chunks at all."""
    return exr_header(width, height) + b"\0" * (8 * height)


SEEDS = {
    "png": {
        "rgba8": png(3, 2, 8, 6, png_rows(3, 2, 4)),
        "rgba16": png(2, 2, 16, 6, png_rows(2, 2, 8)),
        "grey8": png(4, 1, 8, 0, png_rows(4, 1, 1)),
        "grey_alpha8": png(2, 2, 8, 4, png_rows(2, 2, 2)),
        "rgb8": png(2, 3, 8, 2, png_rows(2, 3, 3)),
        # The stream over several IDAT chunks, split inside rows.
        "rgb16_split": png(5, 3, 16, 2, png_rows(5, 3, 6), split=7),
        "grey_alpha16_split": png(3, 2, 16, 4, png_rows(3, 2, 4), split=5),
        "rgba8_17x3_split": png(17, 3, 8, 6, png_rows(17, 3, 4), split=13),
        "grey1": png(9, 2, 1, 0, png_rows(2, 2, 1)),
        "palette4_trns": png(3, 1, 4, 3, png_rows(2, 1, 1),
                             extra=png_chunk(b"PLTE", bytes(range(48))) +
                             png_chunk(b"tRNS", b"\x80\x00")),
        # Adam7 passes of a 3 x 3 image: rows of 1, 1, 2, 1, 1 and 3 pixels.
        "interlaced": png(3, 3, 8, 6, b"".join(b"\0" + bytes(range(4 * w)) for w in
                                               [1, 1, 2, 1, 1, 3]), interlace=1),
        # Headers that claim what no file this small holds.
        "header_8192_16bit_no_pixels": png(8192, 8192, 16, 6, empty_idat=True),
        "header_100000": png(100000, 100000, 8, 6),
        "header_65535": png(65535, 65535, 8, 6),
        "header_wide_no_pixels": png(20000000, 1, 8, 6),
        "header_zero_width": png(0, 1, 8, 6),
    },
    "pam": {
        "rgba8": pam(3, 2),
        "rgba16": pam(2, 2, 65535),
        "header_8192_16bit_no_pixels": pam(8192, 8192, 65535, b""),
        "header_100000": pam(100000, 100000, 255, b""),
        # Every tuple type, other MAXVALs, PGM and PPM.
        "grey_1023": netpbm("P7\nWIDTH 3\nHEIGHT 2\nDEPTH 1\nMAXVAL 1023\nTUPLTYPE GRAYSCALE\n"
                            "ENDHDR\n", 12),
        "grey_alpha": netpbm("P7\nWIDTH 2\nHEIGHT 2\nDEPTH 2\nMAXVAL 255\n"
                             "TUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n", 8),
        "rgb_15": netpbm("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 3\nMAXVAL 15\nTUPLTYPE RGB\nENDHDR\n",
                         6, 0),
        "untyped": netpbm("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nENDHDR\n", 8),
        "pgm": netpbm("P5\n# seed\n3 2\n255\n", 6),
        "ppm_16": netpbm("P6 2 2 65535\n", 24),
        "ppm_header_100000": netpbm("P6 100000 100000 255\n", 0),
    },
    # Headers laid out by hand for the formats read through OpenImageIO;
    # make_footage_seeds.sh adds valid files its tools write.
    "footage": {
        "tiff_4x4": tiff_claiming(4, 4),
        "tiff_header_65535": tiff_claiming(65535, 65535),
        "targa_2x1": targa(2, 1, bytes(range(8))),
        "targa_header_65535": targa(65535, 65535, bytes(16)),
        "hdr_header_65535": b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 65535 +X 65535\n" +
        bytes([2]) * 64,
    },
    "exr": {
        "float_none": exr(3, 2),
        "float_zip": exr(5, 17, 3),
        "rgb_only": exr(2, 2, 0, b"BGR"),
        "zip_checksum_damaged": damaged_tail(exr(5, 17, 3)),
        "grey_alpha_zips": exr(4, 3, 2, b"AY"),
        "table_8192_no_chunks": exr_table_only(8192, 8192),
        "header_100000": exr_header(100000, 100000),
        # Values whose own fields disagree with their declared size: a
        # preview of 65535 x 65535 pixels in 8 bytes, a list of one string of
        # 2 GiB, and a channel list followed, inside its declared size, by
        # what the library would read as an attribute of 1.8 GB (found by
        # exr_fuzz).
        "preview_65535_in_8_bytes": with_attribute(
            exr_header(2, 2), exr_attribute(b"preview", b"preview", struct.pack("<II", 65535, 65535))),
        "stringvector_of_2GiB": with_attribute(
            exr_header(2, 2), exr_attribute(b"views", b"stringvector", struct.pack("<i", 2**31 - 1))),
        "chlist_hides_an_attribute": exr_header(
            2, 2, chlist_pad=b"x\0box1i\0" + struct.pack("<i", 0x6D6F6300)),
        # A multi-part file whose second header has an attribute of 1.6 GB
        # (found by exr_fuzz).
        "multi_part_second_header_of_1_6GB": exr_header(2, 2, flags=0x1000) +
        exr_attribute(b"x", b"box1i", b"")[:-4] + struct.pack("<i", 0x639C0000) + b"\0",
    },
}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "images")
    for kind, seeds in SEEDS.items():
        os.makedirs(os.path.join(root, kind), exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(root, kind, name + "." + kind), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
