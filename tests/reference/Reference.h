// The reference the pixel tests judge the host's transfer_rect by: one plain
// function per host transfer mode in double precision, written from its
// published definition and sharing nothing with the simulated host's
// kernels but the mode numbers, the alpha conventions and the rounding of
// integer channels. It renders nothing: it is an oracle for tests and for
// the committed reference images.
//
// Alpha conventions, the host's: worlds hold straight colour; a source may
// be premultiplied (its colour divided by its alpha, 0 where the alpha is
// 0); the opacity scales the source's alpha; a composited result with alpha
// 0 is transparent black; "RGB Only" keeps the destination's alpha under the
// result's colour.
#pragma once

#include <cstdint>

#include "HostApi.h"

namespace reference {

// Straight colour, 1.0 as white, in the host's channel order.
struct Pixel {
  double a = 0, r = 0, g = 0, b = 0;
};

// The depth of the destination world.
enum class Target { U8, U16, F32 };

struct Settings {
  PF_TransferMode mode = PF_Xfer_IN_FRONT;
  double opacity = 1;  // 0..1
  bool rgb_only = false;
  bool premultiplied = false;  // the source holds premultiplied colour
  // 8 and 16 bits hold every blend result B(Cb, Cs) within 0..1 before it is
  // composited; float keeps values beyond.
  bool integer = false;
};

// The settings that transfer_rect takes from its arguments: the opacity is
// mode.opacity (of 255) for an 8-bit destination and mode.opacitySu (of
// 32768) otherwise; PF_MF_Alpha_STRAIGHT in flags says the source is straight.
Settings SettingsOf(const PF_CompositeMode& mode, PF_ModeFlags flags, Target target);

// The name of a mode the reference defines, or null.
const char* ModeName(PF_TransferMode mode);

// src (straight or premultiplied, as settings say) composited onto dst.
// The mode must be one ModeName knows.
Pixel Transfer(const Pixel& src, const Pixel& dst, const Settings& settings);

// White of an integer depth: 255 or 32768.
uint32_t White(Target target);
// The rounding of integer channels: clipped to 0..1, scaled to white, to
// nearest with halves upward.
uint32_t Quantise(double v, Target target);

}  // namespace reference
