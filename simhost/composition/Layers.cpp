/*
 * Turns the sources named in the settings into images and scene layers. OpenLayers looks at the
 * sources, fixes the run's depth and checks the budget; DecodeLayers then works from what was
 * opened, so it must come second. ReadFrame takes a single frame of a sequence through the same
 * two steps on its own. ShapeLayer and RunLayer build the scene's layers from the results, without
 * and with pixels.
 */
#include "simhost/composition/Layers.h"

#include <future>
#include <string>
#include <vector>

#include "simhost/Scene.h"
#include "simhost/image/ImageFiles.h"

namespace simhost {
namespace {

// On success exactly one of `image` and `file` is set: `image` for pixels given or bytes decoded
// here, `file` for a path or a sequence. DecodeLayer relies on this and dereferences `file`
// whenever `image` is null.
bool OpenLayer(const LayerSettings& settings, Setting setting, const image::MemoryBudget& budget,
               int threads, OpenedLayer& opened, Error& error) {
  BudgetedLayer& b = opened.budgeted;
  b.setting = setting;
  image::ReadOptions reading;
  reading.layer = settings.channels;
  reading.layer_option =
      Mention(setting == Setting::TOP ? Setting::TOP_CHANNELS : Setting::LAYER_CHANNELS);
  reading.threads = threads;
  if (const auto* image = std::get_if<std::shared_ptr<const image::Image>>(&settings.source)) {
    opened.image = *image;
    b.name = "the image given";
  } else if (const auto* encoded = std::get_if<EncodedImage>(&settings.source)) {
    // Decoded before the run's depth is settled. The depth it comes out with is recorded in the
    // shape, and DecodeLayer converts the image later if the run keeps another.
    image::ReadResult read = image::DecodeImage(*encoded->bytes, encoded->name, budget,
                                                std::nullopt, reading);
    if (!read.ok()) {
      error = Error::BadInput(setting, read.error);
      return false;
    }
    opened.image = std::make_shared<const image::Image>(std::move(read.image));
    b.name = encoded->name;
  }
  if (opened.image) {
    b.shape.width = opened.image->width;
    b.shape.height = opened.image->height;
    b.shape.depth = opened.image->depth;
    return true;
  }
  const auto* sequence = std::get_if<FrameSequence>(&settings.source);
  // A sequence of frames 5 to 40 is opened by the file of frame 5, whose shape then serves for the
  // run's checks. The other files are opened when they are rendered.
  const std::filesystem::path path = sequence ? sequence->PathOf(sequence->first)
                                              : std::get<std::filesystem::path>(settings.source);
  b.sequence = sequence != nullptr;
  opened.file = image::OpenImage(path, budget, reading);
  if (!opened.file->ok()) {
    error = Error::BadInput(setting, opened.file->error);
    return false;
  }
  b.shape = opened.file->shape;
  b.name = opened.file->path.string();
  return true;
}

// The layer at `depth`: the file decoded, or the image given, converted if it is not.
std::shared_ptr<const image::Image> DecodeLayer(OpenedLayer& opened, pixels::Depth depth,
                                                Error& error) {
  // An image already at `depth` is shared, not copied, so the caller's own pixels may be the ones
  // the run uses.
  if (opened.image) {
    if (opened.image->depth == depth)
      return opened.image;
    return std::make_shared<const image::Image>(image::ConvertDepth(*opened.image, depth));
  }
  image::ReadResult read = image::DecodeImage(*opened.file, depth);
  if (!read.ok()) {
    error = Error::BadInput(opened.budgeted.setting, read.error);
    return nullptr;
  }
  return std::make_shared<const image::Image>(std::move(read.image));
}

// A still layer decoded, shown to `decoded` at the run's depth.
void ShowDecoded(const DecodedLayerFn& decoded, pixels::Depth depth, Setting setting,
                 const std::shared_ptr<const image::Image>& image) {
  // Null for a sequence or a layer that is not there. A conversion here is for the callback alone:
  // the layer the run keeps stays at its own depth.
  if (!decoded || !image)
    return;
  if (image->depth == depth)
    decoded(setting, image);
  else
    decoded(setting, std::make_shared<const image::Image>(image::ConvertDepth(*image, depth)));
}

}  // namespace

bool OpenLayers(CompositionSettings& settings, RunBudget& budget, OpenedLayers& opened,
                Error& error) {
  // Each header is checked alone at the least depth while the depth is to
  // be chosen from them, the run at the depth chosen.
  if (settings.depth_for_output)
    settings.depth = pixels::Depth::U8;
  if (!OpenLayer(settings.layer, Setting::LAYER, budget.limit(), settings.threads, opened.layer,
                 error))
    return false;
  if (settings.top) {
    opened.top.emplace();
    if (!OpenLayer(*settings.top, Setting::TOP, budget.limit(), settings.threads, *opened.top, error))
      return false;
  }
  std::vector<image::ImageShape> shapes{opened.layer.budgeted.shape};
  if (opened.top)
    shapes.push_back(opened.top->budgeted.shape);
  // With an output to choose for, no depth is passed and the shapes and the output's path decide;
  // otherwise the settings' depth is handed in.
  const image::DepthChoice depth =
      image::ChooseDepth(shapes, settings.depth_for_output.value_or(std::filesystem::path()),
                         settings.depth_for_output ? std::nullopt : std::optional(settings.depth));
  // Stored in the caller's settings before the budget check, and used again by DecodeLayers when
  // it shows the layers.
  settings.depth = depth.depth;
  opened.depth_note = depth.note;
  std::optional<BudgetedLayer> top;
  if (opened.top)
    top = opened.top->budgeted;
  // Each file has been checked alone so far; here the two are weighed together, as one frame needs
  // both.
  if (std::optional<Error> refusal = budget.CheckOneFrame(opened.layer.budgeted, top)) {
    error = *refusal;
    return false;
  }
  return true;
}

bool DecodeLayers(const CompositionSettings& settings, const RunBudget& budget,
                  OpenedLayers& opened, RunLayers& layers, Error& error,
                  const DecodedLayerFn& decoded) {
  OpenedLayer& bottom = opened.layer;
  // With threads to spare the two layers decode at once; the bottom's
  // failure is still the one reported when both fail.
  Error top_error;
  // Declared after `top_error` so that it is destroyed first: should the bottom's decoding throw,
  // the future waits for a running task, which still writes to `top_error` and `layers`.
  std::future<void> top_decoded;
  if (opened.top && !opened.top->budgeted.sequence) {
    OpenedLayer& top = *opened.top;
    // Deferred, the task does not start until get() below, so with one thread the layers decode
    // one after the other. Each side writes its own image and its own error, so they need no lock.
    top_decoded = std::async(settings.threads > 1 ? std::launch::async : std::launch::deferred, [&] {
      layers.top = DecodeLayer(top, budget.KeptDepth(top.budgeted.shape), top_error);
    });
  }
  if (!bottom.budgeted.sequence)
    layers.layer = DecodeLayer(bottom, budget.KeptDepth(bottom.budgeted.shape), error);
  // Waited for before any return and before layers.top is read; in the deferred case this call
  // does the decoding.
  if (top_decoded.valid())
    top_decoded.get();
  if (!bottom.budgeted.sequence && !layers.layer)
    return false;
  if (opened.top && !opened.top->budgeted.sequence && !layers.top) {
    error = top_error;
    return false;
  }
  // Reached only when both layers are good, so the callback never sees one layer of a failed pair.
  // It runs on the calling thread, bottom first.
  ShowDecoded(decoded, settings.depth, Setting::LAYER, layers.layer);
  ShowDecoded(decoded, settings.depth, Setting::TOP, layers.top);
  return true;
}

std::shared_ptr<const image::Image> ReadFrame(const CompositionSettings& settings,
                                              const RunBudget& budget,
                                              const FrameSequence& sequence, int64_t number,
                                              Setting setting, std::optional<Error>& error) {
  OpenedLayer opened;
  Error failed;
  // Each frame's file is read from the channels its layer names, on the
  // thread that renders the frame: the frames of a sequence are what the
  // run's threads share.
  const LayerSettings& layer = setting == Setting::TOP ? *settings.top : settings.layer;
  // OpenLayer reads only the source and the channels, so the 1:1 ratio has no effect here; the
  // layer's own goes in later, through RunLayer.
  if (!OpenLayer(LayerSettings{sequence.PathOf(number), {1, 1}, layer.channels}, setting,
                 budget.limit(), 1, opened, failed)) {
    error = failed;
    return nullptr;
  }
  // The frame was opened as a plain path, which cleared this mark, and CheckFrame is to see it as
  // part of a sequence.
  opened.budgeted.sequence = true;
  // The assignment also clears `error` when the check passes, so a value left from earlier does
  // not survive.
  if ((error = budget.CheckFrame(opened.budgeted)))
    return nullptr;
  std::shared_ptr<const image::Image> image =
      DecodeLayer(opened, budget.KeptDepth(opened.budgeted.shape), failed);
  if (!image)
    error = failed;
  return image;
}

Layer ShapeLayer(const image::ImageShape& shape, PF_RationalScale par) {
  Layer layer;
  layer.ref_width = static_cast<A_long>(shape.width);  // within the budget, checked first
  layer.ref_height = static_cast<A_long>(shape.height);
  layer.par = par;
  return layer;
}

// `image` must not be null. Its size is read before the move empties the pointer, and the full
// image has to be in the layer before LayerPixels can resample it; the reference size stays that
// of the full image.
Layer RunLayer(std::shared_ptr<const image::Image> image, PF_RationalScale par,
               const CommandInputs& inputs) {
  Layer layer;
  layer.ref_width = image->width;
  layer.ref_height = image->height;
  layer.par = par;
  layer.image = std::move(image);
  layer.image = LayerPixels(layer, inputs);
  return layer;
}

}  // namespace simhost
