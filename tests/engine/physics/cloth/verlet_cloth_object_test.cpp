#include "engine/physics/cloth/verlet_cloth_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/cloth/cloth_set.h"
#include "tests/engine/physics/cloth/cloth_test_support.h"

namespace {

namespace dw = datawriters;
using hxgl::CVerletClothObject;
using hxgl::S_VECTOR4;

constexpr float kVerletPi = 3.14159265f;

class VerletClothTest : public ::testing::Test {
 protected:
  void TearDown() override {
    fx_.Clear();
    EXPECT_EQ(fx_.allocator.LiveBlocks(), 0);
  }
  CVerletClothObject* MakeVerlet(const dw::VerletGridSpec& spec) {
    if (!fx_.Load({}, {dw::VerletGridRecord(spec)})) return nullptr;
    hxgl::ClothSet* set = fx_.MakeSet();
    return set != nullptr && set->verletCount == 1 ? set->verlets[0] : nullptr;
  }

  cloth_test::ClothGridFixture fx_;
};

TEST(VerletClothKernels, PullsBlendsAndAngleClamps) {
  // Coincident particles part along x by the rest length.
  S_VECTOR4 a = {1, 2, 3, 1}, b = a;
  hxgl::ClothPullBoth(&a, &b, 10.0f, 1.0f);
  EXPECT_EQ(a.x, 1.0f);
  EXPECT_EQ(b.x, 11.0f);
  S_VECTOR4 c = {0, 0, 0, 1}, d = {0, 20, 0, 1};
  hxgl::ClothPullOne(&d, &c, 10.0f, 0.5f);  // half of the 10 cm excess
  EXPECT_FLOAT_EQ(d.y, 15.0f);
  S_VECTOR4 e = {0, 0, 0, 1}, f = {0, 20, 0, 1};
  hxgl::ClothPullBoth(&e, &f, 10.0f, 1.0f);
  EXPECT_FLOAT_EQ(e.y, 5.0f);
  EXPECT_FLOAT_EQ(f.y, 15.0f);
  // The direction blends towards the target, the length stays.
  S_VECTOR4 top = {0, 0, 0, 1}, end = {10, 0, 0, 1};
  const S_VECTOR4 down = {0, -1, 0, 0};
  hxgl::ClothBlendDirection(&end, &top, &down, 1.0f);
  EXPECT_NEAR(end.x, 0.0f, 1e-5f);
  EXPECT_NEAR(end.y, -10.0f, 1e-5f);

  struct Case {
    float angle, rest, lower, upper, softness, expected;
  };
  const Case cases[] = {
      {0.5f, 0.0f, -0.2f, 0.2f, 1.0f, 0.2f},            // clamped fully
      {0.5f, 0.0f, -0.2f, 0.2f, 0.5f, 0.35f},           // half of the way
      {0.5f, 0.0f, -0.2f, 0.2f, 0.0f, 0.5f},            // softness 0: untouched
      // Across the wrap: 3.0 against a rest of -3.0 is -0.283 away (not
      // 6), clamped to -0.1: it goes to -3.1, which is 3.183.
      {3.0f, -3.0f, -0.1f, 0.1f, 1.0f, 3.0f + (2 * kVerletPi - 6.1f)},
  };
  for (const Case& k : cases) {
    EXPECT_NEAR(hxgl::ClothClampAngle(k.angle, k.rest, k.lower, k.upper, k.softness), k.expected, 1e-5f) << k.angle;
  }
}

TEST_F(VerletClothTest, OneStepPerUpdateAndTheRestWaits) {
  dw::VerletGridSpec spec;
  spec.shape = {2, 2, 10, 1, {}};
  CVerletClothObject* cloth = MakeVerlet(spec);
  ASSERT_NE(cloth, nullptr);
  cloth->Update(1.0f / 60, nullptr);  // the reset
  ASSERT_EQ(cloth->GetFlags() & hxgl::CLOTH_FLAG_RESET, 0u);
  const float start = cloth->timeRemainder;
  for (int u = 1; u <= 5; ++u) {
    const float before = cloth->simulatedTime;
    cloth->Update(1.0f / 30, nullptr);
    EXPECT_NEAR(cloth->simulatedTime - before, 1.0f / 60, 1e-6f) << u;
    EXPECT_NEAR(cloth->timeRemainder - start, u / 60.0f, 1e-5f) << u;
  }
}

TEST_F(VerletClothTest, RelaxationRules) {
  // One column of three (particle 0 anchored): links only downwards.
  dw::VerletGridSpec spec;
  spec.shape = {1, 3, 10, 1, {}};
  spec.keepDirection = true;
  spec.stiffnessV = 0.5f;
  CVerletClothObject* cloth = MakeVerlet(spec);
  ASSERT_NE(cloth, nullptr);
  // The last particle has neither right nor down: it has no constraint of
  // its own, and a pass over it alone moves nothing.
  S_VECTOR4* x = cloth->positions;
  x[0] = {0, 0, 0, 1};
  x[1] = {10, 0, 0, 1};  // the downward link turned to +x
  x[2] = {10, -10, 0, 1};
  cloth->RelaxConstraints();
  // Keep direction blends 0 -> 1 halfway to straight down, length kept,
  // then the down link pulls it by half of its (zero) excess.
  const S_VECTOR4 expected = {10.0f / std::sqrt(2.0f), -10.0f / std::sqrt(2.0f), 0, 1};
  EXPECT_NEAR(x[1].x, expected.x, 1e-4f);
  EXPECT_NEAR(x[1].y, expected.y, 1e-4f);
  EXPECT_EQ(x[0].x, 0.0f);

  // Both softness values 0: no angle limit, even with tight bounds.
  fx_.Clear();
  dw::VerletGridSpec tight = spec;
  tight.keepDirection = false;
  tight.stiffnessV = 0.0f;
  tight.angle1[0] = tight.angle2[0] = -0.01f;
  tight.angle1[1] = tight.angle2[1] = 0.01f;
  cloth = MakeVerlet(tight);
  ASSERT_NE(cloth, nullptr);
  cloth->positions[1] = {10, 0, 0, 1};
  cloth->RelaxConstraints();
  EXPECT_EQ(cloth->positions[1].x, 10.0f);
  // With softness 1 the link goes back within the bounds of its rest
  // direction (straight down).
  cloth->parameters.angle1[2] = cloth->parameters.angle2[2] = 1.0f;
  cloth->RelaxConstraints();
  EXPECT_NEAR(cloth->positions[1].x, 0.0f, 0.2f);
  EXPECT_NEAR(cloth->positions[1].y, -10.0f, 0.2f);
}

TEST_F(VerletClothTest, AGridSwingingDownSettlesWithinItsLinks) {
  dw::VerletGridSpec spec;
  spec.dragA = 0.1f;
  spec.dragB = 0.02f;
  spec.damping = 0.02f;
  spec.iterations = 4;
  const float c = 0.0f, s = -1.0f;  // a quarter turn about x
  fx_.owner.matrices[0] = {{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}};
  CVerletClothObject* cloth = MakeVerlet(spec);
  ASSERT_NE(cloth, nullptr);
  for (int u = 0; u < 600; ++u) fx_.sets[0]->Update(1.0f / 60);
  for (uint32_t i = 56; i < 64; ++i) {
    const S_VECTOR4& p = cloth->positions[i];
    ASSERT_TRUE(std::isfinite(p.x + p.y + p.z));
    // World y = local y c - local z s.
    EXPECT_NEAR(p.y * c - p.z * s, -70.0f, 7.0f) << i;
  }
}

}  // namespace
