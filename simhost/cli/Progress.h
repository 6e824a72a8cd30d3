// The progress of a run counted in frames, as one line on a terminal
// rewritten in place: a bar, the frames done, frames per second and the time
// left. Nothing at all when the stream is not a terminal, so that logs and
// pipes stay clean.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

namespace simhost::cli {

class Progress {
 public:
  // Shown only for more than one frame on a terminal.
  explicit Progress(std::size_t total, std::FILE* stream = stderr);
  ~Progress();  // ends the line
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // One more frame finished; from any thread.
  void Done();
  // Whether the line is drawn at all.
  bool shown() const { return shown_; }

 private:
  using Clock = std::chrono::steady_clock;
  std::mutex mu_;
  std::FILE* const stream_;
  const std::size_t total_;
  const bool shown_;
  const std::size_t columns_;
  const Clock::time_point start_ = Clock::now();
  Clock::time_point drawn_{};
  std::size_t done_ = 0;
};

// The line for `done` of `total` frames after `elapsed`, at most `columns`
// wide: "[=====>     ] 12/41 frames  8.3 frames/s  0:03 left".
std::string ProgressLine(std::size_t done, std::size_t total, std::chrono::duration<double> elapsed,
                         std::size_t columns);

}  // namespace simhost::cli
