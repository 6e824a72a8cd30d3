// What a test sets before a command: the values of PF_InData, the scene the
// layers come from, and overrides of what render lends. Plain values: a
// Frame takes a copy, so frames on other threads never share them.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "HostApi.h"
#include "simhost/image/Image.h"
#include "simhost/pixels/Pixels.h"

namespace simhost {

// Per-command values of PF_InData and the parameter values of the command.
struct CommandInputs {
  bool null_basic_suite = false;  // pica_basicP null
  A_long current_time = 0;
  A_long time_step = 1;
  A_long total_time = 300;
  A_u_long time_scale = 30;
  PF_Quality quality = PF_Quality_HI;
  PF_Field field = PF_Field_FRAME;
  PF_RationalScale downsample_x{.num = 1, .den = 1};
  PF_RationalScale downsample_y{.num = 1, .den = 1};
  // Values for this command only, by parameter position: the PF_Fixed of a
  // fixed slider, the 1-based entry of a popup, 0/1 of a checkbox. They
  // override what the host keeps (Host::SetParamValue) without changing it.
  std::map<PF_ParamIndex, int32_t> param_values;
};

struct Layer {
  A_long ref_width = 640;
  A_long ref_height = 480;
  PF_RationalScale par{.num = 1, .den = 1};
  // Default (0, 0, ceil(ref_width × dsx), ceil(ref_height × dsy)), as the
  // host derives it from the reference size and the command's downsampling.
  std::optional<PF_LRect> max_rect;
  // Pixels whose (0, 0) lies at the maximum rectangle's top-left. At the
  // scene's depth, worlds are lent as parts of the image itself; at another,
  // as copies converted to the scene's. None: the layer is transparent black. An image of the
  // reference size is the layer at full resolution: a downsampled command
  // is lent it resampled to ceil(ref_width × dsx) × ceil(ref_height × dsy).
  std::shared_ptr<const image::Image> image;
};

// How worlds are backed. VIRTUAL lends worlds with their full geometry and
// a non-null data pointer to a tiny dummy block, and the pixel services skip
// them: the effect's arithmetic runs at any size without allocating.
// NONE lends every world with null data.
enum class PixelMemory { REAL, VIRTUAL, NONE };

// The time a layer is checked out at, as the effect gives it.
struct LayerTime {
  A_long time = 0;
  A_long step = 1;
  A_u_long scale = 30;
};

// A layer as it is at a time: there, not there (before its first frame,
// past its last), or not to be had (its file cannot be read): the host then
// fails the checkout with PF_Err_INTERNAL_STRUCT_DAMAGED, the reason in the
// journal.
struct LayerAtTime {
  LayerAtTime(std::optional<Layer> there = std::nullopt) : layer(std::move(there)) {}
  static LayerAtTime Unservable(std::string why) {
    LayerAtTime not_had;
    not_had.unservable = std::move(why);
    return not_had;
  }
  std::optional<Layer> layer;  // none: not there then
  std::string unservable;      // set: why the layer cannot be had
};

// A layer that changes over time: the layer as it is at a checkout's time.
// Where it has no frame the host answers the checkout with an empty
// rectangle and a reference size of 0 by 0, and lends no world for it, as
// for a layer past its end. Called on the frame's thread, once per time in
// a pre-render; what it gives is held until the frame's render ends. It
// reports what it cannot give as a value; an exception out of it (a bug)
// still only fails the checkout, never reaches the effect.
using LayerOverTime = std::function<LayerAtTime(const LayerTime&)>;

struct Scene {
  Layer effect_layer;
  std::optional<Layer> top_layer;  // none: "Top Layer" is the effect's own layer
  // Set: checkouts of that layer get it at their time, in place of the
  // layer above (which still gives the output's pixel aspect ratio, and the
  // request of a render without pre-render).
  LayerOverTime effect_layer_over_time;
  LayerOverTime top_layer_over_time;  // set: "Top Layer" is this layer
  pixels::Depth depth = pixels::Depth::U8;
  PixelMemory memory = PixelMemory::REAL;
};

// Changes to a world record after the host built it. Pixel services keep to
// the memory the host really allocated, so no override can make them overrun.
struct WorldOverride {
  bool null_world = false;  // the checkout succeeds and hands back no world
  bool null_data = false;   // a world without pixel memory
  std::optional<A_long> width;
  std::optional<A_long> height;
  std::optional<A_long> origin_x;
  std::optional<A_long> origin_y;
  std::optional<PF_LRect> extent_hint;
  std::optional<PF_RationalScale> pix_aspect_ratio;
  std::optional<PF_WorldFlags> world_flags;
};

struct RenderOverrides {
  std::map<A_long, WorldOverride> layers;  // by checkout id
  WorldOverride output;
  std::optional<PF_LRect> output_rect;         // instead of the pre-render's result_rect
  std::optional<PF_LRect> request;             // render request instead of the pre-render's
  std::optional<PF_PixelFormat> pixel_format;  // what PF_GetPixelFormat answers
  bool null_pre_render_data = false;           // render gets no pre-render data
  // Render gets a fresh host handle holding these bytes as its pre-render
  // data, in place of what pre-render left (which the host disposes of).
  std::optional<std::vector<std::byte>> pre_render_bytes;
  PF_PreRenderOutput prior_pre_render_output{};  // what the host puts in before pre-render
};

struct FrameSettings {
  CommandInputs inputs;
  Scene scene;
  RenderOverrides overrides;
};

struct HostOptions {
  // When the effect sets delete_pre_render_data_func: call it to dispose of
  // the pre-render data (true), or ignore it and dispose of the handle (false).
  bool use_delete_pre_render_data_func = true;
  std::size_t max_world_bytes = std::size_t{256} << 20;  // larger real worlds: out of memory
  std::size_t max_handle_bytes = std::size_t{64} << 20;  // larger handles: null
  std::string host_name = "simhost";
  std::string host_version = "1.0";
};

}  // namespace simhost
