/*
 * Checks how a box turns a direction into a feature (face, edge or corner), lists that feature's
 * corner points and packs it into an id word, plus the words for capsules and cylinders.
 * ClassifyBoxFeature fills the mask and the count of free axes that GetBoxFeaturePoints and
 * GetBoxFeatureId then read, so classification comes first unless a test fills the struct by hand,
 * as the id test does. The mask has one bit per side: 0x01, 0x02, 0x04 for -x, -y, -z and 0x08,
 * 0x10, 0x20 for +x, +y, +z.
 */
#include "engine/collision/pairs/box_features.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/collision/vector_expect.h"

namespace box_features_test {

using hxgl::S_CE_BOX_FEATURE;
using hxgl::S_ORIENTED_BOX;
using hxgl::S_VECTOR4;

// The centre sits at x = 10 so that world points differ from local ones: corner 0x38 (+x +y +z) is
// (1, 2, 3) in the box's frame and (11, 2, 3) in the world.
const S_ORIENTED_BOX kBox = {V(10, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(1, 2, 3)};

S_VECTOR4 Unit(float x, float y, float z) {
  const float l = std::sqrt(x * x + y * y + z * z);
  return V(x / l, y / l, z / l);
}

TEST(BoxFeatureTest, ClassificationAndPoints) {
  const float tilt = std::tan(0.5f * 3.14159265f / 180.0f);  // half a degree
  struct Case {
    const char* name;
    S_VECTOR4 dir;
    uint32_t mask;
    // An axis is free when neither of its bits is in the mask. One free axis leaves 2 corners and
    // two leave 4, but three free axes mean no direction at all and give 0 points, not 8.
    int32_t freeAxes;
    int32_t points;
  } const cases[] = {
      {"flat on top", V(0, 1, 0), 0x10, 2, 4},
      {"half a degree off", Unit(tilt, 1, -tilt), 0x10, 2, 4},
      {"edge", Unit(-1, 0, 1), 0x21, 1, 2},
      {"corner", Unit(1, 1, 1), 0x38, 0, 1},
      {"corner 0x07", Unit(-1, -1, -1), 0x07, 0, 1},
      {"no direction", V(0, 0, 0), 0, 3, 0},
  };
  for (const Case& c : cases) {
    S_CE_BOX_FEATURE f = {0, 0, &kBox};
    hxgl::ClassifyBoxFeature(&f, &c.dir);
    EXPECT_EQ(f.mask, c.mask) << c.name;
    EXPECT_EQ(f.freeAxes, c.freeAxes) << c.name;
    S_VECTOR4 points[4];
    uint32_t masks[4];
    EXPECT_EQ(hxgl::GetBoxFeaturePoints(&f, points, masks), c.points) << c.name;
  }
  // The top face's corners in table order, as world points.
  S_CE_BOX_FEATURE top = {0, 0, &kBox};
  const S_VECTOR4 up = V(0, 1, 0);
  hxgl::ClassifyBoxFeature(&top, &up);
  S_VECTOR4 points[4];
  uint32_t masks[4];
  ASSERT_EQ(hxgl::GetBoxFeaturePoints(&top, points, masks), 4);
  // The masks go round the rim, neighbours differing in one axis: 0x31 is (-x +y +z), 0x38 flips
  // x, 0x1c flips z and 0x15 flips x back.
  const uint32_t wantMasks[4] = {0x31, 0x38, 0x1c, 0x15};
  const Vec wantPoints[4] = {{9, 2, 3, 1}, {11, 2, 3, 1}, {11, 2, -3, 1}, {9, 2, -3, 1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(masks[k], wantMasks[k]) << k;
    EXPECT_TRUE(VecClose(points[k], wantPoints[k])) << k;
  }
  // An edge: negative end first.
  S_CE_BOX_FEATURE edge = {0, 0, &kBox};
  const S_VECTOR4 d = Unit(-1, 0, 1);
  hxgl::ClassifyBoxFeature(&edge, &d);
  ASSERT_EQ(hxgl::GetBoxFeaturePoints(&edge, points, masks), 2);
  EXPECT_EQ(masks[0], 0x23u);
  EXPECT_EQ(masks[1], 0x31u);
  EXPECT_TRUE(VecClose(points[0], {9, -2, 3, 1}));
  EXPECT_TRUE(VecClose(points[1], {9, 2, 3, 1}));
}

TEST(BoxFeatureTest, FeatureIdWords) {
  struct Case {
    const char* name;
    uint32_t mask;
    int32_t freeAxes;
    // A point in the box's own frame, so the centre at x = 10 plays no part: y = 2 is the top
    // plane. It can refine a face to an edge or a corner when it lies close to further planes.
    S_VECTOR4 local;
    uint32_t word;
  } const cases[] = {
      {"face inside", 0x10, 2, V(0.2f, 2, 1), hxgl::MakeFeatureId(0, 0x10)},
      // The top plane and, within eps, the x = +1 plane: the edge there.
      {"face point on the rim", 0x10, 2, V(1, 2, 1), hxgl::MakeFeatureId(1, 0x1c, 0x38)},
      {"face point within eps of the rim", 0x10, 2, V(1.0009f, 1.9995f, 1), hxgl::MakeFeatureId(1, 0x1c, 0x38)},
      {"face point just off the rim", 0x10, 2, V(0.997f, 2, 1), hxgl::MakeFeatureId(0, 0x10)},
      {"face point on three planes", 0x10, 2, V(-1, 2, -3), hxgl::MakeFeatureId(2, 0x15, 0x1c)},
      {"edge stored smaller first", 0x21, 1, V(-1, 0, 3), hxgl::MakeFeatureId(1, 0x23, 0x31)},
      {"corner 0x38 keeps itself", 0x38, 0, V(1, 2, 3), hxgl::MakeFeatureId(2, 0x38, 0x38)},
      {"corner 0x07", 0x07, 0, V(-1, -2, -3), hxgl::MakeFeatureId(2, 0x07, 0x0e)},
  };
  // For a corner the second mask is the same corner moved to the +x side: 0x07 pairs with 0x0e and
  // 0x15 with 0x1c, while 0x38 is already at +x and pairs with itself.
  for (const Case& c : cases) {
    const S_CE_BOX_FEATURE f = {c.mask, c.freeAxes, &kBox};
    uint32_t word = 0xFFFFFFFF;
    hxgl::GetBoxFeatureId(&f, &word, &c.local);
    EXPECT_EQ(word, c.word) << c.name << std::hex << " got 0x" << word;
  }
  // Pins the layout of the word: the kind in the low three bits, the first id from bit 3, the
  // second from bit 17. Here that is 0x38 + 0x1c0000 + 2 = 0x1c003a.
  EXPECT_EQ(hxgl::MakeFeatureId(2, 0x07, 0x0e), 0x07u << 3 | 0x0eu << 17 | 2u);

  // Sorting swaps the two ids of an edge so that the smaller comes first, which gives both
  // directions of an edge one word. A corner's ids keep their order even when the second is
  // smaller.
  uint32_t edge = hxgl::MakeFeatureId(1, 0x31, 0x23);
  hxgl::SortEdgeFeatureId(&edge);
  EXPECT_EQ(edge, hxgl::MakeFeatureId(1, 0x23, 0x31));
  uint32_t corner = hxgl::MakeFeatureId(2, 0x38, 0x07);
  hxgl::SortEdgeFeatureId(&corner);
  EXPECT_EQ(corner, hxgl::MakeFeatureId(2, 0x38, 0x07));
}

TEST(BoxFeatureTest, CapsuleAndCylinderIds) {
  const hxgl::S_CE_CYLINDER shape = {V(0, 0, 0), V(0, 1, 0), 1.0f, 0.5f};
  // By the same layout this is kind 1 with first id 0 and second id 1, an edge running from the
  // lower end to the upper one.
  EXPECT_EQ(hxgl::kCeSideFeatureId, 0x20001u);
  struct Case {
    const char* name;
    S_VECTOR4 point;
    S_VECTOR4 normal;
    uint32_t capsule;
    uint32_t cylinder;
  } const cases[] = {
      {"side", V(0.5f, 0.3f, 0), V(1, 0, 0), 0x20001, 0x20001},
      {"upper end", V(0, 1.5f, 0), V(0, 1, 0), hxgl::MakeFeatureId(2, 1), hxgl::MakeFeatureId(4, 1)},
      {"lower end", V(0, -1.5f, 0), V(0, -1, 0), hxgl::MakeFeatureId(2, 0), hxgl::MakeFeatureId(4, 0)},
  };
  for (const Case& c : cases) {
    // Starting from all ones makes a word that was never written fail the comparison.
    uint32_t word = 0xFFFFFFFF;
    hxgl::GetCapsuleFeatureId(&shape, &c.point, &word, &c.normal);
    EXPECT_EQ(word, c.capsule) << c.name;
    word = 0xFFFFFFFF;
    hxgl::GetCylinderFeatureId(&shape, &c.point, &word, &c.normal);
    EXPECT_EQ(word, c.cylinder) << c.name;
  }
}

}  // namespace box_features_test
