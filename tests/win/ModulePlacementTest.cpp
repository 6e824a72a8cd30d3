// The built module, loaded from its path (Composite.aex under Wine, with the
// Windows runtime linked into it; Composite.so here), placing the top layer
// where the rounding of its shift is at a floating-point corner (the rows
// of tests/support/PlacementCases.h): the record it hands over and both
// rectangles it reports.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "simhost/Host.h"
#include "tests/render/CaseName.h"
#include "tests/render/PreRenderPlacement.h"
#include "tests/render/RenderScene.h"
#include "tests/support/LoadedModule.h"
#include "tests/support/PlacementCases.h"

namespace kx_test {
namespace {

// Runs each placement row against a host of its own, created around the module by Host::Load, so
// nothing a host keeps from one row can reach the next. The expectations themselves are in
// ExpectPlacement, which takes the host as an argument and so does not depend on how the effect
// was loaded.
class ModulePlacement : public testing::TestWithParam<PlacementCase> {
 protected:
  // The assertions inside LoadEffectModule return only from that helper. GoogleTest then sees the
  // fatal failure and skips the test body, which is why the body can dereference `host_` without a
  // check of its own. Moving the call into the test body would lose this: the body would carry on
  // with a null pointer after a failed load.
  void SetUp() override { LoadEffectModule(host_); }
  // Null until SetUp has run. The fixture owns the host, so it is destroyed at the end of each
  // row, also when an expectation failed.
  std::unique_ptr<simhost::Host> host_;
};

// A shift is half the effect layer's scaled size minus half the top layer's, rounded. In each row
// the second rectangle joins the effect layer's scaled rectangle with the shifted top layer's. The
// record starts with that union's left and top, followed by the shifted top layer's corner
// relative to them. In TwoAndAHalfEitherWay the top layer, 3 by 8, moves by (3, -3) to (3, -3, 6,
// 5). The union with (0, 0, 8, 3) is (0, -3, 8, 5), so the record begins 0, -3, 3, 0.
TEST_P(ModulePlacement, HandsOverTheRecordOfTheExactlyRoundedShift) {
  ExpectPlacement(*host_, GetParam());
}

// A corner as the host's scene: each layer's reference size with its
// maximum rectangle given (the host derives none), and the record the
// module must hand over: the union's left-top and the placed layer's
// left-top from there.
PlacementCase SceneOf(const RoundingCorner& c) {
  const auto layer = [](const CornerLayer& l) {
    return LayerOf(l.ref_width, l.ref_height, l.par, l.max_rect);
  };
  return {.name = c.name,
          .effect_layer = layer(c.effect_layer),
          .top_layer = layer(c.top_layer),
          .dsx = c.dsx,
          .dsy = c.dsy,
          .request = c.request,
          .max_result_rect = c.union_rect,
          .result_rect = c.result_rect,
          .record = {c.union_rect.left, c.union_rect.top, c.placed.left - c.union_rect.left,
                     c.placed.top - c.union_rect.top, c.top_layer_par}};
}

std::vector<PlacementCase> Corners() {
  std::vector<PlacementCase> cases;
  for (const RoundingCorner& c : ROUNDING_CORNERS)
    cases.push_back(SceneOf(c));
  return cases;
}

INSTANTIATE_TEST_SUITE_P(RoundingCorners, ModulePlacement, testing::ValuesIn(Corners()),
                         NameOf<PlacementCase>);

}  // namespace
}  // namespace kx_test
