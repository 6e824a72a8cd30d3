/*
 * Renders each entry of the effect's menu as one frame and gathers the images, thumbnails, input
 * copies and page into one folder. All writing goes to a staged folder, and Commit, the last step
 * that can refuse the run, puts it in place. The entries, frame parameters, digests and outcomes
 * share one index, which lets the workers fill their own slots without a lock. The page is made
 * last, because it needs the facts gathered from all the frames.
 */
#include <algorithm>
#include <memory>
#include <span>
#include <string>

#include "simhost/Run.h"
#include "simhost/composition/OutputChecks.h"
#include "simhost/composition/SamePixels.h"
#include "simhost/composition/SheetFiles.h"
#include "simhost/composition/Workers.h"
#include "simhost/image/ImageFiles.h"
#include "simhost/image/StagedFolder.h"

namespace simhost {

RunOutcome Run(const SheetRun& run, const RunListener& listen) {
  const std::filesystem::path& folder = run.folder;
  const std::filesystem::path index = folder / run.page_name;
  Error error;
  CompositionSettings settings = run.composition;
  // A sheet has a single frame, number 0, and each entry below is rendered at it.
  settings.timeline = Timeline{FrameRange{0, 0}};
  std::unique_ptr<Composition> composition = Composition::Load(settings, error);
  if (!composition || !composition->OpenLayers(error))
    return RunOutcome::Stopped(error);
  const pixels::Depth depth = composition->depth();
  if (listen)
    listen(event::DepthChosen{depth, settings.depth_for_output.has_value(),
                              composition->depth_note()});

  // Every entry, separators too: chosen, a separator gives the effect's layer alone.
  const std::vector<std::string>& menu = composition->menu();
  SheetContents contents;
  contents.depth = depth;
  std::vector<FrameParams> frames;
  // Both input copies are listed even if the composition has no top layer; the check against the
  // inputs then covers each name the sheet may use.
  std::vector<std::filesystem::path> files{index, folder / InputFile(false),
                                           folder / InputFile(true)};
  for (std::size_t i = 0; i < menu.size(); ++i) {
    SheetEntry e;
    e.number = static_cast<A_long>(i + 1);
    e.name = menu[i];
    e.separator = IsSeparator(menu[i]);
    e.file = EntryFile(e.number, e.name, e.separator, depth);
    e.thumbnail = ThumbnailFile(e.number, e.name, e.separator);
    frames.push_back({run.opacity, e.number, 0});
    files.push_back(folder / e.file);
    files.push_back(folder / e.thumbnail);
    contents.entries.push_back(e);
  }
  // The file names come from the effect's menu, so only now can they be
  // compared with the inputs; nothing has been read or written yet.
  const InputFiles inputs = InputsOf(settings);
  if (std::optional<Error> overwrite = OutputOverwritingAnInput(files, inputs))
    return RunOutcome::Stopped(*overwrite);
  // Written whole into a hidden folder, put in place at the end: it replaces
  // an earlier sheet, and a folder holding anything else is refused as it is.
  std::string problem;
  const std::unique_ptr<image::StagedFolder> staged = image::StagedFolder::Make(
      folder,
      [&](const std::string& name) {
        // An empty string lets the existing file be replaced; any other is the reason the folder
        // is refused.
        if (!IsSheetFile(name, run.page_name))
          return std::string("which is not a file of a sheet");
        // The earlier check covers only files this run will write. An input lying in the folder
        // under a name like "03-old.png" passes as a sheet's file without being one of those, and
        // would be lost when the folder is replaced.
        if (OutputOverwritingAnInput({folder / name}, inputs))
          return std::string("an input of this run");
        return std::string();
      },
      problem);
  if (!staged)
    return RunOutcome::Stopped(Error::BadInput(Setting::OUTPUT, problem));
  const std::filesystem::path& into = staged->path();
  auto written = [&](const image::WriteResult& result) -> std::optional<Error> {
    if (result.ok())
      return std::nullopt;
    return Error::BadInput(Setting::OUTPUT, staged->Shown(result.error));
  };

  // The inputs as decoded, kept to be shown on the page once the entries are written.
  std::vector<std::pair<Setting, std::shared_ptr<const image::Image>>> decoded;
  // Holding the shared pointers keeps the decoded images alive through rendering; each is let go
  // once its copy is written.
  const DecodedLayerFn keep = [&](Setting layer, std::shared_ptr<const image::Image> image) {
    decoded.emplace_back(layer, std::move(image));
  };
  if (!composition->DecodeLayers(error, keep))
    return RunOutcome::Stopped(error);

  // An effect that does not declare threaded rendering gets one worker whatever the settings say,
  // and a thread count below 1 is raised to 1.
  const int workers = composition->AllowFramesInFlight(
      composition->threaded() ? std::max(settings.threads, 1) : 1);
  if (listen)
    listen(event::Started{frames.size(), workers});
  const image::WriteOptions writing = image::PngWriteOptions(run.png_compression, 1, run.seams);
  std::vector<std::string> digests(frames.size());  // each written by its frame's worker
  FrameHooks hooks;
  // Each call touches only its own digest and outcome and merely reads the entries, which do not
  // change until the workers are done. The digest is taken from the rendered image, not from the
  // file, and the thumbnail is written only if the full-size image was. The listener is not called
  // from here, so it needs no lock.
  hooks.finish = [&](std::size_t i, FrameOutcome& o) {
    digests[i] = PixelDigest(o.frame.image.AsView());
    const SheetEntry& e = contents.entries[i];
    o.error = written(image::WriteImageForDisplay(o.frame.image.AsView(), into / e.file, writing));
    if (!o.error)
      o.error = written(image::WriteImage(
          image::Thumbnail(o.frame.image, run.thumbnail_width).AsView(), into / e.thumbnail,
          writing));
  };
  const std::vector<FrameOutcome> outcomes =
      RenderOnWorkers(*composition, frames, workers, hooks);
  // One failed entry stops the whole sheet, unlike a run of frames, which carries on and counts
  // its failures. The greyed state is asked for here, after the workers have finished, and does
  // not apply to separators.
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    if (outcomes[i].error)
      return RunOutcome::Stopped(*outcomes[i].error);
    SheetEntry& e = contents.entries[i];
    e.host_mode = outcomes[i].frame.host_mode;
    if (!e.separator) {
      const std::optional<bool> greyed = composition->RgbOnlyGreyedFor(e.number, error);
      if (!greyed)
        return RunOutcome::Stopped(error);
      e.rgb_only_ignored = *greyed;
    }
  }
  // This needs the digest of every entry, so it waits until all frames are known to have
  // succeeded.
  MarkSamePixels(contents.entries, digests);
  // The inputs as the page shows them: copies in a type a browser shows (it
  // shows neither PAM nor OpenEXR).
  for (auto& [layer, image] : decoded) {
    const std::string name = InputFile(layer == Setting::TOP);
    if (std::optional<Error> failure =
            written(image::WriteImageForDisplay(image->AsView(), into / name, writing)))
      return RunOutcome::Stopped(*failure);
    contents.inputs.push_back({layer, name});
    image.reset();
  }

  // By now the entries have their host modes and matches and the inputs their file names. Without
  // a page function an empty page is still written.
  const std::string html = run.page ? run.page(contents) : std::string();
  if (std::string write_error = image::WriteFileAtomically(
          into / run.page_name, std::as_bytes(std::span(html.data(), html.size())), run.seams);
      !write_error.empty())
    return RunOutcome::Stopped(Error::BadInput(Setting::OUTPUT, index.string() + ": " + write_error));
  if (std::string commit_error = staged->Commit(); !commit_error.empty())
    return RunOutcome::Stopped(Error::BadInput(Setting::OUTPUT, commit_error));
  // A menu of 30 with 4 separators is told as 30 entries, 26 modes and 4 separators. The listener
  // hears of the sheet only after the commit has succeeded.
  const auto separators =
      static_cast<std::size_t>(std::count_if(menu.begin(), menu.end(), IsSeparator));
  if (listen) {
    listen(event::SheetWritten{index, contents.inputs.size(), menu.size(),
                               menu.size() - separators, separators});
    listen(TimingOf(outcomes));
  }
  RunOutcome outcome;
  // Separators are rendered too, so they count among the frames.
  outcome.frames = frames.size();
  outcome.threads = workers;
  return outcome;
}

}  // namespace simhost
