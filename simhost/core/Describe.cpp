/*
 * Turns the numeric codes that pass between host and effect into readable text. The functions
 * share no changing state and can be called in any order; the two flag functions differ only in
 * the table they give to one template. Flags, pixel formats, parameter types and errors without a
 * name keep their number in the text, so an unexpected value stays visible.
 */
#include "simhost/Describe.h"

#include <cstdio>
#include <utility>

#include "simhost/Journal.h"

namespace simhost {
namespace {

struct FlagName {
  A_long bit;
  const char* name;
};

constexpr FlagName OUT_FLAGS[] = {
    {PF_OutFlag_USE_OUTPUT_EXTENT, "PF_OutFlag_USE_OUTPUT_EXTENT"},
    {PF_OutFlag_DEEP_COLOR_AWARE, "PF_OutFlag_DEEP_COLOR_AWARE"},
    {PF_OutFlag_SEND_UPDATE_PARAMS_UI, "PF_OutFlag_SEND_UPDATE_PARAMS_UI"},
};

constexpr FlagName OUT_FLAGS2[] = {
    {PF_OutFlag2_SUPPORTS_SMART_RENDER, "PF_OutFlag2_SUPPORTS_SMART_RENDER"},
    {PF_OutFlag2_FLOAT_COLOR_AWARE, "PF_OutFlag2_FLOAT_COLOR_AWARE"},
    {PF_OutFlag2_SUPPORTS_THREADED_RENDERING, "PF_OutFlag2_SUPPORTS_THREADED_RENDERING"},
};

// Names the set bits in table order and clears each from `rest` as it goes; whatever remains is
// added as one hex number. Two named bits and one unnamed give two names and a hex part joined by
// " | "; zero gives "none".
template <std::size_t N>
std::string FlagsText(A_long flags, const FlagName (&names)[N]) {
  std::string text;
  auto add = [&](const std::string& name) { text += (text.empty() ? "" : " | ") + name; };
  auto rest = static_cast<uint32_t>(flags);
  for (const FlagName& f : names) {
    if (rest & static_cast<uint32_t>(f.bit)) {
      add(f.name);
      rest &= ~static_cast<uint32_t>(f.bit);
    }
  }
  if (rest)
    add(HexText(rest));
  return text.empty() ? "none" : text;
}

}  // namespace

// Reads the most significant byte first and shows bytes outside printable ASCII as dots:
// 0x41420043 gives 'AB.C'.
std::string FourCcText(uint32_t value) {
  std::string text = "'";
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto c = static_cast<char>((value >> shift) & 0xFF);
    text += (c >= 32 && c < 127) ? c : '.';
  }
  return text + "'";
}

std::string PixelFormatText(PF_PixelFormat format) {
  switch (format) {
    case PF_PixelFormat_ARGB32:
      return "ARGB32";
    case PF_PixelFormat_ARGB64:
      return "ARGB64";
    case PF_PixelFormat_ARGB128:
      return "ARGB128";
    case PF_PixelFormat_INVALID:
      return "INVALID";
    default:
      return HexText(static_cast<uint32_t>(format));
  }
}

// The major version is split: its low three bits sit at bit 19 and its high four at bit 26.
// 0x4091E05 has 1 in both parts, so 1 + (1 << 3) = 9, and reads "9.2.3 release build 5".
std::string VersionText(A_u_long v) {
  // Four names for a two-bit field, so the masked index stays in range.
  static constexpr const char* STAGES[] = {"develop", "alpha", "beta", "release"};
  const A_u_long version = ((v >> 19) & 0x7) | (((v >> 26) & 0xF) << 3);
  return std::to_string(version) + "." + std::to_string((v >> 15) & 0xF) + "." +
         std::to_string((v >> 11) & 0xF) + " " + STAGES[(v >> 9) & 0x3] + " build " +
         std::to_string(v & 0x1FF);
}

std::string OutFlagsText(A_long flags) {
  return FlagsText(flags, OUT_FLAGS);
}
std::string OutFlags2Text(A_long flags) {
  return FlagsText(flags, OUT_FLAGS2);
}

std::string ParamTypeText(PF_ParamType type) {
  switch (type) {
    case PF_Param_LAYER:
      return "layer";
    case PF_Param_SLIDER:
      return "slider";
    case PF_Param_FIX_SLIDER:
      return "fixed slider";
    case PF_Param_ANGLE:
      return "angle";
    case PF_Param_CHECKBOX:
      return "checkbox";
    case PF_Param_COLOR:
      return "color";
    case PF_Param_POINT:
      return "point";
    case PF_Param_POPUP:
      return "popup";
    default:
      return "type " + std::to_string(type);
  }
}

std::string ErrText(PF_Err err) {
  struct ErrName {
    PF_Err err;
    const char* name;
    const char* meaning;
  };
  static constexpr ErrName ERRS[] = {
      {PF_Err_NONE, "PF_Err_NONE", "no error"},
      {PF_Err_OUT_OF_MEMORY, "PF_Err_OUT_OF_MEMORY", "out of memory"},
      {PF_Err_INTERNAL_STRUCT_DAMAGED, "PF_Err_INTERNAL_STRUCT_DAMAGED",
       "an internal structure is damaged"},
      {PF_Err_INVALID_INDEX, "PF_Err_INVALID_INDEX", "an invalid index"},
      {PF_Err_UNRECOGNIZED_PARAM_TYPE, "PF_Err_UNRECOGNIZED_PARAM_TYPE",
       "an unrecognised parameter type"},
      {PF_Err_INVALID_CALLBACK, "PF_Err_INVALID_CALLBACK", "an invalid callback"},
      {PF_Err_BAD_CALLBACK_PARAM, "PF_Err_BAD_CALLBACK_PARAM",
       "a callback was given a bad parameter"},
  };
  for (const ErrName& e : ERRS) {
    if (e.err == err)
      return std::to_string(err) + " " + e.name + " (" + e.meaning + ")";
  }
  return std::to_string(err) + " (an error code the host does not know)";
}

}  // namespace simhost
