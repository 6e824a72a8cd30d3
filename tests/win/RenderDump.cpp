// Renders a fixed table of frames through a loaded effect module in the
// simulated host and writes every result, so that the Linux build (with
// Composite.so) and the Windows build (with Composite.aex, under Wine) can
// be compared pixel for pixel. The layers are patterns computed from their
// position, the same on both systems; no image file is read.
//
// Usage: kx_render_dump MODULE OUTPUT_FILE
// Each frame in OUTPUT_FILE: one text line "name pre_err err problems width
// height rowbytes size", then `size` bytes of the output world's pixels.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "simhost/Host.h"

namespace {

using simhost::pixels::Depth;

constexpr A_long EFFECT_WIDTH = 200;
constexpr A_long EFFECT_HEIGHT = 120;
constexpr A_long TOP_WIDTH = 90;
constexpr A_long TOP_HEIGHT = 70;
constexpr int MENU_ENTRIES = 41;
constexpr int SEQUENCE_FRAMES = 12;
constexpr int SEQUENCE_THREADS = 4;

// The defaults describe an undisturbed frame: full opacity, full resolution, square pixels, time
// 0. MakeJob sets the first five fields, and callers change the rest afterwards.
struct Job {
  std::string name;
  Depth depth = Depth::U8;
  int32_t entry = 1;
  int32_t opacity = 100 << 16;  // PF_Fixed percent
  int32_t rgb_only = 1;
  PF_RationalScale downsample_x{1, 1};
  PF_RationalScale downsample_y{1, 1};
  PF_RationalScale top_par{1, 1};
  A_long time = 0;
};

// Fills the whole buffer by value index, not by x and y, so the result depends only on depth, size
// and seed. Different seeds shift the same sequence, which keeps the two layers of a frame
// distinct.
std::shared_ptr<const simhost::image::Image> Pattern(Depth depth, A_long width, A_long height,
                                                     int seed) {
  auto image =
      std::make_shared<simhost::image::Image>(simhost::image::Image::Blank(depth, width, height));
  const std::size_t count = image->bytes.size();
  if (depth == Depth::F32) {
    auto* values = reinterpret_cast<float*>(image->bytes.data());
    for (std::size_t i = 0; i < count / sizeof(float); ++i) {
      // The remainder 0..99 over 99 covers 0.0 to 1.0 with both ends included. With seed 1, value
      // 8 is (104 + 7) % 100 = 11, giving 11/99.
      values[i] = static_cast<float>((i * 13 + static_cast<std::size_t>(seed) * 7) % 100) / 99.0f;
    }
  } else if (depth == Depth::U16) {  // the host's 16-bit range is 0..32768
    auto* values = reinterpret_cast<uint16_t*>(image->bytes.data());
    for (std::size_t i = 0; i < count / sizeof(uint16_t); ++i) {
      // The modulus is one above the maximum so that 32768, full white, can occur too. With seed
      // 1, value 12 is (32988 + 977) % 32769 = 1196.
      values[i] = static_cast<uint16_t>((i * 2749 + static_cast<std::size_t>(seed) * 977) % 32769);
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      image->bytes[i] = static_cast<std::byte>((i * 7 + static_cast<std::size_t>(seed) * 31) % 256);
    }
  }
  return image;
}

const char* DepthName(Depth depth) {
  return depth == Depth::U8 ? "8bit" : depth == Depth::U16 ? "16bit" : "float";
}

Job MakeJob(std::string name, Depth depth, int32_t entry, int32_t opacity_percent,
            int32_t rgb_only) {
  Job job;
  job.name = std::move(name);
  job.depth = depth;
  job.entry = entry;
  // Whole percent to 16.16 fixed point: 80 becomes 80 * 65536 = 5242880.
  job.opacity = opacity_percent << 16;
  job.rgb_only = rgb_only;
  return job;
}

// Every menu entry at every depth, then placements under downsampling and
// differing pixel aspect ratios.
std::vector<Job> Jobs() {
  std::vector<Job> jobs;
  for (Depth depth : {Depth::U8, Depth::U16, Depth::F32}) {
    const std::string prefix = std::string(DepthName(depth)) + "-";
    for (int32_t entry = 1; entry <= MENU_ENTRIES; ++entry) {
      // Odd entries run with rgb_only 1 and even ones with 0, so both settings are covered without
      // doubling the table.
      jobs.push_back(
          MakeJob(prefix + "entry" + std::to_string(entry), depth, entry, 80, entry % 2));
    }
    Job half = MakeJob(prefix + "half-resolution", depth, 18, 60, 1);
    half.downsample_x = half.downsample_y = {1, 2};
    Job wide = MakeJob(prefix + "top-twice-as-wide", depth, 3, 100, 1);
    wide.top_par = {2, 1};
    Job third = MakeJob(prefix + "third-across-top-half-wide", depth, 26, 45, 0);
    // Only the horizontal scale changes, so the request is 67 by 120 and the two axes differ.
    third.downsample_x = {1, 3};
    third.top_par = {1, 2};
    jobs.insert(jobs.end(), {half, wide, third});
  }
  return jobs;
}

// The codes start at -1 so that a result never filled in cannot pass for a success, which is 0.
struct Output {
  std::string name;
  PF_Err pre_err = -1;
  PF_Err err = -1;
  std::size_t problems = 0;
  simhost::image::Image image;
};

// Rounds up, so a partly covered last pixel is kept: 200 at 1/3 is (200 + 3 - 1) / 3 = 67. The
// product is taken in 64 bits because A_long is 32 bits wide on Windows.
A_long Scaled(A_long size, PF_RationalScale scale) {
  return static_cast<A_long>((static_cast<int64_t>(size) * scale.num + scale.den - 1) / scale.den);
}

// Takes one job through the host's order of calls: settings first, then PreRender, Render and End.
// Error codes are recorded, not acted on, so a failing frame still reaches the dump.
Output Render(simhost::Host& host, const Job& job) {
  simhost::Frame frame = host.NewFrame();
  simhost::FrameSettings& s = frame.settings();
  s.inputs.current_time = job.time;
  s.inputs.downsample_x = job.downsample_x;
  s.inputs.downsample_y = job.downsample_y;
  s.inputs.param_values = {{2, job.opacity}, {3, job.entry}, {4, job.rgb_only}};
  s.scene.depth = job.depth;
  s.scene.memory = simhost::PixelMemory::REAL;
  s.scene.effect_layer.ref_width = EFFECT_WIDTH;
  s.scene.effect_layer.ref_height = EFFECT_HEIGHT;
  s.scene.effect_layer.image = Pattern(job.depth, EFFECT_WIDTH, EFFECT_HEIGHT, 1);
  simhost::Layer top;
  top.ref_width = TOP_WIDTH;
  top.ref_height = TOP_HEIGHT;
  top.par = job.top_par;
  // The seed follows the time, so the top layer changes from frame to frame in the sequence (2 at
  // time 0, 13 at time 11) and never equals the effect layer's seed of 1.
  top.image = Pattern(job.depth, TOP_WIDTH, TOP_HEIGHT, 2 + static_cast<int>(job.time));
  s.scene.top_layer = top;

  Output out;
  out.name = job.name;
  const simhost::PreRenderResult pre = frame.PreRender(
      {0, 0, Scaled(EFFECT_WIDTH, job.downsample_x), Scaled(EFFECT_HEIGHT, job.downsample_y)});
  out.pre_err = pre.err;
  simhost::RenderResult render = frame.Render();
  out.err = render.err;
  out.image = std::move(render.output);
  // End comes last and its problems count as well, so a fault reported only at the frame's close
  // still shows in the total.
  out.problems = pre.problems.size() + render.problems.size() + frame.End().size();
  return out;
}

// A sequence with the opacity rising, its frames spread over several threads.
std::vector<Output> Sequence(simhost::Host& host) {
  // Sized up front so that each thread writes its own elements without a lock, and the order in
  // the file does not depend on scheduling.
  std::vector<Output> outputs(SEQUENCE_FRAMES);
  std::vector<std::thread> threads;
  for (int t = 0; t < SEQUENCE_THREADS; ++t) {
    // The thread number is captured by value because the loop goes on changing it; the host and
    // the outputs are shared by reference.
    threads.emplace_back([&, t] {
      // Frames are dealt out in strides: thread 1 renders 1, 5 and 9.
      for (int i = t; i < SEQUENCE_FRAMES; i += SEQUENCE_THREADS) {
        // Integer division runs from 0 at the first frame to 100 at the last; frame 5 gets 500 /
        // 11 = 45 percent.
        Job job = MakeJob("sequence-frame" + std::to_string(i), Depth::U16, 13,
                          100 * i / (SEQUENCE_FRAMES - 1), 1);
        job.time = i;
        outputs[i] = Render(host, job);
      }
    });
  }
  // The threads hold references to local variables, so they must finish before the return.
  for (std::thread& t : threads)
    t.join();
  return outputs;
}

// The size ends the header because pixel bytes may contain a newline; a reader must skip by count,
// not search for the next line.
void Write(std::ofstream& file, const Output& out) {
  file << out.name << ' ' << out.pre_err << ' ' << out.err << ' ' << out.problems << ' '
       << out.image.width << ' ' << out.image.height << ' ' << out.image.rowbytes << ' '
       << out.image.bytes.size() << '\n';
  file.write(reinterpret_cast<const char*>(out.image.bytes.data()),
             static_cast<std::streamsize>(out.image.bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MODULE OUTPUT_FILE\n", argv[0]);
    return 2;
  }
  std::string error;
  const std::unique_ptr<simhost::Host> host = simhost::Host::Load(argv[1], error);
  if (!host) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (host->ParamsSetup().err != PF_Err_NONE) {
    std::fprintf(stderr, "%s: parameter setup failed\n", argv[1]);
    return 1;
  }
  // Binary mode keeps Windows from turning each 0x0A byte into two, which would corrupt pixels and
  // make the dumps differ.
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  // The dumps are compared by position, so the order must stay fixed: 3 * (41 + 3) = 132 single
  // frames, then the 12 of the sequence.
  for (const Job& job : Jobs())
    Write(file, Render(*host, job));
  for (const Output& out : Sequence(*host))
    Write(file, out);
  // Closing before the check flushes the buffer, so a write that fails only then, as on a full
  // disk, is still reported.
  file.close();
  if (!file) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
