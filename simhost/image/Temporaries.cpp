#include "simhost/image/Temporaries.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

#if defined(_WIN32)
#include <stdio.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace simhost::image {
namespace {

using Char = std::filesystem::path::value_type;

// A slot goes FREE -> CLAIMED (path being copied) -> ARMED (the handlers may
// remove the file) -> CLAIMED -> FREE. A handler takes an ARMED slot to
// REMOVING and leaves it REMOVED, so that its path is not rewritten while
// the handler reads it.
enum SlotState : int { FREE, CLAIMED, ARMED, REMOVING, REMOVED };

constexpr std::size_t SLOTS = 64;
constexpr std::size_t PATH_CHARS = 4096;

struct Slot {
  std::atomic<int> state{FREE};
  Char path[PATH_CHARS];
};
static_assert(std::atomic<int>::is_always_lock_free, "the handlers need lock-free slot states");

// The process's table of temporaries in flight, shared by every writer.
Slot slots[SLOTS];
std::mutex claim_mutex;
std::condition_variable slot_freed;

void RemoveFile(const Char* path) {
#if defined(_WIN32)
  _wunlink(path);
#else
  unlink(path);
#endif
}

void RemoveTemporariesAndReraise(int signal) {
  for (Slot& slot : slots) {
    int armed = ARMED;
    if (slot.state.compare_exchange_strong(armed, REMOVING)) {
      RemoveFile(slot.path);
      slot.state.store(REMOVED);
    }
  }
  // The default action was restored on entry (SA_RESETHAND; the C runtime's
  // rule on Windows); the signal is delivered again once the handler returns,
  // or at once.
  std::raise(signal);
}

}  // namespace

void RemoveTemporariesOnSignal() {
  for (int number : {SIGINT, SIGTERM}) {
#if defined(_WIN32)
    if (std::signal(number, RemoveTemporariesAndReraise) == SIG_IGN)
      std::signal(number, SIG_IGN);
#else
    struct sigaction old {};
    if (sigaction(number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
      continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndReraise;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND);  // glibc: an unsigned flag for an int field
    sigaction(number, &action, nullptr);
#endif
  }
}

TemporaryInFlight::TemporaryInFlight(const std::filesystem::path& path) {
  const auto& text = path.native();
  if (text.size() >= PATH_CHARS)
    return;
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
  std::memcpy(slot.path, text.c_str(), (text.size() + 1) * sizeof(Char));
  slot.state.store(ARMED);
}

TemporaryInFlight::~TemporaryInFlight() {
  if (slot_ < 0)
    return;
  Slot& slot = slots[slot_];
  int armed = ARMED;
  if (!slot.state.compare_exchange_strong(armed, CLAIMED)) {
    // A handler is removing the file, and the process ends with it.
    while (slot.state.load() == REMOVING)
      std::this_thread::yield();
  }
  {
    std::lock_guard lock(claim_mutex);
    slot.state.store(FREE);
  }
  slot_freed.notify_one();
}

}  // namespace simhost::image
