/*
 * Runs one command's handle calls against the host's shared table and keeps the labels it made and
 * locked for CheckEnd. Misuse reported by the table becomes a problem of the command, while the
 * call itself still completes.
 */
#include "simhost/core/HandleService.h"

#include <set>

namespace simhost {
namespace {

Call HandleCall(const char* call, const std::string& label) {
  return {call, {{"handle", Label{label}}}};
}

}  // namespace

HandleService::HandleService(CommandLog& log, HostCore& core, FrameState* frame)
    : log_(log), core_(core), frame_(frame) {}

PF_Handle HandleService::NewHandle(uint64_t size) {
  // Only a null result can be injected here, so any returned fault means no handle is made.
  if (log_.Enter({"host_new_handle", {{"size", static_cast<int64_t>(size)}}}, {.can_null = true}))
    return nullptr;
  std::string label;
  PF_Handle handle = core_.handles.New(size, core_.options.max_handle_bytes, &label);
  if (!handle) {
    log_.Last().result = {{"handle", Null{}}};
    return nullptr;
  }
  log_.Last().result = {{"handle", Label{label}}};
  made_.push_back(label);
  if (frame_)
    frame_->handles.push_back(label);
  return handle;
}

void* HandleService::LockHandle(PF_Handle handle) {
  // Only the label is read before Enter; the lock follows it, so a fault that throws leaves no
  // lock counted.
  const HandleState state = core_.handles.StateOf(handle);
  auto fault = log_.Enter(HandleCall("host_lock_handle", state.label), {.can_null = true});
  HandleReport report = core_.handles.Lock(handle);
  if (!report.problem.empty())
    log_.Problem(report.problem);
  locked_.push_back(report.label);
  return fault ? nullptr : report.memory;
}

void HandleService::UnlockHandle(PF_Handle handle) {
  // Done before Enter, so the handle is unlocked even if Enter throws.
  HandleReport report = core_.handles.Unlock(handle);
  log_.Enter(HandleCall("host_unlock_handle", report.label),
             {.can_fail = false, .can_null = false});
  if (!report.problem.empty())
    log_.Problem(report.problem);
}

void HandleService::DisposeHandle(PF_Handle handle) {
  HandleReport report = core_.handles.Dispose(handle, false);
  log_.Enter(HandleCall("host_dispose_handle", report.label),
             {.can_fail = false, .can_null = false});
  if (!report.problem.empty())
    log_.Problem(report.problem);
}

void HandleService::CheckEnd() {
  // A handle made by an earlier command can be locked in this one, so both lists count; the set
  // reports each label once.
  std::set<std::string> touched(made_.begin(), made_.end());
  touched.insert(locked_.begin(), locked_.end());
  for (const HandleState& h : core_.handles.States({touched.begin(), touched.end()})) {
    if (h.live && h.locks > 0)
      log_.Problem("handle " + h.label + " locked and never unlocked");
  }
  // Leaks are charged only to the command that made the handle, and one handed over as pre-render
  // data may outlive it.
  for (const HandleState& h : core_.handles.States(made_)) {
    if (h.live && !h.handed_over)
      log_.Problem("handle " + h.label + " leaked: neither disposed of nor handed over");
  }
}

}  // namespace simhost
