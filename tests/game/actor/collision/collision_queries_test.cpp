// The game's collision world and its queries: ids and the release queue,
// rays stopped by a wall box with the right point and normal, the ray
// cache, the kind mask, each visitor's accept rule, and the frustum test.

#include "game/actor/collision/collision_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/collision/collision_object.h"
#include "engine/collision/collision_system.h"
#include "engine/collision/collision_world.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/collision/collision_world_context.h"
#include "tests/game/actor/collision/stage_collision_world.h"

namespace {

using hxgl::S_VECTOR4;

// Counts the objects offered and answers as the camera visitor does.
class CountingCameraVisitor : public hxgl::ICollisionObjectVisitor {
 public:
  // The count goes up before the camera visitor decides, so refused objects count too. A test that
  // finds offered still at 0 after a cast therefore knows that no object was looked at, which is
  // how cached and refused casts are told from real queries.
  int32_t Visit(hxgl::S_CE_OBJECT* object) override {
    ++offered;
    return camera.Visit(object);
  }
  CCameraVisitor camera;
  int32_t offered = 0;
};

// Gives each test a freshly initialised program heap and its own stage world, then checks that
// destroying the world leaves no context behind and returns the heap to its starting size. A test
// that leaks a collision object or a reference can therefore fail in TearDown even when its own
// checks pass.
class CollisionQueriesTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 8u << 20;
  void SetUp() override {
    // Static storage keeps the 8 MiB (8 << 20 = 8388608 bytes) off the stack. The tests share this
    // one buffer, and each SetUp initialises the heap over it again, so no heap pointer may be
    // kept from one test to the next.
    alignas(16) static uint8_t arena[kHeapBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kHeapBytes));
    // Read after Init and before the world is built, so the difference seen later is what the
    // world and the test took.
    freeBefore_ = GetProgramHeap().heap.GetFreeBytes();
    world_ = std::make_unique<StageCollisionWorld>();
    // A fatal failure here makes gtest skip the test body, but TearDown still runs.
    ASSERT_TRUE(world_->Ready());
  }
  void TearDown() override {
    // The world has to go before the two checks below. Left to the fixture's destructor, it would
    // still be alive while they run.
    world_.reset();
    EXPECT_EQ(GetCollisionWorldContext(), nullptr);
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), freeBefore_) << "every byte back after the world goes";
  }
  // A wall across the z axis between z = 490 and 510, 200 wide and high.
  int32_t AddWall() { return world_->AddCameraWall({-100, 0, 490, 1}, {100, 200, 510, 1}); }
  // The end point comes before the start point, as in CastRayBetween; swapping them turns the ray
  // round and changes the face it hits. The default key 0x80c is 0x800 + 0x8 + 0x4, that is bits
  // 11, 3 and 2, one bit for each kind the ray looks at.
  static int32_t Between(const S_VECTOR4& to, const S_VECTOR4& from, S_VECTOR4* hit, S_VECTOR4* normal,
                         hxgl::ICollisionObjectVisitor* visitor, int32_t key = 0x80c) {
    return CastRayBetween(&to, &from, hit, normal, key, visitor);
  }

  uint32_t freeBefore_ = 0;
  // Held by pointer so that a test can destroy the world early and build another within the same
  // test.
  std::unique_ptr<StageCollisionWorld> world_;
};

// Positions and normals may differ by a thousandth, but w must match to within float rounding,
// because it tells a point (1) from a direction (0).
void ExpectPoint(const S_VECTOR4& got, const S_VECTOR4& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-3f) << what;
  EXPECT_FLOAT_EQ(got.w, want.w) << what;
}

