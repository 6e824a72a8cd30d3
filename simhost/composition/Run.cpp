/*
 * Renders a composition's frames and writes each to its own file, or a single image to a stream.
 * The plan, output names and output checks come first, so a run that cannot finish is refused
 * before the effect is loaded. Loading, choosing the menu entry, opening and decoding then follow
 * in that order, each stopping the run on failure. Workers render and write the frames through
 * hooks that share this function's locals, and one mutex serializes the events they send to the
 * listener. A frame that fails is counted, and the first failure by index becomes the run's error.
 */
#include "simhost/Run.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>
#include <utility>

#include "simhost/FramePattern.h"
#include "simhost/FramePlan.h"
#include "simhost/composition/OutputChecks.h"
#include "simhost/composition/Workers.h"
#include "simhost/image/ImageFiles.h"

namespace simhost {
namespace {

// The listener heard one event at a time, whichever worker speaks.
class Speaker {
 public:
  explicit Speaker(const RunListener& listen) : listen_(listen) {}
  void operator()(const RunEvent& event) {
    const std::lock_guard<std::mutex> lock(mu_);
    if (listen_)
      listen_(event);
  }
  // The event `make` gives, made while no other is told: what it counts is
  // heard in the order it was counted.
  template <typename Make>
  void Tell(Make make) {
    // The mutex is held while `make` runs and is not recursive, so `make` must not call the
    // speaker itself.
    const std::lock_guard<std::mutex> lock(mu_);
    const RunEvent event = make();
    if (listen_)
      listen_(event);
  }

 private:
  const RunListener& listen_;
  std::mutex mu_;
};

// The pointer looks into the settings it was given and lives no longer than they do; it is null
// for an absent layer and for a still one.
const FrameSequence* SequenceOf(const std::optional<LayerSettings>& layer) {
  return layer ? std::get_if<FrameSequence>(&layer->source) : nullptr;
}

std::optional<FramePlan> PlanOf(const RenderRun& run, Error& error) {
  const CompositionSettings& c = run.composition;
  const FrameSequence* layer = std::get_if<FrameSequence>(&c.layer.source);
  const FrameSequence* top = SequenceOf(c.top);
  // An animated opacity needs frames to run over: with two stills and no frame count there is
  // nothing to spread it across, so the run is refused here.
  if (run.opacity_to && !layer && !top && !run.frames) {
    error = Error::BadInput(Setting::OPACITY_TO,
                            "animates the opacity over the composition's frames: give " +
                                Mention(Setting::FRAMES) + " N, or a " + Mention(Setting::LAYER) +
                                " or " + Mention(Setting::TOP) + " sequence");
    return std::nullopt;
  }
  // A range is filled in only for a layer that is a sequence; a still leaves its field unset.
  FramesAsked asked;
  if (layer)
    asked.layer = FrameRange{layer->first, layer->last};
  if (top)
    asked.top = FrameRange{top->first, top->last};
  asked.frames = run.frames;
  asked.first_frame = run.first_frame;
  asked.range = run.frame_range;
  asked.top_offset = c.top_offset;
  return PlanFrames(asked, error);
}

// The rendered frames' parameters: the opacity animated linearly over the
// composition's frames, whichever of them this run renders.
std::vector<FrameParams> FramesOf(const RenderRun& run, const FramePlan& plan, A_long entry) {
  // Without an end opacity, `last` equals the start, the difference below is zero and each frame
  // gets the same value. From 20 to 80, a frame at progress 0.25 gets 20 + 60 * 0.25 = 35.
  const double last = run.opacity_to.value_or(run.opacity);
  std::vector<FrameParams> frames;
  for (const int64_t n : plan.rendered)
    frames.push_back(
        FrameParams{run.opacity + (last - run.opacity) * plan.timeline.Progress(n), entry, n});
  return frames;
}

// The workers a run renders on, within the effect's declaration and the
// budget; a note for the listener when either holds it back.
int WorkersFor(Composition& composition, int threads, std::size_t frames, bool sequence,
               Speaker& say) {
  int wanted = composition.threaded() ? threads : 1;
  if (sequence && wanted < threads)
    say(event::Note{"the effect does not declare threaded rendering: frames render one at a time"});
  // The count is held to the number of frames before the budget is asked, so the note below speaks
  // only of memory: 8 threads for 3 frames ask for 3, and no note is given if 3 are allowed. Both
  // floors of 1 keep the request positive for zero threads or frames.
  wanted = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(wanted, 1)),
                                                  std::max<std::size_t>(frames, 1)));
  const int workers = composition.AllowFramesInFlight(wanted);
  if (workers < wanted)
    say(event::Note{"the memory budget (" + Mention(Setting::MAX_MEMORY) + ") holds " +
                    std::to_string(workers) + " frame" + (workers == 1 ? "" : "s") +
                    " at once: rendering on " + std::to_string(workers) + " thread" +
                    (workers == 1 ? "" : "s")});
  return workers;
}

}  // namespace

