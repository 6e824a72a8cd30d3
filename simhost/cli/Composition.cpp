#include "simhost/cli/Composition.h"

#include <algorithm>
#include <cctype>
#include <future>

#include "simhost/Describe.h"
#include "simhost/Scene.h"
#include "simhost/cli/FixedPoint.h"
#include "simhost/cli/Refusals.h"
#include "simhost/image/ImageFiles.h"

namespace simhost::cli {
namespace {

// The request when no region is given: larger than anything the effect can
// produce, so its result rectangle is all of its maximum rectangle.
constexpr PF_LRect EVERYTHING{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};

// An input file read and its header checked against the budget, not decoded.
std::optional<image::OpenedImage> OpenLayer(const std::string& path, const char* flag,
                                            const image::MemoryBudget& budget, Failure& failure) {
  image::OpenedImage file = image::OpenImage(path, budget);
  if (!file.ok()) {
    failure = {EXIT_BAD_INPUT, std::string(flag) + ": " + file.error};
    return std::nullopt;
  }
  return file;
}

std::shared_ptr<const image::Image> DecodeLayer(image::OpenedImage& file, const char* flag,
                                                pixels::Depth depth, Failure& failure) {
  image::ReadResult read = image::DecodeImage(file, depth);
  if (!read.ok()) {
    failure = {EXIT_BAD_INPUT, std::string(flag) + ": " + read.error};
    return nullptr;
  }
  return std::make_shared<const image::Image>(std::move(read.image));
}

// A run over a region without downsampling keeps each layer at its file's
// depth where that is the smaller: the host converts only the part each
// checkout lends, exactly as converting the whole image would.
bool KeptAtFileDepth(const RenderSettings& s) {
  return s.region && s.downsample_x.den == 1 && s.downsample_y.den == 1;
}

pixels::Depth KeptDepth(const image::ImageShape& shape, const RenderSettings& s) {
  return KeptAtFileDepth(s) && pixels::BytesPerPixel(shape.depth) < pixels::BytesPerPixel(s.depth)
             ? shape.depth
             : s.depth;
}

// Every pixel buffer a run of one frame makes, added up (its peak is less):
// each layer as read (at the depth it is kept at) and, downsampled, its
// copy resampled once for the run, and the output world, at least as large
// as either layer at the downsampled size. The worlds lent for checkouts
// point into the layers' images, except those converted from a layer kept
// at its file's depth: at most the region's size each.
uint64_t RunPixelBytes(const image::ImageShape& layer, const image::ImageShape* top,
                       const RenderSettings& s) {
  auto lent = [&](const image::ImageShape& shape) {
    const int64_t x = s.downsample_x.den, y = s.downsample_y.den;
    return image::PixelBytes((shape.width + x - 1) / x, (shape.height + y - 1) / y, s.depth);
  };
  auto kept = [&](const image::ImageShape& shape) {
    uint64_t bytes = image::ReadingBytes(shape, KeptDepth(shape, s));
    if (s.downsample_x.den != 1 || s.downsample_y.den != 1)
      bytes += lent(shape);
    if (KeptDepth(shape, s) != s.depth) {
      const PF_LRect& r = *s.region;
      bytes +=
          image::PixelBytes(std::min<int64_t>(int64_t{r.right} - r.left, shape.width),
                            std::min<int64_t>(int64_t{r.bottom} - r.top, shape.height), s.depth);
    }
    return bytes;
  };
  uint64_t bytes = kept(layer) + std::max(lent(layer), top ? lent(*top) : 0);
  if (top)
    bytes += kept(*top);
  return bytes;
}

// The layer at full resolution: its reference size is the image's.
Layer LayerOf(std::shared_ptr<const image::Image> image, PF_RationalScale par) {
  Layer layer;
  layer.ref_width = image->width;
  layer.ref_height = image->height;
  layer.par = par;
  layer.image = std::move(image);
  return layer;
}

// What went wrong in a command, if anything: the effect's error code first,
// then the first of the host's findings.
std::optional<Failure> CommandFailure(const CommandResult& r, const char* what) {
  if (r.err != PF_Err_NONE) {
    return Failure{EXIT_EFFECT_FAILED,
                   std::string("the effect's ") + what + " returned " + ErrText(r.err)};
  }
  if (!r.problems.empty()) {
    const std::string more =
        r.problems.size() > 1 ? " (and " + std::to_string(r.problems.size() - 1) + " more)" : "";
    return Failure{EXIT_EFFECT_FAILED, std::string("the host found the effect's ") + what +
                                           " misusing it: " + r.problems.front() + more};
  }
  return std::nullopt;
}

std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool IsSeparator(const std::string& entry) {
  return entry.rfind("(-", 0) == 0;
}

std::unique_ptr<Composition> Composition::Open(const RenderOptions& options, Failure& failure) {
  const RenderSettings settings = Interpret(options);
  const image::MemoryBudget budget{settings.max_memory, settings.depth};
  std::optional<image::OpenedImage> bottom_file =
      OpenLayer(options.layer, "--layer", budget, failure);
  if (!bottom_file)
    return nullptr;
  std::optional<image::OpenedImage> top_file;
  if (!options.top.empty() && !(top_file = OpenLayer(options.top, "--top", budget, failure)))
    return nullptr;
  const bool top_larger =
      top_file &&
      image::PixelBytes(top_file->shape.width, top_file->shape.height, settings.depth) >
          image::PixelBytes(bottom_file->shape.width, bottom_file->shape.height, settings.depth);
  const image::OpenedImage& larger = top_larger ? *top_file : *bottom_file;
  if (std::string error = image::CheckBudget(
          larger.shape,
          RunPixelBytes(bottom_file->shape, top_file ? &top_file->shape : nullptr, settings),
          budget);
      !error.empty()) {
    failure = {EXIT_BAD_INPUT, std::string(top_larger ? "--top: " : "--layer: ") +
                                   larger.path.string() + ": " + error + " for the run"};
    return nullptr;
  }
  // With threads to spare the two layers decode at once; the bottom's
  // failure is still the one reported when both fail.
  Failure top_failure;
  std::shared_ptr<const image::Image> top;
  std::future<void> top_decoded;
  if (top_file) {
    top_decoded = std::async(options.threads > 1 ? std::launch::async : std::launch::deferred, [&] {
      top = DecodeLayer(*top_file, "--top", KeptDepth(top_file->shape, settings), top_failure);
    });
  }
  auto bottom =
      DecodeLayer(*bottom_file, "--layer", KeptDepth(bottom_file->shape, settings), failure);
  if (top_decoded.valid())
    top_decoded.get();
  if (!bottom)
    return nullptr;
  if (top_file && !top) {
    failure = top_failure;
    return nullptr;
  }
  return OpenWith(options, std::move(bottom), std::move(top), failure);
}

std::unique_ptr<Composition> Composition::OpenWith(const RenderOptions& options,
                                                   std::shared_ptr<const image::Image> bottom,
                                                   std::shared_ptr<const image::Image> top,
                                                   Failure& failure) {
  const RenderSettings settings = Interpret(options);
  std::unique_ptr<Composition> c(new Composition);
  std::string error;
  c->host_ = Host::Load(options.effect, error);
  if (!c->host_) {
    failure = {EXIT_BAD_INPUT, "--effect: " + error};
    return nullptr;
  }
  Host& host = *c->host_;
  const CommandResult global = host.GlobalSetup();
  if (auto f = CommandFailure(global, "global setup")) {
    failure = *f;
    return nullptr;
  }
  c->threaded_ = (global.out_after.out_flags2 & PF_OutFlag2_SUPPORTS_THREADED_RENDERING) != 0;
  if (auto f = CommandFailure(host.ParamsSetup(), "parameter setup")) {
    failure = *f;
    return nullptr;
  }

  // The controls by type, in the order the effect declared them.
  bool top_layer = false;
  for (PF_ParamIndex i = 1; i < host.ParamCount(); ++i) {
    const PF_ParamType type = host.Param(i).param_type;
    auto take = [&](PF_ParamIndex& slot) {
      if (slot == 0)
        slot = i;
    };
    if (type == PF_Param_LAYER)
      top_layer = true;
    if (type == PF_Param_FIX_SLIDER)
      take(c->controls_.opacity);
    if (type == PF_Param_POPUP)
      take(c->controls_.mode);
    if (type == PF_Param_CHECKBOX)
      take(c->controls_.rgb_only);
  }
  if (!top_layer || !c->controls_.opacity || !c->controls_.mode || !c->controls_.rgb_only) {
    failure = {EXIT_EFFECT_FAILED,
               "the effect does not declare a layer, a fixed slider, a popup and a checkbox: no "
               "Composite effect"};
    return nullptr;
  }
  c->menu_ = host.PopupEntries(c->controls_.mode);
  c->rgb_only_ = settings.rgb_only;
  c->region_ = settings.region;

  Scene& scene = host.scene();
  scene.depth = settings.depth;
  scene.effect_layer = LayerOf(std::move(bottom), settings.par);
  if (top)
    scene.top_layer = LayerOf(std::move(top), settings.top_par);
  host.inputs().downsample_x = settings.downsample_x;
  host.inputs().downsample_y = settings.downsample_y;
  // Every frame of the run is downsampled alike: the layers are resampled
  // once, as each checkout would resample them, and the full-resolution
  // images let go. The host lends an image of another size than the
  // reference size as it is.
  scene.effect_layer.image = LayerPixels(scene.effect_layer, host.inputs());
  if (scene.top_layer)
    scene.top_layer->image = LayerPixels(*scene.top_layer, host.inputs());
  return c;
}

std::optional<A_long> Composition::Entry(const std::string& mode, Failure& failure) const {
  const bool number = !mode.empty() && std::all_of(mode.begin(), mode.end(), [](unsigned char ch) {
    return std::isdigit(ch) != 0;
  });
  const std::string count = std::to_string(menu_.size());
  if (number) {
    const long entry = mode.size() <= 6 ? std::stol(mode) : 0;
    if (entry >= 1 && entry <= static_cast<long>(menu_.size()))
      return static_cast<A_long>(entry);
    failure = {EXIT_BAD_INPUT, "--mode: the menu has entries 1.." + count + ", not " + mode};
    return std::nullopt;
  }
  std::string names;
  for (std::size_t i = 0; i < menu_.size(); ++i) {
    if (IsSeparator(menu_[i]))
      continue;
    if (Lower(menu_[i]) == Lower(mode))
      return static_cast<A_long>(i + 1);
    names += (names.empty() ? "" : ", ") + menu_[i];
  }
  failure = {EXIT_BAD_INPUT, "--mode: unknown mode \"" + mode + "\"; the modes are " + names +
                                 " (or an entry number 1.." + count + ")"};
  return std::nullopt;
}

void Composition::ReleaseLayers() {
  Scene& scene = host_->scene();
  scene.effect_layer.image.reset();
  if (scene.top_layer)
    scene.top_layer->image.reset();
}

FrameOutcome Composition::Render(const FrameValues& values) {
  Frame frame = host_->NewFrame();
  CommandInputs& inputs = frame.settings().inputs;
  inputs.current_time = values.time;
  inputs.param_values[controls_.opacity] = OpacityFixed(values.opacity);
  inputs.param_values[controls_.mode] = values.entry;
  inputs.param_values[controls_.rgb_only] = rgb_only_ ? 1 : 0;

  FrameOutcome outcome;
  const PreRenderResult pre = frame.PreRender(region_.value_or(EVERYTHING));
  if ((outcome.failure = CommandFailure(pre, "smart pre-render")))
    return outcome;
  if (IsEmpty(pre.output.result_rect)) {
    const std::string whole = RectText(pre.output.max_result_rect);
    outcome.failure =
        region_
            ? Failure{EXIT_BAD_INPUT, "--region: " + RectText(*region_) +
                                          " meets nothing of what the effect produces, " + whole}
            : Failure{EXIT_EFFECT_FAILED, "the effect produces nothing: result " + whole};
    return outcome;
  }
  RenderResult r = frame.Render();
  if ((outcome.failure = CommandFailure(r, "smart render"))) {
    const auto refused = RefusedWorldText(r.journal, pre.output.result_rect,
                                          pixels::BytesPerPixel(frame.settings().scene.depth),
                                          host_->options().max_world_bytes);
    if (refused && r.err == PF_Err_OUT_OF_MEMORY)
      outcome.failure->message = *refused + "; " + outcome.failure->message;
    return outcome;
  }
  if (!r.output_lent || !r.output.HasPixels()) {
    outcome.failure =
        Failure{EXIT_EFFECT_FAILED, "the effect's smart render never checked out its output"};
    return outcome;
  }
  const PF_EffectWorld& w = r.output_world;
  outcome.output_rect = {w.origin_x, w.origin_y, w.origin_x + w.width, w.origin_y + w.height};
  outcome.image = std::move(r.output);
  outcome.pixel_time = r.pixel_time;
  const std::vector<Call> transfers = r.journal.Find("transfer_rect");
  if (const auto xfer = transfers.empty() ? std::nullopt : transfers.back().args.Int("xfer")) {
    const Values& t = transfers.back().args;
    outcome.host_mode = static_cast<PF_TransferMode>(*xfer);
    const auto src = t.Rect("src");
    const auto dx = t.Int("x"), dy = t.Int("y");
    if (src && dx && dy) {
      const A_long x = w.origin_x + static_cast<A_long>(*dx);
      const A_long y = w.origin_y + static_cast<A_long>(*dy);
      outcome.top_landed = PF_LRect{.left = x,
                                    .top = y,
                                    .right = x + (src->right - src->left),
                                    .bottom = y + (src->bottom - src->top)};
    }
  }
  const std::vector<std::string> end = frame.End();
  if (!end.empty())
    outcome.failure =
        Failure{EXIT_EFFECT_FAILED, "the host found at the frame's end: " + end.front()};
  return outcome;
}

std::optional<bool> Composition::RgbOnlyGreyedFor(A_long entry, Failure& failure) {
  if (auto f = CommandFailure(host_->UserChangedParam(controls_.mode, entry),
                              "user-changed-parameter command")) {
    failure = *f;
    return std::nullopt;
  }
  return (host_->Param(controls_.rgb_only).ui_flags & PF_PUI_DISABLED) != 0;
}

}  // namespace simhost::cli
