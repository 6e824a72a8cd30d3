#include "simhost/cli/SheetCommand.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <span>
#include <utility>
#include <vector>

#include "simhost/Composition.h"
#include "simhost/cli/Frames.h"
#include "simhost/cli/Help.h"
#include "simhost/cli/Json.h"
#include "simhost/cli/ModesCommand.h"
#include "simhost/cli/Readout.h"
#include "simhost/cli/Report.h"
#include "simhost/cli/SameFile.h"
#include "simhost/cli/SheetPage.h"
#include "simhost/cli/StandardStreams.h"
#include "simhost/image/ImageFiles.h"
#include "simhost/image/StagedFolder.h"

namespace simhost::cli {
namespace {

// The inputs as the page shows them: converted copies in the sheet's folder,
// since a browser shows neither PAM nor OpenEXR.
std::optional<Failure> WriteInputs(const RenderOptions& o, const std::filesystem::path& folder,
                                   std::vector<SheetImage>& inputs) {
  const std::string extension = image::IntegerImageExtension();
  auto named = [](const std::string& file) {
    return IsStandardStream(file) ? std::string("standard input") : file;
  };
  std::vector<std::pair<std::string, std::string>> files{
      {o.layer, o.top.empty() ? "The effect's layer, also the top layer: " + named(o.layer)
                              : "The effect's layer (bottom): " + named(o.layer)}};
  if (!o.top.empty())
    files.push_back({o.top, "\"Top Layer\": " + named(o.top)});
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string name = (i == 0 ? "input-layer" : "input-top") + extension;
    image::ReadResult read;
    if (!IsStandardStream(files[i].first))
      read = image::ReadImage(files[i].first, {o.max_memory, o.depth.value_or(pixels::Depth::U8)});
    if (!read.ok())
      return Failure{EXIT_BAD_INPUT, read.error};
    const image::Image& shown =
        IsStandardStream(files[i].first) ? *o.standard_input : read.image;
    const image::WriteResult written =
        image::WriteImageForDisplay(shown.AsView(), folder / name,
                                    image::PngWriteOptions(o.png_compression));
    if (!written.ok())
      return Failure{EXIT_BAD_INPUT, "--output: " + written.error};
    inputs.push_back({name, files[i].second});
  }
  return std::nullopt;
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

int RunSheet(const RenderOptions& options, std::ostream& out, std::ostream& err) {
  Readout readout(options, out, err);
  CompositionError error;
  std::unique_ptr<Composition> composition = Composition::Open(CompositionOf(options), error);
  if (!composition)
    return readout.Result(FailureOf(error));
  const std::filesystem::path folder(options.output);
  const std::filesystem::path index = folder / "index.html";

  // Every entry, separators too: chosen, a separator gives the effect's layer alone.
  const std::vector<std::string>& menu = composition->menu();
  std::vector<FrameParams> frames;
  std::vector<SheetEntry> entries;
  std::vector<std::filesystem::path> files{
      index, folder / ("input-layer" + std::string(image::IntegerImageExtension())),
      folder / ("input-top" + std::string(image::IntegerImageExtension()))};
  for (std::size_t i = 0; i < menu.size(); ++i) {
    SheetEntry e;
    e.number = static_cast<A_long>(i + 1);
    e.name = menu[i];
    e.separator = IsSeparator(menu[i]);
    e.file = EntryFile(e.number, e.name, e.separator, composition->depth());
    e.thumbnail = ThumbnailFile(e.number, e.name, e.separator);
    frames.push_back({options.opacity, e.number, 0});
    files.push_back(folder / e.file);
    files.push_back(folder / e.thumbnail);
    entries.push_back(e);
  }
  // The file names come from the effect's menu, so only now can they be
  // compared with the inputs; nothing has been written yet.
  std::vector<std::string> outputs;
  for (const std::filesystem::path& file : files)
    outputs.push_back(file.string());
  if (const std::optional<Failure> overwrite = OutputOverwritingAnInput(outputs, options))
    return readout.Result(*overwrite);
  // Written whole into a hidden folder, put in place at the end: it replaces
  // an earlier sheet, and a folder holding anything else is refused as it is.
  std::string problem;
  const std::unique_ptr<image::StagedFolder> staged = image::StagedFolder::Make(
      folder,
      [&](const std::string& name) {
        if (!IsSheetFile(name))
          return std::string("which is not a file of a sheet");
        if (OutputOverwritingAnInput({(folder / name).string()}, options))
          return std::string("an input of this run");
        return std::string();
      },
      problem);
  if (!staged)
    return readout.Result(Failure{EXIT_BAD_INPUT, "--output: " + problem});
  const std::filesystem::path& into = staged->path();
  const int threads = composition->threaded() ? options.threads : 1;
  const std::vector<FrameOutcome> outcomes =
      RenderFrames(*composition, frames, threads, [&](std::size_t i, FrameOutcome& o) {
        image::WriteResult written =
            image::WriteImageForDisplay(o.frame.image.AsView(), into / entries[i].file,
                                        image::PngWriteOptions(options.png_compression));
        if (written.ok())
          written = image::WriteImage(image::Thumbnail(o.frame.image, THUMBNAIL_WIDTH).AsView(),
                                      into / entries[i].thumbnail,
                                      image::PngWriteOptions(options.png_compression));
        if (!written.ok())
          o.failure = Failure{EXIT_BAD_INPUT, "--output: " + staged->Shown(written.error)};
      });
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    if (outcomes[i].failure)
      return readout.Result(*outcomes[i].failure);
    entries[i].host_mode = HostModeText(outcomes[i].frame);
    entries[i].rule = ModeRule(outcomes[i].frame.host_mode);
    if (!entries[i].separator) {
      const std::optional<bool> greyed = composition->RgbOnlyGreyedFor(entries[i].number, error);
      if (!greyed)
        return readout.Result(FailureOf(error));
      entries[i].rgb_only_ignored = *greyed;
    }
  }
  std::vector<SheetImage> inputs;
  if (const auto f = WriteInputs(options, into, inputs))
    return readout.Result(Failure{f->status, staged->Shown(f->message)});

