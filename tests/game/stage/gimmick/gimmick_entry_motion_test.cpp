#include "game/stage/gimmick/gimmick_entry_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix_product.h"
#include "engine/core/math/quaternion.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/stage/gimmick/gimmick_parts.h"
#include "tests/support/gimmick_fixture.h"

namespace {

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

// The engine's sine and cosine are approximations: a quarter turn is exact
// to about 1e-5.
constexpr float kTurnNear = 1e-4f;
constexpr float kNear = 1e-3f;

// A quarter turn about y: local +x goes to world -z.
S_VECTOR4 QuarterTurnY() {
  S_VECTOR4 q;
  const S_VECTOR4 axis{0.0f, 1.0f, 0.0f, 0.0f};
  hxgl::QuatFromAxisAngle(&q, &axis, hxgl::kPi * 0.5f);
  return q;
}

// The sounds the fake sound service knows: which handles still play, and
// which were stopped.
struct SoundWorld {
  std::set<int32_t> playing;
  std::vector<int32_t> stopped;
  static SoundWorld*& Current() {
    static SoundWorld* current = nullptr;
    return current;
  }
};

class EntryMotionTest : public GimmickFixture {
 protected:
  void SetUp() override {
    GimmickFixture::SetUp();
    SoundWorld::Current() = &sounds_;
    services_->isSoundPlaying = [](int32_t h) { return SoundWorld::Current()->playing.count(h) != 0; };
    services_->stopSound = [](int32_t h) {
      SoundWorld::Current()->stopped.push_back(h);
      SoundWorld::Current()->playing.erase(h);
    };
    placements_[0].position = S_VECTOR4{10.0f, 0.0f, 0.0f, 1.0f};
    placements_[1].position = S_VECTOR4{0.0f, 5.0f, 0.0f, 1.0f};
    effects_.placements = placements_;
    // parts_[1] stands at x = 100, turned a quarter about y.
    StageObjectPart& p = parts_[1];
    p.rotation = QuarterTurnY();
    RebuildPartMatrix(&p);
    gimmick_.Attach(&owner_);
  }
  void TearDown() override {
    SoundWorld::Current() = nullptr;
    GimmickFixture::TearDown();
  }

  SoundWorld sounds_;
  StagePartEffectPlacement placements_[2];
  CGimmickBasic gimmick_;
};

// The turn Euler angles stand for, as the stage effect table builds it.
S_MATRIX44 TurnOfAngles(const S_VECTOR4& angles) {
  S_MATRIX44 m;
  MakeEulerRotationMatrix(&m, &angles);
  return m;
}

void ExpectSameTurn(const S_MATRIX44& a, const S_MATRIX44& b, const char* what) {
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], kTurnNear) << what << " [" << r << "][" << c << "]";
  }
}

