/*
 * Builds the definitions of the effect's four controls and declares them to the host one after
 * another. ParamsSetup walks a table of builder functions; each returns a zero-initialised
 * PF_ParamDef with only the fields its control needs filled in. The table must keep the order of
 * ParamIndex, because the rest of the effect finds a parameter by position.
 */
#include "Composite/Params.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "Composite/TransferModes.h"

namespace kx {
namespace {

void SetName(PF_ParamDef& def, std::string_view name) {
  // A longer name is cut at the limit, leaving the next element for the terminator. An empty name
  // copies nothing and stores just the terminator.
  const std::size_t length =
      std::min<std::size_t>(name.size(), static_cast<std::size_t>(PF_MAX_EFFECT_PARAM_NAME_LEN));
  std::memcpy(def.name, name.data(), length);
  def.name[length] = '\0';
}

PF_ParamDef TopLayerDef() {
  PF_ParamDef def{};
  def.param_type = PF_Param_LAYER;
  def.uu.id = PARAM_ID_TOP_LAYER;
  SetName(def, "Top Layer");
  def.u.ld.dephault = PF_LayerDefault_MYSELF;
  return def;
}

PF_ParamDef OpacityDef() {
  PF_ParamDef def{};
  def.param_type = PF_Param_FIX_SLIDER;
  def.uu.id = PARAM_ID_OPACITY;
  SetName(def, "Opacity");
  def.u.fd.value = OPACITY_DEFAULT;
  def.u.fd.dephault = OPACITY_DEFAULT;
  def.u.fd.valid_min = 0;
  def.u.fd.valid_max = 100 << 16;
  def.u.fd.slider_min = 0;
  def.u.fd.slider_max = 100 << 16;
  def.u.fd.precision = 1;
  def.u.fd.display_flags = PF_ValueDisplayFlag_PERCENT;
  return def;
}

PF_ParamDef TransferModeDef() {
  PF_ParamDef def{};
  def.param_type = PF_Param_POPUP;
  def.uu.id = PARAM_ID_TRANSFER_MODE;
  SetName(def, "Transfer Mode");
  // Supervised so the host reports a change (to grey "RGB Only"); a mode
  // cannot be animated.
  def.flags = PF_ParamFlag_SUPERVISE | PF_ParamFlag_CANNOT_TIME_VARY;
  def.u.pd.num_choices = static_cast<A_short>(TRANSFER_MODE_MENU.size());
  def.u.pd.value = TRANSFER_MODE_DEFAULT_ENTRY;
  def.u.pd.dephault = static_cast<A_short>(TRANSFER_MODE_DEFAULT_ENTRY);
  // Only the pointer is stored, so the text must outlive this definition, and its entries must
  // agree in number with TRANSFER_MODE_MENU.
  def.u.pd.u.namesptr = TRANSFER_MODE_MENU_TEXT.data();
  return def;
}

PF_ParamDef RgbOnlyDef() {
  PF_ParamDef def{};
  def.param_type = PF_Param_CHECKBOX;
  def.uu.id = PARAM_ID_RGB_ONLY;
  SetName(def, "");  // the label beside the box names it; the name column stays blank
  def.flags = PF_ParamFlag_COLLAPSE_TWIRLY;
  def.u.bd.value = RGB_ONLY_DEFAULT;
  def.u.bd.dephault = static_cast<PF_Boolean>(RGB_ONLY_DEFAULT);
  def.u.bd.u.nameptr = "RGB Only";
  return def;
}

}  // namespace

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data) {
  using MakeDef = PF_ParamDef (*)();
  constexpr MakeDef DECLARATIONS[] = {TopLayerDef, OpacityDef, TransferModeDef, RgbOnlyDef};
  for (MakeDef make : DECLARATIONS) {
    PF_ParamDef def = make();
    // def lasts for one pass of the loop, so each control starts from a fresh definition.
    const PF_Err err = in_data->inter.add_param(in_data->effect_ref, -1, &def);
    if (err != PF_Err_NONE)
      return err;
  }
  // PARAM_COUNT is 5: the four controls plus the input layer at position 0.
  out_data->num_params = PARAM_COUNT;
  return PF_Err_NONE;
}

}  // namespace kx
