// The actor collision modules: the body operations (exclude masks, the
// step capsule, heights, when a rotation is sent again, the deferred
// release), the Prim body that follows its actor in the game collision
// world, the PBPrim set-up and push accumulators, and the Poly module's
// set-up and release.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/collision/collision_object.h"
#include "game/actor/action/act_module_action_aad.h"
#include "game/actor/collision/act_module_collision_pb_prim.h"
#include "game/actor/collision/act_module_collision_poly.h"
#include "game/actor/collision/act_module_collision_prim.h"
#include "game/actor/collision/collision_body.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/core/actor_services.h"
#include "tests/game/actor/collision/collision_world_fixture.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/scoped_services.h"

namespace {

// A Status module that answers the collision shape and offsets a test
// gives it.
class ShapeStatus : public CActModuleStatusBase {
 public:
  int32_t GetBodyClass() override { return shape; }
  float GetBodyHeight() override { return height; }
  float GetBodyRadius() override { return radius; }
  float GetBodySubRadius() override { return subRadius; }
  float GetShapeParam0() override { return offset[0]; }
  float GetShapeParam1() override { return offset[1]; }
  float GetShapeParam2() override { return offset[2]; }
  int32_t GetCharaTypeId() override { return charaType; }
  CActDataBase* GetRider() const override { return rider; }

  int32_t shape = kBodyShapeCapsule;
  float height = 200.0f;
  float radius = 50.0f;
  float subRadius = 0.0f;
  float offset[3] = {0.0f, 0.0f, 0.0f};
  int32_t charaType = -1;
  CActDataBase* rider = nullptr;
};

// Records the motion offsets the pushes hand over.
class PushPosition : public CActModulePositionBase {
 public:
  void AddMotionOffset(const hxgl::S_VECTOR4* v) override { offsets.push_back(*v); }
  std::vector<hxgl::S_VECTOR4> offsets;
};

template <typename Collision, typename Action = FakeAction>
using BodyActor = CActDataTmpl<Action, Collision, FakeInput, FakeModel, FakeMotion, PushPosition, FakeEffect,
                               FakeBehavior, ShapeStatus>;

template <typename Actor>
void Wire(Actor* actor, int32_t kind, int32_t index, uint32_t firstFlags = 0) {
  actor->status.kind = kind;
  actor->status.index = index;
  actor->status.owner = actor;
  actor->status.flags.store(firstFlags);
  actor->collision.status = &actor->status;
}

void ExpectVector(const hxgl::S_VECTOR4& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-3f) << what;
  EXPECT_NEAR(v.y, y, 1e-3f) << what;
  EXPECT_NEAR(v.z, z, 1e-3f) << what;
}

// The ids handed to the deferred-release list so far.
std::vector<int32_t> QueuedReleases() {
  const CollisionWorldContext* context = GetCollisionWorldContext();
  return {context->releaseIds, context->releaseIds + context->releaseCount};
}

hxgl::S_VECTOR4 ObjectCentre(int32_t id) {
  hxgl::S_VECTOR4 centre{};
  GetCollisionObject(id)->GetShapeCenter(&centre);
  return centre;
}

hxgl::S_VECTOR4 ObjectOrientation(int32_t id) {
  hxgl::S_VECTOR4 q{};
  GetCollisionOrientation(id, &q);
  return q;
}

const hxgl::S_VECTOR4 kIdentity{0.0f, 0.0f, 0.0f, 1.0f};

// --- Body operations -------------------------------------------------------

TEST(CollisionBodyTest, ExcludeMasksByClass) {
  const struct {
    int32_t collisionClass;
    uint32_t mask;
  } cases[] = {{0, 482},  {1, 2034}, {2, 1970}, {3, 4079},  {4, 1954},  {5, 1890},
               {6, 34},   {7, 2018}, {8, 4074}, {9, 4094},  {10, 4095}, {-1, 4095}};
  for (const auto& c : cases) EXPECT_EQ(ExcludeMaskOfClass(c.collisionClass), c.mask) << c.collisionClass;
}

TEST(CollisionBodyTest, AStandingCapsuleTakesItsLiftFromTheThirtyEightDegreeSlope) {
  CollisionBody body;
  body.kind = kBodyKindCharacter;
  body.shapeType = kBodyShapeCapsule;
  SetCollisionBodyDims(&body, 50.0f, 200.0f, 7.0f);
  const float a = static_cast<float>(std::cos(0.6632251143455505));
  const float lift = (1.0f - a) * 50.0f / a;
  EXPECT_NEAR(lift, 13.45f, 0.01f);
  EXPECT_FLOAT_EQ(body.dims[0], 50.0f);
  EXPECT_FLOAT_EQ(body.dims[1], (200.0f - 100.0f - lift) / 2.0f);
  EXPECT_FLOAT_EQ(body.dims[2], lift);
  // Raised by d0 + d1 only under the module's raise flag.
  EXPECT_FLOAT_EQ(CollisionBodyHalfHeight(&body, kCollisionRaiseBody), body.dims[0] + body.dims[1]);
  EXPECT_FLOAT_EQ(CollisionBodyHalfHeight(&body, 0), 0.0f);

  // Only a capsule of the character kind is adjusted.
  for (const auto& [kind, shape] : {std::pair{kBodyKindShot, kBodyShapeCapsule}, {kBodyKindCharacter, kBodyShapeSphere},
                                    {kBodyKindCharacter, kBodyShapeBox}}) {
    CollisionBody other;
    other.kind = kind;
    other.shapeType = shape;
    SetCollisionBodyDims(&other, 50.0f, 200.0f, 7.0f);
    EXPECT_FLOAT_EQ(other.dims[1], 200.0f) << kind << "/" << shape;
    EXPECT_FLOAT_EQ(other.dims[2], 7.0f) << kind << "/" << shape;
  }
}

