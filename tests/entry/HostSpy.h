// A layer between the simulated host and the effect, for what the host
// cannot do itself: it records the definitions exactly as the effect hands
// them to add_param and PF_UpdateParamUI, can show the effect an altered
// parameter array, and can make a callback throw any object (the host's
// fault plan throws only std::bad_alloc). Everything else is forwarded, so
// the host's journal and accounting still see every call.
//
//   HostSpy spy;
//   ScopedSpy installed(spy);
//   simhost::Host host(&SpiedMainEntry, &kx::PluginDataEntryFunction2);
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "HostApi.h"

namespace entry_test {

enum class ThrowSite { NONE, ADD_PARAM, SPRINTF, UPDATE_PARAM_UI };

struct HostSpy {
  // Where `thrower` runs instead of the host's callback.
  ThrowSite throw_in = ThrowSite::NONE;
  std::function<void()> thrower;

  // What the effect is shown at PARAM_RGB_ONLY: these ui_flags instead of
  // the host's, or a null parameter array, or null definitions.
  std::optional<PF_ParamUIFlags> rgb_only_ui_flags;
  bool null_param_array = false;
  std::vector<PF_ParamIndex> null_positions;

  // As the effect passed them, in call order.
  std::vector<PF_ParamDef> added;
  std::vector<PF_ParamIndex> added_at;
  std::vector<PF_ParamDef> ui_updates;
  std::vector<PF_ParamIndex> ui_update_index;
  // Per PF_UpdateParamUI: the definition the effect was shown at
  // PARAM_RGB_ONLY, and whether it still held those bytes during the call.
  std::vector<PF_ParamDef> shown_rgb_only;
  std::vector<bool> shown_intact_during_call;
};

// MainEntry for a host that should talk to the effect through the spy
// installed on this thread.
PF_Err SpiedMainEntry(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                      PF_LayerDef* output, void* extra);

class ScopedSpy {
 public:
  explicit ScopedSpy(HostSpy& spy);
  ~ScopedSpy();
  ScopedSpy(const ScopedSpy&) = delete;
  ScopedSpy& operator=(const ScopedSpy&) = delete;

 private:
  HostSpy* previous_;
};

}  // namespace entry_test
