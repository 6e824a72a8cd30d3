// The worlds of one command: layers and the output lent by the smart-render
// callbacks, and worlds made by PF_NewWorld. The host recognises a world
// record by a tag it writes into the record's reserved0 field, so a copy of
// the record (as the effect's owners keep) still names the same world.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "HostApi.h"
#include "simhost/Settings.h"
#include "simhost/image/Image.h"
#include "simhost/pixels/Pixels.h"

namespace simhost {

enum class WorldKind { LAYER, OUTPUT, NEW };

// Pixels a lent world points into instead of memory of its own: the part
// of an image the host keeps whose (0, 0) is at (x, y) of the image.
struct BorrowedPixels {
  std::shared_ptr<const image::Image> image;
  int32_t x = 0;
  int32_t y = 0;
};

struct WorldEntry {
  std::string label;  // checkout<id>, output, new<n>
  WorldKind kind = WorldKind::NEW;
  A_long checkout_id = 0;
  pixels::Depth depth = pixels::Depth::U8;
  PF_EffectWorld lent{};  // the record as the host handed it out
  image::Image memory;    // the pixels the host allocated; none for virtual or data-less worlds
  // The image a world lent without a copy points into, held while it is.
  std::shared_ptr<const image::Image> borrowed;
  // The world's pixels, in `memory` or `borrowed`; no data: none.
  pixels::View pixels{};
  std::optional<uint64_t> lent_sum;  // a layer world's pixels::PixelSum when lent
  bool live = true;                  // made and not disposed of / lent and not checked in
};

class WorldRegistry {
 public:
  WorldEntry& Add(WorldKind kind, std::string label);
  WorldEntry* Find(const PF_EffectWorld* world) const;  // null: not a world of this command
  const std::deque<std::unique_ptr<WorldEntry>>& entries() const { return entries_; }

 private:
  std::deque<std::unique_ptr<WorldEntry>> entries_;
};

// Sets up `entry` as a width × height world at `depth` with pixel (0, 0) at
// layer position (origin_x, origin_y): the record (tag, flags, rowbytes,
// extent_hint, origin, pixel aspect ratio 1/1) and, for REAL memory, the
// pixels (cleared), or with `borrow`, data and rowbytes of the borrowed
// image, which must hold the whole world. VIRTUAL points data at
// `virtual_data`. Worlds of no area have null data. False when the pixels
// would exceed `max_bytes`, borrowed or not.
bool SetUpWorld(WorldEntry& entry, pixels::Depth depth, A_long width, A_long height,
                A_long origin_x, A_long origin_y, PixelMemory memory, std::size_t max_bytes,
                void* virtual_data, const BorrowedPixels* borrow = nullptr);
void ApplyOverride(PF_EffectWorld& record, const WorldOverride& change);

// The pixels that `record`, as the effect passed it, gives access to: the
// host's memory, limited to the record's width and height. None for worlds
// without pixel memory (virtual or data-less) or whose data pointer is not
// the one the host lent.
std::optional<pixels::View> PixelView(const WorldEntry& entry, const PF_EffectWorld& record);

}  // namespace simhost
