// Memory for pixel buffers. A large buffer starts on a huge-page boundary,
// so that a system that gives transparent huge pages to every mapping
// ("always") touches a 3840x2160 frame in with about 16 page faults
// instead of 8,000. It does not ask for them (MADV_HUGEPAGE): under the
// kernel's usual defrag setting ("madvise") a fault on memory that asked
// waits for the kernel to compact memory whenever other processes have
// just freed theirs, which made every format slower and its times erratic
// when simhost ran between other tools (bench/README.md).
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
