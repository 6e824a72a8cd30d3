// Memory for pixel buffers. A large buffer starts on a huge-page boundary
// and asks the system for huge pages (Linux's transparent huge pages, which
// hosts configured "madvise" give only on request): a 3840x2160 frame is
// then touched in with about 16 page faults instead of 8,000, and the
// kernel's zeroing runs a page of 2 MiB at a time.
#pragma once

#include <cstddef>

namespace simhost::image {

// From ZEROED_FROM bytes (where the C library maps memory of its own
// too) a buffer is mapped from the system for itself, on Linux: its pages
// are fresh and read as zero until written, so that a blank image of that
// size is not cleared a second time (not under AddressSanitizer, whose
// allocator guards the buffers).
inline constexpr std::size_t ZEROED_FROM = std::size_t{32} << 20;

void* AllocatePixelMemory(std::size_t bytes);
// `bytes` as given to AllocatePixelMemory.
void FreePixelMemory(void* memory, std::size_t bytes) noexcept;
// Whether memory of `bytes` from AllocatePixelMemory is all zero as it
// comes.
bool PixelMemoryComesZeroed(std::size_t bytes);

}  // namespace simhost::image
