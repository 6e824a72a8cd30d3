/*
 * Converts settings to fixed names and back, and builds error texts around them. A message refers
 * to a setting by its name in braces: Mention writes such a mark, MentionAt recognises one at the
 * start of a text, and ErrorText hands Words to SpellMentions to put them in plain words.
 */
#include "simhost/Error.h"

#include <array>
#include <utility>

namespace simhost {
namespace {

constexpr std::array<std::pair<Setting, std::string_view>, 17> NAMES{{
    {Setting::NONE, ""},
    {Setting::EFFECT, "effect"},
    {Setting::LAYER, "layer"},
    {Setting::TOP, "top"},
    {Setting::LAYER_CHANNELS, "layer-channels"},
    {Setting::TOP_CHANNELS, "top-channels"},
    {Setting::MODE, "mode"},
    {Setting::OPACITY_TO, "opacity-to"},
    {Setting::DEPTH, "depth"},
    {Setting::REGION, "region"},
    {Setting::FRAMES, "frames"},
    {Setting::FIRST_FRAME, "first-frame"},
    {Setting::FRAME_RANGE, "frame-range"},
    {Setting::TOP_OFFSET, "top-offset"},
    {Setting::OUTPUT, "output"},
    {Setting::OUTPUT_FORMAT, "output-format"},
    {Setting::MAX_MEMORY, "max-memory"},
}};

std::string Words(Setting setting) {
  std::string words(SettingName(setting));
  for (char& c : words)
    c = c == '-' ? ' ' : c;
  return words;
}

}  // namespace

// A setting without a row in NAMES gets an empty name, as NONE does.
std::string_view SettingName(Setting setting) {
  for (const auto& [s, name] : NAMES)
    if (s == setting)
      return name;
  return "";
}

std::string Mention(Setting setting) {
  return "{" + std::string(SettingName(setting)) + "}";
}

// The second value is the mark's length with both braces, 0 when there is none: "{top} x" closes
// at 4, names "top" and gives 5.
std::pair<Setting, std::size_t> MentionAt(std::string_view text) {
  const std::size_t close = text.find('}');
  if (text.empty() || text.front() != '{' || close == std::string_view::npos)
    return {Setting::NONE, 0};
  const std::string_view name = text.substr(1, close - 1);
  for (const auto& [s, n] : NAMES)
    if (s != Setting::NONE && n == name)
      return {s, close + 1};
  return {Setting::NONE, 0};
}

std::string ErrorText(const Error& error) {
  const std::string message = SpellMentions(error.message, Words);
  return error.setting == Setting::NONE ? message : Words(error.setting) + ": " + message;
}

}  // namespace simhost