TEST(CollisionBodyTest, HeightsByShape) {
  const struct {
    int32_t shape;
    float height;
  } cases[] = {{kBodyShapeBox, 40.0f}, {kBodyShapeSphere, 20.0f}, {kBodyShapeCapsule, 60.0f}, {kBodyShapeNone, 0.0f},
               {4, 0.0f}};
  for (const auto& c : cases) {
    CollisionBody body;
    body.shapeType = c.shape;
    body.dims[0] = 10.0f;
    body.dims[1] = 20.0f;
    body.dims[2] = 30.0f;
    EXPECT_FLOAT_EQ(CollisionBodyHeight(&body), c.height) << c.shape;
    EXPECT_FLOAT_EQ(CollisionBodyHalfHeight(&body, kCollisionRaiseBody), c.height / 2.0f) << c.shape;
  }
}

TEST(CollisionBodyTest, WhenARotationIsSentAgain) {
  const auto changed = [](int32_t shape, hxgl::S_VECTOR4 last, hxgl::S_VECTOR4 now) {
    CollisionBody body;
    body.shapeType = shape;
    body.lastAngles[0] = last.x;
    body.lastAngles[1] = last.y;
    body.lastAngles[2] = last.z;
    return BodyAnglesChanged(&body, &now);
  };
  const float eps = hxgl::kSmallLength;
  // A box: any angle beyond the tolerance.
  EXPECT_TRUE(changed(kBodyShapeBox, {0, 0, 0, 0}, {0, 0.01f, 0, 0}));
  EXPECT_TRUE(changed(kBodyShapeBox, {0, 0, 0, 0}, {0, 0, 2.0f * eps, 0}));
  EXPECT_FALSE(changed(kBodyShapeBox, {0, 0, 0, 0}, {eps * 0.5f, eps * 0.5f, 0, 0}));
  // An upright capsule ignores its yaw; a tilted one does not.
  EXPECT_FALSE(changed(kBodyShapeCapsule, {0, 0, 0, 0}, {0, 1.0f, 0, 0}));
  EXPECT_TRUE(changed(kBodyShapeCapsule, {0.3f, 0, 0, 0}, {0.3f, 1.0f, 0, 0}));
  EXPECT_TRUE(changed(kBodyShapeCapsule, {0, 0, 0, 0}, {0, 0, 0.2f, 0}));
  // A sphere never after its first rotation.
  EXPECT_FALSE(changed(kBodyShapeSphere, {0, 0, 0, 0}, {1.0f, 2.0f, 3.0f, 0}));
  // Angles never sent go out for every shape.
  const hxgl::S_VECTOR4 unsent{hxgl::kTwoPi, hxgl::kTwoPi, hxgl::kTwoPi, 0};
  for (int32_t shape : {kBodyShapeBox, kBodyShapeSphere, kBodyShapeCapsule}) {
    EXPECT_TRUE(changed(shape, unsent, {0, 0, 0, 0})) << shape;
  }
}

TEST(CollisionBodyTest, ReleasingAnEmptyBodyChangesOnlyItsAngles) {
  CollisionBody body;
  body.kind = 0;
  body.shapeType = kBodyShapeSphere;
  body.collisionClass = 3;
  body.dirty = 1;
  body.lastAngles[0] = body.lastAngles[1] = body.lastAngles[2] = 0.5f;
  ReleaseCollisionBody(&body);  // no world at all: nothing to hand over
  EXPECT_EQ(body.id, -1);
  EXPECT_EQ(body.kind, 0);
  EXPECT_EQ(body.shapeType, kBodyShapeSphere);
  EXPECT_EQ(body.collisionClass, 3);
  EXPECT_EQ(body.dirty, 1);
  for (float angle : body.lastAngles) EXPECT_EQ(angle, hxgl::kTwoPi);

  EXPECT_EQ(ResetCollisionBody(&body), -1);
  EXPECT_EQ(body.kind, -1);
  EXPECT_EQ(body.shapeType, kBodyShapeNone);
  EXPECT_EQ(body.collisionClass, -1);
}

// --- Bodies in the collision world ----------------------------------------

class CollisionModuleWorldTest : public CollisionWorldTest {};

