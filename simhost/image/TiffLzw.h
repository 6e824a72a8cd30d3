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
  // The table's strings by hash of (prefix code << 8 | next byte), each
  // slot that key above its code's 12 bits, and above them its code's part
  // of the hash of its own strings' keys; 0 where empty (no code is 0).
  std::vector<uint64_t> slots_;
};

}  // namespace simhost::image
