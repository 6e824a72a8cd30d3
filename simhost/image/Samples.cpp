/*
 * Turns sample types and EXR compressions into text and back; names come from shared tables, and a
 * DWA level travels as a suffix after a colon.
 */
#include "simhost/image/Samples.h"

#include <cstdlib>

#include "simhost/image/Codecs.h"

namespace simhost::image {

std::optional<SampleType> SampleTypeNamed(const std::string& name) {
  for (const SampleFacts& facts : SAMPLE_TYPES) {
    if (name == facts.name)
      return facts.type;
  }
  return std::nullopt;
}

std::string SampleTypeNames() {
  std::string names;
  for (const SampleFacts& facts : SAMPLE_TYPES)
    names += (names.empty() ? "" : ", ") + std::string(facts.name);
  return names;
}

std::string ExrCompressionName(int number, std::optional<float> dwa_level) {
  if (number < 0 || number >= static_cast<int>(std::size(EXR_COMPRESSIONS)))
    return {};
  const std::string name = EXR_COMPRESSIONS[number];
  if ((name != "dwaa" && name != "dwab") || !dwa_level)
    return name;
  // to_string writes six decimals, so 45 gives "45.000000"; dropping the zeros leaves "45.", then
  // the point goes, while 45.5 keeps its point.
  std::string level = std::to_string(*dwa_level);
  level.erase(level.find_last_not_of('0') + 1);
  if (level.back() == '.')
    level.pop_back();
  return name + ":" + level;
}

std::optional<OutputCompression> ParseCompression(const std::string& text) {
  const std::size_t colon = text.find(':');
  OutputCompression c{text.substr(0, colon), std::nullopt};
  // Without a colon the whole text is the name, returned here without a check against the known
  // ones.
  if (colon == std::string::npos)
    return c;
  const std::string level = text.substr(colon + 1);
  char* end = nullptr;
  const float value = std::strtof(level.c_str(), &end);
  // A stop before the terminator rejects "45x", and !(value > 0) rejects NaN too, which value <= 0
  // would let through.
  if ((c.name != "dwaa" && c.name != "dwab") || level.empty() || *end != '\0' || !(value > 0) ||
      value > 10000)
    return std::nullopt;
  c.level = value;
  return c;
}

}  // namespace simhost::image
