/*
 * Works out which frames the composition has and which of them are rendered. They come from the
 * layer's sequence if there is one, otherwise from the first frame and count asked for, with the
 * top sequence, moved by its offset, filling in what is not given. The picked ranges are checked
 * against these and expanded into one sorted list. A conflict ends in an error, but a top layer
 * that no rendered frame shows only adds a warning.
 */
#include "simhost/FramePlan.h"

#include <algorithm>
#include <limits>

#include "simhost/Error.h"

namespace simhost {
namespace {

std::optional<FrameRange> CompositionFrames(const FramesAsked& a, Error& error) {
  if (a.layer) {
    if (a.frames || a.first_frame) {
      error = Error::BadInput(a.frames ? Setting::FRAMES : Setting::FIRST_FRAME,
                              "the " + Mention(Setting::LAYER) +
                                  " sequence gives the composition's frames, " +
                                  RangeText(*a.layer) + "; pick some with " +
                                  Mention(Setting::FRAME_RANGE));
      return std::nullopt;
    }
    return a.layer;
  }
  // With a top sequence 1-10 at offset 5 and nothing else given, first is 6 and count 15 - 6 + 1 =
  // 10. Asking for first frame 8 leaves 8 frames, 8 to 15.
  const int64_t first = a.first_frame.value_or(a.top ? a.top->first + a.top_offset : 1);
  const int64_t count = a.frames.value_or(a.top ? a.top->last + a.top_offset - first + 1 : 1);
  if (first < 0) {
    error = Error::BadInput(Setting::TOP_OFFSET,
                            std::to_string(a.top_offset) + " puts the " + Mention(Setting::TOP) +
                                " sequence's first frame at composition frame " +
                                std::to_string(first) + "; frames are numbered from 0 (give " +
                                Mention(Setting::FIRST_FRAME) + " and " +
                                Mention(Setting::FRAMES) + ")");
    return std::nullopt;
  }
  // With that same top sequence, a first frame of 16 gives a count of 0.
  if (count < 1) {
    error = Error::BadInput(Setting::FIRST_FRAME,
                            std::to_string(first) + " is after the last frame of the " +
                                Mention(Setting::TOP) + " sequence, " +
                                std::to_string(a.top->last + a.top_offset) +
                                " in the composition (give " + Mention(Setting::FRAMES) + ")");
    return std::nullopt;
  }
  return FrameRange{first, first + count - 1};
}

}  // namespace

std::optional<FramePlan> PlanFrames(const FramesAsked& a, Error& error) {
  const std::optional<FrameRange> composition = CompositionFrames(a, error);
  if (!composition)
    return std::nullopt;
  // Keeps Timeline::Duration and TimeOf, which cast to A_long, in range; dividing the limit avoids
  // a product that could itself overflow.
  if (composition->Count() > std::numeric_limits<A_long>::max() / TIME_STEP) {
    error = Error::BadInput(Setting::NONE, "the composition's " +
                                               std::to_string(composition->Count()) +
                                               " frames are more than the host's time values hold");
    return std::nullopt;
  }
  FramePlan plan;
  plan.timeline.frames = *composition;
  const FrameList picked = a.range.value_or(FrameList{{*composition, 1}});
  for (const FrameSpan& span : picked) {
    // Checked before the span is expanded, which bounds the loop below. The last frame must lie
    // inside even where the step skips it: 1-6x3 renders 1 and 4.
    if (!composition->Contains(span.range.first) || !composition->Contains(span.range.last)) {
      error = Error::BadInput(Setting::FRAME_RANGE,
                              RangeText(span.range) + " is outside the composition's frames, " +
                                  RangeText(*composition) +
                                  (a.layer ? " (those of " + Mention(Setting::LAYER) + ")" : ""));
      return std::nullopt;
    }
    for (int64_t n = span.range.first; n <= span.range.last; n += span.step)
      plan.rendered.push_back(n);
  }
  // Spans may overlap and come in any order, and std::unique drops only neighbouring duplicates:
  // "5,1-7x3,4" expands to 5, 1, 4, 7, 4 and ends as 1, 4, 5, 7.
  std::sort(plan.rendered.begin(), plan.rendered.end());
  plan.rendered.erase(std::unique(plan.rendered.begin(), plan.rendered.end()), plan.rendered.end());
  plan.layer = LayerFrames{a.layer, 0};
  plan.top = LayerFrames{a.top, a.top_offset};
  // False only when at most a first frame was asked for, and the composition is then a single
  // frame.
  plan.numbered = a.layer || a.top || a.frames || a.range;
  if (a.top) {
    const FrameRange there{a.top->first + a.top_offset, a.top->last + a.top_offset};
    // Tests the rendered frames, not the composition's, since a range or a step can miss the top
    // layer altogether.
    if (std::none_of(plan.rendered.begin(), plan.rendered.end(),
                     [&](int64_t n) { return there.Contains(n); })) {
      plan.warning = Mention(Setting::TOP_OFFSET) + " " + std::to_string(a.top_offset) +
                     ": the top layer has no frame in " + FrameListText(picked) +
                     " (its frames " + RangeText(*a.top) + " are composition frames " +
                     RangeText(there) + "); those frames are the effect layer alone";
    }
  }
  return plan;
}

}  // namespace simhost
