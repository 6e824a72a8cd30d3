// What a run holds in pixels, worked out in one place: each layer at the
// depth it is kept at, its copy resampled for the run's downsampling, the
// output world of a frame, and how many frames may be in flight at once.
// Headers are checked against it before anything is decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "simhost/Composition.h"
#include "simhost/Error.h"
#include "simhost/image/MemoryBudget.h"

namespace simhost {

// A layer as the budget counts it.
struct BudgetedLayer {
  image::ImageShape shape;  // a sequence's by its first frame
  bool sequence = false;    // its frames read frame by frame
  Setting setting = Setting::LAYER;
  std::string name;  // the file, for messages
};

class RunBudget {
 public:
  explicit RunBudget(const CompositionSettings& settings);

  // What a header is checked against when its file is opened: the budget
  // at the settings' depth as it is now (chosen from the headers, maybe).
  image::MemoryBudget limit() const { return {settings_.max_memory, settings_.depth}; }
  // Each layer is kept at the run's depth, or at its file's where a region
  // without downsampling makes that the smaller (the host converts only the
  // part each checkout lends, exactly as converting the whole image would).
  pixels::Depth KeptDepth(const image::ImageShape& shape) const;

  // The refusal, naming the larger layer, when one frame of the run does
  // not fit: both layers as kept and the frame's output world. Nothing
  // when it fits.
  // Keeps the layers, and takes one frame in flight until FramesInFlight
  // says more.
  std::optional<Error> CheckOneFrame(const BudgetedLayer& layer,
                                     const std::optional<BudgetedLayer>& top);
  // How many frames fit at once, from 1 to `wanted`: the still layers are
  // held once, each frame holds its output world and its sequence layers'
  // frames. Sets each frame's share, which CheckFrame holds frames to.
  int FramesInFlight(int wanted);
  // The refusal when a frame of a sequence layer, opened and not decoded,
  // does not fit in its frame's share beside the frame's other layer and an
  // output world at least its size. Nothing when it fits.
  std::optional<Error> CheckFrame(const BudgetedLayer& frame) const;

 private:
  // Every pixel buffer one layer makes for the run: as read at its kept
  // depth, its copy resampled for a downsampled run, and the part a region
  // converts from a layer kept at its file's depth.
  uint64_t LayerBytes(const image::ImageShape& shape) const;
  // The world the host lends for a whole layer of `shape` in a frame: its
  // maximum rectangle, as the host sizes it.
  uint64_t LentBytes(const image::ImageShape& shape) const;
  // A frame's output world: at least as large as either layer at the
  // downsampled size.
  uint64_t OutputBytes(const BudgetedLayer& layer, const std::optional<BudgetedLayer>& top) const;

  const CompositionSettings& settings_;
  BudgetedLayer layer_;  // as CheckOneFrame was given them
  std::optional<BudgetedLayer> top_;
  uint64_t frame_share_;            // what each frame in flight may hold
  uint64_t output_bytes_ = 0;       // a frame's output world
  uint64_t layer_frame_bytes_ = 0;  // a frame's sequence layers, as their first frames
  uint64_t top_frame_bytes_ = 0;
};

}  // namespace simhost