// A local pose carried into the world: the point through the part's
// matrix; the angles those of the local turn followed by the part's, so
// that the stage effect table, which reads them as Euler angles, turns the
// effect as the part stands. Read as a quaternion they would be another
// turn altogether.
TEST_F(EntryMotionTest, ALocalPoseIsCarriedThroughThePartsFrame) {
  const StageObjectPart& p = parts_[1];
  S_MATRIX44 partTurn;
  hxgl::QuatToMatrix(&partTurn, &p.rotation);
  const S_VECTOR4 localAngles[] = {
      {0.0f, 0.0f, 0.0f, 0.0f}, {0.3f, 0.0f, 0.0f, 0.0f}, {0.0f, hxgl::kPi * 0.5f, 0.0f, 0.0f},
      {0.4f, -0.7f, 1.1f, 0.0f}, {-2.5f, 0.2f, 3.0f, 0.0f}};
  for (const S_VECTOR4& local : localAngles) {
    S_VECTOR4 position;
    S_VECTOR4 angles{9.0f, 9.0f, 9.0f, 9.0f};
    TransformEntryLocalPose(&p, S_VECTOR4{10.0f, 0.0f, 0.0f, 0.0f}, local, &position, &angles);
    EXPECT_NEAR(position.x, 100.0f, kNear);
    EXPECT_NEAR(position.z, -10.0f, kNear);
    EXPECT_FLOAT_EQ(position.w, 1.0f) << "a point, whatever w the local pose had";
    EXPECT_FLOAT_EQ(angles.w, 0.0f);
    const S_MATRIX44 expected = hxgl::MatrixProductOf(TurnOfAngles(local), partTurn);
    ExpectSameTurn(TurnOfAngles(angles), expected, "local turn, then the part's");
  }
  // A quarter turn about y on a part turned a quarter about y: a half turn.
  S_VECTOR4 angles;
  TransformEntryLocalPose(&p, S_VECTOR4{}, S_VECTOR4{0.0f, hxgl::kPi * 0.5f, 0.0f, 0.0f}, nullptr, &angles);
  const S_MATRIX44 half = TurnOfAngles(angles);
  EXPECT_NEAR(half.m[0][0], -1.0f, kTurnNear);
  EXPECT_NEAR(half.m[2][2], -1.0f, kTurnNear);
  EXPECT_NEAR(half.m[1][1], 1.0f, kTurnNear);
  S_VECTOR4 position;
  TransformEntryLocalPose(nullptr, position, angles, &position, &angles);  // nothing, no crash
}

// The effect slot's world placement is what the stage effect table is
// handed: its angles turn the effect with the part.
TEST_F(EntryMotionTest, AnEffectSlotsWorldAnglesFollowThePart) {
  placements_[0].angles = S_VECTOR4{0.3f, 0.0f, 0.0f, 0.0f};
  S_VECTOR4 local;
  S_VECTOR4 world;
  ASSERT_TRUE(GetEntryEffectSpec(&parts_[1], 0, nullptr, nullptr, &local, true));
  EXPECT_FLOAT_EQ(local.x, 0.3f) << "local: the slot's own angles";
  ASSERT_TRUE(GetEntryEffectSpec(&parts_[1], 0, nullptr, nullptr, &world, false));
  S_MATRIX44 partTurn;
  hxgl::QuatToMatrix(&partTurn, &parts_[1].rotation);
  ExpectSameTurn(TurnOfAngles(world), hxgl::MatrixProductOf(TurnOfAngles(local), partTurn), "in the world");
}

// A moved part: its matrix and bounds follow at once; its collision only
// when asked.
TEST_F(EntryMotionTest, RebuildingAPartsMatrixMovesItsCollisionOnlyWithSync) {
  StageObjectPart& p = parts_[0];
  p.localMin = S_VECTOR4{-5.0f, 0.0f, -5.0f, 1.0f};
  p.localMax = S_VECTOR4{5.0f, 10.0f, 5.0f, 1.0f};
  ASSERT_TRUE(CreatePartCollision(&p));
  S_MATRIX44 before;
  GetCollisionTransform(p.collisionIds[0], &before);
  p.position = S_VECTOR4{300.0f, 0.0f, 0.0f, 1.0f};
  p.rotation = QuarterTurnY();
  RebuildEntryMatrix(&p, false);
  EXPECT_NEAR(p.worldMatrix.m[3][0], 300.0f, kNear);
  EXPECT_NEAR(p.worldMatrix.m[0][2], -1.0f, kTurnNear) << "turned";
  EXPECT_NEAR(p.centre.x, 300.0f, kNear) << "the bounds follow";
  EXPECT_NEAR(p.centre.y, 5.0f, kNear);
  S_MATRIX44 held;
  GetCollisionTransform(p.collisionIds[0], &held);
  EXPECT_FLOAT_EQ(held.m[3][0], before.m[3][0]) << "no sync: the collision stays";
  RebuildEntryMatrix(&p, true);
  S_MATRIX44 moved;
  GetCollisionTransform(p.collisionIds[0], &moved);
  // The first shape sits (1, 2, 3) off the part: turned, (3, 2, -1).
  EXPECT_NEAR(moved.m[3][0], 303.0f, kNear);
  EXPECT_NEAR(moved.m[3][2], -1.0f, kNear);
  RebuildEntryMatrix(nullptr, true);  // nothing
}

