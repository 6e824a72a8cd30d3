// The pixel services draw through the kernels into the host's memory, make
// worlds as asked, and leave worlds without pixel memory alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "simhost/Host.h"
#include "simhost/HostTesting.h"
#include "tests/core/FakeEffect.h"

namespace simhost_test {
namespace {

// Runs two fake effects through parameter setup, pre-render and render, and checks the host's
// fill, transfer, copy and world calls. RedSquare paints a small world and transfers it onto the
// output; its tests repeat that with a byte limit, without pixel memory and with a fault in
// PF_NewWorld. MixedDepths tries a copy between two formats. The outcome is read from the
// RenderResult: pixels, journal, transfers, refused worlds and problems.
constexpr PF_Pixel RED{255, 200, 0, 0};

// Render: makes a 2 × 2 world (uncleared), fills it red, and transfers it
// in copy mode onto the output at (1, 1). Reports the new world's first
// byte before the fill and its format in return_msg.
PF_Err RedSquare(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*,
                 void* extra) {
  if (cmd == PF_Cmd_PARAMS_SETUP)
    return DeclareCheckbox(in, out);
  if (cmd == PF_Cmd_SMART_PRE_RENDER) {
    PF_PreRenderExtra* pre = PreRender(extra);
    // Asks for the whole request, so (0,0,4,4) leads to the 4 x 4 output that the tests index
    // into.
    pre->output->result_rect = pre->input->output_request.rect;
    return CheckoutInput(in, extra);
  }
  if (cmd != PF_Cmd_SMART_RENDER)
    return PF_Err_NONE;
  PF_EffectWorld* output = nullptr;
  Render(extra)->cb->checkout_output(in->effect_ref, &output);
  const PF_WorldSuite2* worlds = WorldSuite(in);
  // The new world takes the output's format, so source and destination agree when the square is
  // transferred.
  PF_PixelFormat format = 0;
  worlds->PF_GetPixelFormat(output, &format);
  PF_EffectWorld square{};
  PF_Err err = worlds->PF_NewWorld(in->effect_ref, 2, 2, 0, format, &square);
  if (!err) {
    // Reads the first byte before the fill overwrites it. The null check matters when a world
    // comes without memory: the message is then "-1 nodata" and nothing is dereferenced.
    std::snprintf(out->return_msg, sizeof out->return_msg, "%d %s",
                  square.data ? *static_cast<unsigned char*>(square.data) : -1,
                  square.data ? "data" : "nodata");
    // A null rectangle means the whole world is filled.
    err = in->utils->fill(in->effect_ref, &RED, nullptr, &square);
    const auto* transform = Acquire<PF_WorldTransformSuite1>(in, kPFWorldTransformSuite, 1);
    PF_CompositeMode mode{};
    // Copy mode at full opacity, given on both the 8-bit scale (255) and the 16-bit one (32768),
    // so the red arrives unchanged.
    mode.xfer = PF_Xfer_COPY;
    mode.opacity = 255;
    mode.opacitySu = 32768;
    if (!err) {
      // The source is the full 2 x 2 extent and the destination corner is (1, 1), so output
      // columns 1 to 2 and rows 1 to 2 are written.
      err = transform->transfer_rect(in->effect_ref, PF_Quality_HI, PF_MF_Alpha_STRAIGHT,
                                     PF_Field_FRAME, &square.extent_hint, &square, &mode, nullptr,
                                     1, 1, output);
    }
    Release(in, kPFWorldTransformSuite, 1);
    // Reached even when the fill or the transfer failed; only a failed PF_NewWorld skips it, since
    // there is then no world to dispose of.
    worlds->PF_DisposeWorld(in->effect_ref, &square);
  }
  Release(in, kPFWorldSuite, 2);
  return err;
}

PF_Pixel At(const simhost::image::Image& image, int x, int y) {
  PF_Pixel p{};
  // Steps down by rowbytes, as a row may be longer than its pixels. With 16 bytes a row, pixel (2,
  // 1) starts at 1 * 16 + 2 * 4 = 24.
  std::memcpy(&p, image.bytes.data() + y * image.rowbytes + x * static_cast<int>(sizeof p),
              sizeof p);
  return p;
}

bool Same(const PF_Pixel& a, const PF_Pixel& b) {
  // PF_Pixel is four one-byte channels without padding, so comparing bytes compares exactly the
  // channels.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(PixelServicesTest, FillAndTransferDrawIntoTheOutput) {
  simhost::Host host(&RedSquare, nullptr);
  host.ParamsSetup();
  host.SmartPreRender({0, 0, 4, 4});
  const simhost::RenderResult r = host.SmartRender();
  ASSERT_EQ(r.err, PF_Err_NONE) << r.ToString();
  EXPECT_STREQ(r.out_after.return_msg, "205 data")
      << "a world made without clearing is not cleared";
  ASSERT_TRUE(r.output.HasPixels());
  // (1, 1) and (2, 2) are opposite corners of the square. (0, 0) and (3, 1) lie just outside it
  // and must stay zero, which catches a transfer that is shifted or too large.
  EXPECT_TRUE(Same(At(r.output, 1, 1), RED));
  EXPECT_TRUE(Same(At(r.output, 2, 2), RED));
  EXPECT_TRUE(Same(At(r.output, 0, 0), PF_Pixel{}));
  EXPECT_TRUE(Same(At(r.output, 3, 1), PF_Pixel{}));
  EXPECT_EQ(r.journal.Find("PF_NewWorld")[0].Str(),
            "PF_NewWorld(width=2 height=2 clear=0 format=ARGB32)");
  EXPECT_EQ(r.journal.Find("transfer_rect")[0].args.String("from"), "new1");
  ASSERT_EQ(r.transfers.size(), 1u) << "the transfer as a value too";
  EXPECT_EQ(r.transfers[0].mode, PF_Xfer_COPY);
  ASSERT_TRUE(r.transfers[0].src);
  EXPECT_EQ(r.transfers[0].src->right, 2);
  EXPECT_EQ(r.transfers[0].src->bottom, 2);
  EXPECT_EQ(r.transfers[0].x, 1);
  EXPECT_EQ(r.transfers[0].y, 1);
  EXPECT_TRUE(r.refused_worlds.empty());
  EXPECT_NO_HOST_PROBLEMS(host);
}

// A world over the host's limit is refused, and the result says which, as
// a value: here the output of 4 x 4 pixels (64 bytes).
TEST(PixelServicesTest, ARefusedWorldIsInTheResult) {
  simhost::HostOptions options;
  // One byte less than the output needs. The effect's own 2 x 2 world would take 16 bytes and fit,
  // so the single refusal can only be the output's.
  options.max_world_bytes = 63;
  simhost::Host host(&RedSquare, nullptr, options);
  host.ParamsSetup();
  host.SmartPreRender({0, 0, 4, 4});
  const simhost::RenderResult r = host.SmartRender();
  EXPECT_NE(r.err, PF_Err_NONE);
  ASSERT_EQ(r.refused_worlds.size(), 1u);
  EXPECT_EQ(r.refused_worlds[0].kind, simhost::RefusedWorld::Kind::OUTPUT);
  EXPECT_EQ(r.refused_worlds[0].width, 4);
  EXPECT_EQ(r.refused_worlds[0].height, 4);
  EXPECT_EQ(r.refused_worlds[0].depth, simhost::pixels::Depth::U8);
  EXPECT_TRUE(r.transfers.empty());
}

TEST(PixelServicesTest, WorldsWithoutPixelMemoryAreAcceptedAndLeftAlone) {
  for (const auto memory : {simhost::PixelMemory::VIRTUAL, simhost::PixelMemory::NONE}) {
    simhost::Host host(&RedSquare, nullptr);
    host.ParamsSetup();
    // Set before pre-render, so the whole frame runs with this kind of memory.
    host.scene().memory = memory;
    host.SmartPreRender({0, 0, 4, 4});
    const simhost::RenderResult r = host.SmartRender();
    EXPECT_EQ(r.err, PF_Err_NONE) << r.ToString();
    EXPECT_FALSE(r.output.HasPixels());
    // The effect still goes all the way to the transfer, and the call succeeds although there are
    // no pixels to draw into.
    EXPECT_EQ(r.journal.Count("transfer_rect"), 1u);
    EXPECT_NO_HOST_PROBLEMS(host);
  }
}

TEST(PixelServicesTest, NullResultFaultMakesAWorldWithoutMemoryThatMustStillBeDisposed) {
  simhost::Host host(&RedSquare, nullptr);
  host.ParamsSetup();
  host.SmartPreRender({0, 0, 4, 4});
  // The faulted call still returns no error, only a world whose data is null. The effect therefore
  // enters its success branch, reports "nodata" and has a world to dispose of.
  host.faults().NullResult("PF_NewWorld");
  const simhost::RenderResult r = host.SmartRender();
  EXPECT_TRUE(r.FaultHit());
  EXPECT_STREQ(r.out_after.return_msg, "-1 nodata");
  EXPECT_EQ(r.journal.Count("PF_DisposeWorld"), 1u);
  EXPECT_NO_HOST_PROBLEMS(host);
}

// Copies a 16-bit world onto the 8-bit output: the host refuses and reports it.
PF_Err MixedDepths(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*,
                   void* extra) {
  if (cmd == PF_Cmd_PARAMS_SETUP)
    return DeclareCheckbox(in, out);
  if (cmd == PF_Cmd_SMART_PRE_RENDER)
    return CheckoutInput(in, extra);
  if (cmd != PF_Cmd_SMART_RENDER)
    return PF_Err_NONE;
  PF_EffectWorld* output = nullptr;
  Render(extra)->cb->checkout_output(in->effect_ref, &output);
  const PF_WorldSuite2* worlds = WorldSuite(in);
  PF_EffectWorld deep{};
  worlds->PF_NewWorld(in->effect_ref, 2, 2, 1, PF_PixelFormat_ARGB64, &deep);
  // The result is held while the world is disposed of and the suite released, then returned, so
  // the refusal becomes the command's error without leaving anything behind.
  const PF_Err err = in->utils->copy(in->effect_ref, &deep, output, nullptr, nullptr);
  worlds->PF_DisposeWorld(in->effect_ref, &deep);
  Release(in, kPFWorldSuite, 2);
  return err;
}

TEST(PixelServicesTest, CopyBetweenFormatsIsRefused) {
  simhost::Host host(&MixedDepths, nullptr);
  host.ParamsSetup();
  host.SmartPreRender({0, 0, 4, 4});
  const simhost::RenderResult r = host.SmartRender();
  EXPECT_EQ(r.err, PF_Err_BAD_CALLBACK_PARAM);
  // Exactly one problem: the refused copy is reported once, and the cleanup after it adds nothing.
  ASSERT_EQ(r.problems.size(), 1u) << r.ToString();
  EXPECT_NE(r.problems[0].find("copy between worlds of different pixel formats (new1, output)"),
            std::string::npos);
}

}  // namespace
}  // namespace simhost_test
