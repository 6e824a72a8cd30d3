/*
 * Evaluates the reference in double precision for the inputs of one composited pixel and compares
 * the result channel by channel, in the stored order alpha, red, green, blue. Inputs are first
 * turned from stored units into fractions of white; at 8 and 16 bits the expected value is rounded
 * back to stored units before the comparison. Counts and the worst case build up over the calls to
 * Check, and Verdict turns them into one assertion result.
 */
#include "tests/pixels/Agreement.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace pixels_test {
namespace {

const char* const CHANNELS = "argb";

std::string Describe(const Stored& v) {
  std::ostringstream text;
  text.precision(9);
  text << "(a " << v[0] << ", r " << v[1] << ", g " << v[2] << ", b " << v[3] << ")";
  return text.str();
}

double Channel(const reference::Pixel& p, std::size_t i) {
  const double c[4] = {p.a, p.r, p.g, p.b};
  return c[i];
}

}  // namespace

reference::Target TargetOf(Depth depth) {
  switch (depth) {
    case Depth::U16:
      return reference::Target::U16;
    case Depth::F32:
      return reference::Target::F32;
    case Depth::U8:
      break;
  }
  return reference::Target::U8;
}

reference::Pixel FromStored(const Stored& v, Depth depth) {
  // An 8-bit 128 becomes 128/255, while float channels pass unchanged.
  const double white =
      depth == Depth::F32 ? 1.0 : static_cast<double>(reference::White(TargetOf(depth)));
  return {v[0] / white, v[1] / white, v[2] / white, v[3] / white};
}

void Agreement::Check(const PF_CompositeMode& mode, PF_ModeFlags flags, const Stored& src,
                      const Stored& dst, const Stored& got) {
  const reference::Target target = TargetOf(depth_);
  const reference::Settings settings = reference::SettingsOf(mode, flags, target);
  const reference::Pixel s = FromStored(src, depth_), d = FromStored(dst, depth_);
  const reference::Pixel want = reference::Transfer(s, d, settings);
  auto scaled = [&](double k) {
    return reference::Transfer({s.a, s.r * k, s.g * k, s.b * k}, d, settings);
  };
  // The two shifted evaluations are made at most once a pixel, when a channel first fails, and
  // then serve the channels after it.
  bool nudged = false;
  reference::Pixel below{}, above{};
  for (std::size_t i = 0; i < 4; ++i) {
    ++checked_;
    const double v = Channel(want, i);
    // How far got lies outside the tolerance around [lo, hi].
    auto beyond = [&](double lo, double hi) {
      if (target == reference::Target::F32) {
        const double slack =
            FLOAT_RELATIVE * std::fmax(1.0, std::fmax(std::fabs(lo), std::fabs(hi)));
        return got[i] < lo ? lo - got[i] - slack : got[i] > hi ? got[i] - hi - slack : -slack;
      }
      // The band is a fraction of white, like lo and hi. An 8-bit value of 100.49 steps widens to
      // 100.474 and 100.506, so both 100 and 101 pass; 100.3 rounds to 100 at both ends and admits
      // nothing else.
      const double band = (target == reference::Target::U8 ? HALF_STEP_BAND_8 : HALF_STEP_BAND_16) /
                          reference::White(target);
      const double q_lo = reference::Quantise(lo - band, target);
      const double q_hi = reference::Quantise(hi + band, target);
      return got[i] < q_lo ? q_lo - got[i] : got[i] > q_hi ? got[i] - q_hi : 0.0;
    };
    double excess = beyond(v, v);
    if (!(excess <= 0)) {
      if (!nudged) {
        below = scaled(1 - SOURCE_RELATIVE);
        above = scaled(1 + SOURCE_RELATIVE);
        nudged = true;
      }
      const double ends[3] = {v, Channel(below, i), Channel(above, i)};
      excess = beyond(*std::min_element(ends, ends + 3), *std::max_element(ends, ends + 3));
    }
    if (!(excess <= 0)) {  // NaN fails too
      ++failures_;
      // worst_ starts at zero, so the first failure is kept; a later one must exceed it, and a tie
      // leaves the earlier text.
      if (!(excess <= worst_)) {
        worst_ = excess;
        std::ostringstream text;
        text.precision(12);
        // v is a fraction of white; scaling it lets the message show it beside got, which is in
        // stored units.
        const double scale = target == reference::Target::F32 ? 1 : reference::White(target);
        text << reference::ModeName(mode.xfer) << " (" << mode.xfer << "), opacity "
             << int{mode.opacity} << "/255 " << mode.opacitySu << "/32768"
             << (mode.rgb_only ? ", rgb_only" : "")
             << ((flags & PF_MF_Alpha_STRAIGHT) ? ", straight" : ", premultiplied")
             << " source\n  src " << Describe(src) << "\n  dst " << Describe(dst) << "\n  got "
             << Describe(got) << "\n  channel " << CHANNELS[i] << ": got " << got[i]
             << ", reference " << v * scale << " (stored units)";
        worst_case_ = text.str();
      }
    }
  }
}

testing::AssertionResult Agreement::Verdict() const {
  if (failures_ == 0)
    return testing::AssertionSuccess() << checked_ << " channels agree";
  return testing::AssertionFailure()
         << failures_ << " of " << checked_ << " channels differ from the reference; the worst:\n  "
         << worst_case_;
}

}  // namespace pixels_test
