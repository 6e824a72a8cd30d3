/*
 * Draws the progress line: ProgressLine composes the text from plain numbers, and Progress decides
 * when to draw it and keeps the count under a lock.
 */
#include "simhost/cli/Progress.h"

#include <algorithm>
#include <cmath>

#include "simhost/cli/Terminal.h"

namespace simhost::cli {
namespace {

// Redrawn at most this often, and for the last frame.
constexpr std::chrono::milliseconds REDRAW_INTERVAL{100};
constexpr std::size_t SHORTEST_BAR = 10;

// "0:07", "12:34", "1:02:03".
std::string Duration(double seconds) {
  // Rounded up, so 6.2 seconds show as 0:07 and time left reads 0:00 only when none remains.
  const auto s = static_cast<long long>(std::ceil(std::max(seconds, 0.0)));
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  }
  return text;
}

}  // namespace

std::string ProgressLine(std::size_t done, std::size_t total, std::chrono::duration<double> elapsed,
                         std::size_t columns) {
  const double seconds = elapsed.count();
  // With no time elapsed the rate is 0, which avoids a division by zero and leaves out the time
  // left.
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
  char counts[96];
  std::snprintf(counts, sizeof counts, " %zu/%zu frames  %.1f frames/s", done, total, rate);
  std::string tail = counts;
  if (done == total) {
    tail += "  " + Duration(seconds) + " in all";
  } else if (rate > 0) {
    tail += "  " + Duration(static_cast<double>(total - done) / rate) + " left";
  }
  // Too narrow for a useful bar: the text stands alone, without the space that would part it from
  // the bar.
  if (columns < tail.size() + SHORTEST_BAR + 3)
    return tail.substr(1);
  const std::size_t width = std::min<std::size_t>(columns - tail.size() - 3, 40);
  // For 12 of 41 frames and a width of 40 this gives 480 / 41 = 11 signs, then the arrow head and
  // 28 blanks.
  const std::size_t filled = total ? width * done / total : width;
  std::string bar = "[" + std::string(filled, '=');
  if (filled < width)
    bar += ">" + std::string(width - filled - 1, ' ');
  return bar + "]" + tail;
}

Progress::Progress(std::size_t total, std::FILE* stream)
    : stream_(stream),
      total_(total),
      shown_(total > 1 && IsTerminal(stream)),
      columns_(shown_ ? TerminalColumns(stream) : 0) {}

Progress::~Progress() {
  if (shown_ && done_ > 0)
    std::fputs("\n", stream_);
}

void Progress::Done() {
  if (!shown_)
    return;
  std::lock_guard lock(mu_);
  const Clock::time_point now = Clock::now();
  // The count is raised before the time is tested, so calls that draw nothing still count and the
  // last frame is drawn at once.
  if (++done_ < total_ && now - drawn_ < REDRAW_INTERVAL)
    return;
  drawn_ = now;
  // One column short of the width: a full line would wrap on some terminals.
  std::string line = ProgressLine(done_, total_, now - start_, columns_ - 1);
  // The blanks cover what a longer earlier line left behind; a line too long is cut.
  line.resize(columns_ - 1, ' ');
  std::fprintf(stream_, "\r%s", line.c_str());
  std::fflush(stream_);
}

}  // namespace simhost::cli
