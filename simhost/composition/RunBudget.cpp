/*
 * Adds up the bytes a run's layers and output worlds take, and divides the memory limit among
 * frames rendered at once. CheckOneFrame comes first and stores the layers; FramesInFlight then
 * works out the shared and per-frame costs from them, and CheckFrame measures later sequence
 * frames against the share this leaves. The settings are held by reference and read on each call,
 * so a depth changed in them counts from the next call on.
 */
#include "simhost/composition/RunBudget.h"

#include <algorithm>

#include "simhost/Scene.h"

namespace simhost {

// The settings must outlive the budget. Until FramesInFlight divides it, a frame's share is the
// whole limit.
RunBudget::RunBudget(const CompositionSettings& settings)
    : settings_(settings), frame_share_(settings.max_memory) {}

// With a region and no downsampling, a file of 4 bytes a pixel in a run at 16 is kept at 4;
// without a region it is counted at 16.
pixels::Depth RunBudget::KeptDepth(const image::ImageShape& shape) const {
  const CompositionSettings& s = settings_;
  const bool at_file_depth = s.region && s.downsample_x.den == 1 && s.downsample_y.den == 1;
  return at_file_depth && pixels::BytesPerPixel(shape.depth) < pixels::BytesPerPixel(s.depth)
             ? shape.depth
             : s.depth;
}

uint64_t RunBudget::LentBytes(const image::ImageShape& shape) const {
  Layer layer;
  layer.ref_width = static_cast<A_long>(shape.width);
  layer.ref_height = static_cast<A_long>(shape.height);
  CommandInputs inputs;
  inputs.downsample_x = settings_.downsample_x;
  inputs.downsample_y = settings_.downsample_y;
  const PF_LRect r = MaxRectOf(layer, inputs);
  // The edges are widened before subtracting, so the difference cannot overflow 32 bits.
  return image::PixelBytes(int64_t{r.right} - r.left, int64_t{r.bottom} - r.top, settings_.depth);
}

uint64_t RunBudget::LayerBytes(const image::ImageShape& shape) const {
  const CompositionSettings& s = settings_;
  const pixels::Depth kept = KeptDepth(shape);
  uint64_t bytes = image::ReadingBytes(shape, kept);
  if (s.downsample_x.den != 1 || s.downsample_y.den != 1)
    bytes += LentBytes(shape);
  // The worlds lent for checkouts point into the layers' images, except
  // those converted from a layer kept at its file's depth: at most the
  // region's size each.
  if (kept != s.depth) {
    // KeptDepth departs from the run's depth only when a region is set, so this dereference holds.
    // A region of 200 by 100 over a layer of 150 by 400 counts 150 by 100.
    const PF_LRect& r = *s.region;
    bytes += image::PixelBytes(std::min<int64_t>(int64_t{r.right} - r.left, shape.width),
                               std::min<int64_t>(int64_t{r.bottom} - r.top, shape.height), s.depth);
  }
  return bytes;
}

uint64_t RunBudget::OutputBytes(const BudgetedLayer& layer,
                                const std::optional<BudgetedLayer>& top) const {
  return std::max(LentBytes(layer.shape), top ? LentBytes(top->shape) : 0);
}

std::optional<Error> RunBudget::CheckOneFrame(const BudgetedLayer& layer,
                                              const std::optional<BudgetedLayer>& top) {
  // Both sizes are taken at the run's depth, so the pixel count decides which layer the refusal
  // names; a tie names the effect's layer.
  const bool top_larger =
      top && image::PixelBytes(top->shape.width, top->shape.height, settings_.depth) >
                 image::PixelBytes(layer.shape.width, layer.shape.height, settings_.depth);
  const BudgetedLayer& larger = top_larger ? *top : layer;
  const uint64_t bytes =
      LayerBytes(layer.shape) + OutputBytes(layer, top) + (top ? LayerBytes(top->shape) : 0);
  if (std::string refusal = image::CheckBudget(larger.shape, bytes, limit()); !refusal.empty())
    return Error::BadInput(larger.setting, larger.name + ": " + refusal + " for the run");
  layer_ = layer;
  top_ = top;
  FramesInFlight(1);
  return std::nullopt;
}

// With a limit of 1000, a still layer of 200, a sequence frame of 100 and an output of 100, 800 is
// left and each frame needs 200: 4 fit. If only 3 are wanted, each gets a share of 266. One frame
// is granted even when none fits, and then its share may be too small, even 0.
int RunBudget::FramesInFlight(int wanted) {
  const BudgetedLayer& layer = layer_;
  const std::optional<BudgetedLayer>& top = top_;
  layer_frame_bytes_ = layer.sequence ? LayerBytes(layer.shape) : 0;
  top_frame_bytes_ = top && top->sequence ? LayerBytes(top->shape) : 0;
  const uint64_t shared = (layer.sequence ? 0 : LayerBytes(layer.shape)) +
                          (top && !top->sequence ? LayerBytes(top->shape) : 0);
  output_bytes_ = OutputBytes(layer, top);
  const uint64_t per_frame = output_bytes_ + layer_frame_bytes_ + top_frame_bytes_;
  const uint64_t left = settings_.max_memory > shared ? settings_.max_memory - shared : 0;
  const uint64_t fitting = per_frame == 0 ? static_cast<uint64_t>(wanted) : left / per_frame;
  const int frames = static_cast<int>(
      std::clamp<uint64_t>(fitting, 1, static_cast<uint64_t>(std::max(wanted, 1))));
  frame_share_ = left / static_cast<uint64_t>(frames);
  return frames;
}

std::optional<Error> RunBudget::CheckFrame(const BudgetedLayer& frame) const {
  // The other layer counts as its first frame, or as 0 when still or absent, since still layers
  // were already taken off before the shares were made.
  const uint64_t other = frame.setting == Setting::TOP ? layer_frame_bytes_ : top_frame_bytes_;
  const uint64_t bytes =
      LayerBytes(frame.shape) + std::max(output_bytes_, LentBytes(frame.shape)) + other;
  const image::MemoryBudget share{frame_share_, settings_.depth};
  if (std::string refusal = image::CheckBudget(frame.shape, bytes, share); !refusal.empty())
    return Error::BadInput(frame.setting, frame.name + ": " + refusal + " for its frame");
  return std::nullopt;
}

}  // namespace simhost
