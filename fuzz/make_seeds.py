#!/usr/bin/env python3
"""Writes the seed corpus of composite_fuzz into corpus/, one file per scene.

The layout follows FuzzInput and CompositeFuzz.cpp field by field; rerun
after changing either (the files are committed)."""
import os
import struct

RATIOS = ["1/1", "2/1", "10/11", "0/1", "1/0", "0/0", "max/1", "min/1", "1/umax", "-1/1",
          "4/2", "1/2", "1/4", "max/umax"]
INT_MIN, INT_MAX = -2**31, 2**31 - 1


def i32(v):
    return bytes([2]) + struct.pack("<i", v)


def ratio(name):
    return bytes([RATIOS.index(name)])


def rect(l, t, r, b):
    return i32(l) + i32(t) + i32(r) + i32(b)


def layer(w, h, par="1/1", max_rect=None):
    out = i32(w) + i32(h) + ratio(par)
    return out + (bytes([1]) + rect(*max_rect) if max_rect else bytes([0]))


def world(null_world=False, null_data=False, size=None, origin=None, extent=None, par=None, flags=None):
    what = 0
    body = b""
    if null_world or null_data:
        what |= 0x80 | (0x01 if null_world else 0) | (0x02 if null_data else 0)
    if size:
        what |= 0x04
        body += i32(size[0]) + i32(size[1])
    if origin:
        what |= 0x08
        body += i32(origin[0]) + i32(origin[1])
    if extent:
        what |= 0x10
        body += rect(*extent)
    if par:
        what |= 0x20
        body += ratio(par)
    if flags is not None:
        what |= 0x40
        body += i32(flags)
    return bytes([what]) + body


def scene(effect=(640, 480, "1/1", None), top=(320, 240, "1/1", None), request=(0, 0, 640, 480),
          depth=0, real=False, dsx="1/1", dsy="1/1", opacity=75 << 16, entry=3, rgb=1,
          input_world=b"\0", top_world=b"\0", output_world=b"\0", pixel_format=0,
          no_pre_render_data=False, render_request=None, fault=None, delete_func=True):
    out = bytes([1 if delete_func else 0, depth, 7 if real else 0])
    out += layer(*effect)
    out += bytes([1]) + layer(*top) if top else bytes([0])
    out += ratio(dsx) + ratio(dsy)
    out += i32(opacity) + i32(entry) + i32(rgb)
    out += input_world + top_world + output_world
    out += bytes([pixel_format])
    out += bytes([7 if no_pre_render_data else 0])
    out += bytes([7]) + rect(*render_request) if render_request else bytes([0])
    out += rect(*request)
    if fault:
        phase, action, nth, onward, code = fault
        out += bytes([phase, action | (0x80 if onward else 0), nth - 1]) + i32(code)
    else:
        out += bytes([0, 0, 0]) + i32(7)
    return out


