/*
 * Connects libtiff to a ByteSource or a ByteSink through callbacks that receive the TiffHandle as
 * their client data. Read, Write and Seek share one file position, and a writer also tracks how
 * far the file reaches, which stands for its size. The message callbacks keep the first error and
 * the first warning. Close reports failures, while the destructor merely closes what is still
 * open.
 */
#include "simhost/image/TiffHandle.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace simhost::image {
namespace {

// The options are read by libtiff only while it opens the file.
struct OpenOptions {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  ~OpenOptions() { TIFFOpenOptionsFree(options); }
  // A copy would free the same options twice.
  OpenOptions(const OpenOptions&) = delete;
  OpenOptions& operator=(const OpenOptions&) = delete;
  OpenOptions() = default;
};

// Text beyond 511 characters is cut off by vsnprintf.
std::string Formatted(const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  return (module && *module ? std::string(module) + ": " : std::string()) + text;
}

// Returning 0 says that the file cannot be mapped, so libtiff goes through Read.
int NoMap(thandle_t, void**, toff_t*) {
  return 0;
}
void NoUnmap(thandle_t, void*, toff_t) {}
// Reports success and closes nothing: the source or sink belongs to the caller.
int NoClose(thandle_t) {
  return 0;
}

}  // namespace

int TiffHandle::OnError(TIFF*, void* self, const char* module, const char* format, va_list args) {
  auto& handle = *static_cast<TiffHandle*>(self);
  // Later errors often follow from the first, so the first is kept.
  if (handle.error_.empty())
    handle.error_ = Formatted(module, format, args);
  return 1;  // handled: nothing goes to libtiff's own handlers
}

int TiffHandle::OnWarning(TIFF*, void* self, const char* module, const char* format, va_list args) {
  auto& handle = *static_cast<TiffHandle*>(self);
  if (handle.warning_.empty())
    handle.warning_ = Formatted(module, format, args);
  return 1;
}

tmsize_t TiffHandle::Read(thandle_t self, void* bytes, tmsize_t size) {
  auto& handle = *static_cast<TiffHandle*>(self);
  if (!handle.source_ || size <= 0)
    return 0;
  const std::size_t got =
      ReadFully(*handle.source_, handle.position_,
                {static_cast<std::byte*>(bytes), static_cast<std::size_t>(size)});
  handle.position_ += got;
  return static_cast<tmsize_t>(got);
}

// The sink takes bytes at its position only: a write after a seek past
// the end (libtiff aligns its directory to an even offset) is preceded by
// the zeros between.
tmsize_t TiffHandle::Write(thandle_t self, void* bytes, tmsize_t size) {
  auto& handle = *static_cast<TiffHandle*>(self);
  // Once the sink has failed, later writes are refused too, so nothing lands after a gap.
  if (!handle.sink_ || handle.sink_failed_ || size < 0)
    return -1;
  ByteSink& sink = *handle.sink_;
  // With 101 bytes written and the position at 102, the sink is put at 101, one zero is written,
  // and then the data. A position inside the file simply seeks back.
  const uint64_t at = std::min(handle.position_, handle.end_);
  bool ok = sink.Position() == handle.base_ + at || sink.Seek(handle.base_ + at);
  if (ok && handle.position_ > handle.end_) {
    const std::vector<std::byte> zeros(static_cast<std::size_t>(handle.position_ - handle.end_));
    ok = sink.Write(zeros);
  }
  ok = ok && sink.Write({static_cast<const std::byte*>(bytes), static_cast<std::size_t>(size)});
  if (!ok) {
    handle.sink_failed_ = true;
    return -1;
  }
  handle.position_ += static_cast<uint64_t>(size);
  // Rewriting earlier bytes, such as the header's directory offset, must not shrink the file.
  handle.end_ = std::max(handle.end_, handle.position_);
  return size;
}

toff_t TiffHandle::Seek(thandle_t self, toff_t offset, int whence) {
  auto& handle = *static_cast<TiffHandle*>(self);
  const uint64_t size = handle.source_ ? handle.source_->Size() : handle.end_;
  const uint64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? handle.position_ : size;
  // The offset is unsigned, so a negative one arrives wrapped and the addition wraps it back:
  // position 100 plus -4 gives 96. Seeking past the end is allowed; Write fills the gap.
  handle.position_ = from + offset;
  return handle.position_;
}

toff_t TiffHandle::Size(thandle_t self) {
  auto& handle = *static_cast<TiffHandle*>(self);
  return handle.source_ ? handle.source_->Size() : handle.end_;
}

TiffHandle::TiffHandle(ByteSource& file, uint64_t max_allocation) : source_(&file) {
  OpenOptions options;
  TIFFOpenOptionsSetErrorHandlerExtR(options.options, OnError, this);
  TIFFOpenOptionsSetWarningHandlerExtR(options.options, OnWarning, this);
  // The limit is capped before the cast, since a larger value would turn negative in the signed
  // type.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.options,
                                      static_cast<tmsize_t>(std::min<uint64_t>(
                                          max_allocation, std::numeric_limits<tmsize_t>::max())));
  // "m": no mapping (the procs have none).
  tiff_ = TIFFClientOpenExt("file.tif", "rm", this, Read, Write, Seek, NoClose, Size, NoMap,
                            NoUnmap, options.options);
}

// Libtiff may call back while it opens the file, so the sink and base are set before the open, as
// are the message handlers.
TiffHandle::TiffHandle(ByteSink& sink) : sink_(&sink), base_(sink.Position()) {
  OpenOptions options;
  TIFFOpenOptionsSetErrorHandlerExtR(options.options, OnError, this);
  TIFFOpenOptionsSetWarningHandlerExtR(options.options, OnWarning, this);
  tiff_ = TIFFClientOpenExt("file.tif", "wm", this, Read, Write, Seek, NoClose, Size, NoMap,
                            NoUnmap, options.options);
}

// TIFFClose returns no result, so a writer flushes first to learn whether libtiff succeeded. Any
// error recorded since the handle was opened also makes this false.
bool TiffHandle::Close() {
  if (!tiff_)
    return false;
  // TIFFClose writes what a writer has not yet written; its failures are
  // reported only through the handlers and the sink.
  const bool written = !sink_ || TIFFFlush(tiff_) == 1;
  TIFFClose(tiff_);
  // Keeps the destructor from closing the handle a second time.
  tiff_ = nullptr;
  return written && !sink_failed_ && error_.empty();
}

TiffHandle::~TiffHandle() {
  if (tiff_)
    TIFFClose(tiff_);
}

}  // namespace simhost::image
