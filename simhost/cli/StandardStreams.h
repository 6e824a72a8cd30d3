// "-" as a file name: standard input for --layer or --top, standard output
// for -o, as in ImageMagick, libvips and ffmpeg.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "simhost/cli/Failure.h"
#include "simhost/cli/RenderOptions.h"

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

// The bytes of the image --layer or --top names as "-", read whole from
// `in` into options.standard_input, no more of them than the memory budget;
// the run decodes them as it would a file. Nothing to do when neither is
// "-"; a failure when both are, or when standard input is empty.
std::optional<Failure> ReadStandardInput(RenderOptions& options, std::istream& in);

}  // namespace simhost::cli
