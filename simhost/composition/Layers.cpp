#include "simhost/composition/Layers.h"

#include <algorithm>
#include <future>
#include <string>

#include "simhost/Scene.h"
#include "simhost/image/ImageFiles.h"

namespace simhost {
namespace {

using Setting = CompositionError::Setting;

bool KeptAtFileDepth(const CompositionSettings& s) {
  return s.region && s.downsample_x.den == 1 && s.downsample_y.den == 1;
}

pixels::Depth KeptDepth(const image::ImageShape& shape, const CompositionSettings& s) {
  return KeptAtFileDepth(s) && pixels::BytesPerPixel(shape.depth) < pixels::BytesPerPixel(s.depth)
             ? shape.depth
             : s.depth;
}

CommandInputs InputsOf(const CompositionSettings& s) {
  CommandInputs inputs;
  inputs.downsample_x = s.downsample_x;
  inputs.downsample_y = s.downsample_y;
  return inputs;
}

// The bytes of the world the host lends for a whole layer of `shape` in a
// frame of the run: its maximum rectangle, as the host sizes it.
uint64_t LentBytes(const image::ImageShape& shape, const CompositionSettings& s) {
  Layer layer;
  layer.ref_width = static_cast<A_long>(shape.width);
  layer.ref_height = static_cast<A_long>(shape.height);
  const PF_LRect r = MaxRectOf(layer, InputsOf(s));
  return image::PixelBytes(int64_t{r.right} - r.left, int64_t{r.bottom} - r.top, s.depth);
}

// Every pixel buffer a run of one frame makes, added up (its peak is less):
// each layer as read (at the depth it is kept at) and, downsampled, its
// copy resampled once for the run, and the output world, at least as large
// as either layer at the downsampled size. The worlds lent for checkouts
// point into the layers' images, except those converted from a layer kept
// at its file's depth: at most the region's size each.
uint64_t RunPixelBytes(const image::ImageShape& layer, const image::ImageShape* top,
                       const CompositionSettings& s) {
  auto kept = [&](const image::ImageShape& shape) {
    uint64_t bytes = image::ReadingBytes(shape, KeptDepth(shape, s));
    if (s.downsample_x.den != 1 || s.downsample_y.den != 1)
      bytes += LentBytes(shape, s);
    if (KeptDepth(shape, s) != s.depth) {
      const PF_LRect& r = *s.region;
      bytes +=
          image::PixelBytes(std::min<int64_t>(int64_t{r.right} - r.left, shape.width),
                            std::min<int64_t>(int64_t{r.bottom} - r.top, shape.height), s.depth);
    }
    return bytes;
  };
  uint64_t bytes = kept(layer) + std::max(LentBytes(layer, s), top ? LentBytes(*top, s) : 0);
  if (top)
    bytes += kept(*top);
  return bytes;
}

// A layer's source opened: a file read and its header checked against the
// budget, not decoded; or the image given.
struct OpenedLayer {
  Setting setting = Setting::LAYER;
  std::optional<image::OpenedImage> file;
  std::shared_ptr<const image::Image> image;
  image::ImageShape shape;
  std::string name;       // the file, for messages
  bool sequence = false;  // its first frame's file: not decoded
};

bool OpenLayer(const LayerSettings& settings, Setting setting, const image::MemoryBudget& budget,
               int threads, OpenedLayer& opened, CompositionError& error) {
  opened.setting = setting;
  if (const auto* image = std::get_if<std::shared_ptr<const image::Image>>(&settings.source)) {
    opened.image = *image;
    opened.shape = {(*image)->width, (*image)->height, (*image)->depth};
    opened.name = "the image given";
    return true;
  }
  const auto* sequence = std::get_if<FrameSequence>(&settings.source);
  const std::filesystem::path path = sequence ? sequence->PathOf(sequence->first)
                                              : std::get<std::filesystem::path>(settings.source);
  opened.sequence = sequence != nullptr;
  image::ReadOptions reading;
  reading.layer = settings.channels;
  reading.layer_option = settings.channels_option;
  reading.threads = threads;
  opened.file = image::OpenImage(path, budget, reading);
  if (!opened.file->ok()) {
    error = {CompositionError::Kind::BAD_INPUT, setting, PF_Err_NONE, opened.file->error};
    return false;
  }
  opened.shape = opened.file->shape;
  opened.name = opened.file->path.string();
  return true;
}

// The layer at `depth`: the file decoded, or the image given, converted if it is not.
std::shared_ptr<const image::Image> DecodeLayer(OpenedLayer& opened, pixels::Depth depth,
                                                CompositionError& error) {
  if (opened.image) {
    if (opened.image->depth == depth)
      return opened.image;
    return std::make_shared<const image::Image>(image::ConvertDepth(*opened.image, depth));
  }
  image::ReadResult read = image::DecodeImage(*opened.file, depth);
  if (!read.ok()) {
    error = {CompositionError::Kind::BAD_INPUT, opened.setting, PF_Err_NONE, read.error};
    return nullptr;
  }
  return std::make_shared<const image::Image>(std::move(read.image));
}

}  // namespace

bool ReadLayers(const CompositionSettings& settings, RunLayers& layers, CompositionError& error) {
  const image::MemoryBudget budget{settings.max_memory, settings.depth};
  OpenedLayer bottom, top;
  if (!OpenLayer(settings.layer, Setting::LAYER, budget, settings.threads, bottom, error))
    return false;
  if (settings.top && !OpenLayer(*settings.top, Setting::TOP, budget, settings.threads, top, error))
    return false;
  const bool top_larger =
      settings.top &&
      image::PixelBytes(top.shape.width, top.shape.height, settings.depth) >
          image::PixelBytes(bottom.shape.width, bottom.shape.height, settings.depth);
  const OpenedLayer& larger = top_larger ? top : bottom;
  if (std::string refusal = image::CheckBudget(
          larger.shape, RunPixelBytes(bottom.shape, settings.top ? &top.shape : nullptr, settings),
          budget);
      !refusal.empty()) {
    error = {CompositionError::Kind::BAD_INPUT, larger.setting, PF_Err_NONE,
             larger.name + ": " + refusal + " for the run"};
    return false;
  }
  // With threads to spare the two layers decode at once; the bottom's
  // failure is still the one reported when both fail.
  layers.layer_shape = bottom.shape;
  layers.top_shape = top.shape;
  CompositionError top_error;
  std::future<void> top_decoded;
  if (settings.top && !top.sequence) {
    top_decoded = std::async(
        settings.threads > 1 ? std::launch::async : std::launch::deferred,
        [&] { layers.top = DecodeLayer(top, KeptDepth(top.shape, settings), top_error); });
  }
  if (!bottom.sequence)
    layers.layer = DecodeLayer(bottom, KeptDepth(bottom.shape, settings), error);
  if (top_decoded.valid())
    top_decoded.get();
  if (!bottom.sequence && !layers.layer)
    return false;
  if (settings.top && !top.sequence && !layers.top) {
    error = top_error;
    return false;
  }
  return true;
}

std::shared_ptr<const image::Image> ReadFrame(const CompositionSettings& settings,
                                              const FrameSequence& sequence, int64_t number,
                                              Setting setting, CompositionError& error) {
  const image::MemoryBudget budget{settings.max_memory, settings.depth};
  OpenedLayer opened;
  // Each frame's file is read from the channels its layer names, on the
  // thread that renders the frame: the frames of a sequence are what the
  // run's threads share.
  const LayerSettings& layer = setting == Setting::TOP ? *settings.top : settings.layer;
  if (!OpenLayer(LayerSettings{sequence.PathOf(number), {1, 1}, layer.channels,
                               layer.channels_option},
                 setting, budget, 1, opened, error))
    return nullptr;
  return DecodeLayer(opened, KeptDepth(opened.shape, settings), error);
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
