// Which frames a run renders, from what the user gave: the composition's
// frames are those of the effect layer's sequence, or for a still effect
// layer `frames` frames from `first_frame`; a list picks some of them; the
// top layer's sequence is moved by an offset onto them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simhost/Error.h"
#include "simhost/Timeline.h"

namespace simhost {

struct FramesAsked {
  std::optional<FrameRange> layer;     // the effect layer's sequence; none: a still
  std::optional<FrameRange> top;       // the top layer's sequence; none: a still or no top layer
  std::optional<int64_t> frames;       // how many, for a still effect layer
  std::optional<int64_t> first_frame;  // from which, for a still effect layer
  std::optional<FrameList> range;      // the frames to render; none: all
  int64_t top_offset = 0;              // top frame n − offset at composition frame n
};

struct FramePlan {
  Timeline timeline;  // the composition
  std::vector<int64_t> rendered;  // the frames this run renders, ascending, each once
  LayerFrames layer;
  LayerFrames top;
  // More than one still image: the run's outputs are named by frame.
  bool numbered = false;
  // For the user, when the run is legal but likely not meant; settings as
  // Error's messages mention them.
  std::string warning;
};

// The plan; nothing, with `error` naming the setting at fault, when:
// `frames` or `first_frame` is given beside an effect layer sequence (whose
// frames the composition has); a range reaches outside the composition; a
// still effect layer's composition, taken from the top sequence (first
// frame + offset to last frame + offset, unless given), would start below
// frame 0 or be empty; or the composition is longer than the host's time
// values hold. A frame picked twice is rendered once. A top sequence with no frame in the rendered frames is a
// warning, not an error.
std::optional<FramePlan> PlanFrames(const FramesAsked& asked, Error& error);

}  // namespace simhost
