// The simulated host's pixel services as pure functions over non-owning
// views of pixel memory. Nothing here knows about commands, layers or the
// journal; the host's callbacks wrap these.
//
// Worlds hold straight (not premultiplied) colour in the host's ARGB layout:
// 8-bit 0..255, 16-bit 0..32768, float with 1.0 as nominal white and values
// above 1 kept. Every function computes in float and converts at the edges,
// so views of different depths may be mixed; 8-bit and 16-bit results round
// to nearest. A source and a destination must not share pixel memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "HostApi.h"
#include "simhost/pixels/Depth.h"

namespace simhost::pixels {

struct ConstView {
  const void* data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowbytes = 0;  // may exceed width * BytesPerPixel(depth)
  Depth depth = Depth::U8;
};

struct View {
  void* data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowbytes = 0;  // may exceed width * BytesPerPixel(depth)
  Depth depth = Depth::U8;

  operator ConstView() const { return {data, width, height, rowbytes, depth}; }
};

// The host's rectangle: right and bottom exclusive, empty when left >= right
// or top >= bottom.
using Rect = PF_LRect;

// Fills `rect` (the whole view when null), clipped to the view, with `colour`
// (transparent black when null; converted to the view's depth).
void Fill(const View& dst, const Rect* rect, const PF_Pixel* colour);

// Copies src_rect of src onto dst_rect of dst: nearest (exact) when the two
// rectangles have the same size, bilinear (on premultiplied colour, so that
// the colour of transparent pixels does not bleed in) when they differ.
// Clipped to both views: a destination pixel is written only when the point
// it samples lies inside src_rect and inside src. Converts between depths.
void Copy(const ConstView& src, const Rect& src_rect, const View& dst, const Rect& dst_rect);

// Composites src_rect of src with its top-left corner at (x, y) of dst,
// clipped to both views, with the host's transfer mode, opacity and rgb-only
// rule. `flags` & PF_MF_Alpha_STRAIGHT says the source holds straight colour,
// otherwise premultiplied colour. Opacity is mode.opacity (of 255) for an
// 8-bit destination and mode.opacitySu (of 32768) otherwise. An 8-bit or
// 16-bit destination holds a blend's result within 0..1 before compositing
// it; float keeps values beyond. Takes the fastest of its paths (Paths.h).
// Returns false for a transfer mode it does not implement (nothing drawn).
bool TransferRect(const ConstView& src, const Rect& src_rect, const View& dst, int32_t x, int32_t y,
                  const PF_CompositeMode& mode, PF_ModeFlags flags);

// The implemented transfer modes' names ("multiply", "linear light"), or
// null for a mode TransferRect does not implement.
const char* TransferModeName(PF_TransferMode mode);
// Its rule in one line, for people: how it combines the top layer with the
// effect's layer and how the opacity enters; null likewise.
const char* TransferModeRule(PF_TransferMode mode);

}  // namespace simhost::pixels
