/*
 * Gives "-" its meaning as a file name and moves images through the standard streams. Input is
 * gathered whole in memory, under the run's memory budget, before it is decoded; output goes
 * straight to the stream given. Both directions report trouble as a Failure whose text starts with
 * the flag concerned, and return nothing on success.
 */
#include "simhost/cli/StandardStreams.h"

#include <istream>
#include <memory>
#include <vector>

#include "simhost/image/ImageFiles.h"

namespace simhost::cli {

bool IsStandardStream(const std::string& name) {
  return name == STANDARD_STREAM;
}

std::optional<Failure> ReadStandardInput(RenderOptions& options, std::istream& in) {
  const bool layer = IsStandardStream(options.layer);
  const bool top = IsStandardStream(options.top);
  if (!layer && !top)
    return std::nullopt;
  // A stream can be read through only once, so it cannot serve both layers.
  if (layer && top)
    return Failure{EXIT_BAD_INPUT,
                   "--layer and --top are both standard input (-); it holds one image"};
  const std::string flag = layer ? "--layer" : "--top";
  std::vector<std::byte> bytes;
  char chunk[1 << 16];
  // The last read usually falls short and fails, yet gcount still tells what arrived: 100000 bytes
  // come as 65536, then 34464, and the next read, with a count of 0, ends the loop.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    const auto got = static_cast<std::size_t>(in.gcount());
    // Checked before the chunk is added, so the buffer never holds more than the budget; exactly
    // the budget is accepted.
    if (bytes.size() + got > options.max_memory)
      return Failure{EXIT_BAD_INPUT, flag + ": standard input: more bytes than the memory budget (" +
                                         std::to_string(options.max_memory) +
                                         " bytes, --max-memory)"};
    const auto* from = reinterpret_cast<const std::byte*>(chunk);
    bytes.insert(bytes.end(), from, from + got);
  }
  if (bytes.empty())
    return Failure{EXIT_BAD_INPUT, flag + ": standard input is empty"};
  image::ReadResult read = image::DecodeImage(
      bytes, "standard input", {options.max_memory, options.depth.value_or(pixels::Depth::U8)},
      options.depth);
  if (!read.ok())
    return Failure{EXIT_BAD_INPUT, flag + ": " + read.error};
  options.standard_input = std::make_shared<const image::Image>(std::move(read.image));
  return std::nullopt;
}

std::optional<Failure> WriteStandardOutput(const image::Image& image, const RenderOptions& options,
                                           std::ostream& out) {
  // The writer picks the type by extension, hence the dot: "png" becomes ".png", and no format
  // becomes ".pam".
  const std::string extension = "." + (options.output_format.empty() ? "pam" : options.output_format);
  image::WriteOptions writing = image::PngWriteOptions(options.png_compression);
  writing.samples = options.data_type;
  writing.compression = options.compression;
  const image::WriteResult written =
      image::WriteImageToStream(image.AsView(), extension, out, writing);
  if (!written.ok())
    return Failure{EXIT_BAD_INPUT, "--output: " + written.error};
  return std::nullopt;
}

}  // namespace simhost::cli
