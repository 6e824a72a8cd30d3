// What every service of one command records into: the journal, the fault
// plan's counters and the problems found. Each host call passes Enter
// first, so that it is journalled before a fault can stop it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/Faults.h"
#include "simhost/Journal.h"
#include "simhost/core/FaultState.h"

namespace simhost {

// The faults of the plan that a host call can take: FaultAction::FAIL
// where it returns an error code, FaultAction::NULL_RESULT where what it
// gives back may be null. Written at each call as {.can_fail = true}.
struct Fallible {
  bool can_fail = false;
  bool can_null = false;
};

class CommandLog {
 public:
  CommandLog(std::string command_name, FaultPlan plan);

  // Journals `call`, then injects the fault the plan asks for, of those
  // the call can take: returns it, or throws std::bad_alloc for that fault.
  // `suite` and `version` let rules on AcquireSuite and ReleaseSuite match
  // by suite.
  std::optional<Injection> Enter(Call call, Fallible fallible, std::string_view suite = {},
                                 int32_t version = 0);
  Call& Last() { return journal_.back(); }  // the call in progress
  void Problem(std::string text);           // prefixed with the command's name

  const std::string& command_name() const { return name_; }
  const Journal& journal() const { return journal_; }
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  std::string name_;
  Journal journal_;
  FaultState faults_;
  std::vector<std::string> problems_;
};

}  // namespace simhost
