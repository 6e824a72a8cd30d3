/*
 * Supplies the scenes for the robustness tests, puts a chosen one on a simulated host, and runs a
 * single command against it. A layout is used in two places: BuildScene applies its depth, pixel
 * aspect ratio, popup entry and null-data switch to the host, while RunCommand takes the request
 * and popup entry from its own argument. The two calls therefore need the same layout, with
 * BuildScene first.
 */
#include "tests/robustness/Scenes.h"

namespace robustness {

const char* CmdName(Cmd cmd) {
  switch (cmd) {
    case Cmd::REGISTER:
      return "Register";
    case Cmd::ABOUT:
      return "About";
    case Cmd::PARAMS_SETUP:
      return "ParamsSetup";
    case Cmd::USER_CHANGED:
      return "UserChangedParam";
    case Cmd::UPDATE_UI:
      return "UpdateParamsUi";
    case Cmd::PRE_RENDER:
      return "SmartPreRender";
    case Cmd::RENDER:
      return "SmartRender";
  }
  return "?";
}

const std::vector<SceneLayout>& Scenes() {
  using simhost::pixels::Depth;
  // Built once, on the first call, so the returned reference stays valid. Fields left out of a row
  // take SceneLayout's defaults. The pre-render tests use entry 0, so the order matters.
  // EmptyRequest has left and right both at 10: no width, though it is 40 high.
  static const std::vector<SceneLayout> scenes = {
      {"Base8"},
      {"Base16", Depth::U16},
      {"BaseFloat", Depth::F32},
      {"Stretched8", Depth::U8, {2, 1}},
      {"Stretched16", Depth::U16, {10, 11}},
      {"StretchedFloat", Depth::F32, {2, 1}},
      {"EmptyRequest", Depth::U8, {2, 1}, {10, 10, 10, 50}},
      {"NoPreRenderData", Depth::F32, {2, 1}, {0, 0, 96, 64}, true},
      {"StencilMode", Depth::U8, {1, 1}, {0, 0, 96, 64}, false, 35},
  };
  return scenes;
}

void BuildScene(simhost::Host& host, const SceneLayout& layout) {
  simhost::Scene& scene = host.scene();
  scene.depth = layout.depth;
  scene.memory = simhost::PixelMemory::REAL;
  scene.effect_layer.ref_width = 96;
  scene.effect_layer.ref_height = 64;
  simhost::Layer top;
  top.ref_width = 48;
  top.ref_height = 32;
  top.par = layout.top_par;
  scene.top_layer = top;
  host.overrides().null_pre_render_data = layout.null_pre_render_data;
  // Replaces the whole set of values. Opacity is 16.16 fixed point: 75 << 16 is 4915200.
  host.inputs().param_values = {{2, 75 << 16}, {3, layout.transfer_entry}, {4, 1}};
}

CommandRun RunCommand(simhost::Host& host, Cmd cmd, const SceneLayout& layout) {
  CommandRun run;
  switch (cmd) {
    case Cmd::REGISTER:
      run.result = host.Register();
      break;
    case Cmd::ABOUT:
      run.result = host.About("an earlier message");
      break;
    case Cmd::PARAMS_SETUP:
      run.result = host.ParamsSetup();
      break;
    case Cmd::USER_CHANGED:
      run.result = host.UserChangedParam(3, layout.transfer_entry);
      break;
    case Cmd::UPDATE_UI:
      run.result = host.UpdateParamsUi();
      break;
    case Cmd::PRE_RENDER: {
      simhost::PreRenderResult pre = host.SmartPreRender(layout.request);
      run.pre_render_output = pre.output;
      // Kept apart from the bytes, since an empty `record` alone could mean either no data or data
      // of length zero.
      run.record_handed_over = pre.pre_render_bytes.has_value();
      if (pre.pre_render_bytes)
        run.record = *pre.pre_render_bytes;
      run.result = std::move(pre);
      break;
    }
    case Cmd::RENDER: {
      const simhost::FaultPlan plan = host.faults();
      // The plan is copied before the clearing and put back before the check below, so leaving
      // early restores it too.
      host.faults().Clear();
      run.result = host.SmartPreRender(layout.request);
      host.faults() = plan;
      // A failed pre-render ends the run here: the caller then gets the pre-render's result, and
      // `unreturned_checkouts` stays empty.
      if (run.result.err != PF_Err_NONE || !run.result.problems.empty())
        break;
      simhost::RenderResult render = host.SmartRender();
      run.unreturned_checkouts = render.unreturned_checkouts;
      run.result = std::move(render);
      break;
    }
  }
  return run;
}

}  // namespace robustness
