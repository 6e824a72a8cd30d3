// One loaded module, many threads: eight threads render frames of their own
// (other times, controls and pixel aspect ratios) while another thread sends
// user-interface commands. Every output must equal, byte for byte, the one
// a serial run of the same frame gives, with no host problem. Built once
// more with ThreadSanitizer, which must report nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "simhost/Host.h"
#include "simhost/HostTesting.h"
#include "tests/support/LoadedModule.h"

namespace robustness {
namespace {

using simhost::pixels::Depth;

constexpr int RENDER_THREADS = 8;
constexpr int FRAMES_PER_THREAD = 4;
constexpr PF_LRect REQUEST{0, 0, 120, 90};

// A layer with a pattern in every channel, so that mode and placement show.
std::shared_ptr<const simhost::image::Image> Pattern(Depth depth, int32_t width, int32_t height,
                                                     int seed) {
  auto image =
      std::make_shared<simhost::image::Image>(simhost::image::Image::Blank(depth, width, height));
  for (std::size_t i = 0; i < image->bytes.size(); ++i) {
    image->bytes[i] = static_cast<std::byte>((i * 7 + static_cast<std::size_t>(seed) * 31) % 251);
  }
  if (depth == Depth::F32) {  // byte patterns are not floats in range: use 0..1 values
    auto* values = reinterpret_cast<float*>(image->bytes.data());
    for (std::size_t i = 0; i < image->bytes.size() / sizeof(float); ++i) {
      values[i] = static_cast<float>((i * 13 + static_cast<std::size_t>(seed)) % 100) / 99.0f;
    }
  }
  return image;
}

struct FrameJob {
  A_long time;
  Depth depth;
  PF_RationalScale top_par;
  int32_t opacity;
  int32_t entry;
  int32_t rgb_only;
};

FrameJob JobFor(int index) {
  constexpr int32_t entries[] = {3, 6, 13, 18, 26, 30, 35, 40, 4, 41, 11};
  constexpr Depth depths[] = {Depth::U8, Depth::U16, Depth::F32};
  return FrameJob{index,
                  depths[index % 3],
                  index % 2 == 0 ? PF_RationalScale{1, 1} : PF_RationalScale{2, 1},
                  (index * 13 % 101) << 16,
                  entries[index % 11],
                  index % 4 != 0};
}

struct FrameOutput {
  PF_Err pre_err = -1;
  PF_Err err = -1;
  simhost::image::ImageBytes pixels;
  std::vector<std::string> problems;
};

// Everything of the frame is in the frame's own settings: the kept
// parameter values that the UI thread changes are overridden.
FrameOutput RenderFrame(simhost::Host& host, const FrameJob& job) {
  simhost::Frame frame = host.NewFrame();
  simhost::FrameSettings& s = frame.settings();
  s.inputs.current_time = job.time;
  s.inputs.param_values = {{2, job.opacity}, {3, job.entry}, {4, job.rgb_only}};
  s.scene.depth = job.depth;
  s.scene.memory = simhost::PixelMemory::REAL;
  s.scene.effect_layer.ref_width = 120;
  s.scene.effect_layer.ref_height = 90;
  s.scene.effect_layer.image = Pattern(job.depth, 120, 90, 1);
  simhost::Layer top;
  top.ref_width = 50;
  top.ref_height = 40;
  top.par = job.top_par;
  top.image = Pattern(job.depth, 50, 40, job.time);
  s.scene.top_layer = top;

  FrameOutput out;
  const simhost::PreRenderResult pre = frame.PreRender(REQUEST);
  out.pre_err = pre.err;
  out.problems = pre.problems;
  const simhost::RenderResult render = frame.Render();
  out.err = render.err;
  out.pixels = render.output.bytes;
  out.problems.insert(out.problems.end(), render.problems.begin(), render.problems.end());
  for (std::string& p : frame.End())
    out.problems.push_back(std::move(p));
  return out;
}

class ThreadTest : public testing::Test {
 protected:
  void SetUp() override { LoadEffectModule(host_); }
  std::unique_ptr<simhost::Host> host_;
};

// The frames of the jobs below one at a time through the loaded module.
TEST_F(ThreadTest, LoadedModuleRendersAFrame) {
  for (int index : {0, 1, 2}) {  // 8-bit square, 16-bit stretched, float square
    const FrameOutput out = RenderFrame(*host_, JobFor(index));
    EXPECT_EQ(out.pre_err, PF_Err_NONE);
    EXPECT_EQ(out.err, PF_Err_NONE);
    EXPECT_FALSE(out.pixels.empty());
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
  }
  EXPECT_NO_HOST_PROBLEMS(*host_);
}

TEST_F(ThreadTest, ConcurrentFramesMatchASerialRun) {
  constexpr int FRAMES = RENDER_THREADS * FRAMES_PER_THREAD;
  std::vector<FrameOutput> serial(FRAMES);
  for (int i = 0; i < FRAMES; ++i) {
    serial[i] = RenderFrame(*host_, JobFor(i));
    ASSERT_EQ(serial[i].pre_err, PF_Err_NONE);
    ASSERT_EQ(serial[i].err, PF_Err_NONE);
    ASSERT_FALSE(serial[i].pixels.empty());
  }

  std::vector<FrameOutput> concurrent(FRAMES);
  std::atomic<int> renderers_left{RENDER_THREADS};
  std::vector<std::thread> threads;
  for (int t = 0; t < RENDER_THREADS; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < FRAMES_PER_THREAD; ++k) {
        const int index = t + RENDER_THREADS * k;
        concurrent[index] = RenderFrame(*host_, JobFor(index));
      }
      --renderers_left;
    });
  }
  // The user picks modes while frames render: the popup is supervised, so
  // each pick is followed by the update of the panel.
  int ui_commands = 0;
  std::vector<PF_Err> ui_errors;
  std::thread ui([&] {
    for (int i = 0; renderers_left > 0 || i < 16; ++i) {
      ui_errors.push_back(host_->UserChangedParam(3, 1 + i % 41).err);
      ui_errors.push_back(host_->UpdateParamsUi().err);
      ui_commands += 2;
    }
  });
  for (std::thread& t : threads)
    t.join();
  ui.join();

  for (int i = 0; i < FRAMES; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(concurrent[i].pre_err, PF_Err_NONE);
    EXPECT_EQ(concurrent[i].err, PF_Err_NONE);
    EXPECT_TRUE(concurrent[i].problems.empty()) << concurrent[i].problems.front();
    EXPECT_TRUE(concurrent[i].pixels == serial[i].pixels) << "output differs from the serial run";
  }
  for (PF_Err err : ui_errors)
    EXPECT_EQ(err, PF_Err_NONE);
  EXPECT_GE(ui_commands, 32);
  EXPECT_NO_HOST_PROBLEMS(*host_);
}

}  // namespace
}  // namespace robustness
