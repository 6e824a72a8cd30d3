// An entry point for the simulated host that lets a test take over the
// smart-render commands (to drive the effect's owners, or to hand the
// effect damaged records) and sends everything else to the effect.
#pragma once

#include <functional>

#include "Composite/Entry.h"
#include "Composite/Registration.h"
#include "simhost/Host.h"

namespace kx_test {

using CommandHook =
    std::function<PF_Err(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef**, void* extra)>;

// The hook of the test running on this thread; empty: the effect answers.
inline CommandHook& CurrentHook() {
  thread_local CommandHook hook;
  return hook;
}

inline PF_Err HookedEntry(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[],
                          PF_LayerDef* layer, void* extra) {
  if (CurrentHook())
    return CurrentHook()(cmd, in, out, params, extra);
  return kx::MainEntry(cmd, in, out, params, layer, extra);
}

// Installs a hook for the life of the object.
class ScopedHook {
 public:
  explicit ScopedHook(CommandHook hook) { CurrentHook() = std::move(hook); }
  ~ScopedHook() { CurrentHook() = nullptr; }
  ScopedHook(const ScopedHook&) = delete;
  ScopedHook& operator=(const ScopedHook&) = delete;
};

}  // namespace kx_test
