// A composition the simulated host renders through the Composite effect:
// the effect's layer and "Top Layer", each with its pixel aspect ratio, at
// the project's depth, downsampled, over a region, frame by frame. The type
// owns the policy of the layers: which depth each is kept at, its one
// resampling for the run's downsampling, and the memory budget, counted
// before anything is decoded. A program gives it typed settings and prints
// its typed results; nothing reads the journal to learn what happened.
//
//   simhost::Error error;
//   auto c = simhost::Composition::Open(settings, error);   // null: error says why
//   simhost::FrameResult frame = c->Render({.opacity = 75, .entry = 3});
//   frame.image, frame.geometry.rect, frame.host_mode, frame.error
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "HostApi.h"
#include "simhost/Error.h"
#include "simhost/FrameSequence.h"
#include "simhost/Results.h"
#include "simhost/Timeline.h"
#include "simhost/image/Image.h"
#include "simhost/image/MemoryBudget.h"
#include "simhost/pixels/Depth.h"

namespace simhost {

class Host;
class RunBudget;
struct OpenedLayers;
struct Layer;

// An image file's bytes already in memory (read from a stream), decoded
// as a file would be; `name` stands for the file in messages.
struct EncodedImage {
  std::shared_ptr<const std::vector<std::byte>> bytes;
  std::string name;
};

// Where a layer's pixels come from: a still image, the same at every time,
// read from a file or from bytes in memory (its header checked against the
// budget before it is decoded) or given decoded; or a sequence, whose frame
// at composition frame n is read from its file when a frame of the run
// needs it (its first frame's header checked at opening), and not there
// where the sequence has no frame (the effect then gets no pixels for it,
// as past a layer's end).
using LayerSource = std::variant<std::filesystem::path, std::shared_ptr<const image::Image>,
                                 FrameSequence, EncodedImage>;

struct LayerSettings {
  LayerSettings() = default;
  // Not explicit: a source alone makes a layer's settings (`{image}`).
  LayerSettings(LayerSource from, PF_RationalScale ratio = {1, 1}, std::string layer_channels = {})
      : source(std::move(from)), par(ratio), channels(std::move(layer_channels)) {}

  LayerSource source;
  PF_RationalScale par{1, 1};  // the layer's pixel aspect ratio
  // The layer of an OpenEXR file's channels to read ("diffuse" for
  // diffuse.R, ...); empty: its unnamed channels or its only layer. A file
  // of several layers and none named is refused, listing them.
  std::string channels;
};

// Each still layer once decoded, at the run's depth, full size, before the
// host resamples it: for a program that shows its inputs.
using DecodedLayerFn =
    std::function<void(Setting layer, std::shared_ptr<const image::Image> decoded)>;

struct CompositionSettings {
  std::filesystem::path effect;             // the module
  LayerSettings layer;                      // the effect's own layer, the bottom of the composite
  std::optional<LayerSettings> top;         // "Top Layer"; none: the effect's own layer
  pixels::Depth depth = pixels::Depth::U8;  // the project's, unless chosen
  // Set: the project's depth is chosen from the layers' headers, before any
  // is decoded, for an output of the type this names (empty: any), as
  // image::ChooseDepth chooses it; Composition::depth() says which.
  std::optional<std::filesystem::path> depth_for_output;
  PF_RationalScale downsample_x{1, 1};
  PF_RationalScale downsample_y{1, 1};
  // What the host requests when no region is given: the effect layer's own
  // rectangle, as a composition made from that layer shows it, or UNION,
  // everything the effect produces (both layers' rectangles, as placed),
  // after the bounding box of Nuke's Merge.
  enum class Bbox { LAYER, UNION };
  Bbox bbox = Bbox::LAYER;
  std::optional<PF_LRect> region;  // requested; none: as `bbox` says
  bool rgb_only = true;            // "RGB Only"
  uint64_t max_memory = image::DEFAULT_MAX_MEMORY;  // bytes of pixels for one frame's run
  int threads = 1;  // more than one: the two layers are decoded at once
  // The composition's frames, the time of each (Timeline.h). A sequence
  // effect layer's frame n is composition frame n; a sequence top layer's
  // frame n − top_offset is (the top delayed by top_offset frames).
  Timeline timeline{FrameRange{1, 1}};
  int64_t top_offset = 0;
};

// The parameters that change from frame to frame.
struct FrameParams {
  double opacity = 100.0;  // "Opacity", percent
  A_long entry = 3;        // the "Transfer Mode" menu entry
  // The composition's frame: the effect is sent its time (current_time,
  // time_step and time_scale of Timeline.h), and the layers' frames there.
  int64_t frame = 1;
};

// The output world: its pixels' rectangle in the effect layer's
// coordinates (size and origin) and the aspect ratio of its pixels (the
// world's, that of the effect layer, times the downsampling's across over
// its down: at 1/4 across and 1/2 down a pixel is twice as wide), and the
// effect layer's size at the render's resolution (what a file's display
// window records).
struct OutputGeometry {
  PF_LRect rect{};
  PF_RationalScale par{1, 1};
  A_long layer_width = 0;
  A_long layer_height = 0;
  A_long width() const { return rect.right - rect.left; }
  A_long height() const { return rect.bottom - rect.top; }
};

struct FrameResult {
  std::optional<Error> error;  // set: the frame has no output
  image::Image image;                     // the output world's pixels
  OutputGeometry geometry;
  std::optional<PF_LRect> top_landed;        // where transfer_rect put the top layer, likewise
  std::optional<PF_TransferMode> host_mode;  // the mode transfer_rect was given
  std::vector<RefusedWorld> refused;         // worlds the host would not lend or make
  std::chrono::steady_clock::duration pixel_time{};  // drawing in fill, copy and transfer_rect
  // The whole frame: pre-render, render and the host's checks, failed or not.
  std::chrono::steady_clock::duration render_time{};
};

// A "(-" menu entry: a separator line, which composites nothing.
bool IsSeparator(const std::string& entry);

class Composition {
 public:
  // Loads the effect and sends it global and parameter setup; the layers
  // are not read yet (ReadLayers). Null, with `error` filled, when the
  // module cannot be used or the effect fails its setup.
  static std::unique_ptr<Composition> Load(const CompositionSettings& settings, Error& error);
  // Load, then ReadLayers.
  static std::unique_ptr<Composition> Open(const CompositionSettings& settings, Error& error);
  // Opens the layers' files and checks their headers together against the
  // budget, choosing the project's depth from them if asked (depth()); no
  // pixel is decoded. False, with `error`, when an input cannot be used.
  bool OpenLayers(Error& error);
  // Decodes the layers opened and gives them to the scene; `decoded`, if
  // set, is shown each still layer as decoded (the effect's first). False,
  // with `error`, when a file cannot be decoded. Once, before any frame renders.
  bool DecodeLayers(Error& error, const DecodedLayerFn& decoded = {});
  // OpenLayers, then DecodeLayers.
  bool ReadLayers(Error& error, const DecodedLayerFn& decoded = {});
  // How many frames may render at once, at most `wanted`, within the
  // budget: the still layers are held once, and each frame in flight holds
  // its output world and its own frames of sequence layers. From then on
  // each sequence frame's header is checked against its frame's share
  // before it is decoded. At least 1: one frame fitted when the layers were read.
  int AllowFramesInFlight(int wanted);
  ~Composition();
  Composition(const Composition&) = delete;
  Composition& operator=(const Composition&) = delete;

