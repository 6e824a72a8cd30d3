/*
 * Borrows a layer's pixels from the host and hands out a pointer to its own copy of the world
 * record, with checked_out_ deciding whether a check-in is still owed.
 */
#include "host/ParamCheckout.h"

namespace kx {

ParamCheckout::ParamCheckout(PF_ProgPtr effect_ref, const PF_SmartRenderCallbacks& callbacks,
                             A_long checkout_id)
    : effect_ref_(effect_ref), callbacks_(callbacks), checkout_id_(checkout_id) {}

ParamCheckout::~ParamCheckout() {
  // Runs while exceptions pass too; a failing check-in cannot change the
  // command's result any more.
  try {
    CheckIn();
  } catch (...) {
  }
}

PF_Err ParamCheckout::World(PF_EffectWorld** world) {
  *world = nullptr;
  if (!checked_out_) {
    PF_EffectWorld* lent = nullptr;
    const PF_Err err = callbacks_.checkout_layer_pixels(effect_ref_, checkout_id_, &lent);
    if (err != PF_Err_NONE)
      return err;
    if (lent != nullptr)
      definition_.u.ld = *lent;
    // Set even when the host lent null: the checkout succeeded, so a check-in is owed.
    checked_out_ = true;
  }
  if (definition_.u.ld.data != nullptr)
    *world = &definition_.u.ld;
  return PF_Err_NONE;
}

PF_Err ParamCheckout::CheckIn() {
  if (!checked_out_)
    return PF_Err_NONE;
  // Cleared before the host call, so a failing check-in is not sent a second time by the
  // destructor.
  checked_out_ = false;
  definition_ = PF_ParamDef{};
  return callbacks_.checkin_layer_pixels(effect_ref_, checkout_id_);
}

}  // namespace kx
