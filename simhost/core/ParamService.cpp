/*
 * Gives one command its own copy of the host's parameter definitions and answers the effect's
 * calls to add, check out, check in and update them. The constructor makes the copy; Lend then
 * guards it and takes a snapshot, from which later checkouts are served, so writes to the lent
 * array do not show up in them. Each successful checkout records a loan, a matching checkin
 * removes one, and CheckEnd reports the rest. A fault returned by the log on entering a call ends
 * that call with the fault's code.
 */
#include "simhost/core/ParamService.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

namespace simhost {

ParamService::ParamService(CommandLog& log, HostCore& core, PF_Cmd selector,
                           const CommandInputs& inputs)
    : log_(log), core_(core), selector_(selector) {
  {
    // The store is shared and not thread-safe, so the lock covers the copying; the copies need
    // none afterwards.
    std::lock_guard lock(core.mu);
    defs_ = core.params.Array(inputs.param_values);
  }
  // These point at the elements of defs_, which must not grow or be reassigned from here on.
  for (PF_ParamDef& def : defs_)
    ptrs_.push_back(&def);
}

void ParamService::Lend(RecordGuards& guards) {
  guards.Guard("the parameter array", ptrs_.data(), ptrs_.size() * sizeof(PF_ParamDef*));
  for (std::size_t i = 0; i < defs_.size(); ++i) {
    guards.Guard("the host's definition of parameter " + std::to_string(i), &defs_[i],
                 sizeof(PF_ParamDef));
  }
  before_.resize(defs_.size());
  // Copies whole records, including padding and all the bytes of the unions. The empty case is
  // skipped because data() may then be null, which memcpy does not allow.
  if (!defs_.empty())
    std::memcpy(before_.data(), defs_.data(), defs_.size() * sizeof(PF_ParamDef));
}

// False for every index until Lend has filled the snapshot.
bool ParamService::IsLayer(PF_ParamIndex index) const {
  return index >= 0 && static_cast<std::size_t>(index) < before_.size() &&
         before_[static_cast<std::size_t>(index)].param_type == PF_Param_LAYER;
}

PF_Err ParamService::AddParam(PF_ParamIndex index, PF_ParamDef* def) {
  Call call{"add_param", {{"index", int64_t{index}}}};
  if (def) {
    call.args.Add("type", int64_t{def->param_type});
    call.args.Add("id", int64_t{def->uu.id});
    // The length is bounded by the array, as a name that fills it has no terminator.
    call.args.Add("name", Text{std::string(def->name, strnlen(def->name, sizeof def->name))});
  }
  if (auto fault = log_.Enter(std::move(call), {.can_fail = true}))
    return fault->code;
  if (selector_ != PF_Cmd_PARAMS_SETUP) {
    log_.Problem("add_param outside parameter setup");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  std::vector<std::string> problems;
  PF_Err err;
  {
    // Problems are gathered under the lock and logged after it is released.
    std::lock_guard lock(core_.mu);
    err = core_.params.Add(index, def, problems);
  }
  for (std::string& p : problems)
    log_.Problem(std::move(p));
  return err;
}

PF_Err ParamService::CheckoutParam(PF_ParamIndex index, A_long time, A_long step, A_u_long scale,
                                   PF_ParamDef* param) {
  auto fault = log_.Enter({"checkout_param",
                           {{"index", int64_t{index}},
                            {"time", int64_t{time}},
                            {"step", int64_t{step}},
                            {"scale", int64_t{scale}}}},
                          {.can_fail = true});
  if (fault)
    return fault->code;
  // Checked against defs_, as the snapshot is still empty before Lend.
  if (index < 0 || static_cast<std::size_t>(index) >= defs_.size()) {
    log_.Problem("checkout_param of index " + std::to_string(index) + ", not a parameter");
    return PF_Err_INVALID_INDEX;
  }
  if (!param) {
    log_.Problem("checkout_param with a null definition");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  // The value at the command's time: these parameters do not vary over time here.
  *param = before_.empty() ? defs_[static_cast<std::size_t>(index)]
                           : before_[static_cast<std::size_t>(index)];
  // Two checkouts of one parameter make two loans and need two checkins.
  loans_.push_back({index, param->uu.id});
  int32_t value = 0;
  // Types without a value field leave the logged result unset.
  if (DefValue(*param, &value))
    log_.Last().result = {{"value", int64_t{value}}};
  return PF_Err_NONE;
}

PF_Err ParamService::CheckinParam(PF_ParamDef* param) {
  auto it = loans_.end();
  if (param) {
    // Matched by id and type rather than by address, so the effect may hand back a copy of the
    // definition. Among equal loans the earliest is taken.
    it = std::find_if(loans_.begin(), loans_.end(), [&](const Loan& l) {
      return l.id == param->uu.id &&
             defs_[static_cast<std::size_t>(l.index)].param_type == param->param_type;
    });
  }
  const bool lent = it != loans_.end();
  // The index is copied out now, because the erase below invalidates `it`; after that only `lent`
  // may be used.
  const Value index = lent ? Value{int64_t{it->index}} : Value{Null{}};  // no such loan
  // Taken back even when the call fails or throws: the ledger shows what the effect did.
  if (lent)
    loans_.erase(it);
  if (auto fault = log_.Enter({"checkin_param", {{"index", index}}}, {.can_fail = true}))
    return fault->code;
  if (!lent) {
    log_.Problem(param ? "checkin_param of a definition that is not checked out"
                       : "checkin_param with a null definition");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  return PF_Err_NONE;
}

PF_Err ParamService::UpdateParamUI(PF_ParamIndex index, const PF_ParamDef* def) {
  Call call{"PF_UpdateParamUI", {{"index", int64_t{index}}}};
  if (def)
    call.args.Add("ui_flags", Hex{static_cast<uint32_t>(def->ui_flags)});
  if (auto fault = log_.Enter(std::move(call), {.can_fail = true}))
    return fault->code;
  std::vector<std::string> problems;
  bool differ = false;
  PF_Err err;
  {
    std::lock_guard lock(core_.mu);
    err = core_.params.UpdateUi(index, def, problems, &differ);
  }
  for (std::string& p : problems)
    log_.Problem(std::move(p));
  // The difference is recorded only when the update succeeded.
  if (err == PF_Err_NONE)
    log_.Last().result = {{"other_fields_differ", int64_t{differ ? 1 : 0}}};
  return err;
}

void ParamService::CheckEnd() {
  for (const Loan& loan : loans_)
    log_.Problem("parameter " + std::to_string(loan.index) + " checked out and never checked in");
}

}  // namespace simhost
