#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/collision/collision_object.h"
#include "engine/collision/collision_world.h"
#include "tests/engine/collision/collision_fixture.h"

namespace {

using hxgl::S_CE_OBJECT;
using hxgl::S_CE_RAY_QUERY;
using hxgl::S_CE_WORLD;
using hxgl::S_VECTOR4;

// Records every object offered and answers with a fixed verdict.
class RecordingVisitor : public hxgl::ICollisionObjectVisitor {
 public:
  explicit RecordingVisitor(int32_t verdict) : verdict_(verdict) {}
  int32_t Visit(S_CE_OBJECT* object) override {
    seen.push_back(object);
    return verdict_;
  }
  bool Saw(const S_CE_OBJECT* object) const {
    for (const S_CE_OBJECT* o : seen) {
      if (o == object) return true;
    }
    return false;
  }
  std::vector<S_CE_OBJECT*> seen;

 private:
  int32_t verdict_;
};

// Two anchor spheres of radius 50 at x = 0 and x = 1,000 fix the world's
// bounds at x -50..1,050 (eight slabs of 137.5 along x); the test places
// small spheres on the x axis between them.
class RayQueryTest : public CollisionFixture {
 protected:
  void SetUp() override {
    CollisionFixture::SetUp();
    world_ = S_CE_WORLD::Create(system_, nullptr);
    ASSERT_NE(world_, nullptr);
    Add(Sphere(0, 0, 0, 50));
    Add(Sphere(1000, 0, 0, 50));
  }
  void TearDown() override {
    if (world_ != nullptr) world_->Release();
    CollisionFixture::TearDown();
  }
  S_CE_OBJECT* Add(S_CE_OBJECT* object) {
    EXPECT_TRUE(world_->AddObject(object));
    return object;
  }
  S_CE_OBJECT* Cast(S_CE_RAY_QUERY* q) { return world_->CastRay(q, world_->broadPhase); }
  static S_CE_RAY_QUERY Query(float x, float length, hxgl::ICollisionObjectVisitor* visitor = nullptr) {
    S_CE_RAY_QUERY q = {};
    q.origin = V(x, 0, 0, 1);
    q.direction = V(1, 0, 0);
    q.visitor = visitor;
    q.length = length;
    return q;
  }
  float StepSize() const { return world_->broadPhase->primarySize; }

