// Reading a run's layers: each opened and its header checked against the
// run's budget (RunBudget) before either is decoded, then decoded at the
// depth it is kept at, and resampled once for the run's downsampling.
#pragma once

#include <memory>
#include <optional>

#include "simhost/Composition.h"
#include "simhost/Error.h"
#include "simhost/Settings.h"
#include "simhost/composition/RunBudget.h"
#include "simhost/image/ImageFiles.h"

namespace simhost {

struct RunLayers {
  std::shared_ptr<const image::Image> layer;  // null for a sequence: read frame by frame
  std::shared_ptr<const image::Image> top;    // null: the effect's own layer, or a sequence
  BudgetedLayer layer_budgeted;               // a sequence's first frame's shape, or the image's
  std::optional<BudgetedLayer> top_budgeted;  // none: no top layer
};

// Both layers' files opened, checked together against the budget, then
// decoded (at once, with threads to spare). False, with `error`, when a
// file cannot be read or one frame of the run would exceed the budget;
// nothing is decoded then. A sequence stands for its frames by its first
// frame, which is checked and not decoded. `decoded`, if set, is given
// each still layer as decoded, at the run's depth.
bool ReadLayers(const CompositionSettings& settings, RunBudget& budget, RunLayers& layers,
                Error& error, const DecodedLayerFn& decoded = {});

// Frame `number` of a layer's sequence as the run keeps its layers: its
// header checked against its frame's share of the budget, decoded at the
// depth it is kept at. Null, with `error` naming `setting`, when the file
// cannot be read.
std::shared_ptr<const image::Image> ReadFrame(const CompositionSettings& settings,
                                              const RunBudget& budget,
                                              const FrameSequence& sequence, int64_t number,
                                              Setting setting, std::optional<Error>& error);

// A layer of `shape` whose pixels each frame reads: the scene's reference
// size and pixel aspect ratio, no image.
Layer ShapeLayer(const image::ImageShape& shape, PF_RationalScale par);

// The layer as the scene holds it for every frame of the run: its reference
// size the image's, its pixels resampled once, as each checkout would
// resample them, and the full-resolution image let go.
Layer RunLayer(std::shared_ptr<const image::Image> image, PF_RationalScale par,
               const CommandInputs& inputs);

}  // namespace simhost
