/*
 * Runs the portal solver on sphere pairs with known answers and on seeded random boxes checked
 * against an independent separating-axis test. A portal takes two support mappings in Setup and
 * then answers one query, Intersect for a yes or no or GetContact for the normal and the two
 * contact points; the tests call Setup again before the next query. SatDepth supplies the
 * reference for the boxes, both for the overlap answer and to confirm that the reported contact
 * really separates the pair.
 */
#include "engine/collision/pairs/convex_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/collision/pairs/support_mappings.h"
#include "engine/core/math/matrix44.h"
#include "tests/engine/collision/vector_expect.h"

namespace solver_test {

using hxgl::CBoxSupport;
using hxgl::CSphereSupport;
using hxgl::S_CE_PORTAL;
using hxgl::S_CE_SPHERE;
using hxgl::S_ORIENTED_BOX;
using hxgl::S_VECTOR4;

// Leaves w out, so points and directions can be mixed freely; the quaternion length in RandomBox
// has to add q.w squared itself.
float Dot3(const S_VECTOR4& a, const S_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A is the unit sphere at the origin and B the unit sphere at centreB. The normal points from A
// towards B, contactA is A's deepest point along it and contactB is B's: with B at x = 1.5 they
// are x = 1 and x = 1.5 - 1 = 0.5, a depth of 0.5. In the single-point case the normal is a fixed
// +y, not the line of centres.
struct SphereCase {
  const char* name;
  S_VECTOR4 centreB;
  bool overlap;
  Vec normal;
  Vec contactA;
  Vec contactB;
};

TEST(ConvexSolverTest, UnitSpherePairs) {
  const SphereCase cases[] = {
      {"centres on the x axis", V(1.5f, 0, 0), true, {1, 0, 0, 0}, {1, 0, 0, 0}, {0.5f, 0, 0, 0}},
      // The two support points agree within the start tolerance.
      {"single-point touch", V(1.9995f, 0, 0), true, {0, 1, 0, 0}, {1, 0, 0, 0}, {0.9995f, 0, 0, 0}},
      {"small gap", V(2.01f, 0, 0), false, {}, {}, {}},
      {"small gap off the axes", V(1.2f, 1.2f, 1.1f), false, {}, {}, {}},
  };
  for (const SphereCase& c : cases) {
    const S_CE_SPHERE a = {V(0, 0, 0, 1), 1.0f};
    const S_CE_SPHERE b = {V(c.centreB.x, c.centreB.y, c.centreB.z, 1), 1.0f};
    const CSphereSupport sa(&a);
    const CSphereSupport sb(&b);
    S_CE_PORTAL portal;
    portal.Setup(&sa, &sb);
    EXPECT_EQ(portal.Intersect(), c.overlap) << c.name;
    portal.Setup(&sa, &sb);
    S_VECTOR4 normal = V(9, 9, 9);
    ASSERT_EQ(portal.GetContact(&normal), c.overlap) << c.name;
    // A separated pair has no contact to compare, which is why those rows leave the last three
    // fields empty.
    if (!c.overlap) continue;
    EXPECT_TRUE(VecClose(normal, c.normal)) << c.name;
    EXPECT_TRUE(VecClose(portal.contactA, c.contactA)) << c.name;
    EXPECT_TRUE(VecClose(portal.contactB, c.contactB)) << c.name;
  }
}

TEST(ConvexSolverTest, EqualCentresAreMovedApartAndStillOverlap) {
  const S_CE_SPHERE a = {V(3, -2, 1, 1), 1.0f};
  const S_CE_SPHERE b = {V(3, -2, 1, 1), 0.5f};
  const CSphereSupport sa(&a);
  const CSphereSupport sb(&b);
  S_CE_PORTAL portal;
  portal.Setup(&sa, &sb);
  // V0 is the offset between the two centres, from which the search starts. Equal centres would
  // make it zero and give no direction, so Setup puts a tiny step on x in its place.
  EXPECT_TRUE(VecEq(portal.V0, {0.00001f, 0, 0, 0}));
  EXPECT_FALSE(portal.hit);
  EXPECT_TRUE(portal.Intersect());
  portal.Setup(&sa, &sb);
  S_VECTOR4 normal;
  ASSERT_TRUE(portal.GetContact(&normal));
  // Concentric spheres overlap by the same 1.5 in every direction, so no particular normal can be
  // expected; its length and its w are what can be checked.
  EXPECT_NEAR(Dot3(normal, normal), 1.0f, 1e-5f);
  EXPECT_EQ(normal.w, 0.0f);
  // Null normal output is allowed.
  portal.Setup(&sa, &sb);
  EXPECT_TRUE(portal.GetContact(nullptr));
}

// --- Boxes against a separating-axis reference ---

S_ORIENTED_BOX RandomBox(std::mt19937* rng) {
  std::uniform_real_distribution<float> pos(-1.5f, 1.5f);
  std::uniform_real_distribution<float> size(0.2f, 1.2f);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  // Four numbers scaled to unit length make a valid rotation, and the rows of its matrix are then
  // three perpendicular unit axes, as the projections in SatDepth require.
  S_VECTOR4 q = V(unit(*rng), unit(*rng), unit(*rng), unit(*rng));
  const float len = std::sqrt(Dot3(q, q) + q.w * q.w);
  q = {q.x / len, q.y / len, q.z / len, q.w / len};
  hxgl::S_MATRIX44 m;
  hxgl::QuatToMatrix(&m, &q);
  S_ORIENTED_BOX box;
  box.centre = V(pos(*rng), pos(*rng), pos(*rng));
  box.axis_x = V(m.m[0][0], m.m[0][1], m.m[0][2]);
  box.axis_y = V(m.m[1][0], m.m[1][1], m.m[1][2]);
  box.axis_z = V(m.m[2][0], m.m[2][1], m.m[2][2]);
  box.half_extents = V(size(*rng), size(*rng), size(*rng));
  return box;
}

const S_VECTOR4& Axis(const S_ORIENTED_BOX& b, int k) { return k == 0 ? b.axis_x : k == 1 ? b.axis_y : b.axis_z; }
float Half(const S_ORIENTED_BOX& b, int k) { return k == 0 ? b.half_extents.x : k == 1 ? b.half_extents.y : b.half_extents.z; }

// The smallest overlap over the fifteen axes (negative when apart).
float SatDepth(const S_ORIENTED_BOX& a, const S_ORIENTED_BOX& b) {
  // Room for three face axes of A, three of B and nine cross products of their edges. The count
  // can end lower, since parallel edges add no axis: two boxes with the same axes use 12.
  S_VECTOR4 axes[15];
  int count = 0;
  for (int i = 0; i < 3; ++i) axes[count++] = Axis(a, i);
  for (int i = 0; i < 3; ++i) axes[count++] = Axis(b, i);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const S_VECTOR4 &u = Axis(a, i), &v = Axis(b, j);
      S_VECTOR4 c = V(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
      const float len = std::sqrt(Dot3(c, c));
      // Nearly parallel edges have a cross product close to zero, and dividing by its length would
      // yield a meaningless axis. The face axes already cover that case.
      if (len < 1e-4f) continue;
      axes[count++] = V(c.x / len, c.y / len, c.z / len);
    }
  }
  const S_VECTOR4 d = V(b.centre.x - a.centre.x, b.centre.y - a.centre.y, b.centre.z - a.centre.z);
  float depth = 1e30f;
  for (int k = 0; k < count; ++k) {
    float ra = 0.0f, rb = 0.0f;
    for (int i = 0; i < 3; ++i) {
      // Half the width of the box's shadow on the axis: the half extents weighted by how far each
      // box axis leans along it.
      ra += Half(a, i) * std::fabs(Dot3(Axis(a, i), axes[k]));
      rb += Half(b, i) * std::fabs(Dot3(Axis(b, i), axes[k]));
    }
    // Half widths of 1 and 1 with centres 1.5 apart along the axis overlap by 0.5; 2.5 apart they
    // give -0.5. One negative axis is enough to prove the boxes apart, so the minimum decides.
    depth = std::fmin(depth, ra + rb - std::fabs(Dot3(d, axes[k])));
  }
  return depth;
}

TEST(ConvexSolverTest, SeededBoxPairsAgreeWithSeparatingAxes) {
  std::mt19937 rng(4801);
  int tested = 0;
  int overlapping = 0;
  // Counts pairs that were really compared; a skipped pair draws two new boxes and does not use up
  // one of the thousand.
  while (tested < 1000) {
    S_ORIENTED_BOX a = RandomBox(&rng);
    const S_ORIENTED_BOX b = RandomBox(&rng);
    const float depth = SatDepth(a, b);
    // Within 0.01 of touching, rounding and the solver's tolerance may tip either answer, so such
    // a pair proves nothing about the solver.
    if (std::fabs(depth) <= 0.01f) continue;
    ++tested;
    const bool overlap = depth > 0.0f;
    const CBoxSupport sa(&a);
    const CBoxSupport sb(&b);
    S_CE_PORTAL portal;
    portal.Setup(&sa, &sb);
    ASSERT_EQ(portal.Intersect(), overlap) << tested;
    portal.Setup(&sa, &sb);
    S_VECTOR4 normal;
    ASSERT_EQ(portal.GetContact(&normal), overlap) << tested;
    if (!overlap) continue;
    ++overlapping;
    const S_VECTOR4 diff = V(portal.contactA.x - portal.contactB.x, portal.contactA.y - portal.contactB.y,
                             portal.contactA.z - portal.contactB.z);
    // The depth along the normal. A's contact lies further along it than B's, so the value must
    // not be negative, and the whole difference must be parallel to the normal.
    const float along = Dot3(diff, normal);
    EXPECT_GE(along, 0.0f) << tested;
    EXPECT_NEAR(Dot3(normal, normal), 1.0f, 1e-4f) << tested;
    EXPECT_TRUE(VecClose(diff, {normal.x * along, normal.y * along, normal.z * along, 0.0f}, 1e-4f)) << tested;
    // Moving A back along the normal by a little more than the depth
    // separates the pair.
    const float back = along + 0.01f;
    // A reported depth of 0.5 moves A by 0.51. This shows that the depth is enough to part the
    // boxes, not that it is the smallest one possible.
    a.centre = V(a.centre.x - normal.x * back, a.centre.y - normal.y * back, a.centre.z - normal.z * back);
    EXPECT_LT(SatDepth(a, b), 0.0f) << tested;
  }
  // Guards the loop itself: if nearly every random pair were apart, the contact checks above would
  // hardly run.
  EXPECT_GT(overlapping, 100);
}

}  // namespace solver_test
