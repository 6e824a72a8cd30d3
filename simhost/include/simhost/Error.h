// The one error value of the simulated host's library: why a run, a
// composition or a frame did not happen. It names the setting at fault, the
// effect's error code where the effect returned one, and a message of one
// line in the user's terms.
//
// Settings are the library's, not a program's: a message that points to
// another setting names it as Mention(Setting::X) does ("{frame-range}"),
// and a program spells each mention its own way (a flag), ErrorText in the
// library's words. No message holds a program's flag.
#pragma once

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

// The setting's name: "frame-range" for FRAME_RANGE; "" for NONE.
std::string_view SettingName(Setting setting);
// How a message points to `setting`: its name in braces, "{frame-range}".
std::string Mention(Setting setting);
// `message` with every mention replaced by `spell(setting)`.
template <typename Spell>
std::string SpellMentions(const std::string& message, Spell spell);
// The error in the library's own words: "frame range: ...", each mention
// by its name with spaces ("frame range").
std::string ErrorText(const Error& error);

// The setting a mention names at `text` (which starts at its '{'), and the
// mention's length; NONE and 0 where the text there is no mention.
std::pair<Setting, std::size_t> MentionAt(std::string_view text);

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
