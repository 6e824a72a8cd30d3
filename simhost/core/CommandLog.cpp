/*
 * Takes each host call through the journal and then the fault rules, noting an injected fault on
 * the call's entry before returning or throwing it, so the journal also shows calls that were cut
 * short.
 */
#include "simhost/core/CommandLog.h"

#include <new>
#include <utility>

namespace simhost {

CommandLog::CommandLog(std::string command_name, FaultPlan plan)
    : name_(std::move(command_name)), faults_(std::move(plan)) {}

std::optional<Injection> CommandLog::Enter(Call call, Fallible fallible, std::string_view suite,
                                           int32_t version) {
  call.can_fail = fallible.can_fail;
  call.can_null = fallible.can_null;
  journal_.Add(std::move(call));
  // `call` has been moved from, so its name is read from the journal's entry.
  const std::optional<Injection> injection = faults_.Decide(
      CallKey{journal_.back().name, suite, version, fallible.can_fail, fallible.can_null});
  if (!injection)
    return std::nullopt;
  journal_.back().fault = injection;
  if (injection->action == FaultAction::THROW_BAD_ALLOC)
    throw std::bad_alloc();
  return injection;
}

void CommandLog::Problem(std::string text) {
  problems_.push_back(name_ + ": " + text);
}

}  // namespace simhost
