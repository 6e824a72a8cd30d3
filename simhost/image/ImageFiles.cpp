#include "simhost/image/ImageFiles.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ostream>

#include "simhost/image/Codecs.h"

namespace simhost::image {
namespace {

// bits: 8 or 16 for the integer formats; OpenEXR is always float.
using Encoder = std::string (*)(const pixels::ConstView& view, int bits,
                                const WriteOptions& options, ByteSink& sink);
using Decoder = std::string (*)(std::span<const std::byte> file, const std::string& name,
                                pixels::Depth depth, Image& out);
using Preflight = std::string (*)(std::span<const std::byte> file, const MemoryBudget& budget,
                                  ImageShape& shape);

// Decodes from the file's own buffer, which it may make the image's.
using OwningDecoder = std::string (*)(ImageBytes file, pixels::Depth depth, Image& out);

struct Codec {
  Decoder decode = nullptr;  // both null: the format's library is not in this build
  Encoder encode = nullptr;
  OwningDecoder decode_owned = nullptr;  // null: decode serves
};

#ifdef KX_IMAGE_LIBRARIES
constexpr bool HAS_LIBRARIES = true;
constexpr Codec PNG_CODEC{
    [](std::span<const std::byte> file, const std::string&, pixels::Depth depth, Image& out) {
      return DecodePng(file, depth, out);
    },
    EncodePng};
constexpr Codec EXR_CODEC{DecodeExr, [](const pixels::ConstView& view, int, const WriteOptions&,
                                        ByteSink& sink) { return EncodeExr(view, sink); }};
#else
constexpr bool HAS_LIBRARIES = false;
constexpr Codec PNG_CODEC{}, EXR_CODEC{};
#endif

struct Format {
  const char* name;
  const char* extension;
  const char* library;  // what the codec needs; nullptr: nothing
  bool (*matches)(std::span<const std::byte> file);
  Preflight preflight;
  Codec codec;
};

constexpr Format PAM{"PAM",
                     ".pam",
                     nullptr,
                     IsPam,
                     PreflightPam,
                     {[](std::span<const std::byte> file, const std::string&, pixels::Depth depth,
                         Image& out) { return DecodePam(file, depth, out); },
                      [](const pixels::ConstView& view, int bits, const WriteOptions&,
                         ByteSink& sink) { return EncodePam(view, bits, sink); },
                      DecodePamInPlace}};
constexpr Format PNG{"PNG", ".png", "libpng", IsPng, PreflightPng, PNG_CODEC};
constexpr Format EXR{"OpenEXR", ".exr", "the OpenEXR library", IsExr, PreflightExr, EXR_CODEC};
constexpr const Format* FORMATS[] = {&PAM, &PNG, &EXR};

std::string Named(const std::filesystem::path& path, const std::string& problem) {
  return path.string() + ": " + problem;
}

std::string Unavailable(const Format& format) {
  return std::string(format.name) + " files need " + format.library +
         ", which this build lacks: use .pam";
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A file made in memory, for a stream that cannot seek.
class MemorySink : public ByteSink {
 public:
  bool Write(std::span<const std::byte> bytes) override {
    if (position_ + bytes.size() > bytes_.size())
      bytes_.resize(static_cast<std::size_t>(position_) + bytes.size());
    std::memcpy(bytes_.data() + position_, bytes.data(), bytes.size());
    position_ += bytes.size();
    return true;
  }
  uint64_t Position() const override { return position_; }
  bool Seek(uint64_t position) override {
    if (position > bytes_.size())
      return false;
    position_ = position;
    return true;
  }
  const std::vector<std::byte>& bytes() const { return bytes_; }

 private:
  std::vector<std::byte> bytes_;
  uint64_t position_ = 0;
};

// The format an output path names by its extension, or nullptr and why not.
const Format* OutputFormat(const std::filesystem::path& path, std::string& error) {
  const std::string extension = Lower(path.extension().string());
  for (const Format* format : FORMATS) {
    if (extension != format->extension)
      continue;
    if (!format->codec.encode) {
      error = Unavailable(*format);
      return nullptr;
    }
    return format;
  }
  error = "unknown image type '" + extension + "' (use .pam, .png or .exr)";
  return nullptr;
}

WriteResult WriteAs(const Format& format, const pixels::ConstView& view,
                    const std::filesystem::path& path, int bits, const WriteOptions& options) {
  if (!format.codec.encode)
    return {Named(path, Unavailable(format))};
  const std::string error = WriteFileAtomically(
      path, [&](ByteSink& sink) { return format.codec.encode(view, bits, options, sink); });
  return {error.empty() ? error : Named(path, error)};
}

// The format of the file and its header's shape, once the preflight has
// passed; the format's index in FORMATS, or the problem.
std::string Check(std::span<const std::byte> file, const MemoryBudget& budget, int& format,
                  ImageShape& shape) {
  if (file.empty())
    return "empty file";
  const auto* const* found = std::find_if(std::begin(FORMATS), std::end(FORMATS),
                                          [&](const Format* f) { return f->matches(file); });
  if (found == std::end(FORMATS))
    return "not a PAM, PNG or OpenEXR file";
  if (!(*found)->codec.decode)
    return Unavailable(**found);
  format = static_cast<int>(found - std::begin(FORMATS));
  return (*found)->preflight(file, budget, shape);
}

ReadResult Failed(const std::filesystem::path& path, const std::string& error) {
  return {{}, Named(path, error)};
}

}  // namespace

OpenedImage OpenImage(const std::filesystem::path& path, const MemoryBudget& budget) {
  OpenedImage opened;
  opened.path = path;
  std::string error = ReadWholeFile(path, opened.bytes);
  if (error.empty())
    error = Check(opened.bytes, budget, opened.format, opened.shape);
  if (!error.empty()) {
    opened.bytes = {};
    opened.error = Named(path, error);
  }
  return opened;
}

ReadResult DecodeImage(OpenedImage& file, pixels::Depth depth) {
  if (!file.ok())
    return {{}, file.error};
  const Codec& codec = FORMATS[file.format]->codec;
  ImageBytes bytes = std::move(file.bytes);
  ReadResult result;
  const std::string error = codec.decode_owned
                                ? codec.decode_owned(std::move(bytes), depth, result.image)
                                : codec.decode(bytes, file.path.string(), depth, result.image);
  return error.empty() ? std::move(result) : Failed(file.path, error);
}

ReadResult DecodeImage(std::span<const std::byte> file, const std::string& name,
                       const MemoryBudget& budget, std::optional<pixels::Depth> depth) {
  int format = -1;
  ImageShape shape;
  std::string error = Check(file, budget, format, shape);
  ReadResult result;
  if (error.empty())
    error = FORMATS[format]->codec.decode(file, name, depth.value_or(shape.depth), result.image);
  return error.empty() ? std::move(result) : Failed(name, error);
}

ReadResult ReadImage(const std::filesystem::path& path, const MemoryBudget& budget) {
  OpenedImage file = OpenImage(path, budget);
  return DecodeImage(file, file.shape.depth);
}

WriteResult WritePam(const pixels::ConstView& view, const std::filesystem::path& path, int bits) {
  return WriteAs(PAM, view, path, bits, {});
}

WriteResult WritePng(const pixels::ConstView& view, const std::filesystem::path& path, int bits,
                     const WriteOptions& options) {
  return WriteAs(PNG, view, path, bits, options);
}

WriteResult WriteExr(const pixels::ConstView& view, const std::filesystem::path& path) {
  return WriteAs(EXR, view, path, 32, {});
}

WriteResult WriteImage(const pixels::ConstView& view, const std::filesystem::path& path,
                       const WriteOptions& options) {
  std::string error;
  const Format* format = OutputFormat(path, error);
  if (!format)
    return {Named(path, error)};
  return WriteAs(*format, view, path, view.depth == pixels::Depth::U8 ? 8 : 16, options);
}

WriteResult WriteImageToStream(const pixels::ConstView& view, const std::string& extension,
                               std::ostream& out, const WriteOptions& options) {
  const std::filesystem::path name = "standard output" + extension;
  std::string error;
  const Format* format = OutputFormat(name, error);
  if (!format)
    return {"standard output: " + error};
  MemorySink sink;
  error = format->codec.encode(view, view.depth == pixels::Depth::U8 ? 8 : 16, options, sink);
  if (!error.empty())
    return {"standard output: " + error};
  out.write(reinterpret_cast<const char*>(sink.bytes().data()),
            static_cast<std::streamsize>(sink.bytes().size()));
  out.flush();
  return {out ? std::string() : std::string("standard output: cannot write")};
}

std::string CheckOutputType(const std::filesystem::path& path) {
  std::string error;
  OutputFormat(path, error);
  return error;
}

const char* IntegerImageExtension() {
  return HAS_LIBRARIES ? PNG.extension : PAM.extension;
}

}  // namespace simhost::image