TEST_F(EntryMotionTest, EffectSpecsGiveTheSlotsIdAndPlacement) {
  struct Case {
    int32_t slot;
    int16_t id;  // the id stored in slot 0
    bool local;
    bool valid;
    int32_t reportedId;
  };
  const Case cases[] = {
      {0, 0, true, true, 0},
      {0, 511, false, true, 511},
      {0, 512, true, false, 512},    // not an effect
      {0, -1, true, false, 0xFFFF},  // read as unsigned
      {2, 7, true, false, 255},      // the definition has two slots
      {-1, 7, true, false, 255},
  };
  for (const Case& c : cases) {
    placements_[0].effectId = c.id;
    int32_t id = -7;
    S_VECTOR4 position{-1.0f, -1.0f, -1.0f, -1.0f};
    EXPECT_EQ(GetEntryEffectSpec(&parts_[1], c.slot, &id, &position, nullptr, c.local), c.valid) << c.slot << " " << c.id;
    EXPECT_EQ(id, c.reportedId);
    if (c.slot != 0) {
      EXPECT_FLOAT_EQ(position.x, -1.0f) << "a missing slot writes no placement";
    } else if (c.local) {
      EXPECT_FLOAT_EQ(position.x, 10.0f);
    } else {
      EXPECT_NEAR(position.x, 100.0f, kNear);
      EXPECT_NEAR(position.z, -10.0f, kNear);
    }
  }
  // Without placements every slot is effect 0 at the part's origin.
  effects_.placements = nullptr;
  int32_t id = -1;
  S_VECTOR4 position;
  EXPECT_TRUE(GetEntryEffectSpec(&parts_[1], 1, &id, &position, nullptr, false));
  EXPECT_EQ(id, 0);
  EXPECT_NEAR(position.x, 100.0f, kNear);
}

TEST_F(EntryMotionTest, ASlotWhoseIdIsNoEffectStartsNothing) {
  placements_[1].effectId = 512;
  StageObjectPart& p = parts_[0];
  EXPECT_FALSE(StartPartEffect(&p, 1, true, nullptr, nullptr));
  EXPECT_EQ(p.effectSlots[1], kStagePartNoEffect);
  EXPECT_TRUE(W().startedEffects.empty());
  // The other slot still starts; the whole part reports that one.
  EXPECT_TRUE(StartPartEffects(&p, false));
  EXPECT_EQ(W().startedEffects, std::vector<int32_t>{0});
}

TEST_F(EntryMotionTest, GroupWideEffectsLeaveSelfControlledPartsAlone) {
  partDefinitions_[1].effectControl = 1;
  EXPECT_TRUE(StartGroupEffectsOwnedByGimmick(&gimmick_));
  for (int32_t i = 0; i < kParts; ++i) {
    const bool owned = i != 1;
    EXPECT_EQ(parts_[i].effectSlots[0] != kStagePartNoEffect, owned) << i;
    EXPECT_EQ(parts_[i].effectSlots[1] != kStagePartNoEffect, owned) << i;
  }
  for (int32_t owner : W().effectOwners) EXPECT_EQ(owner, -1) << "placed in the world, not attached";
  // The part that runs its own effects keeps them through the stop.
  ASSERT_TRUE(StartPartEffect(&parts_[1], 0, false, nullptr, nullptr));
  EXPECT_TRUE(StopGroupEffectsOwnedByGimmick(&gimmick_));
  EXPECT_EQ(W().stoppedHandles.size(), 4u);
  EXPECT_NE(parts_[1].effectSlots[0], kStagePartNoEffect);
  EXPECT_EQ(parts_[0].effectSlots[0], kStagePartNoEffect);

  CGimmickBasic unattached;
  EXPECT_FALSE(StartGroupEffectsOwnedByGimmick(&unattached));
  EXPECT_FALSE(StopGroupEffectsOwnedByGimmick(nullptr));
}

