// The top layer's placement, centre on centre, with the host's rounding.
#include "Composite/Placement.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tests/render/CaseName.h"
#include "tests/support/PlacementCases.h"
#include "tests/support/RectPrint.h"

namespace kx {
namespace {

// Checks where PlaceTopLayer puts a top layer over an effect layer, and what ClipToRequest leaves
// of the union of the two. Table rows carry both geometries, the downsampling scales and the
// expected rectangles through one parameterized test; a second table holds geometry that must be
// refused. The expected numbers follow one rule: the layers' centres are matched, the left and top
// edges move by a shift rounded half away from zero, and the right edge is the new left edge plus
// the stretched width, truncated toward zero. Rectangles are written left, top, right, bottom.
constexpr PF_RationalScale ONE{1, 1};

// Builds a layer at full resolution, whose rectangle starts at the origin and has the same size as
// its reference size. A downsampled or offset layer can't be built with it, because there the two
// differ, so such rows spell out the whole LayerGeometry.
LayerGeometry Layer(int32_t w, int32_t h, PF_RationalScale par = ONE) {
  // The last two values are the reference size, which the centring uses before downsampling. In
  // the HalfResolution row the rectangle is 320 x 240 but the reference stays 640 x 480; halving
  // both would apply the scale twice.
  return {{0, 0, w, h}, par, w, h};
}

// The rows fill this by position, and neighbouring members share a type, so swapping two
// rectangles or the two scales still compiles and only shows as a failing or meaningless row.
struct PlacementCase {
  // Serves to name the test, so it must be unique within its instantiation and hold only letters,
  // digits and underscores, or googletest refuses it.
  const char* name;
  LayerGeometry effect_layer;
  LayerGeometry top_layer;
  // Horizontal and vertical scale, applied to the reference sizes. UnequalDownsampling tells them
  // apart: with 1/2 across, the shift is 640/4 - 320/4 = 80, and with 1/4 down it is 480/8 - 240/8
  // = 30.
  PF_RationalScale dsx, dsy;
  // Used for the clipping alone; it has no influence on the placed or the union rectangle.
  PF_LRect request;
  // From the raw placement to the final area: the top layer after shift and stretch, the box
  // around it and the effect layer, then that box cut to the request. In TopLayerLarger the box
  // starts at -160, -120 and the cut brings it back to 0, 0.
  PF_LRect placed, union_rect, result_rect;
  // The top layer's own pixel aspect ratio, not the ratio to the effect layer's.
  // EffectLayerWiderPixels shows the difference: the width is stretched by 1 / (4/3) = 0.75, from
  // 640 to 480, yet 1.0 is expected here.
  double top_layer_par;
};

class PlacementTest : public testing::TestWithParam<PlacementCase> {};

// Takes each row through both steps in the order their results depend on each other: placement
// first, then the clipping of the union it gave.
TEST_P(PlacementTest, PlacesTopLayerAndClipsUnion) {
  const PlacementCase& c = GetParam();
  const std::optional<Placement> p = PlaceTopLayer(c.effect_layer, c.top_layer, c.dsx, c.dsy);
  // Has to stop the test, not just record a failure, since the lines below dereference the
  // optional.
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->placed, c.placed);
  EXPECT_EQ(p->union_rect, c.union_rect);
  // Clips the union that was just computed, not the expected one, so a wrong union can make this
  // line fail as well; look at the union's failure first.
  EXPECT_EQ(ClipToRequest(p->union_rect, c.request), c.result_rect);
  // An exact comparison of doubles. It holds for 10/11 because the row writes the same single
  // division, 10.0 / 11.0, instead of a shortened decimal.
  EXPECT_EQ(p->top_layer_par, c.top_layer_par);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlacementTest,
                         testing::Values(PlacementCase{"TopLayerNarrowerPixels",
                                                       Layer(640, 480),
                                                       Layer(320, 240, {10, 11}),
                                                       ONE,
                                                       ONE,
                                                       {0, 0, 640, 480},
                                                       {175, 120, 465, 360},
                                                       {0, 0, 640, 480},
                                                       {0, 0, 640, 480},
                                                       10.0 / 11.0},
                                         PlacementCase{"HalfResolution",
                                                       {{0, 0, 320, 240}, ONE, 640, 480},
                                                       {{0, 0, 200, 100}, ONE, 400, 200},
                                                       {1, 2},
                                                       {1, 2},
                                                       {0, 0, 320, 240},
                                                       {60, 70, 260, 170},
                                                       {0, 0, 320, 240},
                                                       {0, 0, 320, 240},
                                                       1.0},
                                         PlacementCase{"UnequalDownsampling",
                                                       {{0, 0, 320, 120}, ONE, 640, 480},
                                                       {{0, 0, 160, 60}, ONE, 320, 240},
                                                       {1, 2},
                                                       {1, 4},
                                                       {0, 0, 320, 120},
                                                       {80, 30, 240, 90},
                                                       {0, 0, 320, 120},
                                                       {0, 0, 320, 120},
                                                       1.0},
                                         PlacementCase{"TopLayerLarger",
                                                       Layer(320, 240),
                                                       Layer(640, 480),
                                                       ONE,
                                                       ONE,
                                                       {0, 0, 320, 240},
                                                       {-160, -120, 480, 360},
                                                       {-160, -120, 480, 360},
                                                       {0, 0, 320, 240},
                                                       1.0},
                                         PlacementCase{"OddSizesRoundHalfAwayFromZero",
                                                       Layer(101, 101),
                                                       Layer(50, 50),
                                                       ONE,
                                                       ONE,
                                                       {0, 0, 101, 101},
                                                       {26, 26, 76, 76},
                                                       {0, 0, 101, 101},
                                                       {0, 0, 101, 101},
                                                       1.0},
                                         PlacementCase{"OddSizesNegativeHalf",
                                                       Layer(50, 50),
                                                       Layer(101, 101),
                                                       ONE,
                                                       ONE,
                                                       {-100, -100, 100, 100},
                                                       {-26, -26, 75, 75},
                                                       {-26, -26, 75, 75},
                                                       {-26, -26, 75, 75},
                                                       1.0},
                                         PlacementCase{"HalfResolutionQuarterShift",
                                                       {{0, 0, 51, 51}, ONE, 101, 101},
                                                       {{0, 0, 50, 50}, ONE, 100, 100},
                                                       {1, 2},
                                                       {1, 2},
                                                       {0, 0, 51, 51},
                                                       {0, 0, 50, 50},
                                                       {0, 0, 51, 51},
                                                       {0, 0, 51, 51},
                                                       1.0},
                                         PlacementCase{"EffectLayerWiderPixels",
                                                       Layer(480, 360, {4, 3}),
                                                       Layer(640, 360),
                                                       ONE,
                                                       ONE,
                                                       {0, 0, 480, 360},
                                                       {0, 0, 480, 360},
                                                       {0, 0, 480, 360},
                                                       {0, 0, 480, 360},
                                                       1.0},
                                         PlacementCase{"StretchedWithOffsetMaxRect",
                                                       Layer(200, 200),
                                                       {{-10, -10, 110, 110}, {2, 1}, 100, 100},
                                                       ONE,
                                                       ONE,
                                                       {0, 0, 200, 200},
                                                       {-20, 40, 220, 160},
                                                       {-20, 0, 220, 200},
                                                       {0, 0, 200, 200},
                                                       2.0},
                                         PlacementCase{"RightEdgeTruncatesTowardZero",
                                                       Layer(100, 100),
                                                       {{-150, 0, -80, 100}, {10, 11}, 100, 100},
                                                       ONE,
                                                       ONE,
                                                       {-200, -200, 200, 200},
                                                       {-132, 0, -68, 100},
                                                       {-132, 0, 100, 100},
                                                       {-132, 0, 100, 100},
                                                       10.0 / 11.0},
                                         PlacementCase{"EmptyRequestKeptAsIs",
                                                       Layer(640, 480),
                                                       Layer(640, 480),
                                                       ONE,
                                                       ONE,
                                                       {100, 100, 100, 200},
                                                       {0, 0, 640, 480},
                                                       {0, 0, 640, 480},
                                                       {100, 100, 100, 200},
                                                       1.0},
                                         PlacementCase{"DisjointRequestCollapsesOnItsEdges",
                                                       Layer(640, 480),
                                                       Layer(640, 480),
                                                       ONE,
                                                       ONE,
                                                       {700, 700, 800, 800},
                                                       {0, 0, 640, 480},
                                                       {0, 0, 640, 480},
                                                       {700, 700, 700, 700},
                                                       1.0},
                                         PlacementCase{"EmptyTopLayer",
                                                       Layer(640, 480),
                                                       Layer(0, 0),
                                                       ONE,
                                                       ONE,
                                                       {0, 0, 640, 480},
                                                       {320, 240, 320, 240},
                                                       {0, 0, 640, 480},
                                                       {0, 0, 640, 480},
                                                       1.0},
                                         PlacementCase{"EmptyEffectLayer",
                                                       Layer(0, 0),
                                                       Layer(320, 240),
                                                       ONE,
                                                       ONE,
                                                       {0, 0, 640, 480},
                                                       {-160, -120, 160, 120},
                                                       {-160, -120, 160, 120},
                                                       {0, 0, 160, 120},
                                                       1.0}),
                         kx_test::NameOf<PlacementCase>);

// Turns the shared table's layer into the geometry type PlaceTopLayer takes, member by member in
// the order rectangle, aspect ratio, reference width, reference height.
LayerGeometry GeometryOf(const kx_test::CornerLayer& layer) {
  return {layer.max_rect, layer.par, layer.ref_width, layer.ref_height};
}

// Shifts on the floating-point corners of the rounding: the corners the
// built module is checked at too (tests/support/PlacementCases.h), then two
// more. The shifts are written beside each row.
std::vector<PlacementCase> RoundingCornerCases() {
  // Built at run time because the rows come from two sources: the shared corners are converted
  // first, then the rows that only this test has are appended.
  std::vector<PlacementCase> cases;
  for (const kx_test::RoundingCorner& c : kx_test::ROUNDING_CORNERS) {
    // Positional, so the order must follow the members of PlacementCase; four rectangles in a row
    // leave the compiler no way to notice a swap.
    cases.push_back({c.name, GeometryOf(c.effect_layer), GeometryOf(c.top_layer), c.dsx, c.dsy,
                     c.request, c.placed, c.union_rect, c.result_rect, c.top_layer_par});
  }
  // The stretch of the left edge alone makes the half: gx = (1.5 - 1)
  // x -1 + (0.75 - 0.75) = -0.5, shift -1; gy = 0.25, shift 0. The
  // right edge is trunc(-2 + 1.5) = trunc(-0.5), a zero.
  cases.push_back({"HalfFromTheStretchedLeftEdge",
                   {{0, 0, 2, 2}, ONE, 3, 3},
                   {{-1, 0, 0, 1}, {3, 2}, 2, 2},
                   {1, 2},
                   {1, 2},
                   {0, 0, 2, 2},
                   {-2, 0, 0, 1},
                   {-2, 0, 2, 2},
                   {0, 0, 2, 2},
                   1.5});
  // gy = -(65537 x 32767.5) = -2147483647.5, half above the int32
  // minimum: shift -2147483648.
  cases.push_back({"HalfAboveTheInt32Minimum",
                   {{0, 0, 10, 10}, ONE, 10, 0},
                   {{0, 5, 10, 10}, ONE, 10, 65535},
                   ONE,
                   {65537, 1},
                   {0, 0, 10, 10},
                   {0, -2147483643, 10, -2147483638},
                   {0, -2147483643, 10, 10},
                   {0, 0, 10, 10},
                   1.0});
  return cases;
}

// A second instantiation of the same test. Its prefix must differ from that of the first, and it
// keeps the two sets apart in the test names and in filters.
INSTANTIATE_TEST_SUITE_P(RoundingCorners, PlacementTest, testing::ValuesIn(RoundingCornerCases()),
                         kx_test::NameOf<PlacementCase>);

// Being a plain TEST, this runs as PlacementTest.*, while the table rows run under their prefix,
// as in Cases/PlacementTest.*; a filter for one does not select the other.
TEST(PlacementTest, ShiftOfTheNarrowerTopLayerIsRoundedOnItsOwn) {
  // gx = 174.545..., so the left edge moves by 175; the right edge follows
  // from the stretched width (290.9...) and is truncated.
  const auto p = PlaceTopLayer(Layer(640, 480), Layer(320, 240, {10, 11}), ONE, ONE);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->placed.left, 175);
  // 175 + 290.9... = 465.9..., which truncates to 465; rounding this edge like the shift would
  // give 466.
  EXPECT_EQ(p->placed.right, 465);
}

