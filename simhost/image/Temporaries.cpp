#include "simhost/image/Temporaries.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <stdio.h>
#include <wchar.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace simhost::image {
namespace {

using Char = std::filesystem::path::value_type;

// A slot goes FREE -> CLAIMED (path being copied) -> ARMED (the handlers may
// remove the temporary) -> CLAIMED -> FREE. A handler takes an ARMED slot to
// REMOVING and leaves it REMOVED, so that its path is not rewritten while
// the handler reads it.
enum SlotState : int { FREE, CLAIMED, ARMED, REMOVING, REMOVED };

constexpr std::size_t SLOTS = 64;
constexpr std::size_t PATH_CHARS = 4096;

struct Slot {
  std::atomic<int> state{FREE};
  TemporaryKind kind = TemporaryKind::FILE;
  Char path[PATH_CHARS];
};
static_assert(std::atomic<int>::is_always_lock_free, "the handlers need lock-free slot states");
static_assert(std::atomic<bool>::is_always_lock_free, "the handlers need a lock-free flag");

// The process's table of temporaries in flight, shared by every writer, and
// whether a handler has begun to empty it.
Slot slots[SLOTS];
std::mutex claim_mutex;
std::condition_variable slot_freed;
std::atomic<bool> ending{false};

#if defined(_WIN32)
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM};

void RemoveFile(const Char* path) {
  _wunlink(path);
}

void RemoveFolder(const Char* path) {
  _wrmdir(path);  // only once empty: no folder is read in a handler here
}
#else
std::vector<int> EndingSignals() {
  std::vector<int> numbers{SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE,   SIGTERM, SIGUSR1,
                           SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF};
#if defined(__linux__)
  for (int number : {SIGPOLL, SIGPWR, SIGSTKFLT})
    numbers.push_back(number);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
    numbers.push_back(number);
#endif
  return numbers;
}

void RemoveFile(const Char* path) {
  unlink(path);
}

bool IsDots(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The folder's files, then the folder, with calls that a handler may make.
// Entries removed while the folder is read may hide others, and a writer may
// still add one: so a few passes, until the folder goes.
void RemoveFolder(const Char* path) {
  for (int pass = 0; pass < 8; ++pass) {
#if defined(__linux__)
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
      return;
    alignas(dirent64) char buffer[4096];
    for (ssize_t filled; (filled = getdents64(folder, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < filled;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
        at += entry->d_reclen;
        if (!IsDots(entry->d_name))
          unlinkat(folder, entry->d_name, 0);
      }
    }
    close(folder);
#endif
    if (rmdir(path) == 0 || errno != ENOTEMPTY)
      return;
  }
}
#endif

// Leaves errno as the interrupted code had it, as a handler must: removing a
// folder not yet empty sets it.
void RemoveTemporariesAndReraise(int signal) {
  const int interrupted_errno = errno;
  ending.store(true);
  for (Slot& slot : slots) {
    int armed = ARMED;
    if (slot.state.compare_exchange_strong(armed, REMOVING)) {
      if (slot.kind == TemporaryKind::FOLDER)
        RemoveFolder(slot.path);
      else
        RemoveFile(slot.path);
      slot.state.store(REMOVED);
    }
  }
  // The default action was restored on entry (SA_RESETHAND; the C runtime's
  // rule on Windows); the signal is delivered again once the handler returns,
  // or at once.
  std::raise(signal);
  errno = interrupted_errno;
}

}  // namespace

void RemoveTemporariesOnSignal() {
#if defined(_WIN32)
  for (int number : ENDING_SIGNALS) {
    if (std::signal(number, RemoveTemporariesAndReraise) == SIG_IGN)
      std::signal(number, SIG_IGN);
  }
#else
  const std::vector<int> numbers = EndingSignals();
  struct sigaction action {};
  action.sa_handler = RemoveTemporariesAndReraise;
  // One handler at a time: a second signal waits, and the first, raised
  // again at its default, ends the process before it comes.
  sigemptyset(&action.sa_mask);
  for (int number : numbers)
    sigaddset(&action.sa_mask, number);
  action.sa_flags = static_cast<int>(SA_RESETHAND);  // glibc: an unsigned flag for an int field
  for (int number : numbers) {
    struct sigaction old {};
    if (sigaction(number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
      continue;
    sigaction(number, &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
#endif
}

TemporaryInFlight::TemporaryInFlight(const std::filesystem::path& path, TemporaryKind kind) {
  const auto& text = path.native();
  if (text.size() >= PATH_CHARS)
    return;
  {
    std::unique_lock lock(claim_mutex);
    for (;;) {
      for (std::size_t i = 0; i < SLOTS; ++i) {
        if (slots[i].state.load() == FREE) {
          slot_ = static_cast<int>(i);
          break;
        }
      }
      if (slot_ >= 0)
        break;
      slot_freed.wait(lock);
    }
    Slot& slot = slots[slot_];
    slot.state.store(CLAIMED);
    slot.kind = kind;
    std::memcpy(slot.path, text.c_str(), (text.size() + 1) * sizeof(Char));
    slot.state.store(ARMED);
  }
  // A handler that began before the slot was armed may have passed it by.
  WaitIfEnding();
}

TemporaryInFlight::~TemporaryInFlight() {
  if (slot_ < 0)
    return;
  Slot& slot = slots[slot_];
  int armed = ARMED;
  if (!slot.state.compare_exchange_strong(armed, CLAIMED)) {
    // A handler is removing the temporary, and the process ends with it.
    while (slot.state.load() == REMOVING)
      std::this_thread::yield();
  }
  {
    std::lock_guard lock(claim_mutex);
    slot.state.store(FREE);
  }
  slot_freed.notify_one();
}

std::filesystem::path HiddenTemporaryName(const std::filesystem::path& folder) {
  std::random_device random;
  char name[32];
  std::snprintf(name, sizeof name, ".simhost-%08x%08x", static_cast<unsigned>(random()),
                static_cast<unsigned>(random()));
  return folder / name;
}

void WaitIfEnding() {
  while (ending.load())
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace simhost::image
