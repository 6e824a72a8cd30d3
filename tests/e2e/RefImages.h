// The committed reference images: every "Transfer Mode" entry at 8 and 16
// bits, made by the reference from the sample pair shrunk to a tenth
// (simhost/samples/make_samples.py --scale 0.1, kept beside them as
// bottom.png and top.png). `make refimages` remakes them; RefImagesTest
// renders each through the effect and compares.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "HostApi.h"
#include "simhost/image/Image.h"

namespace e2e {

// How every reference image is rendered: "Opacity" 80, "RGB Only" off (so
// that alpha shows), the top layer centre on centre.
inline constexpr double REF_OPACITY = 0.8;
inline constexpr const char* REF_OPACITY_ARG = "80";
inline constexpr bool REF_RGB_ONLY = false;

struct RefImage {
  A_long entry;
  int bits;          // 8 or 16
  std::string file;  // "06-multiply-8.png"
};

// Every entry but the separators, at both depths.
std::vector<RefImage> RefImages();

// The reference's image for one of them from the 8-bit sample pair.
simhost::image::Image MakeRefImage(const simhost::image::Image& bottom,
                                   const simhost::image::Image& top, const RefImage& ref);

// file without ".png" plus suffix: "06-multiply-8.actual.png".
std::filesystem::path Beside(const std::filesystem::path& expected, const std::string& suffix);

// |a - b| per channel, straight, scaled up 16 times to be seen, opaque.
simhost::image::Image DifferenceImage(const simhost::image::Image& a,
                                      const simhost::image::Image& b);

}  // namespace e2e
