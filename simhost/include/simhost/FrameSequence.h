// The frames of a sequence are the files on disk that its pattern names,
// numbered by the number in the name (plate.1001.exr is frame 1001, not the
// first file). They run without a gap from the first to the last.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "simhost/FramePattern.h"

namespace simhost {

struct FrameSequence {
  FramePattern pattern;
  int64_t first = 0;  // every frame from first to last has its file
  int64_t last = 0;

  bool Has(int64_t number) const { return number >= first && number <= last; }
  std::filesystem::path PathOf(int64_t number) const { return pattern.PathOf(number); }
};

// The frames of `pattern` in its folder (regular files and links to them).
// Nothing, and `error` naming the pattern or a file, when no file matches;
// when a file has the pattern's shape but not its spelling of the number
// (mixed padding: plate.12.exr beside plate.%04d.exr, or two files of one
// frame); when a number has more than nine digits; when a name of the
// pattern's is not a regular file (a folder, a FIFO, a link to nothing),
// naming it; or when a frame between the first and the last is missing
// (naming the first missing file).
std::optional<FrameSequence> FindFrames(const FramePattern& pattern, std::string& error);

}  // namespace simhost
