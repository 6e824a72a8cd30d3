#!/usr/bin/env bash
# Writes the footage fixtures of FootageRenderTest.cpp with OpenImageIO's own
# tool (oiiotool, Debian's openimageio-tools): one flat colour per file, of
# each format and layout, the values the test expects beside each. Colour
# is given premultiplied where the file stores it so (TIFF's associated
# alpha, OpenEXR) and straight where it does not. Rerun after changing the
# list (the files are committed).
set -euo pipefail
cd "$(dirname "$0")"
flat() {  # NAME SIZE COLOUR, then oiiotool's options
  local name=$1 size=$2 colour=$3; shift 3
  local channels; channels=$(awk -F, '{print NF}' <<<"$colour")
  oiiotool --pattern "constant:color=$colour" "$size" "$channels" "$@" -o "$name"
}
# Straight (0.2, 0.4, 0.6) at alpha 0.8, premultiplied: (0.16, 0.32, 0.48).
flat rgba8_associated.tif 6x4 0.16,0.32,0.48,0.8 -d uint8
flat rgba16_tiles.tif 40x20 0.2,0.4,0.6,0.8 -d uint16 --tile 16 16 --attrib oiio:UnassociatedAlpha 1
flat rgba_float.tif 6x4 0.16,0.32,0.48,0.8 -d float
flat grey16.tif 6x4 0.4 -d uint16
flat rgb.jpg 16x16 0.2,0.4,0.6 -d uint8
# CMYK, which libjpeg is not given here: OpenImageIO reads it. ImageMagick
# (Debian's imagemagick) writes it, as OpenImageIO writes no CMYK.
flat cmyk.png 16x16 0.2,0.4,0.6 -d uint8
convert cmyk.png -colorspace CMYK cmyk.jpg
rm cmyk.png
flat rgb10.dpx 6x4 0.2,0.4,0.6 -d uint10
flat rgba8.tga 6x4 0.16,0.32,0.48,0.8 -d uint8
flat rgb.hdr 6x4 0.25,0.5,1 -d float
flat grey.pgm 6x4 0.4 -d uint8
# OpenImageIO 2.4 writes 16-bit PPM samples out of order: this one by hand.
python3 -c 'import sys; sys.stdout.buffer.write(b"P6\n6 4\n65535\n" + bytes.fromhex("333366669999") * 24)' \
  >rgb16.ppm
flat y.exr 6x4 0.4 --chnames Y -d float
flat ya.exr 6x4 0.32,0.8 --chnames Y,A -d float
flat layer.exr 6x4 0.16,0.32,0.48,0.8,7 --chnames diffuse.R,diffuse.G,diffuse.B,diffuse.A,depth.Z -d float
# A data window of 4x3 at (2, 1) in a display window of 8x6.
flat window.exr 4x3 0.16,0.32,0.48,0.8 -d float --origin +2+1 --fullsize 8x6+0+0
# Two layers: diffuse (straight (0.2, 0.4, 0.6) at 0.8) and specular (0.5, 0.25, 1, opaque).
flat two_layers.exr 6x4 0.16,0.32,0.48,0.8,0.5,0.25,1,1 \
  --chnames diffuse.R,diffuse.G,diffuse.B,diffuse.A,specular.R,specular.G,specular.B,specular.A \
  -d float
