// The options of `simhost render` and `simhost sheet`: the struct with its
// defaults, their registration with CLI11 (whose --help shows them), and
// the parsing of the texts CLI11 does not parse itself. Every check of a
// flag's text is here, so that bad input fails before anything is loaded.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <thread>

#include "HostApi.h"
#include "simhost/image/WriteOptions.h"
#include "simhost/pixels/Pixels.h"

#include "simhost/cli/Console.h"

namespace CLI {
class App;
}

namespace simhost::cli {

struct RenderOptions {
  std::string effect;                // the effect module (required)
  std::string layer;                 // the effect's own layer: PAM, PNG or OpenEXR (required)
  std::string top;                   // "Top Layer"; empty: the effect's own layer
  std::string mode = "In front";     // a menu name (any case) or an entry number
  double opacity = 100.0;            // percent, 0..100
  std::string rgb_only = "on";       // on | off (CLI11 makes any switch text one of them)
  int depth = 8;                     // the project's bits per channel: 8, 16 or 32 (float)
  std::string downsample = "1";      // X[,Y]: divide the resolution by X across and Y down
  std::string par = "1/1";           // the effect layer's pixel aspect ratio, N/D
  std::string top_par = "1/1";       // the top layer's pixel aspect ratio, N/D
  std::string region;                // L,T,R,B requested; empty: everything the effect produces
  int frames = 0;                    // 0: one image; N: a sequence of N frames
  std::optional<double> opacity_to;  // the sequence's last opacity (default: --opacity)
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  int png_compression = image::DEFAULT_PNG_COMPRESSION;  // zlib's level for PNG outputs, 0..9
  bool timing = false;            // print the time spent in the host's pixel services
  std::string max_memory = "4G";  // the run's memory budget for pixels: bytes, or K, M, G
  std::string output;             // out.pam | out.png | out.exr; the sheet's folder
};

// The options as the host uses them.
struct RenderSettings {
  pixels::Depth depth = pixels::Depth::U8;
  bool rgb_only = true;
  PF_RationalScale downsample_x{1, 1};
  PF_RationalScale downsample_y{1, 1};
  PF_RationalScale par{1, 1};
  PF_RationalScale top_par{1, 1};
  std::optional<PF_LRect> region;
  uint64_t max_memory = 0;  // bytes
};

enum class OptionSet { RENDER, SHEET };

// Registers the options on `command`; the sheet takes all but --mode,
// --frames and --opacity-to, and -o names its folder.
void AddRenderOptions(CLI::App& command, RenderOptions& options, OptionSet set);

// Adds a subcommand taking these options that, when it runs, puts the
// status `run` returns (printing on the console's streams) into the
// console; returns the subcommand.
using RunFn = int (*)(const RenderOptions& options, std::ostream& out, std::ostream& err);
CLI::App* AddCompositionCommand(CLI::App& app, const std::string& name,
                                const std::string& description, OptionSet set, RunFn run,
                                Console& console);

// Valid texts (CLI11 has checked them all); the parsers below give the error.
RenderSettings Interpret(const RenderOptions& options);

// Each returns the value, or nothing and the reason in `error`.
std::optional<PF_RationalScale> ParseRatio(const std::string& text, std::string& error);
// on/off, true/false, 1/0, in any case, spaces around ignored.
std::optional<bool> ParseSwitch(const std::string& text, std::string& error);
std::optional<PF_LRect> ParseRegion(const std::string& text, std::string& error);
std::optional<std::pair<PF_RationalScale, PF_RationalScale>> ParseDownsample(
    const std::string& text, std::string& error);

// An error naming `path` when it is a folder where a file was wanted; empty otherwise.
std::string CheckNotAFolder(const std::filesystem::path& path);

}  // namespace simhost::cli
