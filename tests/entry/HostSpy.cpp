/*
 * Stands between the simulated host and kx::MainEntry for one command at a time, handing the
 * effect copied callback tables in which chosen entries lead to spy functions. A ScopedSpy must be
 * alive on the calling thread, because the entry point takes its HostSpy from a thread-local
 * pointer. The callbacks have no argument for spy state, so they find the host's real functions
 * through a second thread-local, set for the length of the command. The recording callbacks store
 * what they got, may then run the thrower, and forward to the host last.
 */
#include "tests/entry/HostSpy.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "Composite/Entry.h"
#include "Composite/Params.h"

namespace entry_test {
namespace {

// What the host lent for the command in flight, to forward to.
struct InFlight {
  HostSpy* spy;
  PF_InteractCallbacks host_inter;
  const SPBasicSuite* host_basic;
  const PF_ParamUtilsSuite2* host_param_utils = nullptr;
  const PF_ParamDef* shown_rgb_only = nullptr;
  PF_ParamDef shown_rgb_only_bytes{};
};

thread_local HostSpy* t_spy = nullptr;
thread_local InFlight* t_call = nullptr;

// A thrower that throws keeps the call from the host; one that returns lets the caller carry on.
void MaybeThrow(ThrowSite site) {
  if (t_call->spy->throw_in == site && t_call->spy->thrower)
    t_call->spy->thrower();
}

PF_Err SpyAddParam(PF_ProgPtr ref, PF_ParamIndex index, PF_ParamDef* def) {
  t_call->spy->added.push_back(*def);
  t_call->spy->added_at.push_back(index);
  MaybeThrow(ThrowSite::ADD_PARAM);
  return t_call->host_inter.add_param(ref, index, def);
}

// Installed only when it is to throw: a variadic call cannot be forwarded.
A_long ThrowingSprintf(A_char*, const A_char*, ...) {
  MaybeThrow(ThrowSite::SPRINTF);
  return 0;
}

PF_Err SpyUpdateParamUI(PF_ProgPtr ref, PF_ParamIndex index, const PF_ParamDef* def) {
  HostSpy& spy = *t_call->spy;
  spy.ui_updates.push_back(*def);
  spy.ui_update_index.push_back(index);
  if (const PF_ParamDef* shown = t_call->shown_rgb_only) {
    spy.shown_rgb_only.push_back(t_call->shown_rgb_only_bytes);
    spy.shown_intact_during_call.push_back(
        std::memcmp(shown, &t_call->shown_rgb_only_bytes, sizeof *shown) == 0);
  }
  MaybeThrow(ThrowSite::UPDATE_PARAM_UI);
  return t_call->host_param_utils->PF_UpdateParamUI(ref, index, def);
}

constexpr PF_ParamUtilsSuite2 SPY_PARAM_UTILS = [] {
  PF_ParamUtilsSuite2 suite{};
  suite.PF_UpdateParamUI = &SpyUpdateParamUI;
  return suite;
}();

SPErr SpyAcquireSuite(const char* name, int32_t version, const void** suite) {
  const SPErr err = t_call->host_basic->AcquireSuite(name, version, suite);
  // Only version 2 of this suite is swapped. The host's table is kept first, since
  // SpyUpdateParamUI forwards through it; a failed acquire passes through untouched.
  if (err == 0 && *suite != nullptr && std::string_view(name) == kPFParamUtilsSuite &&
      version == kPFParamUtilsSuiteVersion2) {
    t_call->host_param_utils = static_cast<const PF_ParamUtilsSuite2*>(*suite);
    *suite = &SPY_PARAM_UTILS;
  }
  return err;
}

SPErr SpyReleaseSuite(const char* name, int32_t version) {
  return t_call->host_basic->ReleaseSuite(name, version);
}

// Restores the earlier call on any exit, so a throw out of the effect leaves no pointer to a dead
// InFlight.
struct CallScope {
  explicit CallScope(InFlight* call) : previous(t_call) { t_call = call; }
  ~CallScope() { t_call = previous; }
  InFlight* previous;
};

}  // namespace

PF_Err SpiedMainEntry(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                      PF_LayerDef* output, void* extra) {
  HostSpy& spy = *t_spy;
  InFlight call{&spy, in_data->inter, in_data->pica_basicP};
  CallScope scope(&call);

  // The effect gets copies on this stack frame, so the host's tables stay unaltered and the spy's
  // pointers last only for this command.
  PF_InData in = *in_data;
  in.inter.add_param = &SpyAddParam;
  PF_UtilCallbacks utils = *in_data->utils;
  if (spy.throw_in == ThrowSite::SPRINTF)
    utils.ansi.sprintf = &ThrowingSprintf;
  in.utils = &utils;
  SPBasicSuite basic{};
  basic.AcquireSuite = &SpyAcquireSuite;
  basic.ReleaseSuite = &SpyReleaseSuite;
  if (in.pica_basicP != nullptr)
    in.pica_basicP = &basic;

  // Only for the two panel commands is params read here, and it must then hold PARAM_COUNT
  // pointers.
  if (cmd != PF_Cmd_USER_CHANGED_PARAM && cmd != PF_Cmd_UPDATE_PARAMS_UI) {
    return kx::MainEntry(cmd, &in, out_data, params, output, extra);
  }
  // The array the effect is shown: the host's, with the changes asked for.
  std::vector<PF_ParamDef*> shown(params, params + kx::PARAM_COUNT);
  PF_ParamDef rgb_only{};
  if (spy.rgb_only_ui_flags) {
    rgb_only = *params[kx::PARAM_RGB_ONLY];
    rgb_only.ui_flags = *spy.rgb_only_ui_flags;
    shown[kx::PARAM_RGB_ONLY] = &rgb_only;
  }
  for (PF_ParamIndex index : spy.null_positions)
    shown[static_cast<std::size_t>(index)] = nullptr;
  if (shown[kx::PARAM_RGB_ONLY] != nullptr) {
    call.shown_rgb_only = shown[kx::PARAM_RGB_ONLY];
    // The snapshot is taken after the alterations, so the memcmp in SpyUpdateParamUI shows only
    // later writes.
    call.shown_rgb_only_bytes = *shown[kx::PARAM_RGB_ONLY];
  }
  return kx::MainEntry(cmd, &in, out_data, spy.null_param_array ? nullptr : shown.data(), output,
                       extra);
}

ScopedSpy::ScopedSpy(HostSpy& spy) : previous_(t_spy) {
  t_spy = &spy;
}
ScopedSpy::~ScopedSpy() {
  t_spy = previous_;
}

}  // namespace entry_test
