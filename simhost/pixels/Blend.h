// Blend functions B(Cb, Cs) of backdrop (destination) and source colour, on
// straight colour with 1.0 as white. Values above 1 pass through unless a
// formula caps them; each function names where its definition comes from.
#pragma once

#include <algorithm>
#include <cmath>

#include "simhost/pixels/Convert.h"

namespace simhost::pixels::blend {

// W3C Compositing and Blending Level 1, 9.1 separable blend modes.
inline float Normal(float, float cs) {
  return cs;
}
inline float Multiply(float cb, float cs) {
  return cb * cs;
}
inline float Screen(float cb, float cs) {
  return cb + cs - cb * cs;
}
inline float HardLight(float cb, float cs) {
  return cs <= 0.5f ? Multiply(cb, 2.0f * cs) : Screen(cb, 2.0f * cs - 1.0f);
}
inline float Overlay(float cb, float cs) {
  return HardLight(cs, cb);
}
inline float Darken(float cb, float cs) {
  return std::min(cb, cs);
}
inline float Lighten(float cb, float cs) {
  return std::max(cb, cs);
}
inline float ColorDodge(float cb, float cs) {
  if (cb <= 0.0f)
    return 0.0f;
  if (cs >= 1.0f)
    return 1.0f;
  return std::min(1.0f, cb / (1.0f - cs));
}
inline float ColorBurn(float cb, float cs) {
  if (cb >= 1.0f)
    return 1.0f;
  if (cs <= 0.0f)
    return 0.0f;
  return 1.0f - std::min(1.0f, (1.0f - cb) / cs);
}
inline float SoftLight(float cb, float cs) {
  if (cs <= 0.5f)
    return cb - (1.0f - 2.0f * cs) * cb * (1.0f - cb);
  const float d =
      cb <= 0.25f ? ((16.0f * cb - 12.0f) * cb + 4.0f) * cb : std::sqrt(std::max(cb, 0.0f));
  return cb + (2.0f * cs - 1.0f) * (d - cb);
}
inline float Difference(float cb, float cs) {
  return std::fabs(cb - cs);
}
inline float Exclusion(float cb, float cs) {
  return cb + cs - 2.0f * cb * cs;
}

// The usual (Photoshop-style) definitions of the modes W3C does not define.
// Negative results are raised to 0; a division is capped at 1 like W3C's.
inline float LinearBurn(float cb, float cs) {
  return std::max(0.0f, cb + cs - 1.0f);
}
inline float LinearLight(float cb, float cs) {
  return std::max(0.0f, cb + 2.0f * cs - 1.0f);
}
// Classic dodge and burn: the plain quotients, without W3C's rules for a
// black (dodge) or white (burn) backdrop.
inline float ClassicColorDodge(float cb, float cs) {
  return cs >= 1.0f ? 1.0f : std::min(1.0f, cb / (1.0f - cs));
}
inline float ClassicColorBurn(float cb, float cs) {
  return cs <= 0.0f ? 0.0f : std::max(0.0f, 1.0f - (1.0f - cb) / cs);
}
// A colour burn by 2 Cs below the middle and a colour dodge by 2 Cs - 1
// above it, with W3C's burn and dodge: a white backdrop stays white under
// the burn, a black one black under the dodge.
inline float VividLight(float cb, float cs) {
  const float burn = ColorBurn(cb, 2.0f * cs);  // both computed: a select vectorises
  const float dodge = ColorDodge(cb, 2.0f * cs - 1.0f);
  return cs <= 0.5f ? burn : dodge;
}
inline float PinLight(float cb, float cs) {
  return cs <= 0.5f ? std::min(cb, 2.0f * cs) : std::max(cb, 2.0f * cs - 1.0f);
}
inline float HardMix(float cb, float cs) {
  return cb + cs >= 1.0f ? 1.0f : 0.0f;
}

// W3C Compositing and Blending Level 1, 9.2 non-separable blend modes.
struct Rgb {
  float c[3];
};

// As std::min and std::max over an initializer list (the same comparisons,
// in the same order), but without the loop that keeps a block from vectorising.
inline float Min3(const Rgb& v) {
  return std::min(std::min(v.c[0], v.c[1]), v.c[2]);
}
inline float Max3(const Rgb& v) {
  return std::max(std::max(v.c[0], v.c[1]), v.c[2]);
}

inline float Lum(const Rgb& v) {
  return 0.3f * v.c[0] + 0.59f * v.c[1] + 0.11f * v.c[2];
}

// The upper clip only up to white's luminosity: beyond it the formula would
// turn float colours inside out. At white itself (to within rounding: the
// weights are not exact in binary) it gives white, as W3C's formula does.
// Both clips are computed and selected rather than branched on, so that the
// loops over blocks vectorise.
inline constexpr float LUM_OF_WHITE = 1.0f + 1.0f / 65536.0f;

inline Rgb ClipColor(Rgb v) {
  const float l = Lum(v);
  const float n = Min3(v);
  const float x = Max3(v);
  const bool below = (n < 0.0f) & (l > n);
  for (float& c : v.c)
    c = below ? l + (c - l) * l / (l - n) : c;
  const bool above = (x > 1.0f) & (l <= LUM_OF_WHITE);
  for (float& c : v.c)
    c = above ? l + (c - l) * (1.0f - l) / (x - l) : c;
  return v;
}

inline Rgb SetLum(Rgb v, float l) {
  const float d = l - Lum(v);
  for (float& c : v.c)
    c += d;
  return ClipColor(v);
}

inline float Sat(const Rgb& v) {
  return Max3(v) - Min3(v);
}

// The largest channel (the last of equals) becomes s, the smallest (the
// first of equals) 0, and the third keeps its place between them. Each
// channel is computed and its role selected, without indices, so that the
// loops over blocks vectorise.
inline Rgb SetSat(const Rgb& v, float s) {
  const float hi = Max3(v);
  const float lo = Min3(v);
  // & rather than &&: no short circuit, no branch.
  const bool hi2 = v.c[2] == hi;
  const bool hi1 = (v.c[1] == hi) & !hi2;
  const bool hi0 = (v.c[0] == hi) & !hi1 & !hi2;
  const bool lo0 = v.c[0] == lo;
  const bool lo1 = (v.c[1] == lo) & !lo0;
  const bool lo2 = (v.c[2] == lo) & !lo0 & !lo1;
  const bool is_hi[3] = {hi0, hi1, hi2};
  const bool is_lo[3] = {lo0, lo1, lo2};
  const float range = hi - lo;
  Rgb out{};
  for (int i = 0; i < 3; ++i) {
    const float mid = (v.c[i] - lo) * s / range;
    out.c[i] = range > 0.0f ? (is_hi[i] ? s : is_lo[i] ? 0.0f : mid) : 0.0f;
  }
  return out;
}

inline Rgb Hue(const Rgb& cb, const Rgb& cs) {
  return SetLum(SetSat(cs, Sat(cb)), Lum(cb));
}
inline Rgb Saturation(const Rgb& cb, const Rgb& cs) {
  return SetLum(SetSat(cb, Sat(cs)), Lum(cb));
}
inline Rgb Color(const Rgb& cb, const Rgb& cs) {
  return SetLum(cs, Lum(cb));
}
inline Rgb Luminosity(const Rgb& cb, const Rgb& cs) {
  return SetLum(cb, Lum(cs));
}

}  // namespace simhost::pixels::blend
