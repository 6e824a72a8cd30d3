// The three pixel depths of the host and every fact about each, in one
// table: what the host, the files, the budget and the command line say
// about a depth is read from it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "HostApi.h"

namespace simhost::pixels {

enum class Depth { U8, U16, F32 };  // ARGB 0..255, ARGB 0..32768, ARGB float (1.0 white)

struct DepthFacts {
  Depth depth;
  int bits;  // bits per channel, as the host and the user (--depth) name it
  std::size_t bytes_per_pixel;
  float white;                // a channel's full value
  PF_PixelFormat format;      // what PF_GetPixelFormat answers for a world of it
  PF_WorldFlags world_flags;  // besides PF_WorldFlag_WRITEABLE: DEEP for 16 bits
  const char* description;    // "16 bits per channel"
};

inline constexpr std::array<DepthFacts, 3> DEPTHS{{
    {Depth::U8, 8, sizeof(PF_Pixel), 255.0f, PF_PixelFormat_ARGB32, 0, "8 bits per channel"},
    {Depth::U16, 16, sizeof(PF_Pixel16), 32768.0f, PF_PixelFormat_ARGB64, PF_WorldFlag_DEEP,
     "16 bits per channel"},
    {Depth::F32, 32, sizeof(PF_PixelFloat), 1.0f, PF_PixelFormat_ARGB128, 0,
     "32 bits per channel (float)"},
}};

constexpr const DepthFacts& FactsOf(Depth depth) {
  return DEPTHS[static_cast<std::size_t>(depth)];
}

constexpr std::size_t BytesPerPixel(Depth depth) {
  return FactsOf(depth).bytes_per_pixel;
}

// Nothing for bits or a format that names no depth of the host.
constexpr std::optional<Depth> DepthOfBits(int bits) {
  for (const DepthFacts& facts : DEPTHS) {
    if (facts.bits == bits)
      return facts.depth;
  }
  return std::nullopt;
}
constexpr std::optional<Depth> DepthOfFormat(PF_PixelFormat format) {
  for (const DepthFacts& facts : DEPTHS) {
    if (facts.format == format)
      return facts.depth;
  }
  return std::nullopt;
}

static_assert(FactsOf(Depth::U8).depth == Depth::U8 && FactsOf(Depth::U16).depth == Depth::U16 &&
              FactsOf(Depth::F32).depth == Depth::F32);

}  // namespace simhost::pixels
