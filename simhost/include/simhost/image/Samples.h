// The sample types of image files, as oiiotool names them (its -d): what a
// file's header says it stores, and what an output is written with; one
// row per type.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "simhost/pixels/Depth.h"

namespace simhost::image {

enum class SampleType { UINT8, UINT10, UINT12, UINT16, HALF, FLOAT };

struct SampleFacts {
  SampleType type;
  const char* name;  // oiiotool's
  int bits;          // stored per sample
  // The host's depth a file of it is read at: 8 bits, 16 (10 to 16-bit
  // integers), float (half and float).
  pixels::Depth depth;
  // The bits of a host depth it keeps exactly (8, 16, or 32 for float):
  // half keeps 8-bit values (its 11-bit significand) but not the host's
  // 16-bit ones.
  int keeps;
};

inline constexpr std::array<SampleFacts, 6> SAMPLE_TYPES{{
    {SampleType::UINT8, "uint8", 8, pixels::Depth::U8, 8},
    {SampleType::UINT10, "uint10", 10, pixels::Depth::U16, 8},
    {SampleType::UINT12, "uint12", 12, pixels::Depth::U16, 8},
    {SampleType::UINT16, "uint16", 16, pixels::Depth::U16, 16},
    {SampleType::HALF, "half", 16, pixels::Depth::F32, 8},
    {SampleType::FLOAT, "float", 32, pixels::Depth::F32, 32},
}};

constexpr const SampleFacts& FactsOf(SampleType type) {
  return SAMPLE_TYPES[static_cast<std::size_t>(type)];
}
static_assert(FactsOf(SampleType::UINT8).type == SampleType::UINT8 &&
              FactsOf(SampleType::UINT16).type == SampleType::UINT16 &&
              FactsOf(SampleType::FLOAT).type == SampleType::FLOAT);

// True when `type` stores every value of the host's `depth` exactly.
constexpr bool Keeps(SampleType type, pixels::Depth depth) {
  return FactsOf(type).keeps >= pixels::FactsOf(depth).bits;
}

// By oiiotool's name; nothing for another.
std::optional<SampleType> SampleTypeNamed(const std::string& name);
// "uint8, uint10, uint12, uint16, half, float".
std::string SampleTypeNames();

}  // namespace simhost::image
