/*
 * Turns a frame's result into the short texts that the commands print, without keeping state or
 * writing to a stream. TopLayerText builds on HostModeText, which the sheet also uses for its
 * captions.
 */
#include "simhost/cli/Report.h"

#include <cstdio>

#include "simhost/Journal.h"
#include "simhost/pixels/Pixels.h"

namespace simhost::cli {

std::string OutputText(const FrameResult& o) {
  const PF_LRect& r = o.geometry.rect;
  // The size is the difference of the edges: left -10 and right 630 give a width of 640 with an
  // origin of -10.
  return "size " + std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) +
         ", origin (" +
         std::to_string(r.left) + "," + std::to_string(r.top) + ")";
}

std::string HostModeText(const FrameResult& o) {
  if (!o.host_mode)
    return "none";
  // A null name still leaves the mode's number in the text, so a mode without a name can be
  // identified.
  const char* name = pixels::TransferModeName(*o.host_mode);
  return "host mode " + std::to_string(*o.host_mode) + " (" +
         (name ? name : "not drawn by the host") + ")";
}

std::string TopLayerText(const FrameResult& o) {
  if (!o.top_landed)
    return "top layer not composited (the effect's layer alone)";
  return "top layer at " + RectText(*o.top_landed) + " by " + HostModeText(o);
}

std::string OpacityText(double percent) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", percent);
  return text;
}

std::string TimingText(std::chrono::steady_clock::duration total, std::size_t frames) {
  char text[128];
  std::snprintf(
      text, sizeof text, "pixel services: %.3f ms (fill, copy, transfer_rect; %zu frame%s)",
      std::chrono::duration<double, std::milli>(total).count(), frames, frames == 1 ? "" : "s");
  return text;
}

}  // namespace simhost::cli
