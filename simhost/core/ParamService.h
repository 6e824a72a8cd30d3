// Parameters for one command: the parameter array the host builds from the
// definitions it keeps (HostCore::params), add_param during parameter setup,
// checkout_param and checkin_param with their ledger, and PF_UpdateParamUI.
#pragma once

#include <vector>

#include "HostApi.h"
#include "simhost/Settings.h"
#include "simhost/core/CommandLog.h"
#include "simhost/core/HostCore.h"
#include "simhost/core/RecordGuards.h"

namespace simhost {

class ParamService {
 public:
  // The array holds the kept definitions with `inputs.param_values` in place
  // of the kept values.
  ParamService(CommandLog& log, HostCore& core, PF_Cmd selector, const CommandInputs& inputs);

  PF_ParamDef** array() { return ptrs_.data(); }
  // Guards the array and its definitions and keeps them as they were before the effect ran.
  void Lend(RecordGuards& guards);
  const std::vector<PF_ParamDef>& before() const { return before_; }
  const std::vector<PF_ParamDef>& after() const { return defs_; }
  bool IsLayer(PF_ParamIndex index) const;  // of the array as lent

  PF_Err AddParam(PF_ParamIndex index, PF_ParamDef* def);
  PF_Err CheckoutParam(PF_ParamIndex index, A_long time, A_long step, A_u_long scale,
                       PF_ParamDef* param);
  PF_Err CheckinParam(PF_ParamDef* param);
  PF_Err UpdateParamUI(PF_ParamIndex index, const PF_ParamDef* def);

  void CheckEnd();  // parameters checked out and never checked in

 private:
  struct Loan {
    PF_ParamIndex index;
    A_long id;
  };

  CommandLog& log_;
  HostCore& core_;
  PF_Cmd selector_;
  std::vector<PF_ParamDef> defs_;
  std::vector<PF_ParamDef*> ptrs_;
  std::vector<PF_ParamDef> before_;
  std::vector<Loan> loans_;
};

}  // namespace simhost
