// The OpenImageIO side of FootageModule.h: files read from the source and
// written to the sink the caller gives. Nothing here knows the host's pixels.
#include "simhost/image/FootageModule.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

namespace oiio = OIIO;

// Only the first line of the text is kept: with no newline, find gives npos and substr takes it
// all. snprintf cuts the rest to the buffer and ends it with a null; a size of 0 leaves `error`
// untouched.
void Fill(char* error, size_t size, const std::string& text) {
  if (size)
    std::snprintf(error, size, "%s", text.substr(0, text.find('\n')).c_str());
}

// Any value other than the two integer types is taken as float.
oiio::TypeDesc TypeOf(int type) {
  return type == KX_FOOTAGE_U8    ? oiio::TypeDesc::UINT8
         : type == KX_FOOTAGE_U16 ? oiio::TypeDesc::UINT16
                                  : oiio::TypeDesc::FLOAT;
}

// The library's reads come from the caller's source.
class SourceProxy : public oiio::Filesystem::IOProxy {
 public:
  explicit SourceProxy(KxFootageSource source) : IOProxy("", Read), source_(source) {}
  const char* proxytype() const override { return "simhost-source"; }
  // The position moves by the bytes delivered, not by those asked for, so a short read leaves it
  // just after the last byte given.
  size_t read(void* buf, size_t size) override {
    const size_t got = pread(buf, size, m_pos);
    m_pos += static_cast<int64_t>(got);
    return got;
  }
  size_t pread(void* buf, size_t size, int64_t offset) override {
    // This test must precede the subtraction below, which is unsigned and would wrap for an offset
    // past the end. With a size of 100, a request for 20 bytes at 90 is cut to 10, and one at 100
    // gives 0.
    if (offset < 0 || static_cast<uint64_t>(offset) >= source_.size)
      return 0;
    size = static_cast<size_t>(std::min<uint64_t>(size, source_.size - static_cast<uint64_t>(offset)));
    return source_.pread(source_.context, buf, size, static_cast<uint64_t>(offset));
  }
  size_t write(const void*, size_t) override { return 0; }
  size_t pwrite(const void*, size_t, int64_t) override { return 0; }
  size_t size() const override { return static_cast<size_t>(source_.size); }

 private:
  KxFootageSource source_;
};

// The reader keeps a bare pointer to `bytes`, so `bytes` is declared first: members are destroyed
// in reverse order, and the reader goes while its source still exists.
struct Input {
  std::unique_ptr<oiio::Filesystem::IOProxy> bytes;
  std::unique_ptr<oiio::ImageInput> reader;
  oiio::ImageSpec layout;  // the file's, as open gave it
  explicit Input(KxFootageSource source) {
    if (source.whole)
      bytes = std::make_unique<oiio::Filesystem::IOMemReader>(source.whole,
                                                             static_cast<size_t>(source.size));
    else
      bytes = std::make_unique<SourceProxy>(source);
  }
};

// The library's writes go to the caller's sink; it seeks back over what it
// has written (a TIFF's directory offsets) and never reads back.
class SinkProxy : public oiio::Filesystem::IOProxy {
 public:
  explicit SinkProxy(KxFootageSink sink) : IOProxy("", Write), sink_(sink) {}
  const char* proxytype() const override { return "simhost-sink"; }
  size_t write(const void* buf, size_t size) override {
    const size_t written = pwrite(buf, size, m_pos);
    m_pos += static_cast<int64_t>(written);
    return written;
  }
  size_t pwrite(const void* buf, size_t size, int64_t offset) override {
    if (offset < 0)
      return 0;
    const size_t written = sink_.pwrite(sink_.context, buf, size, static_cast<uint64_t>(offset));
    // The size is the furthest byte written, so rewriting 8 bytes at offset 0 of a 1000-byte file
    // leaves it at 1000.
    end_ = std::max(end_, static_cast<uint64_t>(offset) + written);
    return written;
  }
  size_t pread(void*, size_t, int64_t) override { return 0; }
  size_t size() const override { return static_cast<size_t>(end_); }

 private:
  KxFootageSink sink_;
  uint64_t end_ = 0;
};

