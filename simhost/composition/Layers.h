// The policy of a run's layers: the depth each is kept at, the budget both
// are checked against before either is decoded, and the one resampling of
// each for the run's downsampling.
#pragma once

#include <memory>

#include "simhost/Composition.h"
#include "simhost/Settings.h"
#include "simhost/image/ImageFiles.h"

namespace simhost {

struct RunLayers {
  std::shared_ptr<const image::Image> layer;  // null for a sequence: read frame by frame
  std::shared_ptr<const image::Image> top;    // null: the effect's own layer, or a sequence
  image::ImageShape layer_shape;              // a sequence's first frame's, or the image's
  image::ImageShape top_shape;
  std::string depth_note;  // image::ChooseDepth's
};

// Each layer at the depth it is kept at: the run's, or its file's where a
// region without downsampling makes that the smaller (the host converts
// only the part each checkout lends, exactly as converting the whole image
// would). Files are opened and their headers checked, together, against the
// budget: what reading them holds, their copies resampled for the run and
// the worlds the host lends for one frame. False, with `error`, when a file
// cannot be read or the run would exceed the budget; nothing is decoded
// then.
// A sequence stands for its frames by its first frame, which is checked and
// not decoded. With `depth_for_output` set, the depth is chosen once the
// headers are read, into `settings`.
bool ReadLayers(CompositionSettings& settings, RunLayers& layers, CompositionError& error);

// Frame `number` of a layer's sequence as the run keeps its layers: its
// header checked against the budget, decoded at the depth it is kept at.
// Null, with `error` naming `setting`, when the file cannot be read.
std::shared_ptr<const image::Image> ReadFrame(const CompositionSettings& settings,
                                              const FrameSequence& sequence, int64_t number,
                                              CompositionError::Setting setting,
                                              CompositionError& error);

// A layer of `shape` whose pixels each frame reads: the scene's reference
// size and pixel aspect ratio, no image.
Layer ShapeLayer(const image::ImageShape& shape, PF_RationalScale par);

// The layer as the scene holds it for every frame of the run: its reference
// size the image's, its pixels resampled once, as each checkout would
// resample them, and the full-resolution image let go.
Layer RunLayer(std::shared_ptr<const image::Image> image, PF_RationalScale par,
               const CommandInputs& inputs);

}  // namespace simhost
