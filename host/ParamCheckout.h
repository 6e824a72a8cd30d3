// Owner of one layer lent during the smart-render command: checked out on
// first request, checked back in when the owner goes out of scope, on every
// path. Neither copied nor shared.
#pragma once

#include "HostApi.h"

namespace kx {

class ParamCheckout {
 public:
  // `callbacks` are the smart-render command's; they and `effect_ref` must
  // outlive the owner.
  ParamCheckout(PF_ProgPtr effect_ref, const PF_SmartRenderCallbacks& callbacks,
                A_long checkout_id);
  ~ParamCheckout();
  ParamCheckout(const ParamCheckout&) = delete;
  ParamCheckout& operator=(const ParamCheckout&) = delete;

  // Checks the layer out unless it already is (then no host call). *world is
  // null on failure and when the host lent no world or one without pixel
  // memory; otherwise it points into this owner, valid until check-in.
  PF_Err World(PF_EffectWorld** world);

  // Gives the layer back if it is checked out; returns the host's result.
  PF_Err CheckIn();

 private:
  bool checked_out_ = false;
  PF_ProgPtr effect_ref_;
  const PF_SmartRenderCallbacks& callbacks_;
  PF_ParamDef definition_{};
  A_long checkout_id_;
};

}  // namespace kx
