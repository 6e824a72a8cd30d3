// Frames whose geometry the host makes hostile, one row per case the fuzzer
// found: the effect must refuse what a 32-bit world cannot hold (516) or
// render what it can, and never hand the host an impossible request.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "Composite/Entry.h"
#include "Composite/Registration.h"
#include "simhost/Host.h"
#include "simhost/HostTesting.h"

namespace robustness {
namespace {

struct GeometryCase {
  const char* name;
  void (*change)(simhost::Host&);
  PF_Err render_err;
};

const GeometryCase CASES[] = {
    // A negative pixel aspect ratio would stretch the top layer to a negative width.
    {"NegativeTopLayerPar",
     [](simhost::Host& h) {
       h.scene().top_layer->par = PF_RationalScale{-1, 1};
     },
     PF_Err_BAD_CALLBACK_PARAM},
    {"TopWorldOfNegativeHeight",
     [](simhost::Host& h) {
       h.scene().top_layer->par = PF_RationalScale{2, 1};
       h.overrides().layers[1].height = -7;
     },
     PF_Err_BAD_CALLBACK_PARAM},
};

void PrintTo(const GeometryCase& c, std::ostream* os) {
  *os << c.name;
}

class HostileGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(HostileGeometry, RefusedWithoutMisusingTheHost) {
  simhost::Host host(&kx::MainEntry, &kx::PluginDataEntryFunction2);
  ASSERT_EQ(host.ParamsSetup().err, PF_Err_NONE);
  host.scene().memory = simhost::PixelMemory::VIRTUAL;
  host.scene().top_layer = simhost::Layer{};
  host.scene().top_layer->ref_width = 320;
  host.scene().top_layer->ref_height = 240;
  GetParam().change(host);
  const simhost::PreRenderResult pre = host.SmartPreRender({0, 0, 640, 480});
  ASSERT_EQ(pre.err, PF_Err_NONE) << pre.ToString();
  const simhost::RenderResult render = host.SmartRender();
  EXPECT_EQ(render.err, GetParam().render_err) << render.ToString();
  EXPECT_EQ(render.journal.Count("PF_NewWorld"), 0u) << render.ToString();
  host.EndFrame();
  EXPECT_NO_HOST_PROBLEMS(host);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileGeometry, testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace robustness
