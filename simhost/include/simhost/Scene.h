// Geometry of the scene's layers as the host derives it for a command.
#pragma once

#include <memory>

#include "HostApi.h"
#include "simhost/Settings.h"

namespace simhost {

// A double to a 32-bit integer, clamped to the range (NaN gives 0): the
// host must not be broken by the values a test or fuzzer gives it.
A_long ClampToLong(double value);

// (0, 0, ceil(ref_width × dsx), ceil(ref_height × dsy)) unless overridden.
PF_LRect MaxRectOf(const Layer& layer, const CommandInputs& inputs);

// The layer's pixels as the host lends them for a command: an image of the
// reference size resampled (bilinear, as copy scales) to the downsampled
// size when the two differ, otherwise the image itself (or null).
std::shared_ptr<const image::Image> LayerPixels(const Layer& layer, const CommandInputs& inputs);

// The part of `rect` inside `to`; (0, 0, 0, 0) when they do not overlap.
PF_LRect Clip(const PF_LRect& rect, const PF_LRect& to);
bool IsEmpty(const PF_LRect& rect);
// to − from, computed without overflow and clamped to 0..INT32_MAX.
A_long Span(A_long from, A_long to);

}  // namespace simhost
