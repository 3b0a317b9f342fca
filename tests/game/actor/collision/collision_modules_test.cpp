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
#include <limits>
#include <memory>
#include <vector>

#include "engine/collision/collision_object.h"
#include "game/actor/action/act_module_action_aad.h"
#include "game/actor/collision/act_module_collision_pb_prim.h"
#include "game/actor/collision/act_module_collision_poly.h"
#include "game/actor/collision/act_module_collision_prim.h"
#include "game/actor/collision/character_sweeps.h"
#include "game/actor/collision/collision_body.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/collision/damage_contact.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/game/actor/collision/collision_world_fixture.h"
#include "tests/game/actor/collision/stage_collision_world.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/scoped_services.h"

namespace {

// A Status module that answers the collision shape and offsets a test
// gives it.
class ShapeStatus : public CActModuleStatusBase {
 public:
  // The answers are read from plain public fields on each call, so a test can change a size after
  // Setup and see whether the next placement picks it up, as the shot test does with its box.
  int32_t GetBodyClass() override { return shape; }
  float GetBodyHeight() override { return height; }
  float GetBodyRadius() override { return radius; }
  float GetBodySubRadius() override { return subRadius; }
  float GetShapeParam0() override { return offset[0]; }
  float GetShapeParam1() override { return offset[1]; }
  float GetShapeParam2() override { return offset[2]; }
  int32_t GetCharaTypeId() override { return charaType; }
  CActDataBase* GetRider() const override { return rider; }

  // With these defaults a character capsule gets dims 50, about 43.27 and about 13.45, so raising
  // it by d0 + d1 lifts its centre by about 93.27. Tests that set no size of their own rest on
  // these numbers.
  int32_t shape = kBodyShapeCapsule;
  float height = 200.0f;
  float radius = 50.0f;
  float subRadius = 0.0f;
  float offset[3] = {0.0f, 0.0f, 0.0f};
  int32_t charaType = -1;
  // Borrowed pointer: the riders are local actors of the tests, and Wire leaves this field alone,
  // so a rider may be set before or after the actor is wired.
  CActDataBase* rider = nullptr;
};

// Records the motion offsets the pushes hand over.
class PushPosition : public CActModulePositionBase {
 public:
  // Records a copy and does not move anything. A changed Position in a push test therefore comes
  // from the collision module itself, and the recorded offsets can be checked apart from it.
  void AddMotionOffset(const hxgl::S_VECTOR4* v) override { offsets.push_back(*v); }
  std::vector<hxgl::S_VECTOR4> offsets;
};

// Sets a real collision module among fakes, with only position and status replaced by the
// recording and answering classes above. Action is a parameter because one shot class depends on
// the action module's record.
template <typename Collision, typename Action = FakeAction>
using BodyActor = CActDataTmpl<Action, Collision, FakeInput, FakeModel, FakeMotion, PushPosition, FakeEffect,
                               FakeBehavior, ShapeStatus>;

template <typename Actor>
void Wire(Actor* actor, int32_t kind, int32_t index, uint32_t firstFlags = 0) {
  // Call this before Setup, which picks the bodies from the kind and the flags. The index becomes
  // the owner number of the collision objects, so tests with several actors give each its own.
  // Storing firstFlags replaces the whole first flag word, where 0x1 or 0x2 makes the actor a
  // player for the class rules.
  actor->status.kind = kind;
  actor->status.index = index;
  actor->status.owner = actor;
  actor->status.flags.store(firstFlags);
  actor->collision.status = &actor->status;
}

// The w component is not compared, so tests that care about it check it on their own. The
// tolerance of 0.001 allows for the rounding of rotations and sweeps.
void ExpectVector(const hxgl::S_VECTOR4& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-3f) << what;
  EXPECT_NEAR(v.y, y, 1e-3f) << what;
  EXPECT_NEAR(v.z, z, 1e-3f) << what;
}

// The ids handed to the deferred-release list so far.
std::vector<int32_t> QueuedReleases() {
  const CollisionWorldContext* context = GetCollisionWorldContext();
  // A copy in the order of release, so a test can keep one and compare it with the list after
  // later steps. Entries are ids of objects that may still exist, because releasing only queues
  // them.
  return {context->releaseIds, context->releaseIds + context->releaseCount};
}

// The id must name a live object, since the pointer is used without a check. Callers first assert
// that the id is not negative, so a body that was not made ends the test there.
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

// Tests write this over an object's orientation after it was sent. If the next placement leaves x,
// y and z at 0, no rotation went out; if they change, one did.
const hxgl::S_VECTOR4 kIdentity{0.0f, 0.0f, 0.0f, 1.0f};

// --- Body operations -------------------------------------------------------

TEST(CollisionBodyTest, ExcludeMasksByClass) {
  // Classes 10 and -1 lie outside 0 to 9 and fall back to 4095, all twelve low bits set. Class 9
  // differs from that fallback in bit 0 alone, giving 4094, so the two must not be mixed up.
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
  // Worked through: the cosine is about 0.788, so the lift is 0.212 * 50 / 0.788, about 13.45, and
  // d1 is (200 - 100 - 13.45) / 2, about 43.27. The lift replaces the 7 passed as third size.
  // Lift, two radii and twice d1 add up to the full height of 200.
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
  // The sizes are written straight into dims, so no step adjustment takes part. A box is 2 * 20 =
  // 40 high, a sphere 2 * 10 = 20 and a capsule 2 * (10 + 20) = 60. The third size, 30, counts for
  // none of them, and a body without a shape or with shape 4 has height 0.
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
  // Builds a fresh body for each question, with only the shape and the last sent angles filled in.
  // The decision needs no object and no world.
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
  // Two tolerances on one axis are sent again, while half a tolerance on two axes is not. Small
  // rounding noise in an actor's angles therefore causes no traffic to the collision world.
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
  // A full turn on all three axes is the mark for angles not yet sent, and releasing a body puts
  // it back. Without it a new sphere, or an upright capsule differing only in yaw, would keep the
  // orientation it was made with.
  for (int32_t shape : {kBodyShapeBox, kBodyShapeSphere, kBodyShapeCapsule}) {
    EXPECT_TRUE(changed(shape, unsent, {0, 0, 0, 0})) << shape;
  }
}

TEST(CollisionBodyTest, ReleasingAnEmptyBodyChangesOnlyItsAngles) {
  CollisionBody body;
  // The fields get values other than those a reset leaves, so the checks can tell an untouched
  // field from a cleared one.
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

  // Reset goes further than release: it also drops the kind, shape and class, so nothing can be
  // made from the body until it is set up again. Release keeps them, which is what lets Rebuild
  // make a new object from the same description.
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
  // The next free id being directly after this one shows that the second call made no second
  // object.
  EXPECT_EQ(FindFreeCollisionId(), id + 1);
  EXPECT_EQ(GetCollisionObject(id)->GetCategoryIndex(), kBodyKindShot);
  EXPECT_EQ(GetCollisionOwnerById(id), 1300u);
  EXPECT_EQ(GetCollisionExcludeMask(id), 2018u);
  EXPECT_EQ(body.dirty, 0);
  ExpectVector(ObjectCentre(id), 5.0f, 6.0f, 7.0f, "centre");

  // The mask follows a class change only through dirty.
  body.collisionClass = 9;
  // Making the object cleared dirty, so the new class 9 alone leaves the mask of class 7, 2018, in
  // place. Code that changes collisionClass on a live body must also set dirty, or the world keeps
  // filtering by the old class.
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

  // A body with no shape set is a normal case, not an error: the call returns -1 and leaves the id
  // at -1, so callers must check the id before using it.
  CollisionBody shapeless;
  EXPECT_EQ(EnsureCollisionBodyObject(&shapeless, &at), -1);
  EXPECT_EQ(shapeless.id, -1);
}

