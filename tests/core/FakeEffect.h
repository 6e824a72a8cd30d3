// Tiny stand-in effects for testing the host itself: plain functions that
// use (or misuse) the host on purpose. Fake<Body> declares one checkbox at
// parameter setup and hands every other command to Body.
#pragma once

#include "HostApi.h"

namespace simhost_test {

using Body = void (*)(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[],
                      void* extra);

inline PF_Err DeclareCheckbox(PF_InData* in, PF_OutData* out) {
  PF_ParamDef def{};
  def.param_type = PF_Param_CHECKBOX;
  def.uu.id = 7;
  def.u.bd.dephault = 1;
  def.u.bd.u.nameptr = "Box";
  const PF_Err err = in->inter.add_param(in->effect_ref, -1, &def);
  if (err == PF_Err_NONE)
    out->num_params = 2;
  return err;
}

template <Body body>
PF_Err Fake(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef*,
            void* extra) {
  if (cmd == PF_Cmd_PARAMS_SETUP)
    return DeclareCheckbox(in, out);
  body(cmd, in, out, params, extra);
  return PF_Err_NONE;
}

template <typename Suite>
const Suite* Acquire(PF_InData* in, const char* name, int32_t version) {
  const void* suite = nullptr;
  in->pica_basicP->AcquireSuite(name, version, &suite);
  return static_cast<const Suite*>(suite);
}

inline const PF_HandleSuite2* HandleSuite(PF_InData* in) {
  return Acquire<PF_HandleSuite2>(in, kPFHandleSuite, kPFHandleSuiteVersion2);
}
inline const PF_WorldSuite2* WorldSuite(PF_InData* in) {
  return Acquire<PF_WorldSuite2>(in, kPFWorldSuite, kPFWorldSuiteVersion2);
}
inline void Release(PF_InData* in, const char* name, int32_t version) {
  in->pica_basicP->ReleaseSuite(name, version);
}

inline PF_PreRenderExtra* PreRender(void* extra) {
  return static_cast<PF_PreRenderExtra*>(extra);
}
inline PF_SmartRenderExtra* Render(void* extra) {
  return static_cast<PF_SmartRenderExtra*>(extra);
}

// Pre-render: checks out the effect's layer under `id` for the host's request.
inline PF_Err CheckoutInput(PF_InData* in, void* extra, A_long id = 0) {
  PF_CheckoutResult result{};
  PF_PreRenderExtra* pre = PreRender(extra);
  return pre->cb->checkout_layer(in->effect_ref, 0, id, &pre->input->output_request,
                                 in->current_time, in->time_step, in->time_scale, &result);
}

}  // namespace simhost_test
