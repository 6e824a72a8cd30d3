/*
 * Turns the parsed options into a plan of frames before rendering starts. Each input is kept
 * either as a sequence or as a still; the sequences' ranges and the frame flags go to PlanFrames,
 * whose result also decides how the outputs are numbered. Inputs then lists the source files from
 * the same fields.
 */
#include "simhost/cli/Footage.h"

namespace simhost::cli {

std::optional<Footage> Footage::Of(const RenderOptions& options, Failure& failure) {
  Footage f;
  f.layer = options.layer_frames;
  f.top = options.top_frames;
  if (options.opacity_to && !f.layer && !f.top && options.frames == 0) {
    failure = {EXIT_BAD_INPUT,
               "--opacity-to animates the opacity over the composition's frames: give --frames "
               "N, or a --layer or --top sequence"};
    return std::nullopt;
  }
  if (!f.layer)
    f.layer_still = options.layer;
  if (!f.top)
    f.top_still = options.top;

  FramesAsked asked;
  if (f.layer)
    asked.layer = FrameRange{f.layer->first, f.layer->last};
  if (f.top)
    asked.top = FrameRange{f.top->first, f.top->last};
  // Zero stands for no --frames, so the planner is given no count at all.
  if (options.frames > 0)
    asked.frames = options.frames;
  asked.first_frame = options.first_frame;
  asked.range = options.frame_range;
  asked.top_offset = options.top_offset;
  std::string error;
  std::optional<FramePlan> plan = PlanFrames(asked, error);
  if (!plan) {
    failure = {EXIT_BAD_INPUT, error};
    return std::nullopt;
  }
  f.plan = std::move(*plan);
  f.outputs.output = options.output;
  f.outputs.pattern = ParseFramePattern(options.output, error);
  f.outputs.numbered = f.plan.numbered;
  f.outputs.last = f.plan.timeline.frames.last;
  return f;
}

std::vector<std::pair<const char*, std::filesystem::path>> Footage::Inputs() const {
  std::vector<std::pair<const char*, std::filesystem::path>> files;
  auto add = [&](const char* flag, const std::optional<FrameSequence>& sequence,
                 const std::string& still) {
    if (!sequence) {
      if (!still.empty())
        files.emplace_back(flag, still);
      return;
    }
    // The whole sequence is listed, whatever part of it this run renders: frames 3 to 5 give three
    // entries under the same flag.
    for (int64_t n = sequence->first; n <= sequence->last; ++n)
      files.emplace_back(flag, sequence->PathOf(n));
  };
  add("--layer", layer, layer_still);
  add("--top", top, top_still);
  return files;
}

}  // namespace simhost::cli
