#include "simhost/cli/MemoryReuse.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace simhost::cli {

// Every frame of a sequence allocates worlds and file buffers of the same
// sizes. glibc gives a block of more than 128 KiB (or of more than the
// largest such block freed so far) pages of its own and returns them to the
// system when it is freed, so each frame would fault in, zero and unmap all
// of its pixels again, its threads contending in the kernel for that.
// Blocks up to 32 MiB (glibc's largest bound: a 1920x1080 frame at any
// depth) are therefore taken from the heap, and freed memory is kept for
// the next frame instead of trimmed. Not for one image: with no next frame
// to reuse them, the blocks kept would only raise its peak (about one frame
// of a 3840x2160 render at 8 bits). Windows and other C libraries keep
// their allocator's own policy.
void KeepFreedPixelMemoryForReuse() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

}  // namespace simhost::cli