TEST_F(CollisionQueriesTest, ARayBetweenTwoPointsStopsAtTheWallFacingItsOrigin) {
  const int32_t wall = AddWall();
  // The first object gets id 0, and the table below relies on that by writing 0 for a hit on the
  // wall.
  ASSERT_EQ(wall, 0);
  StageCollisionWorld::Step();
  struct Case {
    const char* name;
    S_VECTOR4 from, to;
    int32_t id;
    S_VECTOR4 hit, normal;
  };
  // The slanted ray runs from x = 50 to x = -50 while z goes from 0 to 980. It meets the near face
  // at z = 490, exactly halfway, so x is 0 there. The next case stops 10 short of that face, and
  // the last passes 100 above the wall's top at y = 200.
  const Case cases[] = {
      {"from the far side", {0, 100, 1000, 1}, {0, 100, 0, 1}, 0, {0, 100, 510, 1}, {0, 0, 1, 0}},
      {"from the near side", {0, 100, 0, 1}, {0, 100, 1000, 1}, 0, {0, 100, 490, 1}, {0, 0, -1, 0}},
      {"slanted", {50, 100, 0, 1}, {-50, 100, 980, 1}, 0, {0, 100, 490, 1}, {0, 0, -1, 0}},
      {"ending before the wall", {0, 100, 0, 1}, {0, 100, 480, 1}, -1, {}, {}},
      {"passing over it", {0, 300, 0, 1}, {0, 300, 1000, 1}, -1, {}, {}},
  };
  for (const Case& c : cases) {
    CCameraVisitor visitor;
    // No expected point or normal contains a 9, so an output the cast leaves unwritten cannot pass
    // for a right answer.
    S_VECTOR4 hit{9, 9, 9, 9};
    S_VECTOR4 normal{9, 9, 9, 9};
    const int32_t id = Between(c.to, c.from, &hit, &normal, &visitor);
    EXPECT_EQ(id, c.id) << c.name;
    // Id 0 is a real hit, so a result must be tested with IsCollisionHit or against -1, never as a
    // plain truth value.
    EXPECT_EQ(IsCollisionHit(id), c.id >= 0) << c.name;
    if (c.id < 0) continue;
    ExpectPoint(hit, c.hit, c.name);
    ExpectPoint(normal, c.normal, c.name);
  }
}

TEST_F(CollisionQueriesTest, TheNearestOfTwoWallsAnswersAndAllKindsSeeObjectsTheVisitorsRefuse) {
  AddWall();
  // The nearer wall is added second and so has the higher id. Its answer shows that distance
  // decides, not the order of adding.
  const int32_t nearer = world_->AddCameraWall({-100, 0, 190, 1}, {100, 200, 210, 1});
  // An actor body (kind 0) in front of both: no visitor ever takes it.
  const int32_t body = StageCollisionWorld::AddCollisionBox(
      StageCollisionWorld::Box({-20, 0, 90, 1}, {20, 200, 110, 1}), 0);
  ASSERT_GE(body, 0);
  StageCollisionWorld::Step();
  const S_VECTOR4 from{0, 100, 0, 1};
  const S_VECTOR4 to{0, 100, 1000, 1};
  S_VECTOR4 hit{};
  S_VECTOR4 normal{};
  CCameraVisitor visitor;
  // The body is kept out twice here: the key 0x80c has no bit 0 for kind 0, and the camera visitor
  // refuses that kind. The ray goes on through it to the wall face at z = 190.
  EXPECT_EQ(Between(to, from, &hit, &normal, &visitor), nearer);
  ExpectPoint(hit, {0, 100, 190, 1}, "camera");
  // This call takes neither key nor visitor, so nothing filters the body out and its face at z =
  // 90 is the nearest.
  EXPECT_EQ(CastRayBetweenAllKinds(&to, &from, &hit, &normal), body);
  ExpectPoint(hit, {0, 100, 90, 1}, "all kinds");
}

TEST_F(CollisionQueriesTest, TheKeyNamesTheKindsARayLooksAt) {
  AddWall();  // kind 2: bit 0x4
  StageCollisionWorld::Step();
  struct Case {
    int32_t key;
    bool hit;
  };
  // A key hits when it contains the wall's bit 0x4. 0x80c does; 0x1 names only kind 0, and 0x808
  // only kinds 3 and 11. A key of 0 does not mean "no kinds": it finds the wall just as
  // kAllCollisionKinds does.
  const Case cases[] = {{0x80c, true}, {0x4, true}, {0x1, false}, {0x808, false}, {kAllCollisionKinds, true}, {0, true}};
  for (const Case& c : cases) {
    S_VECTOR4 hit{};
    S_VECTOR4 normal{};
    CCameraVisitor visitor;
    EXPECT_EQ(IsCollisionHit(Between({0, 100, 1000, 1}, {0, 100, 0, 1}, &hit, &normal, &visitor, c.key)), c.hit)
        << "key " << c.key;
  }
}

