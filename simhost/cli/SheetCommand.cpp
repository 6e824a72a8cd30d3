/*
 * Registers the sheet subcommand and carries it out: the parsed options become a SheetRun, and
 * what Run returns becomes the exit status. The page is built in a callback, because the depth,
 * the file names and the matches between entries come from the SheetContents handed to it. One
 * Readout, made before anything can fail, takes early refusals, the run's events and its outcome
 * alike.
 */
#include "simhost/cli/SheetCommand.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "simhost/Run.h"
#include "simhost/cli/Help.h"
#include "simhost/cli/ModesCommand.h"
#include "simhost/cli/Readout.h"
#include "simhost/cli/Report.h"
#include "simhost/cli/SheetPage.h"
#include "simhost/cli/StandardStreams.h"
#include "simhost/pixels/Pixels.h"

namespace simhost::cli {
namespace {

// The page's view of the sheet: each input captioned with the file given,
// each entry with its host mode and rule.
std::string PageOf(const RenderOptions& o, const SheetContents& contents) {
  auto named = [](const std::string& file) {
    return IsStandardStream(file) ? std::string("standard input") : file;
  };
  std::vector<SheetImage> inputs;
  for (const SheetInput& input : contents.inputs) {
    const bool top = input.layer == Setting::TOP;
    // With no --top, the one layer plays both parts and its caption says so; otherwise each input
    // names its own file.
    inputs.push_back({input.file, top ? "\"Top Layer\": " + named(o.top)
                                  : o.top.empty()
                                      ? "The effect's layer, also the top layer: " + named(o.layer)
                                      : "The effect's layer (bottom): " + named(o.layer)});
  }
  std::vector<SheetEntry> entries;
  for (const simhost::SheetEntry& e : contents.entries) {
    // HostModeText takes a whole FrameResult, so an otherwise default one carries the mode to it.
    FrameResult shown;
    shown.host_mode = e.host_mode;
    std::vector<std::string> same_as;
    // Entry numbers count from 1 over the whole menu, separators included, so number 3 is
    // entries[2].
    for (const A_long other : e.same_pixels_as)
      same_as.push_back(contents.entries[static_cast<std::size_t>(other - 1)].name);
    // Filled by position, so the order must follow the declaration of SheetEntry; several
    // neighbours are strings, and swapping two would still compile.
    entries.push_back({e.number, e.name, e.separator, e.file, e.thumbnail, HostModeText(shown),
                       ModeRule(e.host_mode), e.rgb_only_ignored, same_as});
  }
  // The depth is the one in contents, since options.depth is empty when the user gave none.
  const SheetSettings settings{o.layer,        o.top,          o.opacity, contents.depth, o.rgb_only,
                               o.downsample_x, o.downsample_y, o.par,     o.top_par};
  return SheetHtml(settings, inputs, entries);
}

}  // namespace

void AddSheetCommand(CLI::App& app, Console& console) {
  CLI::App* sheet = AddCompositionCommand(
      app, "sheet",
      "Render every \"Transfer Mode\" entry into a folder and write its index.html: the two "
      "inputs and the settings first, then one image per entry, captioned with its name and host "
      "mode, under a heading for each group of the menu. Each entry is shown by a thumbnail "
      "(8-bit PNG, at most 320 pixels wide) linked to its full-size image, written at the run's "
      "depth in a type that holds it (PNG at 8 and 16 bits, OpenEXR in float), as the page says",
      OptionSet::SHEET, RunSheet, console);
  SetExamples(*sheet, {{"Every mode at 80% over the sample pair of `make demo`; open "
                        "sheet/index.html",
                        "simhost sheet " + ExampleInputs() + " --opacity 80 -o sheet"}});
}

int RunSheet(RenderOptions& options, Console& console) {
  Readout readout(options, console.out, console.err, false);
  // Terminals are refused first, because reading from one would wait for typed lines; standard
  // input is read only if that check passed.
  std::optional<Failure> failure = RefuseTerminals(options, console.in, console.out);
  if (!failure)
    failure = ReadStandardInput(options, console.in);
  if (failure)
    return readout.Result(*failure);
  SheetRun run;
  run.composition = CompositionOf(options);
  run.opacity = options.opacity;
  run.folder = options.output;
  run.png_compression = options.png_compression;
  run.thumbnail_width = THUMBNAIL_WIDTH;
  run.seams = console.seams;
  // Holding options by reference is enough, as Run is called below while they are still alive.
  run.page = [&options](const SheetContents& contents) { return PageOf(options, contents); };
  const RunOutcome outcome = Run(run, [&](const RunEvent& event) { readout.Hear(event); });
  return readout.Result(outcome);
}

}  // namespace simhost::cli
