// Layers that change over time: each checkout gets the layer as it is at the
// checkout's time, not at the frame being rendered. A module that checks the
// top layer out one frame later must get the next frame (and nothing past
// the sequence's end); the real effect gets the frame being rendered.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "simhost/Host.h"
#include "simhost/HostTesting.h"
#include "simhost/Timeline.h"
#include "tests/support/RectPrint.h"

namespace {

using simhost::FrameRange;
using simhost::Layer;
using simhost::LayerFrames;
using simhost::LayerTime;
using simhost::Timeline;

using Argb = std::array<int, 4>;

constexpr PF_LRect EVERYTHING{-(1 << 20), -(1 << 20), 1 << 20, 1 << 20};

// An 8 × 6 layer of one opaque colour.
Layer Solid(int r, int g, int b) {
  auto image = std::make_shared<simhost::image::Image>(
      simhost::image::Image::Blank(simhost::pixels::Depth::U8, 8, 6));
  for (std::size_t i = 0; i < image->bytes.size(); i += 4) {
    image->bytes[i] = std::byte{255};
    image->bytes[i + 1] = static_cast<std::byte>(r);
    image->bytes[i + 2] = static_cast<std::byte>(g);
    image->bytes[i + 3] = static_cast<std::byte>(b);
  }
  Layer layer;
  layer.ref_width = 8;
  layer.ref_height = 6;
  layer.image = std::move(image);
  return layer;
}

Argb FirstPixel(const simhost::image::Image& image) {
  if (image.bytes.size() < 4)
    return {-1, -1, -1, -1};
  return {std::to_integer<int>(image.bytes[0]), std::to_integer<int>(image.bytes[1]),
          std::to_integer<int>(image.bytes[2]), std::to_integer<int>(image.bytes[3])};
}

// Frame k of the top sequence is (10k, 20k, 30k); of the effect's, (k, k, k).
Layer TopFrame(int64_t k) {
  return Solid(static_cast<int>(10 * k), static_cast<int>(20 * k), static_cast<int>(30 * k));
}
Layer OwnFrame(int64_t k) {
  return Solid(static_cast<int>(k), static_cast<int>(k), static_cast<int>(k));
}

class LayerOverTimeTest : public testing::Test {
 protected:
  // A composition of frames 1 to 3, the effect layer a sequence of 1 to 3,
  // the top layer one of `top` (moved by `offset`).
  void Load(const char* module, FrameRange top, int64_t offset) {
    std::string error;
    host_ = simhost::Host::Load(module, error);
    ASSERT_TRUE(host_) << error;
    ASSERT_EQ(host_->GlobalSetup().err, PF_Err_NONE);
    ASSERT_EQ(host_->ParamsSetup().err, PF_Err_NONE);
    timeline_.frames = {1, 3};
    const LayerFrames own{FrameRange{1, 3}, 0}, tops{top, offset};
    simhost::Scene& scene = host_->scene();
    scene.effect_layer = OwnFrame(1);
    scene.effect_layer_over_time = Over(own, OwnFrame, own_asked_);
    scene.top_layer_over_time = Over(tops, TopFrame, top_asked_);
    host_->inputs().time_step = simhost::TIME_STEP;
    host_->inputs().time_scale = simhost::TIME_SCALE;
  }

  simhost::LayerOverTime Over(LayerFrames frames, Layer (*make)(int64_t),
                              std::vector<A_long>& asked) {
    return [this, frames, make, &asked](const LayerTime& at) -> std::optional<Layer> {
      asked.push_back(at.time);
      const std::optional<int64_t> n = timeline_.FrameAt(at.time, at.scale);
      const std::optional<int64_t> own = n ? frames.At(*n) : std::nullopt;
      return own ? std::optional<Layer>(make(*own)) : std::nullopt;
    };
  }

