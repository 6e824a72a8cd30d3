#!/usr/bin/env bash
# Writes the valid seeds of footage_fuzz into images/footage with OpenImageIO's
# own tools (oiiotool, Debian's openimageio-tools): small files of each
# format and layout the reader takes. make_image_seeds.py writes the headers
# laid out by hand beside them. Rerun after changing the list (the files are
# committed).
set -euo pipefail
out=${1:-$(dirname "$0")/images/footage}
mkdir -p "$out"
grad="--pattern fill:topleft=0,0.2,0.4,1:topright=1,0.5,0,0.5:bottomleft=0,1,0,0:bottomright=1,1,1,1 20x18 4"
make() {  # NAME, then oiiotool's options after the pattern
  local name=$1; shift
  # shellcheck disable=SC2086
  oiiotool $grad "$@" -o "$out/$name"
}
make rgba8_strips.tif -d uint8 --attrib oiio:UnassociatedAlpha 1
make rgba16_tiles.tif -d uint16 --tile 16 16
make rgba_float_lzw.tif -d float --compression lzw
make rgb8_packbits.tif --ch R,G,B -d uint8 --compression packbits
make grey16.tif --ch R -d uint16
make rgba16_zip.tif -d uint16 --compression zip
make rgba16_lzw_tiles.tif -d uint16 --compression lzw --tile 16 16
make rgba16_lzw_strips.tif -d uint16 --compression lzw
make rgba8_lzw_strips.tif -d uint8 --compression lzw
make grey_alpha8_zip.tif --ch R,A -d uint8 --compression zip
make rgb.jpg --ch R,G,B -d uint8
make grey_progressive.jpg --ch R -d uint8 --attrib jpeg:progressive 1
make rgb444.jpg --ch R,G,B -d uint8 --attrib jpeg:subsampling 4:4:4
# CMYK with Adobe's marker, which goes to OpenImageIO's reader: written by
# ImageMagick (Debian's imagemagick), as OpenImageIO writes no CMYK.
convert "$out/rgb.jpg" -colorspace CMYK "$out/cmyk.jpg"
make rgb10.dpx --ch R,G,B -d uint10
make rgba16.dpx -d uint16
make rgba12_packed_big.dpx -d uint12 --attrib oiio:Endian big
make grey8.dpx --ch R --chnames Y -d uint8
make rgba8_rle.tga -d uint8 --compression rle
make rgb.hdr --ch R,G,B -d float
# The footage target tells a file by its signature: the extensions go.
for f in "$out"/*.*; do
  case "$f" in *.footage) ;; *) mv "$f" "${f%.*}_${f##*.}.footage" ;; esac
done
