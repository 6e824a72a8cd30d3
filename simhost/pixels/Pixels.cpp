#include "simhost/pixels/Pixels.h"

namespace simhost::pixels {

std::size_t BytesPerPixel(Depth depth) {
  switch (depth) {
    case Depth::U8: return sizeof(PF_Pixel);
    case Depth::U16: return sizeof(PF_Pixel16);
    case Depth::F32: return sizeof(PF_PixelFloat);
  }
  return 0;
}

void Fill(const View&, const Rect*, const PF_Pixel*) {}

void Copy(const View&, const Rect&, const View&, const Rect&) {}

bool TransferRect(const View&, const Rect&, const View&, int32_t, int32_t, const PF_CompositeMode&,
                  PF_ModeFlags) {
  return false;
}

}  // namespace simhost::pixels