TEST_F(CollisionModuleWorldTest, ABodyObjectIsMadeOnceWithItsKindOwnerAndMaskAndReleasedLater) {
  CollisionBody body;
  body.kind = kBodyKindShot;
  body.shapeType = kBodyShapeBox;
  body.collisionClass = 7;
  body.actorIndex = 1300;
  body.dims[0] = 1.0f;
  body.dims[1] = 2.0f;
  body.dims[2] = 3.0f;
  const hxgl::S_VECTOR4 at{5.0f, 6.0f, 7.0f, 1.0f};
  const int32_t id = EnsureCollisionBodyObject(&body, &at);
  ASSERT_GE(id, 0);
  EXPECT_EQ(EnsureCollisionBodyObject(&body, &at), id) << "an existing object is kept";
  EXPECT_EQ(FindFreeCollisionId(), id + 1);
  EXPECT_EQ(GetCollisionObject(id)->GetCategoryIndex(), kBodyKindShot);
  EXPECT_EQ(GetCollisionOwnerById(id), 1300u);
  EXPECT_EQ(GetCollisionExcludeMask(id), 2018u);
  EXPECT_EQ(body.dirty, 0);
  ExpectVector(ObjectCentre(id), 5.0f, 6.0f, 7.0f, "centre");

  // The mask follows a class change only through dirty.
  body.collisionClass = 9;
  ApplyCollisionBodyMask(&body);
  EXPECT_EQ(GetCollisionExcludeMask(id), 2018u);
  body.dirty = 1;
  ApplyCollisionBodyMask(&body);
  EXPECT_EQ(GetCollisionExcludeMask(id), 4094u);

  // Released bodies wait on the list; the object lives until the step.
  ReleaseCollisionBody(&body);
  EXPECT_EQ(body.id, -1);
  EXPECT_EQ(QueuedReleases(), std::vector<int32_t>{id});
  EXPECT_NE(GetCollisionObject(id), nullptr);

  CollisionBody shapeless;
  EXPECT_EQ(EnsureCollisionBodyObject(&shapeless, &at), -1);
  EXPECT_EQ(shapeless.id, -1);
}

TEST_F(CollisionModuleWorldTest, ShapeSizesSentByShape) {
  const hxgl::S_VECTOR4 at{0, 0, 0, 1};
  const auto made = [&at](int32_t shape) {
    CollisionBody body;
    body.kind = kBodyKindShot;  // no step adjustment
    body.shapeType = shape;
    body.dims[0] = body.dims[1] = body.dims[2] = 1.0f;
    EXPECT_GE(EnsureCollisionBodyObject(&body, &at), 0);
    SetCollisionBodyDims(&body, 4.0f, 5.0f, 6.0f);
    return GetCollisionObject(body.id);
  };
  const hxgl::S_CE_OBJECT* box = made(kBodyShapeBox);
  ASSERT_NE(box, nullptr);
  ExpectVector(box->data.box.half_extents, 4.0f, 5.0f, 6.0f, "box");
  const hxgl::S_CE_OBJECT* sphere = made(kBodyShapeSphere);
  ASSERT_NE(sphere, nullptr);
  EXPECT_FLOAT_EQ(sphere->data.sphere.radius, 4.0f);
  const hxgl::S_CE_OBJECT* capsule = made(kBodyShapeCapsule);
  ASSERT_NE(capsule, nullptr);
  EXPECT_FLOAT_EQ(capsule->data.capsule.radius, 4.0f);
  EXPECT_FLOAT_EQ(capsule->data.capsule.halfHeight, 5.0f);
}

// --- Prim -----------------------------------------------------------------

using PrimActor = BodyActor<CActModuleCollisionPrim>;

