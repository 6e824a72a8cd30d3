/*
 * Works out layer sizes and rectangles at the command's downsample factors, with rectangle
 * arithmetic that clamps where it could overflow.
 */
#include "simhost/Scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace simhost {
namespace {

double Ratio(const PF_RationalScale& r) {
  return static_cast<double>(r.num) / static_cast<double>(r.den);
}

}  // namespace

// Converting NaN or an out-of-range double to an integer is undefined, so both are dealt with
// before the cast. The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
A_long ClampToLong(double value) {
  if (std::isnan(value))
    return 0;
  if (value <= static_cast<double>(std::numeric_limits<A_long>::min()))
    return std::numeric_limits<A_long>::min();
  if (value >= static_cast<double>(std::numeric_limits<A_long>::max()))
    return std::numeric_limits<A_long>::max();
  return static_cast<A_long>(value);
}

std::shared_ptr<const image::Image> LayerPixels(const Layer& layer, const CommandInputs& inputs) {
  const auto& image = layer.image;
  // Only an image at the layer's reference size is scaled; a null image or one of another size is
  // handed back as it is.
  if (!image || image->width != layer.ref_width || image->height != layer.ref_height)
    return image;
  // Sizes round up, so a width of 101 at 1/2 becomes 51 (from 50.5).
  const A_long width = ClampToLong(std::ceil(layer.ref_width * Ratio(inputs.downsample_x)));
  const A_long height = ClampToLong(std::ceil(layer.ref_height * Ratio(inputs.downsample_y)));
  if (width == image->width && height == image->height)
    return image;
  auto resampled = std::make_shared<image::Image>(image::Image::Blank(image->depth, width, height));
  pixels::Copy(image->AsView(), {0, 0, image->width, image->height}, resampled->AsView(),
               {0, 0, width, height});
  return resampled;
}

PF_LRect MaxRectOf(const Layer& layer, const CommandInputs& inputs) {
  // An explicit rectangle is taken unscaled; the fallback rounds as LayerPixels does, so the two
  // sizes agree.
  if (layer.max_rect)
    return *layer.max_rect;
  return PF_LRect{.left = 0,
                  .top = 0,
                  .right = ClampToLong(std::ceil(layer.ref_width * Ratio(inputs.downsample_x))),
                  .bottom = ClampToLong(std::ceil(layer.ref_height * Ratio(inputs.downsample_y)))};
}

// Subtracts in 64 bits because the difference of two A_long values can overflow; a reversed range
// such as 10 to 4 gives 0.
A_long Span(A_long from, A_long to) {
  const int64_t span = int64_t{to} - int64_t{from};
  return static_cast<A_long>(std::clamp<int64_t>(span, 0, std::numeric_limits<A_long>::max()));
}

bool IsEmpty(const PF_LRect& r) {
  return r.left >= r.right || r.top >= r.bottom;
}

PF_LRect Clip(const PF_LRect& rect, const PF_LRect& to) {
  const PF_LRect clipped{.left = std::max(rect.left, to.left),
                         .top = std::max(rect.top, to.top),
                         .right = std::min(rect.right, to.right),
                         .bottom = std::min(rect.bottom, to.bottom)};
  // Rectangles that do not meet would come out reversed (0..10 against 20..30 gives left 20, right
  // 10), so they become all zeros.
  return IsEmpty(clipped) ? PF_LRect{} : clipped;
}

}  // namespace simhost
