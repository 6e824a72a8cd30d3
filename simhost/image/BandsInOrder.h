// Bands of a file made on threads and handed on in order, for an encoder
// whose bands are independent (JPEG's between restart markers).
#pragma once

#include <cstddef>
#include <functional>

namespace simhost::image {

// Makes bands [0, count) with `make(band, thread)` on `threads` threads
// (the calling one among them, thread 0; each thread's number is its own
// for state it keeps across bands), and hands each to `write(band)` on the
// calling thread in order as soon as it and those before it are made.
// The threads run at most `ahead` bands ahead of the band being written,
// so that a slow sink cannot make the whole file pile up in memory. False
// as soon as `write` returns false (nothing more is made then).
bool MakeBandsInOrder(std::size_t count, std::size_t threads, std::size_t ahead,
                      const std::function<void(std::size_t band, std::size_t thread)>& make,
                      const std::function<bool(std::size_t band)>& write);

}  // namespace simhost::image