// `proxy` is declared before `writer` so that it outlives it: a writer may still write while it is
// destroyed. `type` is kept from Create because Write needs it to describe the caller's rows.
struct Output {
  SinkProxy proxy;
  std::unique_ptr<oiio::ImageOutput> writer;
  oiio::TypeDesc type;
  explicit Output(KxFootageSink sink) : proxy(sink) {}
};

// The library's limits are the process's, and its readers read them on any
// thread: each is set only when it changes (a run's files share one budget,
// and its first file is opened before its workers start), under a lock.
void SetLimits(const KxFootageSource& source) {
  static std::mutex lock;
  static int image_mb = 0, channels = 0;
  constexpr uint64_t MB = uint64_t{1} << 20;
  // Rounded up, so a small budget does not become 0, which means no limit given: 1 byte gives 1
  // MB, and 1.5 MB gives 2. The cap keeps the value within the int the attribute takes.
  const int mb = source.max_bytes ? static_cast<int>(std::min<uint64_t>(
                                        (source.max_bytes + MB - 1) / MB, INT32_MAX))
                                  : 0;
  const std::lock_guard<std::mutex> held(lock);
  // A source without a limit leaves the last one set in force; it does not lift it.
  if (mb && mb != image_mb) {
    oiio::attribute("limits:imagesize_MB", mb);
    image_mb = mb;
  }
  if (source.max_channels && source.max_channels != channels) {
    oiio::attribute("limits:channels", source.max_channels);
    channels = source.max_channels;
  }
}

void* Open(KxFootageSource source, const char* extension, KxFootageInfo* info, char* error,
           size_t error_size) {
  auto input = std::make_unique<Input>(source);
  input->reader = oiio::ImageInput::create(extension);
  if (!input->reader) {
    Fill(error, error_size, "OpenImageIO has no reader for it: " + oiio::geterror());
    return nullptr;
  }
  // Set before open, where the library checks the header's dimensions against them.
  SetLimits(source);
  oiio::ImageSpec config;
  // Asks for colour as stored, not premultiplied by the reader. Whether the file's alpha was
  // unassociated is read back below, and LayoutOf uses it to decide if colour must be divided by
  // alpha.
  config.attribute("oiio:UnassociatedAlpha", 1);
  input->reader->threads(1);
  input->reader->set_ioproxy(input->bytes.get());
  // The name only carries the extension; the bytes come from the proxy, which has to be set before
  // this call.
  if (!input->reader->open(std::string("file.") + extension, input->layout, config) ||
      input->reader->has_error()) {
    Fill(error, error_size, input->reader->geterror());
    return nullptr;
  }
  const oiio::ImageSpec& s = input->layout;
  *info = KxFootageInfo{};
  info->width = s.width;
  info->height = s.height;
  info->depth = s.depth;
  info->nchannels = s.nchannels;
  info->alpha_channel = s.alpha_channel;
  info->unassociated = s.get_int_attribute("oiio:UnassociatedAlpha", 0);
  info->deep = s.deep;
  switch (s.format.basetype) {
    case oiio::TypeDesc::UINT8:
    case oiio::TypeDesc::INT8:
      info->type = KX_FOOTAGE_U8;
      break;
    case oiio::TypeDesc::HALF:
    case oiio::TypeDesc::FLOAT:
    case oiio::TypeDesc::DOUBLE:
      info->type = KX_FOOTAGE_FLOAT;
      break;
    // Every other type, wider integers included, is read as 16-bit.
    default:
      info->type = KX_FOOTAGE_U16;
  }
  // Without the attribute, the full width of the library's sample type: 16 for UINT16, where a
  // 10-bit file that records its depth gives 10.
  info->bits = s.get_int_attribute("oiio:BitsPerSample", static_cast<int>(s.format.size() * 8));
  info->x = s.x;
  info->y = s.y;
  info->z = s.z;
  info->tile_width = s.tile_width;
  info->tile_height = s.tile_height;
  std::snprintf(info->compression, sizeof info->compression, "%s",
                oiio::Strutil::lower(s.get_string_attribute("compression")).c_str());
  // The caller now owns the input and gives it back through Close; the early returns above free it
  // themselves.
  return input.release();
}

