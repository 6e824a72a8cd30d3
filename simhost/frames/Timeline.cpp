/*
 * Converts between frame numbers, host times and the text of frame ranges. Host times count from
 * the composition's first frame, which is at 0, so conversions add or subtract that frame's
 * number. The parsers return nothing and set an error on malformed text, and the text functions
 * write ranges back for messages.
 */
#include "simhost/Timeline.h"

#include <charconv>

#include "simhost/FramePattern.h"

namespace simhost {
namespace {

std::optional<int64_t> FrameNumber(const std::string& text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that is no digit, so "12a" is caught by `at != end`.
  // It would read "-0" as 0, hence the separate test for the sign.
  if (text.empty() || text.front() == '-' || ec != std::errc{} || at != end || value < 0 ||
      value > MAX_FRAME_NUMBER)
    return std::nullopt;
  return value;
}

// Rounds towards minus infinity, as a frame's span runs from its time to the next's.
int64_t FloorDivide(int64_t a, int64_t b) {
  // Division truncates towards zero: -1 / 3 gives 0 with remainder -1, so one is taken off.
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// "A-B" or "A" in `text`, part of `whole`; `form` says what it must be.
std::optional<FrameRange> RangeIn(const std::string& text, const std::string& whole,
                                  const std::string& form, std::string& error) {
  // A dash at either end leaves an empty number, which FrameNumber refuses, so "-5" and "5-" fail;
  // "1-2-3" fails on "2-3".
  const std::size_t dash = text.find('-');
  const auto first = FrameNumber(text.substr(0, dash));
  const auto last = dash == std::string::npos ? first : FrameNumber(text.substr(dash + 1));
  if (!first || !last) {
    error = form + ", not \"" + text + "\"" + (text == whole ? "" : " in \"" + whole + "\"");
    return std::nullopt;
  }
  if (*first > *last) {
    error = "the range " + text + " starts after it ends";
    return std::nullopt;
  }
  return FrameRange{*first, *last};
}

}  // namespace

std::optional<FrameRange> ParseFrameRange(const std::string& text, std::string& error) {
  return RangeIn(text, text,
                 "a frame range is A-B or A, whole numbers from 0 to " +
                     std::to_string(MAX_FRAME_NUMBER),
                 error);
}

std::optional<FrameList> ParseFrameList(const std::string& text, std::string& error) {
  FrameList list;
  // "1-7x3,20" gives 1-7 with step 3, then 20. An empty item, such as the one after a trailing
  // comma, is refused by RangeIn. Order and overlaps are kept for PlanFrames to sort out.
  for (std::size_t from = 0;;) {
    const std::size_t comma = text.find(',', from);
    const std::string item = text.substr(from, comma == std::string::npos ? comma : comma - from);
    const std::size_t x = item.find('x');
    FrameSpan span;
    if (x != std::string::npos) {
      const std::optional<int64_t> step = FrameNumber(item.substr(x + 1));
      // A step of 0 would keep the loop over the span in PlanFrames from ever ending.
      if (!step || *step == 0) {
        error = "a step is xN, N a whole number from 1 to " + std::to_string(MAX_FRAME_NUMBER) +
                ", not \"" + item.substr(x) + "\" in \"" + text + "\"";
        return std::nullopt;
      }
      span.step = *step;
    }
    const std::optional<FrameRange> range =
        RangeIn(item.substr(0, x), text,
                "frames are A-B, A or A-BxN (every Nth), joined by ',' (1-7x3,20), whole "
                "numbers from 0 to " + std::to_string(MAX_FRAME_NUMBER),
                error);
    if (!range)
      return std::nullopt;
    span.range = *range;
    list.push_back(span);
    if (comma == std::string::npos)
      return list;
    from = comma + 1;
  }
}

std::string FrameListText(const FrameList& list) {
  std::string text;
  for (const FrameSpan& span : list) {
    text += (text.empty() ? "" : ",") + RangeText(span.range) +
            (span.step == 1 ? "" : "x" + std::to_string(span.step));
  }
  return text;
}

std::string RangeText(const FrameRange& r) {
  if (r.first == r.last)
    return std::to_string(r.first);
  // PlanFrames can shift a range below 0, where a dash would be hard to read: 1-5 moved by -3 is
  // "-2 to 2".
  return std::to_string(r.first) + (r.first < 0 ? " to " : "-") + std::to_string(r.last);
}

std::optional<int64_t> LayerFrames::At(int64_t frame) const {
  // Without a sequence every frame maps to 0, so the layer is never absent. A sequence 1-5 delayed
  // by 10 gives 1 at frame 11 and nothing at 16.
  if (!sequence)
    return 0;
  const int64_t own = frame - delay;
  return sequence->Contains(own) ? std::optional<int64_t>(own) : std::nullopt;
}

A_long Timeline::TimeOf(int64_t frame) const {
  return static_cast<A_long>((frame - frames.first) * TIME_STEP);
}

// Undoes TimeOf when `scale` is TIME_SCALE. The result is not clamped to the composition: a time
// just before 0 gives the frame before the first.
std::optional<int64_t> Timeline::FrameAt(A_long time, A_u_long scale) const {
  if (scale == 0)
    return std::nullopt;
  // time / scale seconds at TIME_SCALE / TIME_STEP frames a second.
  return frames.first + FloorDivide(int64_t{time} * TIME_SCALE, int64_t{scale} * TIME_STEP);
}

A_long Timeline::Duration() const {
  return static_cast<A_long>(frames.Count() * TIME_STEP);
}

double Timeline::Progress(int64_t frame) const {
  // A single frame would divide 0 by 0. Over frames 1 to 5, frame 2 is at 0.25.
  if (frames.last == frames.first)
    return 0.0;
  return static_cast<double>(frame - frames.first) /
         static_cast<double>(frames.last - frames.first);
}

}  // namespace simhost