// Has no expected rectangles, since a refused geometry yields no placement to compare.
struct UnusableCase {
  const char* name;
  LayerGeometry effect_layer;
  LayerGeometry top_layer;
  PF_RationalScale dsx, dsy;
};

class UnusableGeometryTest : public testing::TestWithParam<UnusableCase> {};

// Values that would turn a non-finite or out-of-range double into an integer
// are refused instead.
TEST_P(UnusableGeometryTest, IsRefused) {
  const UnusableCase& c = GetParam();
  // Refusal is an empty optional, so callers have to test the result before they read any
  // rectangle from it.
  EXPECT_FALSE(PlaceTopLayer(c.effect_layer, c.top_layer, c.dsx, c.dsy).has_value());
}

constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
constexpr int32_t MIN = std::numeric_limits<int32_t>::min();

// The zero rows put an infinity or a NaN into the arithmetic: a scale of 1/0 makes the horizontal
// shift infinity minus infinity. HugeShift stays finite, but half of MAX x MAX is about 2^61, far
// beyond an int32. HalfBelowTheInt32Minimum is the counterpart of the accepted
// HalfAboveTheInt32Minimum: -2147483647.5 still rounds to the minimum, while -2147483648.5 rounds
// to one below it.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableGeometryTest,
    testing::Values(
        UnusableCase{"ZeroDownsampleDenominator", Layer(100, 100), Layer(50, 50), {1, 0}, ONE},
        UnusableCase{"ZeroOverZeroDownsample", Layer(100, 100), Layer(50, 50), ONE, {0, 0}},
        UnusableCase{"ZeroEffectPar", Layer(100, 100, {0, 1}), Layer(50, 50), ONE, ONE},
        UnusableCase{"ZeroTopParDenominator", Layer(100, 100), Layer(50, 50, {1, 0}), ONE, ONE},
        UnusableCase{"HugeShift", Layer(MAX, 100), Layer(0, 100), {MAX, 1}, ONE},
        UnusableCase{
            "HugeStretch", Layer(100, 100), {{MIN, 0, MAX, 10}, {MAX, 1}, 10, 10}, ONE, ONE},
        // Shifts whose rounding leaves the int32 range: 65537 x 32767.5 =
        // 2147483647.5 rounds to 2^31; 641 x 3350208.5 = 2147483648.5 below
        // zero rounds to -2^31 - 1; 2^52 - 0.5 and 2^52 + 1 are far outside.
        UnusableCase{"HalfAboveTheInt32Maximum",
                     {{0, 0, 10, 10}, ONE, 10, 65535},
                     Layer(10, 0),
                     ONE,
                     {65537, 1}},
        UnusableCase{"HalfBelowTheInt32Minimum",
                     {{0, 0, 10, 10}, ONE, 10, 0},
                     {{0, 0, 10, 10}, ONE, 10, 6700417},
                     ONE,
                     {641, 1}},
        UnusableCase{"HalfBelowTwoToThe52",
                     {{0, 0, 10, 10}, ONE, 10, 20394401},
                     Layer(10, 0),
                     ONE,
                     {441650591, 1}},
        UnusableCase{"OneAboveTwoToThe52",
                     {{0, 0, 10, 10}, ONE, 10, 617522882},
                     Layer(10, 0),
                     ONE,
                     {14586017, 1}}),
    kx_test::NameOf<UnusableCase>);

TEST(PlacementTest, EdgesWrapAroundWithoutUndefinedBehaviour) {
  // The bottom edge at the int32 limit moved down by one wraps, as the
  // host's 32-bit arithmetic does; the sanitizer lane checks it is defined.
  const LayerGeometry effect_layer{{0, 0, 0, 2}, ONE, 0, 2};
  // With reference heights of 2 and 0 the vertical shift is 2/2 - 0 = 1, the smallest that pushes
  // a bottom edge at MAX over the limit.
  const LayerGeometry top{{0, 0, 0, MAX}, ONE, 0, 0};
  const auto p = PlaceTopLayer(effect_layer, top, ONE, ONE);
  ASSERT_TRUE(p);
  // The top edge becomes 0 + 1 = 1 and the bottom edge MAX + 1 = MIN, so a placement can come back
  // with its bottom above its top. The range check that refuses a geometry covers the shift, here
  // a harmless 1, and not this sum. The parentheses keep the macro from splitting the braces at
  // their commas.
  EXPECT_EQ(p->placed, (PF_LRect{0, 1, 0, MIN}));
}

}  // namespace
}  // namespace kx
