/*
 * Registers the worlds of a command, fills in the record each is handed out as, and leads a record
 * back to its pixels. Add writes the entry's address into the record's reserved0 and Find compares
 * it, so a copied record still reaches the entry. SetUpWorld describes a world twice, as the
 * record in `lent` and as the host's own view in `pixels`. PixelView takes address and stride from
 * the host's view, so a record with other sizes can narrow the access but not widen it.
 */
#include "simhost/core/Worlds.h"

#include <algorithm>
#include <cstring>

namespace simhost {

WorldEntry& WorldRegistry::Add(WorldKind kind, std::string label) {
  auto entry = std::make_unique<WorldEntry>();
  entry->kind = kind;
  entry->label = std::move(label);
  // Each entry has its own allocation, so this address stays the same while the deque of owners
  // grows.
  entry->lent.reserved0 = entry.get();
  return *entries_.emplace_back(std::move(entry));
}

WorldEntry* WorldRegistry::Find(const PF_EffectWorld* world) const {
  if (!world)
    return nullptr;
  // The tag is only compared, not followed, so a stray value just matches nothing. `live` is not
  // looked at: a world given back is still found, and the caller has to check it.
  for (const auto& entry : entries_) {
    if (world->reserved0 == entry.get())
      return entry.get();
  }
  return nullptr;
}

bool SetUpWorld(WorldEntry& entry, pixels::Depth depth, A_long width, A_long height,
                A_long origin_x, A_long origin_y, PixelMemory memory, std::size_t max_bytes,
                void* virtual_data, const BorrowedPixels* borrow) {
  entry.depth = depth;
  PF_EffectWorld& w = entry.lent;
  const std::size_t bpp = pixels::BytesPerPixel(depth);
  const bool area = width > 0 && height > 0;
  // Widened before multiplying so that large sizes do not wrap in 32 bits; a width or height of
  // zero or less counts as no bytes. 1920 × 1080 at 4 bytes a pixel gives a row of 7680 and
  // 8294400 bytes.
  const unsigned long long row = area ? static_cast<unsigned long long>(width) * bpp : 0;
  const unsigned long long bytes = row * static_cast<unsigned long long>(area ? height : 0);
  if (memory == PixelMemory::REAL && bytes > max_bytes)
    return false;
  w.world_flags = PF_WorldFlag_WRITEABLE | pixels::FactsOf(depth).world_flags;
  w.width = width;
  w.height = height;
  // Worlds without real memory skip the size limit, so their row may not fit the signed field and
  // is capped.
  w.rowbytes = static_cast<A_long>(std::min<unsigned long long>(row, 0x7FFFFFFF));
  w.extent_hint = PF_LRect{.left = 0,
                           .top = 0,
                           .right = std::max<A_long>(width, 0),
                           .bottom = std::max<A_long>(height, 0)};
  w.pix_aspect_ratio = PF_RationalScale{.num = 1, .den = 1};
  w.origin_x = origin_x;
  w.origin_y = origin_y;
  w.data = nullptr;
  if (area && memory == PixelMemory::REAL && borrow) {
    const image::Image& image = *borrow->image;
    entry.borrowed = borrow->image;
    // The stride is the whole image's, not width × bpp, because the rows of a part lie a full
    // image row apart. With 400 bytes a row and 4 a pixel, (10, 2) starts at 2 × 400 + 10 × 4 =
    // 840.
    w.rowbytes = image.rowbytes;
    w.data = const_cast<std::byte*>(image.bytes.data()) +
             static_cast<std::size_t>(borrow->y) * static_cast<std::size_t>(image.rowbytes) +
             static_cast<std::size_t>(borrow->x) * bpp;
    entry.pixels = {w.data, width, height, image.rowbytes, depth};
  } else if (area && memory == PixelMemory::REAL) {
    entry.memory = image::Image::Blank(depth, width, height);
    w.data = entry.memory.bytes.data();
    entry.pixels = entry.memory.AsView();
  } else if (area && memory == PixelMemory::VIRTUAL) {
    w.data = virtual_data;
  }
  return true;
}

// Fields are replaced one by one and nothing is recomputed: a changed width leaves rowbytes and
// data as they were.
void ApplyOverride(PF_EffectWorld& w, const WorldOverride& change) {
  if (change.null_data)
    w.data = nullptr;
  if (change.width)
    w.width = *change.width;
  if (change.height)
    w.height = *change.height;
  if (change.origin_x)
    w.origin_x = *change.origin_x;
  if (change.origin_y)
    w.origin_y = *change.origin_y;
  if (change.extent_hint)
    w.extent_hint = *change.extent_hint;
  if (change.pix_aspect_ratio)
    w.pix_aspect_ratio = *change.pix_aspect_ratio;
  if (change.world_flags)
    w.world_flags = *change.world_flags;
}

std::optional<pixels::View> PixelView(const WorldEntry& entry, const PF_EffectWorld& record) {
  // A virtual world has a data pointer in its record but none in `entry.pixels`, so the first test
  // already turns it away.
  if (!entry.pixels.data || !record.data || record.data != entry.lent.data)
    return std::nullopt;
  const A_long width = std::min(record.width, entry.pixels.width);
  const A_long height = std::min(record.height, entry.pixels.height);
  if (width <= 0 || height <= 0)
    return std::nullopt;
  pixels::View view = entry.pixels;
  view.width = width;
  view.height = height;
  return view;
}

}  // namespace simhost
