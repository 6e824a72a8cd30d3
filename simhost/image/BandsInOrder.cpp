/*
 * Shares one band counter between the workers and the calling thread: whichever is free takes the
 * next band, but the calling thread alone writes, and does so before making more. One mutex and
 * one condition variable guard and signal the progress, and both callbacks run with the mutex
 * released.
 */
#include "simhost/image/BandsInOrder.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace simhost::image {

bool MakeBandsInOrder(std::size_t count, std::size_t threads, std::size_t ahead,
                      const std::function<void(std::size_t band, std::size_t thread)>& make,
                      const std::function<bool(std::size_t band)>& write) {
  threads = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(count, 1));
  // At least 1, so that the band due for writing can always be taken; with 0 every thread would
  // wait forever.
  ahead = std::max(ahead, threads);
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<bool> made(count);  // these four under the mutex
  std::size_t next = 0, written = 0;
  bool stop = false;
  auto may_take = [&] { return !stop && next < count && next < written + ahead; };
  // With the lock held: the next band made, the lock released meanwhile.
  auto make_next = [&](std::unique_lock<std::mutex>& lock, std::size_t thread) {
    const std::size_t band = next++;
    lock.unlock();
    make(band, thread);
    lock.lock();
    made[band] = true;
    changed.notify_all();
  };
  std::vector<std::jthread> workers;
  for (std::size_t t = 1; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::unique_lock lock(mutex);
      for (;;) {
        changed.wait(lock, [&] { return stop || next >= count || may_take(); });
        if (stop || next >= count)
          return;
        make_next(lock, t);
      }
    });
  }
  std::unique_lock lock(mutex);
  while (written < count) {
    if (made[written]) {
      lock.unlock();
      const bool ok = write(written);
      lock.lock();
      if (!ok) {
        stop = true;
        changed.notify_all();
        // The lock is declared after the workers, so it is released before their destructors join
        // them, and they can wake and see `stop`.
        return false;
      }
      ++written;
      changed.notify_all();
    } else if (may_take()) {
      make_next(lock, 0);
    } else {
      // A worker already holds the band due for writing here, so its notification is sure to
      // follow.
      changed.wait(lock);
    }
  }
  return true;
}

}  // namespace simhost::image
