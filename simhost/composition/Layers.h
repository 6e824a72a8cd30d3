// The policy of a run's layers: the depth each is kept at, the budget both
// are checked against before either is decoded, and the one resampling of
// each for the run's downsampling.
#pragma once

#include <memory>

#include "simhost/Composition.h"
#include "simhost/Settings.h"

namespace simhost {

struct RunLayers {
  std::shared_ptr<const image::Image> layer;
  std::shared_ptr<const image::Image> top;  // null: the effect's own layer
};

// Each layer at the depth it is kept at: the run's, or its file's where a
// region without downsampling makes that the smaller (the host converts
// only the part each checkout lends, exactly as converting the whole image
// would). Files are opened and their headers checked, together, against the
// budget: what reading them holds, their copies resampled for the run and
// the worlds the host lends for one frame. False, with `error`, when a file
// cannot be read or the run would exceed the budget; nothing is decoded
// then.
bool ReadLayers(const CompositionSettings& settings, RunLayers& layers, CompositionError& error);

// The layer as the scene holds it for every frame of the run: its reference
// size the image's, its pixels resampled once, as each checkout would
// resample them, and the full-resolution image let go.
Layer RunLayer(std::shared_ptr<const image::Image> image, PF_RationalScale par,
               const CommandInputs& inputs);

}  // namespace simhost
