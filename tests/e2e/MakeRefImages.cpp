// make_refimages DIR: remakes the reference images in DIR from DIR/bottom.png
// and DIR/top.png with the reference, and says which changed. `make
// refimages` runs it after remaking the sample pair.
#include <cstdio>
#include <filesystem>

#include "simhost/image/ImageFiles.h"
#include "tests/e2e/RefImages.h"

namespace {

using simhost::image::Image;

// Decoded pixels are compared, not the files' bytes, so a file that is only encoded differently
// stays as it is; a different depth counts as a change even where the picture looks the same.
bool SamePixels(const Image& a, const Image& b) {
  return a.depth == b.depth && a.width == b.width && a.height == b.height && a.bytes == b.bytes;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit status 2 is for wrong usage, 1 for a file that cannot be read or written.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_refimages DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  simhost::image::ReadResult bottom = simhost::image::ReadImage(dir / "bottom.png");
  simhost::image::ReadResult top = simhost::image::ReadImage(dir / "top.png");
  for (const simhost::image::ReadResult* read : {&bottom, &top}) {
    if (!read->ok()) {
      std::fprintf(stderr, "make_refimages: %s\n", read->error.c_str());
      return 1;
    }
  }
  int changed = 0;
  for (const e2e::RefImage& ref : e2e::RefImages()) {
    const std::filesystem::path path = dir / ref.file;
    const Image made = e2e::MakeRefImage(bottom.image, top.image, ref);
    const char* what = "new";
    if (std::filesystem::exists(path)) {
      simhost::image::ReadResult old = simhost::image::ReadImage(path);
      // A null `what` means up to date. An old file that cannot be read counts as changed and is
      // written again.
      what = old.ok() && SamePixels(old.image, made) ? nullptr : "changed";
    }
    if (!what)
      continue;
    const simhost::image::WriteResult written =
        simhost::image::WritePng(made.AsView(), path, ref.bits);
    // A failed write ends the run at once: images written before it stay, those after it are not
    // remade, and no total is printed.
    if (!written.ok()) {
      std::fprintf(stderr, "make_refimages: %s\n", written.error.c_str());
      return 1;
    }
    std::printf("%s: %s\n", what, path.string().c_str());
    ++changed;
  }
  std::printf("make_refimages: %d of %zu images new or changed\n", changed,
              e2e::RefImages().size());
  return 0;
}
