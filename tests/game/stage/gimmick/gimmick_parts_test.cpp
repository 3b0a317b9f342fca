/*
 * Checks what gimmicks do with the parts of a stage object: making and releasing collision,
 * showing and hiding, effects, culling, camera shakes and debris. The fixture supplies the parts,
 * their definitions and the shapes, which tests change before calling the code. W() stands for the
 * surrounding world: tests set its cameras and visibility, then read back the shakes and effects
 * it recorded. Functions taking a gimmick reach the parts through its attached owner, while others
 * take a part directly. Tests also compare live collision objects, so that a failed or repeated
 * call leaves nothing behind.
 */
#include "game/stage/gimmick/gimmick_parts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/collision/collision_object.h"
#include "engine/core/frame_timer.h"
#include "engine/physics/rigid/phys_entity.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/collision/physics_body_table.h"
#include "game/stage/gimmick/gimmick_debris.h"
#include "tests/support/gimmick_fixture.h"

namespace {

using hxgl::S_VECTOR4;

class GimmickPartsTest : public GimmickFixture {
 protected:
  // The base fixture is set up first, then the gimmick is attached to its owner. Without an owner
  // the part functions return false.
  void SetUp() override {
    GimmickFixture::SetUp();
    gimmick_.Attach(&owner_);
  }
  CGimmickBasic gimmick_;
};

TEST_F(GimmickPartsTest, CollisionMaskFollowsOptionAndKind) {
  struct Case {
    int8_t option;
    int32_t kind;
    uint32_t mask;
  };
  // The stage's exclude mask of collision group 3: 0xFFE.
  const Case cases[] = {{0, 2, 0xFFE}, {1, 2, 0xFEE}, {-1, 2, 0xFFE}, {0, 1, 0xFDE}, {5, 1, 0xFCE}};
  for (const Case& c : cases) {
    StageObjectPart& p = parts_[0];
    // Creation does nothing for a part that already has its collision, so the old one must go
    // before a new option or kind can take effect.
    ReleasePartCollision(&p);
    partDefinitions_[0].collisionOption = c.option;
    p.collisionKind = c.kind;
    ASSERT_TRUE(CreatePartCollision(&p));
    const int32_t id = p.collisionIds[0];
    EXPECT_EQ(GetCollisionExcludeMask(id), c.mask) << int(c.option) << " " << c.kind;
    EXPECT_EQ(GetCollisionOwnerById(id), 40u) << "the part's object id";
    EXPECT_EQ(GetCollisionObject(id)->GetFlags(), 1u << 3) << "registered as the part's group";
    ASSERT_NE(GetPhysicsBody(id), nullptr);
    // Kind 1 makes a static body, kind 2 one that can move.
    EXPECT_EQ(GetPhysicsBody(id)->IsStatic(), c.kind == 1);
  }
}

TEST_F(GimmickPartsTest, CreatedCollisionIsPlacedAtLocalOffsetTimesWorld) {
  StageObjectPart& p = parts_[1];  // world translation x = 100
  partDefinitions_[1].material = 11;
  p.collisionKind = 2;
  ASSERT_TRUE(CreatePartCollision(&p));
  ASSERT_NE(p.collisionIds[0], -1);
  ASSERT_NE(p.collisionIds[1], -1);
  const int32_t first = p.collisionIds[0];
  hxgl::S_MATRIX44 world;
  GetCollisionTransform(first, &world);
  // The first shape's offset of 1, 2, 3 is added to the part's x of 100.
  EXPECT_FLOAT_EQ(world.m[3][0], 101.0f);
  EXPECT_FLOAT_EQ(world.m[3][1], 2.0f);
  EXPECT_FLOAT_EQ(world.m[3][2], 3.0f);
  const hxgl::CPhysEntity* body = GetPhysicsBody(first);
  ASSERT_NE(body, nullptr);
  EXPECT_FLOAT_EQ(body->GetBodyPosition().x, 101.0f) << "the body follows its object";
  // The mass follows from the shape and a density of 0.0007, so it is compared with the same
  // calculation, not with a fixed number.
  EXPECT_FLOAT_EQ(GetPhysicsBodyMass(first), ComputeShapeMass(GetCollisionObject(first), 0.0007f));
  EXPECT_FLOAT_EQ(body->friction, 0.9f);
  EXPECT_FLOAT_EQ(body->restitution, 0.2f);
  // A second call makes nothing new.
  const int32_t made = LiveObjects();
  // One object for each of the part's two shapes.
  EXPECT_EQ(made, 2);
  EXPECT_TRUE(CreatePartCollision(&p));
  EXPECT_EQ(LiveObjects(), made);
}

TEST_F(GimmickPartsTest, FailedCreationReleasesWhatWasMade) {
  StageObjectPart& p = parts_[0];
  // Room for the first shape's object alone.
  FillCollisionIds(1);
  const int32_t before = LiveObjects();
  // The first shape gets the last free id and the second finds none. The first must then be
  // undone, or the part would be left with half its collision.
  EXPECT_FALSE(CreatePartCollision(&p));
  for (int32_t k = 0; k < kSlots; ++k) EXPECT_EQ(p.collisionIds[k], -1);
  EXPECT_EQ(LiveObjects(), before);
  EXPECT_EQ(QueuedReleases(), 1u);

  shapes_[1].templateKind = 2;
  EXPECT_FALSE(CreatePartCollision(&p));
  EXPECT_EQ(LiveObjects(), before);
  shapes_[1].templateKind = 1;
  shapes_[1].shapeTemplate = nullptr;
  EXPECT_FALSE(CreatePartCollision(&p));
  EXPECT_EQ(LiveObjects(), before);
}

TEST_F(GimmickPartsTest, MoreShapesThanTheCollisionSlotsAreRefused) {
  StagePartShape many[kSlots + 1];
  for (StagePartShape& shape : many) shape = StagePartShape{shapeTemplate_, 1, {0.0f, 0.0f, 0.0f, 1.0f}};
  collision_.shapes = many;
  collision_.shapeCount = kSlots + 1;
  // One shape too many refuses the whole part; the shapes that would have fitted are not made
  // either.
  EXPECT_FALSE(CreatePartCollision(&parts_[0]));
  for (int32_t k = 0; k < kSlots; ++k) EXPECT_EQ(parts_[0].collisionIds[k], -1);
  EXPECT_EQ(LiveObjects(), 0);
  // Every slot the part has is used: no limit of its own.
  collision_.shapeCount = kSlots;
  EXPECT_TRUE(CreatePartCollision(&parts_[0]));
  EXPECT_EQ(LiveObjects(), kSlots);
  // The release returns how many objects it let go.
  EXPECT_EQ(ReleasePartCollision(&parts_[0]), kSlots);

  // A part without slots takes no shape, but one without shapes is fine.
  StageObjectPart bare = parts_[1];
  bare.collisionIds = nullptr;
  bare.collisionLocal = nullptr;
  bare.collisionSlots = 0;
  // collision_ still lists kSlots shapes here, and a part without slots has nowhere to keep their
  // ids.
  EXPECT_FALSE(CreatePartCollision(&bare));
  EXPECT_EQ(ReleasePartCollision(&bare), 0);
  collision_.shapeCount = 0;
  EXPECT_TRUE(CreatePartCollision(&bare));
}

TEST_F(GimmickPartsTest, NoCollisionFlagCreatesNothingButSucceeds) {
  parts_[0].flags |= kStagePartNoCollision;
  // True means that nothing failed, not that collision exists. A caller that needs an object must
  // look at the ids.
  EXPECT_TRUE(CreatePartCollision(&parts_[0]));
  EXPECT_EQ(LiveObjects(), 0);
}

TEST_F(GimmickPartsTest, ShowHideAndCollisionSwitch) {
  EXPECT_TRUE(HideGimmickPart(&gimmick_, kGimmickAllParts, true));
  for (const StageObjectPart& p : parts_) {
    EXPECT_EQ(p.flags & (kStagePartHidden | kStagePartNoCollision), kStagePartHidden | kStagePartNoCollision);
  }
  // Showing clears both flags and makes the collision again, for part 1 alone; part 0 stays hidden
  // without any.
  EXPECT_TRUE(ShowGimmickPart(&gimmick_, 1));
  EXPECT_EQ(parts_[1].flags & (kStagePartHidden | kStagePartNoCollision), 0u);
  EXPECT_NE(parts_[1].collisionIds[0], -1);
  EXPECT_EQ(parts_[0].collisionIds[0], -1);

  EXPECT_TRUE(SetGimmickPartCollision(&gimmick_, 1, false));
  EXPECT_NE(parts_[1].flags & kStagePartNoCollision, 0u);
  // Switching collision off releases the object as well as setting the flag, so switching it on
  // has to create it anew.
  EXPECT_EQ(parts_[1].collisionIds[0], -1);
  EXPECT_EQ(parts_[1].flags & kStagePartHidden, 0u) << "collision off keeps the part drawn";
  EXPECT_TRUE(SetGimmickPartCollision(&gimmick_, 1, true));
  EXPECT_NE(parts_[1].collisionIds[0], -1);
}

TEST_F(GimmickPartsTest, InvalidPartIndexOrNoOwnerChangesNothing) {
  // The list starts at -2 because -1 is a usable part argument, as the culling tests show. kParts
  // is the first index past the end.
  for (int32_t part : {-2, kParts, 1000}) {
    EXPECT_FALSE(ShowGimmickPart(&gimmick_, part));
    EXPECT_FALSE(HideGimmickPart(&gimmick_, part, false));
    EXPECT_FALSE(SetGimmickPartCollision(&gimmick_, part, true));
    EXPECT_FALSE(StartGimmickEffect(&gimmick_, part, false, -1));
    EXPECT_FALSE(StopGimmickEffect(&gimmick_, -1, part));
  }
  CGimmickBasic ownerless;
  EXPECT_FALSE(ShowGimmickPart(&ownerless, 0));
  EXPECT_FALSE(HideGimmickPart(&ownerless, -1, false));
  // With no owner there is nothing to see, so the answer is culled even for a huge distance.
  EXPECT_TRUE(IsGimmickCulled(&ownerless, 1.0e9f, -1));
  EXPECT_EQ(LiveObjects(), 0);
  EXPECT_TRUE(W().shakes.empty());
  for (const StageObjectPart& p : parts_) EXPECT_EQ(p.flags, 0u);
}

TEST_F(GimmickPartsTest, QuietHidingThrowsNoDebrisAndDoesNotShake) {
  // The definition allows debris, so the quiet argument alone holds it back.
  partDefinitions_[0].debrisFlags = 1;
  EXPECT_TRUE(HideGimmickPart(&gimmick_, 0, true));
  EXPECT_TRUE(W().shakes.empty());
  for (const GimmickDebrisRecord& r : GetGimmickDebrisTable().records) EXPECT_TRUE(r.IsFree());
}

TEST_F(GimmickPartsTest, LoudHidingThrowsDebrisOnceAndShakesEachTime) {
  partDefinitions_[0].debrisFlags = 1;
  // 1500 from part 0 gives strength 0.5. The shake test has 0.75 at 750, and both fit 1 - distance
  // / 3000.
  W().cameras[0] = S_VECTOR4{0.0f, 0.0f, 1500.0f, 1.0f};
  EXPECT_TRUE(HideGimmickPart(&gimmick_, 0, false));
  // The part is already hidden by now: the second call shakes again but must not throw the debris
  // twice.
  EXPECT_TRUE(HideGimmickPart(&gimmick_, 0, false));
  int32_t used = 0;
  for (const GimmickDebrisRecord& r : GetGimmickDebrisTable().records) used += !r.IsFree();
  EXPECT_EQ(used, 1);
  ASSERT_EQ(W().shakes.size(), 2u);
  EXPECT_EQ(W().shakes[0].kind, kGimmickShakeImpact);
  EXPECT_EQ(W().shakes[0].frames, 60);
  EXPECT_FLOAT_EQ(W().shakes[0].strength, 0.5f);
}

TEST_F(GimmickPartsTest, EffectsStartOnlyInFreeSlotsTheDefinitionHas) {
  StageObjectPart& p = parts_[2];
  EXPECT_TRUE(StartPartEffect(&p, 0, true, nullptr, nullptr));
  EXPECT_FALSE(StartPartEffect(&p, 0, true, nullptr, nullptr)) << "slot busy";
  EXPECT_FALSE(StartPartEffect(&p, 2, false, nullptr, nullptr)) << "the definition has 2 slots";
  EXPECT_FALSE(StartPartEffect(&p, -1, false, nullptr, nullptr));
  ASSERT_EQ(W().effectOwners.size(), 1u);
  // With the flag true the effect is tied to the part's object id, 42 for part 2; with false the
  // recorded owner is -1.
  EXPECT_EQ(W().effectOwners[0], 42);
  // Slot 0 is still busy, so this fills slot 1 alone and still succeeds. That makes the two
  // handles stopped below.
  EXPECT_TRUE(StartPartEffects(&p, false));
  EXPECT_EQ(W().effectOwners.back(), -1);
  EXPECT_TRUE(StopPartEffects(&p));
  EXPECT_EQ(W().stoppedHandles.size(), 2u);
  EXPECT_FALSE(StopPartEffect(&p, 0));
  for (uint8_t slot : p.effectSlots) EXPECT_EQ(slot, kStagePartNoEffect);

  EXPECT_TRUE(StartGimmickEffect(&gimmick_, kGimmickAllParts, false, 1));
  // Two effects were started before, and slot 1 now starts once on each of the three parts.
  EXPECT_EQ(W().startedEffects.size(), 2u + 3u);
  // The slot comes before the part here, while StartGimmickEffect takes the part first and the
  // slot last.
  EXPECT_TRUE(StopGimmickEffect(&gimmick_, kGimmickAllSlots, kGimmickAllParts));
  for (const StageObjectPart& q : parts_) EXPECT_EQ(q.effectSlots[1], kStagePartNoEffect);
}

TEST_F(GimmickPartsTest, CullingByVisibilityBitsAndDistance) {
  // Part 0 at the origin, radius 10: threshold 5 + min(max, 1000).
  W().cameras[0] = S_VECTOR4{0.0f, 0.0f, 1004.0f, 1.0f};
  // The huge limit is cut to 1000, so the threshold is 1005 and a camera at 1004 still sees the
  // part. A limit of 998 gives 1003, which culls it.
  EXPECT_FALSE(IsGimmickCulled(&gimmick_, 3.0e38f, 0));
  EXPECT_TRUE(IsGimmickCulled(&gimmick_, 998.0f, 0));
  W().cameras[0] = S_VECTOR4{0.0f, 0.0f, 1006.0f, 1.0f};
  EXPECT_TRUE(IsGimmickCulled(&gimmick_, 3.0e38f, 0));
  // Neither the camera nor the limit changes, so demo6 alone keeps the part from being culled at
  // 1006.
  W().demo6 = true;
  EXPECT_FALSE(IsGimmickCulled(&gimmick_, 3.0e38f, 0));
  W().demo6 = false;
  // The camera sits on the part, so distance cannot be what culls it.
  W().cameras[0] = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  W().visible[0] = false;
  EXPECT_TRUE(IsGimmickCulled(&gimmick_, 3.0e38f, -1)) << "no camera has the bit";
}

TEST_F(GimmickPartsTest, SecondCameraCountsOnlyInSplitView) {
  W().visible[0] = false;
  // Camera 0 fails on both distance and visibility while camera 1 passes both, which leaves
  // secondCamera to decide.
  W().cameras[0] = S_VECTOR4{50000.0f, 0.0f, 0.0f, 1.0f};
  W().visible[1] = true;
  W().cameras[1] = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  W().secondCamera = false;
  EXPECT_TRUE(IsGimmickCulled(&gimmick_, 3.0e38f, -1));
  W().secondCamera = true;
  EXPECT_FALSE(IsGimmickCulled(&gimmick_, 3.0e38f, -1));
}

// Parts at x = 0, 100, 200, ...: a camera counts when nearer than the
// distance to a shown part's centre; camera 1 only while it sees the stage.
TEST_F(GimmickPartsTest, ACameraIsNearWhenItIsWithinTheDistanceOfAShownPart) {
  W().cameras[0] = S_VECTOR4{100.0f, 0.0f, 60.0f, 1.0f};  // 60 from part 1
  EXPECT_TRUE(IsCameraNearParts(&owner_, 61.0f));
  EXPECT_FALSE(IsCameraNearParts(&owner_, 60.0f)) << "nearer than, not as near as";
  parts_[1].flags |= kStagePartHidden;
  // With part 1 hidden the nearest shown part is 100 away along x and 60 along z, about 116.6 and
  // so beyond 61.
  EXPECT_FALSE(IsCameraNearParts(&owner_, 61.0f)) << "a hidden part is not seen";
  W().cameras[0] = S_VECTOR4{50000.0f, 0.0f, 0.0f, 1.0f};
  W().cameras[1] = S_VECTOR4{0.0f, 0.0f, 30.0f, 1.0f};  // 30 from part 0
  W().secondCamera = false;
  EXPECT_FALSE(IsCameraNearParts(&owner_, 40.0f)) << "camera 1 outside split view";
  W().secondCamera = true;
  EXPECT_TRUE(IsCameraNearParts(&owner_, 40.0f));
  EXPECT_FALSE(IsCameraNearParts(nullptr, 1.0e9f));
  StageObjectRecord bare;
  EXPECT_FALSE(IsCameraNearParts(&bare, 1.0e9f)) << "no parts";
}

TEST_F(GimmickPartsTest, GatedEffectsSleepWhileCulled) {
  GimmickEffectGate gate;
  // Static so that the lambda can count without a capture, and set to 0 because a static keeps its
  // value if the test runs again.
  static int32_t starts;
  starts = 0;
  auto start = [](CGimmickBasic* g) {
    ++starts;
    StartGimmickEffect(g, 0, false, 0);
  };
  W().visible[0] = false;
  StepGimmickEffectGate(&gimmick_, &gate, start);
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(gate.suspended, 1);
  W().visible[0] = true;
  StepGimmickEffectGate(&gimmick_, &gate, start);
  // A second visible step must not start the effect again: the gate acts when it leaves the
  // suspended state, not on every step.
  StepGimmickEffectGate(&gimmick_, &gate, start);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(gate.suspended, 0);
  EXPECT_NE(parts_[0].effectSlots[0], kStagePartNoEffect);
  W().visible[0] = false;
  StepGimmickEffectGate(&gimmick_, &gate, start);
  EXPECT_EQ(gate.suspended, 1);
  // Becoming culled stops the running effect and frees its slot, so that a later start finds it
  // free.
  EXPECT_EQ(parts_[0].effectSlots[0], kStagePartNoEffect);
}

TEST_F(GimmickPartsTest, ShakeStrengthFallsWithDistanceAndFarShakesAreDropped) {
  const S_VECTOR4 near{0.0f, 0.0f, 750.0f, 1.0f};
  EXPECT_TRUE(ShakeCameraAt(&near, kGimmickShakeRumble, 2.0f));
  ASSERT_EQ(W().shakes.size(), 1u);
  EXPECT_EQ(W().shakes[0].kind, 5);
  EXPECT_EQ(W().shakes[0].frames, 120);
  EXPECT_FLOAT_EQ(W().shakes[0].strength, 0.75f);
  const S_VECTOR4 far{0.0f, 0.0f, 4000.0f, 1.0f};
  // A shake too far away is dropped but still returns true, so the result does not tell whether a
  // shake was queued.
  EXPECT_TRUE(ShakeCameraAt(&far, kGimmickShakeImpact, 1.0f));
  EXPECT_EQ(W().shakes.size(), 1u);
  const S_VECTOR4 lost{std::nanf(""), 0.0f, 0.0f, 1.0f};
  EXPECT_TRUE(ShakeCameraAt(&lost, kGimmickShakeImpact, 1.0f));
  EXPECT_EQ(W().shakes.size(), 1u) << "a position that is no number";
  for (const float seconds : {std::nanf(""), -1.0f}) {
    EXPECT_TRUE(ShakeCameraAt(&near, kGimmickShakeImpact, seconds));
    EXPECT_EQ(W().shakes.size(), 1u) << seconds << " s";
  }
  // At 60 frames a second this is 6e31 frames, far more than an integer holds, so the count must
  // be limited before it is converted.
  EXPECT_TRUE(ShakeCameraAt(&near, kGimmickShakeImpact, 1.0e30f));
  ASSERT_EQ(W().shakes.size(), 2u);
  EXPECT_GT(W().shakes[1].frames, 0) << "a very long shake stays a count of frames";
  W().cameraExists[0] = false;
  EXPECT_TRUE(ShakeCameraAt(&near, kGimmickShakeImpact, 1.0f));
  EXPECT_EQ(W().shakes.size(), 2u);
}

// --- debris ---

TEST_F(GimmickPartsTest, DebrisBoxesHaveMinimumExtentsAndThePartsPush) {
  partDefinitions_[1].debrisFlags = 1;
  partDefinitions_[1].material = 4;
  partDefinitions_[1].debrisClass = 3;
  // The part's push, which the debris bodies must take over as a force.
  parts_[1].impulse = S_VECTOR4{0.0f, 5.0f, 0.0f, 0.0f};
  const int32_t index = SpawnPartDebris(&parts_[1]);
  ASSERT_EQ(index, 0);
  const GimmickDebrisRecord& record = GetGimmickDebrisTable().records[0];
  EXPECT_EQ(record.serial, 0u);
  EXPECT_EQ(record.debrisClass, 3);
  ASSERT_EQ(record.bodyCount, 2);
  const int32_t id = record.bodies[0].body;
  hxgl::S_VECTOR4 half{};
  GetCollisionShapeSize(id, &half);
  EXPECT_FLOAT_EQ(half.x, 5.0f);
  EXPECT_FLOAT_EQ(half.y, 10.0f);
  EXPECT_FLOAT_EQ(half.z, 15.0f);
  const hxgl::CPhysEntity* body = GetPhysicsBody(id);
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->IsAwakeDynamic());
  // 4081 is 0xFF1: of the lowest twelve bits, 1 to 3 are clear.
  EXPECT_EQ(GetCollisionExcludeMask(id), 4081u) << "the stage's mask of collision group 5";
  const float mass = GetPhysicsBodyMass(id);
  EXPECT_FLOAT_EQ(mass, ComputeShapeMass(GetCollisionObject(id), 0.003f));
  EXPECT_FLOAT_EQ(body->friction, 0.9f);
  EXPECT_FLOAT_EQ(body->restitution, 0.1f);
  // Over one frame of 1 / fps seconds, a force of 5 * mass * fps changes the speed by 5, whatever
  // the mass.
  EXPECT_FLOAT_EQ(body->motion->force.y, 5.0f * mass * GetBaseFramesPerSecondF());
  EXPECT_FLOAT_EQ(record.bodies[1].offset.y, 10.0f);
  // Spawning again takes the next record and serial; the first piece of debris stays in use.
  EXPECT_EQ(SpawnPartDebris(&parts_[1]), 1);
  EXPECT_EQ(GetGimmickDebrisTable().records[1].serial, 1u);
}