TEST_F(CollisionQueriesTest, AnsweredSegmentsAreCachedUntilTheStepAndMissesNever) {
  const int32_t wall = AddWall();
  // Beside it, a stage object the camera sees through.
  ASSERT_GE(world_->AddBox({400, 0, 490, 1}, {600, 200, 510, 1}, StageObjectParameters{}), 0);
  StageCollisionWorld::Step();
  const S_VECTOR4 from{0, 100, 0, 1};
  const S_VECTOR4 to{0, 100, 1000, 1};
  S_VECTOR4 hit{};
  S_VECTOR4 normal{};
  CountingCameraVisitor visitor;
  // This first cast does the real query and fills the cache. The checks after it mean nothing
  // unless it hit and offered at least one object.
  ASSERT_EQ(Between(to, from, &hit, &normal, &visitor), wall);
  ASSERT_GT(visitor.offered, 0);
  // The same segment (within the tolerance) is answered from the cache,
  // without a query.
  visitor.offered = 0;
  // Both outputs are cleared so that the checks below prove the cached answer writes the point and
  // the normal, not only the id.
  hit = S_VECTOR4{};
  normal = S_VECTOR4{};
  // The start is moved by 0.0005, which still counts as the same segment. The 0.002 used further
  // down does not, so the tolerance lies between the two.
  const S_VECTOR4 nearlyFrom{0.0005f, 100, 0, 1};
  EXPECT_EQ(Between(to, nearlyFrom, &hit, &normal, &visitor), wall);
  EXPECT_EQ(visitor.offered, 0);
  ExpectPoint(hit, {0, 100, 490, 1}, "cached");
  ExpectPoint(normal, {0, 0, -1, 0}, "cached");
  // Another key, or a start moved past the tolerance, is another question.
  EXPECT_EQ(Between(to, from, &hit, &normal, &visitor, 0x4), wall);
  // The counter was still 0 after the cached answer, so any rise comes from the cast with the
  // other key.
  EXPECT_GT(visitor.offered, 0);
  visitor.offered = 0;
  EXPECT_EQ(Between(to, {0.002f, 100, 0, 1}, &hit, &normal, &visitor), wall);
  EXPECT_GT(visitor.offered, 0);
  // The step forgets every answer.
  StageCollisionWorld::Step();
  const CollisionWorldContext* context = GetCollisionWorldContext();
  EXPECT_EQ(context->rayCacheNext, 0u);
  // An entry whose hitId is -1 holds no answer. That is also the value a miss returns.
  for (const RayCacheEntry& entry : context->rayCache) EXPECT_EQ(entry.hitId, -1);
  visitor.offered = 0;
  // This cast stores one answer in the emptied cache, which moves rayCacheNext to 1. The loop
  // below relies on that number.
  EXPECT_EQ(Between(to, from, &hit, &normal, &visitor), wall);
  EXPECT_GT(visitor.offered, 0);
  // A miss is never stored: asked again, it queries the world again.
  const S_VECTOR4 aside{500, 100, 0, 1};
  const S_VECTOR4 asideTo{500, 100, 1000, 1};
  // The line at x = 500 goes through the second box, which is offered to the visitor and refused.
  // Had the first round stored its miss, the second would offer nothing; both must query, and
  // rayCacheNext must stay at 1.
  for (int32_t round = 0; round < 2; ++round) {
    visitor.offered = 0;
    EXPECT_EQ(Between(asideTo, aside, &hit, &normal, &visitor), -1) << round;
    EXPECT_GT(visitor.offered, 0) << round;
    EXPECT_EQ(context->rayCacheNext, 1u) << "nothing stored";
  }
}

TEST_F(CollisionQueriesTest, ACachedAnswerStandsOnlyForTheSameKindOfVisitor) {
  // A wall that stops camera lines and lets characters' lines through.
  const int32_t wall = AddWall();
  StageCollisionWorld::Step();
  const S_VECTOR4 from{0, 100, 0, 1};
  const S_VECTOR4 to{0, 100, 1000, 1};
  S_VECTOR4 hit{};
  S_VECTOR4 normal{};
  CCameraVisitor camera;
  // The camera's hit is now in the cache, so the next cast asks about the same segment with the
  // same key and differs only in its visitor.
  ASSERT_EQ(Between(to, from, &hit, &normal, &camera), wall);
  CCharaVisitor chara;
  EXPECT_EQ(Between(to, from, &hit, &normal, &chara), -1) << "the camera's answer is not the character's";
  EXPECT_EQ(Between(to, from, &hit, &normal, nullptr), wall) << "nor is it one without a visitor";
  // A different visitor object of the same kind reuses it.
  CountingCameraVisitor counting;
  // This cast makes sure an answer for the CountingCameraVisitor type is stored. The second object
  // of that type below then gets it without being offered anything.
  ASSERT_EQ(Between(to, from, &hit, &normal, &counting), wall);
  counting.offered = 0;
  CountingCameraVisitor another;
  EXPECT_EQ(Between(to, from, &hit, &normal, &another), wall);
  EXPECT_EQ(another.offered, 0);
}

