// The one error value of the simulated host's library: why a run, a
// composition or a frame did not happen. It names the setting at fault, the
// effect's error code where the effect returned one, and a message of one
// line in the user's terms.
//
// Settings are the library's, not a program's: a message that points to
// another setting names it as Mention(Setting::X) does ("{frame-range}"),
// and a program spells each mention its own way (a flag). No message holds
// a program's flag.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "HostApi.h"

namespace simhost {

enum class Setting {
  NONE,
  EFFECT,          // the module
  LAYER,           // the effect's layer
  TOP,             // "Top Layer"
  LAYER_CHANNELS,  // the OpenEXR layer read of the effect's layer
  TOP_CHANNELS,    // of the top layer
  MODE,            // "Transfer Mode"
  OPACITY_TO,      // the opacity's animation
  DEPTH,           // the project's
  REGION,          // the rectangle requested
  FRAMES,          // how many frames a still effect layer's composition has
  FIRST_FRAME,     // and the first of them
  FRAME_RANGE,     // the composition's frames a run renders
  TOP_OFFSET,      // the top layer's sequence moved in time
  OUTPUT,          // where the run writes
  OUTPUT_FORMAT,   // the format of an image written to a stream
  DATA_TYPE,       // the samples an output is written with
  COMPRESSION,     // and its compression
  MAX_MEMORY,      // the run's memory budget
};

struct Error {
  enum class Kind { BAD_INPUT, EFFECT_FAILED };
  Kind kind = Kind::BAD_INPUT;
  Setting setting = Setting::NONE;
  PF_Err err = PF_Err_NONE;  // the effect's error code, when it returned one
  std::string message;       // one line; other settings as Mention gives them

  static Error BadInput(Setting setting, std::string message) {
    return {Kind::BAD_INPUT, setting, PF_Err_NONE, std::move(message)};
  }
  static Error EffectFailed(std::string message, PF_Err err = PF_Err_NONE) {
    return {Kind::EFFECT_FAILED, Setting::NONE, err, std::move(message)};
  }
};

inline constexpr std::array<std::pair<Setting, std::string_view>, 19> SETTING_NAMES{{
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
    {Setting::DATA_TYPE, "data-type"},
    {Setting::COMPRESSION, "compression"},
    {Setting::MAX_MEMORY, "max-memory"},
}};

// The setting's name: "frame-range" for FRAME_RANGE; "" for NONE.
constexpr std::string_view SettingName(Setting setting) {
  for (const auto& [s, name] : SETTING_NAMES)
    if (s == setting)
      return name;
  return "";
}
// How a message points to `setting`: its name in braces, "{frame-range}".
inline std::string Mention(Setting setting) {
  return "{" + std::string(SettingName(setting)) + "}";
}
// `message` with every mention replaced by `spell(setting)`.
template <typename Spell>
std::string SpellMentions(const std::string& message, Spell spell);
// The setting a mention names at `text` (which starts at its '{'), and the
// mention's length; NONE and 0 where the text there is no mention.
inline std::pair<Setting, std::size_t> MentionAt(std::string_view text) {
  const std::size_t close = text.find('}');
  if (text.empty() || text.front() != '{' || close == std::string_view::npos)
    return {Setting::NONE, 0};
  const std::string_view name = text.substr(1, close - 1);
  for (const auto& [s, n] : SETTING_NAMES)
    if (s != Setting::NONE && n == name)
      return {s, close + 1};
  return {Setting::NONE, 0};
}

template <typename Spell>
std::string SpellMentions(const std::string& message, Spell spell) {
  std::string spelt;
  for (std::size_t i = 0; i < message.size();) {
    if (message[i] == '{') {
      if (const auto [setting, length] = MentionAt(std::string_view(message).substr(i)); length) {
        spelt += spell(setting);
        i += length;
        continue;
      }
    }
    spelt += message[i++];
  }
  return spelt;
}

}  // namespace simhost
