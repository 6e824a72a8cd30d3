/*
 * Turns the parsed options of the render subcommand into one run of the library and an exit
 * status. AddRenderCommand registers the subcommand and its help; once the command line names it,
 * RunRender gets the options the parser filled in. It refuses stream choices that cannot work,
 * reads standard input, translates the options into a RenderRun and hands that to Run. One Readout
 * takes both the early failures and the run's events, so the status comes from it on either path.
 * The RenderRun borrows from the options and the console, which have to stay alive until Run
 * returns.
 */
#include "simhost/cli/RenderCommand.h"

#include <CLI/CLI.hpp>

#include <ostream>

#include "simhost/Run.h"
#include "simhost/cli/Help.h"
#include "simhost/cli/ModeChoice.h"
#include "simhost/cli/Readout.h"
#include "simhost/cli/StandardStreams.h"

namespace simhost::cli {
namespace {

// Refusals of the options together, before the library is asked.
std::optional<Failure> CheckStreams(const RenderOptions& o) {
  const bool to_stdout = IsStandardStream(o.output);
  // Even --frames 1 is refused, since a count above 0 means numbered files, however few.
  if (to_stdout && o.frames > 0)
    return Failure{EXIT_BAD_INPUT,
                   "-o -: standard output takes one image; a sequence (--frames) is written to "
                   "files"};
  // A sequence can also come without --frames. The frames of a pattern in --layer or --top were
  // found while the command line was parsed, so they are tested here and a still passes.
  if (to_stdout && (o.layer_frames || o.top_frames || o.frame_range))
    return Failure{EXIT_BAD_INPUT,
                   "-o -: standard output takes one image; the frames of a sequence are "
                   "written to files"};
  // Refused even where the two agree, as in "--output-format png -o out.png": a file's type has
  // one source, its extension.
  if (!o.output_format.empty() && !to_stdout)
    return Failure{EXIT_BAD_INPUT,
                   "--output-format is for -o - (standard output); a file's extension names "
                   "its format"};
  return std::nullopt;
}

RenderRun RenderRunOf(const RenderOptions& o, const Console& console) {
  RenderRun run;
  run.composition = CompositionOf(o);
  // A --mode name or number has a meaning only against the menu the run passes in, so the lookup
  // waits in a callback. It holds the options by reference: the RenderRun must not outlive them.
  run.entry = [&o](const std::vector<std::string>& menu, Error& error) {
    return EntryOf(menu, o.mode, error);
  };
  run.opacity = o.opacity;
  run.opacity_to = o.opacity_to;
  // Without a count above 0 the field is left alone, and the run's own default stands.
  if (o.frames > 0)
    run.frames = o.frames;
  run.first_frame = o.first_frame;
  run.frame_range = o.frame_range;
  // Either the stream or the path is set, not both. A stream has no extension to tell its format,
  // so the format goes along by name.
  if (IsStandardStream(o.output)) {
    run.output.stream = &console.out;
    run.output.stream_format = o.output_format.empty() ? "pam" : o.output_format;
  } else {
    run.output.path = o.output;
  }
  run.output.samples = o.data_type;
  run.output.compression = o.compression;
  run.output.png_compression = o.png_compression;
  run.output.seams = console.seams;
  return run;
}

}  // namespace

void AddRenderCommand(CLI::App& app, Console& console) {
  CLI::App* render = AddCompositionCommand(
      app, "render",
      "Composite --top over --layer through the effect and write the output; with --frames, a "
      "sequence whose opacity is animated, frames rendered in parallel. Prints each output's "
      "size, its origin in the effect layer's coordinates and where the top layer landed. Exit "
      "status 2 for unusable input, 1 when the effect fails.",
      OptionSet::RENDER, RunRender, console);
  // The time rule below, worked through: in a composition that starts at frame 1, frame 13 is sent
  // at (13 - 1) x 100 = 1200, which at 2400 units a second is half a second in. With --top-offset
  // 1000, composition frame 1001 takes the element's frame 1.
  SetExamples(
      *render,
      {{"\"Linear Light\" at 75% over the sample pair of `make demo` (build/normal/samples/)",
        "simhost render " + ExampleInputs() + " --mode \"Linear Light\" --opacity 75 -o out.png"},
       {"Screen in 16 bits per channel, written as a 16-bit PNG",
        "simhost render " + ExampleInputs() + " --mode Screen --depth 16 -o screen16.png"},
       {"Only the rectangle from (200,100) to (440,260) of the layer, where the top layer "
        "overlaps it: the output is that rectangle",
        "simhost render " + ExampleInputs() + "\n--mode Difference --region 200,100,440,260 "
        "-o region.png"},
       {"Half resolution, in float, the top layer's pixels twice as wide as high",
        "simhost render " + ExampleInputs() +
            "\n--downsample 2 --depth 32 --top-par 2/1 -o half.exr"},
       {"A fade in of 12 frames on 4 threads, written as fade_0001.png ... fade_0012.png",
        "simhost render " + ExampleInputs() +
            "\n--frames 12 --opacity 0 --opacity-to 100 --threads 4 -o fade.png"},
       {"Frames 1001 to 1012 of a plate numbered from 1001 under an element numbered from 1, "
        "written as comp.1001.exr ... comp.1012.exr",
        "simhost render"
        "\n--layer plate.%04d.exr --top element.%04d.exr --top-offset 1000"
        "\n--frame-range 1001-1012 --depth 32 -o comp.%04d.exr"},
       {"Every fourth of those frames and frame 1012, as a farm's job file lists them",
        "simhost render"
        "\n--layer plate.####.exr --top element.####.exr --top-offset 1000"
        "\n--frame-range 1001-1012x4,1012 --depth 32 -o comp.@@@@.exr"},
       {"From standard input to standard output, as a PAM", "simhost render --layer - "
        "--mode Screen --quiet -o - < bottom.png > screen.pam"}},
      "Sequences: --layer and --top may be sequences (plate.%04d.exr, plate.####.exr, "
      "plate.@@@@.exr): the composition's frames are those of the --layer sequence, and -o may "
      "be a pattern too. The effect is sent composition frame n at current_time (n - first) x "
      "100, time_step 100, time_scale 2400 (24 frames a second; first: the composition's first "
      "frame), and a checkout of a layer at any time gets that layer's frame of that time. Time "
      "and the opacity animation belong to the composition's frames, not to --frame-range's, so "
      "chunks rendered apart write the bytes one run writes.\n\n"
      "Colour: the values composited are the files' as stored, with no conversion: 8 and 16-bit "
      "files (PNG, TIFF, JPEG, DPX, Targa, PAM) display-encoded, as the host composites 8 and "
      "16-bit, and float files (OpenEXR, float TIFF, Radiance HDR) linear by convention; gAMA, "
      "cHRM, sRGB and ICC profiles, and any colour space a file names, are ignored. Colour "
      "stored premultiplied (OpenEXR, a TIFF's associated alpha) is divided by alpha; a "
      "missing alpha is opaque, grey is spread over red, green and blue. An OpenEXR layer is "
      "its display window, transparent outside its data window.");
}

int RunRender(RenderOptions& options, Console& console) {
  // Made before the checks, so that a refusal is printed in the form the options ask for and gets
  // its status the same way a finished run does.
  Readout readout(options, console.out, console.err, true, console.out_is_terminal);
  std::optional<Failure> failure = RefuseTerminals(options, console.in, console.out);
  // Each check runs only if the ones before it passed. Reading standard input comes last because
  // it consumes the input and may wait for it; options refused earlier cost neither.
  if (!failure)
    failure = CheckStreams(options);
  if (!failure)
    failure = ReadStandardInput(options, console.in);
  if (failure)
    return readout.Result(*failure);
  // Frames of stills make buffers of the same sizes each time, which the
  // heap can hand on; frames read from files of varying sizes would only
  // scatter the kept memory, the peak growing with every frame.
  const bool stills = !options.layer_frames && !options.top_frames;
  // The hook may be empty, so it is tested before the call. It has to come before Run, which makes
  // the buffers.
  if (stills && (options.frames > 0 || options.frame_range) && console.sequence_of_stills)
    console.sequence_of_stills();
  // The callback refers to the local readout, which is destroyed after Run has returned and Result
  // has been called.
  const RunOutcome outcome = Run(RenderRunOf(options, console),
                                 [&](const RunEvent& event) { readout.Hear(event); });
  return readout.Result(outcome);
}

}  // namespace simhost::cli