TEST_F(CollisionModuleWorldTest, APrimBodyFollowsItsActor) {
  PrimActor actor;
  Wire(&actor, 5, 12);
  actor.status.offset[0] = 10.0f;  // to the actor's side
  actor.status.offset[2] = 0.0f;
  actor.collision.flags = kCollisionRaiseBody;
  actor.collision.Setup();
  CollisionBody& body = actor.collision.body0;
  EXPECT_EQ(body.kind, kBodyKindCharacter);
  EXPECT_EQ(body.shapeType, kBodyShapeCapsule);
  EXPECT_EQ(body.collisionClass, 0);
  EXPECT_EQ(body.actorIndex, 12);
  EXPECT_EQ(body.id, -1) << "the object waits for the pre-physics step";

  actor.position.Position = {100.0f, 0.0f, 200.0f, 1.0f};
  actor.position.Rotation = {0.0f, hxgl::kHalfPi, 0.0f, 0.0f};
  actor.collision.ClearContacts();
  ASSERT_GE(body.id, 0);
  EXPECT_EQ(GetCollisionExcludeMask(body.id), 482u);
  EXPECT_EQ(GetCollisionOwnerById(body.id), 12u);

  actor.collision.SyncBody();
  // The side offset turned a quarter turn about Y, raised by d0 + d1.
  const float raise = body.dims[0] + body.dims[1];
  ExpectVector(ObjectCentre(body.id), 100.0f, raise, 190.0f, "centre");
  const hxgl::S_VECTOR4 sent = ObjectOrientation(body.id);
  EXPECT_NEAR(std::fabs(sent.y), std::sin(hxgl::kHalfPi / 2.0f), 1e-4f) << "the first rotation is sent";
  EXPECT_FLOAT_EQ(body.lastAngles[1], hxgl::kHalfPi);

  // Turning only its yaw sends nothing more; tilting it does.
  SetCollisionOrientation(body.id, &kIdentity);
  actor.position.Rotation = {0.0f, 1.0f, 0.0f, 0.0f};
  actor.collision.SyncBody();
  ExpectVector(ObjectOrientation(body.id), 0.0f, 0.0f, 0.0f, "yaw alone not sent");
  actor.position.Rotation = {0.4f, 1.0f, 0.0f, 0.0f};
  actor.collision.SyncBody();
  EXPECT_GT(std::fabs(ObjectOrientation(body.id).x) + std::fabs(ObjectOrientation(body.id).z), 0.1f);

  // Rebuild hands the object over and recomputes the class; a player
  // actor's next object carries the player mask.
  const int32_t old = body.id;
  actor.status.flags.store(0x1);
  actor.collision.Rebuild();
  EXPECT_EQ(body.id, -1);
  EXPECT_EQ(body.collisionClass, 6);
  EXPECT_EQ(QueuedReleases(), std::vector<int32_t>{old});
  actor.collision.ClearContacts();
  ASSERT_GE(body.id, 0);
  EXPECT_EQ(GetCollisionExcludeMask(body.id), 34u);

  // Reset leaves no body and no flags.
  actor.collision.Reset();
  EXPECT_EQ(body.id, -1);
  EXPECT_EQ(body.kind, -1);
  EXPECT_EQ(body.shapeType, kBodyShapeNone);
  EXPECT_EQ(actor.collision.flags, 0u);
  EXPECT_EQ(QueuedReleases().size(), 2u);
}

TEST_F(CollisionModuleWorldTest, PrimBodyKindsAndClassesByActorKind) {
  const struct {
    int32_t code;
    uint32_t flags;
    int32_t kind;
    int32_t collisionClass;
  } cases[] = {
      {0, 0, 0, 0},   {0, 0x2, 0, 6},  {25, 0, 0, 1},  {30, 0, 0, 1},  {130, 0, 0, 0},
      {122, 0, 6, 9}, {126, 0, 6, 9},
  };
  for (const auto& c : cases) {
    PrimActor actor;
    Wire(&actor, c.code, 3, c.flags);
    actor.collision.Setup();
    EXPECT_EQ(actor.collision.body0.kind, c.kind) << c.code;
    EXPECT_EQ(actor.collision.body0.collisionClass, c.collisionClass) << c.code;
  }
  // Kinds the set-up does not know get no body, and so no object.
  for (int32_t code : {91, 106, 131, -1}) {
    PrimActor actor;
    Wire(&actor, code, 3);
    actor.collision.Setup();
    EXPECT_EQ(actor.collision.body0.kind, -1) << code;
    EXPECT_EQ(actor.collision.body0.shapeType, kBodyShapeNone) << code;
    actor.collision.ClearContacts();
    EXPECT_EQ(actor.collision.body0.id, -1) << code;
  }
}

TEST_F(CollisionModuleWorldTest, AMountsClassFollowsItsRider) {
  PrimActor rider;
  Wire(&rider, 0, 1);
  PrimActor mount;
  Wire(&mount, 47, 160);
  EXPECT_EQ(mount.collision.GetCollisionClass(false), 1) << "no rider";
  mount.status.rider = &rider;
  EXPECT_EQ(mount.collision.GetCollisionClass(false), 0) << "a computer rider";
  rider.status.flags.store(0x2);
  EXPECT_EQ(mount.collision.GetCollisionClass(false), 4) << "a player rider";
}

TEST_F(CollisionModuleWorldTest, AShotRidingOnItsTargetTakesClassEight) {
  using ShotActor = BodyActor<CActModuleCollisionPrim, CActModuleActionAAD>;
  alignas(4) uint8_t row[160] = {};
  const uint8_t* table[1] = {row};
  ShotActor shot;
  Wire(&shot, 110, 1300);
  shot.status.shape = kBodyShapeBox;
  shot.action.BindParamRecord(table, 0);
  shot.collision.Setup();
  EXPECT_EQ(shot.collision.body0.kind, kBodyKindShot);
  EXPECT_EQ(shot.collision.body0.collisionClass, 7);
  row[4] = 0x1;  // row word 1, bit 0x1
  EXPECT_EQ(shot.collision.GetCollisionClass(false), 8);

  // A shot's box takes the Status size again at every placement.
  shot.collision.ClearContacts();
  ASSERT_GE(shot.collision.body0.id, 0);
  shot.status.radius = 7.0f;
  shot.status.height = 8.0f;
  shot.status.subRadius = 9.0f;
  shot.collision.SyncBody();
  ExpectVector(GetCollisionObject(shot.collision.body0.id)->data.box.half_extents, 7.0f, 8.0f, 9.0f, "shot size");
}

