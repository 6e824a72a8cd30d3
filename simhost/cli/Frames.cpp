/*
 * Spreads frames over worker threads that draw indices from one atomic counter. Each worker
 * renders a frame, reports that the render returned, runs `finish` if it succeeded, and stores the
 * outcome in that frame's own slot, so the slots need no lock.
 */
#include "simhost/cli/Frames.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

#include "simhost/cli/Progress.h"

namespace simhost::cli {

std::vector<FrameOutcome> RenderFrames(
    Composition& composition, const std::vector<FrameParams>& frames, int threads,
    const std::function<void(std::size_t, FrameOutcome&)>& finish,
    const std::function<void()>& all_rendered) {
  std::vector<FrameOutcome> outcomes(frames.size());
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> rendered{0};
  Progress progress(frames.size());
  // Counted whether the render succeeded, failed or threw.
  auto render_returned = [&] {
    // Only one increment can reach the full count, so a single worker makes the call; with no
    // frames it is never made.
    if (++rendered == frames.size() && all_rendered)
      all_rendered();
  };
  auto work = [&] {
    for (std::size_t i; (i = next++) < frames.size();) {
      // A worker's exception would end the program: it becomes the frame's failure.
      try {
        FrameOutcome outcome;
        try {
          outcome.frame = composition.Render(frames[i]);
          if (outcome.frame.error)
            outcome.failure = FailureOf(*outcome.frame.error);
        } catch (...) {
          render_returned();
          throw;
        }
        render_returned();
        if (!outcome.failure)
          finish(i, outcome);
        // Dropped before the outcome is stored, or the images of all finished frames would pile up
        // in memory.
        outcome.frame.image = image::Image{};
        outcomes[i] = std::move(outcome);
      } catch (const std::exception& e) {
        outcomes[i].failure =
            Failure{EXIT_EFFECT_FAILED, std::string("rendering failed: ") + e.what()};
      }
      progress.Done();
    }
  };
  const std::size_t workers =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), frames.size());
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread works too: 4 threads and 10 frames start 3 here.
  for (std::size_t t = 1; t < workers; ++t)
    pool.emplace_back(work);
  work();
  for (std::thread& thread : pool)
    thread.join();
  return outcomes;
}

}  // namespace simhost::cli