TEST_F(CollisionModuleWorldTest, ShapeSizesSentByShape) {
  const hxgl::S_VECTOR4 at{0, 0, 0, 1};
  // The object is made with all sizes 1 and resized afterwards, so the numbers checked below can
  // only have come through SetCollisionBodyDims on a live object. The local body is not released,
  // so its object stays in the world and the returned pointer can still be read.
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
  // As the body is of the shot kind, the second size goes out unchanged as the half height. For a
  // character capsule it would be taken as the full height and reduced first.
  EXPECT_FLOAT_EQ(capsule->data.capsule.halfHeight, 5.0f);
}

// --- Prim -----------------------------------------------------------------

using PrimActor = BodyActor<CActModuleCollisionPrim>;

TEST_F(CollisionModuleWorldTest, APrimBodyFollowsItsActor) {
  PrimActor actor;
  Wire(&actor, 5, 12);
  // An offset along the actor's own x axis, which shows whether SyncBody turns the offset by the
  // actor's yaw before adding it to the position.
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
  // Setup only describes the body; this step makes the object. The position is set beforehand, and
  // SyncBody can only place a body whose object exists, so the order is Setup, ClearContacts,
  // SyncBody.
  actor.collision.ClearContacts();
  ASSERT_GE(body.id, 0);
  EXPECT_EQ(GetCollisionExcludeMask(body.id), 482u);
  EXPECT_EQ(GetCollisionOwnerById(body.id), 12u);

  actor.collision.SyncBody();
  // The side offset turned a quarter turn about Y, raised by d0 + d1.
  const float raise = body.dims[0] + body.dims[1];
  // A yaw of a quarter turn carries the offset (10, 0, 0) to (0, 0, -10), so z is 200 - 10 = 190
  // while x stays 100. The height is the actor's 0 plus about 93.27.
  ExpectVector(ObjectCentre(body.id), 100.0f, raise, 190.0f, "centre");
  const hxgl::S_VECTOR4 sent = ObjectOrientation(body.id);
  // The absolute value is taken because a quaternion and its negative are the same rotation. Half
  // of a quarter turn gives sin(pi / 4), about 0.707.
  EXPECT_NEAR(std::fabs(sent.y), std::sin(hxgl::kHalfPi / 2.0f), 1e-4f) << "the first rotation is sent";
  EXPECT_FLOAT_EQ(body.lastAngles[1], hxgl::kHalfPi);

  // Turning only its yaw sends nothing more; tilting it does.
  SetCollisionOrientation(body.id, &kIdentity);
  actor.position.Rotation = {0.0f, 1.0f, 0.0f, 0.0f};
  actor.collision.SyncBody();
  ExpectVector(ObjectOrientation(body.id), 0.0f, 0.0f, 0.0f, "yaw alone not sent");
  actor.position.Rotation = {0.4f, 1.0f, 0.0f, 0.0f};
  actor.collision.SyncBody();
  // The tilt of 0.4 is shared between x and z because the actor is also turned by yaw, so the sum
  // is tested and not one axis.
  EXPECT_GT(std::fabs(ObjectOrientation(body.id).x) + std::fabs(ObjectOrientation(body.id).z), 0.1f);

  // Rebuild hands the object over and recomputes the class; a player
  // actor's next object carries the player mask.
  const int32_t old = body.id;
  // Flag 0x1 makes the actor a player, which moves it from class 0 to class 6. The live object
  // does not notice: Rebuild recomputes the class, and the next ClearContacts makes an object with
  // mask 34.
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
  // Two entries: the object Rebuild handed over and the one made after it, released by Reset. A
  // Reset that forgot the live object would leave one.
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
  // A new actor for each row, so no body or class carries over from the row before. The row with
  // flag 0x2 shows that this bit leads to class 6 just as 0x1 does.
  for (const auto& c : cases) {
    PrimActor actor;
    Wire(&actor, c.code, 3, c.flags);
    actor.collision.Setup();
    EXPECT_EQ(actor.collision.body0.kind, c.kind) << c.code;
    EXPECT_EQ(actor.collision.body0.collisionClass, c.collisionClass) << c.code;
  }
  // Kinds the set-up does not know get no body, and so no object.
  for (int32_t code : {91, 106, 131, -1}) {
    // Setup leaves the body without kind and shape, and ClearContacts then has nothing to make.
    // Any later code has to cope with an id of -1 for such actors.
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
  // The argument says whether a second body stands beside body 0. With false the answer is the
  // lone class, and for a mount that depends on who rides it.
  EXPECT_EQ(mount.collision.GetCollisionClass(false), 1) << "no rider";
  mount.status.rider = &rider;
  EXPECT_EQ(mount.collision.GetCollisionClass(false), 0) << "a computer rider";
  // The class is worked out from the rider's flags at the moment of the call, so changing them is
  // enough here. An object already in the world keeps its mask until the body is rebuilt or marked
  // dirty.
  rider.status.flags.store(0x2);
  EXPECT_EQ(mount.collision.GetCollisionClass(false), 4) << "a player rider";
}

TEST_F(CollisionModuleWorldTest, AShotRidingOnItsTargetTakesClassEight) {
  using ShotActor = BodyActor<CActModuleCollisionPrim, CActModuleActionAAD>;
  // The record is declared before the shot so that it outlives it, and aligned to four bytes
  // because it is read as 32-bit words.
  alignas(4) uint8_t row[160] = {};
  const uint8_t* table[1] = {row};
  ShotActor shot;
  Wire(&shot, 110, 1300);
  shot.status.shape = kBodyShapeBox;
  // Binding keeps a reference to the record, not a copy: the byte changed below, after binding and
  // Setup, turns class 7 into class 8.
  shot.action.BindParamRecord(table, 0);
  shot.collision.Setup();
  EXPECT_EQ(shot.collision.body0.kind, kBodyKindShot);
  EXPECT_EQ(shot.collision.body0.collisionClass, 7);
  row[4] = 0x1;  // row word 1, bit 0x1
  EXPECT_EQ(shot.collision.GetCollisionClass(false), 8);

  // A shot's box takes the Status size again at every placement.
  shot.collision.ClearContacts();
  ASSERT_GE(shot.collision.body0.id, 0);
  // The three Status sizes become the box's half extents in the order radius, height, sub radius.
  // They are changed only after the object exists, so a placement that moved the box without
  // resizing it would fail the check.
  shot.status.radius = 7.0f;
  shot.status.height = 8.0f;
  shot.status.subRadius = 9.0f;
  shot.collision.SyncBody();
  ExpectVector(GetCollisionObject(shot.collision.body0.id)->data.box.half_extents, 7.0f, 8.0f, 9.0f, "shot size");
}

// --- PBPrim ---------------------------------------------------------------

using PushActor = BodyActor<CActModuleCollisionPBPrim>;

TEST(CollisionPBPrimTest, SetUpByActorKind) {
  // Setup only describes the bodies, so no collision world is needed. A body kind of -1 means that
  // the actor kind has no such body. Character type 179 gives kind 0 as a player third body 9 and
  // kind 4 as a non-player 10, but leaves kind 33 without one and kind 57 with the ordinary 8.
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
  // Beside a second body the player flag moves kind 0 from class 1 to class 2, while a flagged
  // kind 47 still answers 1. Kinds with no rule of their own, such as 50 and -1, answer 9 for both
  // bodies.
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
  // The filters are bit sets. Linking to a kind-44 machine goes with bit 4 in place of bit 2: 10
  // (2 + 8) becomes 12 (4 + 8), and 11 becomes 13. Rider kinds 17 and 23, and -1 for no known
  // kind, give 0, which lets through only pushes of type 0.
  for (const auto& c : cases) EXPECT_EQ(SetStagePushFilterForRider(c.rider, c.linked44), c.filter) << c.rider;
}

// Stage objects 0..4 push with the type of their number; 9 has no entry.
bool StagePushTypes(int32_t n, StageObjectParameters* out) {
  // Returning false stands for an object without parameters. AddStagePush then takes neither the
  // push nor a seen bit, even with every filter bit set.
  if (n < 0 || n > 4) return false;
  out->pushType = n;
  return true;
}

class CollisionPushTest : public ::testing::Test {
 protected:
  // Members are constructed before this body runs, so services_ can already be used although it is
  // declared below.
  CollisionPushTest() { services_->stageObjectParameters = &StagePushTypes; }
  ScopedServices<&GetActorServices, &InstallActorServices> services_;
};

TEST_F(CollisionPushTest, PushesAreHorizontalAndCounted) {
  PushActor actor;
  Wire(&actor, 0, 2);
  // The heights 5 and -7 must vanish on being added. They do not cancel out, so a push that kept y
  // would show up as -2 in the sum, while x gives 1 + 3 = 4 and z gives 2 - 1 = 1.
  const hxgl::S_VECTOR4 a{1.0f, 5.0f, 2.0f, 0.0f};
  const hxgl::S_VECTOR4 b{3.0f, -7.0f, -1.0f, 0.0f};
  actor.collision.AddActorPush(&a);
  actor.collision.AddActorPush(&b);
  ExpectVector(actor.collision.actorPush, 4.0f, 0.0f, 1.0f, "actor push");
  EXPECT_EQ(actor.collision.actorPushCount, 2);
  // Object 0 has push type 0, which is taken under any filter. That matters because Setup was not
  // called here and the filter is still 0.
  actor.collision.AddStagePush(0, &a);
  ExpectVector(actor.collision.stagePush, 1.0f, 0.0f, 2.0f, "stage push");
  EXPECT_TRUE(actor.collision.HasStagePush());

  EXPECT_EQ(actor.collision.GetPushPriority(), 0xFFFFFFFFu);
  // The starting priority is the largest 32-bit value, so it must be read as none set yet and not
  // as a real number of an actor.
  actor.collision.SetPushPriority(3);
  EXPECT_EQ(actor.collision.GetPushPriority(), 3u);
  EXPECT_FALSE(actor.collision.IsStageContactFlagged());
  actor.collision.MarkStageContact10();
  EXPECT_TRUE(actor.collision.IsStageContactFlagged());

  // The pre-physics step starts the next frame's contacts empty.
  actor.collision.ClearContacts();
  // No Setup has run, so this call has no body to make and can be used here without a collision
  // world. Only the accumulators are emptied.
  EXPECT_EQ(actor.collision.actorPushCount, 0);
  EXPECT_FALSE(actor.collision.HasStagePush());
  EXPECT_FALSE(actor.collision.IsStageContactFlagged());
  ExpectVector(actor.collision.actorPush, 0.0f, 0.0f, 0.0f, "cleared");
}

TEST_F(CollisionPushTest, StagePushTypesByFilter) {
  // Types 1 to 4 need filter bits 1, 2, 4 and 8, and a push that is taken leaves the same bit in
  // stageSeen. Type 1 under filter 10 is the odd case: bit 1 is missing, so nothing is pushed, yet
  // the wall is recorded as seen. Filter 0 records nothing even for type 1.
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
    // w is only a switch of this table. It is replaced by 0 before the vector is handed over as a
    // push.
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
    // Set by hand because Setup is not called: filter bit 1 is needed for object 1, of type 1, to
    // push at all.
    actor.collision.stageFilter = 1;
    actor.position.Position = {10.0f, 20.0f, 30.0f, 1.0f};
    actor.collision.AddActorPush(&c.actorPush);
    if (c.wallPush.w != 0.0f) {
      const hxgl::S_VECTOR4 wall{c.wallPush.x, c.wallPush.y, c.wallPush.z, 0.0f};
      actor.collision.AddStagePush(1, &wall);
    }
    // The actor push goes first because it is cut against the stage push still held, and the stage
    // push is added afterwards. With (3, 4) against a wall push of (-2, 0) in x and z, the 3 is
    // removed, leaving (0, 4), and the wall then brings it to (-2, 4). A wall push of (2, 0) does
    // not oppose it, and the result is (5, 4).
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
  // ApplyToPosition checks for a body before it applies the pushes, whereas the test above calls
  // the two steps directly and needs none. Setup is left out here on purpose, so the push stays in
  // the accumulator.
  const hxgl::S_VECTOR4 push{3.0f, 0.0f, 4.0f, 0.0f};
  actor.collision.AddActorPush(&push);
  actor.collision.ApplyToPosition(&actor.position, false);
  ExpectVector(actor.position.Position, 0.0f, 0.0f, 0.0f, "unmoved");
  EXPECT_TRUE(actor.position.offsets.empty());
}

TEST_F(CollisionModuleWorldTest, APushedActorsBodyStandsOnTheGroundAndTakesItsPushes) {
  // The fixture supplies only the collision world, so the stage parameters have to be installed by
  // the test itself.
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
  // The push goes into the actor's position and not into the collision object. The object catches
  // up at the next SyncBody.
  actor.collision.ApplyToPosition(&actor.position, false);
  ExpectVector(actor.position.Position, 1.0f, 50.0f, 0.0f, "pushed");

  actor.collision.Rebuild();
  // Rebuild drops the object and the gathered pushes but keeps the description, while Reset also
  // clears the filter and the further bodies. Pushes kept over a rebuild would be applied for
  // contacts of an object that is gone.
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
  // Only the pointer changes; SyncBody has to notice it. It queues the old object, makes a new one
  // in the same call and links the filter, so the mount is not without a body for a frame.
  mount.status.rider = &rider;
  mount.collision.SyncBody();
  ASSERT_GE(body.id, 0);
  EXPECT_EQ(QueuedReleases(), std::vector<int32_t>{first});
  EXPECT_EQ(GetCollisionOwnerById(body.id), 5u);
  EXPECT_EQ(GetCollisionExcludeMask(body.id), 1954u) << "a player rider: class 4";
  EXPECT_EQ(mount.collision.flags & kCollisionRiderLinked, kCollisionRiderLinked);
  // Filter 11 is what a kind-0 rider gives without a machine link. It includes bit 1, which the
  // mount's riderless filter of 10 lacks.
  EXPECT_EQ(mount.collision.stageFilter, 11);
  mount.collision.SyncBody();
  EXPECT_EQ(QueuedReleases().size(), 1u) << "a rider still riding changes nothing";

  // The rider leaves: the mount's own body again.
  mount.status.rider = nullptr;
  mount.collision.SyncBody();
  EXPECT_EQ(QueuedReleases().size(), 2u);
  // The owner number and the filter both have to go back, or contacts with the riderless mount
  // would still be counted for actor 5.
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
  // The same kind of operator on a mount of kind 47 would give filter 10; on this machine it gives
  // 12. The two link flags exclude each other here, so the check covers both bits.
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

  // The rider pointer goes from one actor to another without being null in between. A check for
  // only mounted or not mounted would see no change, so the module has to compare who is riding.
  mount.status.rider = &soldier;
  mount.collision.SyncBody();
  ASSERT_GE(body.id, 0);
  EXPECT_EQ(GetCollisionOwnerById(body.id), 6u);
  EXPECT_EQ(GetCollisionExcludeMask(body.id), 482u) << "a computer rider: class 0";
  EXPECT_EQ(mount.collision.stageFilter, 10) << "the filter of the new rider's kind";
  // The list already holds the mount's own first object from when the player got on. So the test
  // counts how often the player's object appears and does not compare the whole list.
  const std::vector<int32_t> released = QueuedReleases();
  EXPECT_EQ(std::count(released.begin(), released.end(), players), 1) << "the first rider's object, once";
  EXPECT_EQ(mount.collision.flags & kCollisionRiderLinked, kCollisionRiderLinked);
  mount.collision.SyncBody();
  EXPECT_EQ(QueuedReleases().size(), released.size()) << "the same rider again changes nothing";
}

TEST_F(CollisionModuleWorldTest, AMountsBodyKeepsTheClassBesideItsSecondBodyWhenItChangesHands) {
  // Body 0 made again for a new rider (or for none) while the second body
  // stands must take the class beside the second body, not the lone one.
  PushActor player;
  Wire(&player, 0, 5, 0x1);
  PushActor mount;
  Wire(&mount, 47, 160);
  mount.status.shape = kBodyShapeSphere;
  mount.collision.Setup();
  mount.collision.ClearContacts();
  // Setting the flag directly plays the part of an action asking for the second body. SyncBody
  // both makes that body and moves body 0 to the class that goes with it.
  mount.collision.flags |= kCollisionSecondBody;
  mount.collision.SyncBody();
  CollisionBody& body = mount.collision.body0;
  ASSERT_GE(mount.collision.body1.id, 0);
  ASSERT_EQ(body.collisionClass, mount.collision.GetCollisionClass(true));
  const int32_t beside = body.collisionClass;

  mount.status.rider = &player;
  mount.collision.SyncBody();
  ASSERT_GE(body.id, 0);
  ASSERT_EQ(GetCollisionOwnerById(body.id), 5u) << "made again as the rider's";
  // Guards the test itself: with a player rider the lone class is 4, so had it equalled the class
  // beside a second body, a wrong choice could not be seen below.
  EXPECT_NE(mount.collision.GetCollisionClass(false), beside) << "the lone class differs for a player rider";
  EXPECT_EQ(body.collisionClass, beside);
  EXPECT_EQ(GetCollisionExcludeMask(body.id), ExcludeMaskOfClass(beside));

  mount.status.rider = nullptr;
  mount.collision.SyncBody();
  ASSERT_EQ(GetCollisionOwnerById(body.id), 160u);
  EXPECT_EQ(body.collisionClass, beside);
  // With no rider the same rule holds: the remade body takes its class from whether the second
  // body stands, and the mask must be that of the same class.
  EXPECT_EQ(GetCollisionExcludeMask(body.id), ExcludeMaskOfClass(beside));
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
  // Setup has already given the third body its kind, but the object appears only when the flag is
  // set at a SyncBody. A described body is thus not the same as one present in the world.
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
  // At yaw 0 an actor faces +z, so a quarter turn makes it face +x and puts behind at x - 170. The
  // main centre is kept from before the move, so after walking to x 50 the box must stand at 50 -
  // 170 = -120.
  ExpectVector(ObjectCentre(third.id), main.x - 170.0f, main.y, main.z, "behind");
  wide.position.Position = {50.0f, 0.0f, 0.0f, 1.0f};
  wide.collision.SyncBody();
  ExpectVector(ObjectCentre(third.id), main.x + 50.0f - 170.0f, main.y, main.z, "follows");
  // The box turns with the soldier: a quarter turn when made, an eighth now.
  EXPECT_FLOAT_EQ(third.lastAngles[1], hxgl::kHalfPi);
  wide.position.Rotation = {0.0f, hxgl::kHalfPi / 2.0f, 0.0f, 0.0f};
  wide.collision.SyncBody();
  // An eighth of a turn gives sin(pi / 8), about 0.383, in the quaternion. The value for the
  // earlier quarter turn would be about 0.707, so a rotation that was not sent again is noticed.
  EXPECT_NEAR(std::fabs(ObjectOrientation(third.id).y), std::sin(hxgl::kHalfPi / 4.0f), 1e-4f) << "turned";
  // A turn within the tolerance sends nothing.
  SetCollisionOrientation(third.id, &kIdentity);
  wide.position.Rotation.y += 0.5f * hxgl::kSmallLength;
  wide.collision.SyncBody();
  ExpectVector(ObjectOrientation(third.id), 0.0f, 0.0f, 0.0f, "not resent");

  const int32_t id = third.id;
  // The flag is read at every SyncBody, so clearing it is all an action needs to do. The object is
  // handed over in the next step and not at once.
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

// A model whose head stands where the test says.
class HeadModel : public CActModuleModelBase {
 public:
  // SyncBody gets the place of the second body from this call, so tests move the head by writing
  // the field.
  void GetHeadPosition(hxgl::S_VECTOR4* out) override { *out = head; }
  hxgl::S_VECTOR4 head{0.0f, 0.0f, 0.0f, 1.0f};
};
using HeadActor = CActDataTmpl<FakeAction, CActModuleCollisionPBPrim, FakeInput, HeadModel, FakeMotion, PushPosition,
                               FakeEffect, FakeBehavior, ShapeStatus>;

TEST_F(CollisionModuleWorldTest, TheSecondBodyFollowsTheHeadAndChangesBodyZerosClass) {
  HeadActor unit;
  Wire(&unit, 5, 12);
  unit.status.shape = kBodyShapeSphere;
  unit.status.radius = 30.0f;
  unit.collision.Setup();
  ASSERT_EQ(unit.collision.body1.kind, kBodyKindCharacter);
  unit.collision.ClearContacts();
  CollisionBody& main = unit.collision.body0;
  ASSERT_GE(main.id, 0);
  unit.collision.SyncBody();
  EXPECT_EQ(unit.collision.body1.id, -1) << "not asked for";
  EXPECT_EQ(GetCollisionExcludeMask(main.id), ExcludeMaskOfClass(0));

  // The head is moved before the flag is set, so that the new body can be checked to start at the
  // head and not at the actor's origin.
  unit.model.head = {5.0f, 180.0f, -3.0f, 1.0f};
  unit.collision.flags |= kCollisionSecondBody;
  unit.collision.SyncBody();
  CollisionBody& head = unit.collision.body1;
  ASSERT_GE(head.id, 0);
  EXPECT_EQ(head.shapeType, kBodyShapeSphere);
  EXPECT_EQ(GetCollisionExcludeMask(head.id), ExcludeMaskOfClass(3));
  EXPECT_EQ(GetCollisionOwnerById(head.id), 12u);
  ExpectVector(ObjectCentre(head.id), 5.0f, 180.0f, -3.0f, "at the head");
  EXPECT_EQ(main.collisionClass, 1) << "body 0 beside a second body";
  // Body 0 moves from class 0 to class 1 while the head body stands, so its mask changes from 482
  // to 2034. The class and the mask are both checked because the mask follows only when the change
  // is also marked for sending.
  EXPECT_EQ(GetCollisionExcludeMask(main.id), ExcludeMaskOfClass(1));

  // It follows the head; made once.
  const int32_t id = head.id;
  unit.model.head = {9.0f, 170.0f, 0.0f, 1.0f};
  unit.collision.SyncBody();
  EXPECT_EQ(head.id, id);
  ExpectVector(ObjectCentre(id), 9.0f, 170.0f, 0.0f, "moved with the head");

  unit.collision.flags &= ~kCollisionSecondBody;
  unit.collision.SyncBody();
  EXPECT_EQ(head.id, -1);
  // The head's object is the only one on the list, so body 0 went to the other class and back by a
  // new mask and kept its own object throughout.
  EXPECT_EQ(QueuedReleases(), std::vector<int32_t>{id});
  EXPECT_EQ(main.collisionClass, 0);
  EXPECT_EQ(GetCollisionExcludeMask(main.id), ExcludeMaskOfClass(0));
}

TEST_F(CollisionModuleWorldTest, ABoxOfTheHeadTurnsWithItsActor) {
  HeadActor unit;
  Wire(&unit, 5, 13);
  unit.status.shape = kBodyShapeBox;
  unit.status.radius = 20.0f;
  unit.status.height = 20.0f;
  unit.status.subRadius = 20.0f;
  unit.collision.Setup();
  unit.collision.ClearContacts();
  unit.collision.flags |= kCollisionSecondBody;
  // A quarter turn is set before the body exists, so the first send must happen in the same step
  // that makes the object.
  unit.position.Rotation = {0.0f, hxgl::kHalfPi, 0.0f, 0.0f};
  unit.collision.SyncBody();
  const int32_t head = unit.collision.body1.id;
  ASSERT_GE(head, 0);
  EXPECT_NEAR(std::fabs(ObjectOrientation(head).y), std::sin(hxgl::kHalfPi / 2.0f), 1e-4f) << "sent when made";
  unit.position.Rotation = {0.0f, 0.0f, 0.0f, 0.0f};
  unit.collision.SyncBody();
  // Turning back to zero is a real change from the last sent angles and goes out. Comparing with
  // zero, and not with the last angles, would leave the box turned.
  ExpectVector(ObjectOrientation(head), 0.0f, 0.0f, 0.0f, "facing ahead again");
  EXPECT_FLOAT_EQ(unit.collision.body1.lastAngles[1], 0.0f);
}

// --- Poly -----------------------------------------------------------------

TEST_F(CollisionModuleWorldTest, APolyModuleReleasesItsBoxesAndResetsItsFields) {
  CActModuleCollisionPoly poly;
  poly.Setup();
  EXPECT_EQ(poly.kind, kBodyKindShot);
  EXPECT_EQ(poly.shapeType, 4);

  const hxgl::S_CE_SPHERE sphere = {{0, 0, 0, 1}, 1.0f};
  // Two slots far apart are filled and those between stay at -1, so the release has to go through
  // the whole array and skip the empty ones. The ids are queued in slot order.
  poly.ids[0] = AddCollisionSphere(&sphere, kBodyKindShot, 0);
  poly.ids[13] = AddCollisionSphere(&sphere, kBodyKindShot, 0);
  ASSERT_GE(poly.ids[13], 0);
  const std::vector<int32_t> made{poly.ids[0], poly.ids[13]};
  poly.Rebuild();
  for (int32_t id : poly.ids) EXPECT_EQ(id, -1);
  EXPECT_EQ(QueuedReleases(), made);
  EXPECT_EQ(poly.kind, kBodyKindShot) << "a rebuild keeps the set-up";

  // Each field gets a value other than its starting one before Reset. The starting length and
  // table index are -1 and the starting scale is 1, so clearing the module to zero bytes would not
  // do.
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


// --- Character sweeps and the pushed actor's stage steps -----------------

// A game collision world holding walls (stage objects) and pushed actors,
// with the stage's boundary and zone answers a test gives.
class CharacterSweepTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 12u << 20;
  void SetUp() override {
    // Static, because 12 MiB is too large for a stack. The heap is laid over it again for each
    // test, which forgets whatever an earlier test left.
    alignas(16) static uint8_t arena[kHeapBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kHeapBytes));
    // Measured before the world is made, so the comparison in TearDown covers the world and all
    // the objects in it.
    freeBefore_ = GetProgramHeap().heap.GetFreeBytes();
    world_ = std::make_unique<StageCollisionWorld>(&*services_);
    ASSERT_TRUE(world_->Ready());
    RequestClearGameModeFlags(~0u, ~0u);
    // Game mode state outlives a test, and bit 0x2 of this word turns pad feedback off, so each
    // test starts from zero.
    GetGameModeState()->flagsA.store(0);
    Calls() = {};
    services_->setPadFeedback = [](int32_t side, bool active, int32_t strength, int32_t pattern) {
      Calls().pad.push_back({side, active ? 1 : 0, strength, pattern});
    };
    services_->reportWallContact = [](int32_t unit, int32_t contact) { Calls().walls.push_back({unit, contact}); };
  }
  void TearDown() override {
    // The world must go before the free bytes are counted, or its own memory would be reported as
    // a leak.
    world_.reset();
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), freeBefore_) << "every byte back after the world goes";
  }
  // A wall across z from z0 to z1, 400 wide and high about x = 0.
  int32_t AddWallAcrossZ(float z0, float z1, int32_t pushType = 0, int32_t characterBlock = 1) {
    StageObjectParameters params;
    // Blocking is on by default because a character sweep ignores objects without it. The push
    // type is a separate matter: it decides which filters let an actor through.
    params.pushType = pushType;
    params.characterBlock = characterBlock;
    return world_->AddBox({-200, -100, z0, 1}, {200, 300, z1, 1}, params);
  }
  // A foot unit (kind 5, filter 1) of radius 50 with its body in the world,
  // which moved from `previous` to `position` this frame.
  void Place(PushActor* actor, const hxgl::S_VECTOR4& previous, const hxgl::S_VECTOR4& position, int32_t kind = 5,
             uint32_t firstFlags = 0) {
    // The order matters: the kind before Setup, the positions before ClearContacts makes the
    // object, and the world step last. The step also carries out releases queued by an earlier
    // actor in the same test.
    Wire(actor, kind, 20, firstFlags);
    actor->collision.Setup();
    actor->position.PreviousPosition = previous;
    actor->position.Position = position;
    actor->collision.ClearContacts();
    // A failed assertion here returns from this helper only, and the calling test goes on.
    ASSERT_GE(actor->collision.body0.id, 0);
    StageCollisionWorld::Step();
  }

  struct Recorded {
    std::vector<std::vector<int32_t>> pad;
    std::vector<std::vector<int32_t>> walls;
  };
  // The service callbacks capture nothing, so they reach their record through this static. SetUp,
  // and each row of the contact test, must clear it.
  static Recorded& Calls() {
    static Recorded calls;
    return calls;
  }

  // The world is given a pointer to these services. Declared first, they are destroyed last, after
  // the world is gone.
  ScopedServices<&GetActorServices, &InstallActorServices> services_;
  std::unique_ptr<StageCollisionWorld> world_;
  uint32_t freeBefore_ = 0;
};

