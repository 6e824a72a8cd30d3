/*
 * Runs one effect over a run's layers and turns each requested frame into an image or an error.
 * Load brings up the effect in its host and finds the controls to drive; OpenLayers then settles
 * shapes, depth and budget, and DecodeLayers fills the host's scene with pixels or bare shapes.
 * Open does these in order, and a frame can be rendered only after them. Still layers stay in the
 * scene for the whole run, while the frames of sequences are read as a frame's checkouts ask for
 * them. Failures travel as an Error, set by the step that stopped.
 */
#include "simhost/Composition.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <variant>

#include "simhost/Describe.h"
#include "simhost/Host.h"
#include "simhost/Scene.h"
#include "simhost/composition/FixedPoint.h"
#include "simhost/composition/Layers.h"
#include "simhost/composition/Refusals.h"
#include "simhost/composition/RunBudget.h"

namespace simhost {
namespace {

// The request for the union: larger than anything the effect can produce,
// so its result rectangle is all of its maximum rectangle.
constexpr PF_LRect EVERYTHING{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};

// What went wrong in a command, if anything: the effect's error code first,
// then the first of the host's findings.
std::optional<Error> CommandFailure(const CommandResult& r, const char* what) {
  // The code outranks the findings, so an effect that both fails and misuses the host is reported
  // by its code alone. With three findings and no code, the text carries the first and "(and 2
  // more)".
  if (r.err != PF_Err_NONE)
    return Error::EffectFailed(std::string("the effect's ") + what + " returned " + ErrText(r.err), r.err);
  if (!r.problems.empty()) {
    const std::string more =
        r.problems.size() > 1 ? " (and " + std::to_string(r.problems.size() - 1) + " more)" : "";
    return Error::EffectFailed(std::string("the host found the effect's ") + what +
                        " misusing it: " + r.problems.front() + more);
  }
  return std::nullopt;
}

// The aspect ratio of a downsampled world's pixels: each spans 1/x of the
// layer's pixels across and 1/y down, so its width over its height is the
// layer's ratio times y over x.
PF_RationalScale PixelsRatio(PF_RationalScale par, PF_RationalScale x, PF_RationalScale y) {
  // Square pixels with x at 1/2 and y at 1/4 give 1*1*2 over 1*1*4, reduced to 1/2: each pixel
  // spans two of the layer's across and four down, so it is half as wide as it is high.
  const uint64_t num =
      uint64_t{static_cast<uint32_t>(par.num)} * static_cast<uint32_t>(y.num) * x.den;
  const uint64_t den = uint64_t{par.den} * static_cast<uint32_t>(x.num) * y.den;
  const uint64_t common = std::gcd(num, den);
  // The divisor is zero only when both products are, and it is tested first so that the divisions
  // after it never divide by zero. A reduced ratio too large for its 32-bit fields gives way to
  // the layer's own.
  if (common == 0 || num / common > INT32_MAX || den / common > UINT32_MAX)
    return par;
  return {static_cast<A_long>(num / common), static_cast<A_u_long>(den / common)};
}

}  // namespace

bool IsSeparator(const std::string& entry) {
  // Searching backwards from position 0 can match only at the very start, so "(-" further along
  // does not count, and an empty entry is no separator.
  return entry.rfind("(-", 0) == 0;
}

Composition::~Composition() = default;

std::unique_ptr<Composition> Composition::Open(const CompositionSettings& settings,
                                               Error& error) {
  std::unique_ptr<Composition> c = Load(settings, error);
  // Whichever step fails has filled `error` already; the half-built composition goes with `c`.
  if (!c || !c->ReadLayers(error))
    return nullptr;
  return c;
}

std::unique_ptr<Composition> Composition::Load(const CompositionSettings& settings,
                                               Error& error) {
  std::unique_ptr<Composition> c(new Composition);
  std::string load_error;
  c->host_ = Host::Load(settings.effect.string(), load_error);
  if (!c->host_) {
    error = Error::BadInput(Setting::EFFECT, load_error);
    return nullptr;
  }
  Host& host = *c->host_;
  // Global setup has to succeed before the parameters are asked for, and its output flags are read
  // from the copy the command returned.
  const CommandResult global = host.GlobalSetup();
  if (auto f = CommandFailure(global, "global setup")) {
    error = *f;
    return nullptr;
  }
  c->threaded_ = (global.out_after.out_flags2 & PF_OutFlag2_SUPPORTS_THREADED_RENDERING) != 0;
  if (auto f = CommandFailure(host.ParamsSetup(), "parameter setup")) {
    error = *f;
    return nullptr;
  }

  // The controls by type, in the order the effect declared them.
  bool top_layer = false;
  // Index 0 is the effect's own input layer, so the search starts at 1. That leaves 0 free to mean
  // "not found yet" in the slots of controls_.
  for (PF_ParamIndex i = 1; i < host.ParamCount(); ++i) {
    const PF_ParamType type = host.Param(i).param_type;
    // The first control of a type wins: with checkboxes at 3 and 5, rgb_only stays 3. A change in
    // the order of the effect's parameters can therefore change which control is driven.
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
  // A slot still 0 was never taken. Past this check the three indices are valid, and RenderFrame
  // and RgbOnlyGreyedFor use them without testing again.
  if (!top_layer || !c->controls_.opacity || !c->controls_.mode || !c->controls_.rgb_only) {
    error = Error::EffectFailed(
        "the effect does not declare a layer, a fixed slider, a popup and a checkbox: no "
        "Composite effect");
    return nullptr;
  }
  c->menu_ = host.PopupEntries(c->controls_.mode);
  c->rgb_only_ = settings.rgb_only;
  c->region_ = settings.region;
  c->settings_ = settings;
  // Built from the member and not from the argument, so settings_ has to be assigned first.
  c->budget_ = std::make_unique<RunBudget>(c->settings_);
  return c;
}

bool Composition::ReadLayers(Error& error, const DecodedLayerFn& decoded) {
  return OpenLayers(error) && DecodeLayers(error, decoded);
}

bool Composition::OpenLayers(Error& error) {
  opened_ = std::make_unique<OpenedLayers>();
  // The qualifier is needed: inside the class the plain name finds this member. The call may write
  // the depth it chooses into settings_, which DecodeLayers then reads.
  if (!simhost::OpenLayers(settings_, *budget_, *opened_, error))
    return false;
  layer_shape_ = opened_->layer.budgeted.shape;
  depth_note_ = opened_->depth_note;
  return true;
}

// Needs a successful OpenLayers before each call: the opened layers are moved out of opened_ and
// dereferenced, and are gone when this returns, whether it succeeds or not.
bool Composition::DecodeLayers(Error& error, const DecodedLayerFn& decoded) {
  const CompositionSettings& settings = settings_;
  RunLayers layers;
  // What the decoded layers leave of the files opened: a sequence's shape.
  const std::unique_ptr<OpenedLayers> opened = std::move(opened_);
  if (!simhost::DecodeLayers(settings, *budget_, *opened, layers, error, decoded))
    return false;
  Host& host = *host_;
  Scene& scene = host.scene();
  scene.depth = settings.depth;
  // Set ahead of the RunLayer calls below, which resample the layers' pixels by these very inputs.
  host.inputs().downsample_x = settings.downsample_x;
  host.inputs().downsample_y = settings.downsample_y;
  // Every frame of the run is downsampled alike. The host lends an image
  // of another size than the reference size as it is.
  scene.effect_layer =
      layers.layer ? RunLayer(std::move(layers.layer), settings.layer.par, host.inputs())
                   : ShapeLayer(layer_shape_, settings.layer.par);
  // The effect layer at the render's resolution, as the host resamples it.
  auto at_resolution = [](A_long side, const PF_RationalScale& scale) {
    // Rounded up, so that a partly covered last pixel still counts: a side of 1921 at 1/2 is 960.5
    // and becomes 961.
    return static_cast<A_long>(
        std::ceil(static_cast<double>(side) * scale.num / static_cast<double>(scale.den)));
  };
  layer_width_ = at_resolution(scene.effect_layer.ref_width, host.inputs().downsample_x);
  layer_height_ = at_resolution(scene.effect_layer.ref_height, host.inputs().downsample_y);
  // Three cases: a decoded still, a sequence of which only the shape is known so far, and no top
  // layer at all, which leaves the scene's unset. In the second, opened->top exists because it was
  // made from the same settings.top.
  if (layers.top)
    scene.top_layer = RunLayer(std::move(layers.top), settings.top->par, host.inputs());
  else if (settings.top)
    scene.top_layer = ShapeLayer(opened->top->budgeted.shape, settings.top->par);
  // Kept for the frames of sequences; images and bytes given in memory are
  // the scene's alone, so that ReleaseLayers lets go of them.
  for (LayerSettings* layer : {&settings_.layer, settings_.top ? &*settings_.top : nullptr})
    if (layer && !std::holds_alternative<FrameSequence>(layer->source) &&
        !std::holds_alternative<std::filesystem::path>(layer->source))
      layer->source = std::filesystem::path();
  return true;
}

int Composition::AllowFramesInFlight(int wanted) {
  return budget_->FramesInFlight(wanted);
}

// An empty result has two meanings, told apart by `error`: unset, the layer is no sequence or has
// no frame for `n`; set, its file could not be read. With `top` true, settings_.top must exist.
std::optional<Layer> Composition::LayerFrame(bool top, int64_t n,
                                             std::optional<Error>& error) const {
  const LayerSettings& layer = top ? *settings_.top : settings_.layer;
  const auto* sequence = std::get_if<FrameSequence>(&layer.source);
  if (!sequence)
    return std::nullopt;
  const LayerFrames frames{FrameRange{sequence->first, sequence->last},
                           top ? settings_.top_offset : 0};
  const std::optional<int64_t> own = frames.At(n);
  if (!own)
    return std::nullopt;
  std::shared_ptr<const image::Image> image = ReadFrame(
      settings_, *budget_, *sequence, *own, top ? Setting::TOP : Setting::LAYER, error);
  if (!image)
    return std::nullopt;
  return RunLayer(std::move(image), layer.par, host_->inputs());
}

void Composition::ReleaseLayers() {
  Scene& scene = host_->scene();
  // Only the pixels are let go; reference sizes and aspect ratios stay in the scene.
  scene.effect_layer.image.reset();
  if (scene.top_layer)
    scene.top_layer->image.reset();
}

FrameResult Composition::Render(const FrameParams& params) {
  // The time taken covers all of RenderFrame, including files of sequences read on the way, and
  // failed frames are timed too.
  const auto started = std::chrono::steady_clock::now();
  FrameResult result = RenderFrame(params);
  result.render_time = std::chrono::steady_clock::now() - started;
  return result;
}

FrameResult Composition::RenderFrame(const FrameParams& params) {
  Frame frame = host_->NewFrame();
  const Timeline& timeline = settings_.timeline;
  CommandInputs& inputs = frame.settings().inputs;
  inputs.current_time = timeline.TimeOf(params.frame);
  inputs.time_step = TIME_STEP;
  inputs.time_scale = TIME_SCALE;
  inputs.total_time = timeline.Duration();
  // An opacity of 50 percent goes in as 50 * 65536 = 3276800.
  inputs.param_values[controls_.opacity] = OpacityFixed(params.opacity);
  inputs.param_values[controls_.mode] = params.entry;
  inputs.param_values[controls_.rgb_only] = rgb_only_ ? 1 : 0;

  FrameResult result;
  // A sequence's frame is read for the checkout that asks for it, at the
  // time it asks for (the effect layer's frame of this frame first, as
  // every frame needs it), and held by the frame until its render ends. A
  // file that cannot be read fails the checkout, and the frame with its error.
  std::optional<Error> unreadable;
  // Makes the callback that serves one layer's checkouts. It holds `timeline` and `unreadable` by
  // reference, so it must not be called after this function returns. A time outside the timeline
  // gets an empty answer, not an error.
  auto over_time = [this, &timeline, &unreadable](bool top) {
    return [this, top, &timeline, &unreadable](const LayerTime& at) -> LayerAtTime {
      const std::optional<int64_t> n = timeline.FrameAt(at.time, at.scale);
      if (!n)
        return LayerAtTime();
      std::optional<Error> error;
      std::optional<Layer> layer = LayerFrame(top, *n, error);
      if (error) {
        // Kept here as well as in the answer, so that the frame can report the file's own error
        // and not just the code the effect returns for a failed checkout.
        unreadable = error;
        return LayerAtTime::Unservable(error->message);
      }
      return layer;
    };
  };
  Scene& scene = frame.settings().scene;
  if (std::holds_alternative<FrameSequence>(settings_.layer.source)) {
    std::optional<Error> error;
    std::optional<Layer> own = LayerFrame(false, params.frame, error);
    if (!own) {
      result.error = error;
      return result;
    }
    scene.effect_layer = *own;
    scene.effect_layer_over_time = [&timeline, &params, own,
                                    then = over_time(false)](const LayerTime& at) {
      // A checkout at this frame's own time gets the copy already read. When frame 12 is rendered,
      // a time that falls on 12 costs no second read, while one that falls on 11 goes to `then`
      // and its file.
      return timeline.FrameAt(at.time, at.scale) == params.frame ? LayerAtTime(own) : then(at);
    };
  }
  if (settings_.top && std::holds_alternative<FrameSequence>(settings_.top->source))
    scene.top_layer_over_time = over_time(true);

  const PF_LRect layer{0, 0, layer_width_, layer_height_};
  const bool everything = settings_.bbox == CompositionSettings::Bbox::UNION;
  // A region set by the user wins over both bounding box choices; without one, the request is
  // everything for a union and the layer's rectangle otherwise.
  const PreRenderResult pre = frame.PreRender(region_.value_or(everything ? EVERYTHING : layer));
  // Looked at before the command's result: a failed checkout usually makes the effect fail too,
  // and its message would hide the cause.
  if (unreadable) {
    result.error = unreadable;
    return result;
  }
  if ((result.error = CommandFailure(pre, "smart pre-render")))
    return result;
  // Nothing to render, so the render command is not sent. With a region the blame falls on that
  // setting, and the message shows the whole rectangle the effect could have produced.
  if (IsEmpty(pre.output.result_rect)) {
    const std::string whole = RectText(pre.output.max_result_rect);
    result.error =
        region_ ? Error::BadInput(Setting::REGION, RectText(*region_) +
                                                       " meets nothing of what the effect produces, " +
                                                       whole)
                : Error::EffectFailed("the effect produces nothing: result " + whole);
    return result;
  }
  RenderResult r = frame.Render();
  result.refused = r.refused_worlds;
  if ((result.error = CommandFailure(r, "smart render"))) {
    // A refused world explains the failure only when the effect reports being out of memory; its
    // text is then put in front of the effect's message. For other codes the refusals are just
    // recorded in the result.
    const auto refused = RefusedWorldText(r.refused_worlds, host_->options().max_world_bytes);
    if (refused && r.err == PF_Err_OUT_OF_MEMORY)
      result.error->message = *refused + "; " + result.error->message;
    return result;
  }
  // An effect can return success without having touched its output, so success alone does not
  // prove that there is an image.
  if (!r.output_lent || !r.output.HasPixels()) {
    result.error = Error::EffectFailed("the effect's smart render never checked out its output");
    return result;
  }
  const PF_EffectWorld& w = r.output_world;
  // In the layer's coordinates at the render's resolution: an origin of -10 and a width of 120
  // span -10 to 110.
  result.geometry.rect = {w.origin_x, w.origin_y, w.origin_x + w.width, w.origin_y + w.height};
  result.geometry.par =
      PixelsRatio(w.pix_aspect_ratio, host_->inputs().downsample_x, host_->inputs().downsample_y);
  result.geometry.layer_width = layer_width_;
  result.geometry.layer_height = layer_height_;
  result.image = std::move(r.output);
  result.pixel_time = r.pixel_time;
  if (!r.transfers.empty()) {
    // Of several transfers the last one counts. Its position is relative to the output world, so
    // the world's origin is added: origin -10 and x 25 put the left edge at 15, and a source 100
    // wide ends at 115.
    const TransferCall& t = r.transfers.back();
    result.host_mode = t.mode;
    if (t.src) {
      const A_long x = w.origin_x + t.x;
      const A_long y = w.origin_y + t.y;
      result.top_landed = PF_LRect{.left = x,
                                   .top = y,
                                   .right = x + (t.src->right - t.src->left),
                                   .bottom = y + (t.src->bottom - t.src->top)};
    }
  }
  // The image has been moved into the result by now, so a finding here leaves both an image and an
  // error. Callers have to look at the error first.
  const std::vector<std::string> end = frame.End();
  if (!end.empty())
    result.error = Error::EffectFailed("the host found at the frame's end: " + end.front());
  return result;
}

// Asks the effect itself: it is told that the user picked `entry`, and the checkbox's flags are
// read back from the host afterwards. The order matters, as the flags reflect the last such
// command. An empty result means the command failed.
std::optional<bool> Composition::RgbOnlyGreyedFor(A_long entry, Error& error) {
  if (auto f = CommandFailure(host_->UserChangedParam(controls_.mode, entry),
                              "user-changed-parameter command")) {
    error = *f;
    return std::nullopt;
  }
  return (host_->Param(controls_.rgb_only).ui_flags & PF_PUI_DISABLED) != 0;
}

}  // namespace simhost
