#include "simhost/cli/Frames.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <io.h>
#define KX_ISATTY _isatty
#define KX_FILENO _fileno
#else
#include <unistd.h>
#define KX_ISATTY isatty
#define KX_FILENO fileno
#endif

namespace simhost::cli {
namespace {

// "rendered 3/8" rewritten in place on a terminal; nothing otherwise, so
// that logs and pipes stay clean.
class Progress {
 public:
  explicit Progress(std::size_t total)
      : total_(total), shown_(KX_ISATTY(KX_FILENO(stderr)) != 0 && total > 1) {}
  ~Progress() {
    if (shown_)
      std::fputs("\n", stderr);
  }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Done() {
    if (!shown_)
      return;
    std::lock_guard lock(mu_);
    std::fprintf(stderr, "\rrendered %zu/%zu", ++done_, total_);
    std::fflush(stderr);
  }

 private:
  std::mutex mu_;
  std::size_t done_ = 0;
  const std::size_t total_;
  const bool shown_;
};

}  // namespace

std::vector<FrameOutcome> RenderFrames(
    Composition& composition, const std::vector<FrameValues>& frames, int threads,
    const std::function<void(std::size_t, FrameOutcome&)>& finish) {
  std::vector<FrameOutcome> outcomes(frames.size());
  std::atomic<std::size_t> next{0};
  Progress progress(frames.size());
  auto work = [&] {
    for (std::size_t i; (i = next++) < frames.size();) {
      // A worker's exception would end the program: it becomes the frame's failure.
      try {
        FrameOutcome outcome = composition.Render(frames[i]);
        if (!outcome.failure)
          finish(i, outcome);
        outcome.image = image::Image{};
        outcomes[i] = std::move(outcome);
      } catch (const std::exception& e) {
        outcomes[i].failure =
            Failure{kExitEffectFailed, std::string("rendering failed: ") + e.what()};
      }
      progress.Done();
    }
  };
  const std::size_t workers =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), frames.size());
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < workers; ++t)
    pool.emplace_back(work);
  work();
  for (std::thread& thread : pool)
    thread.join();
  return outcomes;
}

std::string NumberedPath(const std::string& path, std::size_t number) {
  const std::filesystem::path p(path);
  char digits[16];
  std::snprintf(digits, sizeof digits, "_%04zu", number);
  return (p.parent_path() / (p.stem().string() + digits + p.extension().string())).string();
}

}  // namespace simhost::cli