TEST_F(CharacterSweepTest, ASweepStopsTheCentreOneRadiusBeforeTheFirstBlockingSurface) {
  StageObjectParameters blocks;
  blocks.characterBlock = 1;
  // The wall's face at x 0.05 is closer than the radius of 1, so the sphere already overlaps it at
  // the start. The answer, 0.05 - 1 = -0.95, lies behind the starting point and is still a hit.
  const int32_t wall = world_->AddBox({0.05f, -10, -10, 1}, {1, 10, 10, 1}, blocks);
  StageObjectParameters open;  // blocks nothing: only the sweep without a visitor sees it
  const int32_t glass = world_->AddBox({-10, -10, 2, 1}, {-0.5f, 10, 3, 1}, open);
  StageCollisionWorld::Step();
  hxgl::S_VECTOR4 hit{};
  hxgl::S_VECTOR4 normal{};
  int32_t id = -1;
  const hxgl::S_VECTOR4 from{0, 0, 0, 1};
  const hxgl::S_VECTOR4 to{10, 0, 0, 1};
  ASSERT_TRUE(SweepCharacterSphere(&hit, &from, &to, 1.0f, &normal, &id));
  EXPECT_EQ(id, wall);
  ExpectVector(hit, -0.95f, 0.0f, 0.0f, "one radius before the surface at x 0.05");
  ExpectVector(normal, -1.0f, 0.0f, 0.0f, "normal");
  // Every out is optional.
  EXPECT_TRUE(SweepCharacterSphere(nullptr, &from, &to, 1.0f, nullptr, nullptr));

  // The hit height is the end point's.
  const hxgl::S_VECTOR4 low{0, -5, 0, 1};
  const hxgl::S_VECTOR4 high{10, 5, 0, 1};
  ASSERT_TRUE(SweepCharacterSphere(&hit, &low, &high, 1.0f, nullptr, nullptr));
  // The path climbs from -5 to 5 and meets the wall early, yet the height reported is that of the
  // end. Callers get the horizontal stop and keep the height the move was heading for.
  EXPECT_FLOAT_EQ(hit.y, 5.0f);

  const hxgl::S_VECTOR4 aside{-5, 0, 0, 1};
  const hxgl::S_VECTOR4 ahead{-5, 0, 10, 1};
  // The path runs along z at x -5, straight into the open box, whose near face is at z 2. Without
  // a visitor the same sweep stops at 2 - 1 = 1.
  EXPECT_FALSE(SweepCharacterSphere(&hit, &aside, &ahead, 1.0f, &normal, &id)) << "the open box stops no character";
  ASSERT_TRUE(SweepCharacterSphereNoVisitor(&hit, &aside, &ahead, 1.0f, &normal));
  ExpectVector(hit, -5.0f, 0.0f, 1.0f, "one radius short of the open box's face at z 2");
  (void)glass;

  // A sweep of no length asks the world nothing.
  const uint32_t cacheNext = GetCollisionWorldContext()->rayCacheNext;
  EXPECT_FALSE(SweepCharacterSphere(&hit, &from, &from, 1.0f, &normal, &id));
  const hxgl::S_VECTOR4 nearly{1e-6f, 0, 0, 1};
  EXPECT_FALSE(SweepCharacterSphereNoVisitor(&hit, &from, &nearly, 1.0f, &normal));
  EXPECT_EQ(GetCollisionWorldContext()->rayCacheNext, cacheNext);
}

