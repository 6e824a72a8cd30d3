#include "simhost/image/PixelMemory.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace simhost::image {
namespace {

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
// Below two huge pages the alignment would cost more than it saves.
constexpr std::size_t HUGE_FROM = 2 * HUGE_PAGE;

}  // namespace

void* AllocatePixelMemory(std::size_t bytes) {
  if (bytes < HUGE_FROM)
    return ::operator new(bytes);
  void* memory = ::operator new (bytes, std::align_val_t{HUGE_PAGE});
#if defined(MADV_HUGEPAGE)
  // Advice only: where huge pages are off or none are free, small pages serve.
  madvise(memory, bytes, MADV_HUGEPAGE);
#endif
  return memory;
}

void FreePixelMemory(void* memory, std::size_t bytes) noexcept {
  if (bytes < HUGE_FROM)
    ::operator delete(memory);
  else
    ::operator delete (memory, std::align_val_t{HUGE_PAGE});
}

}  // namespace simhost::image
