#include "simhost/cli/RenderCommand.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>

#include "simhost/Composition.h"
#include "simhost/cli/Footage.h"
#include "simhost/cli/Frames.h"
#include "simhost/cli/Help.h"
#include "simhost/cli/Json.h"
#include "simhost/cli/MemoryReuse.h"
#include "simhost/cli/ModeChoice.h"
#include "simhost/cli/Readout.h"
#include "simhost/cli/Report.h"
#include "simhost/cli/SameFile.h"
#include "simhost/cli/StandardStreams.h"
#include "simhost/image/ImageFiles.h"

namespace simhost::cli {
namespace {

// The rendered frames' parameters: the opacity animated linearly over the
// composition's frames, whichever of them this run renders.
std::vector<FrameParams> FramesOf(const RenderOptions& o, const FramePlan& plan, A_long entry) {
  const double last = o.opacity_to.value_or(o.opacity);
  std::vector<FrameParams> frames;
  for (int64_t n = plan.rendered.first; n <= plan.rendered.last; ++n)
    frames.push_back(
        FrameParams{o.opacity + (last - o.opacity) * plan.timeline.Progress(n), entry, n});
  return frames;
}

}  // namespace

void AddRenderCommand(CLI::App& app, Console& console) {
  CLI::App* render = AddCompositionCommand(
      app, "render",
      "Composite --top over --layer through the effect and write the output; with --frames, a "
      "sequence whose opacity is animated, frames rendered in parallel. Prints each output's "
      "size, its origin in the effect layer's coordinates and where the top layer landed. Exit "
      "status 2 for unusable input, 1 when the effect fails.\n"
      "--layer and --top may be sequences (plate.%04d.exr, plate.####.exr): the composition's "
      "frames are those of the --layer sequence, and -o may be a pattern too. The effect is "
      "sent composition frame n at current_time (n - first) x 100, time_step 100, time_scale "
      "2400 (24 frames a second; first: the composition's first frame), and a checkout of a "
      "layer at any time gets that layer's frame of that time. Time and the opacity animation "
      "belong to the composition's frames, not to --frame-range's, so chunks rendered apart "
      "write the bytes one run writes.\n"
      "Colour: the values composited are the files' as stored, with no conversion: 8 and 16-bit "
      "files (PNG, TIFF, JPEG, DPX, Targa, PAM) display-encoded, as the host composites 8 and "
      "16-bit, and float files (OpenEXR, float TIFF, Radiance HDR) linear by convention; gAMA, "
      "cHRM, sRGB and ICC profiles, and any colour space a file names, are ignored. Colour "
      "stored premultiplied (OpenEXR, a TIFF's associated alpha) is divided by alpha; a "
      "missing alpha is opaque, grey is spread over red, green and blue. An OpenEXR layer is "
      "its display window, transparent outside its data window.",
      OptionSet::RENDER, RunRender, console);
  SetExamples(
      *render,
      {{"\"Linear Light\" at 75% over the sample pair of `make demo`",
        "simhost render " + ExampleInputs() + " --mode \"Linear Light\" --opacity 75 -o out.png"},
       {"A fade in of 12 frames on 4 threads, written as fade_0001.png ... fade_0012.png",
        "simhost render " + ExampleInputs() +
            "\n--frames 12 --opacity 0 --opacity-to 100 --threads 4 -o fade.png"},
       {"Frames 1001 to 1012 of a plate numbered from 1001 under an element numbered from 1, "
        "written as comp.1001.exr ... comp.1012.exr",
        "simhost render --effect " + std::string(EXAMPLE_EFFECT) +
            "\n--layer plate.%04d.exr --top element.%04d.exr --top-offset 1000"
            "\n--frame-range 1001-1012 --depth 32 -o comp.%04d.exr"},
       {"Half resolution, in float, the top layer's pixels twice as wide as high",
        "simhost render " + ExampleInputs() +
            "\n--downsample 2 --depth 32 --top-par 2/1 -o half.exr"}});
}

int RunRender(const RenderOptions& options, std::ostream& out, std::ostream& err) {
  Readout readout(options, out, err);
  Failure failure;
  const std::optional<Footage> footage = Footage::Of(options, failure);
  if (!footage)
    return readout.Result(failure);
  const FramePlan& plan = footage->plan;
  const bool sequence = plan.numbered;
  const bool to_stdout = IsStandardStream(options.output);
  if (to_stdout && options.frames > 0)
    return readout.Result(Failure{EXIT_BAD_INPUT,
                                  "-o -: standard output takes one image; a "
                                  "sequence (--frames) is written to files"});
  if (to_stdout && sequence)
    return readout.Result(Failure{EXIT_BAD_INPUT,
                                  "-o -: standard output takes one image; the "
                                  "frames of a sequence are written to files"});
  if (!options.output_format.empty() && !to_stdout)
    return readout.Result(Failure{EXIT_BAD_INPUT,
                                  "--output-format is for -o - (standard "
                                  "output); a file's extension names its format"});
  if (!plan.warning.empty() && !options.quiet)
    err << "simhost: warning: " << plan.warning << "\n";
  auto path_of = [&](std::size_t i) {
    return footage->outputs.PathOf(plan.rendered.first + static_cast<int64_t>(i)).string();
  };
  std::vector<std::string> outputs;
  for (std::size_t i = 0; i < static_cast<std::size_t>(plan.rendered.Count()); ++i)
    outputs.push_back(path_of(i));
  if (!to_stdout) {
    InputFiles inputs = footage->Inputs();
    inputs.emplace_back("--effect", options.effect);
    if (const std::optional<Failure> overwrite = OutputOverwritingAnInput(outputs, inputs))
      return readout.Result(*overwrite);
  }
  // A depth the output's type cannot hold, refused before anything is read.
  const std::string written_type =
      to_stdout ? "standard output." + (options.output_format.empty() ? std::string("pam")
                                                                      : options.output_format)
                : options.output;
  const std::optional<pixels::Depth> depth =
      options.data_type ? std::nullopt : std::optional(options.depth);
  for (const auto& [flag, type] :
       {std::pair{"--output", image::CheckOutputType(written_type, depth)},
        std::pair{"-d", image::CheckOutputType(written_type, std::nullopt, options.data_type)},
        std::pair{"--compression", image::CheckOutputType(written_type, std::nullopt, std::nullopt,
                                                          options.compression)}}) {
    if (!type.empty())
      return readout.Result(Failure{EXIT_BAD_INPUT, std::string(flag) + ": " + type});
  }

  // Frames of stills make buffers of the same sizes each time, which the
  // heap can hand on; frames read from files of varying sizes would only
  // scatter the kept memory, the peak growing with every frame.
  if (sequence && !footage->layer && !footage->top)
    KeepFreedPixelMemoryForReuse();
  CompositionSettings settings = CompositionOf(options);
  settings.timeline = plan.timeline;
  if (!options.depth)
    settings.depth_for_output = written_type;
  CompositionError error;
  std::unique_ptr<Composition> composition = Composition::Open(settings, error);
  if (!composition)
    return readout.Result(FailureOf(error));
  const std::optional<A_long> entry = EntryOf(composition->menu(), options.mode, failure);
  if (!entry)
    return readout.Result(failure);

  const std::vector<FrameParams> frames = FramesOf(options, plan, *entry);
  const int threads = composition->threaded() ? options.threads : 1;
  if (sequence && threads < options.threads) {
    const std::string note =
        "the effect does not declare threaded rendering: frames render one at a time";
    readout.Line(note, "{\"event\": \"note\"" + JsonField("text", JsonString(note)) + "}");
  }
  // Each frame is encoded on the worker that rendered it, with the threads
  // no other worker has: all of them for one image, one each for a
  // sequence of at least as many frames as threads.
  const int workers = static_cast<int>(
      std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), frames.size()));
  image::WriteOptions writing =
      image::PngWriteOptions(options.png_compression, std::max(1, options.threads / workers));
  const image::OutputSamples samples =
      image::ChooseOutputSamples(written_type, composition->depth(), composition->layer_shape(),
                                 options.data_type, options.compression);
  writing.samples = samples.samples;
  writing.compression = samples.compression;
  std::atomic<std::size_t> done{0};
  const std::vector<FrameOutcome> outcomes = RenderFrames(
      *composition, frames, threads,
      [&](std::size_t i, FrameOutcome& o) {
        // The output's place in the layer, and the pixel aspect ratio, go
        // into the types that record them.
        image::WriteOptions written_as = writing;
        const OutputGeometry& g = o.frame.geometry;
        written_as.geometry = image::Geometry{g.par.num, static_cast<int32_t>(g.par.den),
                                              g.rect.left, g.rect.top, g.layer_width,
                                              g.layer_height};
        if (to_stdout) {
          o.failure = WriteStandardOutput(o.frame.image, options, out);
        } else if (const image::WriteResult written =
                       image::WriteImage(o.frame.image.AsView(), path_of(i), written_as);
                   !written.ok()) {
          o.failure = Failure{EXIT_BAD_INPUT, "--output: " + written.error};
        }
        if (sequence)
          readout.Progress(++done, frames.size());
      },
      [&] { composition->ReleaseLayers(); });

  // The depth chosen, and any layer cut to the run's depth, are stated
  // once something is rendered at it.
  if (std::any_of(outcomes.begin(), outcomes.end(),
                  [](const FrameOutcome& o) { return !o.failure; }))
    readout.Depth(options.depth ? std::nullopt : std::optional(composition->depth()),
                  composition->depth_note());
  std::chrono::steady_clock::duration pixel_time{};
  std::size_t rendered = 0;
  const Failure* first_failure = nullptr;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const FrameOutcome& o = outcomes[i];
    if (o.failure) {
      if (!first_failure)
        first_failure = &*o.failure;
      continue;
    }
    pixel_time += o.frame.pixel_time;
    ++rendered;
    readout.Output(to_stdout ? "standard output" : path_of(i), o.frame,
                   sequence ? std::optional<double>(frames[i].opacity) : std::nullopt);
  }
  if (sequence) {
    readout.Line(std::to_string(outcomes.size()) + " frame" + (outcomes.size() == 1 ? "" : "s") +
                     " on " + std::to_string(workers) + " thread" + (workers == 1 ? "" : "s"),
                 {});
  }
  if (options.timing) {
    readout.Line(TimingText(pixel_time, rendered),
                 "{\"event\": \"timing\"" +
                     JsonField("pixel_ms",
                               std::to_string(
                                   std::chrono::duration<double, std::milli>(pixel_time).count())) +
                     JsonField("frames", std::to_string(rendered)) + "}");
  }
  const std::string counts = JsonField("frames", std::to_string(outcomes.size())) +
                             JsonField("failed", std::to_string(outcomes.size() - rendered)) +
                             JsonField("threads", std::to_string(workers));
  if (first_failure) {
    if (!sequence)
      return readout.Result(*first_failure, counts);
    const std::string failed =
        std::to_string(outcomes.size() - rendered) + " of " + std::to_string(outcomes.size());
    return readout.Result(
        Failure{first_failure->status, first_failure->message + " (" + failed + " frames failed)"},
        counts);
  }
  return readout.Result(std::nullopt, counts);
}

}  // namespace simhost::cli
