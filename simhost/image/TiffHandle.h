// A libtiff handle on a ByteSource (reading) or a ByteSink (writing),
// closed when this goes. libtiff's errors and warnings go to this handle's
// own message, through the handlers of its open options, never to stderr
// nor through the library's process-wide handlers, so that codecs on
// several threads keep their messages apart. Allocations libtiff makes for
// one thing (a tag's values, a strip's raw bytes) are bounded at open.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>

#include "simhost/image/ByteSink.h"
#include "simhost/image/ByteSource.h"

namespace simhost::image {

class TiffHandle {
 public:
  // For reading the file's first directory; ok() false, and message()
  // why, when libtiff cannot open it.
  TiffHandle(ByteSource& file, uint64_t max_allocation);
  // For writing a new file to the sink from its position (which is the
  // file's offset 0).
  explicit TiffHandle(ByteSink& sink);
  ~TiffHandle();
  TiffHandle(const TiffHandle&) = delete;
  TiffHandle& operator=(const TiffHandle&) = delete;

  bool ok() const { return tiff_ != nullptr; }
  TIFF* get() const { return tiff_; }
  // libtiff's first error since the handle was opened, else its first
  // warning; empty when it has said nothing.
  const std::string& message() const { return error_.empty() ? warning_ : error_; }
  const std::string& error() const { return error_; }
  // For a writer: whether the sink has refused any byte.
  bool sink_failed() const { return sink_failed_; }
  // Writes the directory and closes the file; false where libtiff or the
  // sink failed. Later calls, and the destructor, do nothing more.
  bool Close();

 private:
  static int OnError(TIFF*, void* self, const char* module, const char* format, va_list args);
  static int OnWarning(TIFF*, void* self, const char* module, const char* format, va_list args);
  static tmsize_t Read(thandle_t self, void* bytes, tmsize_t size);
  static tmsize_t Write(thandle_t self, void* bytes, tmsize_t size);
  static toff_t Seek(thandle_t self, toff_t offset, int whence);
  static toff_t Size(thandle_t self);

  ByteSource* source_ = nullptr;
  ByteSink* sink_ = nullptr;
  uint64_t base_ = 0;      // the sink's position of the file's first byte
  uint64_t position_ = 0;  // in the file
  uint64_t end_ = 0;       // the bytes written, for a writer
  bool sink_failed_ = false;
  std::string error_, warning_;
  TIFF* tiff_ = nullptr;
};

}  // namespace simhost::image
