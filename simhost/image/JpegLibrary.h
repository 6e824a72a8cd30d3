// libjpeg(-turbo) for the JPEG codecs (JpegDecoder.cpp, JpegEncoder.cpp):
// its structs owned, its errors caught, its bytes read from a SourceReader
// and written to a ByteSink.
//
// libjpeg ends an error in error_exit, which must not return. It jumps
// back, with longjmp, into the one Jpeg* call below that made it: setjmp
// is taken there, and between the two lie only libjpeg's C frames and that
// call's, none with an object to destroy. The source and destination
// managers never raise an error themselves, so no C++ frame of theirs is
// ever jumped over. A warning (corrupt data, a premature end) is recorded
// and fails the call it came in, as OpenImageIO's reader fails on one.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <string>
#include <vector>

#include <jpeglib.h>

#include "simhost/image/ByteSink.h"
#include "simhost/image/SourceReader.h"

namespace simhost::image {

// A struct of libjpeg's, with the error manager it points to.
struct JpegErrors {
  jpeg_error_mgr manager;  // first: libjpeg's `err` points at it, and at this
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool failed;
};

// A decompressor reading `reader` from its position, destroyed with this.
class JpegReading {
 public:
  explicit JpegReading(SourceReader& reader);
  ~JpegReading();
  JpegReading(const JpegReading&) = delete;
  JpegReading& operator=(const JpegReading&) = delete;

  jpeg_decompress_struct& info() { return info_; }
  // libjpeg's message, or the source's failure, for a call that failed.
  std::string Error() const;

 private:
  struct Source {
    jpeg_source_mgr manager;  // first: libjpeg's `src` points at it
    SourceReader* reader;
  };
  static void Init(j_decompress_ptr) {}
  static boolean Fill(j_decompress_ptr info);
  static void Skip(j_decompress_ptr info, long bytes);
  static void Term(j_decompress_ptr) {}

  JpegErrors errors_;
  Source source_;
  jpeg_decompress_struct info_;
};

// A compressor writing to `sink` through a buffer, destroyed with this.
class JpegWriting {
 public:
  explicit JpegWriting(ByteSink& sink);
  ~JpegWriting();
  JpegWriting(const JpegWriting&) = delete;
  JpegWriting& operator=(const JpegWriting&) = delete;

  jpeg_compress_struct& info() { return info_; }
  // The sink's refusal or libjpeg's message, for a call that failed.
  std::string Error() const;

 private:
  static constexpr std::size_t BUFFER = std::size_t{64} << 10;
  struct Destination {
    jpeg_destination_mgr manager;  // first: libjpeg's `dest` points at it
    ByteSink* sink;
    std::byte* buffer;
    bool refused;
  };
  static void Init(j_compress_ptr info);
  static boolean Empty(j_compress_ptr info);
  static void Term(j_compress_ptr info);
  static void Put(j_compress_ptr info, std::size_t bytes);

  JpegErrors errors_;
  std::vector<std::byte> buffer_;
  Destination destination_;
  jpeg_compress_struct info_;
};

// The calls of libjpeg that may fail: false when libjpeg reported an
// error or a warning (or the sink refused bytes), the reading or writing
// then unusable but for its Error() and its destruction.
bool JpegReadHeader(jpeg_decompress_struct& info);
bool JpegStartDecompress(jpeg_decompress_struct& info);
// Up to `count` rows into `rows`; `got` those read.
bool JpegReadRows(jpeg_decompress_struct& info, JSAMPARRAY rows, JDIMENSION count, JDIMENSION& got);
// `count` rows passed over (entropy-decoded only, where whole rows of
// MCUs allow); `skipped` those passed.
bool JpegSkipRows(jpeg_decompress_struct& info, JDIMENSION count, JDIMENSION& skipped);
// libjpeg's defaults for the input's colour space, at `quality` (0..100,
// its tables scaled as libjpeg's own tools do).
bool JpegSetDefaults(jpeg_compress_struct& info, int quality);
bool JpegStartCompress(jpeg_compress_struct& info);
bool JpegWriteRows(jpeg_compress_struct& info, JSAMPARRAY rows, JDIMENSION count);
bool JpegFinishCompress(jpeg_compress_struct& info);

}  // namespace simhost::image