// The whole sphere is swept: a wall beside the centre line stops it, a
// wall beyond where the sphere ends up does not, and a wall it starts
// against and walks away from does not hide the wall ahead.
TEST_F(CharacterSweepTest, TheWholeSphereIsSweptNotItsCentreLine) {
  StageObjectParameters blocks;
  blocks.characterBlock = 1;
  // Half a radius to the side of the centre line.
  const int32_t beside = world_->AddBox({5, -10, 0.5f, 1}, {6, 10, 10, 1}, blocks);
  // Half a radius past the sphere's front at the end of the move.
  world_->AddBox({11.5f, -10, -60, 1}, {12, 10, -40, 1}, blocks);
  // Touching the sphere from behind where it starts, and a wall ahead.
  world_->AddBox({-2, -10, -110, 1}, {-1, 10, -90, 1}, blocks);
  const int32_t ahead = world_->AddBox({5, -10, -110, 1}, {6, 10, -90, 1}, blocks);
  StageCollisionWorld::Step();
  hxgl::S_VECTOR4 hit{};
  hxgl::S_VECTOR4 normal{};
  int32_t id = -1;

  const hxgl::S_VECTOR4 from{0, 0, 0, 1};
  const hxgl::S_VECTOR4 to{10, 0, 0, 1};
  ASSERT_TRUE(SweepCharacterSphere(&hit, &from, &to, 1.0f, &normal, &id));
  EXPECT_EQ(id, beside);
  // The nearest edge is at x 5, z 0.5. The sphere of radius 1 touches it when the centre is sqrt(1
  // - 0.25), about 0.866, before x 5, so at about 4.134. A ray along the centre line would pass
  // the box without touching it.
  ExpectVector(hit, 5.0f - std::sqrt(0.75f), 0.0f, 0.0f, "the centre where the side touches the edge");
  ExpectVector(normal, -std::sqrt(0.75f), 0.0f, -0.5f, "from the edge towards the centre");

  const hxgl::S_VECTOR4 shortFrom{0, 0, -50, 1};
  const hxgl::S_VECTOR4 shortTo{10, 0, -50, 1};
  // The move ends with the sphere's front at 10 + 1 = 11 and the box begins at 11.5, so a gap of
  // 0.5 remains. Sweeping too far by a whole radius would report it.
  EXPECT_FALSE(SweepCharacterSphere(&hit, &shortFrom, &shortTo, 1.0f, &normal, &id));

  const hxgl::S_VECTOR4 backFrom{0, 0, -100, 1};
  const hxgl::S_VECTOR4 backTo{10, 0, -100, 1};
  ASSERT_TRUE(SweepCharacterSphere(&hit, &backFrom, &backTo, 1.0f, &normal, &id));
  // The wall behind has its face at x -1 and touches the sphere at the very start, but the move
  // leads away from it. Taking the first contact without looking at its direction would stop the
  // character where it stands.
  EXPECT_EQ(id, ahead);
  ExpectVector(hit, 4.0f, 0.0f, -100.0f, "one radius before the wall ahead");
  ASSERT_TRUE(SweepCharacterSphereNoVisitor(&hit, &backFrom, &backTo, 1.0f, &normal));
  ExpectVector(hit, 4.0f, 0.0f, -100.0f, "the same without a visitor");

  // Bad numbers are refused, not cast.
  const hxgl::S_VECTOR4 start{0, 0, 0, 1};
  const hxgl::S_VECTOR4 dir{1, 0, 0, 0};
  EXPECT_FALSE(IsCollisionHit(SphereCastCollisionWorld(&hit, &normal, &start, &dir, 10.0f, std::nanf(""),
                                                       kCharacterSweepKinds, nullptr)));
  EXPECT_FALSE(IsCollisionHit(SphereCastCollisionWorld(&hit, &normal, &start, &dir, INFINITY, 1.0f,
                                                       kCharacterSweepKinds, nullptr)));
}

