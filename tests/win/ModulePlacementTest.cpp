// The built module, loaded from its path (Composite.aex under Wine, with the
// Windows runtime linked into it; Composite.so here), placing the top layer
// where the rounding of its shift is at a floating-point corner: the record
// it hands over and both rectangles it reports. The shifts are written
// beside each row.
#include <gtest/gtest.h>

#include <memory>

#include "simhost/Host.h"
#include "tests/render/CaseName.h"
#include "tests/render/PreRenderPlacement.h"
#include "tests/render/RenderScene.h"
#include "tests/support/LoadedModule.h"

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

// Halves must round away from zero, and only true halves. Adding 0.5 and taking the floor fails on
// the first row, because 0.49999999999999994 + 0.5 is 1.0 in double arithmetic and would give
// shift 1; it also turns -0.5 into 0 instead of -1. Rounding halves to even would turn 2.5 into 2.
// The last row needs double precision, as a float cannot hold 2147483646.5. Its top layer has
// height 0, so the effect layer's half height is the whole shift, and its rectangle lies above
// zero, so that bottom edge -5 + 2147483647 = 2147483642 still fits.
INSTANTIATE_TEST_SUITE_P(RoundingCorners, ModulePlacement,
                         testing::Values(
                             // At 1/3, layers 5 and 2 wide and high: (1/3 x 2.5) - (1/3 x 1) is
                             // 0.49999999999999994, the largest double below one half: shift 0.
                             PlacementCase{"JustBelowHalfAtOneThird",
                                           LayerOf(5, 5),
                                           LayerOf(2, 2),
                                           {1, 3},
                                           {1, 3},
                                           {0, 0, 2, 2},
                                           {0, 0, 2, 2},
                                           {0, 0, 2, 2},
                                           {0, 0, 0, 0, 1.0}},
                             // The same layers swapped: -0.49999999999999994, shift 0.
                             PlacementCase{"JustAboveMinusHalfAtOneThird",
                                           LayerOf(2, 2),
                                           LayerOf(5, 5),
                                           {1, 3},
                                           {1, 3},
                                           {0, 0, 1, 1},
                                           {0, 0, 2, 2},
                                           {0, 0, 1, 1},
                                           {0, 0, 0, 0, 1.0}},
                             // 0.5 and 1.5: shifts 1 and 2.
                             PlacementCase{"HalfAndOneAndAHalf",
                                           LayerOf(5, 7),
                                           LayerOf(4, 4),
                                           ONE,
                                           ONE,
                                           {0, 0, 5, 7},
                                           {0, 0, 5, 7},
                                           {0, 0, 5, 7},
                                           {0, 0, 1, 2, 1.0}},
                             // -0.5 and -1.5: shifts -1 and -2.
                             PlacementCase{"MinusHalfAndMinusOneAndAHalf",
                                           LayerOf(4, 4),
                                           LayerOf(5, 7),
                                           ONE,
                                           ONE,
                                           {0, 0, 4, 4},
                                           {-1, -2, 4, 5},
                                           {0, 0, 4, 4},
                                           {-1, -2, 0, 0, 1.0}},
                             // 2.5 and -2.5: shifts 3 and -3.
                             PlacementCase{"TwoAndAHalfEitherWay",
                                           LayerOf(8, 3),
                                           LayerOf(3, 8),
                                           ONE,
                                           ONE,
                                           {0, 0, 8, 3},
                                           {0, -3, 8, 5},
                                           {0, 0, 8, 3},
                                           {0, -3, 3, 0, 1.0}},
                             // At 1/4: 0.25 - 2.75 = -2.5 and 1.5 - 1 = 0.5: shifts -3 and 1.
                             PlacementCase{"HalvesAfterAQuarter",
                                           LayerOf(2, 12),
                                           LayerOf(22, 8),
                                           {1, 4},
                                           {1, 4},
                                           {0, 0, 1, 3},
                                           {-3, 0, 3, 3},
                                           {0, 0, 1, 3},
                                           {-3, 0, 0, 1, 1.0}},
                             // At 1/2 with the top layer 3/2 wide: 1.25 - 0.75 = 0.5 and
                             // 1.5 - 1 = 0.5: shifts 1.
                             PlacementCase{"HalvesAfterHalfResolutionAndStretch",
                                           LayerOf(5, 6),
                                           LayerOf(2, 4, {3, 2}),
                                           {1, 2},
                                           {1, 2},
                                           {0, 0, 3, 3},
                                           {0, 0, 3, 3},
                                           {0, 0, 3, 3},
                                           {0, 0, 1, 1, 1.5}},
                             // 9241 x 232386.5 = 2147483646.5, half below the int32 maximum:
                             // shift 2147483647.
                             PlacementCase{"HalfBelowTheInt32Maximum",
                                           LayerOf(10, 464773, ONE, PF_LRect{0, 0, 10, 10}),
                                           LayerOf(10, 0, ONE, PF_LRect{0, -10, 10, -5}),
                                           ONE,
                                           {9241, 1},
                                           {0, 0, 10, 10},
                                           {0, 0, 10, 2147483642},
                                           {0, 0, 10, 10},
                                           {0, 0, 0, 2147483637, 1.0}}),
                         NameOf<PlacementCase>);

}  // namespace
}  // namespace kx_test
