// The simulated host's pixel services as pure functions over non-owning
// views of pixel memory. Nothing here knows about commands, layers or the
// journal; the host's callbacks wrap these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostapi/PF_Types.h"

namespace simhost::pixels {

enum class Depth { U8, U16, F32 };  // ARGB 0..255, ARGB 0..32768, ARGB float (1.0 white)

std::size_t BytesPerPixel(Depth depth);

struct View {
  void* data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowbytes = 0;
  Depth depth = Depth::U8;
};

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// Fills `rect` (the whole view when null), clipped to the view, with `colour`
// (transparent black when null; converted to the view's depth).
void Fill(const View& dst, const Rect* rect, const PF_Pixel* colour);

// Copies src_rect of src onto dst_rect of dst: nearest (exact) when the two
// rectangles have the same size, bilinear when they differ. Clipped to both
// views. Depths must match.
void Copy(const View& src, const Rect& src_rect, const View& dst, const Rect& dst_rect);

// Composites src_rect of src with its top-left corner at (x, y) of dst,
// clipped to dst, with the host's transfer mode, opacity and rgb-only rule.
// Returns false for a transfer mode it does not implement (nothing drawn).
bool TransferRect(const View& src, const Rect& src_rect, const View& dst, int32_t x, int32_t y,
                  const PF_CompositeMode& mode, PF_ModeFlags flags);

}  // namespace simhost::pixels
