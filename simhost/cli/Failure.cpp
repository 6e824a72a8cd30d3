/*
 * Spells the library's errors in the program's flags: one table serves both the flag put before a
 * message and the settings mentioned inside it.
 */
#include "simhost/cli/Failure.h"

#include <array>
#include <utility>

namespace simhost::cli {
namespace {

// The size must match the rows: a spare element would hold a null flag, which FlagOf could turn
// into a string.
constexpr std::array<std::pair<Setting, const char*>, 18> FLAGS{{
    {Setting::EFFECT, "--effect"},
    {Setting::LAYER, "--layer"},
    {Setting::TOP, "--top"},
    {Setting::LAYER_CHANNELS, "--layer-channels"},
    {Setting::TOP_CHANNELS, "--top-channels"},
    {Setting::MODE, "--mode"},
    {Setting::OPACITY_TO, "--opacity-to"},
    {Setting::DEPTH, "--depth"},
    {Setting::REGION, "--region"},
    {Setting::FRAMES, "--frames"},
    {Setting::FIRST_FRAME, "--first-frame"},
    {Setting::FRAME_RANGE, "--frame-range"},
    {Setting::TOP_OFFSET, "--top-offset"},
    {Setting::OUTPUT, "--output"},
    {Setting::OUTPUT_FORMAT, "--output-format"},
    {Setting::DATA_TYPE, "-d"},
    {Setting::COMPRESSION, "--compression"},
    {Setting::MAX_MEMORY, "--max-memory"},
}};

}  // namespace

// A linear search; a setting without a row gives an empty string, and FailureOf then leaves out
// the "flag: " prefix.
std::string FlagOf(Setting setting) {
  for (const auto& [s, flag] : FLAGS)
    if (s == setting)
      return flag;
  return {};
}

std::string Spelt(const std::string& text) {
  return SpellMentions(text, FlagOf);
}

Failure FailureOf(const Error& error) {
  const std::string flag = FlagOf(error.setting);
  // Any kind other than BAD_INPUT ends with the effect's status, 1.
  return {error.kind == Error::Kind::BAD_INPUT ? EXIT_BAD_INPUT : EXIT_EFFECT_FAILED,
          (flag.empty() ? "" : flag + ": ") + Spelt(error.message)};
}

}  // namespace simhost::cli
