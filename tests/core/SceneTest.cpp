// Pre-render and render against the host's scene: what checkout_layer
// answers, the worlds render lends, the output's pixels, and the life of
// the pre-render data.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "simhost/Host.h"
#include "simhost/HostTesting.h"
#include "tests/core/FakeEffect.h"
#include "tests/support/RectPrint.h"

namespace simhost_test {
namespace {

// Checks which worlds the host lends for a scene and what becomes of the data pre-render leaves
// for render. Reporter writes the worlds it is lent into return_msg, so each entry of SCENES can
// state its expected result as text. Data and Owned leave pre-render data of different kinds, and
// their tests use LiveHandles and the disposal result to see that it is released. A normal run is
// parameter setup, changes to the scene or overrides, pre-render, then render, because render
// lends worlds for the layers pre-render checked out.
PF_Err DeclareLayer(PF_InData* in, PF_OutData* out) {
  PF_ParamDef layer{};
  layer.param_type = PF_Param_LAYER;
  // The id is not the index: this layer is checked out as parameter 1, its place after the
  // effect's own layer.
  layer.uu.id = 4;
  layer.u.ld.dephault = PF_LayerDefault_MYSELF;
  const PF_Err err = in->inter.add_param(in->effect_ref, -1, &layer);
  // Two counts the effect's own layer at index 0 and the one added here.
  if (!err)
    out->num_params = 2;
  return err;
}

// Puts size, origin, pixel aspect ratio, flags, extent and the presence of data on one line, so a
// mismatch shows which field is wrong. A null world becomes "null", which the Overrides scene
// expects for its top layer.
std::string Describe(const PF_EffectWorld* w) {
  if (!w)
    return "null";
  // snprintf cuts the text to this size rather than writing past it.
  char text[160];
  std::snprintf(text, sizeof text, "%dx%d o(%d,%d) par %d/%u flags %d ext(%d,%d,%d,%d) %s",
                w->width, w->height, w->origin_x, w->origin_y, w->pix_aspect_ratio.num,
                w->pix_aspect_ratio.den, w->world_flags, w->extent_hint.left, w->extent_hint.top,
                w->extent_hint.right, w->extent_hint.bottom, w->data ? "data" : "nodata");
  return text;
}

// Pre-render: checks out its own layer (id 0) and the top layer (id 1) for
// the request and reports its own layer's rectangles. Render: describes the
// three worlds and the output's format in return_msg, then copies its layer
// into the output at its position.
PF_Err Reporter(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*,
                void* extra) {
  if (cmd == PF_Cmd_PARAMS_SETUP)
    return DeclareLayer(in, out);
  if (cmd == PF_Cmd_SMART_PRE_RENDER) {
    PF_PreRenderExtra* pre = PreRender(extra);
    PF_CheckoutResult own{};
    PF_CheckoutResult top{};
    // Both layers are checked out for the same request, so differences between the two worlds come
    // from the layers themselves.
    const PF_RenderRequest& req = pre->input->output_request;
    PF_Err err = pre->cb->checkout_layer(in->effect_ref, 0, 0, &req, 0, 1, 30, &own);
    if (!err)
      err = pre->cb->checkout_layer(in->effect_ref, 1, 1, &req, 0, 1, 30, &top);
    if (err)
      return err;
    // Only the effect's own layer decides the output's area. In TopLayerOwnRectangle the top layer
    // reaches out to -10, yet the output stays at 200x200 from (0,0).
    pre->output->result_rect = own.result_rect;
    pre->output->max_result_rect = own.max_result_rect;
    return PF_Err_NONE;
  }
  if (cmd != PF_Cmd_SMART_RENDER)
    return PF_Err_NONE;
  PF_SmartRenderCallbacks* cb = Render(extra)->cb;
  PF_EffectWorld* input = nullptr;
  PF_EffectWorld* top = nullptr;
  PF_EffectWorld* output = nullptr;
  cb->checkout_layer_pixels(in->effect_ref, 0, &input);
  cb->checkout_layer_pixels(in->effect_ref, 1, &top);
  cb->checkout_output(in->effect_ref, &output);
  PF_PixelFormat format = 0;
  // Without an output the format stays 0 and no suite is acquired, so the release belongs inside
  // this block.
  if (output) {
    WorldSuite(in)->PF_GetPixelFormat(output, &format);
    Release(in, kPFWorldSuite, 2);
  }
  std::snprintf(out->return_msg, sizeof out->return_msg, "%s|%s|%s|%08x", Describe(input).c_str(),
                Describe(top).c_str(), Describe(output).c_str(), static_cast<unsigned>(format));
  if (input && output) {
    PF_Rect src = input->extent_hint;
    // Origins place each world in the layer's coordinates, so their difference moves a position
    // from the input into the output. In the Overrides scene dx is 0 - (-20) = 20, and the source
    // (0,0,4,4) goes to (20,0,24,4).
    const A_long dx = input->origin_x - output->origin_x;
    const A_long dy = input->origin_y - output->origin_y;
    PF_Rect dst{src.left + dx, src.top + dy, src.right + dx, src.bottom + dy};
    in->utils->copy(in->effect_ref, input, output, &src, &dst);
  }
  // Returns id 1 only. The scene test expects id 0 to be listed in unreturned_checkouts without
  // being reported as a problem.
  cb->checkin_layer_pixels(in->effect_ref, 1);
  return PF_Err_NONE;
}

// One scene: set_up changes the host after parameter setup, request goes to pre-render, and report
// is the exact return_msg expected from render. The set_up lambdas capture nothing, which lets
// them convert to a plain function pointer.
struct SceneCase {
  const char* name;
  void (*set_up)(simhost::Host&);
  PF_LRect request;
  const char* report;  // input|top|output|format
};

void PrintTo(const SceneCase& c, std::ostream* os) {
  *os << c.name;
}

// World sizes follow from the request cut to the layer. In Default, (10,20,50,60) gives 50 - 10 =
// 40 by 60 - 20 = 40 with origin (10,20), while the extent starts at 0 because it is relative to
// the world.
const SceneCase SCENES[] = {
    {"Default",
     [](simhost::Host&) {},
     {10, 20, 50, 60},
     "40x40 o(10,20) par 1/1 flags 2 ext(0,0,40,40) data|40x40 o(10,20) par 1/1 flags 2 "
     "ext(0,0,40,40) data|"
     "40x40 o(10,20) par 1/1 flags 2 ext(0,0,40,40) data|62677261"},
    {"DownsampledOddSize",
     [](simhost::Host& h) {
       // Odd sizes at half resolution show the rounding: 101 / 2 = 50.5 becomes 51 and 51 / 2 =
       // 25.5 becomes 26, both upwards.
       h.scene().effect_layer.ref_width = 101;
       h.scene().effect_layer.ref_height = 51;
       h.inputs().downsample_x = {1, 2};
       h.inputs().downsample_y = {1, 2};
     },
     {0, 0, 100, 100},
     "51x26 o(0,0) par 1/1 flags 2 ext(0,0,51,26) data|51x26 o(0,0) par 1/1 flags 2 ext(0,0,51,26) "
     "data|"
     "51x26 o(0,0) par 1/1 flags 2 ext(0,0,51,26) data|62677261"},
    {"SixteenBitWithAspect",
     [](simhost::Host& h) {
       // A 16-bit scene adds PF_WorldFlag_DEEP, which is 1, to the 2 seen in the other scenes,
       // giving flags 3.
       h.scene().depth = simhost::pixels::Depth::U16;
       h.scene().effect_layer.par = {4, 3};
     },
     {0, 0, 8, 8},
     "8x8 o(0,0) par 4/3 flags 3 ext(0,0,8,8) data|8x8 o(0,0) par 4/3 flags 3 ext(0,0,8,8) data|"
     "8x8 o(0,0) par 4/3 flags 3 ext(0,0,8,8) data|36316561"},
    {"TopLayerOwnRectangle",
     [](simhost::Host& h) {
       h.scene().depth = simhost::pixels::Depth::F32;
       simhost::Layer top;
       top.ref_width = 100;
       top.ref_height = 100;
       top.par = {2, 1};
       // This rectangle, not the 100 x 100 reference size, bounds the top layer: from -10 to 110
       // is 120 pixels, with the origin at (-10,-10). The request is larger on all sides, so
       // nothing more is cut off.
       top.max_rect = PF_LRect{-10, -10, 110, 110};
       h.scene().top_layer = top;
     },
     {-20, -20, 200, 200},
     "200x200 o(0,0) par 1/1 flags 2 ext(0,0,200,200) data|120x120 o(-10,-10) par 2/1 flags 2 "
     "ext(0,0,120,120) data|"
     "200x200 o(0,0) par 1/1 flags 2 ext(0,0,200,200) data|32336561"},
    {"Overrides",
     [](simhost::Host& h) {
       // The layer overrides are keyed by checkout id, so 1 is the top layer and 0 the effect's
       // own. Together they cover the two ways a world can be unusable: no world at all, and a
       // world without data.
       h.overrides().layers[1].null_world = true;
       h.overrides().layers[0].null_data = true;
       h.overrides().layers[0].pix_aspect_ratio = PF_RationalScale{10, 11};
       h.overrides().output.origin_x = -20;
       h.overrides().output.world_flags = PF_WorldFlag_DEEP;
       h.overrides().pixel_format = PF_PixelFormat_INVALID;
     },
     {0, 0, 4, 4},
     "4x4 o(0,0) par 10/11 flags 2 ext(0,0,4,4) nodata|null|4x4 o(-20,0) par 1/1 flags 1 "
     "ext(0,0,4,4) data|66646162"},
    {"VirtualMemory",
     [](simhost::Host& h) {
       // At 4 bytes a pixel one world of this size would be 40,000,000,000 bytes, and render lends
       // three. The report still says "data", unlike the NoMemory scene.
       h.scene().memory = simhost::PixelMemory::VIRTUAL;
       h.scene().effect_layer.ref_width = 100000;
       h.scene().effect_layer.ref_height = 100000;
     },
     {0, 0, 100000, 100000},
     "100000x100000 o(0,0) par 1/1 flags 2 ext(0,0,100000,100000) data|"
     "100000x100000 o(0,0) par 1/1 flags 2 ext(0,0,100000,100000) data|"
     "100000x100000 o(0,0) par 1/1 flags 2 ext(0,0,100000,100000) data|62677261"},
    {"NoMemory",
     [](simhost::Host& h) { h.scene().memory = simhost::PixelMemory::NONE; },
     {0, 0, 2, 2},
     "2x2 o(0,0) par 1/1 flags 2 ext(0,0,2,2) nodata|2x2 o(0,0) par 1/1 flags 2 ext(0,0,2,2) "
     "nodata|"
     "2x2 o(0,0) par 1/1 flags 2 ext(0,0,2,2) nodata|62677261"},
};

class SceneTest : public ::testing::TestWithParam<SceneCase> {};

TEST_P(SceneTest, RenderLendsWorldsOfThePreRendersCheckouts) {
  simhost::Host host(&Reporter, nullptr);
  host.ParamsSetup();
  // Has to run before pre-render, whose layer checkouts are answered from the scene.
  GetParam().set_up(host);
  const simhost::PreRenderResult pre = host.SmartPreRender(GetParam().request);
  ASSERT_NO_HOST_PROBLEMS(pre);
  const simhost::RenderResult render = host.SmartRender();
  EXPECT_STREQ(render.out_after.return_msg, GetParam().report);
  EXPECT_NO_HOST_PROBLEMS(render);
  EXPECT_EQ(render.unreturned_checkouts, std::vector<A_long>{0})
      << "id 0 is legally left to the host";
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneTest, ::testing::ValuesIn(SCENES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SceneTest, CheckoutLayerAnswersFromTheScene) {
  simhost::Host host(&Reporter, nullptr);
  host.ParamsSetup();
  // Full size is 101 x 51. At 1/2 across and 1/4 down, 50.5 and 12.75 round up to the 51 x 13
  // expected as the max rectangle, while ref_width and ref_height keep the full size.
  host.scene().effect_layer = simhost::Layer{101, 51, {4, 3}, std::nullopt, nullptr};
  host.inputs().downsample_x = {1, 2};
  host.inputs().downsample_y = {1, 4};
  const simhost::PreRenderResult pre = host.SmartPreRender({-5, 3, 40, 100});
  ASSERT_EQ(pre.journal.Count("checkout_layer"), 2u) << pre.ToString();
  const simhost::Values answer = pre.journal.Find("checkout_layer")[0].result;
  EXPECT_EQ(answer.Rect("max"), (PF_LRect{.left = 0, .top = 0, .right = 51, .bottom = 13}));
  // The request (-5,3,40,100) cut to (0,0,51,13): left rises to 0, bottom drops to 13, and top 3
  // and right 40 stand.
  EXPECT_EQ(answer.Rect("result"), (PF_LRect{.left = 0, .top = 3, .right = 40, .bottom = 13}));
  EXPECT_EQ(answer.Shown("par"), "4/3");
  EXPECT_EQ(answer.Int("ref_width"), 101);
  EXPECT_EQ(answer.Int("ref_height"), 51);
  // The journal keeps the request as the effect passed it, before it is cut to the layer.
  EXPECT_EQ(pre.journal[0].Str(),
            "checkout_layer(index=0 id=0 rect=(-5,3,40,100) field=0 channel_mask=15 preserve_rgb=0 "
            "time=0 "
            "step=1 scale=30)");
  ASSERT_EQ(pre.checkouts.size(), 2u);
  EXPECT_FALSE(pre.checkouts[1].top_layer)
      << "without a top layer, \"Top Layer\" is the effect's own";
}

TEST(SceneTest, OutputHoldsWhatTheEffectCopied) {
  simhost::Host host(&Reporter, nullptr);
  host.ParamsSetup();
  auto image = std::make_shared<simhost::image::Image>(
      simhost::image::Image::Blank(simhost::pixels::Depth::U8, 4, 4));
  const PF_Pixel marked{255, 10, 20, 30};
  // Two rows of 16 bytes and one pixel of 4 make byte 36. The same offset is used in the input and
  // the output image, so both need rows of exactly 16 bytes.
  constexpr std::size_t AT = 2 * 4 * sizeof(PF_Pixel) + 1 * sizeof(PF_Pixel);  // pixel (1, 2)
  std::memcpy(image->bytes.data() + AT, &marked, sizeof marked);
  // Layer, image and request are all 4 x 4 at the origin, so the copy neither moves nor crops
  // anything.
  host.scene().effect_layer = simhost::Layer{4, 4, {1, 1}, std::nullopt, image};
  host.SmartPreRender({0, 0, 4, 4});
  const simhost::RenderResult render = host.SmartRender();
  ASSERT_TRUE(render.output.HasPixels());
  PF_Pixel got{};
  std::memcpy(&got, render.output.bytes.data() + AT, sizeof got);
  EXPECT_EQ(std::memcmp(&got, &marked, sizeof got), 0);
  EXPECT_EQ(render.journal.Find("copy")[0].Str(),
            "copy(from=checkout0 to=output src=(0,0,4,4) dst=(0,0,4,4))");
  EXPECT_NO_HOST_PROBLEMS(host);
}

// Pre-render leaves a 24-byte handle holding 1..24; render reports its first byte.
PF_Err Data(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void* extra) {
  if (cmd == PF_Cmd_PARAMS_SETUP)
    return DeclareLayer(in, out);
  if (cmd == PF_Cmd_SMART_PRE_RENDER) {
    const PF_HandleSuite2* handles = HandleSuite(in);
    PF_Handle h = handles->host_new_handle(24);
    auto* bytes = static_cast<unsigned char*>(handles->host_lock_handle(h));
    // Numbers the bytes from 1, so a first byte of 1 in render shows that the contents arrived and
    // not merely a zeroed handle.
    for (int i = 0; i < 24; ++i)
      bytes[i] = static_cast<unsigned char>(i + 1);
    handles->host_unlock_handle(h);
    // From here the host owns the handle. The effect does not dispose of it in either command, so
    // a count of zero in the tests is the host's work.
    PreRender(extra)->output->pre_render_data = h;
    Release(in, kPFHandleSuite, 2);
  } else if (cmd == PF_Cmd_SMART_RENDER) {
    auto h = static_cast<PF_Handle>(Render(extra)->input->pre_render_data);
    // Null when no pre-render came first, when an earlier render already used the data up, or when
    // the host is told to withhold it.
    if (!h) {
      std::strcpy(out->return_msg, "none");
      return PF_Err_NONE;
    }
    const PF_HandleSuite2* handles = HandleSuite(in);
    std::snprintf(out->return_msg, 8, "%d",
                  *static_cast<unsigned char*>(handles->host_lock_handle(h)));
    handles->host_unlock_handle(h);
    Release(in, kPFHandleSuite, 2);
  }
  return PF_Err_NONE;
}

// One order of commands. live_before_end is the number of handles left before EndFrame, and
// last_render is the message of the final render, empty if there was none.
struct DataCase {
  const char* name;
  const char* steps;  // P pre-render, R render
  std::size_t live_before_end;
  const char* last_render;
};

void PrintTo(const DataCase& c, std::ostream* os) {
  *os << c.name;
}

// A render uses up the data, so PRR ends with "none" and no live handle. A second pre-render
// replaces the first one's handle, so PP leaves 1 and not 2.
const DataCase DATA[] = {
    {"PreRenderThenRender", "PR", 0, "1"}, {"PreRenderOnly", "P", 1, ""},
    {"TwoPreRenders", "PP", 1, ""},        {"RenderWithoutPreRender", "R", 0, "none"},
    {"SecondFrame", "PRPR", 0, "1"},       {"RenderTwice", "PRR", 0, "none"},
};

class PreRenderDataTest : public ::testing::TestWithParam<DataCase> {};

TEST_P(PreRenderDataTest, HostDisposesOfItExactlyOnce) {
  simhost::Host host(&Data, nullptr);
  host.ParamsSetup();
  std::string last;
  for (const char* s = GetParam().steps; *s; ++s) {
    if (*s == 'P') {
      const simhost::PreRenderResult pre = host.SmartPreRender({0, 0, 8, 8});
      EXPECT_EQ(pre.pre_render_handle.empty(), false);
      // Guards the size check below, which reads through the optional value.
      ASSERT_TRUE(pre.pre_render_bytes);
      EXPECT_EQ(pre.pre_render_bytes->size(), 24u);
    } else {
      last = host.SmartRender().out_after.return_msg;
    }
  }
  EXPECT_EQ(last, GetParam().last_render);
  EXPECT_EQ(host.LiveHandles(), GetParam().live_before_end);
  // Ends the frame and disposes of data that no render took: for the steps "P" and "PP" the count
  // goes from 1 to 0.
  host.EndFrame();
  EXPECT_EQ(host.LiveHandles(), 0u);
  EXPECT_NO_HOST_PROBLEMS(host);
}

INSTANTIATE_TEST_SUITE_P(Steps, PreRenderDataTest, ::testing::ValuesIn(DATA),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PreRenderDataTest, FrameEndsWithItsObject) {
  simhost::Host host(&Data, nullptr);
  host.ParamsSetup();
  {
    // The inner block ends the frame's lifetime without an EndFrame call, so the handle has to go
    // when the Frame object is destroyed.
    simhost::Frame frame = host.NewFrame();
    frame.PreRender({0, 0, 8, 8});
    EXPECT_EQ(host.LiveHandles(), 1u);
  }
  EXPECT_EQ(host.LiveHandles(), 0u);
  EXPECT_NO_HOST_PROBLEMS(host);
}

TEST(PreRenderDataTest, RenderWithoutDataStillDisposesOfIt) {
  simhost::Host host(&Data, nullptr);
  host.ParamsSetup();
  // Render is handed null although pre-render left a handle. The host has to remember that handle
  // itself, or the count below would stay at 1.
  host.overrides().null_pre_render_data = true;
  host.SmartPreRender({0, 0, 8, 8});
  EXPECT_STREQ(host.SmartRender().out_after.return_msg, "none");
  EXPECT_EQ(host.LiveHandles(), 0u);
}

TEST(PreRenderDataTest, RenderCanBeGivenOtherBytes) {
  simhost::Host host(&Data, nullptr);
  host.ParamsSetup();
  // The first byte differs from the 1 that pre-render writes, so "42" proves that render read the
  // replacement.
  host.overrides().pre_render_bytes = std::vector<std::byte>{std::byte{42}, std::byte{0}};
  host.SmartPreRender({0, 0, 8, 8});
  EXPECT_STREQ(host.SmartRender().out_after.return_msg, "42");
  EXPECT_EQ(host.LiveHandles(), 0u) << "both the replaced and the given handle are disposed of";
  EXPECT_NO_HOST_PROBLEMS(host);
}

// Restores the type before deleting, since deleting through a void pointer is undefined. It
// matches the new int in Owned.
void DeleteInt(void* data) {
  delete static_cast<int*>(data);
}
// Frees nothing, so a handle given this callback goes away only if the host disposes of it
// directly.
void KeepHandle(void*) {}

// Pre-render data in the effect's own memory, with a deletion callback;
// `HOST_HANDLE` variant: a host handle with a callback that does nothing.
template <bool HOST_HANDLE>
PF_Err Owned(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void* extra) {
  if (cmd == PF_Cmd_PARAMS_SETUP)
    return DeclareLayer(in, out);
  if (cmd != PF_Cmd_SMART_PRE_RENDER)
    return PF_Err_NONE;
  PF_PreRenderOutput* output = PreRender(extra)->output;
  // HOST_HANDLE is fixed for each instantiation, so an effect uses one kind of data throughout.
  // Both branches set the data and its callback together.
  if (HOST_HANDLE) {
    output->pre_render_data = HandleSuite(in)->host_new_handle(4);
    Release(in, kPFHandleSuite, 2);
    output->delete_pre_render_data_func = &KeepHandle;
  } else {
    // Ordinary heap memory, not a host handle, so LiveHandles does not count it and it can be
    // released only through the callback.
    output->pre_render_data = new int(5);
    output->delete_pre_render_data_func = &DeleteInt;
  }
  return PF_Err_NONE;
}

TEST(PreRenderDataTest, DeletionCallbackWhenTheHostUsesIt) {
  simhost::Host host(&Owned<false>, nullptr);
  host.ParamsSetup();
  host.SmartPreRender({0, 0, 8, 8});
  const simhost::RenderResult render = host.SmartRender();
  // disposal is filled in when the callback runs, so its presence is the evidence that the host
  // went through DeleteInt.
  ASSERT_TRUE(render.disposal) << "the host calls the effect's deletion callback";
  EXPECT_NO_HOST_PROBLEMS(host);
}

TEST(PreRenderDataTest, HandleDisposedOfByAHostThatIgnoresTheCallback) {
  simhost::Host host(&Owned<true>, nullptr);
  // Set before the first command, so the whole frame runs on a host that ignores the callback.
  host.options().use_delete_pre_render_data_func = false;
  host.ParamsSetup();
  host.SmartPreRender({0, 0, 8, 8});
  const simhost::RenderResult render = host.SmartRender();
  // No callback ran, yet the count is zero. As KeepHandle would have left the handle alive, the
  // host must have disposed of it directly.
  EXPECT_FALSE(render.disposal);
  EXPECT_EQ(host.LiveHandles(), 0u);
  EXPECT_NO_HOST_PROBLEMS(host);
}

}  // namespace
}  // namespace simhost_test
