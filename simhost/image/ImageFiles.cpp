/*
 * Reads and writes images through one table, FORMATS, whose entries tie a signature test,
 * extensions, codec functions and permitted samples together. Reading has two stages: Check picks
 * the format and runs its preflight against the memory budget, then Decode fills the image;
 * OpenImage keeps the file open in between, so a caller can settle the depth from the header
 * first. Writing picks the format by extension, settles and checks the sample type and
 * compression, then encodes to an atomically replaced file, or to memory for a stream. Problems
 * travel as strings, where empty means success.
 */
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

// bits: those of options.samples, which the format is written with (8, 10,
// 12, 16 or 32; 16 for half).
using Encoder = std::string (*)(const pixels::ConstView& view, int bits,
                                const WriteOptions& options, ByteSink& sink);
using Decoder = std::string (*)(ByteSource& file, const std::string& name,
                                const ReadOptions& options, pixels::Depth depth, Image& out);
using Preflight = std::string (*)(ByteSource& file, const ReadOptions& options,
                                  const MemoryBudget& budget, ImageShape& shape);

// Available looks at `decode` alone to tell whether the build has the format, so a codec that can
// read must set it. `encode` may be null beside a working decoder, as for PGM/PPM, and has to be
// tested separately before writing.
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
// Takes a single flag, not a set: B8 gives 8 and B16 gives 16, but B8 | B16 would fall through to
// 32. CheckBits therefore walks a format's set one flag at a time.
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
constexpr Codec JPEG_CODEC{
    [](ByteSource& file, const ReadOptions&, const MemoryBudget& budget, ImageShape& shape) {
      return PreflightJpeg(file, budget, shape);
    },
    [](ByteSource& file, const std::string&, const ReadOptions& options, pixels::Depth depth,
       Image& out) { return DecodeJpeg(file, depth, out, options.threads); },
    [](const pixels::ConstView& view, int, const WriteOptions& options, ByteSink& sink) {
      return EncodeJpeg(view, options, sink);
    }};
// F is a template argument, so the lambdas use it without capturing anything. That lets them
// convert to the plain function pointers Codec holds, which a lambda capturing a run-time value
// could not do.
template <Footage F>
constexpr Codec FOOTAGE_CODEC{
    [](ByteSource& file, const ReadOptions&, const MemoryBudget& budget, ImageShape& shape) {
      return PreflightFootage(F, file, budget, shape);
    },
    [](ByteSource& file, const std::string&, const ReadOptions& options, pixels::Depth depth,
       Image& out) { return DecodeFootage(F, file, depth, out, options.threads); },
    [](const pixels::ConstView& view, int bits, const WriteOptions& options, ByteSink& sink) {
      return EncodeFootage(F, view, bits, options, sink);
    }};
#else
// Without the libraries the codecs are empty but their formats stay in FORMATS. A PNG is then
// still recognised by signature or extension, and the message names the library it needs instead
// of calling the type unknown.
constexpr bool HAS_LIBRARIES = false;
constexpr Codec PNG_CODEC{}, EXR_CODEC{}, JPEG_CODEC{};
template <Footage F>
constexpr Codec FOOTAGE_CODEC{};
#endif

// The fields of an entry depend on each other. `samples` must run from shallowest to deepest,
// because SamplesFor takes the first that fits. Each depth in `bits` needs a sample type that
// keeps it, because SamplesWritten dereferences the result of SamplesFor once CheckBits has
// passed. A format with a codec that can be missing needs a `library`, since Unavailable puts it
// in its message.
struct Format {
  const char* name;
  const char* extensions[2];  // written as the first; read by name only where no signature tells
  const char* library;        // what the codec needs; nullptr: nothing
  bool (*matches)(std::span<const std::byte> file);
  Codec codec;
  unsigned bits;                              // the depths written at, by default
  std::span<const SampleType> samples;        // written with, shallowest first
  std::span<const char* const> compressions;  // to choose from; none: no choice
};

