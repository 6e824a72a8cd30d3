// Temporary files in flight, and their removal when the program is stopped
// by SIGINT (Ctrl-C) or SIGTERM while it writes them.
#pragma once

#include <filesystem>

namespace simhost::image {

// Installs handlers for SIGINT and SIGTERM that remove every temporary file
// in flight and then end the process by the same signal, with its default
// action, so that the parent sees the signal as the cause. A signal ignored
// when the program started (nohup) stays ignored. For programs, from main:
// a library leaves the process's signals alone.
void RemoveTemporariesOnSignal();

// Holds a temporary file's path in the fixed table the handlers read, for
// the owner's lifetime; the handlers do not allocate or lock. Waits while
// every slot is taken. A path too long for a slot is not held: a signal then
// leaves that file behind.
class TemporaryInFlight {
 public:
  explicit TemporaryInFlight(const std::filesystem::path& path);
  ~TemporaryInFlight();
  TemporaryInFlight(const TemporaryInFlight&) = delete;
  TemporaryInFlight& operator=(const TemporaryInFlight&) = delete;

 private:
  int slot_ = -1;
};

}  // namespace simhost::image
