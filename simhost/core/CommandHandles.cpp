// The handle suite: handles shared by the host's commands, lock accounting.
#include "simhost/core/Command.h"

namespace simhost {

// An injected fault leaves before New is called, so nothing is allocated. A null from New itself
// is journalled as the result "null" and enters no list.
PF_Handle Command::NewHandle(uint64_t size) {
  if (Enter({"host_new_handle", {{"size", std::to_string(size)}}}, false, true))
    return nullptr;
  std::string label;
  PF_Handle handle = core_.handles.New(size, core_.options.max_handle_bytes, &label);
  if (!handle) {
    Last().result = "null";
    return nullptr;
  }
  Last().result = label;
  handles_made_.push_back(label);
  if (frame_)
    frame_->handles.push_back(label);
  return handle;
}

// The state is read first so that the journal has a label even if Enter throws. A null fault still
// goes through Lock and is recorded as locked; just the returned pointer is withheld.
void* Command::LockHandle(PF_Handle handle) {
  const HandleState state = core_.handles.StateOf(handle);
  auto fault = Enter({"host_lock_handle", {{"handle", state.label}}}, false, true);
  HandleReport report = core_.handles.Lock(handle);
  if (!report.problem.empty())
    Problem(report.problem);
  handles_locked_.push_back(report.label);
  return fault ? nullptr : report.memory;
}

// Unlocks before Enter, so that an injected bad_alloc cannot leave the handle locked.
void Command::UnlockHandle(PF_Handle handle) {
  HandleReport report = core_.handles.Unlock(handle);
  Enter({"host_unlock_handle", {{"handle", report.label}}}, false, false);
  if (!report.problem.empty())
    Problem(report.problem);
}

// Disposes before Enter for the same reason: a thrown fault must not turn into a leak.
void Command::DisposeHandle(PF_Handle handle) {
  HandleReport report = core_.handles.Dispose(handle, false);
  Enter({"host_dispose_handle", {{"handle", report.label}}}, false, false);
  if (!report.problem.empty())
    Problem(report.problem);
}

}  // namespace simhost
