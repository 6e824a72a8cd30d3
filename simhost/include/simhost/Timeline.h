// The composition's time. Composition frame n is shown at time
// (n - first) × TIME_STEP in TIME_SCALE units a second (first: the
// composition's first frame), 24 frames a second; a layer's frame at a
// composition frame is its own frame number moved by an offset. Time and
// every animation are defined over the composition's frames, never over the
// frames one run renders, so that a run of some frames renders exactly what
// a run of all of them renders for those frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HostApi.h"

namespace simhost {

inline constexpr A_u_long TIME_SCALE = 2400;  // time units a second
inline constexpr A_long TIME_STEP = 100;      // one frame: 24 frames a second

struct FrameRange {
  int64_t first = 0;
  int64_t last = 0;  // inclusive

  int64_t Count() const { return last - first + 1; }
  bool Contains(int64_t number) const { return number >= first && number <= last; }
  bool operator==(const FrameRange&) const = default;
};

// "A-B" (inclusive) or "A" alone, whole numbers from 0 to MAX_FRAME_NUMBER,
// A no later than B; nothing, with the reason in `error`, otherwise.
std::optional<FrameRange> ParseFrameRange(const std::string& text, std::string& error);
// "1001-1048", or "7" for one frame; "-3 to 44" when the range starts below 0.
std::string RangeText(const FrameRange& range);

// Frames picked by number, as oiiotool and render farms' job files write
// them: "A-B", "A", "A-BxN" (A, A + N, ... up to B), and any of these
// joined by ',' ("1-7x3,20" is 1, 4, 7, 20).
struct FrameSpan {
  FrameRange range;
  int64_t step = 1;
  bool operator==(const FrameSpan&) const = default;
};
using FrameList = std::vector<FrameSpan>;

// Each span as ParseFrameRange takes it, with "xN" for a step of N from 1
// to MAX_FRAME_NUMBER; nothing, with the reason in `error`, otherwise.
std::optional<FrameList> ParseFrameList(const std::string& text, std::string& error);
// The list as it is written: "1-7x3,20".
std::string FrameListText(const FrameList& list);

// A layer's frames over the composition: a still is there at every frame;
// a sequence delayed by d frames shows its frame n − d at composition frame
// n (a layer moved later on the host's timeline), and where the sequence has
// no such frame the layer is not there.
struct LayerFrames {
  std::optional<FrameRange> sequence;  // none: a still
  int64_t delay = 0;

  // The layer's frame number at composition frame `frame` (0 for a still);
  // nothing where the layer is not there.
  std::optional<int64_t> At(int64_t frame) const;
};

struct Timeline {
  FrameRange frames;  // the composition's

  // The time of composition frame `frame`: (frame - first) × TIME_STEP.
  A_long TimeOf(int64_t frame) const;
  // The composition frame whose span holds `time`, given in `scale` units a
  // second (the frame before for a time between frames); nothing for a
  // scale of 0. Frames outside the composition are numbered as well.
  std::optional<int64_t> FrameAt(A_long time, A_u_long scale) const;
  // The composition's duration: every frame's step.
  A_long Duration() const;
  // Where `frame` lies in the composition: 0 at the first frame, 1 at the
  // last (0 for a composition of one frame). An animation from a to b has
  // the value a + (b - a) × Progress(frame).
  double Progress(int64_t frame) const;
};

}  // namespace simhost
