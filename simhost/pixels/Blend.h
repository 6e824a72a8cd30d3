// Blend functions B(Cb, Cs) of backdrop (destination) and source colour, on
// straight colour with 1.0 as white. Values above 1 pass through unless a
// formula caps them; each function names where its definition comes from.
#pragma once

#include <algorithm>
#include <cmath>

#include "simhost/pixels/Convert.h"

namespace simhost::pixels::blend {

// W3C Compositing and Blending Level 1, 9.1 separable blend modes.
inline float Normal(float, float cs) { return cs; }
inline float Multiply(float cb, float cs) { return cb * cs; }
inline float Screen(float cb, float cs) { return cb + cs - cb * cs; }
inline float HardLight(float cb, float cs) {
  return cs <= 0.5f ? Multiply(cb, 2.0f * cs) : Screen(cb, 2.0f * cs - 1.0f);
}
inline float Overlay(float cb, float cs) { return HardLight(cs, cb); }
inline float Darken(float cb, float cs) { return std::min(cb, cs); }
inline float Lighten(float cb, float cs) { return std::max(cb, cs); }
inline float ColorDodge(float cb, float cs) {
  if (cb <= 0.0f) return 0.0f;
  if (cs >= 1.0f) return 1.0f;
  return std::min(1.0f, cb / (1.0f - cs));
}
inline float ColorBurn(float cb, float cs) {
  if (cb >= 1.0f) return 1.0f;
  if (cs <= 0.0f) return 0.0f;
  return 1.0f - std::min(1.0f, (1.0f - cb) / cs);
}
inline float SoftLight(float cb, float cs) {
  if (cs <= 0.5f) return cb - (1.0f - 2.0f * cs) * cb * (1.0f - cb);
  const float d = cb <= 0.25f ? ((16.0f * cb - 12.0f) * cb + 4.0f) * cb : std::sqrt(std::max(cb, 0.0f));
  return cb + (2.0f * cs - 1.0f) * (d - cb);
}
inline float Difference(float cb, float cs) { return std::fabs(cb - cs); }
inline float Exclusion(float cb, float cs) { return cb + cs - 2.0f * cb * cs; }

// The usual (Photoshop-style) definitions of the modes W3C does not define.
// Negative results are raised to 0; a division is capped at 1 like W3C's.
inline float Add(float cb, float cs) { return cb + cs; }
inline float LinearBurn(float cb, float cs) { return std::max(0.0f, cb + cs - 1.0f); }
inline float LinearLight(float cb, float cs) { return std::max(0.0f, cb + 2.0f * cs - 1.0f); }
// Classic dodge and burn: the plain quotients, without W3C's rules for a
// black (dodge) or white (burn) backdrop.
inline float ClassicColorDodge(float cb, float cs) {
  return cs >= 1.0f ? 1.0f : std::min(1.0f, cb / (1.0f - cs));
}
inline float ClassicColorBurn(float cb, float cs) {
  return cs <= 0.0f ? 0.0f : std::max(0.0f, 1.0f - (1.0f - cb) / cs);
}
inline float VividLight(float cb, float cs) {
  return cs <= 0.5f ? ClassicColorBurn(cb, 2.0f * cs) : ClassicColorDodge(cb, 2.0f * cs - 1.0f);
}
inline float PinLight(float cb, float cs) {
  return cs <= 0.5f ? std::min(cb, 2.0f * cs) : std::max(cb, 2.0f * cs - 1.0f);
}
inline float HardMix(float cb, float cs) { return cb + cs >= 1.0f ? 1.0f : 0.0f; }

// W3C Compositing and Blending Level 1, 9.2 non-separable blend modes.
struct Rgb {
  float c[3];
};

inline float Lum(const Rgb& v) { return 0.3f * v.c[0] + 0.59f * v.c[1] + 0.11f * v.c[2]; }

// The upper clip only while the luminosity is below 1: above it the formula
// would turn float colours inside out.
inline Rgb ClipColor(Rgb v) {
  const float l = Lum(v);
  const float n = std::min({v.c[0], v.c[1], v.c[2]});
  const float x = std::max({v.c[0], v.c[1], v.c[2]});
  if (n < 0.0f && l > n) {
    for (float& c : v.c) c = l + (c - l) * l / (l - n);
  }
  if (x > 1.0f && l < 1.0f) {
    for (float& c : v.c) c = l + (c - l) * (1.0f - l) / (x - l);
  }
  return v;
}

inline Rgb SetLum(Rgb v, float l) {
  const float d = l - Lum(v);
  for (float& c : v.c) c += d;
  return ClipColor(v);
}

inline float Sat(const Rgb& v) {
  return std::max({v.c[0], v.c[1], v.c[2]}) - std::min({v.c[0], v.c[1], v.c[2]});
}

inline Rgb SetSat(const Rgb& v, float s) {
  int lo = 0, hi = 0;
  for (int i = 1; i < 3; ++i) {
    if (v.c[i] < v.c[lo]) lo = i;
    if (v.c[i] >= v.c[hi]) hi = i;
  }
  const int mid = 3 - lo - hi;
  Rgb out{};
  const float range = v.c[hi] - v.c[lo];
  if (range > 0.0f) {
    out.c[mid] = (v.c[mid] - v.c[lo]) * s / range;
    out.c[hi] = s;
  }
  return out;
}

inline Rgb Hue(const Rgb& cb, const Rgb& cs) { return SetLum(SetSat(cs, Sat(cb)), Lum(cb)); }
inline Rgb Saturation(const Rgb& cb, const Rgb& cs) { return SetLum(SetSat(cb, Sat(cs)), Lum(cb)); }
inline Rgb Color(const Rgb& cb, const Rgb& cs) { return SetLum(cs, Lum(cb)); }
inline Rgb Luminosity(const Rgb& cb, const Rgb& cs) { return SetLum(cb, Lum(cs)); }

}  // namespace simhost::pixels::blend