constexpr SampleType INTEGER_SAMPLES[] = {SampleType::UINT8, SampleType::UINT16};
constexpr SampleType EXR_SAMPLES[] = {SampleType::HALF, SampleType::FLOAT};
constexpr SampleType TIFF_SAMPLES[] = {SampleType::UINT8, SampleType::UINT16, SampleType::FLOAT};
constexpr SampleType DPX_SAMPLES[] = {SampleType::UINT8, SampleType::UINT10, SampleType::UINT12,
                                      SampleType::UINT16};
constexpr SampleType BYTE_SAMPLES[] = {SampleType::UINT8};
constexpr SampleType FLOAT_SAMPLES[] = {SampleType::FLOAT};

bool Holds(const Format& format, SampleType type) {
  return std::find(format.samples.begin(), format.samples.end(), type) != format.samples.end();
}

// The shallowest samples of the format that keep `depth`, or nothing.
std::optional<SampleType> SamplesFor(const Format& format, pixels::Depth depth) {
  for (const SampleType type : format.samples) {
    if (Keeps(type, depth))
      return type;
  }
  return std::nullopt;
}

std::string NetpbmPreflight(ByteSource& file, const ReadOptions&, const MemoryBudget& budget,
                            ImageShape& shape) {
  return PreflightPam(file, budget, shape);
}
std::string NetpbmDecode(ByteSource& file, const std::string&, const ReadOptions&,
                         pixels::Depth depth, Image& out) {
  return DecodePam(file, depth, out);
}

// PAM's codec is filled in outside the library switch, so it works in each build; this is why
// Unavailable can suggest .pam.
constexpr Format PAM{"PAM",
                     {".pam", nullptr},
                     nullptr,
                     IsPam,
                     {NetpbmPreflight, NetpbmDecode,
                      [](const pixels::ConstView& view, int bits, const WriteOptions&,
                         ByteSink& sink) { return EncodePam(view, bits, sink); }},
                     B8 | B16,
                     INTEGER_SAMPLES,
                     {}};
constexpr Format PNM{"PGM/PPM",
                     {nullptr, nullptr},
                     nullptr,
                     IsPnm,
                     {NetpbmPreflight, NetpbmDecode, nullptr},
                     NONE,
                     {},
                     {}};
constexpr Format PNG{"PNG",     {".png", nullptr}, "libpng",        IsPng,
                     PNG_CODEC, B8 | B16,          INTEGER_SAMPLES, {}};
constexpr Format EXR{"OpenEXR", {".exr", nullptr}, "the OpenEXR library", IsExr,
                     EXR_CODEC, B8 | B16 | F32,    EXR_SAMPLES,           EXR_COMPRESSIONS};
constexpr const char* OIIO = "OpenImageIO";
constexpr Format TIFF{
    "TIFF",       {".tif", ".tiff"}, OIIO, IsTiff, FOOTAGE_CODEC<Footage::TIFF>, B8 | B16 | F32,
    TIFF_SAMPLES, TIFF_COMPRESSIONS};
constexpr Format JPEG{"JPEG", {".jpg", ".jpeg"}, OIIO, IsJpeg, JPEG_CODEC, B8, BYTE_SAMPLES, {}};
constexpr Format DPX{"DPX",    {".dpx", nullptr}, OIIO, IsDpx, FOOTAGE_CODEC<Footage::DPX>,
                     B8 | B16, DPX_SAMPLES,       {}};
constexpr Format TARGA{"Targa", {".tga", nullptr}, OIIO, IsTarga, FOOTAGE_CODEC<Footage::TARGA>,
                       B8,      BYTE_SAMPLES,      {}};
