// "-" as a file name: standard input for --layer or --top, standard output
// for -o, as in ImageMagick, libvips and ffmpeg.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "simhost/cli/Failure.h"
#include "simhost/cli/RenderOptions.h"
#include "simhost/image/Image.h"

namespace simhost::cli {

inline constexpr const char* STANDARD_STREAM = "-";
bool IsStandardStream(const std::string& name);

// A terminal is no image: "-" for --layer or --top with standard input a
// terminal, or for -o with standard output one, is refused before anything
// is read (as gzip refuses), rather than waiting for typed lines or
// printing binary on the screen. Only the process's own streams (std::cin,
// std::cout) can be terminals.
std::optional<Failure> RefuseTerminals(const RenderOptions& options, const std::istream& in,
                                       const std::ostream& out);

// The image --layer or --top names as "-", read whole from `in` into
// options.standard_input: PAM, PNG or OpenEXR, told by its bytes, checked
// against the memory budget (no more bytes than it either). Nothing to do
// when neither is "-"; a failure when both are, or when the bytes are no
// image this build reads.
std::optional<Failure> ReadStandardInput(RenderOptions& options, std::istream& in);

// The output image written to `out` in --output-format's format (PAM when
// none is given).
std::optional<Failure> WriteStandardOutput(const image::Image& image, const RenderOptions& options,
                                           std::ostream& out);

}  // namespace simhost::cli
