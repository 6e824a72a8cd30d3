/*
 * Draws one frame of the composite into the output world. SmartRender admits three pixel formats
 * and passes each to RenderComposite, which reads the controls, clears the output, copies the
 * effect's layer in and then blends the top layer over it, so each step relies on the one before.
 * The top layer's position comes from the PlacementRecord that pre-render left in a host handle.
 * If the top layer, the record or a usable mode is absent, the command still succeeds and the
 * output keeps the effect's layer alone.
 */
#include "Composite/Render.h"

#include <cstring>
#include <optional>

#include "Composite/HostMath.h"
#include "Composite/Params.h"
#include "Composite/Placement.h"
#include "Composite/PlacementRecord.h"
#include "Composite/TransferModes.h"
#include "host/ParamCheckout.h"
#include "host/ScopedWorld.h"

namespace kx {
namespace {

// Read in one go by ReadControls, already converted to the units the compositing steps use.
struct Controls {
  double opacity;  // 0.0 .. 1.0
  A_long menu_entry;
  bool rgb_only;
};

// A control whose checkout the host refuses keeps its default: no value is
// read from a definition the host did not fill, and only definitions that
// were checked out are checked in.
A_long CheckedOutValue(PF_InData* in, PF_ParamIndex index, A_long if_refused,
                       A_long (*value_of)(const PF_ParamDef&)) {
  PF_ParamDef def{};
  if (in->inter.checkout_param(in->effect_ref, index, in->current_time, in->time_step,
                               in->time_scale, &def) != PF_Err_NONE) {
    return if_refused;
  }
  // Read before the check-in, after which the definition is no longer ours to look at.
  const A_long value = value_of(def);
  in->inter.checkin_param(in->effect_ref, &def);
  return value;
}

Controls ReadControls(PF_InData* in) {
  Controls controls{};
  // The slider is 16.16 fixed-point percent: 6553600 becomes 100.0, then 1.0. The fallback is
  // given in percent too, so both paths need the same factor of 0.01.
  controls.opacity = FixedParamValue(in, PARAM_OPACITY, in->current_time, in->time_step,
                                     in->time_scale, OPACITY_DEFAULT / 65536.0) *
                     0.01;
  controls.menu_entry = CheckedOutValue(in, PARAM_TRANSFER_MODE, TRANSFER_MODE_DEFAULT_ENTRY,
                                        [](const PF_ParamDef& d) { return d.u.pd.value; });
  controls.rgb_only = CheckedOutValue(in, PARAM_RGB_ONLY, RGB_ONLY_DEFAULT,
                                      [](const PF_ParamDef& d) { return d.u.bd.value; }) != 0;
  return controls;
}

// Fills both opacity fields from the same value: at 50 %, opacity is 128 (127.5 + 0.5) and
// opacitySu is 16384.
PF_CompositeMode CompositeSettings(const Controls& controls, PF_TransferMode mode) {
  PF_CompositeMode settings{};
  settings.xfer = mode;
  settings.rand_seed = 32767;
  settings.opacity = ClampToByte(controls.opacity * 255.0 + 0.5);  // rounded, halves up
  // The mode overrides the tick box: a control left ticked has no effect in a mode where it is
  // disabled.
  settings.rgb_only = controls.rgb_only && !IsRgbOnlyDisabled(mode) ? 1 : 0;
  settings.opacitySu = ClampToSixteenBitOpacity(controls.opacity * 32768.0);  // truncated
  return settings;
}

PF_Err CopyInputLayer(const RenderContext& context) {
  PF_EffectWorld* input = context.input_world;
  PF_EffectWorld* output = context.output_world;
  // An empty input is not an error: the output stays cleared and the top layer is still drawn.
  if (input == nullptr || input->width <= 0 || input->height <= 0)
    return PF_Err_NONE;
  // The same pixels at the same layer position, in the output's coordinates.
  PF_Rect source = input->extent_hint;
  // With an input origin of 30 and an output origin of 10, dx is 20, so input column 0 lands in
  // output column 20.
  const A_long dx = WrapSub(input->origin_x, output->origin_x);
  const A_long dy = WrapSub(input->origin_y, output->origin_y);
  PF_Rect destination = RectOf(WrapAdd(source.left, dx), WrapAdd(source.top, dy),
                               WrapAdd(source.right, dx), WrapAdd(source.bottom, dy));
  return context.in_data->utils->copy(context.in_data->effect_ref, input, output, &source,
                                      &destination);
}

// The record, or nothing when the command carries none or its handle
// cannot be locked.
std::optional<PlacementRecord> ReadPlacement(RenderContext& context) {
  void* data = context.extra->input->pre_render_data;
  if (data == nullptr)
    return std::nullopt;
  PF_Handle handle = static_cast<PF_Handle>(data);
  const PF_HandleSuite2* handles = context.suites.HandleSuite2();
  const void* memory = handles->host_lock_handle(handle);
  // The record is copied out, so nothing points into the handle's memory once it is unlocked.
  std::optional<PlacementRecord> record;
  if (memory != nullptr) {
    record.emplace();
    std::memcpy(&*record, memory, sizeof(PlacementRecord));
  }
  handles->host_unlock_handle(handle);
  return record;
}

}  // namespace

A_u_char ClampToByte(double x) {
  // Written as a negation so that NaN gives 0 as well; the cast below then sees only values that
  // fit, since converting an out-of-range double is undefined.
  if (!(x > 0.0))
    return 0;
  if (x >= 255.0)
    return 255;
  return static_cast<A_u_char>(x);
}

A_u_short ClampToSixteenBitOpacity(double t) {
  if (!(t > 0.0))
    return 0;
  // Full opacity is 32768, not 32767, which needs the unsigned 16-bit type.
  if (t >= 32768.0)
    return 32768;
  return static_cast<A_u_short>(t);
}

double FixedParamValue(PF_InData* in_data, PF_ParamIndex index, A_long time, A_long time_step,
                       A_u_long time_scale, double if_refused) {
  PF_ParamDef def{};
  if (in_data->inter.checkout_param(in_data->effect_ref, index, time, time_step, time_scale,
                                    &def) != PF_Err_NONE) {
    return if_refused;
  }
  // Scaling by a power of two is exact, so no precision is lost here.
  const double value = static_cast<double>(def.u.fd.value) * 0.0000152587890625;  // 2^-16
  in_data->inter.checkin_param(in_data->effect_ref, &def);
  return value;
}

PF_PixelFormat OutputPixelFormat(RenderContext& context) {
  if (context.pixel_format != PF_PixelFormat_INVALID)
    return context.pixel_format;
  // Acquired for this one query, outside the suite cache; a refusal is not
  // an error. Released on every path, also while an exception passes.
  struct WorldSuiteForQuery {
    SPBasicSuite* basic;
    const void* suite = nullptr;
    ~WorldSuiteForQuery() {
      if (suite == nullptr)
        return;
      // An exception leaving a destructor would end the process before Guarded could turn it into
      // a code.
      try {
        basic->ReleaseSuite(kPFWorldSuite, kPFWorldSuiteVersion2);
      } catch (...) {
      }
    }
  } query{context.in_data->pica_basicP};
  const SPErr err = query.basic->AcquireSuite(kPFWorldSuite, kPFWorldSuiteVersion2, &query.suite);
  if (err == 0 && query.suite != nullptr) {
    static_cast<const PF_WorldSuite2*>(query.suite)
        ->PF_GetPixelFormat(context.output_world, &context.pixel_format);
  } else {
    context.pixel_format = (context.output_world->world_flags & PF_WorldFlag_DEEP) != 0
                               ? PF_PixelFormat_ARGB64
                               : PF_PixelFormat_ARGB32;
  }
  return context.pixel_format;
}

PF_Err SmartRender(RenderContext& context) {
  switch (OutputPixelFormat(context)) {
    case PF_PixelFormat_ARGB128:
    case PF_PixelFormat_ARGB64:
    case PF_PixelFormat_ARGB32:
      return RenderComposite(context);
    // PF_PixelFormat_INVALID ends here too, before a parameter is checked out or a pixel is
    // written.
    default:
      return PF_Err_BAD_CALLBACK_PARAM;
  }
}

PF_Err RenderComposite(RenderContext& context) {
  PF_InData* in = context.in_data;
  PF_EffectWorld* output = context.output_world;
  const Controls controls = ReadControls(in);

  // Null colour and rectangle mean transparent black over the whole world. Without this, pixels
  // that neither layer covers would keep their old content.
  if (const PF_Err err = in->utils->fill(in->effect_ref, nullptr, nullptr, output);
      err != PF_Err_NONE) {
    return err;
  }
  if (const PF_Err err = CopyInputLayer(context); err != PF_Err_NONE)
    return err;

  // Must stay in scope until transfer_rect returns, because source may point at this layer's
  // pixels.
  ParamCheckout top_layer(in->effect_ref, *context.extra->cb, CHECKOUT_ID_TOP_LAYER);
  PF_EffectWorld* top_world = nullptr;
  if (const PF_Err err = top_layer.World(&top_world); err != PF_Err_NONE)
    return err;
  if (top_world == nullptr)
    return PF_Err_NONE;

  const std::optional<PlacementRecord> record = ReadPlacement(context);
  if (!record)
    return PF_Err_NONE;
  // Undoes pre-render's subtraction, then moves to output coordinates: left -20, offset 50 and
  // output origin -20 give 30, then 50. Both sides wrap, so the placed edge comes back exactly
  // even if the offset overflowed.
  const A_long x =
      WrapSub(WrapAdd(record->max_rect_left, record->top_layer_offset_x), output->origin_x);
  const A_long y =
      WrapSub(WrapAdd(record->max_rect_top, record->top_layer_offset_y), output->origin_y);

  const PF_TransferMode mode = TransferModeForMenuEntry(controls.menu_entry);
  // A negative mode means there is nothing to blend for this menu entry.
  if (mode < 0)
    return PF_Err_NONE;
  const PF_CompositeMode settings = CompositeSettings(controls, mode);

  // Declared outside the branch because source may point into it until the final call; it stays
  // unused when the ratios match.
  ScopedWorld stretched(in->effect_ref, context.suites);
  PF_EffectWorld* source = top_world;
  // Compares the fields, not the quotient: 1/1 and 2/2 count as different and take the stretch
  // path with an unchanged width.
  const bool same_par = top_world->pix_aspect_ratio.num == output->pix_aspect_ratio.num &&
                        top_world->pix_aspect_ratio.den == output->pix_aspect_ratio.den;
  if (!same_par) {
    const double out_par = RatioOf(output->pix_aspect_ratio);
    // Only the width changes: 101 pixels at ratio 0.5 over an output ratio of 1.0 give 50.5, cut
    // to 50. A NaN or infinite product yields no width.
    const std::optional<A_long> width =
        TruncToInt32(static_cast<double>(top_world->width) * (record->top_layer_par / out_par));
    // A size no world can have (a negative ratio, or a top world of negative
    // height) is geometry out of range, like one an int32 cannot hold.
    if (!width || *width < 0 || top_world->height < 0)
      return PF_Err_BAD_CALLBACK_PARAM;
    // The format comes from the context's cache, so the temporary world matches the output's pixel
    // depth.
    if (const PF_Err err =
            stretched.Create(*width, top_world->height, OutputPixelFormat(context), true);
        err != PF_Err_NONE) {
      return err;
    }
    // A world the host made without pixel memory (a width of 0) is never
    // handed to a pixel service: the output keeps the effect's layer alone.
    if (stretched.Get() == nullptr)
      return PF_Err_NONE;
    PF_Rect from = top_world->extent_hint;
    PF_Rect to = stretched.Get()->extent_hint;
    // The two rectangles differ in width, and the host's copy scales the pixels to fit.
    if (const PF_Err err = in->utils->copy(in->effect_ref, top_world, stretched.Get(), &from, &to);
        err != PF_Err_NONE) {
      return err;
    }
    source = stretched.Get();
  }

  // Blends against what the output already holds, so the effect's layer must be in place by now.
  // No mask is passed, and the host's code becomes the result of the command.
  return context.suites.WorldTransformSuite1()->transfer_rect(
      in->effect_ref, in->quality, PF_MF_Alpha_STRAIGHT, in->field, &source->extent_hint, source,
      &settings, nullptr, x, y, output);
}

}  // namespace kx