TEST_F(CollisionQueriesTest, ClearingEveryObjectForgetsTheCachedAnswers) {
  const int32_t wall = AddWall();
  StageCollisionWorld::Step();
  const S_VECTOR4 from{0, 100, 0, 1};
  const S_VECTOR4 to{0, 100, 1000, 1};
  S_VECTOR4 hit{};
  S_VECTOR4 normal{};
  CCameraVisitor visitor;
  ASSERT_EQ(Between(to, from, &hit, &normal, &visitor), wall);
  // No step follows, so the clearing itself has to empty the cache as well as the id table.
  ClearAllCollisionObjects();
  const CollisionWorldContext* context = GetCollisionWorldContext();
  EXPECT_EQ(context->rayCacheNext, 0u);
  for (const RayCacheEntry& entry : context->rayCache) EXPECT_EQ(entry.hitId, -1);
  // The freed id goes to an object far from the segment, asked about
  // before any step: the old answer must not name it.
  ASSERT_EQ(world_->AddCameraWall({400, 0, 490, 1}, {600, 200, 510, 1}), wall);
  // The new wall has the old id but stands at x = 400 to 600, while the segment runs at x = 0. A
  // cached answer left over would report this id as hit, and the id would look valid.
  EXPECT_EQ(Between(to, from, &hit, &normal, &visitor), -1);
}

TEST_F(CollisionQueriesTest, TheCacheKeepsTheLastFourAnswersRoundRobin) {
  const int32_t wall = AddWall();
  StageCollisionWorld::Step();
  S_VECTOR4 hit{};
  S_VECTOR4 normal{};
  CCameraVisitor visitor;
  // The segments start at x = 0, 10, 20, 30 and 40, all inside the wall's width of -100 to 100, so
  // each one hits and is stored. The first four fill entries 0 to 3 and the fifth wraps round to
  // entry 0.
  for (int32_t k = 0; k < 5; ++k) {
    const float x = static_cast<float>(k * 10);
    ASSERT_EQ(Between({x, 100, 1000, 1}, {x, 100, 0, 1}, &hit, &normal, &visitor), wall);
  }
  const CollisionWorldContext* context = GetCollisionWorldContext();
  // Five stores in four entries leave the next position at 5 - 4 = 1, so the entry for x = 10
  // would be the next one overwritten.
  EXPECT_EQ(context->rayCacheNext, 1u);
  EXPECT_FLOAT_EQ(context->rayCache[0].start.x, 40.0f) << "the fifth answer took the first entry";
  EXPECT_FLOAT_EQ(context->rayCache[1].start.x, 10.0f);
  EXPECT_FLOAT_EQ(context->rayCache[0].length, 1000.0f);
  EXPECT_EQ(context->rayCache[0].key, 0x80c);
}