// --- PBPrim ---------------------------------------------------------------

using PushActor = BodyActor<CActModuleCollisionPBPrim>;

TEST(CollisionPBPrimTest, SetUpByActorKind) {
  const struct {
    int32_t code;
    uint32_t flags;
    int32_t charaType;
    uint8_t filter;
    int32_t body1;
    int32_t body2;
  } cases[] = {
      {0, 0, -1, 1, 0, 8},     {0, 0x1, 179, 1, 0, 9},  {4, 0, 179, 0, 0, 10},  {13, 0, -1, 1, 0, 8},
      {33, 0, 179, 0, 0, -1},  {44, 0, -1, 12, 7, -1},  {46, 0, -1, 0, 7, -1},  {47, 0, -1, 10, 7, -1},
      {90, 0, -1, 0, 7, -1},   {57, 0, 179, 1, -1, 8},  {50, 0, -1, 0, -1, 8},  {67, 0, -1, 0, -1, -1},
  };
  for (const auto& c : cases) {
    PushActor actor;
    Wire(&actor, c.code, 2, c.flags);
    actor.status.charaType = c.charaType;
    actor.collision.Setup();
    EXPECT_EQ(actor.collision.stageFilter, c.filter) << c.code;
    EXPECT_EQ(actor.collision.body1.kind, c.body1) << c.code;
    EXPECT_EQ(actor.collision.body2.kind, c.body2) << c.code;
    EXPECT_EQ(actor.collision.body0.kind, kBodyKindCharacter) << c.code;
  }
  // A kind without a body still takes its filter and further bodies.
  PushActor shot;
  Wire(&shot, 110, 2);
  shot.collision.Setup();
  EXPECT_EQ(shot.collision.body0.kind, kBodyKindShot);
  EXPECT_EQ(shot.collision.body1.kind, -1);
}

TEST(CollisionPBPrimTest, ClassesBesideTheSecondBody) {
  const struct {
    int32_t code;
    uint32_t flags;
    int32_t withSecond;
    int32_t secondBody;
  } cases[] = {{0, 0, 1, 3}, {0, 0x1, 2, 3}, {44, 0, 1, 9}, {47, 0x1, 1, 9}, {90, 0, 1, 9},
               {50, 0, 9, 9}, {45, 0, 1, 3}, {-1, 0, 9, 9}};
  for (const auto& c : cases) {
    PushActor actor;
    Wire(&actor, c.code, 2, c.flags);
    EXPECT_EQ(actor.collision.GetCollisionClass(true), c.withSecond) << c.code;
    EXPECT_EQ(actor.collision.GetSecondBodyClass(), c.secondBody) << c.code;
  }
  PushActor player;
  Wire(&player, 0, 2, 0x1);
  EXPECT_EQ(player.collision.GetCollisionClass(false), 6) << "without the flag: the Prim's answer";
}

TEST(CollisionPBPrimTest, RiderFilters) {
  const struct {
    int32_t rider;
    bool linked44;
    uint8_t filter;
  } cases[] = {{0, false, 11}, {16, true, 13}, {32, false, 11}, {57, true, 13}, {17, false, 0},
               {18, false, 10}, {27, true, 12}, {89, false, 10}, {23, false, 0}, {-1, true, 0}};
  for (const auto& c : cases) EXPECT_EQ(SetStagePushFilterForRider(c.rider, c.linked44), c.filter) << c.rider;
}

// Stage objects 0..4 push with the type of their number; 9 has no entry.
bool StagePushTypes(int32_t n, StageObjectParameters* out) {
  if (n < 0 || n > 4) return false;
  out->pushType = n;
  return true;
}

class CollisionPushTest : public ::testing::Test {
 protected:
  CollisionPushTest() { services_->stageObjectParameters = &StagePushTypes; }
  ScopedServices<&GetActorServices, &InstallActorServices> services_;
};

TEST_F(CollisionPushTest, PushesAreHorizontalAndCounted) {
  PushActor actor;
  Wire(&actor, 0, 2);
  const hxgl::S_VECTOR4 a{1.0f, 5.0f, 2.0f, 0.0f};
  const hxgl::S_VECTOR4 b{3.0f, -7.0f, -1.0f, 0.0f};
  actor.collision.AddActorPush(&a);
  actor.collision.AddActorPush(&b);
  ExpectVector(actor.collision.actorPush, 4.0f, 0.0f, 1.0f, "actor push");
  EXPECT_EQ(actor.collision.actorPushCount, 2);
  actor.collision.AddStagePush(0, &a);
  ExpectVector(actor.collision.stagePush, 1.0f, 0.0f, 2.0f, "stage push");
  EXPECT_TRUE(actor.collision.HasStagePush());

  EXPECT_EQ(actor.collision.GetPushPriority(), 0xFFFFFFFFu);
  actor.collision.SetPushPriority(3);
  EXPECT_EQ(actor.collision.GetPushPriority(), 3u);
  EXPECT_FALSE(actor.collision.IsStageContactFlagged());
  actor.collision.MarkStageContact10();
  EXPECT_TRUE(actor.collision.IsStageContactFlagged());

  // The pre-physics step starts the next frame's contacts empty.
  actor.collision.ClearContacts();
  EXPECT_EQ(actor.collision.actorPushCount, 0);
  EXPECT_FALSE(actor.collision.HasStagePush());
  EXPECT_FALSE(actor.collision.IsStageContactFlagged());
  ExpectVector(actor.collision.actorPush, 0.0f, 0.0f, 0.0f, "cleared");
}