TEST_F(CharacterSweepTest, AStepThroughAThinWallStopsAtTheWall) {
  struct Case {
    const char* name;
    int32_t pushType;      // the wall's class
    uint32_t moduleFlags;  // 0x80: no slide
    hxgl::S_VECTOR4 previous, position;
    float x, z;  // where the actor ends
  };
  const Case cases[] = {
      // Sphere of 50 raised by 60: it meets the face at 140 and stops 50 short.
      {"through the wall", 0, 0, {0, 0, 0, 1}, {0, 0, 300, 1}, 0.0f, 90.0f},
      // At a slant the centre stops on its way where the sphere touches the
      // face (z 90), not 50 back from where its line met the face, which
      // would leave the sphere 2.57 deep in the wall.
      {"into the wall at a slant", 0, 0, {0, 0, 0, 1}, {100, 0, 300, 1}, 30.0f, 90.0f},
      {"a wall of the class the actor passes", 1, 0, {0, 0, 0, 1}, {0, 0, 300, 1}, 0.0f, 300.0f},
      {"a wall of a class it does not pass", 2, 0, {0, 0, 0, 1}, {0, 0, 300, 1}, 0.0f, 90.0f},
      {"slide switched off", 0, kCollisionNoWallSlide, {0, 0, 0, 1}, {0, 0, 300, 1}, 0.0f, 300.0f},
      {"a step shorter than the radius", 0, 0, {0, 0, 80, 1}, {0, 0, 120, 1}, 0.0f, 120.0f},
  };
  for (const Case& c : cases) {
    // The old world is destroyed before the next one is built, as both use the program's heap and
    // the same global context. Each case then has a single wall of its own push type.
    world_.reset();
    world_ = std::make_unique<StageCollisionWorld>(&*services_);
    AddWallAcrossZ(140, 160, c.pushType);
    PushActor actor;
    Place(&actor, c.previous, c.position);
    actor.collision.flags |= c.moduleFlags;
    // With true the boundary clamp and the zone push are left out, so only the sweep can move the
    // actor.
    actor.collision.ApplyToPosition(&actor.position, true);
    ExpectVector(actor.position.Position, c.x, 0.0f, c.z, c.name);
    EXPECT_FLOAT_EQ(actor.position.Position.w, 1.0f) << c.name;
    // A stopped step hands over the way back from where the actor had gone. At the slant it went
    // to (100, 300) and stops at 30% of the way, at (30, 90), so the offset is (-70, -210).
    if (c.z != c.position.z) {
      ASSERT_EQ(actor.position.offsets.size(), 1u) << c.name;
      ExpectVector(actor.position.offsets[0], c.x - c.position.x, 0.0f, c.z - c.position.z, c.name);
    } else {
      EXPECT_TRUE(actor.position.offsets.empty()) << c.name;
    }
  }
}

