#include "engine/physics/cloth/cloth_collider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/physics/cloth/cloth_attachment.h"
#include "pf/dx.h"

namespace {

using hxgl::ClothAttachment;
using hxgl::ClothCollider;
using hxgl::ClothContactScratch;
using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

const S_MATRIX44 kColliderIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

S_MATRIX44 ColliderRotationZ(float angle, float tx = 0, float ty = 0, float tz = 0) {
  S_MATRIX44 m;
  hxgl::MatrixRotationZ(&m, angle);
  m.m[3][0] = tx;
  m.m[3][1] = ty;
  m.m[3][2] = tz;
  return m;
}

S_MATRIX44 ColliderScaled(float s, float tx, float ty, float tz) {
  return {{{s, 0, 0, 0}, {0, s, 0, 0}, {0, 0, s, 0}, {tx, ty, tz, 1}}};
}

// A collider of one kind that starts and ends at `start` -> `end` (in the
// cloth's frame, the world being the identity).
ClothCollider ColliderBuilt(uint32_t kind, const S_MATRIX44& start, const S_MATRIX44& end, uint32_t steps) {
  ClothAttachment attachment{nullptr, nullptr, 1, start};
  ClothCollider c;
  std::memset(&c, 0xCD, sizeof c);
  hxgl::BuildCollider(&kColliderIdentity, &end, &attachment, steps, 1.0f / static_cast<float>(steps),
                      static_cast<float>(steps) * 60.0f, &c, kind);
  return c;
}

// A static collider, advanced once as the first pass of a step would.
ClothCollider ColliderAt(uint32_t kind, const S_MATRIX44& m) {
  ClothCollider c = ColliderBuilt(kind, m, m, 1);
  hxgl::AdvanceCollider(&c);
  return c;
}

void ExpectColliderVec(const S_VECTOR4& actual, float x, float y, float z, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, x, tolerance);
  EXPECT_NEAR(actual.y, y, tolerance);
  EXPECT_NEAR(actual.z, z, tolerance);
}

const S_MATRIX44& ColliderCurrent(const ClothCollider& c) { return c.halves[c.currentHalf].matrix; }

TEST(ClothColliderBuild, TwoSubStepsTakeTheExactHalfRotationAndEndOnTheFinalMatrix) {
  // 2.8 rad makes the rotation quaternion come out with a negative scalar
  // part; its half must still turn the same way.
  for (float angle : {0.3f, 1.0f, 2.8f}) {
    SCOPED_TRACE(angle);
    const S_MATRIX44 end = ColliderRotationZ(angle, 4, 2, 0);
    ClothAttachment attachment{nullptr, nullptr, 1, kColliderIdentity};
    ClothCollider c;
    hxgl::BuildCollider(&kColliderIdentity, &end, &attachment, 2, 0.5f, 120.0f, &c, hxgl::CLOTH_SHAPE_SPHERE);
    EXPECT_EQ(c.velocityScale, 120.0f);
    EXPECT_EQ(std::memcmp(&attachment.matrix, &end, sizeof end), 0);
    const S_MATRIX44 half = ColliderRotationZ(angle * 0.5f);
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(c.stepRotation.m[r][k], half.m[r][k], 5e-6f) << r << k;
    }
    hxgl::AdvanceCollider(&c);
    EXPECT_EQ(c.subStepsRemaining, 1u);
    EXPECT_NEAR(ColliderCurrent(c).m[0][1], std::sin(angle * 0.5f), 5e-6f);
    hxgl::AdvanceCollider(&c);
    EXPECT_EQ(c.subStepsRemaining, 0u);
    EXPECT_EQ(std::memcmp(&ColliderCurrent(c), &end, sizeof end), 0);
    // The previous half holds the middle pose.
    EXPECT_NEAR(c.halves[c.currentHalf ^ 1].matrix.m[0][1], std::sin(angle * 0.5f), 5e-6f);
  }
}

