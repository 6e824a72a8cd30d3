// Named temporaries in flight, and their removal when a signal ends the
// program while they exist. A file written unnamed (O_TMPFILE) needs none of
// this: it has a name only for the moment it takes to put it in place. A
// file written under a hidden name where the system has no unnamed files,
// and a folder staged beside the one it replaces, are held here.
#pragma once

#include <filesystem>

namespace simhost::image {

// Installs a handler for every signal whose default action ends the
// process (SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGUSR1, SIGUSR2,
// SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR and the real-time
// signals; SIGINT and SIGTERM on Windows): it removes every temporary in
// flight and then ends the process by the same signal, with its default
// action, so that the parent sees the signal as the cause. SIGXFSZ is
// ignored instead, so that a write beyond the file size limit fails with
// EFBIG and is reported, naming the file. A signal ignored when the program
// started (nohup) stays ignored. For programs, from main: a library leaves
// the process's signals alone.
void RemoveTemporariesOnSignal();

enum class TemporaryKind {
  FILE,
  FOLDER,  // holding files only: the handler removes them, then the folder
};

// Holds a temporary's path in the fixed table the handlers read, for the
// owner's lifetime; the handlers do not allocate or lock. Hold the path
// before the temporary is made, so that no signal comes between. Waits
// while every slot is taken. A path too long for a slot is not held: a
// signal then leaves that temporary behind.
class TemporaryInFlight {
 public:
  explicit TemporaryInFlight(const std::filesystem::path& path,
                             TemporaryKind kind = TemporaryKind::FILE);
  ~TemporaryInFlight();
  TemporaryInFlight(const TemporaryInFlight&) = delete;
  TemporaryInFlight& operator=(const TemporaryInFlight&) = delete;

 private:
  int slot_ = -1;
};

// A new hidden name in `folder`, short whatever the name of the file it
// stands in for: ".simhost-" and 16 random hexadecimal digits.
std::filesystem::path HiddenTemporaryName(const std::filesystem::path& folder);

// Returns at once, unless a handler is removing the temporaries: then the
// process is ending, and the caller, about to give a file a name, waits for
// that end instead, so that nothing is named behind the handler's back.
void WaitIfEnding();

}  // namespace simhost::image
