#include "simhost/core/Worlds.h"

#include <algorithm>
#include <cstring>

namespace simhost {

WorldEntry& WorldRegistry::Add(WorldKind kind, std::string label) {
  auto entry = std::make_unique<WorldEntry>();
  entry->kind = kind;
  entry->label = std::move(label);
  entry->lent.reserved0 = entry.get();
  return *entries_.emplace_back(std::move(entry));
}

WorldEntry* WorldRegistry::Find(const PF_EffectWorld* world) const {
  if (!world)
    return nullptr;
  for (const auto& entry : entries_) {
    if (world->reserved0 == entry.get())
      return entry.get();
  }
  return nullptr;
}

PF_PixelFormat FormatOfDepth(pixels::Depth depth) {
  switch (depth) {
    case pixels::Depth::U8:
      return PF_PixelFormat_ARGB32;
    case pixels::Depth::U16:
      return PF_PixelFormat_ARGB64;
    case pixels::Depth::F32:
      return PF_PixelFormat_ARGB128;
  }
  return PF_PixelFormat_INVALID;
}

std::optional<pixels::Depth> DepthOfFormat(PF_PixelFormat format) {
  switch (format) {
    case PF_PixelFormat_ARGB32:
      return pixels::Depth::U8;
    case PF_PixelFormat_ARGB64:
      return pixels::Depth::U16;
    case PF_PixelFormat_ARGB128:
      return pixels::Depth::F32;
    default:
      return std::nullopt;
  }
}

bool SetUpWorld(WorldEntry& entry, pixels::Depth depth, A_long width, A_long height,
                A_long origin_x, A_long origin_y, PixelMemory memory, std::size_t max_bytes,
                void* virtual_data, const BorrowedPixels* borrow) {
  entry.depth = depth;
  PF_EffectWorld& w = entry.lent;
  const std::size_t bpp = pixels::BytesPerPixel(depth);
  const bool area = width > 0 && height > 0;
  const unsigned long long row = area ? static_cast<unsigned long long>(width) * bpp : 0;
  const unsigned long long bytes = row * static_cast<unsigned long long>(area ? height : 0);
  if (memory == PixelMemory::REAL && bytes > max_bytes)
    return false;
  w.world_flags = PF_WorldFlag_WRITEABLE | (depth == pixels::Depth::U16 ? PF_WorldFlag_DEEP : 0);
  w.width = width;
  w.height = height;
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

uint64_t PixelSum(const pixels::ConstView& view) {
  if (!view.data || view.width <= 0 || view.height <= 0)
    return 0;
  const std::size_t row = static_cast<std::size_t>(view.width) * pixels::BytesPerPixel(view.depth);
  constexpr std::size_t LANES = 4;
  // Fletcher's sums over 64-bit words, in lanes the compiler can keep in
  // vector registers: the second sum sees where in the row a word changed.
  uint64_t first[LANES] = {}, second[LANES] = {};
  uint64_t tail = 0;
  for (int32_t y = 0; y < view.height; ++y) {
    const auto* bytes =
        static_cast<const std::byte*>(view.data) + static_cast<std::ptrdiff_t>(y) * view.rowbytes;
    const std::size_t words = row / 8;
    std::size_t i = 0;
    for (; i + LANES <= words; i += LANES) {
      uint64_t w[LANES];
      std::memcpy(w, bytes + i * 8, sizeof w);
      for (std::size_t lane = 0; lane < LANES; ++lane) {
        first[lane] += w[lane];
        second[lane] += first[lane];
      }
    }
    for (; i < words; ++i) {
      uint64_t w;
      std::memcpy(&w, bytes + i * 8, 8);
      first[0] += w;
      second[0] += first[0];
    }
    for (std::size_t b = words * 8; b < row; ++b)
      tail = tail * 257 + std::to_integer<uint64_t>(bytes[b]);
  }
  uint64_t sum = tail;
  for (std::size_t lane = 0; lane < LANES; ++lane)
    sum = (sum ^ first[lane]) * 0x100000001B3u ^ second[lane];
  return sum;
}

void Blit(const image::Image& from, int32_t from_x, int32_t from_y, image::Image& to) {
  if (!from.HasPixels() || !to.HasPixels())
    return;
  const int64_t x0 = std::max<int64_t>(0, -int64_t{from_x});
  const int64_t x1 = std::min<int64_t>(to.width, int64_t{from.width} - from_x);
  const int64_t y0 = std::max<int64_t>(0, -int64_t{from_y});
  const int64_t y1 = std::min<int64_t>(to.height, int64_t{from.height} - from_y);
  if (x0 >= x1 || y0 >= y1)
    return;
  if (from.depth != to.depth) {
    // Within both images now, so every coordinate fits the host's rectangle.
    auto rect = [](int64_t l, int64_t t, int64_t r, int64_t b) {
      return pixels::Rect{static_cast<A_long>(l), static_cast<A_long>(t), static_cast<A_long>(r),
                          static_cast<A_long>(b)};
    };
    pixels::Copy(from.AsView(), rect(x0 + from_x, y0 + from_y, x1 + from_x, y1 + from_y),
                 to.AsView(), rect(x0, y0, x1, y1));
    return;
  }
  const std::size_t bpp = pixels::BytesPerPixel(to.depth);
  auto at = [bpp](const image::Image& image, int64_t x, int64_t y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(image.rowbytes) +
           static_cast<std::size_t>(x) * bpp;
  };
  for (int64_t y = y0; y < y1; ++y) {
    std::memcpy(to.bytes.data() + at(to, x0, y),
                from.bytes.data() + at(from, x0 + from_x, y + from_y),
                static_cast<std::size_t>(x1 - x0) * bpp);
  }
}

}  // namespace simhost