TEST_F(CharacterSweepTest, SecondFlag100SweepsEvenAShortStep) {
  AddWallAcrossZ(140, 160);
  // A step of 40 ending 40 before the wall: the sphere of 50 at its end
  // reaches into the wall, which only a sweep finds.
  for (const uint32_t second : {0u, 0x100u}) {
    PushActor actor;
    Place(&actor, {0, 0, 60, 1}, {0, 0, 100, 1});
    actor.status.SetFlags(0, second);
    actor.collision.ApplyToPosition(&actor.position, true);
    // With the flag the sphere stops at 140 - 50 = 90. Without it the step of 40 is shorter than
    // the radius of 50, no sweep is made, and the actor stays at 100.
    ExpectVector(actor.position.Position, 0.0f, 0.0f, second != 0 ? 90.0f : 100.0f, "flag 0x100 or not");
    // The actor ends with this pass of the loop. Reset queues its body, which the next Place
    // removes from the world with its step, so it cannot disturb the following actor.
    actor.collision.Reset();
  }
}

TEST_F(CharacterSweepTest, APlayerRidersSphereStopsItsMountAtALowBeam) {
  // A beam from 120 up: above the mount's sweep (60), in the rider's
  // (100 above the mount, radius 30: 140).
  StageObjectParameters beam;
  beam.characterBlock = 1;
  // The mount's own sphere of 50 is centred at 60 and reaches up to 110, so it passes below the
  // beam at 120. The rider's sphere is centred at 100 + 10 + 30 = 140 and hits it.
  world_->AddBox({-200, 120, 140, 1}, {200, 300, 160, 1}, beam);
  for (const bool player : {false, true}) {
    PushActor rider;
    Wire(&rider, 0, 7, player ? 0x1 : 0);
    rider.status.radius = 30.0f;
    rider.position.Position = {0, 100, 300, 1};
    PushActor mount;
    // The rider must be known before Place, which makes and wires the mount's body. The soldier's
    // case shows that riding alone is not enough: only a player's sphere is swept as well.
    mount.status.rider = &rider;
    Place(&mount, {0, 0, 0, 1}, {0, 0, 300, 1}, 47);
    mount.collision.ApplyToPosition(&mount.position, true);
    // The rider's centre stops 30 before the face at 140.
    ExpectVector(mount.position.Position, 0.0f, 0.0f, player ? 110.0f : 300.0f, player ? "a player" : "a soldier");
    mount.collision.Reset();
  }
}