  const SheetSettings settings{options.layer,        options.top,      options.opacity,
                               composition->depth(), options.rgb_only, options.downsample_x,
                               options.downsample_y, options.par,      options.top_par};
  const std::string html = SheetHtml(settings, inputs, entries);
  std::string write_error = image::WriteFileAtomically(
      into / index.filename(), std::as_bytes(std::span(html.data(), html.size())));
  if (!write_error.empty())
    return readout.Result(
        Failure{EXIT_BAD_INPUT, "--output: " + index.string() + ": " + write_error});
  if (write_error = staged->Commit(); !write_error.empty())
    return readout.Result(Failure{EXIT_BAD_INPUT, "--output: " + write_error});
  const auto separators =
      static_cast<std::size_t>(std::count_if(menu.begin(), menu.end(), IsSeparator));
  const std::size_t modes = menu.size() - separators;
  readout.Depth(options.depth ? std::nullopt : std::optional(composition->depth()),
                composition->depth_note());
  readout.Line(index.string() + ": " + std::to_string(inputs.size()) + " input" +
                   (inputs.size() == 1 ? "" : "s") + " and " + std::to_string(menu.size()) +
                   " entries (" + std::to_string(modes) + " modes, " + std::to_string(separators) +
                   " separators), images in " + folder.string(),
               "{\"event\": \"sheet\"" + JsonField("index", JsonString(index.string())) +
                   JsonField("inputs", std::to_string(inputs.size())) +
                   JsonField("entries", std::to_string(menu.size())) +
                   JsonField("modes", std::to_string(modes)) +
                   JsonField("separators", std::to_string(separators)) + "}");
  if (options.timing) {
    std::chrono::steady_clock::duration total{};
    for (const FrameOutcome& o : outcomes)
      total += o.frame.pixel_time;
    readout.Line(TimingText(total, outcomes.size()),
                 "{\"event\": \"timing\"" +
                     JsonField("pixel_ms",
                               std::to_string(std::chrono::duration<double, std::milli>(total).count())) +
                     JsonField("frames", std::to_string(outcomes.size())) + "}");
  }
  return readout.Result(std::nullopt);
}

}  // namespace simhost::cli
