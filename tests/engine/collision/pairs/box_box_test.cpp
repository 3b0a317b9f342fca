/*
 * Overlap, push-out and contact results for pairs of oriented boxes are checked against depths
 * worked out by hand, namely the boxes' reaches along the axis minus the distance of their
 * centres. The separating-axis record passes through three steps: RunObbSat fills in the overlap
 * of each axis, ChooseObbSatAxis picks the shallowest, and BuildBoxBoxContact turns that choice
 * into points, a normal and feature ids. Some tests enter halfway by filling in or changing the
 * record themselves. The normal points from the first box to the second, so swapping the boxes
 * flips it.
 */
#include "engine/collision/pairs/box_box.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/collision/pairs/box_features.h"
#include "engine/collision/pairs/geometry_records.h"
#include "engine/collision/shape_dispatch.h"
#include "tests/engine/collision/vector_expect.h"

namespace box_box_test {

using hxgl::S_CE_OBB_SAT;
using hxgl::S_ORIENTED_BOX;
using hxgl::S_VECTOR4;

// Half extents h at c, turned by `angle` about the z axis.
S_ORIENTED_BOX Box(S_VECTOR4 c, S_VECTOR4 h, float angle = 0.0f) {
  const float cs = std::cos(angle), sn = std::sin(angle);
  return {c, V(cs, sn, 0), V(-sn, cs, 0), V(0, 0, 1), h};
}

// Positive when the first box's point lies beyond the second's along the normal, as it does for
// overlapping boxes. With pa.x = 1, pb.x = 0.5 and normal +x this is 0.5.
float Depth(const S_VECTOR4& pa, const S_VECTOR4& pb, const S_VECTOR4& n) {
  return (pa.x - pb.x) * n.x + (pa.y - pb.y) * n.y + (pa.z - pb.z) * n.z;
}

TEST(BoxBoxTest, OverlapTable) {
  const float quarter = 0.78539816f;
  const S_ORIENTED_BOX unit = Box(V(0, 0, 0), V(1, 1, 1));
  // A unit box turned by 45 degrees reaches 1.414 along x. At 2.3 its corner is at 0.886, inside
  // the face at 1, and at 2.5 it is at 1.086, outside. Exact contact, 2 = 1 + 1, counts as
  // overlap.
  struct Case {
    const char* name;
    S_ORIENTED_BOX b;
    bool overlap;
  } const cases[] = {
      {"touching faces", Box(V(2, 0, 0), V(1, 1, 1)), true},
      {"just apart", Box(V(2.01f, 0, 0), V(1, 1, 1)), false},
      // Parallel z edges: the edge axes with z are skipped; z separates.
      {"parallel edges apart along z", Box(V(0.5f, 0.5f, 2.5f), V(1, 1, 1), quarter), false},
      {"turned, corner inside", Box(V(2.3f, 0, 0), V(1, 1, 1), quarter), true},
      {"turned, corner outside", Box(V(2.5f, 0, 0), V(1, 1, 1), quarter), false},
      {"diagonal apart", Box(V(2.1f, 2.1f, 0), V(1, 1, 1)), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hxgl::OverlapBoxBox(&unit, &c.b), c.overlap) << c.name;
    // Swapping the boxes exchanges the roles of the face axes, and the answer must stay the same.
    EXPECT_EQ(hxgl::OverlapBoxBox(&c.b, &unit), c.overlap) << c.name;
    S_VECTOR4 pa, pb;
    // The normal may be null when only the points are wanted, and the return value must agree with
    // the plain overlap test.
    EXPECT_EQ(hxgl::PushOutBoxBox(&pa, &pb, &unit, &c.b, nullptr), c.overlap) << c.name;
  }
  // The upper corner comes first in this initialiser.
  const hxgl::S_CE_AABB bounds = {V(1, 1, 1), V(-1, -1, -1)};
  S_ORIENTED_BOX turned = Box(V(2.3f, 0, 0), V(1, 1, 1), quarter);
  EXPECT_TRUE(hxgl::OverlapAabbBox(&bounds, &turned));
  turned.centre.x = 2.5f;
  EXPECT_FALSE(hxgl::OverlapAabbBox(&bounds, &turned));
}

TEST(BoxBoxTest, EdgeAxesWithANearZeroRotationEntryAreSkipped) {
  // B turned 30 degrees about A's z: rot[0][2] is zero, rot[0][1] is not.
  const S_ORIENTED_BOX a = Box(V(0, 0, 0), V(1, 1, 1));
  const S_ORIENTED_BOX b = Box(V(0.5f, 0.2f, 0.1f), V(1, 1, 1), 0.5235988f);
  S_CE_OBB_SAT sat;
  ASSERT_TRUE(hxgl::RunObbSat(&sat, &a, &b));
  // A skipped axis keeps the huge value, so it can never be picked as the shallowest. Its cross
  // product may be too short to give a usable direction.
  EXPECT_EQ(sat.overlap[6 + 0], hxgl::kCeHuge);      // x cross x: one entry zero
  EXPECT_EQ(sat.overlap[6 + 3 * 2 + 2], hxgl::kCeHuge);  // z cross z: both zero
  // This pair reads the sine and cosine of 30 degrees, 0.5 and 0.866, and neither is near zero.
  EXPECT_LT(sat.overlap[6 + 3 * 2 + 0], hxgl::kCeHuge);  // z cross x: a real axis
}

TEST(BoxBoxTest, AxisChoiceFavoursFacesAndLowerIndices) {
  struct Case {
    const char* name;
    int face;
    float faceDepth;
    int other;
    float otherDepth;
    uint32_t want;
  } const cases[] = {
      {"face beats edge of equal depth", 2, 0.5f, 6 + 3 * 1 + 0, 0.5f, 2},
      {"clearly shallower edge wins", 2, 0.5f, 6 + 3 * 1 + 0, 0.49f, 6 + 3 * 1 + 0},
      {"equal faces keep the lower index", 4, 0.5f, 1, 0.5f, 1},
  };
  for (const Case& c : cases) {
    S_CE_OBB_SAT sat = {};
    // With all other axes at the huge value, only the two set below can win. Indices 0 to 5 are
    // faces, and the edge pair (i, j) is 6 + 3 * i + j, so (1, 0) is 9.
    for (float& s : sat.overlap) s = hxgl::kCeHuge;
    for (S_VECTOR4& r : sat.rot) r = V(0.6f, 0.6f, 0.8f);
    sat.overlap[c.face] = c.faceDepth;
    sat.overlap[c.other] = c.otherDepth;
    // Edge i = 1, j = 0 reads rot[0] entries 2 and 0, (0.8, 0.6): length 1.
    EXPECT_EQ(hxgl::ChooseObbSatAxis(&sat), c.want) << c.name;
    // The choice is stored in the record as well as returned, because the contact builder reads it
    // from there.
    EXPECT_EQ(sat.axis, c.want) << c.name;
  }
}

TEST(BoxBoxTest, PushOutPointsAndNormalFromFirstToSecond) {
  const float quarter = 0.78539816f;
  const float diag = std::sqrt(0.5f);
  // In the 45-degree row the corner is at 2.2 - 1.414 = 0.786, so the depth against the face at 1
  // is 0.214. In the last two rows the small box reaches 0.707 down from 2.5 to 1.793, which is
  // 0.207 below the top at 2.
  struct Case {
    const char* name;
    S_ORIENTED_BOX a;
    S_ORIENTED_BOX b;
    Vec normal;
    float depth;
  } const cases[] = {
      {"axis-aligned, A's face", Box(V(0, 0, 0), V(1, 1, 1)), Box(V(1.5f, 0.2f, 0.1f), V(1, 1, 1)), {1, 0, 0, 0}, 0.5f},
      {"axis-aligned, B first", Box(V(1.5f, 0.2f, 0.1f), V(1, 1, 1)), Box(V(0, 0, 0), V(1, 1, 1)), {-1, 0, 0, 0}, 0.5f},
      {"turned 45 degrees", Box(V(0, 0, 0), V(1, 1, 1)), Box(V(2.2f, 0, 0), V(1, 1, 1), quarter), {1, 0, 0, 0},
       1.0f - (2.2f - 2.0f * diag)},
      // The big box's face is the reference although it is the second box.
      {"reference face on B", Box(V(0, 2.5f, 0), V(0.5f, 0.5f, 0.5f), quarter), Box(V(0, 0, 0), V(2, 2, 2)),
       {0, -1, 0, 0}, 2.0f - (2.5f - diag)},
      {"reference face on A", Box(V(0, 0, 0), V(2, 2, 2)), Box(V(0, 2.5f, 0), V(0.5f, 0.5f, 0.5f), quarter),
       {0, 1, 0, 0}, 2.0f - (2.5f - diag)},
  };
  for (const Case& c : cases) {
    S_VECTOR4 pa, pb, n;
    ASSERT_TRUE(hxgl::PushOutBoxBox(&pa, &pb, &c.a, &c.b, &n)) << c.name;
    EXPECT_TRUE(VecClose(n, c.normal)) << c.name;
    EXPECT_NEAR(Depth(pa, pb, n), c.depth, 1e-4f) << c.name;
    EXPECT_EQ(pa.w, 1.0f) << c.name;
    EXPECT_EQ(pb.w, 1.0f) << c.name;
  }
  // Known points: B's deepest corner and its image on A's face.
  const S_ORIENTED_BOX a = Box(V(0, 0, 0), V(1, 1, 1));
  const S_ORIENTED_BOX b = Box(V(1.5f, 0.2f, 0.1f), V(1, 1, 1));
  S_VECTOR4 pa, pb;
  ASSERT_TRUE(hxgl::PushOutBoxBox(&pa, &pb, &a, &b, nullptr));
  // All four corners of B's near face are equally deep at x = 0.5. The one on the negative sides
  // wins: 0.2 - 1 = -0.8 and 0.1 - 1 = -0.9.
  EXPECT_TRUE(VecClose(pa, {1, -0.8f, -0.9f, 1}));
  EXPECT_TRUE(VecClose(pb, {0.5f, -0.8f, -0.9f, 1}));
}

TEST(BoxBoxTest, CrossedEdgesPushOutAlongTheEdgeAxis) {
  // A bar along x over a bar along z, turned so their edges cross: the
  // deepest direction is the edge cross product.
  const float quarter = 0.78539816f;
  // Each bar is turned 45 degrees about its long axis, so A has an edge on top and B an edge at
  // the bottom. The long axes x and z cross in y, which is why the normal is vertical.
  S_ORIENTED_BOX a = {V(0, 0, 0), V(1, 0, 0), V(0, std::cos(quarter), std::sin(quarter)),
                      V(0, -std::sin(quarter), std::cos(quarter)), V(3, 0.5f, 0.5f)};
  S_ORIENTED_BOX b = {V(0, 1.3f, 0), V(std::cos(quarter), std::sin(quarter), 0),
                      V(-std::sin(quarter), std::cos(quarter), 0), V(0, 0, 1), V(0.5f, 0.5f, 3)};
  S_VECTOR4 pa, pb, n;
  ASSERT_TRUE(hxgl::PushOutBoxBox(&pa, &pb, &a, &b, &n));
  EXPECT_TRUE(VecClose(n, {0, 1, 0, 0}));
  // Half the diagonal of a bar's 1 x 1 section, 0.707. A's top is there and B's bottom is at 1.3 -
  // 0.707 = 0.593, leaving a depth of 0.114.
  const float reach = 0.5f * std::sqrt(2.0f);
  EXPECT_NEAR(Depth(pa, pb, n), 2.0f * reach - 1.3f, 1e-4f);
  EXPECT_NEAR(pa.y, reach, 1e-4f);
  EXPECT_NEAR(pb.y, 1.3f - reach, 1e-4f);
}

// Axes turned by `angle` about z, then the bars of the crossed-edge case.
S_ORIENTED_BOX Tilted(S_VECTOR4 c, S_VECTOR4 h, float degrees) { return Box(c, h, degrees * 3.14159265f / 180.0f); }

TEST(BoxBoxContactTest, FeaturesPointsAndNormal) {
  const float quarter = 0.78539816f;
  const float reach = 0.5f * std::sqrt(2.0f);
  const S_ORIENTED_BOX floor = Box(V(0, 0, 0), V(2, 0.5f, 2));
  const S_ORIENTED_BOX barX = {V(0, 0, 0), V(1, 0, 0), V(0, std::cos(quarter), std::sin(quarter)),
                               V(0, -std::sin(quarter), std::cos(quarter)), V(3, 0.5f, 0.5f)};
  const S_ORIENTED_BOX barZ = {V(0, 1.3f, 0), V(std::cos(quarter), std::sin(quarter), 0),
                               V(-std::sin(quarter), std::cos(quarter), 0), V(0, 0, 1), V(0.5f, 0.5f, 3)};
  // The first argument of a feature id is 0 for a face, 1 for an edge and 2 for a corner. The row
  // tilted by half a degree expects the same ids as the flat one, so a small tilt still counts as
  // face on face. Putting the floor second swaps the ids and flips the normal.
  struct Case {
    const char* name;
    S_ORIENTED_BOX a;
    S_ORIENTED_BOX b;
    uint32_t featureA;
    uint32_t featureB;
    Vec normal;
    // A negative value means the exact normal and depth are not compared, only that the depth is
    // not below zero.
    float depth;
  } const cases[] = {
      {"flat on the floor", floor, Box(V(0.3f, 0.9f, 0.2f), V(0.5f, 0.5f, 0.5f)), hxgl::MakeFeatureId(0, 0x10),
       hxgl::MakeFeatureId(0, 0x02), {0, 1, 0, 0}, 0.1f},
      {"flat, half a degree off", floor, Tilted(V(0.3f, 0.9f, 0.2f), V(0.5f, 0.5f, 0.5f), 0.5f),
       hxgl::MakeFeatureId(0, 0x10), hxgl::MakeFeatureId(0, 0x02), {0, 1, 0, 0}, -1.0f},
      // An edge down: its first end inside the floor names the corner.
      {"edge down on the floor", floor, Box(V(0, 0.4f + reach, 0), V(0.5f, 0.5f, 0.5f), quarter),
       hxgl::MakeFeatureId(0, 0x10), hxgl::MakeFeatureId(2, 0x07), {0, 1, 0, 0}, 0.1f},
      {"floor on top, second box the reference", Box(V(0, 0.4f + reach, 0), V(0.5f, 0.5f, 0.5f), quarter), floor,
       hxgl::MakeFeatureId(2, 0x07), hxgl::MakeFeatureId(0, 0x10), {0, -1, 0, 0}, 0.1f},
      {"crossed edges", barX, barZ, hxgl::MakeFeatureId(1, 0x15, 0x1c), hxgl::MakeFeatureId(1, 0x07, 0x23),
       {0, 1, 0, 0}, 2.0f * reach - 1.3f},
  };
  for (const Case& c : cases) {
    hxgl::S_CE_CONTACT contact = {};
    ASSERT_EQ(hxgl::ContactsBoxBox(&c.a, &c.b, &contact), 1) << c.name;
    EXPECT_EQ(contact.featureA, c.featureA) << c.name << std::hex << " got 0x" << contact.featureA;
    EXPECT_EQ(contact.featureB, c.featureB) << c.name << std::hex << " got 0x" << contact.featureB;
    if (c.depth >= 0.0f) {
      EXPECT_TRUE(VecClose(contact.normal, c.normal)) << c.name;
      EXPECT_NEAR(Depth(contact.pointA, contact.pointB, contact.normal), c.depth, 1e-4f) << c.name;
    }
    EXPECT_GE(Depth(contact.pointA, contact.pointB, contact.normal), 0.0f) << c.name;
    EXPECT_EQ(contact.pointA.w, 1.0f) << c.name;
    EXPECT_EQ(contact.pointB.w, 1.0f) << c.name;
  }
  hxgl::S_CE_CONTACT contact = {};
  // Its bottom is at 1.5 and the floor's top at 0.5, so there is no contact to report.
  const S_ORIENTED_BOX apart = Box(V(0, 2, 0), V(0.5f, 0.5f, 0.5f));
  EXPECT_EQ(hxgl::ContactsBoxBox(&floor, &apart, &contact), 0);
}

// An edge axis of two parallel edges has no direction: no feature case
// covers it, and the contact falls back to the boxes' support points (for
// the zero direction every axis takes its negative side).
TEST(BoxBoxContactTest, UncoveredFeaturesFallBackToSupportPoints) {
  const S_ORIENTED_BOX a = Box(V(0, 0, 0), V(1, 1, 1));
  const S_ORIENTED_BOX b = Box(V(0.5f, 1.5f, 0.2f), V(0.5f, 0.75f, 0.5f));
  S_CE_OBB_SAT sat;
  ASSERT_TRUE(hxgl::RunObbSat(&sat, &a, &b));
  // Set by hand after the run: for these boxes the axis would be skipped, so the normal choice
  // would not lead here.
  sat.axis = 6;  // A's x crossed with B's x
  // B's centre relative to A; as A sits unturned at the origin, it equals the world position.
  const S_VECTOR4 t = V(0.5f, 1.5f, 0.2f);
  hxgl::S_CE_CONTACT contact = {};
  // Nonzero beforehand, so the zeros checked below must have been written by the fallback.
  contact.featureA = 0x55u;
  contact.featureB = 0x55u;
  hxgl::BuildBoxBoxContact(&sat, &contact, &t);
  EXPECT_TRUE(VecEq(contact.pointA, {-1, -1, -1, 1}));
  // B's centre minus its half extents: 0.5 - 0.5 = 0, 1.5 - 0.75 = 0.75 and 0.2 - 0.5 = -0.3.
  EXPECT_TRUE(VecEq(contact.pointB, {0, 0.75f, -0.3f, 1}));
  EXPECT_TRUE(VecEq(contact.normal, {0, 0, 0, 0}));
  EXPECT_EQ(contact.featureA, 0u);
  EXPECT_EQ(contact.featureB, 0u);
}

}  // namespace box_box_test
