// Fault injection. Every host call passes one hook (CommandLog::Enter)
// that asks the command's FaultState whether to inject; counters start
// afresh with every command.
//
// Actions, where a call allows them:
//   FAIL          the call returns `code` (AcquireSuite: nothing acquired;
//                  checkouts: nothing lent; give-back calls such as
//                  ReleaseSuite, checkin_*, PF_DisposeWorld still take back
//                  what they are given, so the ledger shows what the effect did)
//   NULL_RESULT    success with a null result: host_new_handle, host_lock_handle
//                  (still counts as a lock), checkout_layer_pixels and
//                  checkout_output (no world), AcquireSuite (null suite, not
//                  acquired), PF_NewWorld (a world without pixel memory)
//   THROW_BAD_ALLOC the call throws std::bad_alloc before doing anything
// A rule whose action a call does not allow is not applied there (the call
// still counts towards `nth`); host_unlock_handle and host_dispose_handle
// return nothing and cannot fail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HostApi.h"

namespace simhost {

// The basic suite's answer for a suite it does not have or refuses ('S!Fd').
inline constexpr int32_t kSPSuiteNotFoundError = 0x53214664;

enum class FaultAction { FAIL, NULL_RESULT, THROW_BAD_ALLOC };

struct FaultRule {
  std::string call;   // journal name; empty: any call, so nth is the command's call ordinal
  std::string suite;  // AcquireSuite/ReleaseSuite only: suite name; empty: any
  std::optional<int32_t> version;  // with `suite`
  int nth = 1;                     // 1-based among the calls this rule matches
  bool onward = false;             // and every later matching call
  FaultAction action = FaultAction::FAIL;
  PF_Err code = PF_Err_INTERNAL_STRUCT_DAMAGED;
};

class FaultPlan {
 public:
  FaultPlan& Add(FaultRule rule);
  FaultPlan& RefuseSuite(std::string suite, std::optional<int32_t> version = std::nullopt,
                         int32_t code = kSPSuiteNotFoundError);
  FaultPlan& FailCall(std::string call, int nth, PF_Err code);
  FaultPlan& FailCallsFrom(std::string call, int nth, PF_Err code);
  FaultPlan& NullResult(std::string call, int nth = 1);
  FaultPlan& ThrowBadAlloc(std::string call, int nth = 1);
  // By the ordinal of the call among all host calls of the command (1-based).
  FaultPlan& FailOrdinal(int n, PF_Err code);
  FaultPlan& FailOrdinalsFrom(int n, PF_Err code);
  FaultPlan& NullOrdinal(int n);
  FaultPlan& ThrowOrdinal(int n);

  void Clear() { rules_.clear(); }
  bool empty() const { return rules_.empty(); }
  const std::vector<FaultRule>& rules() const { return rules_; }

 private:
  std::vector<FaultRule> rules_;
};

// A fault injected into one call, as the journal records it (Call::fault).
struct Injection {
  FaultAction action;
  PF_Err code;
  std::string Describe() const;  // "fail 516", "null result", "throw std::bad_alloc"
};

}  // namespace simhost
