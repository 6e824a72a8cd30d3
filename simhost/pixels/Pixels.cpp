/*
 * Gives the size of the host's pixel struct for a depth; U8 uses the final return.
 */
#include "simhost/pixels/Pixels.h"

namespace simhost::pixels {

std::size_t BytesPerPixel(Depth depth) {
  switch (depth) {
    case Depth::U16:
      return sizeof(PF_Pixel16);
    case Depth::F32:
      return sizeof(PF_PixelFloat);
    case Depth::U8:
      break;
  }
  return sizeof(PF_Pixel);
}

}  // namespace simhost::pixels
