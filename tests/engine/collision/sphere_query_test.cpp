/*
 * Sweeps spheres through a small world and checks which object is touched first, where the sphere
 * stops and which inputs are refused. A test adds its walls, runs Update so that the broad phase
 * knows them, then casts with a query record that carries the input in and the result, hit object,
 * distance, fraction, point and normal out. The visitor's list of offered objects shows what the
 * walk reached, which the returned object alone cannot tell. Objects keep the order of adding, so
 * the anchors are 0 and 1 and a test's first wall is 2.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/collision/collision_object.h"
#include "engine/collision/collision_world.h"
#include "tests/engine/collision/collision_fixture.h"

namespace {

using hxgl::S_CE_OBJECT;
using hxgl::S_CE_SPHERE_QUERY;
using hxgl::S_CE_WORLD;
using hxgl::S_VECTOR4;

// Records every object offered and answers with a fixed verdict, or
// refuses only the objects it is told to.
class ChoosingVisitor : public hxgl::ICollisionObjectVisitor {
 public:
  // The object is recorded before the verdict, so refused objects also appear in seen. The
  // condition groups as (object == refused || refuseAll) ? 0 : 1.
  int32_t Visit(S_CE_OBJECT* object) override {
    seen.push_back(object);
    return object == refused || refuseAll ? 0 : 1;
  }
  std::vector<S_CE_OBJECT*> seen;
  S_CE_OBJECT* refused = nullptr;
  bool refuseAll = false;
};

// Two anchor spheres of radius 50 at x = 0 and x = 1,000 fix the world's
// bounds (eight slabs along x), as for the ray query; the tests place
// their walls between them.
class SphereQueryTest : public CollisionFixture {
 protected:
  void SetUp() override {
    CollisionFixture::SetUp();
    world_ = S_CE_WORLD::Create(system_, nullptr);
    ASSERT_NE(world_, nullptr);
    Add(Sphere(0, 0, 0, 50));
    Add(Sphere(1000, 0, 0, 50));
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp fails, so the world may still be null here. It
    // is released before the base fixture takes down the system it was created from.
    if (world_ != nullptr) world_->Release();
    CollisionFixture::TearDown();
  }
  S_CE_OBJECT* Add(S_CE_OBJECT* object) {
    EXPECT_TRUE(world_->AddObject(object));
    return object;
  }
  // An axis-aligned box from its two corners.
  S_CE_OBJECT* Wall(S_VECTOR4 lo, S_VECTOR4 hi) {
    // Corners become a centre and half extents: x from 400 to 420 gives centre 410 and half extent
    // 10. Each component of lo must not exceed that of hi, or the half extent turns negative.
    const hxgl::S_ORIENTED_BOX data = {V((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2), V(1, 0, 0),
                                       V(0, 1, 0), V(0, 0, 1),
                                       V((hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2)};
    return Add(Keep(system_->CreateBox(&data)));
  }
  S_CE_OBJECT* Cast(S_CE_SPHERE_QUERY* q) { return world_->CastSphere(q, world_->broadPhase); }
  static S_CE_SPHERE_QUERY Query(S_VECTOR4 origin, S_VECTOR4 dir, float length, float radius,
                                 hxgl::ICollisionObjectVisitor* visitor = nullptr) {
    // Zeroing leaves the mask, the mask mode and startOverlap at 0, so tests set only the filters
    // they need.
    S_CE_SPHERE_QUERY q = {};
    q.origin = V(origin.x, origin.y, origin.z, 1);
    q.direction = dir;
    q.length = length;
    q.radius = radius;
    q.visitor = visitor;
    return q;
  }

  S_CE_WORLD* world_ = nullptr;
};

TEST_F(SphereQueryTest, ASphereGrazingAWallWithItsSideIsHitWhereTheRayMisses) {
  // The wall begins half a unit to the side of the centre line.
  S_CE_OBJECT* wall = Wall(V(400, -20, 0.5f), V(420, 20, 40));
  ASSERT_TRUE(world_->Update());
  hxgl::S_CE_RAY_QUERY ray = {};
  ray.origin = V(100, 0, 0, 1);
  ray.direction = V(1, 0, 0);
  ray.length = 500;
  EXPECT_EQ(world_->CastRay(&ray, world_->broadPhase), nullptr);
  S_CE_SPHERE_QUERY q = Query(V(100, 0, 0), V(1, 0, 0), 500, 1);
  ASSERT_EQ(Cast(&q), wall);
  EXPECT_EQ(q.result, hxgl::CE_SPHERE_QUERY_HIT);
  EXPECT_EQ(q.hitObject, wall);
  EXPECT_EQ(q.hitIndex, 2);
  // The sphere of radius 1 meets the wall's edge at x = 400, z = 0.5, so its centre stops sqrt(1 -
  // 0.25), about 0.866, before x = 400. That is x = 399.134, a distance of 299.134 and a fraction
  // of about 0.598. The normal points from the edge to the centre.
  const float stop = 400.0f - std::sqrt(0.75f);
  EXPECT_NEAR(q.hitDistance, stop - 100.0f, 1e-3f);
  EXPECT_NEAR(q.hitFraction, (stop - 100.0f) / 500.0f, 1e-5f);
  EXPECT_TRUE(VecClose(q.hitPoint, {400, 0, 0.5f, 1}, 1e-3f));
  EXPECT_TRUE(VecClose(q.hitNormal, {-std::sqrt(0.75f), 0, -0.5f, 0}, 1e-3f));
}

TEST_F(SphereQueryTest, TheNearestTouchWinsAndTheWalkStopsAtItsStep) {
  S_CE_OBJECT* far = Wall(V(600, -20, -20), V(620, 20, 20));
  S_CE_OBJECT* near = Wall(V(300, -20, 3), V(320, 20, 20));  // only within reach of a big sphere
  ASSERT_TRUE(world_->Update());
  ChoosingVisitor visitor;
  S_CE_SPHERE_QUERY small = Query(V(100, 0, 0), V(1, 0, 0), 800, 1, &visitor);
  EXPECT_EQ(Cast(&small), far);
  S_CE_SPHERE_QUERY big = Query(V(100, 0, 0), V(1, 0, 0), 800, 5, &visitor);
  // The first cast used the same visitor and was offered the far wall, so its record must go
  // before the check below.
  visitor.seen.clear();
  EXPECT_EQ(Cast(&big), near);
  // The near wall's lower edge is 3 above the path, so radius 5 touches it sqrt(25 - 9) = 4 before
  // x = 300: the centre stops at 296 after travelling 196. Radius 1 passes beneath.
  EXPECT_NEAR(big.hitDistance, 300.0f - 4.0f - 100.0f, 1e-3f);
  for (const S_CE_OBJECT* o : visitor.seen) EXPECT_NE(o, far) << "the far wall lies in a later step";
  // The segment ends short of both walls.
  S_CE_SPHERE_QUERY shortQuery = Query(V(100, 0, 0), V(1, 0, 0), 150, 5);
  EXPECT_EQ(Cast(&shortQuery), nullptr);
  EXPECT_EQ(shortQuery.result, hxgl::CE_SPHERE_QUERY_MISS);
  // The centre ends at x = 250 and the sphere's front at 255, still 45 short of the near wall.
  EXPECT_EQ(shortQuery.hitIndex, -1);
}

TEST_F(SphereQueryTest, StartingInsideAnObjectGivesFractionZero) {
  S_CE_OBJECT* wall = Wall(V(400, -20, -20), V(420, 20, 20));
  ASSERT_TRUE(world_->Update());
  // The sphere sinks half a unit into the wall's face.
  S_CE_SPHERE_QUERY into = Query(V(399.5f, 0, 0), V(1, 0, 0), 100, 1);
  ASSERT_EQ(Cast(&into), wall);
  EXPECT_EQ(into.hitDistance, 0.0f);
  EXPECT_EQ(into.hitFraction, 0.0f);
  EXPECT_TRUE(VecClose(into.hitNormal, {-1, 0, 0, 0}));
  // The point lies on the wall's face, not at the sphere's front, which has reached x = 400.5.
  EXPECT_TRUE(VecClose(into.hitPoint, {400, 0, 0, 1}));
  // Moving away: still reported, unless the caller skips what it leaves;
  // then the walk goes on to what lies behind.
  S_CE_SPHERE_QUERY away = Query(V(399.5f, 0, 0), V(-1, 0, 0), 500, 1);
  EXPECT_EQ(Cast(&away), wall);
  away.startOverlap = hxgl::kCeSphereSkipLeaving;
  EXPECT_EQ(Cast(&away), world_->GetObject(0));
  // The first anchor's surface is at x = 50, so a sphere of radius 1 stops with its centre at 51,
  // after 348.5 of the 500 units.
  EXPECT_NEAR(away.hitDistance, 399.5f - 51.0f, 1e-3f);
}

TEST_F(SphereQueryTest, TheMaskAndTheVisitorExcludeObjects) {
  S_CE_OBJECT* first = Wall(V(300, -20, -20), V(320, 20, 20));
  S_CE_OBJECT* second = Wall(V(500, -20, -20), V(520, 20, 20));
  // Category n stands for mask bit 1 << n, so 4 matches 0x10 and 5 matches 0x20.
  first->SetCategory(4);   // 0x10
  second->SetCategory(5);  // 0x20
  ASSERT_TRUE(world_->Update());
  struct Case {
    const char* name;
    uint32_t mask;
    uint8_t mode;
    bool refuseFirst;
    S_CE_OBJECT* expected;
  };
  // Skip mode drops objects whose bit is in the mask, so a mask of 0 drops nothing; keep mode
  // tests only those objects.
  const Case cases[] = {
      {"no filter", 0, hxgl::kCeRaySkipShared, false, first},
      {"keep 0x20 only", 0x20, hxgl::kCeRayKeepShared, false, second},
      {"skip 0x10", 0x10, hxgl::kCeRaySkipShared, false, second},
      {"visitor refuses the first", 0, hxgl::kCeRaySkipShared, true, second},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChoosingVisitor visitor;
    if (c.refuseFirst) visitor.refused = first;
    // The sweep runs from x = 100 to 900 with radius 2, clear of both anchors' surfaces at 50 and
    // 950, so only the two walls can be hit.
    S_CE_SPHERE_QUERY q = Query(V(100, 0, 0), V(1, 0, 0), 800, 2, &visitor);
    q.categoryMask = c.mask;
    q.maskMode = c.mode;
    EXPECT_EQ(Cast(&q), c.expected);
  }
  // A visitor refusing everything: nothing is hit although shapes are.
  ChoosingVisitor none;
  none.refuseAll = true;
  S_CE_SPHERE_QUERY q = Query(V(100, 0, 0), V(1, 0, 0), 800, 2, &none);
  EXPECT_EQ(Cast(&q), nullptr);
  // Being offered something shows that the null result comes from the verdicts and not from an
  // empty walk.
  EXPECT_FALSE(none.seen.empty());
  EXPECT_EQ(q.hitObject, nullptr);
}

TEST_F(SphereQueryTest, ASweepOfNoLengthAsksOnlyWhatTheSphereOverlaps) {
  S_CE_OBJECT* wall = Wall(V(400, -20, -20), V(420, 20, 20));
  ASSERT_TRUE(world_->Update());
  // No direction is needed.
  S_CE_SPHERE_QUERY inside = Query(V(399.5f, 0, 0), V(0, 0, 0), 0, 1);
  EXPECT_EQ(Cast(&inside), wall);
  // Distance over length would be 0 / 0 here, yet the fraction has to be 0 and not NaN.
  EXPECT_EQ(inside.hitFraction, 0.0f);
  // The sphere reaches only x = 391, 9 short of the wall.
  S_CE_SPHERE_QUERY apart = Query(V(390, 0, 0), V(0, 0, 0), 0, 1);
  EXPECT_EQ(Cast(&apart), nullptr);
  EXPECT_EQ(apart.result, hxgl::CE_SPHERE_QUERY_MISS);
}

TEST_F(SphereQueryTest, NonFiniteOrUnusableInputIsRefusedUntested) {
  Wall(V(400, -20, -20), V(420, 20, 20));
  ASSERT_TRUE(world_->Update());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    S_VECTOR4 origin;
    S_VECTOR4 dir;
    float length;
    float radius;
  };
  // At x = 399.5 a sphere of radius 1 already overlaps the wall, so a bad direction or length that
  // slipped through could still produce a hit. Infinite length is refused here, although the ray
  // query accepts it.
  const Case cases[] = {
      {"NaN origin", V(nan, 0, 0), V(1, 0, 0), 500, 1},
      {"infinite origin", V(399.5f, inf, 0), V(1, 0, 0), 500, 1},
      {"NaN direction", V(399.5f, 0, 0), V(nan, 0, 0), 500, 1},
      {"direction not unit", V(399.5f, 0, 0), V(2, 0, 0), 500, 1},
      {"NaN length", V(399.5f, 0, 0), V(1, 0, 0), nan, 1},
      {"infinite length", V(399.5f, 0, 0), V(1, 0, 0), inf, 1},
      {"negative length", V(399.5f, 0, 0), V(1, 0, 0), -1, 1},
      {"NaN radius", V(399.5f, 0, 0), V(1, 0, 0), 500, nan},
      {"infinite radius", V(399.5f, 0, 0), V(1, 0, 0), 500, inf},
      {"negative radius", V(399.5f, 0, 0), V(1, 0, 0), 500, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChoosingVisitor visitor;
    S_CE_SPHERE_QUERY q = Query(c.origin, c.dir, c.length, c.radius, &visitor);
    // A stale hit, so the null expected below shows that a refused query clears it too.
    q.hitObject = world_->GetObject(0);
    EXPECT_EQ(Cast(&q), nullptr);
    EXPECT_EQ(q.result, hxgl::CE_SPHERE_QUERY_REFUSED);
    EXPECT_EQ(q.hitObject, nullptr);
    EXPECT_TRUE(visitor.seen.empty());
  }
}

TEST_F(SphereQueryTest, ASweepOutsideTheBoundsTestsNothing) {
  ASSERT_TRUE(world_->Update());
  ChoosingVisitor visitor;
  // Passing above the anchors, clear by more than the radius.
  S_CE_SPHERE_QUERY q = Query(V(-500, 60, 0), V(1, 0, 0), 2000, 5, &visitor);
  EXPECT_EQ(Cast(&q), nullptr);
  EXPECT_TRUE(visitor.seen.empty());
  // Lower, the sphere's underside reaches the first anchor's top.
  q.origin = V(-500, 54, 0, 1);
  EXPECT_EQ(Cast(&q), world_->GetObject(0));
}

}  // namespace