TEST(ClothColliderBuild, OneSubStepJumpsAndAnUnusedAttachmentIsInactive) {
  const S_MATRIX44 start = ColliderScaled(2, 1, 1, 1);
  const S_MATRIX44 end = ColliderRotationZ(0.7f, 3, 0, 0);
  ClothCollider c = ColliderBuilt(hxgl::CLOTH_SHAPE_CYLINDER, start, end, 1);
  EXPECT_EQ(c.currentHalf, 0u);
  hxgl::AdvanceCollider(&c);
  EXPECT_EQ(std::memcmp(&ColliderCurrent(c), &end, sizeof end), 0);
  EXPECT_EQ(std::memcmp(&c.halves[c.currentHalf ^ 1].matrix, &start, sizeof start), 0);

  ClothAttachment unused{nullptr, nullptr, 0, start};
  hxgl::BuildCollider(&kColliderIdentity, &end, &unused, 1, 1.0f, 60.0f, &c, hxgl::CLOTH_SHAPE_SPHERE);
  EXPECT_EQ(c.velocityScale, hxgl::kInactiveCollider);
  EXPECT_EQ(std::memcmp(&unused.matrix, &end, sizeof end), 0);
  // Both passes skip it, even for a particle deep inside.
  S_VECTOR4 p = {3, 0, 0, 1}, q = {3, 0, 0, 1};
  const S_VECTOR4 dir = {1, 0, 0, 0};
  hxgl::ResolveClothContacts(1, 0, 1, &p, &dir, &c, true);
  ClothContactScratch scratch;
  hxgl::CollideClothParticles(1, 0, 1, &q, &p, &scratch, 1.0f, &c, true);
  ExpectColliderVec(p, 3, 0, 0, 0);
}

TEST(ClothColliderBuild, ThePlaneIsRebuiltOrthonormal) {
  // A plane placed with a skewed, scaled matrix keeps its direction (z)
  // and position but loses scale and skew.
  const S_MATRIX44 skewed = {{{2, 0.5f, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {1, 2, 3, 1}}};
  ClothCollider c = ColliderBuilt(hxgl::CLOTH_SHAPE_PLANE, kColliderIdentity, skewed, 1);
  const S_MATRIX44& f = c.finalMatrix;
  const float expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
  for (int r = 0; r < 4; ++r) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(f.m[r][k], expected[r][k], 1e-6f) << r << k;
  }
}

TEST(ClothColliderStepRotation, SmallDeltasGiveTheIdentityAndOthersTheirShare) {
  S_MATRIX44 out;
  const S_MATRIX44 tiny = ColliderRotationZ(1e-4f);
  hxgl::ComputeColliderStepRotation(&tiny, &out, 3, 1.0f / 3);
  EXPECT_EQ(std::memcmp(&out, &kColliderIdentity, sizeof out), 0);
  const S_MATRIX44 delta = ColliderRotationZ(1.2f);
  hxgl::ComputeColliderStepRotation(&delta, &out, 3, 1.0f / 3);
  const S_MATRIX44 third = ColliderRotationZ(0.4f);
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out.m[r][k], third.m[r][k], 2e-6f);
  }
  S_VECTOR4 q = {0, 0, 1e-6f, 1}, p;
  hxgl::QuatPow(&p, &q, 0.5f);
  EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0);
}