TEST_F(CharacterSweepTest, ABlockingZoneStopsTheStepAtItsEdge) {
  services_->queryStageZoneAt = [](const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to, float radius,
                                   hxgl::S_VECTOR4* out, hxgl::S_VECTOR4* normal) {
    // The zone answers only for the sweep's own radius of 50 and a target at or past z 200. The
    // point it gives is used as the centre itself, so the actor ends at 200 and not one radius
    // short. It carries the raised sweep height, which has to be taken off again.
    if (radius != 50.0f || to->z < 200.0f) return false;
    *out = hxgl::S_VECTOR4{from->x, from->y, 200.0f, 1.0f};
    *normal = hxgl::S_VECTOR4{0, 0, -1, 0};
    return true;
  };
  PushActor actor;
  Place(&actor, {0, 0, 0, 1}, {0, 0, 300, 1});
  actor.collision.ApplyToPosition(&actor.position, true);
  ExpectVector(actor.position.Position, 0.0f, 0.0f, 200.0f, "at the zone's edge, back on the ground");
  EXPECT_FALSE(actor.collision.IsStageContactFlagged()) << "the slide is no zone push";
}

TEST_F(CharacterSweepTest, TheBoundaryClampAndTheZonePushEndTheStep) {
  // The stage clamps the probe circle into x >= radius; a zone lies past
  // z 500.
  services_->stageBoundaryProbe = [](const hxgl::S_VECTOR4* probe, float radius, hxgl::S_VECTOR4* out) {
    // False means that the circle is already inside and out is not written. Otherwise x is brought
    // up to the radius, so an actor at x 10 with radius 50 ends at 50.
    if (probe->x >= radius) return false;
    *out = *probe;
    out->x = radius;
    return true;
  };
  services_->queryStageZoneAt = [](const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4* to, float, hxgl::S_VECTOR4* out,
                                   hxgl::S_VECTOR4*) {
    // The w of 7 written here is a trap: the actor must take the horizontal place from the answer
    // and keep its own w of 1.
    if (to->z < 500.0f) return false;
    *out = hxgl::S_VECTOR4{to->x, to->y, 480.0f, 7.0f};
    return true;
  };
  struct Case {
    const char* name;
    uint32_t first, second;  // Status flag words
    bool noSlide;
    hxgl::S_VECTOR4 position;
    hxgl::S_VECTOR4 expected;
    bool zonePush;
  };
  const Case cases[] = {
      {"clamped at the boundary", 0, 0, false, {10, 0, 20, 1}, {50, 0, 20, 1}, false},
      {"inside: unchanged", 0, 0, false, {100, 0, 20, 1}, {100, 0, 20, 1}, false},
      {"a player with 0x2000 is not clamped", 0x1, 0x2000, false, {10, 0, 20, 1}, {10, 0, 20, 1}, false},
      {"0x2000 without a player is", 0, 0x2000, false, {10, 0, 20, 1}, {50, 0, 20, 1}, false},
      {"no-slide skips both steps", 0, 0, true, {10, 0, 520, 1}, {10, 0, 520, 1}, false},
      {"pushed out of the zone, w kept", 0, 0, false, {100, 0, 520, 1}, {100, 0, 480, 1}, true},
  };
  for (const Case& c : cases) {
    PushActor actor;
    // A short step: no sweep, only the two stage steps.
    hxgl::S_VECTOR4 previous = c.position;
    // A step of 10 is below the radius of 50, so no sweep takes part and a changed position must
    // come from the boundary or the zone step.
    previous.z -= 10.0f;
    Place(&actor, previous, c.position, 5, c.first);
    actor.status.SetFlags(0, c.second);
    actor.collision.ApplyToPosition(&actor.position, c.noSlide);
    ExpectVector(actor.position.Position, c.expected.x, c.expected.y, c.expected.z, c.name);
    EXPECT_FLOAT_EQ(actor.position.Position.w, 1.0f) << c.name;
    // The zone push marks the contact, and the clamp at the boundary does not. Later code can tell
    // the two apart only by this flag.
    EXPECT_EQ(actor.collision.IsStageContactFlagged(), c.zonePush) << c.name;
    actor.collision.Reset();
  }
}

TEST_F(CharacterSweepTest, AWallContactGivesAPlayerPadFeedbackAndReportsRidersAndDrivers) {
  struct Case {
    const char* name;
    int32_t kind;
    uint32_t first;
    uint8_t seen;
    uint32_t modeFlags;
    bool carried, carriedPlayer;
    std::vector<std::vector<int32_t>> pad, walls;
  };
  // Pad feedback needs a player and seen bit 1; flag 0x1 goes to side 0 and flag 0x2 to side 1.
  // Wall reports name the carried actor, 7, and not the mount, 20. Seen 0xb on a mount gives
  // contacts 0 and 1, and 0xd on a machine gives 0 and 2. A mount reports only for a player, a
  // machine for any driver.
  const Case cases[] = {
      {"player 1 at a wall", 0, 0x1, 0x1, 0, false, false, {{0, 1, 16, 0}}, {}},
      {"player 2 at a wall", 0, 0x2, 0x1, 0, false, false, {{1, 1, 16, 0}}, {}},
      {"no wall this frame", 0, 0x1, 0x2, 0, false, false, {}, {}},
      {"pad feedback off by game mode 2", 0, 0x1, 0x1, 0x2, false, false, {}, {}},
      {"not a player", 5, 0, 0x1, 0, false, false, {}, {}},
      {"a mount carrying a player", 47, 0, 0xb, 0, true, true, {}, {{7, 0}, {7, 1}}},
      {"a mount carrying a soldier", 47, 0, 0xb, 0, true, false, {}, {}},
      {"a mount with only bit 1", 47, 0, 0x2, 0, true, true, {}, {}},
      {"a machine's driver", 44, 0, 0xd, 0, true, false, {}, {{7, 0}, {7, 2}}},
      {"a machine without one", 44, 0, 0xd, 0, false, false, {}, {}},
  };
  for (const Case& c : cases) {
    Calls() = {};
    GetGameModeState()->flagsA.store(c.modeFlags);
    PushActor carried;
    Wire(&carried, 0, 7, c.carriedPlayer ? 0x1 : 0);
    PushActor actor;
    Wire(&actor, c.kind, 20, c.first);
    actor.status.rider = c.carried ? &carried : nullptr;
    // The seen bits are written directly, so the test needs no real contact. CheckContacts reads
    // only what the stage pushes would have left there during the frame.
    actor.collision.stageSeen = c.seen;
    actor.collision.CheckContacts();
    EXPECT_EQ(Calls().pad, c.pad) << c.name;
    EXPECT_EQ(Calls().walls, c.walls) << c.name;
  }
  GetGameModeState()->flagsA.store(0);
}