TEST_F(CollisionPushTest, StagePushTypesByFilter) {
  const struct {
    uint8_t filter;
    int32_t object;
    bool pushes;
    uint8_t seen;
  } cases[] = {
      {0, 0, true, 0},    {1, 1, true, 0x1},  {10, 1, false, 0x1}, {0, 1, false, 0},  {2, 2, true, 0x2},
      {1, 2, false, 0},   {4, 3, true, 0x4},  {8, 4, true, 0x8},   {4, 4, false, 0},  {15, 9, false, 0},
  };
  for (const auto& c : cases) {
    PushActor actor;
    actor.collision.stageFilter = c.filter;
    const hxgl::S_VECTOR4 push{2.0f, 3.0f, 0.0f, 0.0f};
    actor.collision.AddStagePush(c.object, &push);
    EXPECT_EQ(actor.collision.HasStagePush(), c.pushes) << int{c.filter} << "/" << c.object;
    EXPECT_EQ(actor.collision.stageSeen, c.seen) << int{c.filter} << "/" << c.object;
  }
}

TEST_F(CollisionPushTest, AnActorPushIntoAWallKeepsOnlyItsTangentialPart) {
  const struct {
    hxgl::S_VECTOR4 actorPush;
    hxgl::S_VECTOR4 wallPush;  // zero count when w is 0
    hxgl::S_VECTOR4 moved;
  } cases[] = {
      {{3.0f, 0, 4.0f, 0}, {-2.0f, 0, 0, 1}, {-2.0f, 0, 4.0f, 0}},  // into the wall: x cut, the wall push added
      {{3.0f, 0, 4.0f, 0}, {2.0f, 0, 0, 1}, {5.0f, 0, 4.0f, 0}},    // away from it: unchanged
      {{3.0f, 0, 4.0f, 0}, {0, 0, 0, 0}, {3.0f, 0, 4.0f, 0}},       // no wall
  };
  for (const auto& c : cases) {
    PushActor actor;
    Wire(&actor, 0, 2);
    actor.collision.stageFilter = 1;
    actor.position.Position = {10.0f, 20.0f, 30.0f, 1.0f};
    actor.collision.AddActorPush(&c.actorPush);
    if (c.wallPush.w != 0.0f) {
      const hxgl::S_VECTOR4 wall{c.wallPush.x, c.wallPush.y, c.wallPush.z, 0.0f};
      actor.collision.AddStagePush(1, &wall);
    }
    actor.collision.ApplyActorPush(&actor.position);
    actor.collision.ApplyStagePush(&actor.position);
    ExpectVector(actor.position.Position, 10.0f + c.moved.x, 20.0f, 30.0f + c.moved.z, "moved");
    EXPECT_FLOAT_EQ(actor.position.Position.w, 1.0f);
    ASSERT_FALSE(actor.position.offsets.empty());
    // The first offset handed over is the actor push as cut.
    const float cutX = c.wallPush.w != 0.0f && c.wallPush.x < 0.0f ? 0.0f : c.actorPush.x;
    ExpectVector(actor.position.offsets[0], cutX, 0.0f, c.actorPush.z, "offset");
    EXPECT_EQ(actor.position.offsets.size(), c.wallPush.w != 0.0f ? 2u : 1u);
  }
}

TEST_F(CollisionPushTest, NothingIsAppliedWithoutABody) {
  PushActor actor;
  Wire(&actor, 0, 2);
  const hxgl::S_VECTOR4 push{3.0f, 0.0f, 4.0f, 0.0f};
  actor.collision.AddActorPush(&push);
  actor.collision.ApplyToPosition(&actor.position, false);
  ExpectVector(actor.position.Position, 0.0f, 0.0f, 0.0f, "unmoved");
  EXPECT_TRUE(actor.position.offsets.empty());
}