TEST_F(GimmickPartsTest, FullDebrisTableThrowsNothingButThePartIsHidden) {
  partDefinitions_[0].debrisFlags = 1;
  // Spawning does not look at whether the part has already thrown debris, so one part can fill the
  // whole table.
  for (int32_t i = 0; i < kGimmickDebrisRecords; ++i) ASSERT_EQ(SpawnPartDebris(&parts_[0]), i);
  const int32_t bodies = LiveObjects();
  HidePart(&parts_[0], false);
  EXPECT_EQ(LiveObjects(), bodies);
  EXPECT_NE(parts_[0].flags & kStagePartHidden, 0u);
  // Record 4 is now the only free one, so the next debris has to land there.
  FreeGimmickDebris(4);
  EXPECT_EQ(SpawnPartDebris(&parts_[0]), 4);
}

TEST_F(GimmickPartsTest, DebrisWithoutBodiesFreesItsRecordAndSerialsWrap) {
  partDefinitions_[0].debrisFlags = 0;
  EXPECT_EQ(SpawnPartDebris(&parts_[0]), -1);
  partDefinitions_[0].debrisFlags = 1;
  // The largest 16-bit serial: it is still handed out, and the one after it wraps to 0. A record
  // with serial 0xFFFF counts as in use.
  GetGimmickDebrisTable().nextSerial = 0xFFFF;
  ASSERT_EQ(SpawnPartDebris(&parts_[0]), 0);
  EXPECT_EQ(GetGimmickDebrisTable().records[0].serial, 0xFFFFu);
  EXPECT_FALSE(GetGimmickDebrisTable().records[0].IsFree());
  EXPECT_EQ(GetGimmickDebrisTable().nextSerial, 0u);

  // No body can be made: the record is given back.
  FreeGimmickDebris(0);
  // No collision id is left, so the record taken for the debris would have no bodies. It must be
  // freed again, or it would fill a place in the table for nothing.
  FillCollisionIds(0);
  EXPECT_EQ(SpawnPartDebris(&parts_[0]), -1);
  EXPECT_TRUE(GetGimmickDebrisTable().records[0].IsFree());
}

}  // namespace
