// TIFF's LZW (TIFF 6.0, section 13) as libtiff writes it: codes packed
// most significant bit first, starting at 9 bits, a Clear code (256) at
// the start and whenever the table fills, End of Information (257) at the
// end; the code width grows as the entry about to be made needs the next
// bit, which a decoder (one entry behind) sees one code early. Every strip
// is a stream of its own, so strips are coded on any thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "simhost/image/RawDeflate.h"

namespace simhost::image {

class LzwEncoder {
 public:
  LzwEncoder();
  // `data` coded onto `out`; false when out of memory.
  bool Encode(std::span<const std::byte> data, DeflatedBytes& out);

 private:
  void Reset();
  // The code of the string `prefix` then `byte`, or -1, and where it goes.
  std::size_t Slot(uint32_t key) const;

  std::vector<int32_t> keys_;  // (prefix << 8 | byte), -1 where empty
  std::vector<uint16_t> codes_;
  int32_t next_code_ = 0;
  int width_ = 0;
};

}  // namespace simhost::image
