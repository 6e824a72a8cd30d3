/*
 * Runs one frame of an effect: a pre-render command, a render command and the clean-up between and
 * after them. What must survive from one command to the next lives in FrameState: the request, the
 * pre-render output, the checkouts, and the pre-render data with the way to delete it.
 * RunPreRender fills it, RunRender uses it and then releases the data, and EndFrame releases what
 * is left when no render followed.
 */
#include "simhost/core/FrameOps.h"

#include <cstring>

#include "simhost/Scene.h"
#include "simhost/core/Callbacks.h"
#include "simhost/core/Command.h"

namespace simhost {
namespace {

constexpr PF_Cmd NO_COMMAND = -1;
constexpr A_long CHANNEL_MASK_ARGB = 0xF;

PF_RenderRequest MakeRequest(const PF_LRect& rect, const CommandInputs& inputs) {
  PF_RenderRequest request{};
  request.rect = rect;
  request.field = inputs.field;
  request.channel_mask = CHANNEL_MASK_ARGB;
  return request;
}

// The host takes what the effect left in pre_render_data. Data it can
// neither dispose of as a handle nor through the effect's callback is
// reported and dropped.
void TakePreRenderData(HostCore& core, FrameState& frame, const PF_PreRenderOutput& output,
                       Command& command, PreRenderResult& result) {
  if (!output.pre_render_data)
    return;
  // The effect's deletion function counts only when the host options allow it; otherwise the data
  // must be a host handle.
  const bool by_callback =
      output.delete_pre_render_data_func && core.options.use_delete_pre_render_data_func;
  std::string label;
  // A host handle has its contents recorded now, while it is known to be live. Data that is no
  // handle is still accepted when a callback will delete it, but without label or bytes.
  if (core.handles.HandOver(output.pre_render_data, &label)) {
    result.pre_render_handle = label;
    result.pre_render_bytes = core.handles.Contents(output.pre_render_data);
  } else if (!by_callback) {
    command.Problem("pre_render_data is not a live handle made by host_new_handle");
    return;
  }
  frame.holds_data = true;
  frame.pre_render_data = output.pre_render_data;
  frame.delete_func = by_callback ? output.delete_pre_render_data_func : nullptr;
}

// Returns the deletion callback's command result when it was called.
std::optional<CommandResult> ReleasePreRenderData(HostCore& core, FrameState& frame,
                                                  std::vector<std::string>& problems) {
  if (!frame.holds_data)
    return std::nullopt;
  std::optional<CommandResult> deletion;
  if (frame.delete_func) {
    Command command(core, "delete_pre_render_data_func", NO_COMMAND, frame.settings.inputs, &frame,
                    false);
    command.CallDeletion(frame.delete_func, frame.pre_render_data);
    deletion.emplace();
    command.Finish(*deletion);
    problems.insert(problems.end(), deletion->problems.begin(), deletion->problems.end());
  } else {
    HandleReport report = core.handles.Dispose(static_cast<PF_Handle>(frame.pre_render_data), true);
    if (!report.problem.empty())
      problems.push_back("disposing of pre-render data: " + report.problem);
  }
  // Cleared after either way of release, so the same data is not released twice.
  frame.holds_data = false;
  frame.pre_render_data = nullptr;
  frame.delete_func = nullptr;
  // Comes after the disposal, so the pre-render handle counts as leaked only if it is still live
  // then.
  for (const HandleState& h : core.handles.States(frame.handles)) {
    if (h.live)
      problems.push_back("frame end: handle " + h.label + " leaked");
  }
  frame.handles.clear();
  return deletion;
}

// Replaces the frame's pre-render data by a host handle holding `bytes`.
void ReplacePreRenderData(HostCore& core, FrameState& frame, const std::vector<std::byte>& bytes) {
  std::vector<std::string> problems;
  ReleasePreRenderData(core, frame, problems);
  core.AddProblems(problems);
  std::string label;
  PF_Handle handle = core.handles.New(bytes.size(), bytes.size(), &label);
  if (!handle)
    return;
  // The handle points to the block's address, hence *handle; with no bytes there is nothing to
  // copy and data() may be null.
  if (!bytes.empty())
    std::memcpy(*handle, bytes.data(), bytes.size());
  core.handles.HandOver(handle, &label);
  frame.handles.push_back(label);
  frame.holds_data = true;
  frame.pre_render_data = handle;
}

}  // namespace

PreRenderResult RunPreRender(HostCore& core, FrameState& frame, const PF_LRect& request) {
  // No render followed the previous pre-render: its data goes now.
  std::vector<std::string> earlier;
  ReleasePreRenderData(core, frame, earlier);
  core.AddProblems(earlier);

  const FrameSettings& settings = frame.settings;
  Command command(core, "SmartPreRender", PF_Cmd_SMART_PRE_RENDER, settings.inputs, &frame);
  frame.EndCheckouts();
  frame.pre_rendered = false;
  PF_PreRenderInput input{};
  input.output_request = MakeRequest(request, settings.inputs);
  input.bitdepth = static_cast<A_short>(pixels::FactsOf(settings.scene.depth).bits);
  // The output record starts with what the overrides hold, and output_before keeps that state, so
  // a comparison shows which fields the effect changed.
  PF_PreRenderOutput output = settings.overrides.prior_pre_render_output;
  PF_PreRenderCallbacks callbacks = PreRenderCallbacks();
  PF_PreRenderExtra extra{};
  extra.input = &input;
  extra.output = &output;
  extra.cb = &callbacks;
  command.Guard("PF_PreRenderInput", &input, sizeof input);
  command.Guard("the pre-render callbacks", &callbacks, sizeof callbacks);
  command.Guard("PF_PreRenderExtra", &extra, sizeof extra);

  PreRenderResult result;
  result.output_before = output;
  result.err = command.CallMainEntry(&extra);
  result.output = output;
  // Runs whatever err says, so data left by a failing pre-render is still taken and released
  // later.
  TakePreRenderData(core, frame, output, command, result);
  frame.request = input.output_request;
  frame.output = output;
  frame.pre_rendered = true;
  result.checkouts = frame.checkouts;
  command.Finish(result);
  core.Record(result);
  return result;
}

RenderResult RunRender(HostCore& core, FrameState& frame) {
  const FrameSettings& settings = frame.settings;
  const RenderOverrides& overrides = settings.overrides;
  // Done before the SmartRender command is built, because releasing the old data may run a
  // deletion command of its own.
  if (overrides.pre_render_bytes)
    ReplacePreRenderData(core, frame, *overrides.pre_render_bytes);
  Command command(core, "SmartRender", PF_Cmd_SMART_RENDER, settings.inputs, &frame);
  PF_SmartRenderInput input{};
  // Without a pre-render the request is built from the effect layer's MaxRectOf. An override then
  // replaces only the rectangle, not the field or channel mask.
  input.output_request =
      frame.pre_rendered
          ? frame.request
          : MakeRequest(MaxRectOf(settings.scene.effect_layer, settings.inputs), settings.inputs);
  if (overrides.request)
    input.output_request.rect = *overrides.request;
  input.bitdepth = static_cast<A_short>(pixels::FactsOf(settings.scene.depth).bits);
  // frame.holds_data stays true when the override hides the data, so it is still released after
  // the render.
  input.pre_render_data =
      overrides.null_pre_render_data || !frame.holds_data ? nullptr : frame.pre_render_data;
  PF_SmartRenderCallbacks callbacks = SmartRenderCallbacks();
  PF_SmartRenderExtra extra{};
  extra.input = &input;
  extra.cb = &callbacks;
  command.Guard("PF_SmartRenderInput", &input, sizeof input);
  command.Guard("the smart-render callbacks", &callbacks, sizeof callbacks);
  command.Guard("PF_SmartRenderExtra", &extra, sizeof extra);
  // Taken from the override first, then from the pre-render's result_rect, and without a
  // pre-render from the requested rectangle, which may itself be overridden.
  command.layers().SetOutputRect(overrides.output_rect.value_or(
      frame.pre_rendered ? frame.output.result_rect : input.output_request.rect));

  RenderResult result;
  result.err = command.CallMainEntry(&extra);
  result.input = input;
  if (const WorldEntry* output = command.layers().output()) {
    result.output_lent = true;
    result.output_world = output->lent;
    result.output = command.layers().TakeOutputPixels();
  }
  result.unreturned_checkouts = command.layers().UnreturnedCheckouts();
  command.Finish(result);
  core.Record(result);

  // The frame's render is done: its checkouts end and its pre-render data goes.
  frame.EndCheckouts();
  frame.pre_rendered = false;
  std::vector<std::string> problems;
  // The data must stay alive through the effect's render call, so it goes only now. Problems found
  // are added to this result as well as to the core.
  result.disposal = ReleasePreRenderData(core, frame, problems);
  core.AddProblems(problems);
  result.problems.insert(result.problems.end(), problems.begin(), problems.end());
  return result;
}

// Covers a frame that was pre-rendered but not rendered; after a render, holds_data is already
// false and the release does nothing.
std::vector<std::string> EndFrame(HostCore& core, FrameState& frame) {
  std::vector<std::string> problems;
  ReleasePreRenderData(core, frame, problems);
  core.AddProblems(problems);
  frame.EndCheckouts();
  frame.pre_rendered = false;
  return problems;
}

}  // namespace simhost
