// How an image file is read, beyond its bytes and the memory budget.
#pragma once

#include <string>

namespace simhost::image {

struct ReadOptions {
  // The layer of an OpenEXR file to read ("diffuse" for diffuse.R, ...);
  // empty: its unnamed channels, or its only layer.
  std::string layer;
  // The setting that names the layer, for the message that asks for one,
  // as simhost::Mention gives it ("{layer-channels}"); empty: none is named.
  std::string layer_option;
  // For decoding one image (OpenEXR's chunks).
  int threads = 1;
};

}  // namespace simhost::image
