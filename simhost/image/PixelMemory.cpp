#include "simhost/image/PixelMemory.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Under AddressSanitizer every buffer comes from the allocator, whose
// guards catch a write past a pixel buffer; a mapping of our own has none.
#if defined(__SANITIZE_ADDRESS__)
#define KX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__linux__) && !defined(KX_ADDRESS_SANITIZER)
#define KX_MAPPED_PIXEL_MEMORY 1
#endif

namespace simhost::image {
namespace {

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
// Below two huge pages the alignment would cost more than it saves.
constexpr std::size_t HUGE_FROM = 2 * HUGE_PAGE;

#if defined(KX_MAPPED_PIXEL_MEMORY)
std::size_t WholePages(std::size_t bytes) {
  return (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
}

// Mapped for itself, its start on a huge-page boundary: the mapping is
// made a huge page longer and its ends unmapped.
void* MapPixelMemory(std::size_t bytes) {
  const std::size_t length = WholePages(bytes);
  void* mapped = mmap(nullptr, length + HUGE_PAGE, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED)
    throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
  if (aligned > start)
    munmap(mapped, aligned - start);
  if (const std::uintptr_t tail = start + HUGE_PAGE - aligned; tail > 0)
    munmap(reinterpret_cast<void*>(aligned + length), tail);
  return reinterpret_cast<void*>(aligned);
}
#endif

}  // namespace

void* AllocatePixelMemory(std::size_t bytes) {
#if defined(KX_MAPPED_PIXEL_MEMORY)
  if (bytes >= ZEROED_FROM)
    return MapPixelMemory(bytes);
#endif
  if (bytes < HUGE_FROM)
    return ::operator new(bytes);
  return ::operator new (bytes, std::align_val_t{HUGE_PAGE});
}

void FreePixelMemory(void* memory, std::size_t bytes) noexcept {
#if defined(KX_MAPPED_PIXEL_MEMORY)
  if (bytes >= ZEROED_FROM) {
    munmap(memory, WholePages(bytes));
    return;
  }
#endif
  if (bytes < HUGE_FROM)
    ::operator delete(memory);
  else
    ::operator delete (memory, std::align_val_t{HUGE_PAGE});
}

bool PixelMemoryComesZeroed(std::size_t bytes) {
#if defined(KX_MAPPED_PIXEL_MEMORY)
  return bytes >= ZEROED_FROM;
#else
  (void)bytes;
  return false;
#endif
}

}  // namespace simhost::image