TEST_F(CollisionQueriesTest, SegmentsOfNoLengthOrWithANaNAreRefusedWithoutAQuery) {
  AddWall();
  StageCollisionWorld::Step();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    S_VECTOR4 start, direction;
    float length;
  };
  // The length is compared by size, not sign, so -1.0e-5 is refused like 1.0e-5. A NaN fails every
  // ordered comparison, and one in the length, the start or the direction must each lead to a
  // refusal.
  const Case cases[] = {
      {"no length", {0, 100, 0, 1}, {0, 0, 1, 0}, 0.0f},
      {"within the tolerance", {0, 100, 0, 1}, {0, 0, 1, 0}, 1.0e-5f},
      {"negative within it", {0, 100, 0, 1}, {0, 0, 1, 0}, -1.0e-5f},
      {"NaN length", {0, 100, 0, 1}, {0, 0, 1, 0}, nan},
      {"NaN start", {nan, 100, 0, 1}, {0, 0, 1, 0}, 1000.0f},
      {"NaN direction", {0, 100, 0, 1}, {0, nan, 1, 0}, 1000.0f},
  };
  for (const Case& c : cases) {
    CountingCameraVisitor visitor;
    S_VECTOR4 hit{};
    S_VECTOR4 normal{};
    EXPECT_EQ(CastRay(&hit, &normal, &c.start, &c.direction, c.length, 0x80c, &visitor), -1) << c.name;
    // The result -1 alone could also be a plain miss. The zero count shows that the cast was
    // refused before any object was looked at.
    EXPECT_EQ(visitor.offered, 0) << c.name;
  }
  // An infinite length passes; from inside the wall the walk ends where
  // the ray leaves the world's bounds.
  const S_VECTOR4 start{0, 100, 500, 1};
  const S_VECTOR4 direction{0, 0, 1, 0};
  S_VECTOR4 hit{};
  S_VECTOR4 normal{};
  // The start at z = 500 lies between the wall's faces at 490 and 510. Only the id is checked for
  // this case, not the point.
  EXPECT_EQ(CastRay(&hit, &normal, &start, &direction, std::numeric_limits<float>::infinity(), 0x80c, nullptr), 0);
  // From outside the bounds it meets the wall's near face, as a segment
  // of a length does.
  const S_VECTOR4 outside{0, 100, -500, 1};
  // The near face is 990 away from z = -500, within reach of both lengths, so the finite and the
  // infinite ray must give the same point.
  for (const float length : {5000.0f, std::numeric_limits<float>::infinity()}) {
    hit = S_VECTOR4{};
    EXPECT_EQ(CastRay(&hit, &normal, &outside, &direction, length, 0x80c, nullptr), 0) << length;
    ExpectPoint(hit, {0, 100, 490, 1}, "from outside");
  }
}

TEST_F(CollisionQueriesTest, EachVisitorsAcceptRule) {
  struct Case {
    const char* name;
    int32_t kind;
    bool inSet;  // the owner number names an object of the active set
    StageObjectParameters params;
    bool chara, camera, deploy, height;
  };
  // For kinds 2, 3 and 11, the chara column follows the second number (1 and 3 pass, 0 does not),
  // camera the third (1 and 5 pass, 0 and -1 do not) and height the fourth (only 1 passes). Deploy
  // takes kinds 2 and 3 whatever the numbers. The rows for kinds 0, 1 and 5 carry numbers that
  // would pass, so the kind alone refuses them.
  const Case cases[] = {
      {"kind 2, blocks everything, ground", 2, true, {0, 1, 1, 1}, true, true, true, true},
      {"kind 3, blocks nothing", 3, true, {0, 0, 0, 0}, false, false, true, false},
      {"kind 11, camera only", 11, true, {0, 0, 5, 2}, false, true, false, false},
      {"kind 2, characters only", 2, true, {0, 3, -1, 3}, true, false, true, false},
      {"kind 0: an actor body", 0, true, {0, 1, 1, 1}, false, false, false, false},
      {"kind 1", 1, true, {0, 1, 1, 1}, false, false, false, false},
      {"kind 5", 5, true, {0, 1, 1, 1}, false, false, false, false},
      {"owner past the set", 2, false, {0, 1, 1, 1}, false, false, false, false},
  };
  for (const Case& c : cases) {
    int32_t id = -1;
    if (c.inSet) {
      id = world_->AddBox({0, 0, 0, 1}, {1, 1, 1, 1}, c.params, c.kind);
    } else {
      id = StageCollisionWorld::AddCollisionBox(StageCollisionWorld::Box({0, 0, 0, 1}, {1, 1, 1, 1}), c.kind);
      // The owner number is set by hand to one past the set's limit, so the visitors have to
      // refuse it rather than look up parameters with it.
      SetCollisionOwner(id, StageCollisionWorld::kMaxStageObjects + 1);
    }
    ASSERT_GE(id, 0) << c.name;
    hxgl::S_CE_OBJECT* object = GetCollisionObject(id);
    CCharaVisitor chara;
    CCameraVisitor camera;
    CDeployVisitor deploy;
    CHeightVisitor height;
    // Visit answers with an integer in which any nonzero value means accepted, hence the
    // comparison with 0.
    EXPECT_EQ(chara.Visit(object) != 0, c.chara) << c.name;
    EXPECT_EQ(camera.Visit(object) != 0, c.camera) << c.name;
    EXPECT_EQ(deploy.Visit(object) != 0, c.deploy) << c.name;
    EXPECT_EQ(height.Visit(object) != 0, c.height) << c.name;
  }
  // A stage object registered without an owner (0xffff) is never taken.
  const int32_t loose = StageCollisionWorld::AddCollisionBox(StageCollisionWorld::Box({0, 0, 0, 1}, {1, 1, 1, 1}), 2);
  CDeployVisitor deploy;
  EXPECT_EQ(deploy.Visit(GetCollisionObject(loose)), 0);
  EXPECT_EQ(deploy.Visit(nullptr), 0);
}

