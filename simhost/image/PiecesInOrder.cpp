/*
 * Shares numbered pieces of work among threads, with the caller as worker 0, so one thread means
 * none is started. MakePiecesInOrder keeps its counters, flags and spare buffers under one mutex
 * and calls make and write with it released. RunPieces keeps no order: an atomic counter deals out
 * the pieces and the mutex guards the error text.
 */
#include "simhost/image/PiecesInOrder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace simhost::image {

PiecesEnd MakePiecesInOrder(
    std::size_t count, std::size_t threads,
    const std::function<bool(std::size_t worker, std::size_t i, DeflatedBytes& bytes)>& make,
    const std::function<bool(std::size_t i, std::span<const std::byte> bytes)>& write) {
  constexpr std::size_t AHEAD_PER_THREAD = 2;
  if (count == 0)
    return PiecesEnd::DONE;
  threads = std::clamp<std::size_t>(threads, 1, count);
  const std::size_t ahead = AHEAD_PER_THREAD * threads;
  struct Piece {
    DeflatedBytes bytes;
    bool made = false, ok = false;
  };
  std::vector<Piece> pieces(count);
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<DeflatedBytes> spare;  // these three under the mutex, with the pieces' flags
  std::size_t next = 0, written = 0;
  bool stop = false;
  // With 4 threads, ahead is 8: pieces 0 to 7 may be taken at first, and piece 8 only once piece 0
  // is written.
  auto may_take = [&] { return next < count && next < written + ahead; };
  // With the lock held: the next piece made, the lock released meanwhile.
  auto make_next = [&](std::unique_lock<std::mutex>& lock, std::size_t worker) {
    const std::size_t i = next++;
    Piece& piece = pieces[i];
    if (!spare.empty()) {
      piece.bytes = std::move(spare.back());
      spare.pop_back();
    }
    lock.unlock();
    piece.bytes.Clear();
    const bool ok = make(worker, i, piece.bytes);
    lock.lock();
    piece.ok = ok;
    piece.made = true;
    changed.notify_all();
  };
  // Declared after all that the threads use, so that on return they are joined before any of it is
  // destroyed.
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
  PiecesEnd end = PiecesEnd::DONE;
  std::unique_lock lock(mutex);
  while (written < count) {
    if (pieces[written].made) {
      Piece& piece = pieces[written];
      // No worker touches a piece once it is made, so its bytes can be written unlocked while the
      // others carry on.
      lock.unlock();
      const bool ok = piece.ok && write(written, piece.bytes.bytes());
      lock.lock();
      spare.push_back(std::move(piece.bytes));
      if (!ok) {
        // A piece that was not made never reaches write, so its own flag tells the two failures
        // apart.
        end = piece.ok ? PiecesEnd::WRITE_FAILED : PiecesEnd::MAKE_FAILED;
        stop = true;
        changed.notify_all();
        break;
      }
      ++written;
      changed.notify_all();
    } else if (may_take()) {
      make_next(lock, 0);
    } else {
      // No wakeup is lost, as the lock is held from the tests above until the wait; the loop then
      // tests again.
      changed.wait(lock);
    }
  }
  lock.unlock();
  return end;
}

std::string RunPieces(std::size_t count, std::size_t threads,
                      const std::function<std::string(std::size_t worker, std::size_t i)>& run) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::string error;  // under the mutex
  auto work = [&](std::size_t worker) {
    for (std::size_t i = 0; !failed && (i = next++) < count;) {
      std::string problem = run(worker, i);
      if (problem.empty())
        continue;
      const std::lock_guard held(mutex);
      if (!failed.exchange(true))
        error = std::move(problem);
    }
  };
  {
    // This scope joins the workers, so the error can be read below without the mutex.
    std::vector<std::jthread> workers;
    for (std::size_t t = 1; t < std::clamp<std::size_t>(threads, 1, count); ++t)
      workers.emplace_back(work, t);
    work(0);
  }
  return error;
}

}  // namespace simhost::image