TEST_F(EntryMotionTest, CollisionFollowsAPoseWhileThePartStays) {
  StageObjectPart& p = parts_[0];
  ASSERT_TRUE(CreatePartCollision(&p));
  const S_VECTOR4 before = p.position;
  SyncEntryCollisionFromPose(&p, S_VECTOR4{500.0f, 0.0f, 0.0f, 1.0f}, QuarterTurnY());
  S_MATRIX44 world;
  GetCollisionTransform(p.collisionIds[0], &world);
  // The first shape sits (1, 2, 3) off the part: turned, (3, 2, -1).
  EXPECT_NEAR(world.m[3][0], 503.0f, 1e-3f);
  EXPECT_NEAR(world.m[3][1], 2.0f, 1e-3f);
  EXPECT_NEAR(world.m[3][2], -1.0f, 1e-3f);
  EXPECT_FLOAT_EQ(p.position.x, before.x);
  SyncEntryCollisionFromPose(nullptr, before, QuarterTurnY());  // nothing
}

TEST_F(EntryMotionTest, APartFollowsItsCollisionBody) {
  StageObjectPart& p = parts_[0];
  ASSERT_TRUE(CreatePartCollision(&p));
  const int32_t id = p.collisionIds[0];
  // The body stands where a part at x = 500, turned a quarter, puts its
  // first shape (1, 2, 3) off the part.
  const S_VECTOR4 turn = QuarterTurnY();
  const S_VECTOR4 bodyCentre{503.0f, 2.0f, -1.0f, 1.0f};
  SetCollisionOrientation(id, &turn);
  SetCollisionCentre(id, &bodyCentre);
  FollowEntryCollisionBody(&p);
  EXPECT_NEAR(p.position.x, 500.0f, kNear);
  EXPECT_NEAR(p.position.y, 0.0f, kNear);
  EXPECT_NEAR(p.position.z, 0.0f, kNear);
  EXPECT_NEAR(std::fabs(p.rotation.y), std::fabs(turn.y), kTurnNear);
  EXPECT_NEAR(p.worldMatrix.m[3][0], 500.0f, kNear) << "the matrix follows";
  EXPECT_NEAR(p.centre.x, 500.0f, 0.1f) << "and the bounds";

  // A body the solver lost leaves the part where it stood.
  const S_VECTOR4 lost{std::nanf(""), 0.0f, 0.0f, 1.0f};
  SetCollisionCentre(id, &lost);
  FollowEntryCollisionBody(&p);
  EXPECT_NEAR(p.position.x, 500.0f, kNear);
  EXPECT_TRUE(std::isfinite(p.worldMatrix.m[3][0]));

  // Without a collision object nothing moves.
  StageObjectPart& bare = parts_[2];
  const S_VECTOR4 before = bare.position;
  FollowEntryCollisionBody(&bare);
  EXPECT_EQ(bare.position.x, before.x);
  FollowEntryCollisionBody(nullptr);
}