TEST_F(CollisionModuleWorldTest, APushedActorsBodyStandsOnTheGroundAndTakesItsPushes) {
  ScopedServices<&GetActorServices, &InstallActorServices> services;
  services->stageObjectParameters = &StagePushTypes;
  PushActor actor;
  Wire(&actor, 5, 20);
  actor.collision.Setup();
  actor.position.Position = {0.0f, 50.0f, 0.0f, 1.0f};
  actor.collision.ClearContacts();
  CollisionBody& body = actor.collision.body0;
  ASSERT_GE(body.id, 0);
  actor.collision.SyncBody();
  // A foot unit's capsule: 10 above the ground, then its half height.
  ExpectVector(ObjectCentre(body.id), 0.0f, 50.0f + 10.0f + body.dims[0] + body.dims[1], 0.0f, "centre");

  const hxgl::S_VECTOR4 push{1.0f, 0.0f, 0.0f, 0.0f};
  actor.collision.AddActorPush(&push);
  actor.collision.ApplyToPosition(&actor.position, false);
  ExpectVector(actor.position.Position, 1.0f, 50.0f, 0.0f, "pushed");

  actor.collision.Rebuild();
  EXPECT_EQ(body.id, -1);
  EXPECT_EQ(actor.collision.actorPushCount, 0);
  actor.collision.Reset();
  EXPECT_EQ(actor.collision.stageFilter, 0);
  EXPECT_EQ(actor.collision.body1.kind, -1);
  EXPECT_EQ(actor.collision.body2.kind, -1);
}

TEST_F(CollisionModuleWorldTest, AMountsBodyChangesHandsWithItsRider) {
  PushActor rider;
  Wire(&rider, 0, 5, 0x1);
  PushActor mount;
  Wire(&mount, 47, 160);
  mount.status.shape = kBodyShapeSphere;
  mount.collision.Setup();
  mount.collision.ClearContacts();
  CollisionBody& body = mount.collision.body0;
  ASSERT_GE(body.id, 0);
  mount.collision.SyncBody();
  EXPECT_EQ(GetCollisionOwnerById(body.id), 160u);
  EXPECT_EQ(GetCollisionExcludeMask(body.id), 2034u) << "no rider: class 1";
  EXPECT_TRUE(QueuedReleases().empty()) << "nothing changes hands without a rider";

  // A player mounts: the body is made again as the rider's.
  const int32_t first = body.id;
  mount.status.rider = &rider;
  mount.collision.SyncBody();
  ASSERT_GE(body.id, 0);
  EXPECT_EQ(QueuedReleases(), std::vector<int32_t>{first});
  EXPECT_EQ(GetCollisionOwnerById(body.id), 5u);
  EXPECT_EQ(GetCollisionExcludeMask(body.id), 1954u) << "a player rider: class 4";
  EXPECT_EQ(mount.collision.flags & kCollisionRiderLinked, kCollisionRiderLinked);
  EXPECT_EQ(mount.collision.stageFilter, 11);
  mount.collision.SyncBody();
  EXPECT_EQ(QueuedReleases().size(), 1u) << "a rider still riding changes nothing";

  // The rider leaves: the mount's own body again.
  mount.status.rider = nullptr;
  mount.collision.SyncBody();
  EXPECT_EQ(QueuedReleases().size(), 2u);
  EXPECT_EQ(GetCollisionOwnerById(body.id), 160u);
  EXPECT_EQ(mount.collision.flags & kCollisionRiderLinked, 0u);
  EXPECT_EQ(mount.collision.stageFilter, 10);

  // A kind-44 machine follows its operator under its own flag.
  PushActor machine;
  Wire(&machine, 44, 170);
  machine.collision.Setup();
  machine.collision.ClearContacts();
  PushActor operatorActor;
  Wire(&operatorActor, 20, 6);
  machine.status.rider = &operatorActor;
  machine.collision.SyncBody();
  EXPECT_EQ(GetCollisionOwnerById(machine.collision.body0.id), 6u);
  EXPECT_EQ(machine.collision.flags & (kCollisionOperatorLinked | kCollisionRiderLinked), kCollisionOperatorLinked);
  EXPECT_EQ(machine.collision.stageFilter, 12);
}

TEST_F(CollisionModuleWorldTest, AMountWhoseRiderChangesBetweenTwoStepsTakesTheNewRider) {
  // One rider gets off and another gets on within one frame: the body must
  // not keep naming the first, whose index may soon hold another actor.
  PushActor player;
  Wire(&player, 0, 5, 0x1);
  PushActor soldier;
  Wire(&soldier, 20, 6);
  PushActor mount;
  Wire(&mount, 47, 160);
  mount.status.shape = kBodyShapeSphere;
  mount.collision.Setup();
  mount.collision.ClearContacts();
  mount.status.rider = &player;
  mount.collision.SyncBody();
  CollisionBody& body = mount.collision.body0;
  ASSERT_GE(body.id, 0);
  const int32_t players = body.id;
  ASSERT_EQ(GetCollisionOwnerById(players), 5u);

  mount.status.rider = &soldier;
  mount.collision.SyncBody();
  ASSERT_GE(body.id, 0);
  EXPECT_EQ(GetCollisionOwnerById(body.id), 6u);
  EXPECT_EQ(GetCollisionExcludeMask(body.id), 482u) << "a computer rider: class 0";
  EXPECT_EQ(mount.collision.stageFilter, 10) << "the filter of the new rider's kind";
  const std::vector<int32_t> released = QueuedReleases();
  EXPECT_EQ(std::count(released.begin(), released.end(), players), 1) << "the first rider's object, once";
  EXPECT_EQ(mount.collision.flags & kCollisionRiderLinked, kCollisionRiderLinked);
  mount.collision.SyncBody();
  EXPECT_EQ(QueuedReleases().size(), released.size()) << "the same rider again changes nothing";
}