// --- Poly segment capsules -------------------------------------------------

// A damage box row: pair 0 from (0, 0, 0) to (0, 0, 100), pair 1 from
// (10, 20, 0) to (10, 20, 50); segment j's type byte names the pair (0, 1)
// or makes no body (2).
struct SegmentRow {
  uint8_t bytes[kDamageBoxRowBytes] = {};
  SegmentRow() {
    // Each pair is six 16-bit numbers: x, y, z of the start, then of the end. They are copied as
    // bytes because the row is a byte array and need not be aligned for 16-bit access.
    const int16_t pairs[12] = {0, 0, 0, 0, 0, 100, 10, 20, 0, 10, 20, 50};
    std::memcpy(bytes, pairs, sizeof pairs);
    bytes[kDamageBoxModeByte] = 3;  // no scaling along an axis
    // The type bytes stand three apart. Every segment is first switched off, so a test turns on
    // just those it names; left at zero, they would all use pair 0.
    for (int32_t j = 0; j < kPolySegmentCount; ++j) bytes[kDamageBoxPairIndexByte + 3 * j] = 2;
  }
};

SegmentRow& TestSegmentRow() {
  // Static because the row service captures nothing and hands out a pointer into it. As the row
  // outlives a test, each user first puts it back to its starting state.
  static SegmentRow row;
  return row;
}

using PolyActor = BodyActor<CActModuleCollisionPoly>;

TEST_F(CollisionModuleWorldTest, PolySegmentsGetCapsulePairsOnceAndLoseThemOnRebuild) {
  ScopedServices<&GetActorServices, &InstallActorServices> services;
  services->damageBoxRow = [](int32_t id) -> const uint8_t* { return id == 3 ? TestSegmentRow().bytes : nullptr; };
  TestSegmentRow() = SegmentRow{};
  TestSegmentRow().bytes[kDamageBoxPairIndexByte + 0] = 0;      // segment 0: pair 0
  TestSegmentRow().bytes[kDamageBoxPairIndexByte + 3 * 4] = 1;  // segment 4: pair 1
  PolyActor shot;
  Wire(&shot, 110, 300);
  shot.status.radius = 8.0f;
  shot.collision.Setup();
  shot.collision.segmentTableIndex = 3;
  shot.position.Position = {1000, 50, 2000, 1};
  shot.position.Rotation.y = hxgl::kPi / 2.0f;  // facing +x

  shot.collision.ClearContacts();
  EXPECT_NE(shot.collision.flags & kPolyBodiesBuilt, 0u);
  for (int32_t j = 0; j < kPolySegmentCount; ++j) {
    // Segment j owns the slots 2j and 2j + 1, so both are filled or both are empty. Here these are
    // slots 0 and 1, and 8 and 9.
    const bool wanted = j == 0 || j == 4;
    EXPECT_EQ(shot.collision.ids[2 * j] >= 0, wanted) << j;
    EXPECT_EQ(shot.collision.ids[2 * j + 1] >= 0, wanted) << j;
  }
  // Segment 0 runs from the shot's position 100 along its facing.
  ExpectVector(shot.collision.prevStart[0], 1000, 50, 2000, "segment 0 start");
  ExpectVector(shot.collision.prevEnd[0], 1100, 50, 2000, "segment 0 end");
  // Pair 1 starts at (10, 20, 0) in the shot's own frame. The quarter turn carries x 10 to z -10,
  // giving (1000, 50 + 20, 2000 - 10).
  ExpectVector(shot.collision.prevStart[4], 1000, 70, 1990, "segment 4 start, turned");
  const int32_t a = shot.collision.ids[0];
  const int32_t b = shot.collision.ids[1];
  EXPECT_NE(a, b) << "one capsule each way";
  // The capsule is centred halfway between the end points at x 1000 and 1100. Its mask is the
  // segments' own constant and does not come from the class table.
  ExpectVector(ObjectCentre(a), 1050, 50, 2000, "capsule centre");
  EXPECT_EQ(GetCollisionOwnerById(a), 300u);
  EXPECT_EQ(GetCollisionExcludeMask(a), kSegmentBodyExcludeMask);
  hxgl::S_VECTOR4 size{};
  GetCollisionShapeSize(a, &size);
  EXPECT_FLOAT_EQ(size.x, 8.0f) << "the owner's hit radius";

  // Built once: the next frame only moves the end points.
  shot.position.Position.x += 30.0f;
  shot.collision.ClearContacts();
  // The same ids after a second step show that the built mark is respected. Without it each frame
  // would add another pair of capsules for every segment.
  EXPECT_EQ(shot.collision.ids[0], a);
  EXPECT_EQ(shot.collision.ids[1], b);
  ExpectVector(shot.collision.prevStart[0], 1030, 50, 2000, "moved start");

  shot.collision.Rebuild();
  for (int32_t id : shot.collision.ids) EXPECT_EQ(id, -1);
  // The mark has to be cleared together with the ids. Left set, the next step would take the
  // missing capsules for built and the shot would have none.
  EXPECT_EQ(shot.collision.flags & kPolyBodiesBuilt, 0u);
  const std::vector<int32_t> released = QueuedReleases();
  // Two segments with two capsules each make four releases; the empty slots add nothing to the
  // list.
  EXPECT_EQ(released.size(), 4u);

  // A scale of zero builds nothing (and still marks the set built).
  PolyActor flat;
  Wire(&flat, 110, 301);
  flat.collision.Setup();
  flat.collision.segmentTableIndex = 3;
  flat.collision.scale = 0.0f;
  flat.collision.ClearContacts();
  for (int32_t id : flat.collision.ids) EXPECT_EQ(id, -1);
  // Without a row nothing is touched.
  PolyActor lost;
  Wire(&lost, 110, 302);
  lost.collision.segmentTableIndex = 9;
  lost.collision.ClearContacts();
  // With no row for index 9 the step ends before the built mark is set, unlike the case of zero
  // scale above.
  EXPECT_EQ(lost.collision.flags, 0u);
}

TEST_F(CollisionModuleWorldTest, ASegmentBodyRefusesBadInput) {
  ShapeStatus owner;
  owner.index = 4;
  const hxgl::S_VECTOR4 a{0, 0, 0, 1};
  const hxgl::S_VECTOR4 nan{std::nanf(""), 0, 0, 1};
  // Starts at 0, a possible id, so a refusal that left it unwritten would be noticed.
  int32_t out = 0;
  // A refusal is told by a number above 1023, in both the result and the out value, and not by -1
  // as elsewhere. A test for a negative id alone would take the failure for a body.
  EXPECT_GT(CreateSegmentBody(&a, &owner, &nan, &out), 1023);
  EXPECT_GT(out, 1023);
  EXPECT_GT(CreateSegmentBody(&a, nullptr, &a, &out), 1023);
  // An end point at infinity (its axis would be NaN) and a radius that is
  // no number or below zero make no body either.
  const hxgl::S_VECTOR4 far{std::numeric_limits<float>::infinity(), 0, 0, 1};
  EXPECT_GT(CreateSegmentBody(&a, &owner, &far, &out), 1023);
  EXPECT_GT(CreateSegmentBody(&far, &owner, &a, &out), 1023);
  for (const float radius : {std::nanf(""), -5.0f, std::numeric_limits<float>::infinity()}) {
    owner.radius = radius;
    EXPECT_GT(CreateSegmentBody(&a, &owner, &a, &out), 1023) << radius;
    EXPECT_GT(out, 1023) << radius;
  }
  // The loop left the radius at infinity, which would make the valid call below fail as well.
  owner.radius = 50.0f;
  // A segment of no length is a sphere about its point.
  const int32_t id = CreateSegmentBody(&a, &owner, &a, &out);
  // Start and end are the same point, so there is no direction to normalise. This must be handled
  // apart and not refused like the NaN and infinite points.
  ASSERT_GE(id, 0);
  EXPECT_EQ(out, id);
  ExpectVector(ObjectCentre(id), 0, 0, 0, "centre");
}

}  // namespace
