#include "simhost/cli/StandardStreams.h"

#include <iostream>
#include <memory>
#include <vector>

#include "simhost/cli/Terminal.h"

namespace simhost::cli {

bool IsStandardStream(const std::string& name) {
  return name == STANDARD_STREAM;
}

std::optional<Failure> RefuseTerminals(const RenderOptions& options, const std::istream& in,
                                       const std::ostream& out) {
  const bool input = IsStandardStream(options.layer) || IsStandardStream(options.top);
  if (input && &in == &std::cin && IsTerminal(stdin))
    return Failure{EXIT_BAD_INPUT,
                   std::string(IsStandardStream(options.layer) ? "--layer" : "--top") +
                       " -: standard input is a terminal, not an image; give the image by a "
                       "pipe (< FILE) or by its name"};
  if (IsStandardStream(options.output) && &out == &std::cout && IsTerminal(stdout))
    return Failure{EXIT_BAD_INPUT,
                   "-o -: standard output is a terminal; send the image to a pipe or a file "
                   "(> FILE), or name the file (-o FILE)"};
  return std::nullopt;
}

std::optional<Failure> ReadStandardInput(RenderOptions& options, std::istream& in) {
  const bool layer = IsStandardStream(options.layer);
  const bool top = IsStandardStream(options.top);
  if (!layer && !top)
    return std::nullopt;
  if (layer && top)
    return Failure{EXIT_BAD_INPUT,
                   "--layer and --top are both standard input (-); it holds one image"};
  const std::string flag = layer ? "--layer" : "--top";
  std::vector<std::byte> bytes;
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    const auto got = static_cast<std::size_t>(in.gcount());
    if (bytes.size() + got > options.max_memory)
      return Failure{EXIT_BAD_INPUT, flag + ": standard input: more bytes than the memory budget (" +
                                         std::to_string(options.max_memory) +
                                         " bytes, --max-memory)"};
    const auto* from = reinterpret_cast<const std::byte*>(chunk);
    bytes.insert(bytes.end(), from, from + got);
  }
  if (bytes.empty())
    return Failure{EXIT_BAD_INPUT, flag + ": standard input is empty"};
  options.standard_input = std::make_shared<const std::vector<std::byte>>(std::move(bytes));
  return std::nullopt;
}

}  // namespace simhost::cli
