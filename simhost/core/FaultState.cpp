/*
 * Decides which fault, if any, a call gets, by matching it against the plan's rules and counting
 * the matches per rule.
 */
#include "simhost/core/FaultState.h"

#include <utility>

namespace simhost {

// rules_ must stay declared ahead of seen_, whose size is taken from it.
FaultState::FaultState(FaultPlan plan) : rules_(plan.rules()), seen_(rules_.size(), 0) {}

std::optional<Injection> FaultState::Decide(const CallKey& key) {
  std::optional<Injection> chosen;
  for (std::size_t i = 0; i < rules_.size(); ++i) {
    const FaultRule& rule = rules_[i];
    if (!rule.call.empty() && rule.call != key.name)
      continue;
    if (!rule.suite.empty() && rule.suite != key.suite)
      continue;
    if (rule.version && *rule.version != key.version)
      continue;
    const int count = ++seen_[i];
    const bool fires = rule.onward ? count >= rule.nth : count == rule.nth;
    // Later rules still count after one is chosen. A rule the call does not allow loses its turn:
    // with nth 2 and no onward, it does not fire on match 3.
    if (!fires || chosen)
      continue;
    const bool allowed = rule.action == FaultAction::THROW_BAD_ALLOC ||
                         (rule.action == FaultAction::FAIL && key.can_fail) ||
                         (rule.action == FaultAction::NULL_RESULT && key.can_null);
    if (allowed)
      chosen = Injection{rule.action, rule.code};
  }
  return chosen;
}

}  // namespace simhost
