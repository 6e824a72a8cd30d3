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

// A layer's source opened: a file read and its header checked against the
// budget, not decoded; or the image given (bytes in memory are decoded when
// opened, their header checked as they are).
struct OpenedLayer {
  BudgetedLayer budgeted;
  std::optional<image::OpenedImage> file;
  std::shared_ptr<const image::Image> image;
};

// Both layers opened, the run's depth chosen: what the run reads, before any
// pixel of a file is decoded.
struct OpenedLayers {
  OpenedLayer layer;
  std::optional<OpenedLayer> top;  // none: no top layer
  std::string depth_note;          // image::ChooseDepth's, when it chose
};

struct RunLayers {
  std::shared_ptr<const image::Image> layer;  // null for a sequence: read frame by frame
  std::shared_ptr<const image::Image> top;    // null: the effect's own layer, or a sequence
};

// Both layers' files opened and checked together against the budget; with
// `settings.depth_for_output` set, the run's depth chosen from their headers
// first (image::ChooseDepth), into `settings`. False, with `error`, when a
// file cannot be read or one frame of the run would exceed the budget. A
// sequence stands for its frames by its first frame.
bool OpenLayers(CompositionSettings& settings, RunBudget& budget, OpenedLayers& opened,
                Error& error);
// The still layers opened decoded (at once, with threads to spare), each at
// the depth it is kept at; `decoded`, if set, is given each as decoded, at
// the run's depth. False, with `error`, when a file cannot be decoded.
bool DecodeLayers(const CompositionSettings& settings, const RunBudget& budget,
                  OpenedLayers& opened, RunLayers& layers, Error& error,
                  const DecodedLayerFn& decoded = {});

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
