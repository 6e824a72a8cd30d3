/*
 * Builds the list of fault rules for a command. The named builders all end in Add, which returns
 * the plan so that calls can be chained, and rule order matters because FaultState injects the
 * first allowed one that fires.
 */
#include "simhost/Faults.h"

#include <utility>

namespace simhost {

FaultPlan& FaultPlan::Add(FaultRule rule) {
  rules_.push_back(std::move(rule));
  return *this;
}

// Starts at the first match and goes on, so it applies to every matching acquisition, not just
// one; an empty version matches any.
FaultPlan& FaultPlan::RefuseSuite(std::string suite, std::optional<int32_t> version, int32_t code) {
  return Add({"AcquireSuite", std::move(suite), version, 1, true, FaultAction::FAIL, code});
}

FaultPlan& FaultPlan::FailCall(std::string call, int nth, PF_Err code) {
  return Add({std::move(call), {}, {}, nth, false, FaultAction::FAIL, code});
}

FaultPlan& FaultPlan::FailCallsFrom(std::string call, int nth, PF_Err code) {
  return Add({std::move(call), {}, {}, nth, true, FaultAction::FAIL, code});
}

FaultPlan& FaultPlan::NullResult(std::string call, int nth) {
  return Add({std::move(call), {}, {}, nth, false, FaultAction::NULL_RESULT, 0});
}

FaultPlan& FaultPlan::ThrowBadAlloc(std::string call, int nth) {
  return Add({std::move(call), {}, {}, nth, false, FaultAction::THROW_BAD_ALLOC, 0});
}

// The empty call name matches every call, so n counts calls of all kinds: n = 3 means the third
// call overall.
FaultPlan& FaultPlan::FailOrdinal(int n, PF_Err code) {
  return FailCall({}, n, code);
}
FaultPlan& FaultPlan::FailOrdinalsFrom(int n, PF_Err code) {
  return FailCallsFrom({}, n, code);
}
FaultPlan& FaultPlan::NullOrdinal(int n) {
  return NullResult({}, n);
}
FaultPlan& FaultPlan::ThrowOrdinal(int n) {
  return ThrowBadAlloc({}, n);
}

std::string Injection::Describe() const {
  switch (action) {
    case FaultAction::FAIL:
      return "fail " + std::to_string(code);
    case FaultAction::NULL_RESULT:
      return "null result";
    case FaultAction::THROW_BAD_ALLOC:
      return "throw std::bad_alloc";
  }
  // Reached only if action holds none of the values above.
  return "?";
}

}  // namespace simhost