TEST_F(CollisionQueriesTest, WithoutAStageTheCameraVisitorTakesNothing) {
  AddWall();
  StageCollisionWorld::Step();
  ScopedServices<&GetActorServices, &InstallActorServices> noStage;
  // The wall stays registered and in the ray's path. Only the source of stage object parameters is
  // replaced, by the one a default-constructed ActorServices has, so the miss comes from the
  // visitor's refusal.
  noStage->stageObjectParameters = ActorServices{}.stageObjectParameters;
  S_VECTOR4 hit{};
  S_VECTOR4 normal{};
  CCameraVisitor visitor;
  EXPECT_EQ(Between({0, 100, 1000, 1}, {0, 100, 0, 1}, &hit, &normal, &visitor), -1);
}

TEST_F(CollisionQueriesTest, IdsAreTakenLowestFirstAndAReleasedIdLastsUntilTheStep) {
  const int32_t a = AddWall();
  const int32_t b = AddWall();
  const int32_t c = AddWall();
  ASSERT_EQ(a, 0);
  ASSERT_EQ(b, 1);
  ASSERT_EQ(c, 2);
  EXPECT_EQ(GetCollisionId(GetCollisionObject(b)), 1);
  EXPECT_EQ(GetCollisionOwnerById(b), 1u);
  // 999 is a free id here. Lookups by a free id, a null object or an id outside the table give a
  // "none" value instead of failing.
  EXPECT_EQ(GetCollisionOwnerById(999), kCollisionOwnerNone);
  EXPECT_EQ(GetCollisionOwner(nullptr), kCollisionOwnerNone);
  EXPECT_EQ(GetCollisionId(nullptr), -1);
  EXPECT_EQ(GetCollisionObject(-1), nullptr);
  EXPECT_EQ(GetCollisionObject(kCollisionIdCount), nullptr);
  // The flag is the kind's bit, 1 << 2 = 0x4 for kind 2, the same bit a ray's key is matched
  // against.
  EXPECT_EQ(GetCollisionObject(b)->GetFlags(), 0x4u);
  EXPECT_EQ(GetCollisionObject(b)->GetGroupMask() & 1u, 1u);
  SetCollisionExcludeMask(b, 0xffffu);
  // Only the low twelve bits are kept, so 0xffff reads back as 0xfff.
  EXPECT_EQ(GetCollisionExcludeMask(b), 0xfffu);
  QueueCollisionRelease(b);
  QueueCollisionRelease(-3);  // ignored
  EXPECT_NE(GetCollisionObject(b), nullptr) << "valid until the step";
  // The queued id still counts as taken, so the lowest free one is 3 and not 1. Reusing it at once
  // would give two objects the same id before the step.
  EXPECT_EQ(FindFreeCollisionId(), 3);
  StageCollisionWorld::Step();
  EXPECT_EQ(GetCollisionObject(b), nullptr);
  // Three walls were added and one released. The step takes the object out of the world as well as
  // out of the id table.
  EXPECT_EQ(GetCollisionWorld()->objects.count, 2u);
  EXPECT_EQ(AddWall(), 1) << "the freed id is taken again";
}

