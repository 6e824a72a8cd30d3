// A command's copy of the fault plan, counting the calls each rule matches.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "simhost/Faults.h"

namespace simhost {

struct CallKey {
  std::string_view name;
  std::string_view suite;  // AcquireSuite/ReleaseSuite
  int32_t version = 0;
  bool can_fail = true;
  bool can_null = false;
};

// The rules of one command with their counters.
class FaultState {
 public:
  explicit FaultState(FaultPlan plan);
  // Counts the call against every rule; the first rule that fires and
  // whose action the call allows is injected.
  std::optional<Injection> Decide(const CallKey& key);

 private:
  std::vector<FaultRule> rules_;
  std::vector<int> seen_;
};

}  // namespace simhost
