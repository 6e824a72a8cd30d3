// The host's C callback tables. Each function finds the command in flight
// (effect_ref, checked against this thread's command, or the thread's
// command for the calls that carry no context) and forwards to the service
// of that command that answers the call; the functions decide nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "HostApi.h"

namespace simhost {

class Command;

// Makes `command` this thread's command in flight; restores the previous one.
class CommandInFlight {
 public:
  explicit CommandInFlight(Command* command);
  ~CommandInFlight();
  CommandInFlight(const CommandInFlight&) = delete;
  CommandInFlight& operator=(const CommandInFlight&) = delete;

 private:
  Command* previous_;
};

PF_InteractCallbacks InteractCallbacks();
PF_UtilCallbacks UtilCallbacks();
SPBasicSuite BasicSuite();
PF_PreRenderCallbacks PreRenderCallbacks();
PF_SmartRenderCallbacks SmartRenderCallbacks();
PF_PluginDataCB2 RegistrationCallback();
// The function table of a suite the host has; null for any other.
const void* SuiteTable(std::string_view name, int32_t version);

}  // namespace simhost
