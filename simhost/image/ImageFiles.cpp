#include "simhost/image/ImageFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <system_error>

#include "simhost/Error.h"
#include "simhost/image/Codecs.h"
#include "simhost/image/InputFile.h"
#include "simhost/Text.h"

namespace simhost::image {
namespace {

// bits: 8, 16 or 32 (float), one the format holds (OpenEXR writes float at
// every depth).
using Encoder = std::string (*)(const pixels::ConstView& view, int bits,
                                const WriteOptions& options, ByteSink& sink);
using Decoder = std::string (*)(ByteSource& file, const std::string& name,
                                const ReadOptions& options, pixels::Depth depth, Image& out);
using Preflight = std::string (*)(ByteSource& file, const ReadOptions& options,
                                  const MemoryBudget& budget, ImageShape& shape);

struct Codec {
  Preflight preflight = nullptr;  // all null: the format's library is not in this build
  Decoder decode = nullptr;
  Encoder encode = nullptr;  // null: not written
};

// The bits per channel a format holds, as a set.
enum Bits : unsigned { NONE = 0, B8 = 1, B16 = 2, F32 = 4 };
unsigned BitsOf(pixels::Depth depth) {
  return depth == pixels::Depth::U8 ? B8 : depth == pixels::Depth::U16 ? B16 : F32;
}
int BitCount(unsigned bits) {
  return bits == B8 ? 8 : bits == B16 ? 16 : 32;
}

#ifdef KX_IMAGE_LIBRARIES
constexpr bool HAS_LIBRARIES = true;
constexpr Codec PNG_CODEC{
    [](ByteSource& file, const ReadOptions&, const MemoryBudget& budget, ImageShape& shape) {
      return PreflightPng(file, budget, shape);
    },
    [](ByteSource& file, const std::string&, const ReadOptions&, pixels::Depth depth,
       Image& out) { return DecodePng(file, depth, out); },
    EncodePng};
constexpr Codec EXR_CODEC{PreflightExr, DecodeExr,
                          [](const pixels::ConstView& view, int, const WriteOptions& options,
                             ByteSink& sink) { return EncodeExr(view, options, sink); }};
template <Footage F>
constexpr Codec FOOTAGE_CODEC{
    [](ByteSource& file, const ReadOptions&, const MemoryBudget& budget, ImageShape& shape) {
      return PreflightFootage(F, file, budget, shape);
    },
    [](ByteSource& file, const std::string&, const ReadOptions&, pixels::Depth depth,
       Image& out) { return DecodeFootage(F, file, depth, out); },
    [](const pixels::ConstView& view, int bits, const WriteOptions& options, ByteSink& sink) {
      return EncodeFootage(F, view, bits, options, sink);
    }};
#else
constexpr bool HAS_LIBRARIES = false;
constexpr Codec PNG_CODEC{}, EXR_CODEC{};
template <Footage F>
constexpr Codec FOOTAGE_CODEC{};
#endif

struct Format {
  const char* name;
  const char* extensions[2];  // written as the first; read by name only where no signature tells
  const char* library;        // what the codec needs; nullptr: nothing
  bool (*matches)(std::span<const std::byte> file);
  Codec codec;
  unsigned bits;  // written at
};

std::string NetpbmPreflight(ByteSource& file, const ReadOptions&, const MemoryBudget& budget,
                            ImageShape& shape) {
  return PreflightPam(file, budget, shape);
}
std::string NetpbmDecode(ByteSource& file, const std::string&, const ReadOptions&,
                         pixels::Depth depth, Image& out) {
  return DecodePam(file, depth, out);
}

constexpr Format PAM{"PAM",
                     {".pam", nullptr},
                     nullptr,
                     IsPam,
                     {NetpbmPreflight, NetpbmDecode,
                      [](const pixels::ConstView& view, int bits, const WriteOptions&,
                         ByteSink& sink) { return EncodePam(view, bits, sink); }},
                     B8 | B16};
constexpr Format PNM{"PGM/PPM", {nullptr, nullptr}, nullptr, IsPnm,
                     {NetpbmPreflight, NetpbmDecode, nullptr}, NONE};
constexpr Format PNG{"PNG", {".png", nullptr}, "libpng", IsPng, PNG_CODEC, B8 | B16};
constexpr Format EXR{"OpenEXR", {".exr", nullptr}, "the OpenEXR library", IsExr, EXR_CODEC,
                     B8 | B16 | F32};
constexpr const char* OIIO = "OpenImageIO";
constexpr Format TIFF{"TIFF", {".tif", ".tiff"}, OIIO, IsTiff, FOOTAGE_CODEC<Footage::TIFF>,
                      B8 | B16 | F32};
constexpr Format JPEG{"JPEG", {".jpg", ".jpeg"}, OIIO, IsJpeg, FOOTAGE_CODEC<Footage::JPEG>, B8};
constexpr Format DPX{"DPX", {".dpx", nullptr}, OIIO, IsDpx, FOOTAGE_CODEC<Footage::DPX>, B8 | B16};
constexpr Format TARGA{"Targa", {".tga", nullptr}, OIIO, IsTarga, FOOTAGE_CODEC<Footage::TARGA>,
                       B8};
constexpr Format HDR{"Radiance HDR", {".hdr", nullptr}, OIIO, IsHdr, FOOTAGE_CODEC<Footage::HDR>,
                     F32};
// In the order the messages list them; Targa last, for a file without its
// footer is told by its name once no signature matches.
constexpr const Format* FORMATS[] = {&PNG, &EXR, &TIFF, &JPEG, &DPX, &HDR, &PAM, &PNM, &TARGA};

std::string Named(const std::filesystem::path& path, const std::string& problem) {
  return path.string() + ": " + problem;
}

// A reader's problem may quote the file (a layer's name, a library's
// message): escaped here, once for every reader.
std::string NamedRead(const std::filesystem::path& path, const std::string& problem) {
  return Named(path, EscapedFileText(problem));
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

bool Available(const Format& format) {
  return format.codec.decode != nullptr;
}

// "PNG, OpenEXR, TIFF, ..." of the formats this build reads.
std::string ReadNames() {
  std::string names;
  for (const Format* format : FORMATS) {
    if (Available(*format))
      names += (names.empty() ? "" : ", ") + std::string(format->name);
  }
  return names;
}

// ".png, .exr, .tif, ..." of the formats this build writes, all or those
// holding `bits`.
std::string WrittenExtensions(unsigned bits = B8 | B16 | F32, bool named = false) {
  std::string list;
  for (const Format* format : FORMATS) {
    if (!Available(*format) || !(format->bits & bits))
      continue;
    for (const char* extension : format->extensions) {
      if (!extension)
        continue;
      list += list.empty() ? "" : ", ";
      list += named ? std::string(format->name) + " (" + extension + ")" : std::string(extension);
      if (named)
        break;
    }
  }
  return list;
}

std::string Unavailable(const Format& format) {
  return std::string(format.name) + " files need " + format.library +
         ", which this build lacks: use .pam";
}

// The format an output path names by its extension, or nullptr and why not.
const Format* OutputFormat(const std::filesystem::path& path, std::string& error) {
  const std::string extension = Lower(path.extension().string());
  for (const Format* format : FORMATS) {
    for (const char* e : format->extensions) {
      if (!e || extension != e)
        continue;
      if (!Available(*format)) {
        error = Unavailable(*format);
        return nullptr;
      }
      return format;
    }
  }
  error = "unknown image type '" + extension + "' (the types written are " + WrittenExtensions() +
          ")";
  return nullptr;
}

// Empty when the format holds `bits`, otherwise why not and what does.
std::string CheckBits(const Format& format, unsigned bits) {
  if (format.bits & bits)
    return {};
  const std::string depth = bits == F32 ? "32-bit float" : std::to_string(BitCount(bits)) + " bits";
  std::string held, depths;
  for (const unsigned b : {B8, B16, F32}) {
    if (format.bits & b) {
      held += (held.empty() ? "" : " and ") +
              (b == F32 ? std::string("float") : std::to_string(BitCount(b)) + " bits");
      depths += (depths.empty() ? "" : " or ") + std::to_string(BitCount(b));
    }
  }
  return std::string(format.name) + " holds " + held + " per channel, not " + depth +
         " (" + Mention(Setting::DEPTH) + " " + std::to_string(BitCount(bits)) + "): " +
         Mention(Setting::DEPTH) + " " + depths + " writes it; the types that hold " + depth +
         " are " + WrittenExtensions(bits, true);
}

WriteResult WriteAs(const Format& format, const pixels::ConstView& view,
                    const std::filesystem::path& path, int bits, const WriteOptions& options) {
  if (!format.codec.encode)
    return {Named(path, Unavailable(format))};
  const std::string error = WriteFileAtomically(
      path, [&](ByteSink& sink) { return format.codec.encode(view, bits, options, sink); },
      options.seams);
  return {error.empty() ? error : Named(path, error)};
}

// The format of the file and its header's shape, once the preflight has
// passed; the format's index in FORMATS, or the problem. A file that no
// signature tells is a Targa if its name says so.
std::string Check(ByteSource& file, const std::string& name, const ReadOptions& options,
                  const MemoryBudget& budget, int& format, ImageShape& shape) {
  if (file.Size() == 0)
    return "empty file";
  // The signatures are in the first bytes; Targa's, in the last.
  std::byte start[16] = {}, last[TARGA_END_BYTES] = {};
  const std::span<const std::byte> signature(start, ReadFully(file, 0, start));
  const std::span<const std::byte> end(
      last, file.Size() < TARGA_END_BYTES ? 0 : ReadFully(file, file.Size() - TARGA_END_BYTES, last));
  if (!file.Failure().empty())
    return file.Failure();
  const auto* const* found =
      std::find_if(std::begin(FORMATS), std::end(FORMATS), [&](const Format* f) {
        return f->matches(f == &TARGA ? end : signature);
      });
  if (found == std::end(FORMATS) &&
      Lower(std::filesystem::path(name).extension().string()) == TARGA.extensions[0])
    found = std::find(std::begin(FORMATS), std::end(FORMATS), &TARGA);
  if (found == std::end(FORMATS))
    return "not an image file of a type read here (" + ReadNames() + ")";
  if (!Available(**found))
    return Unavailable(**found);
  format = static_cast<int>(found - std::begin(FORMATS));
  std::string error = (*found)->codec.preflight(file, options, budget, shape);
  // A read that failed is the cause of whatever the preflight made of it.
  return file.Failure().empty() ? error : file.Failure();
}

// The file decoded at `depth`; a read's failure is the cause of whatever the
// decoder made of it.
std::string Decode(const Format& format, ByteSource& file, const std::string& name,
                   const ReadOptions& options, pixels::Depth depth, Image& out) {
  std::string error = format.codec.decode(file, name, options, depth, out);
  return error.empty() || file.Failure().empty() ? error : file.Failure();
}

ReadResult Failed(const std::filesystem::path& path, const std::string& error) {
  return {{}, NamedRead(path, error)};
}

}  // namespace

OpenedImage OpenImage(const std::filesystem::path& path, const MemoryBudget& budget,
                      const ReadOptions& options) {
  OpenedImage opened;
  opened.path = path;
  opened.options = options;
  std::string error;
  opened.file = InputFile::Open(path, error);
  if (opened.file)
    error = Check(*opened.file, path.string(), options, budget, opened.format, opened.shape);
  if (!error.empty()) {
    opened.file = nullptr;
    opened.error = NamedRead(path, error);
  }
  return opened;
}

ReadResult DecodeImage(OpenedImage& file, pixels::Depth depth) {
  if (!file.ok())
    return {{}, file.error};
  const std::unique_ptr<ByteSource> source = std::move(file.file);
  ReadResult result;
  const std::string error =
      Decode(*FORMATS[file.format], *source, file.path.string(), file.options, depth,
             result.image);
  return error.empty() ? std::move(result) : Failed(file.path, error);
}

ReadResult DecodeImage(std::span<const std::byte> file, const std::string& name,
                       const MemoryBudget& budget, std::optional<pixels::Depth> depth,
                       const ReadOptions& options) {
  MemorySource source(file);
  int format = -1;
  ImageShape shape;
  std::string error = Check(source, name, options, budget, format, shape);
  ReadResult result;
  if (error.empty())
    error = Decode(*FORMATS[format], source, name, options, depth.value_or(shape.depth),
                   result.image);
  return error.empty() ? std::move(result) : Failed(name, error);
}

ReadResult ReadImage(const std::filesystem::path& path, const MemoryBudget& budget,
                     const ReadOptions& options) {
  OpenedImage file = OpenImage(path, budget, options);
  return DecodeImage(file, file.shape.depth);
}

WriteResult WritePam(const pixels::ConstView& view, const std::filesystem::path& path, int bits) {
  return WriteAs(PAM, view, path, bits, {});
}

WriteResult WritePng(const pixels::ConstView& view, const std::filesystem::path& path, int bits,
                     const WriteOptions& options) {
  return WriteAs(PNG, view, path, bits, options);
}

WriteResult WriteExr(const pixels::ConstView& view, const std::filesystem::path& path,
                     const WriteOptions& options) {
  return WriteAs(EXR, view, path, 32, options);
}

WriteResult WriteImage(const pixels::ConstView& view, const std::filesystem::path& path,
                       const WriteOptions& options) {
  std::string error;
  const Format* format = OutputFormat(path, error);
  if (format)
    error = CheckBits(*format, BitsOf(view.depth));
  if (!error.empty())
    return {Named(path, error)};
  return WriteAs(*format, view, path, BitCount(BitsOf(view.depth)), options);
}

WriteResult WriteImageToStream(const pixels::ConstView& view, const std::string& extension,
                               std::ostream& out, const WriteOptions& options) {
  const std::filesystem::path name = "standard output" + extension;
  std::string error;
  const Format* format = OutputFormat(name, error);
  if (format)
    error = CheckBits(*format, BitsOf(view.depth));
  if (!error.empty())
    return {"standard output: " + error};
  MemorySink sink;
  error = format->codec.encode(view, BitCount(BitsOf(view.depth)), options, sink);
  if (!error.empty())
    return {"standard output: " + error};
  // A stream says only that it failed; the system's error number, left by
  // the write under the process's standard output, says why.
  errno = 0;
  out.write(reinterpret_cast<const char*>(sink.bytes().data()),
            static_cast<std::streamsize>(sink.bytes().size()));
  out.flush();
  const int cause = errno;
  if (out)
    return {};
  return {"standard output: cannot write" +
          (cause ? ": " + std::generic_category().message(cause) : std::string())};
}

WriteResult WriteImageForDisplay(const pixels::ConstView& view, const std::filesystem::path& path,
                                 const WriteOptions& options) {
  std::string error;
  const Format* format = OutputFormat(path, error);
  if (!format)
    return {Named(path, error)};
  unsigned bits = BitsOf(view.depth);
  while (!(format->bits & bits) && bits > B8)
    bits >>= 1;
  if (!(format->bits & bits))
    return {Named(path, CheckBits(*format, BitsOf(view.depth)))};
  return WriteAs(*format, view, path, BitCount(bits), options);
}

std::string CheckOutputType(const std::filesystem::path& path, std::optional<pixels::Depth> depth) {
  std::string error;
  const Format* format = OutputFormat(path, error);
  if (format && depth)
    error = CheckBits(*format, BitsOf(*depth));
  return error;
}

const char* IntegerImageExtension() {
  return HAS_LIBRARIES ? PNG.extensions[0] : PAM.extensions[0];
}

std::string ImageTypesRead() {
  return ReadNames();
}

}  // namespace simhost::image
