#include "simhost/image/FootageRows.h"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <vector>

namespace simhost::image {
namespace {

template <class T>
constexpr T FULL = std::is_floating_point_v<T> ? T(1) : std::numeric_limits<T>::max();

// Straight colour from colour premultiplied by alpha, rounded to nearest
// and at most full; colour where alpha is 0 stays as it is.
template <class T>
T Unpremultiplied(T colour, T alpha) {
  if (alpha == T(0))
    return colour;
  if constexpr (std::is_floating_point_v<T>) {
    return colour / alpha;
  } else {
    const uint64_t full = FULL<T>;
    return static_cast<T>(std::min<uint64_t>(
        full, (uint64_t{colour} * full + uint64_t{alpha} / 2) / uint64_t{alpha}));
  }
}

// 16-bit samples over 0..65535 to the host's 0..32768, as FileRows does.
template <class T>
T HostRange(T v) {
  if constexpr (std::is_same_v<T, uint16_t>)
    return static_cast<uint16_t>((uint32_t{v} * 32768u + 32767u) / 65535u);
  return v;
}

// One row of file pixels (the layout's channels of T) into a host row of
// ARGB at the file's depth.
template <class T>
void RowToHost(const T* in, int32_t width, const Layout& l, bool file_range, std::byte* host) {
  auto* out = reinterpret_cast<T*>(host);
  const auto channels = static_cast<std::size_t>(l.channels);
  for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
    const T* p = in + x * channels;
    const T alpha = l.alpha >= 0 ? p[l.alpha] : FULL<T>;
    T argb[4] = {alpha, T(0), T(0), T(0)};
    for (std::size_t c = 0; c < 3; ++c) {
      if (l.colour[c] >= 0)
        argb[c + 1] = l.associated ? Unpremultiplied(p[l.colour[c]], alpha) : p[l.colour[c]];
    }
    for (std::size_t c = 0; c < 4; ++c)
      out[4 * x + c] = file_range ? argb[c] : HostRange(argb[c]);
  }
}

}  // namespace

Layout LayoutOf(const KxFootageInfo& info, bool straight) {
  Layout l;
  l.channels = info.nchannels;
  l.alpha =
      info.alpha_channel >= 0 && info.alpha_channel < info.nchannels ? info.alpha_channel : -1;
  std::vector<int> colours;
  for (int c = 0; c < info.nchannels && colours.size() < 3; ++c) {
    if (c != l.alpha)
      colours.push_back(c);
  }
  for (std::size_t i = 0; i < 3; ++i)
    l.colour[i] = colours.size() >= 3 ? colours[i] : colours.empty() ? -1 : colours[0];
  l.associated = l.alpha >= 0 && !straight && !info.unassociated;
  return l;
}

void RowToHost(pixels::Depth own, const std::byte* in, int32_t width, const Layout& l,
               bool file_range, std::byte* host) {
  switch (own) {
    case pixels::Depth::U8:
      return RowToHost(reinterpret_cast<const uint8_t*>(in), width, l, file_range, host);
    case pixels::Depth::U16:
      return RowToHost(reinterpret_cast<const uint16_t*>(in), width, l, file_range, host);
    case pixels::Depth::F32:
      return RowToHost(reinterpret_cast<const float*>(in), width, l, file_range, host);
  }
}

}  // namespace simhost::image
