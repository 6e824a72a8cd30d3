// One libFuzzer target: a scene, the host's records and a fault decoded from
// the input, then pre-render and render of one frame through the simulated
// host, linked in-process. Any problem the host's checks find (a leak, an
// imbalance, a write where the effect must not write, an exception out of
// MainEntry) aborts, and so does a result no documented path gives.
// Worlds are virtual unless the input asks for real pixels, so that the
// geometry runs at any size without allocating.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Composite/Entry.h"
#include "Composite/Registration.h"
#include "fuzz/FuzzInput.h"
#include "simhost/Host.h"
#include "tests/robustness/FaultOracle.h"

namespace kx_fuzz {
namespace {

simhost::Layer DecodeLayer(FuzzInput& in) {
  simhost::Layer layer;
  layer.ref_width = in.Int();
  layer.ref_height = in.Int();
  layer.par = in.Rational();
  if (in.Bit())
    layer.max_rect = in.Rect();
  return layer;
}

void DecodeWorld(FuzzInput& in, simhost::WorldOverride& world) {
  const uint8_t what = in.Byte();
  if (what == 0)
    return;
  world.null_world = (what & 0x01) != 0 && (what & 0x80) != 0;
  world.null_data = (what & 0x02) != 0 && (what & 0x80) != 0;
  if (what & 0x04)
    world.width = in.Int();
  if (what & 0x04)
    world.height = in.Int();
  if (what & 0x08)
    world.origin_x = in.Int();
  if (what & 0x08)
    world.origin_y = in.Int();
  if (what & 0x10)
    world.extent_hint = in.Rect();
  if (what & 0x20)
    world.pix_aspect_ratio = in.Rational();
  if (what & 0x40)
    world.world_flags = static_cast<PF_WorldFlags>(in.Int());
}

// What PF_GetPixelFormat answers: the truth, or a value that is none of the
// three formats. A host that names another valid format than the world's
// own lies about its memory, which is not what is tested here.
void DecodePixelFormat(FuzzInput& in, simhost::RenderOverrides& overrides) {
  switch (in.Byte() % 4) {
    case 1:
      overrides.pixel_format = PF_PixelFormat_INVALID;
      break;
    case 2: {
      const PF_PixelFormat format = in.Int();
      if (format != PF_PixelFormat_ARGB32 && format != PF_PixelFormat_ARGB64 &&
          format != PF_PixelFormat_ARGB128) {
        overrides.pixel_format = format;
      }
      break;
    }
    default:
      break;
  }
}

struct Fault {
  int phase = 0;  // 0 none, 1 pre-render, 2 render
  simhost::FaultRule rule;
};

Fault DecodeFault(FuzzInput& in) {
  Fault fault;
  fault.phase = in.Byte() % 3;
  const uint8_t action = in.Byte();
  fault.rule.action = action % 3 == 0   ? simhost::FaultAction::FAIL
                      : action % 3 == 1 ? simhost::FaultAction::NULL_RESULT
                                        : simhost::FaultAction::THROW_BAD_ALLOC;
  fault.rule.onward = (action & 0x80) != 0;
  fault.rule.nth = 1 + in.Byte() % 40;
  fault.rule.code = in.Int();
  if (fault.rule.code == PF_Err_NONE)
    fault.rule.code = PF_Err_INTERNAL_STRUCT_DAMAGED;
  return fault;
}

[[noreturn]] void Fail(const std::string& what, const simhost::CommandResult& r) {
  std::fprintf(stderr, "composite_fuzz: %s\n%s\n", what.c_str(), r.ToString().c_str());
  std::abort();
}

// When the first injected fault is one that ends the command, the command
// up to it ran as without faults: the result and the calls after it are
// then exactly as documented, whatever the geometry.
void CheckFault(const simhost::CommandResult& r) {
  const robustness::Expected expected = robustness::ExpectedFor(r.journal);
  if (!expected.ended_at)
    return;
  for (std::size_t i = 0; i < *expected.ended_at; ++i) {
    if (r.journal[i].fault)
      return;
  }
  const std::string why = robustness::CheckOutcome(r.journal, r.err);
  if (!why.empty())
    Fail(why, r);
}

void Check(const simhost::CommandResult& r, bool faulted, std::vector<PF_Err> allowed) {
  // The one known way a host fault leads to a host problem (FaultOracle.h).
  if (!r.problems.empty() && !robustness::IsKnownFormatFallback(r))
    Fail("host problem: " + r.problems[0], r);
  if (faulted)
    return CheckFault(r);
  for (PF_Err err : allowed) {
    if (r.err == err)
      return;
  }
  Fail("result " + std::to_string(r.err) + " without a fault", r);
}

}  // namespace
}  // namespace kx_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kx_fuzz;
  FuzzInput in(data, size);
  simhost::HostOptions options;
  options.use_delete_pre_render_data_func = in.Bit();
  options.max_world_bytes = std::size_t{1} << 20;  // real pixels stay small; larger: out of memory
  simhost::Host host(&kx::MainEntry, &kx::PluginDataEntryFunction2, options);
  if (host.ParamsSetup().err != PF_Err_NONE)
    std::abort();

  simhost::Scene& scene = host.scene();
  scene.depth = static_cast<simhost::pixels::Depth>(in.Byte() % 3);
  scene.memory = in.Byte() % 8 == 7 ? simhost::PixelMemory::REAL : simhost::PixelMemory::VIRTUAL;
  scene.effect_layer = DecodeLayer(in);
  if (in.Bit())
    scene.top_layer = DecodeLayer(in);

  simhost::CommandInputs& inputs = host.inputs();
  inputs.downsample_x = in.Rational();
  inputs.downsample_y = in.Rational();
  inputs.param_values = {{2, in.Int()}, {3, in.Int()}, {4, in.Int()}};

  simhost::RenderOverrides& overrides = host.overrides();
  DecodeWorld(in, overrides.layers[0]);
  DecodeWorld(in, overrides.layers[1]);
  DecodeWorld(in, overrides.output);
  DecodePixelFormat(in, overrides);
  overrides.null_pre_render_data = in.Byte() % 8 == 7;
  if (in.Byte() % 8 == 7)
    overrides.request = in.Rect();
  const PF_LRect request = in.Rect();
  const Fault fault = DecodeFault(in);

  if (fault.phase == 1)
    host.faults().Add(fault.rule);
  const simhost::PreRenderResult pre = host.SmartPreRender(request);
  host.faults().Clear();
  // Geometry a 32-bit integer cannot hold is refused with 516.
  Check(pre, pre.FaultHit(), {PF_Err_NONE, PF_Err_BAD_CALLBACK_PARAM});
  if (pre.err == PF_Err_NONE) {
    if (fault.phase == 2)
      host.faults().Add(fault.rule);
    const simhost::RenderResult render = host.SmartRender();
    host.faults().Clear();
    // 4: the host could not lend a world of real pixels that large.
    Check(render, render.FaultHit(),
          {PF_Err_NONE, PF_Err_BAD_CALLBACK_PARAM, PF_Err_OUT_OF_MEMORY});
  }
  for (const std::string& problem : host.EndFrame())
    Fail("at frame end: " + problem, pre);
  if (host.LiveHandles() != 0)
    Fail("handles left after the frame", pre);
  return 0;
}
