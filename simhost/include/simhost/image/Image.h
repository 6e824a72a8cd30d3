// An owned image in the host's pixel layout (ARGB, straight colour) at one of
// its three depths, and conversion between the depths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "simhost/image/PixelMemory.h"
#include "simhost/pixels/Pixels.h"

namespace simhost::image {

// An allocator for pixel and file buffers: it leaves the bytes it makes
// room for as they are, for buffers that are written whole right after they
// are made, and starts large ones on a huge-page boundary (PixelMemory.h).
template <class T>
struct PixelAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = PixelAllocator<U>;
  };
  using std::allocator<T>::allocator;
  T* allocate(std::size_t n) { return static_cast<T*>(AllocatePixelMemory(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { FreePixelMemory(p, n * sizeof(T)); }
  // Default-initialised, not value-initialised: a resize leaves the bytes
  // as they are. Every other construction is allocator_traits' own.
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
};

using ImageBytes = std::vector<std::byte, PixelAllocator<std::byte>>;

struct Image {
  pixels::Depth depth = pixels::Depth::U8;
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowbytes = 0;
  ImageBytes bytes;  // height rows of rowbytes; empty for an image without pixels

  // Transparent black, rows packed. A width or height of 0 (or less) gives
  // an image without pixels.
  static Image Blank(pixels::Depth depth, int32_t width, int32_t height);
  // The same with its bytes left as the allocator gives them: for an image
  // whose every row is written next.
  static Image Uninitialised(pixels::Depth depth, int32_t width, int32_t height);

  bool HasPixels() const { return !bytes.empty(); }
  pixels::View AsView();
  pixels::ConstView AsView() const;
};

// The same pixels at another depth: 8-bit 0..255, 16-bit 0..32768, float
// 0..1, rounded to nearest; float values outside 0..1 are clipped when the
// target is an integer depth.
Image ConvertDepth(const Image& image, pixels::Depth depth);

// The image at 8 bits, `width` wide (at most its own width) and as high in
// proportion (at least 1): each pixel the mean of those it covers, colour
// weighted by alpha, values clipped to 0..1. For a page that shows it at
// that size.
Image Thumbnail(const Image& image, int32_t width);

// Row by row, what ConvertDepth makes of the whole: for a decoder that
// produces rows at its file's depth and keeps only the image at the run's.
class RowConverter {
 public:
  // One row of `to`'s width at `from`; `to` must outlive the converter.
  RowConverter(pixels::Depth from, Image& to);
  std::byte* row() { return row_.bytes.data(); }
  // True when row() takes 16-bit samples over a file's 0..65535 (ARGB, in
  // the machine's order), not the host's 0..32768: a 16-bit file read into
  // a float image becomes value / 65535 straight, never rounded through the
  // host's 16-bit range on its way.
  bool FileRange() const {
    return row_.depth == pixels::Depth::U16 && to_.depth == pixels::Depth::F32;
  }
  // row() converted into row y of the image.
  void Put(int32_t y);

 private:
  Image row_;
  Image& to_;
};

}  // namespace simhost::image
