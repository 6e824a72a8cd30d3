// bench_footage_pair KIND BOTTOM.png TOP.png [WIDTH HEIGHT]
//
// Two 8-bit RGBA PNG layers (3840x2160 unless given) like footage, made from
// fixed seeds so that every run reads the same bytes:
//   grain  film grain over a smooth picture: Gaussian noise of sigma 3 code
//          values in each colour channel over smooth gradients; the bottom
//          opaque, the top's alpha a smooth radial falloff;
//   noise  per-pixel uniform noise in every channel, alpha included.
// Written by libpng at its defaults (zlib level 6, its adaptive filters,
// IDAT chunks of 8 KiB), as most tools write PNG: the reader is measured on
// files it did not write itself.
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// splitmix64: a fixed sequence on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // Uniform in (0, 1].
  double Unit() { return (static_cast<double>(Next() >> 11) + 1.0) / 9007199254740992.0; }
  // Two independent standard normal values (Box-Muller).
  void Normal(double& a, double& b) {
    const double r = std::sqrt(-2.0 * std::log(Unit()));
    const double t = 6.283185307179586 * Unit();
    a = r * std::cos(t);
    b = r * std::sin(t);
  }

 private:
  uint64_t state_;
};

uint8_t Clamp(double v) {
  return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
}

constexpr double GRAIN_SIGMA = 3.0;

// One row of RGBA.
void GrainRow(bool top, uint32_t y, uint32_t width, uint32_t height, Random& random,
              uint8_t* row) {
  const double v = static_cast<double>(y) / height;
  double noise[4];
  for (uint32_t x = 0; x < width; ++x) {
    const double u = static_cast<double>(x) / width;
    random.Normal(noise[0], noise[1]);
    random.Normal(noise[2], noise[3]);
    double base[3];
    if (top) {
      base[0] = 200.0 - 120.0 * v;
      base[1] = 60.0 + 150.0 * u * v;
      base[2] = 90.0 + 100.0 * (1.0 - u);
    } else {
      base[0] = 30.0 + 180.0 * u;
      base[1] = 40.0 + 120.0 * (0.5 + 0.5 * std::sin(3.0 * u + 2.0 * v));
      base[2] = 180.0 - 140.0 * v;
    }
    uint8_t* p = row + 4 * x;
    for (int c = 0; c < 3; ++c)
      p[c] = Clamp(base[c] + GRAIN_SIGMA * noise[c]);
    if (top) {
      const double dx = u - 0.5, dy = v - 0.5;
      p[3] = Clamp(255.0 * (1.0 - std::fmin(1.0, 2.0 * std::sqrt(dx * dx + dy * dy))));
    } else {
      p[3] = 255;
    }
  }
}

void NoiseRow(uint32_t width, Random& random, uint8_t* row) {
  for (uint32_t x = 0; x < width; x += 2) {
    const uint64_t bits = random.Next();
    std::memcpy(row + 4 * x, &bits, x + 1 < width ? 8 : 4);
  }
}

struct Writer {
  FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Writer() {
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (file)
      std::fclose(file);
  }
};

bool Write(const std::string& kind, bool top, const char* path, uint32_t width, uint32_t height) {
  Writer w;
  w.file = std::fopen(path, "wb");
  if (!w.file)
    return false;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!w.png || !(w.info = png_create_info_struct(w.png)))
    return false;
  std::vector<uint8_t> row(std::size_t{width} * 4);
  Random random(kind == "grain" ? (top ? 0x6772616E2u : 0x6772616E1u) : (top ? 0x6E6F6932u : 0x6E6F6931u));
  if (setjmp(png_jmpbuf(w.png)))
    return false;
  png_init_io(w.png, w.file);
  png_set_IHDR(w.png, w.info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(w.png, w.info);
  for (uint32_t y = 0; y < height; ++y) {
    if (kind == "grain")
      GrainRow(top, y, width, height, random, row.data());
    else
      NoiseRow(width, random, row.data());
    png_write_row(w.png, row.data());
  }
  png_write_end(w.png, w.info);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "";
  if ((argc != 4 && argc != 6) || (kind != "grain" && kind != "noise")) {
    std::fprintf(stderr, "usage: bench_footage_pair grain|noise BOTTOM.png TOP.png [WIDTH HEIGHT]\n");
    return 2;
  }
  const uint32_t width = argc == 6 ? static_cast<uint32_t>(std::stoul(argv[4])) : 3840;
  const uint32_t height = argc == 6 ? static_cast<uint32_t>(std::stoul(argv[5])) : 2160;
  for (int i = 0; i < 2; ++i) {
    if (!Write(kind, i == 1, argv[2 + i], width, height)) {
      std::fprintf(stderr, "bench_footage_pair: cannot write %s\n", argv[2 + i]);
      return 1;
    }
  }
  return 0;
}
