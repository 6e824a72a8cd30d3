#include "tests/reference/Reference.h"

#include <algorithm>
#include <cmath>

#include "tests/reference/Blends.h"

namespace reference {
namespace {

using blends::Rgb;

Pixel TransparentBlack() {
  return {0, 0, 0, 0};
}

// Premultiplied colour co with alpha ao back to straight colour.
Pixel Straight(double ao, double r, double g, double b) {
  if (ao <= 0)
    return TransparentBlack();
  return {ao, r / ao, g / ao, b / ao};
}

double Held(double b, const Settings& settings) {
  return settings.integer ? std::clamp(b, 0.0, 1.0) : b;
}

// W3C Compositing and Blending Level 1, "General formula for compositing and
// blending", with source-over: Cs' = (1 - ab) Cs + ab B(Cb, Cs), then
// co = as Cs' + (1 - as) ab Cb and ao = as + ab (1 - as).
Pixel SourceOver(const Pixel& s, const Pixel& d, const Rgb& blended, const Settings& settings) {
  const double ao = s.a + d.a * (1 - s.a);
  auto co = [&](double cs, double cb, double b) {
    const double mixed = (1 - d.a) * cs + d.a * Held(b, settings);
    return s.a * mixed + (1 - s.a) * d.a * cb;
  };
  return Straight(ao, co(s.r, d.r, blended.r), co(s.g, d.g, blended.g), co(s.b, d.b, blended.b));
}

using Separable = double (*)(double cb, double cs);
using NonSeparable = Rgb (*)(const Rgb& cb, const Rgb& cs);

template <Separable B>
Pixel Blended(const Pixel& s, const Pixel& d, const Settings& settings) {
  return SourceOver(s, d, {B(d.r, s.r), B(d.g, s.g), B(d.b, s.b)}, settings);
}

template <NonSeparable B>
Pixel BlendedWhole(const Pixel& s, const Pixel& d, const Settings& settings) {
  return SourceOver(s, d, B({d.r, d.g, d.b}, {s.r, s.g, s.b}), settings);
}

// W3C Compositing and Blending Level 1, Porter-Duff "copy": co = cs,
// ao = as. The source pixel replaces the destination as it is, so the
// straight colour of a transparent source is kept.
Pixel Copy(const Pixel& s, const Pixel&, const Settings&) {
  return s;
}

// W3C Compositing and Blending Level 1, Porter-Duff "destination over":
// co = cs as (1 - ab) + cb ab, ao = as (1 - ab) + ab.
Pixel DestinationOver(const Pixel& s, const Pixel& d, const Settings&) {
  const double under = s.a * (1 - d.a);
  return Straight(under + d.a, s.r * under + d.r * d.a, s.g * under + d.g * d.a,
                  s.b * under + d.b * d.a);
}

// The sum of premultiplied colours, co = as Cs + ab Cb, with source-over's
// alpha: source-over of the unbounded blend Cb + Cs, which is Add and
// Linear Dodge in their usual definition, and the host's Luminescent
// Premultiplied (the premultiplied source added onto the destination, so
// that colour may exceed alpha).
Pixel PremultipliedSum(const Pixel& s, const Pixel& d, const Settings&) {
  return Straight(s.a + d.a * (1 - s.a), s.a * s.r + d.a * d.r, s.a * s.g + d.a * d.g,
                  s.a * s.b + d.a * d.b);
}

// W3C Compositing and Blending Level 1, Porter-Duff "lighter": co = cs + cb,
// ao = as + ab, the alpha capped at 1 (as Level 2's "plus-lighter" caps it),
// the colour not (float keeps it).
Pixel Lighter(const Pixel& s, const Pixel& d, const Settings&) {
  return Straight(std::min(1.0, s.a + d.a), s.a * s.r + d.a * d.r, s.a * s.g + d.a * d.g,
                  s.a * s.b + d.a * d.b);
}

// The host's classic difference: |cb - cs| of the premultiplied colours,
// alpha by source-over.
Pixel ClassicDifference(const Pixel& s, const Pixel& d, const Settings&) {
  return Straight(s.a + d.a * (1 - s.a), std::fabs(d.a * d.r - s.a * s.r),
                  std::fabs(d.a * d.g - s.a * s.g), std::fabs(d.a * d.b - s.a * s.b));
}

// The host's stencils and silhouettes keep the destination's colour and
// change only its alpha, by a matte m of the source: its alpha (opacity
// included), or its luma (W3C's Lum) times that alpha, within 0..1.
// Stencils are W3C's Porter-Duff "destination in" (ao = ab m) with the
// matte weakened towards 1 by the opacity o, 1 - o + m; silhouettes are
// "destination out" (ao = ab (1 - m)). At opacity 0 both leave the
// destination as it is.
double LumaMatte(const Pixel& s) {
  return std::clamp(blends::Lum({s.r, s.g, s.b}) * s.a, 0.0, 1.0);
}

Pixel WithAlpha(const Pixel& d, double a) {
  return {a, d.r, d.g, d.b};
}

Pixel StencilAlpha(const Pixel& s, const Pixel& d, const Settings& settings) {
  return WithAlpha(d, d.a * (1 - settings.opacity + s.a));
}
Pixel StencilLuma(const Pixel& s, const Pixel& d, const Settings& settings) {
  return WithAlpha(d, d.a * (1 - settings.opacity + LumaMatte(s)));
}
Pixel SilhouetteAlpha(const Pixel& s, const Pixel& d, const Settings&) {
  return WithAlpha(d, d.a * (1 - s.a));
}
Pixel SilhouetteLuma(const Pixel& s, const Pixel& d, const Settings&) {
  return WithAlpha(d, d.a * (1 - LumaMatte(s)));
}

// The source arrives straight, its alpha already scaled by the opacity.
using Rule = Pixel (*)(const Pixel& s, const Pixel& d, const Settings& settings);

struct Mode {
  PF_TransferMode value;
  const char* name;
  Rule rule;
};

using namespace blends;

// Every host mode the simulated host implements. "W3C" rows are W3C
// Compositing and Blending Level 1 (a blend with its source-over rule, or a
// Porter-Duff operator); the source of every other row is at its function.
constexpr Mode MODES[] = {
    {PF_Xfer_COPY, "copy", Copy},                                       // W3C copy
    {PF_Xfer_BEHIND, "behind", DestinationOver},                        // W3C destination over
    {PF_Xfer_IN_FRONT, "in front", Blended<Normal>},                    // W3C normal: source over
    {PF_Xfer_ADD, "add", PremultipliedSum},                             // premultiplied sum
    {PF_Xfer_MULTIPLY, "multiply", Blended<Multiply>},                  // W3C
    {PF_Xfer_SCREEN, "screen", Blended<Screen>},                        // W3C
    {PF_Xfer_OVERLAY, "overlay", Blended<Overlay>},                     // W3C
    {PF_Xfer_SOFT_LIGHT, "soft light", Blended<SoftLight>},             // W3C
    {PF_Xfer_HARD_LIGHT, "hard light", Blended<HardLight>},             // W3C
    {PF_Xfer_DARKEN, "darken", Blended<Darken>},                        // W3C
    {PF_Xfer_LIGHTEN, "lighten", Blended<Lighten>},                     // W3C
    {PF_Xfer_DIFFERENCE, "classic difference", ClassicDifference},      // the host's classic
    {PF_Xfer_HUE, "hue", BlendedWhole<Hue>},                            // W3C
    {PF_Xfer_SATURATION, "saturation", BlendedWhole<Saturation>},       // W3C
    {PF_Xfer_COLOR, "color", BlendedWhole<Color>},                      // W3C
    {PF_Xfer_LUMINOSITY, "luminosity", BlendedWhole<Luminosity>},       // W3C
    {PF_Xfer_MULTIPLY_ALPHA, "stencil alpha", StencilAlpha},            // the host's stencil
    {PF_Xfer_MULTIPLY_ALPHA_LUMA, "stencil luma", StencilLuma},         // the host's stencil
    {PF_Xfer_MULTIPLY_NOT_ALPHA, "silhouette alpha", SilhouetteAlpha},  // the host's
    {PF_Xfer_MULTIPLY_NOT_ALPHA_LUMA, "silhouette luma", SilhouetteLuma},      // the host's
    {PF_Xfer_ADDITIVE_PREMUL, "luminescent premul", PremultipliedSum},         // premultiplied sum
    {PF_Xfer_ALPHA_ADD, "alpha add", Lighter},                                 // W3C lighter
    {PF_Xfer_COLOR_DODGE, "classic color dodge", Blended<ClassicColorDodge>},  // the host's
    {PF_Xfer_COLOR_BURN, "classic color burn", Blended<ClassicColorBurn>},     // the host's
    {PF_Xfer_EXCLUSION, "exclusion", Blended<Exclusion>},                      // W3C
    {PF_Xfer_DIFFERENCE2, "difference", Blended<Difference>},                  // W3C
    {PF_Xfer_COLOR_DODGE2, "color dodge", Blended<ColorDodge>},                // W3C
    {PF_Xfer_COLOR_BURN2, "color burn", Blended<ColorBurn>},                   // W3C
    {PF_Xfer_LINEAR_DODGE, "linear dodge", PremultipliedSum},                  // premultiplied sum
    {PF_Xfer_LINEAR_BURN, "linear burn", Blended<LinearBurn>},                 // Photoshop's
    {PF_Xfer_LINEAR_LIGHT, "linear light", Blended<LinearLight>},              // Photoshop's
    {PF_Xfer_VIVID_LIGHT, "vivid light", Blended<VividLight>},                 // Photoshop's
    {PF_Xfer_PIN_LIGHT, "pin light", Blended<PinLight>},                       // Photoshop's
    {PF_Xfer_HARD_MIX, "hard mix", Blended<HardMix>},                          // Photoshop's
};

const Mode* Find(PF_TransferMode value) {
  for (const Mode& mode : MODES) {
    if (mode.value == value)
      return &mode;
  }
  return nullptr;
}

}  // namespace

Settings SettingsOf(const PF_CompositeMode& mode, PF_ModeFlags flags, Target target) {
  Settings settings;
  settings.mode = mode.xfer;
  settings.opacity =
      target == Target::U8 ? mode.opacity / 255.0 : std::min(mode.opacitySu / 32768.0, 1.0);
  settings.rgb_only = mode.rgb_only != 0;
  settings.premultiplied = (flags & PF_MF_Alpha_STRAIGHT) == 0;
  settings.integer = target != Target::F32;
  return settings;
}

const char* ModeName(PF_TransferMode mode) {
  const Mode* found = Find(mode);
  return found ? found->name : nullptr;
}

Pixel Transfer(const Pixel& src, const Pixel& dst, const Settings& settings) {
  Pixel s = src;
  if (settings.premultiplied) {
    s = src.a > 0 ? Pixel{src.a, src.r / src.a, src.g / src.a, src.b / src.a}
                  : Pixel{src.a, 0, 0, 0};
  }
  s.a *= settings.opacity;
  Pixel out = Find(settings.mode)->rule(s, dst, settings);
  if (settings.rgb_only)
    out.a = dst.a;
  return out;
}

uint32_t White(Target target) {
  return target == Target::U8 ? 255u : 32768u;
}

uint32_t Quantise(double v, Target target) {
  return static_cast<uint32_t>(std::floor(std::clamp(v, 0.0, 1.0) * White(target) + 0.5));
}

}  // namespace reference
