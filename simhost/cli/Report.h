// The lines `simhost render` and `simhost sheet` print about their frames.
#pragma once

#include <chrono>
#include <string>

#include "HostApi.h"
#include "simhost/Composition.h"

namespace simhost::cli {

// "size 640x360, origin (0,0)" of the output world in layer coordinates.
std::string OutputText(const FrameResult& frame);
// "top layer at (160,60,480,300) by host mode 2 (in front)", or why not.
std::string TopLayerText(const FrameResult& frame);
// "host mode 2 (in front)"; "none" when the effect composited nothing.
std::string HostModeText(const FrameResult& frame);
// "42.9%".
std::string OpacityText(double percent);
// "pixel services: 1.234 ms (fill, copy, transfer_rect; 8 frames)".
std::string TimingText(std::chrono::steady_clock::duration total, std::size_t frames);

}  // namespace simhost::cli
