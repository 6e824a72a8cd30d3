#include "simhost/FramePlan.h"

#include <limits>

namespace simhost {
namespace {

std::optional<FrameRange> CompositionOf(const FramesAsked& a, std::string& error) {
  if (a.layer) {
    const char* flag = a.frames ? "--frames" : a.first_frame ? "--first-frame" : nullptr;
    if (flag) {
      error = std::string(flag) + ": the --layer sequence gives the composition's frames, " +
              RangeText(*a.layer) + "; pick some with --frame-range";
      return std::nullopt;
    }
    return a.layer;
  }
  const int64_t first = a.first_frame.value_or(a.top ? a.top->first + a.top_offset : 1);
  const int64_t count = a.frames.value_or(a.top ? a.top->last + a.top_offset - first + 1 : 1);
  if (first < 0) {
    error = "--top-offset: " + std::to_string(a.top_offset) + " puts the --top sequence's " +
            "first frame at composition frame " + std::to_string(first) +
            "; frames are numbered from 0 (give --first-frame and --frames)";
    return std::nullopt;
  }
  if (count < 1) {
    error = "--first-frame: " + std::to_string(first) + " is after the last frame of the " +
            "--top sequence, " + std::to_string(a.top->last + a.top_offset) +
            " in the composition (give --frames)";
    return std::nullopt;
  }
  return FrameRange{first, first + count - 1};
}

}  // namespace

std::optional<FramePlan> PlanFrames(const FramesAsked& a, std::string& error) {
  const std::optional<FrameRange> composition = CompositionOf(a, error);
  if (!composition)
    return std::nullopt;
  if (composition->Count() > std::numeric_limits<A_long>::max() / TIME_STEP) {
    error = "the composition's " + std::to_string(composition->Count()) +
            " frames are more than the host's time values hold";
    return std::nullopt;
  }
  FramePlan plan;
  plan.timeline.frames = *composition;
  plan.rendered = a.range.value_or(*composition);
  if (!composition->Contains(plan.rendered.first) || !composition->Contains(plan.rendered.last)) {
    error = "--frame-range: " + RangeText(plan.rendered) +
            " is outside the composition's frames, " + RangeText(*composition) +
            (a.layer ? " (those of --layer)" : "");
    return std::nullopt;
  }
  plan.layer = LayerFrames{a.layer, 0};
  plan.top = LayerFrames{a.top, a.top_offset};
  plan.numbered = a.layer || a.top || a.frames || a.range;
  if (a.top) {
    const FrameRange there{a.top->first + a.top_offset, a.top->last + a.top_offset};
    if (there.last < plan.rendered.first || there.first > plan.rendered.last) {
      plan.warning = "--top-offset " + std::to_string(a.top_offset) +
                     ": the top layer has no frame in " + RangeText(plan.rendered) +
                     " (its frames " + RangeText(*a.top) + " are composition frames " +
                     RangeText(there) + "); those frames are the effect layer alone";
    }
  }
  return plan;
}

}  // namespace simhost
