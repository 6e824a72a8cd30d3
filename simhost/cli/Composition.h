// The composition the host renders: the effect's layer and the top layer
// read from image files, each with its own pixel aspect ratio, decoded at
// the project's depth (a region's at its files' where that is smaller) and
// resampled once to the run's downsampling, in a host that has loaded the
// effect and sent it global and parameter setup. The host derives the
// layers' maximum rectangles and reference sizes from the images, lends
// them for the checkout ids of pre-render (parts of the images themselves,
// or converted copies) and makes the output world for pre-render's result
// rectangle.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostApi.h"
#include "simhost/Host.h"
#include "simhost/cli/Failure.h"
#include "simhost/cli/RenderOptions.h"
#include "simhost/image/Image.h"

namespace simhost::cli {

// The values that change from frame to frame.
struct FrameValues {
  double opacity = 100.0;  // percent
  A_long entry = 3;        // the "Transfer Mode" menu entry
  A_long time = 0;         // in the host's time scale
};

struct FrameOutcome {
  std::optional<Failure> failure;            // set: nothing else is
  image::Image image;                        // the output world's pixels
  PF_LRect output_rect{};                    // the output world, in the effect layer's coordinates
  std::optional<PF_LRect> top_landed;        // where transfer_rect put the top layer, likewise
  std::optional<PF_TransferMode> host_mode;  // the mode transfer_rect was given
  std::chrono::steady_clock::duration pixel_time{};  // drawing in fill, copy and transfer_rect
};

// A "(-" menu entry: a separator line, which composites nothing.
bool IsSeparator(const std::string& entry);

class Composition {
 public:
  // Null, with `failure` filled, when an input cannot be read, the module
  // cannot be loaded, or the effect fails its setup.
  static std::unique_ptr<Composition> Open(const RenderOptions& options, Failure& failure);
  // As Open, with the layers given instead of read from --layer and --top
  // (a null `top`: the effect's own layer).
  static std::unique_ptr<Composition> OpenWith(const RenderOptions& options,
                                               std::shared_ptr<const image::Image> bottom,
                                               std::shared_ptr<const image::Image> top,
                                               Failure& failure);

  // "Transfer Mode" as the host keeps it: entry n at n - 1, "(-" for a separator.
  const std::vector<std::string>& menu() const { return menu_; }
  // The entry for a menu name (any case) or number; nothing, with `failure`
  // naming --mode and listing the modes, for anything else.
  std::optional<A_long> Entry(const std::string& mode, Failure& failure) const;
  // The effect declares that its frames may render on several threads at once.
  bool threaded() const { return threaded_; }

  // Pre-render and render of one frame, in a simhost::Frame of its own;
  // frames may render on several threads at once.
  FrameOutcome Render(const FrameValues& values);
  // Lets go of the layers' images once no frame renders any more, so that
  // writing the last outputs does not sit beside them. Render must not be
  // called after.
  void ReleaseLayers();

  // Whether the effect greys "RGB Only" out in its panel once the user picks
  // `entry`: it then ignores the switch. Nothing, with `failure` filled,
  // when the effect fails the command or misuses the host.
  std::optional<bool> RgbOnlyGreyedFor(A_long entry, Failure& failure);

 private:
  struct Controls {
    PF_ParamIndex opacity = 0;
    PF_ParamIndex mode = 0;
    PF_ParamIndex rgb_only = 0;
  };
  Composition() = default;

  std::unique_ptr<Host> host_;
  Controls controls_;
  bool rgb_only_ = true;
  std::vector<std::string> menu_;
  std::optional<PF_LRect> region_;
  bool threaded_ = false;
};

}  // namespace simhost::cli
