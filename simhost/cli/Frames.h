// Frames rendered in parallel: one host and one loaded module, one
// simhost::Frame per frame, worker threads taking the next frame as they
// finish one. The effect must declare threaded rendering for more than one.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "simhost/Composition.h"
#include "simhost/cli/Failure.h"

namespace simhost::cli {

// A frame as the program ends it: rendered, then written.
struct FrameOutcome {
  FrameResult frame;
  std::optional<Failure> failure;  // the frame's error, or the writing's
};

// Renders every frame on `threads` workers. `finish` runs on the worker that
// rendered the frame, as soon as it is done (several at once), and may set
// its failure; the image is released after it. Outcomes in frame order.
// With stderr a terminal, a progress line counts the frames done (Progress).
// `all_rendered`, if given, runs once, on the worker whose render returned
// last, before that frame's `finish`: no frame renders after it.
std::vector<FrameOutcome> RenderFrames(
    Composition& composition, const std::vector<FrameParams>& frames, int threads,
    const std::function<void(std::size_t, FrameOutcome&)>& finish,
    const std::function<void()>& all_rendered = {});

}  // namespace simhost::cli
