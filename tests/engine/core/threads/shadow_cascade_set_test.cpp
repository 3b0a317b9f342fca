/*
 * Checks the arithmetic behind shadow cascades: split distances, caster bounds, box tests against
 * a cascade's light volume, and the light direction thresholds. Most checks fill a cascade record
 * by hand, call one function and compare the fields it wrote. The box tests reach projection
 * through the record's table of mapper functions, here the test double's, in which light space
 * equals world space. Results build up in the record, so it must be reset before an independent
 * check.
 */
#include "engine/core/threads/shadow_cascade_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/threads/cascade_shadow_mapper_ops.h"
#include "tests/engine/core/threads/shadow_mapper_double.h"

namespace {

using hxgl::S_SHADOW_CASCADE;
using hxgl::S_SHADOW_CASCADE_SET;
using hxgl::S_SHADOW_CASCADE_VALUES;
using hxgl::S_VECTOR4;
using shadow_test::At;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// All four inputs are written whatever the count is. Outputs past the count are expected to stay
// 0.
struct SplitCase {
  const char* name;
  int32_t count;
  float in[4];
  bool accepted;
  float out[4];
};

// A split lower than the one before it is raised to match: 10, 5, 20, 15 becomes 10, 10, 20, 20. A
// NaN also takes the previous value, so 10, NaN, 5 ends as 10, 10, 10. Counts of 0 and 5 lie
// outside 1 to 4 and are refused.
TEST(ShadowCascadeSplits, NeverDecreaseAndRefuseBadCounts) {
  const SplitCase cases[] = {
      {"rising", 4, {10, 20, 30, 40}, true, {10, 20, 30, 40}},
      {"falling raised", 4, {10, 5, 20, 15}, true, {10, 10, 20, 20}},
      {"one", 1, {7, 1, 1, 1}, true, {7, 0, 0, 0}},
      {"NaN takes previous", 3, {10, kNan, 5}, true, {10, 10, 10, 0}},
      {"zero count", 0, {1, 2, 3, 4}, false, {0, 0, 0, 0}},
      {"five", 5, {1, 2, 3, 4}, false, {0, 0, 0, 0}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    S_SHADOW_CASCADE_SET set{};
    S_SHADOW_CASCADE_VALUES values[4]{};
    for (int32_t i = 0; i < 4; ++i) values[i].split = c.in[i];
    EXPECT_EQ(hxgl::SetCascadeSplits(&set, c.count, values), c.accepted);
    // After a refusal the set holds the default count and its splits are 0.
    EXPECT_EQ(set.count, c.accepted ? c.count : hxgl::kDefaultShadowCascades);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(set.cascades[i].split, c.out[i]) << i;
  }
}

TEST(ShadowCascadeRecord, ResetAndExtentGrowth) {
  S_SHADOW_CASCADE c{};
  c.hasCasters = 1;
  hxgl::ResetShadowCascade(&c);
  // The bounds start inside out, with a huge minimum and a hugely negative maximum, so the first
  // box grown into them replaces both.
  EXPECT_EQ(c.casterMin.x, 3.3e33f);
  EXPECT_EQ(c.casterMax.z, -3.3e33f);
  EXPECT_EQ(c.casterMin.w, 1.0f);
  EXPECT_EQ(c.nearestDepth, 3.4028235e38f);
  EXPECT_EQ(c.hasCasters, 0);

  // A corner at z = 0 moves only the depth range; the ratios would divide
  // by zero.
  const S_VECTOR4 corners[] = {{2, -3, 4, 1}, {5, 1, 0, 1}, {-1, 1, -2, 1}};
  // The first corner gives 2 / 4 = 0.5 for x and 3 / 4 = 0.75 for y, with the sign dropped. The
  // third gives no larger ratio but lowers the smallest depth to -2. z and w hold the smallest and
  // largest depth.
  for (const S_VECTOR4& corner : corners) hxgl::GrowLightSpaceExtent(&c.extent, &corner);
  EXPECT_FLOAT_EQ(c.extent.x, 0.5f);
  EXPECT_FLOAT_EQ(c.extent.y, 0.75f);
  EXPECT_EQ(c.extent.z, -2.0f);
  EXPECT_EQ(c.extent.w, 4.0f);
}

TEST(ShadowCascadeRecord, BoundingSphereAndMinMax) {
  hxgl::S_MATRIX44 m = At(1, 2, 3);
  m.m[0][0] = 2.0f;
  S_VECTOR4 centre;
  float radius = 0.0f;
  hxgl::ObjectBoundingSphere(&m, &centre, &radius);
  EXPECT_EQ(centre.x, 1.0f);
  EXPECT_EQ(centre.z, 3.0f);
  // Scaling x by 2 puts the box corners at (2, 1, 1) from the centre, so the radius is the square
  // root of 4 + 1 + 1.
  EXPECT_FLOAT_EQ(radius, std::sqrt(6.0f));

  const S_VECTOR4 a{1, 5, -2, 0}, b{3, -1, -4, 1};
  S_VECTOR4 lo, hi;
  hxgl::Vec3Min(&lo, &a, &b);
  hxgl::Vec3Max(&hi, &a, &b);
  EXPECT_EQ(lo.y, -1.0f);
  // Despite the names, w is compared as well: 0 against 1 gives 0 here and 1 for the maximum.
  EXPECT_EQ(lo.w, 0.0f);
  EXPECT_EQ(hi.z, -2.0f);
  EXPECT_EQ(hi.w, 1.0f);
}

class ShadowBoxTests : public ::testing::Test {
 protected:
  // Gives a cascade with depths 0 to 10 and a light rectangle from -5 to 5 on both axes. The table
  // test calls this again between checks.
  void SetUp() override {
    shadow_test::ResetDouble();
    hxgl::ResetShadowCascade(&c_);
    c_.ops = &shadow_test::kOps;
    c_.nearDepth = 0.0f;
    c_.farDepth = 10.0f;
    c_.rect = S_VECTOR4{-5, -5, 5, 5};
    c_.lightMatrix = At(0, 0, 0);
  }
  S_SHADOW_CASCADE c_{};
};

struct BoxCase {
  const char* name;
  float x, y, z;
  bool inFrustum;
  bool beforeFar;
  bool inRect;
};

// Reaching past the far value is allowed: a box centred at 10.5 starts at 9.5, before 10. Touching
// the rectangle is not enough: a box centred at x = 6 spans 5 to 7 and only meets the edge at 5.
TEST_F(ShadowBoxTests, BoxAgainstFarValueAndRectangle) {
  // Unit boxes: z is the centre, corners at z - 1 .. z + 1.
  const BoxCase cases[] = {
      {"inside", 0, 0, 4, true, true, true},
      {"straddles far", 0, 0, 10.5f, true, true, true},
      {"wholly behind far", 0, 0, 30, false, false, false},
      {"beside rectangle", 20, 0, 4, true, true, false},
      {"touches rectangle edge only", 6, 0, 4, true, true, false},
  };
  for (const BoxCase& bc : cases) {
    SCOPED_TRACE(bc.name);
    const hxgl::S_MATRIX44 object = At(bc.x, bc.y, bc.z);
    const hxgl::S_MATRIX44 light = At(0, 0, 0);
    // Each tested function writes to the record, so it starts afresh before every call.
    SetUp();
    float depth = -1.0f;
    EXPECT_EQ(hxgl::BoxInLightFrustum(&object, &light, &c_, &depth), bc.inFrustum);
    if (bc.inFrustum) {
      // The depth is that of the nearest corner, for example 3 for a box centred at 4.
      EXPECT_EQ(depth, std::fmin(bc.z - 1.0f, c_.farDepth));
      EXPECT_EQ(c_.hasExtent, 1);
    }
    SetUp();
    EXPECT_EQ(hxgl::BoxBeforeFarValue(&object, &light, &c_, &depth), bc.beforeFar);
    SetUp();
    EXPECT_EQ(hxgl::BoxInLightRectangle(&c_, &object, &depth), bc.inRect);
    EXPECT_EQ(c_.hasCasters, bc.inRect ? 1 : 0);
    if (bc.inRect) {
      EXPECT_EQ(depth, bc.z - 1.0f);
      // The caster bounds are not cut at the far value: the box centred at 10.5 records 11.5.
      EXPECT_EQ(c_.casterMax.z, bc.z + 1.0f);
    }
  }
}

TEST_F(ShadowBoxTests, PlainTestKeepsNearestDepthOnlyWhenAsked) {
  S_SHADOW_CASCADE_VALUES setup{};
  c_.setup = &setup;
  const hxgl::S_MATRIX44 near = At(0, 0, 3), far = At(0, 0, 8);
  float depth = 0.0f;
  ASSERT_TRUE(hxgl::PlainCasterTest(&depth, &c_, &near));
  EXPECT_EQ(depth, 3.0f);
  EXPECT_EQ(c_.nearestDepth, 3.4028235e38f);
  setup.keepNearestDepth = 1.0f;
  // The far box goes first, so the nearest depth has to drop from 8 to 3 rather than keep its
  // first value. The depth used here is that of the box centre.
  ASSERT_TRUE(hxgl::PlainCasterTest(&depth, &c_, &far));
  ASSERT_TRUE(hxgl::PlainCasterTest(&depth, &c_, &near));
  EXPECT_EQ(c_.nearestDepth, 3.0f);
  // Bounds hold both boxes.
  EXPECT_EQ(c_.casterMin.z, 2.0f);
  EXPECT_EQ(c_.casterMax.z, 9.0f);
}

TEST(ShadowBoxNoMapper, TestsFailWithoutTable) {
  S_SHADOW_CASCADE c{};  // no mapper table
  hxgl::ResetShadowCascade(&c);
  // With this range the box at z = 1 would pass on depth, so the refusals come from the null
  // table.
  c.farDepth = 100.0f;
  const hxgl::S_MATRIX44 o = At(0, 0, 1);
  float depth = 0.0f;
  EXPECT_FALSE(hxgl::PlainCasterTest(&depth, &c, &o));
  EXPECT_FALSE(hxgl::BoxInLightRectangle(&c, &o, &depth));
  EXPECT_FALSE(hxgl::BoxBeforeFarValue(&o, &o, &c, &depth));
}

TEST(ShadowMapperOps, IncompleteTableIsRefused) {
  hxgl::CascadeShadowMapperOps partial = shadow_test::kOps;
  // One empty entry is enough to refuse the whole table.
  partial.markChanged = nullptr;
  EXPECT_FALSE(hxgl::IsCompleteShadowMapperOps(&partial));
  EXPECT_FALSE(hxgl::IsCompleteShadowMapperOps(nullptr));
  EXPECT_TRUE(hxgl::IsCompleteShadowMapperOps(&shadow_test::kOps));
}

TEST(ShadowLightDirection, ThresholdsAndSine) {
  S_SHADOW_CASCADE_SET set{};
  set.directionThresholdA = 0.2f;
  set.directionThresholdB = 0.9f;
  // The thresholds apply to the magnitude: 0.6 is below 0.9 but not below 0.2. The sine is the
  // square root of 1 - 0.36, which is 0.8.
  hxgl::CheckLightDirection(&set, -0.6f);
  EXPECT_EQ(set.belowThresholdB, 1);
  EXPECT_EQ(set.belowThresholdA, 0);
  EXPECT_FLOAT_EQ(set.warpSine, 0.8f);
  hxgl::CheckLightDirection(&set, 0.95f);
  EXPECT_EQ(set.belowThresholdB, 0);
  EXPECT_FLOAT_EQ(set.warpSine, 0.8f);  // kept from the last check that took it
}

}  // namespace