TEST_F(CollisionQueriesTest, RegistrationModesAndRefusals) {
  hxgl::CCollisionSystem* system = GetCollisionWorldContext()->system;
  const hxgl::S_ORIENTED_BOX box = StageCollisionWorld::Box({0, 0, 0, 1}, {1, 1, 1, 1});
  // Mode 3: the table only.
  const int32_t tableOnly = AddCollisionObject(system->CreateBox(&box), 2, 3);
  ASSERT_GE(tableOnly, 0);
  // The object can be found by its id, yet the world does not contain it.
  EXPECT_FALSE(GetCollisionWorld()->ContainsObject(GetCollisionObject(tableOnly)));
  // Modes 1 and 2 need a physics body, which cannot be made yet; a
  // refused object loses the reference it was handed (the test keeps one
  // more to see the count).
  for (const int32_t mode : {1, 2}) {
    hxgl::S_CE_OBJECT* refused = system->CreateBox(&box);
    // AddRef returns the new count, and the checks compare against it. If it returns 2, the
    // refusal must drop one reference and the test's own Release another, giving 2 - 2 = 0.
    // Without the extra reference the object could be gone before it is checked.
    const int32_t count = refused->AddRef();
    EXPECT_EQ(AddCollisionObject(refused, 5, mode), -1) << mode;
    EXPECT_EQ(refused->Release(), count - 2) << "mode " << mode << ": the handed reference dropped";
  }
  // An object another world holds is refused by this one.
  hxgl::S_CE_WORLD* elsewhere = hxgl::S_CE_WORLD::Create(system, nullptr);
  ASSERT_NE(elsewhere, nullptr);
  hxgl::S_CE_OBJECT* foreign = system->CreateBox(&box);
  ASSERT_TRUE(elsewhere->AddObject(foreign));
  // Counted after the other world has taken the object, so whatever that world holds is already in
  // the number and does not disturb the difference of 2.
  const int32_t foreignCount = foreign->AddRef();
  EXPECT_EQ(AddCollisionObject(foreign, 2, 0), -1);
  EXPECT_EQ(foreign->Release(), foreignCount - 2) << "the world's refusal dropped the handed reference";
  elsewhere->Release();
  // An object the world already holds keeps its references.
  const int32_t held = AddCollisionObject(system->CreateBox(&box), 2, 0);
  hxgl::S_CE_OBJECT* object = GetCollisionObject(held);
  const int32_t count = object->AddRef();
  EXPECT_EQ(AddCollisionObject(object, 2, 0), -1);
  // Here the difference is 1, not 2 as in the refusals above. The object's reference belongs to
  // the existing registration, and dropping it would leave the table and the world with an object
  // they no longer own.
  EXPECT_EQ(object->Release(), count - 1) << "no reference dropped";
  EXPECT_EQ(GetCollisionObject(held), object);
  EXPECT_EQ(AddCollisionObject(nullptr, 2, 0), -1);
}

TEST_F(CollisionQueriesTest, AFullTableRefusesThe1025thObject) {
  hxgl::CCollisionSystem* system = GetCollisionWorldContext()->system;
  const hxgl::S_CE_SPHERE sphere = {{0, 0, 0, 0}, 1.0f};
  for (int32_t k = 0; k < kCollisionIdCount; ++k) {
    // Mode 3 fills the id table without putting the spheres in the world. Ids are given lowest
    // first, so the k-th sphere must get id k.
    ASSERT_EQ(AddCollisionObject(system->CreateSphere(&sphere), 3, 3), k);
  }
  EXPECT_EQ(FindFreeCollisionId(), -1);
  hxgl::S_CE_OBJECT* refused = system->CreateSphere(&sphere);
  const int32_t count = refused->AddRef();
  EXPECT_EQ(AddCollisionObject(refused, 3, 3), -1);
  EXPECT_EQ(refused->Release(), count - 2) << "the handed reference dropped";
  ClearAllCollisionObjects();
  // Clearing frees the ids at once, unlike QueueCollisionRelease, which waits for the step.
  EXPECT_EQ(FindFreeCollisionId(), 0);
}

TEST_F(CollisionQueriesTest, ASystemAnotherUserStillHoldsKeepsItsArenaUntilLetGo) {
  hxgl::CCollisionSystem* system = GetCollisionWorldContext()->system;
  hxgl::CCollisionSystem* other = hxgl::CCollisionSystem::Acquire(nullptr, nullptr);
  ASSERT_EQ(other, system) << "the process's collision system is shared";
  ASSERT_GE(AddWall(), 0);
  // The stage world goes while the second reference is still out. The context disappears, but the
  // system and its arena must outlive it.
  world_.reset();
  ASSERT_EQ(GetCollisionWorldContext(), nullptr);
  EXPECT_LT(GetProgramHeap().heap.GetFreeBytes(), freeBefore_) << "the arena stays while the system is held";
  // The other holder goes on making and dropping objects in it.
  const hxgl::S_CE_SPHERE sphere = {{0, 0, 0, 0}, 1.0f};
  hxgl::S_CE_OBJECT* object = other->CreateSphere(&sphere);
  ASSERT_NE(object, nullptr);
  // The sphere was in no world or table, so its maker held the only reference and the count falls
  // to 0.
  EXPECT_EQ(object->Release(), 0);
  EXPECT_EQ(hxgl::CCollisionSystem::GetGlobal(), other);
  // Let go, the next world's setup frees the kept arena (the fixture then
  // sees every byte back).
  EXPECT_GT(other->Release(), 0) << "the kept reference remains";
  // This has to come after the release above: setup can free the kept arena only once no other
  // user holds the system. From here on the old pointer is compared, never followed.
  world_ = std::make_unique<StageCollisionWorld>();
  ASSERT_TRUE(world_->Ready());
  EXPECT_NE(GetCollisionWorldContext()->system, other);
}

