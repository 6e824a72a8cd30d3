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

// W3C Compositing and Blending Level 1, "General formula for compositing
// and blending" with source-over: Cs' = (1 - ab) Cs + ab B(Cb, Cs), then
// co = as Cs' + (1 - as) ab Cb and ao = as + ab (1 - as). B is first held
// within the destination's range (RuleParams).
Px SourceOverMix(const Px& s, const Px& d, const blend::Rgb& mixed, const RuleParams& p) {
  const float keep = (1.0f - s.a) * d.a;
  const float a = s.a + keep;
  auto channel = [&](float cs, float cb, float b) {
    b = std::min(std::max(b, p.blend_lo), p.blend_hi);
    return s.a * ((1.0f - d.a) * cs + d.a * b) + keep * cb;
  };
  return Straighten(a, channel(s.r, d.r, mixed.c[0]), channel(s.g, d.g, mixed.c[1]),
                    channel(s.b, d.b, mixed.c[2]));
}

template <Separable B>
Px Over(const Px& s, const Px& d, const RuleParams& p) {
  return SourceOverMix(s, d, {{B(d.r, s.r), B(d.g, s.g), B(d.b, s.b)}}, p);
}

template <NonSeparable B>
Px OverNonSeparable(const Px& s, const Px& d, const RuleParams& p) {
  return SourceOverMix(s, d, B({{d.r, d.g, d.b}}, {{s.r, s.g, s.b}}), p);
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

// The sum of premultiplied colours, alpha by source-over, so colour may
// exceed alpha (8-bit and 16-bit results are then clipped at white). It is
// source-over of the unbounded blend Cb + Cs, which is why add and linear
// dodge take it rather than a blend held within 0..1.
Px PremultipliedSum(const Px& s, const Px& d) {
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
Px StencilAlpha(const Px& s, const Px& d, const RuleParams& p) {
  return {d.a * (1.0f - p.opacity + s.a), d.r, d.g, d.b};
}
Px StencilLuma(const Px& s, const Px& d, const RuleParams& p) {
  return {d.a * (1.0f - p.opacity + SourceLuma(s)), d.r, d.g, d.b};
}
Px SilhouetteAlpha(const Px& s, const Px& d) {
  return {d.a * (1.0f - s.a), d.r, d.g, d.b};
}
Px SilhouetteLuma(const Px& s, const Px& d) {
  return {d.a * (1.0f - SourceLuma(s)), d.r, d.g, d.b};
}

// The rules that take nothing beyond the two pixels.
using PlainFn = Px (*)(const Px& src, const Px& dst);
template <PlainFn F>
Px Plain(const Px& s, const Px& d, const RuleParams&) {
  return F(s, d);
}

// One loop per mode, so that the per-pixel rule inlines and the loop
// vectorises: measured at 4K in 8 bits, multiply runs three times and overlay
// seven times as fast as through a call per pixel. The same loop is built
// twice, for the baseline and for AVX2 (Block.h).
template <PixelFn F>
void ApplyLoop(const Block& s, Block& d, int32_t n, const RuleParams& p) {
  for (int32_t i = 0; i < n; ++i)
    d.Set(i, F(s.Get(i), d.Get(i), p));
}
template <PixelFn F>
SIMHOST_PIXELS_AVX2 void ApplyLoopAvx2(const Block& s, Block& d, int32_t n, const RuleParams& p) {
  for (int32_t i = 0; i < n; ++i)
    d.Set(i, F(s.Get(i), d.Get(i), p));
}

template <PixelFn F>
constexpr TransferModeRow Row(PF_TransferMode value, const char* name, const char* rule) {
  return {value, name, rule, F, ApplyLoop<F>, ApplyLoopAvx2<F>};
}

template <PlainFn F>
constexpr TransferModeRow Mode(PF_TransferMode value, const char* name, const char* rule) {
  return Row<Plain<F>>(value, name, rule);
}

// How the opacity enters the blends composited by source-over (Over).
#define OVER_BY_OPACITY \
  ", then over the layer as in front: the opacity scales the top layer's alpha"

using namespace blend;

// The one table of transfer modes. "W3C" is Compositing and Blending Level 1
// (its blend function composited with its source-over rule); "usual" is the
// common Photoshop-style definition. The opacity o reaches every rule as the
// source's alpha, o as; the stencils also take o itself, to weaken their
// matte towards 1 (see StencilAlpha): at 0% every mode leaves the
// destination as it was.
constexpr std::array TRANSFER_MODES{
    Mode<Copy>(PF_Xfer_COPY, "copy",  // Porter-Duff source (replace)
               "the top layer replaces the layer; the opacity is ignored while RGB Only is on "
               "(Copy at 40% is Copy at 100%), and with it off only makes the copy transparent"),
    Mode<Behind>(PF_Xfer_BEHIND, "behind",  // Porter-Duff destination over
                 "the top layer behind the layer, showing where the layer is transparent; the "
                 "opacity scales the top layer's alpha"),
    Row<Over<Normal>>(PF_Xfer_IN_FRONT, "in front",  // Porter-Duff source over
                      "the top layer over the layer; the opacity scales the top layer's alpha"),
    Mode<PremultipliedSum>(PF_Xfer_ADD, "add",  // source-over of Cb + Cs: premultiplied sum
                           "premultiplied colours summed, the top layer's scaled by the opacity, "
                           "clipped at white in 8 and 16 bits (at 40% a layer of 176 and a top "
                           "of 200 give 255, where editors that mix by opacity give 208); in "
                           "float the sum goes past 1"),
    Row<Over<Multiply>>(PF_Xfer_MULTIPLY, "multiply", "layer x top" OVER_BY_OPACITY),  // W3C multiply
    Row<Over<Screen>>(PF_Xfer_SCREEN, "screen",
                      "1 - (1 - layer) x (1 - top)" OVER_BY_OPACITY),  // W3C screen
    Row<Over<Overlay>>(PF_Xfer_OVERLAY, "overlay",
                       "multiply or screen by the layer (hard light with the two swapped)"
                           OVER_BY_OPACITY),  // W3C overlay
    Row<Over<SoftLight>>(PF_Xfer_SOFT_LIGHT, "soft light",
                         "the layer darkened or lightened softly by the top" OVER_BY_OPACITY),  // W3C
    Row<Over<HardLight>>(PF_Xfer_HARD_LIGHT, "hard light",
                         "multiply by 2 top below half, screen by 2 top - 1 above" OVER_BY_OPACITY),  // W3C
    Row<Over<Darken>>(PF_Xfer_DARKEN, "darken",
                      "the darker of the two, channel by channel" OVER_BY_OPACITY),  // W3C darken
    Row<Over<Lighten>>(PF_Xfer_LIGHTEN, "lighten",
                       "the lighter of the two, channel by channel" OVER_BY_OPACITY),  // W3C lighten
    Mode<ClassicDifference>(PF_Xfer_DIFFERENCE, "classic difference",  // premultiplied |cb - cs|
                            "|layer - top| of premultiplied colours, the top layer's scaled by "
                            "the opacity"),
    Row<OverNonSeparable<Hue>>(PF_Xfer_HUE, "hue",
                               "the top's hue with the layer's saturation and luminosity"
                                   OVER_BY_OPACITY),  // W3C hue
    Row<OverNonSeparable<Saturation>>(PF_Xfer_SATURATION, "saturation",
                                      "the top's saturation with the layer's hue and luminosity"
                                          OVER_BY_OPACITY),  // W3C saturation
    Row<OverNonSeparable<Color>>(PF_Xfer_COLOR, "color",
                                 "the top's hue and saturation with the layer's luminosity"
                                     OVER_BY_OPACITY),  // W3C color
    Row<OverNonSeparable<Luminosity>>(PF_Xfer_LUMINOSITY, "luminosity",
                                      "the top's luminosity with the layer's hue and saturation"
                                          OVER_BY_OPACITY),  // W3C luminosity
    Row<StencilAlpha>(PF_Xfer_MULTIPLY_ALPHA, "stencil alpha",  // ab (1 - o + o as)
                      "the layer's alpha times the top layer's alpha, colour kept; the opacity "
                      "weakens the stencil (0% leaves the layer)"),
    Row<StencilLuma>(PF_Xfer_MULTIPLY_ALPHA_LUMA, "stencil luma",  // ab (1 - o + o luma(s))
                     "the layer's alpha times the top layer's luma, colour kept; the opacity "
                     "weakens the stencil (0% leaves the layer)"),
    Mode<SilhouetteAlpha>(PF_Xfer_MULTIPLY_NOT_ALPHA, "silhouette alpha",  // ab (1 - o as)
                          "the layer's alpha times 1 - the top layer's alpha, colour kept; the "
                          "opacity weakens the hole (0% leaves the layer)"),
    Mode<SilhouetteLuma>(PF_Xfer_MULTIPLY_NOT_ALPHA_LUMA, "silhouette luma",  // ab (1 - o luma(s))
                         "the layer's alpha times 1 - the top layer's luma, colour kept; the "
                         "opacity weakens the hole (0% leaves the layer)"),
    Mode<PremultipliedSum>(PF_Xfer_ADDITIVE_PREMUL, "luminescent premul",  // cb + cs premultiplied
                           "premultiplied colours summed as by add, the top layer's scaled by the "
                           "opacity, clipped at white in 8 and 16 bits; in float the sum goes "
                           "past 1"),
    Mode<AlphaAdd>(PF_Xfer_ALPHA_ADD, "alpha add",  // ab + as, colours summed
                   "premultiplied colours and alphas both summed, alpha at most 1 (two "
                   "complementary mattes join without a seam), colour clipped at white in 8 and "
                   "16 bits; the opacity scales the top layer's alpha"),
    Row<Over<ClassicColorDodge>>(PF_Xfer_COLOR_DODGE, "classic color dodge",
                                 "layer / (1 - top), at most 1, a black layer too (1 under a "
                                 "white top)" OVER_BY_OPACITY),  // usual: Cb / (1 - Cs)
    Row<Over<ClassicColorBurn>>(PF_Xfer_COLOR_BURN, "classic color burn",
                                "1 - (1 - layer) / top, at least 0, a white layer too (0 under "
                                "a black top)" OVER_BY_OPACITY),  // usual: 1 - (1 - Cb) / Cs
    Row<Over<Exclusion>>(PF_Xfer_EXCLUSION, "exclusion",
                         "layer + top - 2 layer x top" OVER_BY_OPACITY),  // W3C exclusion
    Row<Over<Difference>>(PF_Xfer_DIFFERENCE2, "difference",
                          "|layer - top|" OVER_BY_OPACITY),  // W3C difference
    Row<Over<ColorDodge>>(PF_Xfer_COLOR_DODGE2, "color dodge",
                          "layer / (1 - top), at most 1, but a black layer stays black"
                              OVER_BY_OPACITY),  // W3C color-dodge
    Row<Over<ColorBurn>>(PF_Xfer_COLOR_BURN2, "color burn",
                         "1 - (1 - layer) / top, at least 0, but a white layer stays white"
                             OVER_BY_OPACITY),  // W3C color-burn
    Mode<PremultipliedSum>(PF_Xfer_LINEAR_DODGE, "linear dodge",  // as add
                           "premultiplied colours summed as by add, the top layer's scaled by the "
                           "opacity, clipped at white in 8 and 16 bits; in float the sum goes "
                           "past 1"),
    Row<Over<LinearBurn>>(PF_Xfer_LINEAR_BURN, "linear burn",
                          "layer + top - 1, at least 0" OVER_BY_OPACITY),  // usual: Cb + Cs - 1
    Row<Over<LinearLight>>(PF_Xfer_LINEAR_LIGHT, "linear light",
                           "layer + 2 top - 1, at least 0, clipped at white in 8 and 16 bits "
                           "(in float it goes past 1)" OVER_BY_OPACITY),  // usual: Cb + 2 Cs - 1
    Row<Over<VividLight>>(PF_Xfer_VIVID_LIGHT, "vivid light",  // usual: W3C burn / dodge by 2 Cs
                          "color burn by 2 top below half, color dodge by 2 top - 1 above" OVER_BY_OPACITY),
    Row<Over<PinLight>>(PF_Xfer_PIN_LIGHT, "pin light",  // usual: min / max against 2 Cs
                        "min(layer, 2 top) below half, max(layer, 2 top - 1) above" OVER_BY_OPACITY),
    Row<Over<HardMix>>(PF_Xfer_HARD_MIX, "hard mix",  // usual: 1 when Cb + Cs >= 1
                       "1 where layer + top >= 1, else 0, channel by channel" OVER_BY_OPACITY),
};
#undef OVER_BY_OPACITY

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

const char* TransferModeRule(PF_TransferMode mode) {
  const TransferModeRow* row = FindTransferMode(mode);
  return row ? row->rule : nullptr;
}

}  // namespace simhost::pixels