  // "Transfer Mode" as the host keeps it: entry n at n - 1, "(-" for a separator.
  const std::vector<std::string>& menu() const { return menu_; }
  // The effect declares that its frames may render on several threads at once.
  bool threaded() const { return threaded_; }
  // Once the layers are open: the effect layer's file as its header
  // declares it (a sequence's first frame's), what an output written as its
  // layer is takes from; the project's depth, and the note when a layer is
  // cut to it (empty when none is).
  const image::ImageShape& layer_shape() const { return layer_shape_; }
  pixels::Depth depth() const { return settings_.depth; }
  const std::string& depth_note() const { return depth_note_; }

  // Pre-render and render of one frame, in a simhost::Frame of its own;
  // frames may render on several threads at once.
  FrameResult Render(const FrameParams& params);
  // Lets go of the layers' images once no frame renders any more, so that
  // writing the last outputs does not sit beside them. Render must not be
  // called after.
  void ReleaseLayers();

  // Whether the effect greys "RGB Only" out in its panel once the user picks
  // `entry`: it then ignores the switch. Nothing, with `error` filled, when
  // the effect fails the command or misuses the host.
  std::optional<bool> RgbOnlyGreyedFor(A_long entry, Error& error);

 private:
  struct Controls {
    PF_ParamIndex opacity = 0;
    PF_ParamIndex mode = 0;
    PF_ParamIndex rgb_only = 0;
  };
  Composition() = default;
  FrameResult RenderFrame(const FrameParams& params);  // Render without its timing
  // Layer `top`'s frame at composition frame n, read for the frame; none
  // where it has no frame or is no sequence. Sets `error` when its file
  // cannot be used.
  std::optional<Layer> LayerFrame(bool top, int64_t n, std::optional<Error>& error) const;

  std::unique_ptr<Host> host_;
  std::unique_ptr<RunBudget> budget_;
  std::unique_ptr<OpenedLayers> opened_;  // from OpenLayers until DecodeLayers
  std::string depth_note_;
  image::ImageShape layer_shape_;  // as the effect layer's header declares it
  CompositionSettings settings_;
  Controls controls_;
  bool rgb_only_ = true;
  std::vector<std::string> menu_;
  std::optional<PF_LRect> region_;
  bool threaded_ = false;
  A_long layer_width_ = 0;  // the effect layer at the render's resolution
  A_long layer_height_ = 0;
};

}  // namespace simhost
