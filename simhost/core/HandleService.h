// The handle suite for one command. The handles themselves live in the
// host's HandleTable, shared by its commands (pre-render data made by one
// command is read by the next); this service keeps the command's ledger:
// the handles it made and locked, checked when the command ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "HostApi.h"
#include "simhost/core/CommandLog.h"
#include "simhost/core/FrameState.h"
#include "simhost/core/HostCore.h"

namespace simhost {

class HandleService {
 public:
  // `frame`: the frame whose handles these are; null outside a frame.
  HandleService(CommandLog& log, HostCore& core, FrameState* frame);

  PF_Handle NewHandle(uint64_t size);
  void* LockHandle(PF_Handle handle);
  void UnlockHandle(PF_Handle handle);
  void DisposeHandle(PF_Handle handle);

  void CheckEnd();  // handles left locked, handles neither disposed of nor handed over

 private:
  CommandLog& log_;
  HostCore& core_;
  FrameState* frame_;
  std::vector<std::string> made_;
  std::vector<std::string> locked_;
};

}  // namespace simhost
