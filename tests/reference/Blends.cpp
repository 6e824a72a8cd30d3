#include "tests/reference/Blends.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace reference::blends {

double Normal(double, double cs) {
  return cs;
}

double Multiply(double cb, double cs) {
  return cb * cs;
}

double Screen(double cb, double cs) {
  return cb + cs - cb * cs;
}

double Overlay(double cb, double cs) {
  return HardLight(cs, cb);
}

double Darken(double cb, double cs) {
  return std::min(cb, cs);
}

double Lighten(double cb, double cs) {
  return std::max(cb, cs);
}

// W3C tests Cb == 0 and Cs == 1; beyond 0..1 they read as Cb <= 0 (nothing
// to dodge) and Cs >= 1 (a full dodge).
double ColorDodge(double cb, double cs) {
  if (cb <= 0)
    return 0;
  if (cs >= 1)
    return 1;
  return std::min(1.0, cb / (1 - cs));
}

// W3C tests Cb == 1 and Cs == 0; beyond 0..1, Cb >= 1 and Cs <= 0.
double ColorBurn(double cb, double cs) {
  if (cb >= 1)
    return 1;
  if (cs <= 0)
    return 0;
  return 1 - std::min(1.0, (1 - cb) / cs);
}

double HardLight(double cb, double cs) {
  if (cs <= 0.5)
    return Multiply(cb, 2 * cs);
  return Screen(cb, 2 * cs - 1);
}

// W3C's D(Cb) takes the square root above 1/4 only, so a negative float
// backdrop never reaches it.
double SoftLight(double cb, double cs) {
  if (cs <= 0.5)
    return cb - (1 - 2 * cs) * cb * (1 - cb);
  const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
  return cb + (2 * cs - 1) * (d - cb);
}

double Difference(double cb, double cs) {
  return std::fabs(cb - cs);
}

double Exclusion(double cb, double cs) {
  return cb + cs - 2 * cb * cs;
}

// Linear burn, linear light, vivid light, pin light and hard mix as Adobe
// introduced them (Photoshop 7) and as they are commonly written down (for
// instance the "Blend modes" article of Wikipedia): sums and differences of
// the two colours, kept at 0 or above. A result above 1 is kept here: float
// worlds keep it, integer ones hold every blend result within 0..1 before
// compositing (Reference.cpp).
double LinearBurn(double cb, double cs) {
  return std::max(0.0, cb + cs - 1);
}

double LinearLight(double cb, double cs) {
  return std::max(0.0, cb + 2 * cs - 1);
}

// The classic dodge and burn of the host's earlier versions: the plain
// quotients, capped as W3C's are, but without W3C's rules that keep a black
// backdrop black (dodge) and a white one white (burn).
double ClassicColorDodge(double cb, double cs) {
  if (cs >= 1)
    return 1;
  return std::min(1.0, cb / (1 - cs));
}

double ClassicColorBurn(double cb, double cs) {
  if (cs <= 0)
    return 0;
  return std::max(0.0, 1 - (1 - cb) / cs);
}

// A colour burn by twice the source in its lower half, a colour dodge by
// twice the source less 1 in its upper half: the burn and dodge are this
// host's own (W3C's above), so white stays white under the burn.
double VividLight(double cb, double cs) {
  if (cs <= 0.5)
    return ColorBurn(cb, 2 * cs);
  return ColorDodge(cb, 2 * cs - 1);
}

// Darken by twice the source in the lower half, lighten by twice the source
// less 1 in the upper half.
double PinLight(double cb, double cs) {
  if (cs <= 0.5)
    return Darken(cb, 2 * cs);
  return Lighten(cb, 2 * cs - 1);
}

// White where the two colours sum to white or more, black elsewhere.
double HardMix(double cb, double cs) {
  return cb + cs >= 1 ? 1 : 0;
}

double Lum(const Rgb& c) {
  return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
}

namespace {

// W3C's ClipColor. Beyond 0..1 (float), two readings: an all-equal colour
// below 0 has no spread to scale (L - n is 0) and is kept; and the upper
// clip applies only up to white's luminosity, since beyond it it would turn
// the colour inside out rather than into range. "Up to white" allows for
// rounding, 2^-16: the weights are not exact in binary, and a colour of
// white's luminosity must clip to white.
Rgb ClipColor(Rgb c) {
  const double l = Lum(c);
  const double n = std::min({c.r, c.g, c.b});
  const double x = std::max({c.r, c.g, c.b});
  auto scale = [&](double factor) {
    c = {l + (c.r - l) * factor, l + (c.g - l) * factor, l + (c.b - l) * factor};
  };
  if (n < 0 && l > n)
    scale(l / (l - n));
  if (x > 1 && l <= 1 + 1.0 / 65536)
    scale((1 - l) / (x - l));
  return c;
}

Rgb SetLum(const Rgb& c, double l) {
  const double d = l - Lum(c);
  return ClipColor({c.r + d, c.g + d, c.b + d});
}

double Sat(const Rgb& c) {
  return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

// W3C's SetSat: the largest channel becomes s, the smallest 0, the middle
// one keeps its place between them; a grey colour becomes black.
Rgb SetSat(const Rgb& c, double s) {
  std::array<double, 3> v{c.r, c.g, c.b};
  std::array<int, 3> order{0, 1, 2};  // indices from the smallest channel to the largest
  std::stable_sort(order.begin(), order.end(), [&](int i, int j) { return v[i] < v[j]; });
  double& cmin = v[order[0]];
  double& cmid = v[order[1]];
  double& cmax = v[order[2]];
  if (cmax > cmin) {
    cmid = (cmid - cmin) * s / (cmax - cmin);
    cmax = s;
  } else {
    cmid = cmax = 0;
  }
  cmin = 0;
  return {v[0], v[1], v[2]};
}

}  // namespace

Rgb Hue(const Rgb& cb, const Rgb& cs) {
  return SetLum(SetSat(cs, Sat(cb)), Lum(cb));
}

Rgb Saturation(const Rgb& cb, const Rgb& cs) {
  return SetLum(SetSat(cb, Sat(cs)), Lum(cb));
}

Rgb Color(const Rgb& cb, const Rgb& cs) {
  return SetLum(cs, Lum(cb));
}

Rgb Luminosity(const Rgb& cb, const Rgb& cs) {
  return SetLum(cb, Lum(cs));
}

}  // namespace reference::blends