  // Renders composition frame n; the output's first pixel.
  Argb Render(int64_t n) {
    own_asked_.clear();
    top_asked_.clear();
    host_->inputs().current_time = timeline_.TimeOf(n);
    const simhost::PreRenderResult pre = host_->SmartPreRender(EVERYTHING);
    EXPECT_EQ(pre.err, PF_Err_NONE) << pre.ToString();
    const simhost::RenderResult r = host_->SmartRender();
    EXPECT_EQ(r.err, PF_Err_NONE) << r.ToString();
    EXPECT_NO_HOST_PROBLEMS(r);
    return FirstPixel(r.output);
  }

  std::unique_ptr<simhost::Host> host_;
  Timeline timeline_;
  std::vector<A_long> own_asked_;
  std::vector<A_long> top_asked_;
};

TEST_F(LayerOverTimeTest, ACheckoutOneFrameLaterGetsTheNextFrame) {
  Load(KX_SHIFTED_TIME_MODULE, {1, 3}, 0);
  struct Case {
    int64_t frame;
    Argb output;  // the top layer's next frame, or the effect's own frame past the top's end
  };
  for (const Case& c :
       {Case{1, {255, 20, 40, 60}}, Case{2, {255, 30, 60, 90}}, Case{3, {255, 3, 3, 3}}}) {
    SCOPED_TRACE(c.frame);
    EXPECT_EQ(Render(c.frame), c.output);
    EXPECT_EQ(own_asked_, std::vector<A_long>{static_cast<A_long>((c.frame - 1) * 100)});
    EXPECT_EQ(top_asked_, std::vector<A_long>{static_cast<A_long>(c.frame * 100)});
  }
}

TEST_F(LayerOverTimeTest, AnOffsetMovesTheTopSequence) {
  // Top frames 1001 to 1003 are composition frames 1 to 3.
  Load(KX_SHIFTED_TIME_MODULE, {1001, 1003}, -1000);
  EXPECT_EQ(Render(1), (Argb{255, 10020 % 256, 20040 % 256, 30060 % 256}));
}

TEST_F(LayerOverTimeTest, TheEffectGetsTheFrameItRendersAndNothingPastTheTopsEnd) {
  Load(KX_EFFECT_MODULE, {1, 2}, 0);
  // "In front" at 100%: the opaque top layer covers the effect's.
  struct Case {
    int64_t frame;
    Argb output;
  };
  for (const Case& c :
       {Case{1, {255, 10, 20, 30}}, Case{2, {255, 20, 40, 60}}, Case{3, {255, 3, 3, 3}}}) {
    SCOPED_TRACE(c.frame);
    EXPECT_EQ(Render(c.frame), c.output);
    // The effect checks the top layer out twice at the frame's time: asked once.
    EXPECT_EQ(top_asked_, std::vector<A_long>{static_cast<A_long>((c.frame - 1) * 100)});
  }
  // Past the top layer's end its checkout has no rectangle and no size.
  host_->inputs().current_time = timeline_.TimeOf(3);
  const simhost::PreRenderResult pre = host_->SmartPreRender(EVERYTHING);
  const std::vector<simhost::Call> top = pre.journal.Find("checkout_layer");
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[1].result.Int("ref_width"), 0);
  EXPECT_EQ(top[1].result.Rect("max"), (PF_LRect{0, 0, 0, 0}));
  host_->EndFrame();
}

TEST_F(LayerOverTimeTest, ALayerThatCannotBeHadFailsTheCheckout) {
  Load(KX_SHIFTED_TIME_MODULE, {1, 3}, 0);
  host_->scene().top_layer_over_time = [](const LayerTime&) {
    return simhost::LayerAtTime::Unservable("plate.0002.exr: truncated");
  };
  host_->inputs().current_time = 0;
  const simhost::PreRenderResult pre = host_->SmartPreRender(EVERYTHING);
  EXPECT_EQ(pre.err, PF_Err_INTERNAL_STRUCT_DAMAGED);
  const std::vector<simhost::Call> checkouts = pre.journal.Find("checkout_layer");
  ASSERT_EQ(checkouts.size(), 2u);
  EXPECT_NE(checkouts[1].ToString().find("plate.0002.exr: truncated"), std::string::npos)
      << checkouts[1].ToString();
  host_->EndFrame();
}

}  // namespace