  S_CE_WORLD* world_ = nullptr;
};

TEST_F(RayQueryTest, RayEndingBeforeTheBoundsTestsNothing) {
  ASSERT_TRUE(world_->Update());
  RecordingVisitor visitor(1);
  S_CE_RAY_QUERY q = Query(-500, 400, &visitor);
  EXPECT_EQ(Cast(&q), nullptr);
  EXPECT_TRUE(visitor.seen.empty());
  EXPECT_EQ(q.hitObject, nullptr);
  // The same ray long enough reaches the first anchor.
  q.length = 600;
  EXPECT_EQ(Cast(&q), world_->GetObject(0));
  EXPECT_FALSE(visitor.seen.empty());
}

TEST_F(RayQueryTest, NearerHitWinsWithinAStep) {
  S_CE_OBJECT* far = Add(Sphere(100, 0, 0, 5));  // lower index
  S_CE_OBJECT* near = Add(Sphere(80, 0, 0, 5));
  ASSERT_TRUE(world_->Update());
  ASSERT_GT(StepSize(), 45.0f);  // both lie in the first step from x = 60
  S_CE_RAY_QUERY q = Query(60, 500);
  EXPECT_EQ(Cast(&q), near);
  EXPECT_EQ(q.hitObject, near);
  EXPECT_TRUE(VecEq(q.hitPoint, {75, 0, 0, 1}));
  EXPECT_TRUE(VecEq(q.hitNormal, {-1, 0, 0, 0}));
  (void)far;
}

TEST_F(RayQueryTest, FirstStepWithAHitEndsTheWalk) {
  S_CE_OBJECT* early = Add(Sphere(100, 0, 0, 5));
  S_CE_OBJECT* later = Add(Sphere(600, 0, 0, 5));
  ASSERT_TRUE(world_->Update());
  // The later object's shape moves in front of the early one after the
  // pass: its broad-phase box still lies steps ahead, so the early hit ends
  // the walk before the later object is ever offered.
  const S_VECTOR4 front = V(70, 0, 0, 1);
  later->SetShapeCenter(&front);
  RecordingVisitor visitor(1);
  S_CE_RAY_QUERY q = Query(60, 900, &visitor);
  EXPECT_EQ(Cast(&q), early);
  EXPECT_TRUE(VecEq(q.hitPoint, {95, 0, 0, 1}));
  EXPECT_FALSE(visitor.Saw(later));
}

TEST_F(RayQueryTest, VisitorRefusingEverythingGivesNoHit) {
  S_CE_OBJECT* target = Add(Sphere(100, 0, 0, 5));
  ASSERT_TRUE(world_->Update());
  RecordingVisitor refuse(0);
  S_CE_RAY_QUERY q = Query(60, 900, &refuse);
  EXPECT_EQ(Cast(&q), nullptr);
  EXPECT_EQ(q.hitObject, nullptr);
  EXPECT_TRUE(refuse.Saw(target));
  q.visitor = nullptr;
  EXPECT_EQ(Cast(&q), target);
}

TEST_F(RayQueryTest, CategoryMaskAndMode) {
  S_CE_OBJECT* bit3 = Add(Sphere(100, 0, 0, 5));
  S_CE_OBJECT* bit4 = Add(Sphere(200, 0, 0, 5));
  bit3->SetCategory(3);
  bit4->SetCategory(4);
  ASSERT_TRUE(world_->Update());
  struct Case {
    uint32_t mask;
    uint8_t mode;
    S_CE_OBJECT* want;
    S_CE_OBJECT* neverOffered;
  };
  const Case cases[] = {
      {0, 0, bit3, nullptr},
      {0, 1, bit3, nullptr},
      {0x10, 1, bit4, bit3},  // only category bit 4 is tested
      {0x10, 0, bit3, bit4},  // category bit 4 is skipped
      {0x18, 0, world_->GetObject(1), bit3},
  };
  for (const Case& c : cases) {
    RecordingVisitor visitor(1);
    S_CE_RAY_QUERY q = Query(60, 2000, &visitor);
    q.categoryMask = c.mask;
    q.maskMode = c.mode;
    EXPECT_EQ(Cast(&q), c.want) << c.mask << " mode " << int(c.mode);
    if (c.neverOffered != nullptr) {
      EXPECT_FALSE(visitor.Saw(c.neverOffered)) << c.mask;
    }
  }
}

TEST_F(RayQueryTest, AxisParallelStepBoxIsAThousandthOfAStepThick) {
  ASSERT_TRUE(world_->Update());
  const float thin = StepSize() * 0.001f;
  // Just above the ray: the one whose box starts within the step box's
  // thickness is offered, the other not; neither is hit.
  S_CE_OBJECT* within = Add(Sphere(300, thin * 0.5f + 5, 0, 5));
  S_CE_OBJECT* beyond = Add(Sphere(300, thin * 2.0f + 5, 0, 5));
  ASSERT_TRUE(world_->Update());
  RecordingVisitor visitor(1);
  S_CE_RAY_QUERY q = Query(60, 700, &visitor);
  EXPECT_EQ(Cast(&q), nullptr);
  EXPECT_TRUE(visitor.Saw(within));
  EXPECT_FALSE(visitor.Saw(beyond));
}

// From outside the bounds the walk starts where the ray enters them; a hit
// beyond the segment's end is not reported even though it lies within the
// last step's distance.
TEST_F(RayQueryTest, HitPastTheSegmentEndIsNotReported) {
  S_CE_OBJECT* target = Add(Sphere(150, 0, 60, 5));  // beside the anchors' z range
  ASSERT_TRUE(world_->Update());
  S_CE_RAY_QUERY q = Query(-200, 330);  // enters at x = -50, ends at x = 130
  q.origin = V(-200, 0, 60, 1);
  EXPECT_EQ(Cast(&q), nullptr);
  q.length = 350;  // now reaching x = 150
  EXPECT_EQ(Cast(&q), target);
  EXPECT_TRUE(VecEq(q.hitPoint, {145, 0, 60, 1}));
}

// A shape moved since the last pass can lie between the origin and the
// point where the ray enters the bounds: met there, it is nearer than any
// hit inside them, however far behind the entry point it lies.
TEST_F(RayQueryTest, AHitBeforeTheEntryPointIsTheNearest) {
  S_CE_OBJECT* inside = Add(Sphere(30, 0, 60, 5));
  S_CE_OBJECT* moved = Add(Sphere(60, 0, 60, 5));
  ASSERT_TRUE(world_->Update());  // bounds from x = -50; both in the first step
  const S_VECTOR4 before = V(-200, 0, 60, 1);
  moved->SetShapeCenter(&before);
  S_CE_RAY_QUERY q = Query(0, 2000);
  q.origin = V(-500, 0, 60, 1);
  EXPECT_EQ(Cast(&q), moved);
  EXPECT_TRUE(VecEq(q.hitPoint, {-205, 0, 60, 1}));
  (void)inside;
}

// The objects that make the world's bounds are met on their near side from
// outside, where the walk starts on their surface: a sphere and a box cast
// from their own face would answer their far side instead.
TEST_F(RayQueryTest, ARayFromOutsideMeetsTheBoundingObjectsOnTheirNearSide) {
  const hxgl::S_ORIENTED_BOX wall = {V(500, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(10, 200, 200)};
  S_CE_OBJECT* box = Add(Keep(system_->CreateBox(&wall)));
  ASSERT_TRUE(world_->Update());  // bounds: x -50..1,050, y and z -200..200
  struct Case {
    const char* name;
    S_VECTOR4 origin, direction;
    const S_CE_OBJECT* object;
    Vec point, normal;
  };
  const Case cases[] = {
      {"the sphere from -x", V(-500, 0, 0, 1), V(1, 0, 0), world_->GetObject(0), {-50, 0, 0, 1}, {-1, 0, 0, 0}},
      {"the sphere from +x", V(1500, 0, 0, 1), V(-1, 0, 0), world_->GetObject(1), {1050, 0, 0, 1}, {1, 0, 0, 0}},
      {"the box from +y", V(500, 600, 0, 1), V(0, -1, 0), box, {500, 200, 0, 1}, {0, 1, 0, 0}},
      {"the box from -z", V(500, 0, -700, 1), V(0, 0, 1), box, {500, 0, -200, 1}, {0, 0, -1, 0}},
  };
  // A ray without an end meets them as one of a length does: its walk
  // ends where it leaves the bounds.
  for (const float length : {2000.0f, std::numeric_limits<float>::infinity()}) {
    for (const Case& c : cases) {
      S_CE_RAY_QUERY q = Query(0, length);
      q.origin = c.origin;
      q.direction = c.direction;
      EXPECT_EQ(Cast(&q), c.object) << c.name << " length " << length;
      EXPECT_TRUE(VecEq(q.hitPoint, c.point)) << c.name << " length " << length;
      EXPECT_TRUE(VecEq(q.hitNormal, c.normal)) << c.name << " length " << length;
    }
  }
  // Nor does it go on past the bounds: passing beside everything, it
  // misses.
  S_CE_RAY_QUERY beside = Query(0, std::numeric_limits<float>::infinity());
  beside.origin = V(250, 150, -700, 1);
  beside.direction = V(0, 0, 1);
  EXPECT_EQ(Cast(&beside), nullptr);
}

}  // namespace