TEST_F(CollisionModuleWorldTest, TheThirdBodyStandsWhileTheActionAsksForIt) {
  PushActor wide;
  Wire(&wide, 0, 7);
  wide.status.charaType = 179;
  wide.collision.Setup();
  ASSERT_EQ(wide.collision.body2.kind, 10);
  wide.position.Position = {0.0f, 0.0f, 0.0f, 1.0f};
  wide.position.Rotation = {0.0f, hxgl::kHalfPi, 0.0f, 0.0f};
  wide.collision.ClearContacts();
  wide.collision.SyncBody();
  EXPECT_EQ(wide.collision.body2.id, -1) << "not asked for";

  wide.collision.flags |= kCollisionThirdBody;
  wide.collision.SyncBody();
  CollisionBody& third = wide.collision.body2;
  ASSERT_GE(third.id, 0);
  EXPECT_EQ(third.shapeType, kBodyShapeBox);
  ExpectVector(GetCollisionObject(third.id)->data.box.half_extents, 200.0f, 200.0f, 200.0f, "wide box");
  EXPECT_EQ(GetCollisionExcludeMask(third.id), 4094u);
  EXPECT_EQ(GetCollisionObject(third.id)->GetCategoryIndex(), 10);
  EXPECT_EQ(GetCollisionOwnerById(third.id), 7u);
  // Behind the soldier: facing +x, so 170 towards -x, at body 0's height.
  const hxgl::S_VECTOR4 main = ObjectCentre(wide.collision.body0.id);
  ExpectVector(ObjectCentre(third.id), main.x - 170.0f, main.y, main.z, "behind");
  wide.position.Position = {50.0f, 0.0f, 0.0f, 1.0f};
  wide.collision.SyncBody();
  ExpectVector(ObjectCentre(third.id), main.x + 50.0f - 170.0f, main.y, main.z, "follows");

  const int32_t id = third.id;
  wide.collision.flags &= ~kCollisionThirdBody;
  wide.collision.SyncBody();
  EXPECT_EQ(third.id, -1);
  EXPECT_EQ(QueuedReleases(), std::vector<int32_t>{id});

  // Other units stand in a sphere of 400; kinds without the body get none.
  const auto stepAsked = [](PushActor* actor, int32_t kind, int32_t index) {
    Wire(actor, kind, index);
    actor->collision.Setup();
    actor->collision.flags |= kCollisionThirdBody;
    actor->collision.ClearContacts();
    actor->collision.SyncBody();
  };
  PushActor unit;
  stepAsked(&unit, 5, 8);
  ASSERT_GE(unit.collision.body2.id, 0);
  EXPECT_FLOAT_EQ(GetCollisionObject(unit.collision.body2.id)->data.sphere.radius, 400.0f);
  EXPECT_EQ(GetCollisionObject(unit.collision.body2.id)->GetCategoryIndex(), 8);
  PushActor talker;
  stepAsked(&talker, 33, 9);
  EXPECT_EQ(talker.collision.body2.id, -1);
}

// --- Poly -----------------------------------------------------------------

TEST_F(CollisionModuleWorldTest, APolyModuleReleasesItsBoxesAndResetsItsFields) {
  CActModuleCollisionPoly poly;
  poly.Setup();
  EXPECT_EQ(poly.kind, kBodyKindShot);
  EXPECT_EQ(poly.shapeType, 4);

  const hxgl::S_CE_SPHERE sphere = {{0, 0, 0, 1}, 1.0f};
  poly.ids[0] = AddCollisionSphere(&sphere, kBodyKindShot, 0);
  poly.ids[13] = AddCollisionSphere(&sphere, kBodyKindShot, 0);
  ASSERT_GE(poly.ids[13], 0);
  const std::vector<int32_t> made{poly.ids[0], poly.ids[13]};
  poly.Rebuild();
  for (int32_t id : poly.ids) EXPECT_EQ(id, -1);
  EXPECT_EQ(QueuedReleases(), made);
  EXPECT_EQ(poly.kind, kBodyKindShot) << "a rebuild keeps the set-up";

  poly.lastLength = 4.0f;
  poly.segmentTableIndex = 2;
  poly.scale = 2.0f;
  poly.mergeMode = 1;
  poly.prevEnd[3] = {1.0f, 2.0f, 3.0f, 1.0f};
  poly.flags = 0x30;
  poly.Reset();
  EXPECT_EQ(poly.kind, -1);
  EXPECT_EQ(poly.shapeType, kBodyShapeNone);
  EXPECT_EQ(poly.lastLength, -1.0f);
  EXPECT_EQ(poly.segmentTableIndex, -1);
  EXPECT_EQ(poly.scale, 1.0f);
  EXPECT_EQ(poly.mergeMode, 0);
  ExpectVector(poly.prevEnd[3], 0.0f, 0.0f, 0.0f, "segment end");
  EXPECT_EQ(poly.flags, 0u);
}

}  // namespace
