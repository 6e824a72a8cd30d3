// Frames rendered on workers: one composition (one host, one loaded
// module), each frame in a simhost::Frame of its own, each worker taking the
// next frame as it finishes one.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "simhost/Composition.h"
#include "simhost/Error.h"
#include "simhost/Run.h"

namespace simhost {

// A frame as the run ends it: rendered, then written.
struct FrameOutcome {
  FrameResult frame;           // its image released once `finish` has run
  std::optional<Error> error;  // the frame's, or its writing's
};

// What the run does around each frame, on the worker that renders it
// (several at once). Any may be empty.
struct FrameHooks {
  std::function<void(std::size_t)> started;  // before the frame renders
  // As soon as the frame rendered without error; may set its error.
  std::function<void(std::size_t, FrameOutcome&)> finish;
  // After `finish`, for every frame, failed or not; its image is released by then.
  std::function<void(std::size_t, const FrameOutcome&)> ended;
  // Once, on the worker whose render returned last, before that frame's
  // `finish`: no frame renders after it.
  std::function<void()> all_rendered;
};

// The frames' time in the host's pixel services, of those that rendered
// and were written.
event::Timing TimingOf(const std::vector<FrameOutcome>& outcomes);

// The threads a frame's file is written with, of the run's `threads`:
// those that no other frame still to be ended needs. All of them for one
// image, one each while a sequence has a frame for every worker, and more
// for its last frames, whose workers' threads would otherwise be idle.
int ThreadsForWrite(int threads, int workers, std::size_t unended);

// Renders every frame on `workers` threads (this one among them), each
// worker taking the next frame as it ends one. Outcomes in frame order.
std::vector<FrameOutcome> RenderOnWorkers(Composition& composition,
                                          const std::vector<FrameParams>& frames, int workers,
                                          const FrameHooks& hooks);

}  // namespace simhost