TEST_F(EntryMotionTest, APartIsPlacedBackWhereTheStageDataPutsItOnItsObject) {
  const S_VECTOR4 turn = QuarterTurnY();
  const S_VECTOR4 at{1000.0f, 0.0f, 0.0f, 1.0f};
  hxgl::MatrixFromQuatTrans(&owner_.worldMatrix, &turn, &at);
  StagePartDefinition& definition = partDefinitions_[0];
  definition.position = S_VECTOR4{10.0f, 0.0f, 0.0f, 1.0f};
  definition.scale = S_VECTOR4{2.0f, 2.0f, 2.0f, 1.0f};
  StageObjectPart& p = parts_[0];
  p.localMin = S_VECTOR4{-1.0f, -1.0f, -1.0f, 1.0f};
  p.localMax = S_VECTOR4{1.0f, 1.0f, 1.0f, 1.0f};
  ASSERT_TRUE(CreatePartCollision(&p));
  PlaceEntryFromGroup(&owner_, &p);
  EXPECT_NEAR(p.position.x, 1000.0f, kNear);
  EXPECT_NEAR(p.position.z, -10.0f, kNear);
  EXPECT_FLOAT_EQ(p.position.w, 1.0f);
  EXPECT_NEAR(std::fabs(p.rotation.y), std::fabs(turn.y), kTurnNear) << "the object's turn, without the scale";
  EXPECT_NEAR(std::fabs(p.rotation.w), std::fabs(turn.w), kTurnNear);
  EXPECT_NEAR(p.worldMax.x - p.worldMin.x, 4.0f, kNear) << "the bounds take the scale";
  // The first shape, (1, 2, 3) off the part, scaled and turned with it.
  S_MATRIX44 world;
  GetCollisionTransform(p.collisionIds[0], &world);
  EXPECT_NEAR(world.m[3][0], 1006.0f, kNear);
  EXPECT_NEAR(world.m[3][1], 4.0f, kNear);
  EXPECT_NEAR(world.m[3][2], -12.0f, kNear);

  // A part without definition stays.
  StageObjectPart& q = parts_[2];
  q.definition = nullptr;
  const S_VECTOR4 kept = q.position;
  PlaceEntryFromGroup(&owner_, &q);
  EXPECT_FLOAT_EQ(q.position.x, kept.x);
  PlaceEntryFromGroup(nullptr, &p);
}

// A part squashed flat or mirrored by its scale still takes a true turn:
// the object's, never NaN or a reflection.
TEST_F(EntryMotionTest, APartsTurnIgnoresAFlatOrMirroredScale) {
  const S_VECTOR4 turn = QuarterTurnY();
  const S_VECTOR4 at{1000.0f, 0.0f, 0.0f, 1.0f};
  hxgl::MatrixFromQuatTrans(&owner_.worldMatrix, &turn, &at);
  const S_VECTOR4 scales[] = {
      {0.0f, 2.0f, 2.0f, 1.0f}, {2.0f, 0.0f, 2.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {-1.0f, 1.0f, 1.0f, 1.0f}};
  for (const S_VECTOR4& scale : scales) {
    partDefinitions_[0].scale = scale;
    StageObjectPart& p = parts_[0];
    p.rotation = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    PlaceEntryFromGroup(&owner_, &p);
    const float dot = p.rotation.x * turn.x + p.rotation.y * turn.y + p.rotation.z * turn.z + p.rotation.w * turn.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, kTurnNear) << scale.x << " " << scale.y << " " << scale.z;
    EXPECT_NEAR(p.position.x, 1000.0f, kNear);
  }
}

TEST_F(EntryMotionTest, TheOwnersPoseIsItsPositionAndRotation) {
  owner_.position = S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f};
  owner_.rotation = QuarterTurnY();
  S_VECTOR4 position;
  S_MATRIX44 matrix;
  ASSERT_TRUE(GetGimmickOwnerPose(&gimmick_, &position, &matrix));
  EXPECT_FLOAT_EQ(position.z, 3.0f);
  EXPECT_NEAR(matrix.m[0][2], -1.0f, kTurnNear) << "x turns to -z";
  EXPECT_FLOAT_EQ(matrix.m[3][0], 0.0f) << "no translation";
  CGimmickBasic unattached;
  EXPECT_FALSE(GetGimmickOwnerPose(&unattached, &position, &matrix));
}

