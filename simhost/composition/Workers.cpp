/*
 * Renders a batch of frames by letting several threads draw indices from one atomic counter. Each
 * outcome goes into the slot of its index, so workers write to separate elements without a lock
 * and the results stay in frame order. Joining the pool before returning keeps the counters and
 * hooks, captured by reference, alive for as long as a worker uses them.
 */
#include "simhost/composition/Workers.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <string>
#include <thread>

namespace simhost {

event::Timing TimingOf(const std::vector<FrameOutcome>& outcomes) {
  event::Timing timing;
  for (const FrameOutcome& o : outcomes) {
    if (o.error)
      continue;
    timing.pixel_time += o.frame.pixel_time;
    ++timing.frames;
  }
  return timing;
}

int ThreadsForWrite(int threads, int workers, std::size_t unended) {
  // Unended frames, held between 1 and the worker count, stand for the writers busy at once: with
  // 8 threads and 4 workers, 10 unended frames give 8 / 4 = 2 threads each, and the last one gets
  // all 8.
  const auto busy = static_cast<int>(
      std::clamp<std::size_t>(unended, 1, static_cast<std::size_t>(std::max(workers, 1))));
  return std::max(1, threads / busy);
}

std::vector<FrameOutcome> RenderOnWorkers(Composition& composition,
                                          const std::vector<FrameParams>& frames, int workers,
                                          const FrameHooks& hooks) {
  std::vector<FrameOutcome> outcomes(frames.size());
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> rendered{0};
  // Counted whether the render succeeded, failed or threw.
  auto render_returned = [&] {
    if (++rendered == frames.size() && hooks.all_rendered)
      hooks.all_rendered();
  };
  auto work = [&] {
    for (std::size_t i; (i = next++) < frames.size();) {
      // A worker's exception would end the program: it becomes the frame's error.
      try {
        FrameOutcome outcome;
        if (hooks.started)
          hooks.started(i);
        try {
          outcome.frame = composition.Render(frames[i]);
          outcome.error = outcome.frame.error;
        } catch (...) {
          render_returned();
          throw;
        }
        render_returned();
        if (!outcome.error && hooks.finish)
          hooks.finish(i, outcome);
        outcome.frame.image = image::Image{};
        outcomes[i] = std::move(outcome);
      } catch (const std::exception& e) {
        outcomes[i].error = Error::EffectFailed(std::string("rendering failed: ") + e.what());
      }
      if (hooks.ended)
        hooks.ended(i, outcomes[i]);
    }
  };
  const std::size_t threads =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(workers, 1)), frames.size());
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread is a worker too; with no frames, no thread starts and
  // work() returns at once.
  for (std::size_t t = 1; t < threads; ++t)
    pool.emplace_back(work);
  work();
  for (std::thread& thread : pool)
    thread.join();
  return outcomes;
}

}  // namespace simhost
