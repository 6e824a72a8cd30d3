#include "simhost/composition/Layers.h"

#include <future>
#include <string>

#include "simhost/Scene.h"
#include "simhost/image/ImageFiles.h"

namespace simhost {
namespace {

// A layer's source opened: a file read and its header checked against the
// budget, not decoded; or the image given (bytes in memory are decoded
// here, their header checked as they are).
struct OpenedLayer {
  BudgetedLayer budgeted;
  std::optional<image::OpenedImage> file;
  std::shared_ptr<const image::Image> image;
};

bool OpenLayer(const LayerSettings& settings, Setting setting, const image::MemoryBudget& budget,
               OpenedLayer& opened, Error& error) {
  BudgetedLayer& b = opened.budgeted;
  b.setting = setting;
  image::ReadOptions reading;
  reading.layer = settings.channels;
  reading.layer_option =
      Mention(setting == Setting::TOP ? Setting::TOP_CHANNELS : Setting::LAYER_CHANNELS);
  if (const auto* image = std::get_if<std::shared_ptr<const image::Image>>(&settings.source)) {
    opened.image = *image;
    b.name = "the image given";
  } else if (const auto* encoded = std::get_if<EncodedImage>(&settings.source)) {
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
    b.shape = {opened.image->width, opened.image->height, opened.image->depth};
    return true;
  }
  const auto* sequence = std::get_if<FrameSequence>(&settings.source);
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
  if (!decoded || !image)
    return;
  if (image->depth == depth)
    decoded(setting, image);
  else
    decoded(setting, std::make_shared<const image::Image>(image::ConvertDepth(*image, depth)));
}

}  // namespace

bool ReadLayers(const CompositionSettings& settings, RunBudget& budget, RunLayers& layers,
                Error& error, const DecodedLayerFn& decoded) {
  OpenedLayer bottom, top;
  if (!OpenLayer(settings.layer, Setting::LAYER, budget.limit(), bottom, error))
    return false;
  if (settings.top && !OpenLayer(*settings.top, Setting::TOP, budget.limit(), top, error))
    return false;
  layers.layer_budgeted = bottom.budgeted;
  if (settings.top)
    layers.top_budgeted = top.budgeted;
  if (std::optional<Error> refusal = budget.CheckOneFrame(bottom.budgeted, layers.top_budgeted)) {
    error = *refusal;
    return false;
  }
  // With threads to spare the two layers decode at once; the bottom's
  // failure is still the one reported when both fail.
  Error top_error;
  std::future<void> top_decoded;
  if (settings.top && !top.budgeted.sequence) {
    top_decoded = std::async(settings.threads > 1 ? std::launch::async : std::launch::deferred, [&] {
      layers.top = DecodeLayer(top, budget.KeptDepth(top.budgeted.shape), top_error);
    });
  }
  if (!bottom.budgeted.sequence)
    layers.layer = DecodeLayer(bottom, budget.KeptDepth(bottom.budgeted.shape), error);
  if (top_decoded.valid())
    top_decoded.get();
  if (!bottom.budgeted.sequence && !layers.layer)
    return false;
  if (settings.top && !top.budgeted.sequence && !layers.top) {
    error = top_error;
    return false;
  }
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
  // Each frame's file is read from the channels its layer names.
  const LayerSettings& layer = setting == Setting::TOP ? *settings.top : settings.layer;
  if (!OpenLayer(LayerSettings{sequence.PathOf(number), {1, 1}, layer.channels}, setting,
                 budget.limit(), opened, failed)) {
    error = failed;
    return nullptr;
  }
  opened.budgeted.sequence = true;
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
