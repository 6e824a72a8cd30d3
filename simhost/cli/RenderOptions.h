// The options of `simhost render` and `simhost sheet`: the struct with its
// defaults, their registration with CLI11 (whose --help shows them), and
// the parsing of the texts CLI11 does not parse itself, each read once into
// its typed value. Every check of a flag's text is here, so that bad input
// fails before anything is loaded.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "HostApi.h"
#include "simhost/Composition.h"
#include "simhost/FrameSequence.h"
#include "simhost/Timeline.h"
#include "simhost/image/MemoryBudget.h"
#include "simhost/image/WriteOptions.h"
#include "simhost/pixels/Pixels.h"

#include "simhost/cli/Console.h"

namespace CLI {
class App;
}

namespace simhost::cli {

// Every option read once, as CLI11 parses it, into its value; defaults are
// the help's.
struct RenderOptions {
  std::string effect;  // the effect module (required)
  std::string layer;   // the effect's own layer, an image file (required); "-": stdin
  std::string top;     // "Top Layer"; empty: the effect's own layer; "-": standard input
  std::optional<FrameSequence> layer_frames;  // --layer's frames when it names a sequence
  std::optional<FrameSequence> top_frames;    // --top's likewise
  std::string layer_channels;     // the OpenEXR layer of --layer to read; empty: the only one
  std::string top_channels;       // the same of --top
  std::string mode = "In front";  // a menu name (any case) or an entry number, trimmed
  double opacity = 100.0;         // percent, 0..100
  bool rgb_only = true;
  // The project's; none: from the layers' files (image::ChooseDepth).
  std::optional<pixels::Depth> depth;
  PF_RationalScale downsample_x{1, 1};      // 1/X across
  PF_RationalScale downsample_y{1, 1};      // 1/Y down
  PF_RationalScale par{1, 1};               // the effect layer's pixel aspect ratio
  PF_RationalScale top_par{1, 1};           // the top layer's
  std::optional<PF_LRect> region;           // requested; none: as --bbox says
  CompositionSettings::Bbox bbox = CompositionSettings::Bbox::LAYER;
  int frames = 0;                           // 0: one image; N: a sequence of N frames
  std::optional<int64_t> first_frame;       // the first of --frames (default 1)
  std::optional<FrameList> frame_range;     // the composition's frames to render; none: all
  int64_t top_offset = 0;                   // top frame n − K at composition frame n
  std::optional<double> opacity_to;         // the composition's last opacity (default: --opacity)
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  int png_compression = image::DEFAULT_PNG_COMPRESSION;  // zlib's level for PNG outputs, 0..9
  bool timing = false;  // print the time spent in the host's pixel services
  uint64_t max_memory = image::DEFAULT_MAX_MEMORY;  // the run's memory budget for pixels, bytes
  std::string output;  // the output image, its type by extension; the sheet's folder; "-": stdout
  std::string output_format;  // pam | png | exr, for standard output; empty: pam
  // The output's samples (-d); none: its effect layer's where the type is
  // written with them, else those of the depth (image::ChooseOutputSamples).
  std::optional<image::SampleType> data_type;
  std::string compression;    // OpenEXR's or TIFF's; empty: the effect layer's, else zip
  bool quiet = false;         // print nothing but errors
  bool json = false;          // print one JSON object a line
  // The bytes read from standard input for the --layer or --top given as "-".
  std::shared_ptr<const std::vector<std::byte>> standard_input;
};

// The composition the options describe.
CompositionSettings CompositionOf(const RenderOptions& options);

enum class OptionSet { RENDER, SHEET };

// Registers the options on `command`; the sheet takes all but --mode,
// --frames, --first-frame, --opacity-to, --frame-range and --top-offset,
// its --layer and --top are stills, and -o names its folder.
void AddRenderOptions(CLI::App& command, RenderOptions& options, OptionSet set);

// Adds a subcommand taking these options that, when it runs, puts the
// status `run` returns (printing on the console's streams) into the
// console; returns the subcommand.
using RunFn = int (*)(RenderOptions& options, Console& console);
CLI::App* AddCompositionCommand(CLI::App& app, const std::string& name,
                                const std::string& description, OptionSet set, RunFn run,
                                Console& console);

// Each returns the value, or nothing and the reason in `error`.
std::optional<PF_RationalScale> ParseRatio(const std::string& text, std::string& error);
// on/off, true/false, 1/0, in any case, spaces around ignored.
std::optional<bool> ParseSwitch(const std::string& text, std::string& error);
std::optional<PF_LRect> ParseRegion(const std::string& text, std::string& error);
std::optional<std::pair<PF_RationalScale, PF_RationalScale>> ParseDownsample(
    const std::string& text, std::string& error);

// "2/1"; the downsampling as --downsample takes it: "2", "2,3".
std::string RatioText(const PF_RationalScale& ratio);
std::string DownsampleText(const PF_RationalScale& x, const PF_RationalScale& y);

// An error naming `path` when it is a folder where a file was wanted; empty otherwise.
std::string CheckNotAFolder(const std::filesystem::path& path);

}  // namespace simhost::cli
