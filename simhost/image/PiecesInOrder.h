// Pieces of a file (a PNG's deflated bands, a TIFF's strips) made on
// threads and written in order: each is handed on as soon as it and those
// before it are made, and the threads run at most a few pieces each ahead
// of the one being written, so that a slow sink cannot make the whole file
// pile up in memory. The calling thread writes, and makes pieces while it
// waits. A piece's buffer is kept for a piece to come.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "simhost/image/RawDeflate.h"

namespace simhost::image {

enum class PiecesEnd { DONE, MAKE_FAILED, WRITE_FAILED };

// `make(worker, i, bytes)` makes piece i into `bytes` (empty), on worker
// 0..threads-1 (each worker's calls on one thread, one at a time): false
// when it cannot. `write(i, bytes)` takes them in order: false stops.
PiecesEnd MakePiecesInOrder(
    std::size_t count, std::size_t threads,
    const std::function<bool(std::size_t worker, std::size_t i, DeflatedBytes& bytes)>& make,
    const std::function<bool(std::size_t i, std::span<const std::byte> bytes)>& write);

// Pieces each put where it goes by `run(worker, i)` (a decoder's bands into
// its image), on workers 0..threads-1 (the calling thread is 0), in any
// order; after a piece fails, no worker starts another. Empty, or the
// error of the first piece to fail.
std::string RunPieces(std::size_t count, std::size_t threads,
                      const std::function<std::string(std::size_t worker, std::size_t i)>& run);

}  // namespace simhost::image
