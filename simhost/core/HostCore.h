// The state of one simulated host that all its commands share. Internal to
// simhost: tests reach it through Host and Frame.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "simhost/Faults.h"
#include "simhost/Registration.h"
#include "simhost/Results.h"
#include "simhost/Settings.h"
#include "simhost/core/Handles.h"
#include "simhost/core/Module.h"
#include "simhost/core/Params.h"

namespace simhost {

struct HostCore {
  EntryPoints entries;
  std::shared_ptr<Module> module;  // keeps a loaded module loaded
  HostOptions options;
  // Set between commands from the test's thread; each command copies them.
  FaultPlan faults;
  FrameSettings settings;

  HandleTable handles;  // has its own mutex

  mutable std::mutex mu;  // guards what follows
  ParamStore params;
  bool params_set_up = false;
  std::vector<Registration> registrations;
  std::vector<std::string> problems;

  void Record(const CommandResult& result);  // collects its problems
  void AddProblems(const std::vector<std::string>& more);
};

}  // namespace simhost