TEST(ClothProjection, EachShapePushesAlongTheDirection) {
  struct Case {
    const char* what;
    uint32_t kind;
    S_MATRIX44 shape;
    S_VECTOR4 position, direction;
    float x, y, z;
  };
  const float s75 = std::sqrt(0.75f);
  const Case cases[] = {
      {"sphere straight out", hxgl::CLOTH_SHAPE_SPHERE, ColliderScaled(2, 0, 0, 0), {0.5f, 0, 0, 1}, {1, 0, 0, 0}, 2, 0, 0},
      {"sphere sideways", hxgl::CLOTH_SHAPE_SPHERE, ColliderScaled(2, 0, 0, 0), {1, 0, 0, 1}, {0, 1, 0, 0}, 1, 2 * s75, 0},
      {"sphere, no direction", hxgl::CLOTH_SHAPE_SPHERE, ColliderScaled(2, 0, 0, 0), {1, 0, 0, 1}, {0, 0, 0, 0}, 1, 0, 0},
      {"sphere, outside", hxgl::CLOTH_SHAPE_SPHERE, ColliderScaled(2, 0, 0, 0), {3, 0, 0, 1}, {-1, 0, 0, 0}, 3, 0, 0},
      {"cylinder side", hxgl::CLOTH_SHAPE_CYLINDER, kColliderIdentity, {0.2f, 0, 0.5f, 1}, {0, 0, 1, 0}, 0.2f, 0, 1},
      {"cylinder push stops on its cap", hxgl::CLOTH_SHAPE_CYLINDER, kColliderIdentity, {0.9f, 0, 0.5f, 1}, {1, 0, 0.2f, 0}, 1, 0, 0.52f},
      {"cylinder beyond a cap", hxgl::CLOTH_SHAPE_CYLINDER, kColliderIdentity, {1.5f, 0, 0, 1}, {0, 1, 0, 0}, 1.5f, 0, 0},
      {"plane along a steep direction", hxgl::CLOTH_SHAPE_PLANE, kColliderIdentity, {3, 0, -2, 1}, {0, 0, 1, 0}, 3, 0, 0},
      {"plane flips a downward direction", hxgl::CLOTH_SHAPE_PLANE, kColliderIdentity, {3, 0, -2, 1}, {0, 0, -1, 0}, 3, 0, 0},
      {"plane tilts a flat direction to 45 degrees", hxgl::CLOTH_SHAPE_PLANE, kColliderIdentity, {0, 0, -1, 1}, {1, 0, 0, 0}, 1, 0, 0},
      {"inner sphere, nearer root", hxgl::CLOTH_SHAPE_INNER_SPHERE, kColliderIdentity, {2, 0, 0, 1}, {1, 0, 0, 0}, 1, 0, 0},
      {"inner sphere, line misses: radially", hxgl::CLOTH_SHAPE_INNER_SPHERE, kColliderIdentity, {0, 2, 0, 1}, {1, 0, 0, 0}, 0, 1, 0},
      {"inner sphere, inside", hxgl::CLOTH_SHAPE_INNER_SPHERE, kColliderIdentity, {0.5f, 0, 0, 1}, {1, 0, 0, 0}, 0.5f, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ClothCollider c = ColliderBuilt(k.kind, k.shape, k.shape, 1);
    S_VECTOR4 p = k.position;
    hxgl::ResolveClothContacts(1, 0, 1, &p, &k.direction, &c, true);
    ExpectColliderVec(p, k.x, k.y, k.z, 1e-4f);
    EXPECT_NEAR(p.w, 1.0f, 1e-6f);
  }
}

TEST(ClothResponse, ParticleAtRestInsideAStaticSphereSlidesOnItsSurface) {
  ClothCollider c = ColliderAt(hxgl::CLOTH_SHAPE_SPHERE, ColliderScaled(2, 0, 0, 0));
  const S_VECTOR4 q = {0, 1, 0, 1}, p = {0.5f, 1, 0, 1};
  ClothContactScratch e{};
  ASSERT_TRUE(hxgl::CollideSphere(&c, &q, &p, 0.5f, &e));
  EXPECT_EQ(e.time, 0.0f);
  EXPECT_NEAR(e.normal[0], 0.0f, 1e-6f);
  EXPECT_NEAR(e.normal[1], 1.0f, 1e-6f);
  ExpectColliderVec(e.displacement, 0.25f, 0, 0);
  ExpectColliderVec(e.position, 0.25f, 2, 0);
  // The pass puts the particle there with that Verlet velocity.
  S_VECTOR4 prev = q, pos = p;
  ClothContactScratch scratch;
  hxgl::CollideClothParticles(1, 0, 1, &prev, &pos, &scratch, 0.5f, &c, false);
  ExpectColliderVec(pos, 0.25f, 2, 0);
  ExpectColliderVec(prev, 0, 2, 0);
  EXPECT_EQ(pos.w, 1.0f);
}

TEST(ClothResponse, EntryTimeAndApproachDamping) {
  struct Case {
    const char* what;
    uint32_t kind;
    S_MATRIX44 shape;
    S_VECTOR4 q, p;
    float friction;
    bool contact;
    float time;
    float x, y, z;  // contact position
  };
  const Case cases[] = {
      // Straight in: the normal motion is taken away, nothing tangential
      // is left.
      {"sphere head-on", hxgl::CLOTH_SHAPE_SPHERE, kColliderIdentity, {0, 3, 0, 1}, {0, 0.5f, 0, 1}, 1, true, 0.8f, 0, 1, 0},
      {"sphere missed", hxgl::CLOTH_SHAPE_SPHERE, kColliderIdentity, {0, 3, 0, 1}, {0, 1.5f, 0, 1}, 1, false, 0, 0, 0, 0},
      // Sliding along a static plane with friction 1 keeps the tangential
      // motion when the approach is slower than 0.001.
      {"plane, grazing", hxgl::CLOTH_SHAPE_PLANE, kColliderIdentity, {0, 0, 0.0002f, 1}, {1, 0, -0.0004f, 1}, 1, true, 1.0f / 3, 1, 0, 0},
      // A steeper approach scales it by 1 - cos^2 of the approach angle:
      // entry at x = 4/3, then a third of 2 x 0.64.
      {"plane, steep", hxgl::CLOTH_SHAPE_PLANE, kColliderIdentity, {0, 0, 1, 1}, {2, 0, -0.5f, 1}, 1, true, 2.0f / 3,
       4.0f / 3 + 2 * 0.64f / 3, 0, 0},
      {"cylinder side", hxgl::CLOTH_SHAPE_CYLINDER, kColliderIdentity, {0, 0, 2, 1}, {0, 0, 0, 1}, 1, true, 0.5f, 0, 0, 1},
      {"cylinder cap", hxgl::CLOTH_SHAPE_CYLINDER, kColliderIdentity, {3, 0, 0, 1}, {0, 0, 0, 1}, 1, true, 2.0f / 3, 1, 0, 0},
      {"inner sphere leaving", hxgl::CLOTH_SHAPE_INNER_SPHERE, kColliderIdentity, {0, 0, 0, 1}, {0, 2, 0, 1}, 1, true, 0.5f, 0, 1, 0},
      {"inner sphere staying", hxgl::CLOTH_SHAPE_INNER_SPHERE, kColliderIdentity, {0, 0, 0, 1}, {0, 0.5f, 0, 1}, 1, false, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ClothCollider c = ColliderAt(k.kind, k.shape);
    S_VECTOR4 prev = k.q, pos = k.p;
    ClothContactScratch scratch;
    hxgl::CollideClothParticles(1, 0, 1, &prev, &pos, &scratch, k.friction, &c, false);
    EXPECT_EQ(scratch.position.w != 0.0f, k.contact);
    if (!k.contact) {
      ExpectColliderVec(pos, k.p.x, k.p.y, k.p.z, 0);
      continue;
    }
    EXPECT_NEAR(scratch.time, k.time, 1e-5f);
    ExpectColliderVec(pos, k.x, k.y, k.z, 1e-4f);
  }
}

TEST(ClothResponse, AMovingSurfaceCarriesTheParticle) {
  // The sphere moves +1 in x over the step; a particle that sat still on
  // its leading point is found inside, with the contact at time 0 through
  // its previous point, and leaves with the surface's motion: from the
  // surface's new place, a whole step further.
  ClothCollider c = ColliderBuilt(hxgl::CLOTH_SHAPE_SPHERE, kColliderIdentity, ColliderScaled(1, 1, 0, 0), 1);
  S_VECTOR4 prev = {1, 0, 0, 1}, pos = {1, 0, 0, 1};
  ClothContactScratch scratch;
  hxgl::CollideClothParticles(1, 0, 1, &prev, &pos, &scratch, 0.0f, &c, true);
  ASSERT_NE(scratch.position.w, 0.0f);
  EXPECT_EQ(scratch.time, 0.0f);
  ExpectColliderVec(scratch.displacement, 1, 0, 0);
  ExpectColliderVec(pos, 3, 0, 0);
  ExpectColliderVec(prev, 2, 0, 0);
}

TEST(ClothResponse, TwoCollidersKeepTheDeeperPointAndTheFirstContactPlane) {
  // First a floor (solid z < 0), then a wall whose solid is x < 0 (its
  // plane's z axis is world x).
  const S_MATRIX44 wall = {{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}};
  ClothCollider colliders[2] = {ColliderAt(hxgl::CLOTH_SHAPE_PLANE, kColliderIdentity),
                                ColliderAt(hxgl::CLOTH_SHAPE_PLANE, wall)};
  S_VECTOR4 prev = {1, 0, 1, 1}, pos = {-1, 0, -0.5f, 1};
  ClothContactScratch scratch;
  hxgl::CollideClothParticles(2, 0, 1, &prev, &pos, &scratch, 1.0f, colliders, false);
  // The wall's slide would carry the particle 0.02 below the floor's
  // contact plane; it stops on it.
  EXPECT_NEAR(pos.x, 0.0f, 1e-6f);
  EXPECT_NEAR(pos.z, 0.0f, 1e-6f);
  EXPECT_GE(pos.z, -1e-7f);
  EXPECT_NEAR(scratch.time, 0.5f, 1e-6f);

  // A sphere behind a floor contact: the floor's contact point lies deeper
  // in the sphere than the particle, so the sphere's entry is measured
  // from it (time 0.3, not the particle's 0.15).
  ClothCollider floorThenSphere[2] = {ColliderAt(hxgl::CLOTH_SHAPE_PLANE, kColliderIdentity),
                                      ColliderAt(hxgl::CLOTH_SHAPE_SPHERE, ColliderScaled(1, 0, 0, -0.3f))};
  prev = {0, 0, 1, 1};
  pos = {0, 0, -1, 1};
  hxgl::CollideClothParticles(2, 0, 1, &prev, &pos, &scratch, 1.0f, floorThenSphere, false);
  EXPECT_NEAR(scratch.time, 0.3f, 1e-6f);
  ExpectColliderVec(pos, 0, 0, 0.7f);
}

TEST(ClothResponse, OnlyTheFirstPassOfAStepAdvancesTheColliders) {
  ClothCollider c = ColliderBuilt(hxgl::CLOTH_SHAPE_SPHERE, kColliderIdentity, ColliderScaled(1, 4, 0, 0), 2);
  S_VECTOR4 prev = {10, 0, 0, 1}, pos = {10, 0, 0, 1};
  const S_VECTOR4 dir = {1, 0, 0, 0};
  ClothContactScratch scratch;
  hxgl::CollideClothParticles(1, 0, 1, &prev, &pos, &scratch, 1.0f, &c, true);
  EXPECT_EQ(c.subStepsRemaining, 1u);
  const uint32_t half = c.currentHalf;
  hxgl::CollideClothParticles(1, 0, 1, &prev, &pos, &scratch, 1.0f, &c, false);
  hxgl::ResolveClothContacts(1, 0, 1, &pos, &dir, &c, false);
  EXPECT_EQ(c.subStepsRemaining, 1u);
  EXPECT_EQ(c.currentHalf, half);
  EXPECT_NEAR(ColliderCurrent(c).m[3][0], 2.0f, 1e-6f);
  hxgl::ResolveClothContacts(1, 0, 1, &pos, &dir, &c, true);
  EXPECT_EQ(c.subStepsRemaining, 0u);
  EXPECT_EQ(ColliderCurrent(c).m[3][0], 4.0f);
}

}  // namespace