// The number is captured by value, so the returned function may outlive this call. Entries count
// from 1: with a menu of 3, both 0 and 4 are refused. The lower bound needs its own test, since 0
// would pass the comparison with the size.
ChooseEntry EntryNumber(A_long n) {
  return [n](const std::vector<std::string>& menu, Error& error) -> std::optional<A_long> {
    if (n >= 1 && static_cast<std::size_t>(n) <= menu.size())
      return n;
    error =
        Error::BadInput(Setting::MODE, "the menu has entries 1.." + std::to_string(menu.size()) +
                                           ", not " + std::to_string(n));
    return std::nullopt;
  };
}

RunOutcome Run(const RenderRun& run, const RunListener& listen) {
  Speaker say(listen);
  Error error;
  const std::optional<FramePlan> plan = PlanOf(run, error);
  if (!plan)
    return RunOutcome::Stopped(error);
  RunOutcome outcome;
  outcome.sequence = plan->numbered;
  const OutputSettings& out = run.output;
  if (out.stream && outcome.sequence)
    return RunOutcome::Stopped(Error::BadInput(
        Setting::OUTPUT,
        run.frames ? "standard output takes one image; a sequence (" + Mention(Setting::FRAMES) +
                         ") is written to files"
                   : std::string("standard output takes one image; the frames of a sequence "
                                 "are written to files")));
  if (!plan->warning.empty())
    say(event::Warning{plan->warning});

  // Every output checked before the module is loaded or a layer read.
  std::optional<OutputNames> names;
  // For a stream `names` stays empty and so does `paths`; the finish hook reads `paths[i]` only
  // when there is no stream.
  if (!out.stream) {
    names = NamesOf(out.path, *plan, error);
    if (!names)
      return RunOutcome::Stopped(error);
  }
  // Filled in the order of `plan->rendered`, as FramesOf fills the parameters, so one index serves
  // both a frame and its path.
  std::vector<std::filesystem::path> paths;
  if (names)
    for (const int64_t n : plan->rendered)
      paths.push_back(names->PathOf(n));
  // A stream has no file name, so one is made up whose extension carries the format: "png" gives
  // "standard output.png", and the type checks then treat both kinds of output alike.
  const std::filesystem::path written_type =
      out.stream ? std::filesystem::path("standard output." + out.stream_format) : out.path;
  // When the layers are to choose the depth it is not known yet, and the check below is given none
  // rather than the settings' value.
  const bool depth_from_layers = run.composition.depth_for_output.has_value();
  if (std::optional<Error> refusal = CheckOutputs(
          paths, written_type, InputsOf(run.composition),
          depth_from_layers ? std::nullopt : std::optional(run.composition.depth), out))
    return RunOutcome::Stopped(*refusal);

  CompositionSettings settings = run.composition;
  settings.timeline = plan->timeline;
  // A depth chosen from the layers is one the output's type holds.
  if (depth_from_layers)
    settings.depth_for_output = written_type;
  std::unique_ptr<Composition> composition = Composition::Load(settings, error);
  if (!composition)
    return RunOutcome::Stopped(error);
  // The menu exists only once the composition is loaded, and a wrong entry is refused here before
  // any layer is opened.
  const std::optional<A_long> entry = run.entry(composition->menu(), error);
  if (!entry)
    return RunOutcome::Stopped(error);
  if (!composition->OpenLayers(error))
    return RunOutcome::Stopped(error);
  say(event::DepthChosen{composition->depth(), depth_from_layers, composition->depth_note()});
  if (!composition->DecodeLayers(error))
    return RunOutcome::Stopped(error);

  const std::vector<FrameParams> frames = FramesOf(run, *plan, *entry);
  outcome.frames = frames.size();
  const int workers =
      WorkersFor(*composition, settings.threads, frames.size(), outcome.sequence, say);
  outcome.threads = workers;
  // Each frame is encoded on the worker that rendered it (no writer's
  // bytes depend on its threads).
  std::atomic<std::size_t> unended{frames.size()};
  // These options are shared by all workers and stay unchanged once rendering starts; each write
  // copies them and sets its own thread count.
  image::WriteOptions writing = image::PngWriteOptions(out.png_compression, 1, out.seams);
  const image::OutputSamples samples = image::ChooseOutputSamples(
      written_type, composition->depth(), composition->layer_shape(), out.samples, out.compression);
  writing.samples = samples.samples;
  writing.compression = samples.compression;
  // Plain integers suffice: they change only inside Tell, under the speaker's mutex, and are read
  // again after RenderOnWorkers has returned.
  std::size_t ended = 0, failed = 0;  // counted as they are told
  say(event::Started{frames.size(), workers});
  FrameHooks hooks;
  hooks.started = [&](std::size_t i) { say(event::FrameStarted{frames[i].frame}); };
  // The assignment in the condition leaves a write's error in the outcome, where the ended hook
  // and the final search find it; FrameWritten is told only for a write that succeeded. The thread
  // count is worked out anew for each write from the frames still unended at that moment.
  hooks.finish = [&](std::size_t i, FrameOutcome& o) {
    image::WriteOptions frame_writing = writing;
    frame_writing.threads = ThreadsForWrite(settings.threads, workers, unended.load());
    if ((o.error = out.stream ? WriteToStream(o.frame, out, frame_writing)
                              : WriteToFile(o.frame, paths[i], frame_writing)))
      return;
    const std::optional<double> opacity =
        outcome.sequence ? std::optional<double>(frames[i].opacity) : std::nullopt;
    say(event::FrameWritten{frames[i].frame,
                            out.stream ? std::string("standard output") : paths[i].string(),
                            opacity, &o.frame});
  };
  hooks.ended = [&](std::size_t i, const FrameOutcome& o) {
    --unended;
    if (o.error)
      say(event::FrameFailed{frames[i].frame, *o.error});
    // Counting and telling happen under one lock, so the listener hears `ended` rise by one each
    // time. If the second of three frames to end fails, its event carries 2 ended, 1 failed, 3 in
    // all.
    say.Tell([&] {
      if (o.error)
        ++failed;
      return event::Progress{frames[i].frame, !o.error, ++ended, failed, frames.size()};
    });
  };
  hooks.all_rendered = [&] { composition->ReleaseLayers(); };
  const std::vector<FrameOutcome> outcomes = RenderOnWorkers(*composition, frames, workers, hooks);
  say(TimingOf(outcomes));
  outcome.failed = failed;
  // The search follows frame order, not time: if frame index 5 fails before index 2 does, the
  // error of index 2 is reported.
  const auto first_failed =
      std::find_if(outcomes.begin(), outcomes.end(), [](const FrameOutcome& o) { return o.error; });
  if (first_failed != outcomes.end())
    outcome.error = first_failed->error;
  return outcome;
}

}  // namespace simhost
