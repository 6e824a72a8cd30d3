// Names of numbered frames. A name holds at most one frame number: printf's
// %d (unpadded) or %0Nd (zero-padded to N digits), or a run of '#' (Nuke's)
// or of '@' (oiiotool's and RV's), one per digit ("plate.####.exr" and
// "plate.@@@@.exr" are "plate.%04d.exr"); "%%" is a '%'. A number
// wider than the padding is written whole, as printf writes it
// ("plate.%04d.exr" names frame 12345 "plate.12345.exr").
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace simhost {

// Frame numbers are 0 to this: nine digits, any run's times fitting in the
// host's 32-bit time values at a step of 100.
inline constexpr int64_t MAX_FRAME_NUMBER = 999'999'999;

struct FramePattern {
  std::string text;              // as given, for messages
  std::filesystem::path folder;  // where the frames are; empty: the current folder
  std::string before;            // the file name's text before the number
  std::string after;             // and after it
  int digits = 1;                // zero-padded to this many; %d: 1

  // The file of frame `number` (0..MAX_FRAME_NUMBER).
  std::filesystem::path PathOf(int64_t number) const;
  // The file name of frame `number`, without the folder.
  std::string NameOf(int64_t number) const;
  // The number in `file_name` when the name is this pattern's but for a
  // run of digits in the number's place; nothing otherwise. `exact` tells
  // whether that is how the pattern spells the number (a padded name for
  // %d, or "0012" for "%03d", is not).
  std::optional<int64_t> NumberIn(const std::string& file_name, bool* exact = nullptr) const;
};

// The pattern in `name`; nothing for a name without one (a still), with
// `error` empty. Nothing and an error for two patterns in one name, a
// pattern in a folder's name, a width of more than nine digits, or a
// printf conversion that is not a frame number ("%4d" pads with spaces,
// "%s" is no number).
std::optional<FramePattern> ParseFramePattern(const std::string& name, std::string& error);

// The name of frame `number` of an output given without a pattern when a
// run writes several frames: "out.png", 7 -> "out_0007.png" in the same
// folder, with as many digits as `last_number` needs and at least four, so
// that every name of the run sorts in frame order.
std::filesystem::path NumberedOutput(const std::filesystem::path& output, int64_t number,
                                     int64_t last_number);

// Where each frame of a run is written: the pattern's name for the frame;
// without one, the output itself for a single image, or NumberedOutput.
// The names come from the frame's number and the composition's last, never
// from the frames one run renders, so that any part of a sequence rendered
// alone is written under the names the whole run gives it.
struct OutputNames {
  std::filesystem::path output;         // as given
  std::optional<FramePattern> pattern;  // the output's, if it has one
  bool numbered = false;                // several frames: named by number
  int64_t last = 0;                     // the composition's last frame

  std::filesystem::path PathOf(int64_t frame) const;
};

}  // namespace simhost
