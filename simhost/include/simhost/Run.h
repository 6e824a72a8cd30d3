// A whole run of the simulated host, in one call: the frames planned, every
// output checked before any pixel is read, the effect loaded and the mode
// resolved before any layer is read, the layers read, the frames rendered
// on workers and written as each is done. A program gives it typed
// settings and prints the events it hears; tests call it directly.
//
//   simhost::RenderRun run;
//   run.composition.effect = "Composite.so";
//   run.composition.layer = {std::filesystem::path("plate.%04d.exr")};  // FindFrames
//   run.output.path = "comp.%04d.exr";
//   simhost::RunOutcome outcome = simhost::Run(run, [](const simhost::RunEvent& e) { ... });
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "HostApi.h"
#include "simhost/Composition.h"
#include "simhost/Error.h"
#include "simhost/Timeline.h"
#include "simhost/image/Samples.h"
#include "simhost/image/WriteOptions.h"

namespace simhost {

// The entry of the effect's "Transfer Mode" menu (as the host keeps it:
// entry n at n - 1, "(-" for a separator) that the run composites with;
// nothing, with `error` (its setting MODE), when the mode named is none.
using ChooseEntry =
    std::function<std::optional<A_long>(const std::vector<std::string>& menu, Error& error)>;
// Chooses entry `n` of any menu that has it.
ChooseEntry EntryNumber(A_long n);

// Where a render's images go.
struct OutputSettings {
  // An image file, its type by extension; a frame pattern (comp.%04d.exr)
  // for a sequence, or a name to be numbered (NumberedOutput). Empty with a
  // stream.
  std::filesystem::path path;
  // Set: the one image is written here instead, in `stream_format`.
  std::ostream* stream = nullptr;
  std::string stream_format = "pam";  // pam, png or exr
  // The samples and the compression written; nothing, empty: the effect
  // layer's own where the type is written with them, else what keeps the
  // run's depth (image::ChooseOutputSamples).
  std::optional<image::SampleType> samples;
  std::string compression;
  int png_compression = image::DEFAULT_PNG_COMPRESSION;
  image::WriteSeams seams;  // a test's
};

// A render: one image, or a sequence of the composition's frames.
struct RenderRun {
  // The layers (a FrameSequence source for a sequence), depth,
  // downsampling, region, RGB Only, budget and threads. Its timeline is the
  // run's plan: whatever it holds is replaced.
  CompositionSettings composition;
  ChooseEntry entry = EntryNumber(3);
  double opacity = 100.0;             // percent, the composition's first frame's
  std::optional<double> opacity_to;   // the last frame's; animated linearly over the composition
  std::optional<int64_t> frames;      // a still effect layer's composition: this many frames
  std::optional<int64_t> first_frame; // from this one
  std::optional<FrameList> frame_range;  // the frames rendered; none: all
  OutputSettings output;
};

// The files and entries of a sheet, for the program to lay out its page.
struct SheetEntry {
  A_long number = 0;  // in the menu, from 1
  std::string name;   // "(-" for a separator
  bool separator = false;
  std::string file;       // the entry's full-size image, in the sheet's folder
  std::string thumbnail;  // the image the page shows, likewise
  std::optional<PF_TransferMode> host_mode;  // none: the effect composited nothing
  bool rgb_only_ignored = false;            // the effect greys "RGB Only" out for it
  std::vector<A_long> same_pixels_as;  // the other entries whose image has the same pixels
};
struct SheetInput {
  Setting layer = Setting::LAYER;  // LAYER or TOP
  std::string file;                // its copy, in the sheet's folder
};
struct SheetContents {
  pixels::Depth depth = pixels::Depth::U8;  // the run's, as chosen
  std::vector<SheetInput> inputs;
  std::vector<SheetEntry> entries;
};

// A sheet: every "Transfer Mode" entry rendered into a folder, at the run's
// depth in a type that holds it (OpenEXR in float), with a thumbnail of
// each as the page shows it (an 8-bit PNG), a copy of each input as a
// browser shows it, and a page. The folder is written
// whole, hidden, then put in place: it replaces an earlier sheet, and a
// folder holding any file a sheet does not write is refused.
struct SheetRun {
  CompositionSettings composition;  // one frame; its timeline is ignored
  double opacity = 100.0;
  std::filesystem::path folder;
  int png_compression = image::DEFAULT_PNG_COMPRESSION;
  image::WriteSeams seams;  // a test's
  std::string page_name = "index.html";
  int32_t thumbnail_width = 320;  // at most
  // The page's text, made from what was rendered.
  std::function<std::string(const SheetContents&)> page;
};

// What a run says as it goes, to its listener; one at a time, in order,
// from whichever thread the run is on.
namespace event {
struct Started {  // the frames are about to render
  std::size_t frames = 0;
  int threads = 0;  // the workers rendering them
};
struct DepthChosen {  // the layers are open
  pixels::Depth depth = pixels::Depth::U8;
  bool from_layers = false;  // chosen from their headers, not given
  std::string note;  // a layer cut to it, how to keep it; settings as Error's mentions
};
struct FrameStarted {
  int64_t frame = 0;  // the composition's
};
struct FrameWritten {
  int64_t frame = 0;
  std::string file;                  // the output's path, or "standard output"
  std::optional<double> opacity;     // in a sequence: the frame's
  const FrameResult* result = nullptr;  // its geometry, host mode and placement
};
struct FrameFailed {
  int64_t frame = 0;
  Error error;
};
struct Progress {
  int64_t frame = 0;  // the frame just ended
  bool written = false;
  std::size_t done = 0;    // frames ended, written or not
  std::size_t failed = 0;  // of those, not written
  std::size_t total = 0;
};
struct Note {
  std::string text;  // settings as Error's messages mention them
};
struct Warning {
  std::string text;  // likewise
};
struct Timing {
  std::chrono::steady_clock::duration pixel_time{};  // in fill, copy and transfer_rect
  std::size_t frames = 0;                             // the frames it adds up
};
struct SheetWritten {
  std::filesystem::path index;
  std::size_t inputs = 0;
  std::size_t entries = 0;
  std::size_t modes = 0;
  std::size_t separators = 0;
};
}  // namespace event

// How a run ended: its error, if any (a sequence's first failed frame,
// with the count of those that failed), and what it rendered.
struct RunOutcome {
  std::optional<Error> error;
  bool sequence = false;  // the outputs were named by frame
  std::size_t frames = 0;  // planned; 0 when the run stopped before rendering
  std::size_t failed = 0;
  int threads = 0;  // workers that rendered; 0 before rendering

  static RunOutcome Stopped(Error error) {
    RunOutcome outcome;
    outcome.error = std::move(error);
    return outcome;
  }
};

using RunEvent = std::variant<event::DepthChosen, event::Started, event::FrameStarted, event::FrameWritten, event::FrameFailed,
                              event::Progress, event::Note, event::Warning, event::Timing,
                              event::SheetWritten>;
using RunListener = std::function<void(const RunEvent&)>;

RunOutcome Run(const RenderRun& run, const RunListener& listen = {});
RunOutcome Run(const SheetRun& run, const RunListener& listen = {});

}  // namespace simhost
