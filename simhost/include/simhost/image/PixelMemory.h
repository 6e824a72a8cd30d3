// Memory for pixel buffers. A large buffer starts on a huge-page boundary
// and asks the system for huge pages (Linux's transparent huge pages, which
// hosts configured "madvise" give only on request): a 3840x2160 frame is
// then touched in with about 16 page faults instead of 8,000, and the
// kernel's zeroing runs a page of 2 MiB at a time.
#pragma once

#include <cstddef>

namespace simhost::image {

void* AllocatePixelMemory(std::size_t bytes);
// `bytes` as given to AllocatePixelMemory.
void FreePixelMemory(void* memory, std::size_t bytes) noexcept;

}  // namespace simhost::image
