// One host rendering frames on several threads at once while another thread
// sends user-interface commands: every frame must come out as it does
// alone, and the host's accounting must stay whole.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "simhost/Host.h"
#include "simhost/HostTesting.h"
#include "tests/core/FakeEffect.h"

namespace simhost_test {
namespace {

// Renders frames with a small fake effect, first one after another and then from eight threads,
// and compares the output bytes. The effect turns its slider level into a colour, so a frame that
// picked up another thread's level shows it in its pixels or fails with an error. RenderOnce
// drives one pre-render and render pair for a given level. The test fills a table of reference
// frames before any thread starts, and the workers then look their own level up in it.
constexpr PF_ParamIndex LEVEL = 2;

// Declares a layer and a fixed slider "Level". Pre-render keeps the level in
// pre-render data; render fills the output with it, copies its layer over
// the left half and checks the kept level against the slider's. The UI
// commands re-send the slider's definition through PF_UpdateParamUI.
PF_Err Worker(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef** params, PF_LayerDef*,
              void* extra) {
  PF_Err err = PF_Err_NONE;
  if (cmd == PF_Cmd_PARAMS_SETUP) {
    PF_ParamDef layer{};
    layer.param_type = PF_Param_LAYER;
    layer.uu.id = 1;
    PF_ParamDef level{};
    level.param_type = PF_Param_FIX_SLIDER;
    level.uu.id = 2;
    err = in->inter.add_param(in->effect_ref, -1, &layer);
    if (!err)
      err = in->inter.add_param(in->effect_ref, -1, &level);
    // Counts the effect's own input layer at index 0 besides the two parameters added here, which
    // is why the slider sits at index 2, LEVEL.
    if (!err)
      out->num_params = 3;
  } else if (cmd == PF_Cmd_UPDATE_PARAMS_UI) {
    const auto* utils = Acquire<PF_ParamUtilsSuite2>(in, kPFParamUtilsSuite, 2);
    // The update goes out from a local copy, so the host's own definition in params is not the
    // struct handed back.
    PF_ParamDef copy = *params[LEVEL];
    err = utils->PF_UpdateParamUI(in->effect_ref, LEVEL, &copy);
    Release(in, kPFParamUtilsSuite, 2);
  } else if (cmd == PF_Cmd_SMART_PRE_RENDER) {
    PF_PreRenderExtra* pre = PreRender(extra);
    PF_CheckoutResult own{};
    // The second 0 is the checkout id; smart render must pass the same id to
    // checkout_layer_pixels.
    err =
        pre->cb->checkout_layer(in->effect_ref, 0, 0, &pre->input->output_request, 0, 1, 30, &own);
    if (err)
      return err;
    pre->output->result_rect = own.result_rect;
    pre->output->max_result_rect = own.max_result_rect;
    const PF_HandleSuite2* handles = HandleSuite(in);
    PF_Handle h = handles->host_new_handle(sizeof(PF_Fixed));
    *static_cast<PF_Fixed*>(handles->host_lock_handle(h)) = params[LEVEL]->u.fd.value;
    handles->host_unlock_handle(h);
    // The effect never disposes of this handle, so the host has to; the LiveHandles check at the
    // end of the test relies on that.
    pre->output->pre_render_data = h;
    Release(in, kPFHandleSuite, 2);
  } else if (cmd == PF_Cmd_SMART_RENDER) {
    PF_SmartRenderExtra* render = Render(extra);
    PF_EffectWorld* input = nullptr;
    PF_EffectWorld* output = nullptr;
    render->cb->checkout_layer_pixels(in->effect_ref, 0, &input);
    render->cb->checkout_output(in->effect_ref, &output);
    PF_ParamDef level{};
    in->inter.checkout_param(in->effect_ref, LEVEL, 0, 1, 30, &level);
    in->inter.checkin_param(in->effect_ref, &level);
    const PF_HandleSuite2* handles = HandleSuite(in);
    auto h = static_cast<PF_Handle>(render->input->pre_render_data);
    const PF_Fixed kept = *static_cast<PF_Fixed*>(handles->host_lock_handle(h));
    handles->host_unlock_handle(h);
    Release(in, kPFHandleSuite, 2);
    // The two differ if the frame was given another frame's pre-render data or another level; the
    // error then reaches RenderOnce's expectation.
    if (kept != level.u.fd.value)
      return PF_Err_INTERNAL_STRUCT_DAMAGED;
    // The raw fixed value serves as the byte. The test's levels run from 0 to 7 * 31 = 217, so
    // none wraps and each gives its own colour: level 31 gives 31 and 224.
    const auto byte = static_cast<A_u_char>(level.u.fd.value);
    const PF_Pixel colour{255, byte, static_cast<A_u_char>(255 - byte), 7};
    err = in->utils->fill(in->effect_ref, &colour, nullptr, output);
    // Copied after the fill, which would otherwise cover it: at 64 pixels wide, columns 0 to 31
    // show the layer and the rest the colour.
    PF_Rect half{0, 0, input->width / 2, input->height};
    if (!err)
      err = in->utils->copy(in->effect_ref, input, output, &half, &half);
  }
  return err;
}

simhost::image::ImageBytes RenderOnce(simhost::Frame& frame, PF_Fixed level) {
  frame.settings().inputs.param_values[LEVEL] = level;
  frame.PreRender({0, 0, 64, 32});
  const simhost::RenderResult render = frame.Render();
  EXPECT_EQ(render.err, PF_Err_NONE) << render.ToString();
  return render.output.bytes;
}

TEST(ThreadsTest, FramesOnManyThreadsMatchASerialRun) {
  simhost::Host host(&Worker, nullptr);
  ASSERT_NO_HOST_PROBLEMS(host.ParamsSetup());
  host.scene().effect_layer.ref_width = 64;
  host.scene().effect_layer.ref_height = 32;
  auto image = std::make_shared<simhost::image::Image>(
      simhost::image::Image::Blank(simhost::pixels::Depth::U8, 64, 32));
  for (std::size_t i = 0; i < image->bytes.size(); ++i)
    image->bytes[i] = std::byte(i * 7);
  host.scene().effect_layer.image = image;

  constexpr int THREADS = 8;
  constexpr int FRAMES_EACH = 20;
  std::map<PF_Fixed, simhost::image::ImageBytes> serial;
  {
    simhost::Frame frame = host.NewFrame();
    for (int t = 0; t < THREADS; ++t)
      serial[t * 31] = RenderOnce(frame, t * 31);
  }
  // Stands before the threads start, since a failed ASSERT returns from the test and destroying a
  // joinable std::thread ends the program.
  ASSERT_NE(serial[0], serial[31])
      << "frames of different levels must differ for the comparison to mean anything";

  std::atomic<int> mismatches{0};
  std::atomic<bool> rendering{true};
  std::thread ui([&] {
    while (rendering)
      host.UpdateParamsUi();
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, t] {
      simhost::Frame frame = host.NewFrame();
      for (int i = 0; i < FRAMES_EACH; ++i) {
        if (RenderOnce(frame, t * 31) != serial[t * 31])
          ++mismatches;
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  // Cleared only after the workers are joined, so the interface commands keep coming until the
  // last frame is done; the join below would never return without it.
  rendering = false;
  ui.join();

  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(host.LiveHandles(), 0u);
  EXPECT_NO_HOST_PROBLEMS(host);
}

}  // namespace
}  // namespace simhost_test