TEST(CollisionQueriesWithoutWorld, EveryQueryAnswersNothing) {
  // These tests use no fixture, so they depend on earlier ones having taken their world down.
  ASSERT_EQ(GetCollisionWorldContext(), nullptr);
  const S_VECTOR4 from{0, 0, 0, 1};
  const S_VECTOR4 to{0, 0, 100, 1};
  S_VECTOR4 hit{};
  S_VECTOR4 normal{};
  CCameraVisitor visitor;
  EXPECT_EQ(CastRayBetween(&to, &from, &hit, &normal, 0x80c, &visitor), -1);
  EXPECT_EQ(CastRayBetweenAllKinds(&to, &from, &hit, &normal), -1);
  EXPECT_EQ(GetCollisionWorld(), nullptr);
  EXPECT_EQ(FindFreeCollisionId(), -1);
  EXPECT_EQ(AddCollisionBox(nullptr, 2, 0), -1);
  BeginCollisionWorldUpdate();  // nothing to step
  EXPECT_FALSE(IsCollisionWorldStepping());
}

TEST(CollisionStageKinds, ExcludeMasksOfTheStagesKinds) {
  // All twelve bits set would be 4095. 4063 is that without bit 5, 4094 without bit 0, and 4081
  // without bits 1, 2 and 3 (4095 - 14). Kinds with 0 exclude nothing.
  const uint32_t want[12] = {0, 4063, 4094, 4094, 0, 4081, 0, 0, 0, 0, 0, 4094};
  for (int32_t kind = 0; kind < 12; ++kind) EXPECT_EQ(GetStageKindExcludeMask(kind), want[kind]) << kind;
}

TEST(CollisionFrustum, PlanesOfAMatrixAndTheSphereTest) {
  // Clip space of the identity: the cube -1..1 in x and y, z -1..1.
  hxgl::S_MATRIX44 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  ViewFrustumPlanes frustum{};
  ExtractFrustumPlanes(&identity, &frustum);
  // Each normal points inwards, so a point p is inside a plane when x*p.x + y*p.y + z*p.z + w is
  // not negative. The first plane reads x + 1 >= 0, the second 1 - x >= 0. In the y pair the upper
  // limit comes first, unlike in x and z.
  const S_VECTOR4 want[6] = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, -1, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, -1, 1}};
  for (int32_t k = 0; k < 6; ++k) ExpectPoint(frustum.planes[k], {want[k].x, want[k].y, want[k].z, want[k].w}, "plane");
  // A scaled matrix gives the same planes: each is normalised.
  hxgl::S_MATRIX44 scaled = {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 2}}};
  ViewFrustumPlanes again{};
  ExtractFrustumPlanes(&scaled, &again);
  // Before scaling to unit length this plane is (2, 0, 0, 2). The w must be divided by 2 along
  // with the normal, or the distances compared with a sphere's radius would be wrong.
  ExpectPoint(again.planes[0], {1, 0, 0, 1}, "scaled");

  // A centre at x = 1.5 lies 0.5 outside the right plane.
  struct Case {
    const char* name;
    S_VECTOR4 centre;
    float radius;
    bool inside;
  };
  // A sphere is outside once its centre lies further than its radius behind some plane. At x = 1.5
  // the right plane gives 1 - 1.5 = -0.5, so radius 0.51 still reaches in and 0.49 does not. At z
  // = 3 the distance is -2 against radius 1, and at y = -2 it is -1 against 0.5.
  const Case cases[] = {
      {"centre inside", {0, 0, 0, 1}, 0.0f, true},
      {"touching from outside", {1.5f, 0, 0, 1}, 0.51f, true},
      {"just outside", {1.5f, 0, 0, 1}, 0.49f, false},
      {"beyond the far plane", {0, 0, 3, 1}, 1.0f, false},
      {"below", {0, -2, 0, 1}, 0.5f, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSphereInFrustum(&c.centre, &frustum, c.radius), c.inside) << c.name;
  const S_VECTOR4 far{1000, 0, 0, 1};
  EXPECT_TRUE(IsSphereInFrustum(&far, nullptr, 1.0f)) << "no frustum: nothing is outside";
}

}  // namespace
