/*
 * Names the paths and tells which can run: SSE2 is settled by the build, AVX2 by asking the
 * machine.
 */
#include "simhost/pixels/Paths.h"

#include "simhost/pixels/Block.h"

namespace simhost::pixels {

const char* PathName(Path path) {
  switch (path) {
    case Path::SCALAR:
      return "scalar";
    case Path::SSE2:
      return "SSE2";
    case Path::AVX2:
      return "AVX2";
  }
  // Reached only by a value outside the enum.
  return "?";
}

bool PathAvailable(Path path) {
  switch (path) {
    case Path::SCALAR:
      return true;
    case Path::SSE2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case Path::AVX2:
      return HasAvx2();
  }
  return false;
}

Path FastestPath() {
  // Tried from widest to narrowest; scalar needs no check.
  return HasAvx2() ? Path::AVX2 : PathAvailable(Path::SSE2) ? Path::SSE2 : Path::SCALAR;
}

}  // namespace simhost::pixels