int Read(void* handle, int tiled, int ybegin, int yend, int type, void* data, char* error,
         size_t error_size) {
  auto* input = static_cast<Input*>(handle);
  const oiio::ImageSpec& s = input->layout;
  // Rows are in the file's own coordinates, so they start at the `y` Open reported, not at 0. For
  // tiles, the range must start on a tile boundary and end on one or at the image's end. Only the
  // first depth slice is read, packed without gaps.
  const bool read = tiled ? input->reader->read_tiles(0, 0, s.x, s.x + s.width, ybegin, yend, s.z,
                                                      s.z + 1, 0, s.nchannels, TypeOf(type), data)
                          : input->reader->read_scanlines(0, 0, ybegin, yend, s.z, 0, s.nchannels,
                                                          TypeOf(type), data);
  if (read && !input->reader->has_error())
    return 1;
  Fill(error, error_size, input->reader->geterror());
  return 0;
}

void Close(void* handle) {
  delete static_cast<Input*>(handle);
}

void* Create(const char* extension, const KxFootageOutput* o, KxFootageSink sink, char* error,
             size_t error_size) {
  auto output = std::make_unique<Output>(sink);
  output->type = TypeOf(o->type);
  oiio::ImageSpec layout(o->width, o->height, o->nchannels, output->type);
  // Tells the writer that the colour it is given is not premultiplied by alpha.
  layout.attribute("oiio:UnassociatedAlpha", 1);
  if (o->bits > 0)
    layout.attribute("oiio:BitsPerSample", o->bits);
  if (o->compression)
    layout.attribute("compression", o->compression);
  if (o->par > 0)
    layout.attribute("PixelAspectRatio", o->par);
  // Recorded only as a pair, with no unit, so that just their ratio has a meaning.
  if (o->x_resolution > 0 && o->y_resolution > 0) {
    layout.attribute("XResolution", o->x_resolution);
    layout.attribute("YResolution", o->y_resolution);
    layout.attribute("ResolutionUnit", "none");
  }
  output->writer = oiio::ImageOutput::create(extension);
  if (!output->writer) {
    Fill(error, error_size, "OpenImageIO has no writer for it: " + oiio::geterror());
    return nullptr;
  }
  // With threads, the library compresses the strips of the rows it is
  // given at once (TIFF deflate), writing them in order.
  output->writer->threads(std::max(o->threads, 1));
  // The proxy is a member of the heap-allocated Output, so this pointer stays good after release()
  // hands the object to the caller.
  output->writer->set_ioproxy(&output->proxy);
  if (!output->writer->open(std::string("file.") + extension, layout)) {
    Fill(error, error_size, output->writer->geterror());
    return nullptr;
  }
  return output.release();
}

int Write(void* handle, int ybegin, int yend, const void* data, char* error, size_t error_size) {
  auto* output = static_cast<Output*>(handle);
  const bool ok = output->writer->write_scanlines(ybegin, yend, 0, output->type, data);
  if (!ok)
    Fill(error, error_size, output->writer->geterror());
  return ok;
}

// Takes the handle back and destroys it even on failure, so it must not be used again. Nothing
// else in the interface frees an Output, so an abandoned one has to come here too. close() is
// called explicitly because its result tells whether the last writes succeeded.
int Finish(void* handle, char* error, size_t error_size) {
  std::unique_ptr<Output> output(static_cast<Output*>(handle));
  const bool ok = output->writer->close();
  if (!ok)
    Fill(error, error_size, output->writer->geterror());
  return ok;
}

// Filled by position, so the order must follow the members of KxFootageApi.
constexpr KxFootageApi API{Open, Read, Close, Create, Write, Finish};

}  // namespace

// C linkage keeps the name as the loader's dlsym looks it up, and default visibility exports it.
// The table is static, so the pointer is valid as long as the module stays loaded.
extern "C" __attribute__((visibility("default"))) const KxFootageApi* kx_footage_api(void) {
  return &API;
}
