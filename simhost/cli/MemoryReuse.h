// The C library's allocator told to keep pixel memory for reuse, for a run
// that allocates the same buffers over and over: a sequence's frames.
#pragma once

namespace simhost::cli {

// For the whole process; a no-op where the allocator has no such setting.
void KeepFreedPixelMemoryForReuse();

}  // namespace simhost::cli