SEEDS = {
    "base": scene(),
    "par_10_11": scene(top=(320, 240, "10/11", None)),
    "half_resolution": scene(effect=(640, 480, "1/1", (0, 0, 320, 240)), top=(400, 200, "1/1", (0, 0, 200, 100)),
                             dsx="1/2", dsy="1/2"),
    "unequal_downsample": scene(dsx="1/2", dsy="1/4"),
    "top_larger": scene(effect=(320, 240, "1/1", None), top=(640, 480, "1/1", None), request=(0, 0, 320, 240)),
    "odd_sizes": scene(effect=(101, 101, "1/1", None), top=(50, 50, "1/1", None), request=(0, 0, 101, 101)),
    "top_par_2_over_4_3": scene(effect=(480, 360, "4/2", None), top=(640, 360, "1/1", None)),
    "top_offset_stretched": scene(effect=(200, 200, "1/1", None), top=(100, 100, "2/1", (-10, -10, 110, 110))),
    "truncation": scene(effect=(100, 100, "1/1", None), top=(100, 100, "10/11", (-150, 0, -80, 100)),
                        request=(-200, -200, 200, 200)),
    "empty_request": scene(request=(100, 100, 100, 200)),
    "request_outside": scene(request=(700, 700, 800, 800)),
    "empty_top": scene(top=(0, 0, "1/1", (0, 0, 0, 0))),
    "empty_effect_layer": scene(effect=(0, 0, "1/1", (0, 0, 0, 0))),
    "no_top_layer": scene(top=None),
    "par_0_1": scene(top=(320, 240, "0/1", None)),
    "par_1_0": scene(top=(320, 240, "1/0", None)),
    "par_0_0": scene(effect=(640, 480, "0/0", None)),
    "par_extreme": scene(top=(320, 240, "max/1", None)),
    "par_tiny": scene(top=(320, 240, "1/umax", None)),
    "par_negative": scene(top=(320, 240, "-1/1", None)),
    "downsample_0": scene(dsx="0/1"),
    "downsample_1_0": scene(dsy="1/0"),
    "extreme_rects": scene(effect=(INT_MAX, INT_MAX, "1/1", (INT_MIN, INT_MIN, INT_MAX, INT_MAX)),
                           top=(INT_MAX, 1, "1/1", (INT_MIN, 0, INT_MAX, 1)), request=(INT_MIN, INT_MIN, INT_MAX, INT_MAX)),
    "extreme_negative_sizes": scene(effect=(INT_MIN, -1, "1/1", None), top=(-5, INT_MIN, "2/1", None)),
    "wrap_placement": scene(effect=(INT_MAX, INT_MAX, "1/1", (0, 0, INT_MAX, INT_MAX)),
                            top=(2, 2, "1/1", (INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX))),
    "real_stretch_float": scene(effect=(64, 48, "1/1", None), top=(32, 24, "2/1", None), request=(0, 0, 64, 48),
                                depth=2, real=True),
    "real_stretch_16": scene(effect=(64, 48, "1/1", None), top=(31, 24, "10/11", None), request=(0, 0, 64, 48),
                             depth=1, real=True),
    "real_narrow_top": scene(effect=(64, 48, "1/1", None), top=(1, 24, "1/2", None), request=(0, 0, 64, 48),
                             real=True),
    "entry_separator": scene(entry=4),
    "entry_0": scene(entry=0),
    "entry_42": scene(entry=42),
    "entry_negative": scene(entry=-5),
    "entry_stencil": scene(entry=35, rgb=1),
    "opacity_extremes": scene(opacity=INT_MAX, rgb=INT_MIN),
    "opacity_negative": scene(opacity=-1),
    "output_width_0": scene(output_world=world(size=(0, 100))),
    "output_null": scene(output_world=world(null_world=True)),
    "output_no_pixels": scene(output_world=world(null_data=True)),
    "output_origin_extreme": scene(output_world=world(origin=(INT_MIN, INT_MAX), par="2/1")),
    "output_par_0": scene(output_world=world(par="0/1"), top=(320, 240, "2/1", None)),
    "input_null": scene(input_world=world(null_world=True)),
    "input_extent_extreme": scene(input_world=world(extent=(INT_MIN, INT_MIN, INT_MAX, INT_MAX), origin=(INT_MAX, INT_MIN))),
    "top_world_null": scene(top_world=world(null_world=True)),
    "top_world_huge": scene(top_world=world(size=(INT_MAX, INT_MAX), par="10/11")),
    "top_world_negative": scene(top_world=world(size=(-7, -7), par="2/1")),
    "pixel_format_invalid": scene(pixel_format=1),
    "flags_deep": scene(output_world=world(flags=1), depth=1),
    "no_pre_render_data": scene(no_pre_render_data=True),
    "render_request_empty": scene(render_request=(5, 5, 5, 5)),
    "no_delete_func": scene(delete_func=False),
    "fault_pre_fail": scene(fault=(1, 0, 2, False, 513)),
    "fault_pre_null_onward": scene(fault=(1, 1, 4, True, 7)),
    "fault_pre_throw": scene(fault=(1, 2, 6, False, 7)),
    "fault_render_fail": scene(fault=(2, 0, 10, False, 9), top=(320, 240, "2/1", None)),
    "fault_render_null": scene(fault=(2, 1, 17, False, 7), top=(320, 240, "2/1", None)),
    "fault_render_throw_onward": scene(fault=(2, 2, 12, True, 7), top=(320, 240, "2/1", None)),
    "fault_format_query_float": scene(fault=(2, 0, 3, False, 7), top=(32, 24, "2/1", None), depth=2, real=True,
                                      effect=(64, 48, "1/1", None), request=(0, 0, 64, 48)),
}


def main():
    out_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(out_dir, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
    print(f"{len(SEEDS)} seeds in {out_dir}")


if __name__ == "__main__":
    main()
