// The frames of a render: the sequences --layer and --top name, the
// composition's frames and those this run renders (--frames, --first-frame,
// --frame-range, --top-offset), and the name each output frame is written
// under. Worked out before anything is read or written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "simhost/FramePattern.h"
#include "simhost/FramePlan.h"
#include "simhost/FrameSequence.h"
#include "simhost/cli/Failure.h"
#include "simhost/cli/RenderOptions.h"

namespace simhost::cli {

struct Footage {
  std::string layer_still;  // --layer when it is a still
  std::string top_still;    // --top when it is a still; empty with no --top
  std::optional<FrameSequence> layer;
  std::optional<FrameSequence> top;
  FramePlan plan;
  OutputNames outputs;

  // Nothing, with `failure` naming the flag at fault, for input that
  // cannot be used (the options' checks have passed).
  static std::optional<Footage> Of(const RenderOptions& options, Failure& failure);

  // Every file the run reads, after the flag naming it: --layer's and --top's.
  std::vector<std::pair<const char*, std::filesystem::path>> Inputs() const;
};

}  // namespace simhost::cli