TEST_F(EntryMotionTest, ACameraIsNearAChosenPartOnlyWhileItIsShown) {
  // Parts at x = 0, 100, 200; the camera 30 from part 1.
  W().cameras[0] = S_VECTOR4{100.0f, 0.0f, 30.0f, 1.0f};
  parts_[1].centre = S_VECTOR4{100.0f, 0.0f, 0.0f, 1.0f};
  struct Case {
    int32_t part;
    bool hidden;
    bool near;
  };
  const Case cases[] = {{1, false, true}, {1, true, false}, {0, false, false}, {-1, false, true},
                        {-1, true, false}, {3, false, false}, {-2, false, false}};
  for (const Case& c : cases) {
    parts_[1].flags = c.hidden ? kStagePartHidden : 0u;
    EXPECT_EQ(IsCameraNearParts(&owner_, 50.0f, c.part), c.near) << c.part << " " << c.hidden;
  }
}

TEST_F(EntryMotionTest, GimmickSoundsEndByTheirOwnRules) {
  struct Case {
    const char* what;
    int32_t handle;
    bool playing;
    int32_t (*run)(int32_t* handle);  // gives the handle left
    bool stopped;
    int32_t left;
  };
  const Case cases[] = {
      {"loop, playing", 5, true, [](int32_t* h) { StopGimmickLoopSound(h); return *h; }, true, 0},
      {"loop, ended", 5, false, [](int32_t* h) { StopGimmickLoopSound(h); return *h; }, false, 0},
      {"loop, none", 0, false, [](int32_t* h) { StopGimmickLoopSound(h); return *h; }, false, 0},
      {"release, playing", 6, true, [](int32_t* h) { ReleaseGimmickSound(h); return *h; }, true, 0},
      {"release, ended", 6, false, [](int32_t* h) { ReleaseGimmickSound(h); return *h; }, true, 0},
      {"release, none", 0, false, [](int32_t* h) { ReleaseGimmickSound(h); return *h; }, false, 0},
      {"slot, playing", 7, true, [](int32_t* h) { StopGimmickSoundSlot({h, 1}, 0); return *h; }, true, -1},
      {"slot, ended", 7, false, [](int32_t* h) { StopGimmickSoundSlot({h, 1}, 0); return *h; }, false, 7},
      {"slot, none", -1, false, [](int32_t* h) { StopGimmickSoundSlot({h, 1}, 0); return *h; }, false, -1},
      {"slot outside", 7, true, [](int32_t* h) { StopGimmickSoundSlot({h, 1}, 1); return *h; }, false, 7},
  };
  for (const Case& c : cases) {
    sounds_ = SoundWorld{};
    if (c.playing) sounds_.playing.insert(c.handle);
    int32_t handle = c.handle;
    EXPECT_EQ(c.run(&handle), c.left) << c.what;
    EXPECT_EQ(!sounds_.stopped.empty(), c.stopped) << c.what;
  }
  StopGimmickLoopSound(nullptr);
  ReleaseGimmickSound(nullptr);
}

// Objects are bounded by their parts wherever they stand, and their
// largest class is one of the stage's ten drawing distances.
TEST_F(EntryMotionTest, ObjectBoundsHoldPartsBelowTheGroundAndCapTheClass) {
  for (int32_t i = 0; i < kParts; ++i) {
    parts_[i].worldMin = S_VECTOR4{-10.0f, -50.0f - i, -10.0f, 1.0f};
    parts_[i].worldMax = S_VECTOR4{-5.0f, -20.0f, -5.0f, 1.0f};
    partDefinitions_[i].lodClass = static_cast<int8_t>(i == 2 ? 12 : i);
  }
  UpdateObjectBounds(&owner_);
  EXPECT_FLOAT_EQ(owner_.boxMax.y, -20.0f);
  EXPECT_FLOAT_EQ(owner_.boxMin.y, -52.0f);
  EXPECT_FLOAT_EQ(owner_.centre.x, -7.5f);
  EXPECT_EQ(owner_.largestEntryClass, 9);
}

}  // namespace
