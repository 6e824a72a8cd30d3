// Which frames a run renders, from what the user gave: the composition's
// frames are those of the effect layer's sequence, or for a still effect
// layer `frames` frames from `first_frame`; a range picks some of them; the
// top layer's sequence is moved by an offset onto them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "simhost/Timeline.h"

namespace simhost {

struct FramesAsked {
  std::optional<FrameRange> layer;     // the effect layer's sequence; none: a still
  std::optional<FrameRange> top;       // the top layer's sequence; none: a still or no top layer
  std::optional<int64_t> frames;       // how many, for a still effect layer
  std::optional<int64_t> first_frame;  // from which, for a still effect layer
  std::optional<FrameRange> range;     // the frames to render; none: all
  int64_t top_offset = 0;              // top frame n − offset at composition frame n
};

struct FramePlan {
  Timeline timeline;  // the composition
  FrameRange rendered;
  LayerFrames layer;
  LayerFrames top;
  // More than one still image: the run's outputs are named by frame.
  bool numbered = false;
  std::string warning;  // for the user, when the run is legal but likely not meant
};

// The plan; nothing, with `error` naming the flag at fault, when:
// `frames` or `first_frame` is given beside an effect layer sequence (whose
// frames the composition has); a range reaches outside the composition; a
// still effect layer's composition, taken from the top sequence (first
// frame + offset to last frame + offset, unless given), would start below
// frame 0 or be empty; or the composition is longer than the host's time
// values hold. A top sequence with no frame in the rendered frames is a
// warning, not an error.
std::optional<FramePlan> PlanFrames(const FramesAsked& asked, std::string& error);

}  // namespace simhost