constexpr Format HDR{"Radiance HDR",
                     {".hdr", nullptr},
                     OIIO,
                     IsHdr,
                     FOOTAGE_CODEC<Footage::HDR>,
                     F32,
                     FLOAT_SAMPLES,
                     {}};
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
  // std::tolower is undefined for negative values other than EOF, and plain char may be signed, so
  // the characters are passed as unsigned char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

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
    // PGM/PPM drops out at this test: its `bits` are NONE, so no mask matches it.
    if (!Available(*format) || !(format->bits & bits))
      continue;
    for (const char* extension : format->extensions) {
      if (!extension)
        continue;
      list += list.empty() ? "" : ", ";
      list += named ? std::string(format->name) + " (" + extension + ")" : std::string(extension);
      // The named form shows one extension for each format, the plain form all of them: "TIFF
      // (.tif)" against ".tif, .tiff".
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
  // The extension is lowered first, so "A.PNG" matches ".png". A path without an extension gives
  // an empty string, which equals no entry and ends in the unknown type message. `error` is
  // written only when nullptr is returned, so callers may test either one.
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
  // Builds two wordings of the same set, one for what the format holds and one for the settings
  // that select it. For TIFF's three flags, `held` becomes "8 bits and 16 bits and float" and
  // `depths` "8 or 16 or 32".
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

// Empty when the format is written with `type`, otherwise why not and what is.
std::string CheckSamples(const Format& format, SampleType type) {
  if (Holds(format, type))
    return {};
  std::string held, holding;
  for (const SampleType t : format.samples)
    held += (held.empty() ? "" : ", ") + std::string(FactsOf(t).name);
  for (const Format* f : FORMATS) {
    // Formats that are read but not written are left out, as they would be no help to someone
    // choosing an output. PGM/PPM, which has no encoder, also has a null first extension that
    // could not be appended to the string.
    if (Available(*f) && f->codec.encode && Holds(*f, type))
      holding +=
          (holding.empty() ? "" : ", ") + std::string(f->name) + " (" + f->extensions[0] + ")";
  }
  return std::string(format.name) + " is written as " + held + ", not " + FactsOf(type).name +
         (holding.empty()
              ? std::string()
              : ": the types written as " + std::string(FactsOf(type).name) + " are " + holding);
}

// Empty when the format is written with `compression` (any name, for a
// format without a choice, when empty), otherwise why not.
std::string CheckCompression(const Format& format, const std::string& compression) {
  // An empty name means no choice was made and passes for each format, including those without
  // compressions. ChooseOutputSamples has to allow for this when it tests a layer's compression.
  if (compression.empty())
    return {};
  std::string names;
  for (const char* name : format.compressions)
    names += (names.empty() ? "" : ", ") + std::string(name);
  if (names.empty())
    return std::string(format.name) + " has no compression to choose here";
  const std::optional<OutputCompression> parsed = ParseCompression(compression);
  // The parsed name is compared, not the text as given, so a level after the name, as in dwaa:45,
  // does not stop it from matching the list.
  if (parsed && std::find_if(format.compressions.begin(), format.compressions.end(),
                             [&](const char* name) { return parsed->name == name; }) !=
                    format.compressions.end())
    return {};
  return std::string(format.name) + "'s compressions are " + names +
         (format.compressions.data() == EXR_COMPRESSIONS ? " (dwaa and dwab with a level: dwaa:45)"
                                                         : "") +
         ", not \"" + compression + "\"";
}

// The samples the format is written with: those the options name, or the
// shallowest that keep `depth`; empty, or why the format cannot.
std::string SamplesWritten(const Format& format, pixels::Depth depth, const WriteOptions& options,
                           SampleType& type) {
  // Samples named in the options win over the view's depth, which is not looked at here. A float
  // view with UINT8 requested for a TIFF passes, though precision is lost.
  if (options.samples) {
    type = *options.samples;
    return CheckSamples(format, type);
  }
  if (std::string error = CheckBits(format, BitsOf(depth)); !error.empty())
    return error;
  // SamplesFor must find something here: CheckBits has just passed, and the table is expected to
  // list samples for each depth in a format's `bits`.
  type = *SamplesFor(format, depth);
  return {};
}

// The common end of the writers that produce files. WritePam, WritePng and WriteExr come here
// without going through SamplesWritten, so the sample type is checked here even though WriteImage
// has done it already. `options` is a copy, because its `samples` is overwritten with the settled
// type for the encoder to see.
WriteResult WriteAs(const Format& format, const pixels::ConstView& view,
                    const std::filesystem::path& path, SampleType type, WriteOptions options) {
  if (!format.codec.encode)
    return {Named(path, Unavailable(format))};
  if (std::string error = CheckSamples(format, type); !error.empty())
    return {Named(path, error)};
  if (std::string error = CheckCompression(format, options.compression); !error.empty())
    return {Named(path, error)};
  options.samples = type;
  // The sink is the temporary output, and the encoder's returned problem goes back through
  // WriteFileAtomically. All checks come before this call, so a refused request does not begin a
  // write.
  const std::string error = WriteFileAtomically(
      path, [&](ByteSink& sink) { return format.codec.encode(view, FactsOf(type).bits, options, sink); },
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
  // ReadFully's count sets the length of the span, so a 5-byte file offers 5 bytes to the
  // signature tests and not the zero padding behind them.
  const std::span<const std::byte> signature(start, ReadFully(file, 0, start));
  // The size is tested first because the subtraction is unsigned: a file shorter than
  // TARGA_END_BYTES would wrap round to a huge offset. Such a file gets an empty span instead.
  const std::span<const std::byte> end(
      last, file.Size() < TARGA_END_BYTES ? 0 : ReadFully(file, file.Size() - TARGA_END_BYTES, last));
  // Tested before any matching, or a disk error would be reported as an unknown type of image.
  if (!file.Failure().empty())
    return file.Failure();
  const auto* const* found =
      std::find_if(std::begin(FORMATS), std::end(FORMATS), [&](const Format* f) {
        return f->matches(f == &TARGA ? end : signature);
      });
  // The name is consulted only after each signature has failed, so a PNG called "a.tga" is still
  // read as PNG. A file with no known signature called "A.TGA" is taken as Targa.
  if (found == std::end(FORMATS) &&
      Lower(std::filesystem::path(name).extension().string()) == TARGA.extensions[0])
    found = std::find(std::begin(FORMATS), std::end(FORMATS), &TARGA);
  if (found == std::end(FORMATS))
    return "not an image file of a type read here (" + ReadNames() + ")";
  if (!Available(**found))
    return Unavailable(**found);
  // The index is stored and not the pointer, since Format is private to this namespace while
  // OpenedImage has to carry the choice to DecodeImage.
  format = static_cast<int>(found - std::begin(FORMATS));
  std::string error = (*found)->codec.preflight(file, options, budget, shape);
  // Fills in the sample type for a preflight that left it unset, from the depth it reported: U8
  // gives UINT8, U16 gives UINT16 and float gives FLOAT.
  if (!shape.samples)
    shape.samples = shape.depth == pixels::Depth::U8    ? SampleType::UINT8
                    : shape.depth == pixels::Depth::U16 ? SampleType::UINT16
                                                        : SampleType::FLOAT;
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
  // On failure the file is closed at once and the message is stored with its path already in front
  // and its text escaped. DecodeImage passes that message on as it is; naming it again would
  // repeat the path.
  if (!error.empty()) {
    opened.file = nullptr;
    opened.error = NamedRead(path, error);
  }
  return opened;
}

ReadResult DecodeImage(OpenedImage& file, pixels::Depth depth) {
  if (!file.ok())
    return {{}, file.error};
  // The source moves out of `file`, so an OpenedImage can be decoded once, and the file closes
  // when this function returns, whether or not decoding worked.
  const std::unique_ptr<ByteSource> source = std::move(file.file);
  ReadResult result;
  const std::string error =
      Decode(*FORMATS[file.format], *source, file.path.string(), file.options, depth,
             result.image);
  // On failure the result is dropped whole, so an image the decoder had partly filled does not
  // reach the caller.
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
  // Decoding uses the caller's depth or, without one, the depth the preflight found. `format` is a
  // valid index only when Check returned no problem, so the test has to come first.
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

// The samples of `bits` (the first of them: integers for 16), or nothing.
std::optional<SampleType> SamplesOfBits(int bits) {
  for (const SampleFacts& facts : SAMPLE_TYPES) {
    if (facts.bits == bits)
      return facts.type;
  }
  return std::nullopt;
}

WriteResult WriteBits(const Format& format, const pixels::ConstView& view,
                      const std::filesystem::path& path, int bits, const WriteOptions& options) {
  // A count that no sample type has, such as 7, is refused here. A count that exists but that the
  // format does not list is left to CheckSamples in WriteAs: PNG lists only 8 and 16-bit integers.
  const std::optional<SampleType> type = SamplesOfBits(bits);
  if (!type)
    return {Named(path, std::to_string(bits) + " bits per channel")};
  return WriteAs(format, view, path, *type, options);
}

WriteResult WritePam(const pixels::ConstView& view, const std::filesystem::path& path, int bits) {
  return WriteBits(PAM, view, path, bits, {});
}

WriteResult WritePng(const pixels::ConstView& view, const std::filesystem::path& path, int bits,
                     const WriteOptions& options) {
  return WriteBits(PNG, view, path, bits, options);
}

WriteResult WriteExr(const pixels::ConstView& view, const std::filesystem::path& path,
                     const WriteOptions& options) {
  // Without requested samples this writes full floats whatever the view's depth, whereas
  // WriteImage takes the shallowest samples that keep that depth.
  return WriteAs(EXR, view, path, options.samples.value_or(SampleType::FLOAT), options);
}

WriteResult WriteImage(const pixels::ConstView& view, const std::filesystem::path& path,
                       const WriteOptions& options) {
  std::string error;
  const Format* format = OutputFormat(path, error);
  SampleType type = SampleType::UINT8;
  if (format)
    error = SamplesWritten(*format, view.depth, options, type);
  // A null `format` comes with a message from OutputFormat, so this return also guards the
  // dereference below.
  if (!error.empty())
    return {Named(path, error)};
  return WriteAs(*format, view, path, type, options);
}

WriteResult WriteImageToStream(const pixels::ConstView& view, const std::string& extension,
                               std::ostream& out, const WriteOptions& options) {
  // A made-up path that lets OutputFormat do the lookup: with ".png" it is "standard output.png",
  // whose extension is ".png". It is not opened.
  const std::filesystem::path name = "standard output" + extension;
  std::string error;
  const Format* format = OutputFormat(name, error);
  SampleType type = SampleType::UINT8;
  if (format)
    error = SamplesWritten(*format, view.depth, options, type);
  if (!error.empty())
    return {"standard output: " + error};
  // WriteAs is bypassed on this route, so its compression check is made here.
  if (error = CheckCompression(*format, options.compression); !error.empty())
    return {"standard output: " + error};
  WriteOptions written = options;
  written.samples = type;
  // The whole file is encoded in memory first, so an encoder that fails part way puts nothing on
  // the stream.
  MemorySink sink;
  error = format->codec.encode(view, FactsOf(type).bits, written, sink);
  if (!error.empty())
    return {"standard output: " + error};
  // A stream says only that it failed; the system's error number, left by
  // the write under the process's standard output, says why.
  errno = 0;
  out.write(reinterpret_cast<const char*>(sink.bytes().data()),
            static_cast<std::streamsize>(sink.bytes().size()));
  // The write may only fill the stream's buffer, and a full disk or closed pipe then shows up at
  // the flush. errno is read straight afterwards, before another call can change it.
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
  // Steps down from the view's depth until the format has samples that keep it, accepting a loss
  // where WriteImage would refuse: a float view for .jpg ends as UINT8. It relies on the Depth
  // values rising from shallow to deep. Any samples in the options are overridden by the type
  // found.
  for (int d = static_cast<int>(view.depth); d >= 0; --d) {
    if (const auto type = SamplesFor(*format, static_cast<pixels::Depth>(d)))
      return WriteAs(*format, view, path, *type, options);
  }
  return {Named(path, CheckBits(*format, BitsOf(view.depth)))};
}

std::string CheckOutputType(const std::filesystem::path& path, std::optional<pixels::Depth> depth,
                            std::optional<SampleType> samples, const std::string& compression) {
  std::string error;
  const Format* format = OutputFormat(path, error);
  // Samples, when given, decide alone and the depth is ignored, the same precedence as in
  // SamplesWritten. With neither, only the extension and compression are checked.
  if (format && samples)
    error = CheckSamples(*format, *samples);
  else if (format && depth)
    error = CheckBits(*format, BitsOf(*depth));
  if (format && error.empty())
    error = CheckCompression(*format, compression);
  return error;
}

OutputSamples ChooseOutputSamples(const std::filesystem::path& path, pixels::Depth depth,
                                  const ImageShape& layer, std::optional<SampleType> samples,
                                  const std::string& compression) {
  std::string error;
  const Format* format = OutputFormat(path, error);
  OutputSamples chosen{samples.value_or(SampleType::UINT8), compression};
  // An output that cannot be written is not reported here: the caller gets its own values back,
  // with UINT8 where it named no samples. CheckOutputType gives the reason.
  if (!format)
    return chosen;
  if (!samples) {
    // A layer's own samples are kept only if the output format lists them and they belong to the
    // depth being written. UINT10 from a layer can stay UINT10 in .dpx, but .png does not list it,
    // so SamplesFor picks from the depth instead.
    const bool own =
        layer.samples && Holds(*format, *layer.samples) && FactsOf(*layer.samples).depth == depth;
    chosen.samples = own ? *layer.samples : SamplesFor(*format, depth).value_or(chosen.samples);
  }
  // Only an empty choice for a format that offers compressions is filled in; a given name is
  // returned unchecked. The layer's compression needs its own empty test because CheckCompression
  // accepts an empty name, which would otherwise be chosen over "zip".
  if (compression.empty() && !format->compressions.empty())
    chosen.compression =
        CheckCompression(*format, layer.compression).empty() && !layer.compression.empty()
            ? layer.compression
            : "zip";
  return chosen;
}

DepthChoice ChooseDepth(std::span<const ImageShape> layers, const std::filesystem::path& output,
                        std::optional<pixels::Depth> given) {
  // Becomes the deepest depth among the layers, by their sample type where known. With no layers
  // it stays at 8 bits.
  pixels::Depth want = pixels::Depth::U8;
  for (const ImageShape& layer : layers) {
    const pixels::Depth own = layer.samples ? FactsOf(*layer.samples).depth : layer.depth;
    want = std::max(want, own);
  }
  std::string error;
  const Format* format = output.empty() ? nullptr : OutputFormat(output, error);
  // With no output, or one whose type is not written, `format` is null and each depth counts as
  // held; the message in `error` is not passed on.
  auto holds = [&](pixels::Depth d) { return !format || (format->bits & BitsOf(d)); };
  // A given depth is taken as it is, even if the output type does not hold it; the search below
  // runs only when none was given.
  DepthChoice choice{given.value_or(want), {}};
  // The deepest the type holds up to the layers' depth, else the shallowest
  // above it (Radiance HDR holds only float).
  if (!given && !holds(want)) {
    std::optional<pixels::Depth> below, above;
    // Assumes DEPTHS runs from shallow to deep: `below` is overwritten until the deepest one under
    // `want` remains, while `above` keeps the first it meets. A 16-bit layer for .jpg ends at 8
    // bits; an 8-bit layer for .hdr has nothing below and goes up to float.
    for (const pixels::DepthFacts& facts : pixels::DEPTHS) {
      if (holds(facts.depth) && facts.depth < want)
        below = facts.depth;
      if (holds(facts.depth) && facts.depth > want && !above)
        above = facts.depth;
    }
    choice.depth = below.value_or(above.value_or(want));
  }
  // Nothing is lost at this depth or a deeper one, so the note stays empty.
  if (choice.depth >= want)
    return choice;
  const int bits = pixels::FactsOf(want).bits;
  const std::string samples = want == pixels::Depth::F32 ? "float" : std::to_string(bits) + "-bit";
  std::string keep = Mention(Setting::DEPTH) + " " + std::to_string(bits);
  // Raising the depth alone does not help when the output type cannot hold it, so the advice also
  // lists types that can. For a 16-bit layer and .jpg these include PNG (.png) and PAM (.pam).
  if (!holds(want))
    keep += " with an output of " + WrittenExtensions(BitsOf(want), true);
  choice.note =
      "a layer's " + samples + " samples are cut to " +
      std::to_string(pixels::FactsOf(choice.depth).bits) + " bits" +
      (format && !holds(want) ? std::string(" (") + format->name + " holds no " + samples + ")"
                              : std::string()) +
      "; " + keep + " keeps them";
  return choice;
}

// Both candidates hold 8 and 16 bits, so callers can use the extension for either integer depth in
// either build.
const char* IntegerImageExtension() {
  return HAS_LIBRARIES ? PNG.extensions[0] : PAM.extensions[0];
}

std::string ImageTypesRead() {
  return ReadNames();
}

}  // namespace simhost::image
