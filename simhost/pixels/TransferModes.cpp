#include "simhost/pixels/TransferModes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "HostApi.h"
#include "simhost/pixels/Blend.h"

namespace simhost::pixels {
namespace {

// Every rule takes the destination as straight alpha (the host's worlds hold
// straight colour) and returns straight colour; a result with alpha 0 is
// transparent black.
// Written as selects rather than a branch, so that it vectorises.
Px Straighten(float a, float r, float g, float b) {
  const bool visible = a > 0.0f;
  const float k = visible ? 1.0f / a : 0.0f;
  return {visible ? a : 0.0f, r * k, g * k, b * k};
}

using Separable = float (*)(float cb, float cs);
using NonSeparable = blend::Rgb (*)(const blend::Rgb& cb, const blend::Rgb& cs);

// W3C Compositing and Blending Level 1, 5.8 "General formula for compositing
// and blending" with source-over: Cs' = (1 - ab) Cs + ab B(Cb, Cs), then
// co = as Cs' + (1 - as) ab Cb and ao = as + ab (1 - as).
Px SourceOverMix(const Px& s, const Px& d, const blend::Rgb& mixed) {
  const float keep = (1.0f - s.a) * d.a;
  const float a = s.a + keep;
  auto channel = [&](float cs, float cb, float b) {
    return s.a * ((1.0f - d.a) * cs + d.a * b) + keep * cb;
  };
  return Straighten(a, channel(s.r, d.r, mixed.c[0]), channel(s.g, d.g, mixed.c[1]),
                    channel(s.b, d.b, mixed.c[2]));
}

template <Separable B>
Px Over(const Px& s, const Px& d) {
  return SourceOverMix(s, d, {{B(d.r, s.r), B(d.g, s.g), B(d.b, s.b)}});
}

template <NonSeparable B>
Px OverNonSeparable(const Px& s, const Px& d) {
  return SourceOverMix(s, d, B({{d.r, d.g, d.b}}, {{s.r, s.g, s.b}}));
}

// Porter-Duff: the source replaces the destination.
Px Copy(const Px& s, const Px&) {
  return s;
}

// Porter-Duff destination over source.
Px Behind(const Px& s, const Px& d) {
  const float keep = (1.0f - d.a) * s.a;
  return Straighten(d.a + keep, d.a * d.r + keep * s.r, d.a * d.g + keep * s.g,
                    d.a * d.b + keep * s.b);
}

// Premultiplied colours and alphas both summed, alpha capped at 1: two
// complementary mattes add up to a seamless whole.
Px AlphaAdd(const Px& s, const Px& d) {
  return Straighten(std::min(1.0f, s.a + d.a), s.a * s.r + d.a * d.r, s.a * s.g + d.a * d.g,
                    s.a * s.b + d.a * d.b);
}

// Luminescent premultiplied: the premultiplied source added to the
// premultiplied destination, alpha by source-over, so colour may exceed alpha
// (8-bit and 16-bit results are then clipped at white).
Px LuminescentPremul(const Px& s, const Px& d) {
  return Straighten(s.a + d.a * (1.0f - s.a), s.a * s.r + d.a * d.r, s.a * s.g + d.a * d.g,
                    s.a * s.b + d.a * d.b);
}

// Classic difference: |cb - cs| of premultiplied colours, alpha by
// source-over, as compositors did before the W3C source-over form.
Px ClassicDifference(const Px& s, const Px& d) {
  return Straighten(s.a + d.a * (1.0f - s.a), std::fabs(d.a * d.r - s.a * s.r),
                    std::fabs(d.a * d.g - s.a * s.g), std::fabs(d.a * d.b - s.a * s.b));
}

// The source's luma (W3C Lum) weighted by its alpha, within 0..1 as a matte.
float SourceLuma(const Px& s) {
  return std::clamp(blend::Lum({{s.r, s.g, s.b}}) * s.a, 0.0f, 1.0f);
}

// Stencils and silhouettes keep the destination's colour and scale its alpha
// by the source's matte m (alpha or luma). Opacity o weakens the matte rather
// than clearing the destination: stencils scale by 1 - o + o m, silhouettes
// by 1 - o m, so 0% leaves the destination and 100% is the plain stencil or
// silhouette. The source's alpha already holds o as, so o m is the matte of
// the source as it arrives and only the stencils need o itself.
Px StencilAlpha(const Px& s, const Px& d, float o) {
  return {d.a * (1.0f - o + s.a), d.r, d.g, d.b};
}
Px StencilLuma(const Px& s, const Px& d, float o) {
  return {d.a * (1.0f - o + SourceLuma(s)), d.r, d.g, d.b};
}
Px SilhouetteAlpha(const Px& s, const Px& d) {
  return {d.a * (1.0f - s.a), d.r, d.g, d.b};
}
Px SilhouetteLuma(const Px& s, const Px& d) {
  return {d.a * (1.0f - SourceLuma(s)), d.r, d.g, d.b};
}

// The rules that take no opacity beyond the source's alpha.
using PlainFn = Px (*)(const Px& src, const Px& dst);
template <PlainFn F>
Px Plain(const Px& s, const Px& d, float) {
  return F(s, d);
}

// One loop per mode, so that the per-pixel rule inlines and the loop
// vectorises: measured at 4K in 8 bits, multiply runs three times and overlay
// seven times as fast as through a call per pixel. The same loop is built
// twice, for the baseline and for AVX2 (Block.h).
template <PixelFn F>
void ApplyLoop(const Block& s, Block& d, int32_t n, float opacity) {
  for (int32_t i = 0; i < n; ++i)
    d.Set(i, F(s.Get(i), d.Get(i), opacity));
}
template <PixelFn F>
SIMHOST_PIXELS_AVX2 void ApplyLoopAvx2(const Block& s, Block& d, int32_t n, float opacity) {
  for (int32_t i = 0; i < n; ++i)
    d.Set(i, F(s.Get(i), d.Get(i), opacity));
}
template <PixelFn F>
void ApplyBlock(const Block& s, Block& d, int32_t n, float opacity) {
  if (HasAvx2()) {
    ApplyLoopAvx2<F>(s, d, n, opacity);
  } else {
    ApplyLoop<F>(s, d, n, opacity);
  }
}

template <PlainFn F>
constexpr TransferModeRow Mode(PF_TransferMode value, const char* name) {
  return {value, name, Plain<F>, ApplyBlock<Plain<F>>};
}

// A rule that weakens by the opacity itself.
template <PixelFn F>
constexpr TransferModeRow Weighted(PF_TransferMode value, const char* name) {
  return {value, name, F, ApplyBlock<F>};
}

using namespace blend;

// The one table of transfer modes. "W3C" is Compositing and Blending Level 1
// (its blend function composited with its source-over rule); "usual" is the
// common Photoshop-style definition. The opacity o reaches every rule as the
// source's alpha, o as; the stencils also take o itself, to weaken their
// matte towards 1 (see StencilAlpha): at 0% every mode leaves the
// destination as it was.
constexpr std::array TRANSFER_MODES{
    Mode<Copy>(PF_Xfer_COPY, "copy"),                         // Porter-Duff source (replace)
    Mode<Behind>(PF_Xfer_BEHIND, "behind"),                   // Porter-Duff destination over
    Mode<Over<Normal>>(PF_Xfer_IN_FRONT, "in front"),         // Porter-Duff source over
    Mode<Over<Add>>(PF_Xfer_ADD, "add"),                      // usual: Cb + Cs, uncapped
    Mode<Over<Multiply>>(PF_Xfer_MULTIPLY, "multiply"),       // W3C multiply
    Mode<Over<Screen>>(PF_Xfer_SCREEN, "screen"),             // W3C screen
    Mode<Over<Overlay>>(PF_Xfer_OVERLAY, "overlay"),          // W3C overlay
    Mode<Over<SoftLight>>(PF_Xfer_SOFT_LIGHT, "soft light"),  // W3C soft-light
    Mode<Over<HardLight>>(PF_Xfer_HARD_LIGHT, "hard light"),  // W3C hard-light
    Mode<Over<Darken>>(PF_Xfer_DARKEN, "darken"),             // W3C darken
    Mode<Over<Lighten>>(PF_Xfer_LIGHTEN, "lighten"),          // W3C lighten
    Mode<ClassicDifference>(PF_Xfer_DIFFERENCE, "classic difference"),  // premultiplied |cb - cs|
    Mode<OverNonSeparable<Hue>>(PF_Xfer_HUE, "hue"),                    // W3C hue
    Mode<OverNonSeparable<Saturation>>(PF_Xfer_SATURATION, "saturation"),  // W3C saturation
    Mode<OverNonSeparable<Color>>(PF_Xfer_COLOR, "color"),                 // W3C color
    Mode<OverNonSeparable<Luminosity>>(PF_Xfer_LUMINOSITY, "luminosity"),  // W3C luminosity
    Weighted<StencilAlpha>(PF_Xfer_MULTIPLY_ALPHA, "stencil alpha"),       // ab (1 - o + o as)
    Weighted<StencilLuma>(PF_Xfer_MULTIPLY_ALPHA_LUMA, "stencil luma"),    // ab (1 - o + o luma(s))
    Mode<SilhouetteAlpha>(PF_Xfer_MULTIPLY_NOT_ALPHA, "silhouette alpha"),     // ab (1 - o as)
    Mode<SilhouetteLuma>(PF_Xfer_MULTIPLY_NOT_ALPHA_LUMA, "silhouette luma"),  // ab (1 - o luma(s))
    Mode<LuminescentPremul>(PF_Xfer_ADDITIVE_PREMUL,
                            "luminescent premul"),   // cb + cs premultiplied
    Mode<AlphaAdd>(PF_Xfer_ALPHA_ADD, "alpha add"),  // ab + as, colours summed
    Mode<Over<ClassicColorDodge>>(PF_Xfer_COLOR_DODGE,
                                  "classic color dodge"),  // usual: Cb / (1 - Cs)
    Mode<Over<ClassicColorBurn>>(PF_Xfer_COLOR_BURN,
                                 "classic color burn"),             // usual: 1 - (1 - Cb) / Cs
    Mode<Over<Exclusion>>(PF_Xfer_EXCLUSION, "exclusion"),          // W3C exclusion
    Mode<Over<Difference>>(PF_Xfer_DIFFERENCE2, "difference"),      // W3C difference
    Mode<Over<ColorDodge>>(PF_Xfer_COLOR_DODGE2, "color dodge"),    // W3C color-dodge
    Mode<Over<ColorBurn>>(PF_Xfer_COLOR_BURN2, "color burn"),       // W3C color-burn
    Mode<Over<Add>>(PF_Xfer_LINEAR_DODGE, "linear dodge"),          // usual: Cb + Cs, as add
    Mode<Over<LinearBurn>>(PF_Xfer_LINEAR_BURN, "linear burn"),     // usual: Cb + Cs - 1
    Mode<Over<LinearLight>>(PF_Xfer_LINEAR_LIGHT, "linear light"),  // usual: Cb + 2 Cs - 1
    Mode<Over<VividLight>>(PF_Xfer_VIVID_LIGHT,
                           "vivid light"),                 // usual: classic burn / dodge by 2 Cs
    Mode<Over<PinLight>>(PF_Xfer_PIN_LIGHT, "pin light"),  // usual: min / max against 2 Cs
    Mode<Over<HardMix>>(PF_Xfer_HARD_MIX, "hard mix"),     // usual: 1 when Cb + Cs >= 1
};

}  // namespace

const TransferModeRow* FindTransferMode(PF_TransferMode mode) {
  for (const TransferModeRow& row : TRANSFER_MODES) {
    if (row.value == mode)
      return &row;
  }
  return nullptr;
}

const char* TransferModeName(PF_TransferMode mode) {
  const TransferModeRow* row = FindTransferMode(mode);
  return row ? row->name : nullptr;
}

}  // namespace simhost::pixels
