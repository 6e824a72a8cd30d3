// One command in flight: the records the host builds for it, and one
// service per part of the host interface, each owning its records, its
// ledger and its checks. The C callbacks (Callbacks.cpp) find the command
// in flight and forward each call to its service; Finish asks every
// service for its end-of-command checks.
#pragma once

#include <string>
#include <vector>

#include "HostApi.h"
#include "simhost/Results.h"
#include "simhost/core/CommandLog.h"
#include "simhost/core/FrameState.h"
#include "simhost/core/HandleService.h"
#include "simhost/core/HostCore.h"
#include "simhost/core/LayerService.h"
#include "simhost/core/ParamService.h"
#include "simhost/core/RecordGuards.h"
#include "simhost/core/RegistrationService.h"
#include "simhost/core/SuiteService.h"
#include "simhost/core/UtilityService.h"
#include "simhost/core/WorldService.h"

namespace simhost {

class Command {
 public:
  // `inject_faults` false: the host's fault plan does not apply (the host's
  // own calls into the effect outside commands, such as the deletion callback).
  // `frame`: null outside pre-render and render.
  Command(HostCore& core, std::string name, PF_Cmd selector, const CommandInputs& inputs,
          FrameState* frame, bool inject_faults = true);
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  PF_OutData& out_data() { return utilities_.out(); }
  PF_ProgPtr effect_ref() { return this; }

  // A record the effect may read but must not write: compared with this
  // snapshot when the command ends.
  void Guard(std::string what, const void* data, std::size_t size);
  void Problem(std::string text) { log_.Problem(std::move(text)); }
  void CheckEffectRef(PF_ProgPtr ref, const char* call);

  // Calls MainEntry with this command's records; an exception that escapes
  // it is a problem and gives PF_Err_INTERNAL_STRUCT_DAMAGED.
  PF_Err CallMainEntry(void* extra);
  PF_Err CallRegistration();
  void CallDeletion(PF_DeletePreRenderDataFunc fn, void* data);
  // The end-of-command checks of every service; fills `result`. Call once, last.
  void Finish(CommandResult& result);

  SuiteService& suites() { return suites_; }
  ParamService& params() { return params_; }
  WorldService& worlds() { return worlds_; }
  LayerService& layers() { return layers_; }
  HandleService& handles() { return handles_; }
  RegistrationService& registration() { return registration_; }
  UtilityService& utilities() { return utilities_; }

 private:
  HostCore& core_;
  PF_Cmd selector_;
  CommandInputs inputs_;
  CommandLog log_;
  RecordGuards guards_;

  SuiteService suites_;
  ParamService params_;
  WorldService worlds_;
  LayerService layers_;
  HandleService handles_;
  RegistrationService registration_;
  UtilityService utilities_;

  PF_InData in_{};
  PF_UtilCallbacks utils_{};
  PF_LayerDef classic_output_{};
};

}  // namespace simhost
