// The damage contact geometry: the damage boxes of attack objects from a
// hand-made damage box row, the hit centre of a unit, a projectile's
// damage volume along its owner's launch track, and the contact point a
// damage collision places on the hit unit.

#include "game/actor/collision/damage_contact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/math/math_constants.h"
#include "game/actor/collision/act_module_collision_poly.h"
#include "tests/game/actor/collision/damage_collision_fixture.h"

namespace {

// A projectile whose collision module is the polygon module.
using ContactShot = CActDataTmpl<CActModuleActionAAD, CActModuleCollisionPoly, RecordingInput, AnswerModel,
                                 RecordingMotion, VelocityPosition, FakeEffect, RecordingBehavior,
                                 CActModuleStatusObject>;
constexpr int32_t kProjectileKind = 119;
constexpr uint32_t kContactBlock = static_cast<uint32_t>(std::max(sizeof(ContactShot), size_t{kDamageActorBlock}));

// Damage box rows: row 0 is the one the tests shape; any other id is not
// in the table.
uint8_t g_boxRow[kDamageBoxRowBytes];

void PutPair(uint32_t pair, const int16_t (&v)[6]) { std::memcpy(g_boxRow + pair * kDamageBoxPairBytes, v, sizeof v); }

// A motion data pointer for nodes whose clip the fake motion never reads.
const ActorMotionData* SomeClip() {
  static const uint64_t kClip = 0;
  return reinterpret_cast<const ActorMotionData*>(&kClip);
}

void ExpectPoint(const hxgl::S_VECTOR4& p, float x, float y, float z, float w, const char* what) {
  EXPECT_NEAR(p.x, x, 1e-4f) << what;
  EXPECT_NEAR(p.y, y, 1e-4f) << what;
  EXPECT_NEAR(p.z, z, 1e-4f) << what;
  EXPECT_FLOAT_EQ(p.w, w) << what;
}

class DamageContactTest : public DamageCollisionTest {
 public:
  void SetUp() override {
    DamageCollisionTest::SetUp();
    // The manager again, with blocks that also take the polygon projectile.
    RebuildManager(kContactBlock);
    if (HasFatalFailure()) return;
    services_->constructKind = [](int32_t kind, void* block) -> CActDataBase* {
      if (kind == kProjectileKind) return new (block) ContactShot();
      if (kind >= 107 && kind <= 118) return new (block) DamageShot();
      return new (block) DamageUnit();
    };
    // Pair 0: (10, 20, 30) and (4, -5, -6); pair 1: (1, 2, 3) and
    // (-1, -2, -3). Corner set 0 takes pair 0, corner set 1 pair 1, and
    // the mode byte starts at 3, which stretches nothing.
    std::memset(g_boxRow, 0, sizeof g_boxRow);
    PutPair(0, {10, 20, 30, 4, -5, -6});
    PutPair(1, {1, 2, 3, -1, -2, -3});
    g_boxRow[kDamageBoxModeByte] = 3;
    g_boxRow[kDamageBoxPairIndexByte] = 0;
    g_boxRow[kDamageBoxPairIndexByte + 3] = 1;
    services_->damageBoxRow = [](int32_t id) -> const uint8_t* { return id == 0 ? g_boxRow : nullptr; };
  }

  // A kind-119 projectile of `owner` flying by row `row` of the shot table
  // (its event in the owner's node), with the polygon module on box row 0.
  ContactShot* Projectile(int32_t index, CActDataBase* owner, int32_t row = kPlainRow) {
    auto* shot = static_cast<ContactShot*>(PlaceTestActor(manager_, kProjectileKind, index));
    if (shot == nullptr) return nullptr;
    shot->action.status = &shot->status;
    shot->action.position = &shot->position;
    shot->action.BindParamRecord(pointers_, row);
    shot->status.ownerLink.Remember(owner);
    shot->collision.status = &shot->status;
    shot->collision.segmentTableIndex = 0;
    return shot;
  }
};

// ------------------------------------------------------------- damage boxes

TEST_F(DamageContactTest, BoxesStretchByTheRowModeAndMergeByTheObjectMode) {
  ContactShot* shot = Projectile(1252, nullptr);
  ASSERT_NE(shot, nullptr);
  shot->collision.scale = 2.0f;
  struct Case {
    uint8_t mode;
    int32_t merge;
    int32_t set;
    hxgl::S_VECTOR4 a;
    hxgl::S_VECTOR4 b;
    const char* what;
  };
  const Case cases[] = {
      {3, 0, 0, {10, 20, 30, 1}, {4, -5, -6, 1}, "no stretch: the pair's signed values as they are"},
      {3, 0, 1, {1, 2, 3, 1}, {-1, -2, -3, 1}, "corner set 1 takes the pair its index byte names"},
      {0, 0, 0, {16, 20, 30, 1}, {4, -5, -6, 1}, "mode 0: a.x = 4 + (10 - 4) x 2"},
      {1, 0, 0, {20, 20, 30, 1}, {8, -5, -6, 1}, "mode 1: both x doubled"},
      {2, 0, 0, {10, 20, 66, 1}, {4, -5, -6, 1}, "mode 2: a.z = -6 + 2 x (30 + 6)"},
      {0, 1, 0, {10, 7.5f, 12, 1}, {4, -5, -6, 1}, "merge 1: a moves to the midpoint of (16, 20, 30) and b"},
      {0, 2, 0, {16, 20, 30, 1}, {10, 7.5f, 12, 1}, "merge 2: b moves to the midpoint"},
  };
  for (const Case& c : cases) {
    g_boxRow[kDamageBoxModeByte] = c.mode;
    shot->collision.mergeMode = c.merge;
    hxgl::S_VECTOR4 a;
    hxgl::S_VECTOR4 b;
    ASSERT_TRUE(GetDamageBox(c.set, &a, &b, shot)) << c.what;
    ExpectPoint(a, c.a.x, c.a.y, c.a.z, c.a.w, c.what);
    ExpectPoint(b, c.b.x, c.b.y, c.b.z, c.b.w, c.what);
  }
}

TEST_F(DamageContactTest, BoxesThatTheTableCannotGiveAreRefused) {
  ContactShot* shot = Projectile(1252, nullptr);
  DamageUnit* unit = Unit(1, 0);
  ASSERT_NE(shot, nullptr);
  ASSERT_NE(unit, nullptr);
  hxgl::S_VECTOR4 a{5, 5, 5, 5};
  hxgl::S_VECTOR4 b{5, 5, 5, 5};
  EXPECT_FALSE(GetDamageBox(0, &a, &b, unit)) << "an actor without the polygon module";
  ExpectPoint(a, 0, 0, 0, 1, "a failed box reads as the origin");
  ExpectPoint(b, 0, 0, 0, 1, "a failed box reads as the origin");
  EXPECT_FALSE(GetDamageBox(-1, &a, &b, shot)) << "a negative corner set";
  EXPECT_FALSE(GetDamageBox(kDamageBoxCornerSets, &a, &b, shot)) << "a corner set whose index byte is past the row";
  EXPECT_TRUE(GetDamageBox(kDamageBoxCornerSets - 1, &a, &b, shot)) << "the last corner set the row holds";
  g_boxRow[kDamageBoxPairIndexByte + 3] = 8;
  EXPECT_FALSE(GetDamageBox(1, &a, &b, shot)) << "pair 8 would end at byte 108 of a 104-byte row";
  g_boxRow[kDamageBoxPairIndexByte + 3] = 7;
  EXPECT_TRUE(GetDamageBox(1, &a, &b, shot)) << "pair 7 ends on the row's last byte";
  shot->collision.segmentTableIndex = 5;
  EXPECT_FALSE(GetDamageBox(0, &a, &b, shot)) << "a row the table does not hold";
  shot->collision.segmentTableIndex = -1;
  EXPECT_FALSE(GetDamageBox(0, &a, &b, shot)) << "an object without a row";
}

TEST(BoxPairValueTest, TheSecondValueOfAnEntryInsideTheTable) {
  const int16_t table[] = {1, -2, 3, 4};
  EXPECT_EQ(GetBoxPairValue(table, 2, 0), -2);
  EXPECT_EQ(GetBoxPairValue(table, 2, 1), 4);
  EXPECT_EQ(GetBoxPairValue(table, 2, 2), 0);
  EXPECT_EQ(GetBoxPairValue(table, 2, -1), 0);
  EXPECT_EQ(GetBoxPairValue(nullptr, 2, 0), 0);
}

// --------------------------------------------------------------- hit centre

TEST_F(DamageContactTest, TheHitCentreStandsAtTheRootHeightOrAboveTheHeightOffset) {
  DamageUnit* unit = Unit(1, 0);
  ASSERT_NE(unit, nullptr);
  unit->position.Position = hxgl::S_VECTOR4{100.0f, 5.0f, 200.0f, 1.0f};
  unit->motion.rootHeight = 80.0f;
  unit->action.actionTime = 7.0f;
  unit->action.heightOffset = 12.0f;
  node_.motion = SomeClip();
  hxgl::S_VECTOR4 c;
  ASSERT_TRUE(GetHitCenter(&unit->action, &c));
  ExpectPoint(c, 100.0f, 85.0f, 200.0f, 1.0f, "the clip's root height 80 at the action time above y 5");
  ASSERT_EQ(unit->motion.handOverTimes.size(), 1u);
  EXPECT_FLOAT_EQ(unit->motion.handOverTimes[0], 7.0f);

  unit->action.trueStates = {15};
  ASSERT_TRUE(GetHitCenter(&unit->action, &c));
  ExpectPoint(c, 100.0f, 47.0f, 200.0f, 1.0f, "state 15: the height offset 12 + 30");
  EXPECT_EQ(unit->motion.handOverTimes.size(), 1u) << "state 15 samples no clip";

  unit->action.trueStates.clear();
  node_.motion = nullptr;
  ASSERT_TRUE(GetHitCenter(&unit->action, &c));
  ExpectPoint(c, 100.0f, 5.0f, 200.0f, 1.0f, "a node without a clip: the position's own height");
}

// ------------------------------------------------- projectile damage volume

// The owner stands at (100, 0, 0) facing +x (yaw pi/2); event 0 of its
// node moves the launch frame from its feet to 100 ahead over frames
// 0..10. The projectile, 6 frames old and at (0, 6, 0) within the frame,
// has the box (10, 0, 0)..(30, 0, 0).
class ProjectileContactTest : public DamageContactTest {
 public:
  void SetUp() override {
    DamageContactTest::SetUp();
    owner_ = Unit(1, 0);
    ASSERT_NE(owner_, nullptr);
    owner_->position.Position = hxgl::S_VECTOR4{100.0f, 0.0f, 0.0f, 1.0f};
    owner_->position.Rotation = hxgl::S_VECTOR4{0.0f, hxgl::kPi / 2.0f, 0.0f, 0.0f};
    const hxgl::S_VECTOR4 start{0.0f, 0.0f, 0.0f, 1.0f};
    const hxgl::S_VECTOR4 end{0.0f, 0.0f, 100.0f, 1.0f};
    hxgl::MatrixTranslation(&transforms_[0], &start);
    hxgl::MatrixTranslation(&transforms_[1], &end);
    track_.eventRanges = ranges_;
    track_.eventCount = 1;
    track_.keys = keys_;
    track_.transforms = transforms_;
    track_.keyCount = 2;
    node_.launchTrack = &track_;
    PutPair(0, {10, 0, 0, 30, 0, 0});
    shot_ = Projectile(1252, owner_);
    ASSERT_NE(shot_, nullptr);
    shot_->collision.lastLength = 6.0f;
    shot_->position.Position = hxgl::S_VECTOR4{0.0f, 6.0f, 0.0f, 1.0f};
  }

  DamageUnit* owner_ = nullptr;
  ContactShot* shot_ = nullptr;
  uint16_t ranges_[2] = {0, 2};
  uint16_t keys_[2] = {0, 10};
  hxgl::S_MATRIX44 transforms_[2];
  MotNodeLaunchTrack track_;
};

TEST_F(ProjectileContactTest, TheVolumeFollowsTheOwnersTrackOneFrameBack) {
  // Age 5: the frame's origin is 50 ahead of the owner, at (150, 0, 0);
  // its x axis points along -z. The box points (10, 6, 0) and (30, 6, 0)
  // land on (150, 6, -10) and (150, 6, -30).
  hxgl::S_VECTOR4 direction;
  hxgl::S_VECTOR4 centre;
  ASSERT_TRUE(GetProjectileContact(shot_, &direction, &centre));
  ExpectPoint(centre, 150.0f, 4.0f, -40.0f / 3.0f, 1.0f, "the mean of the origin and both box points");
  const float length = std::sqrt(36.0f + 400.0f);
  ExpectPoint(direction, 0.0f, 6.0f / length, -20.0f / length, 0.0f, "towards the box's midpoint (150, 6, -20)");

  // Younger than one frame samples the track's start: the origin at the
  // owner's feet and the box at (100, 6, -10)..(100, 6, -30).
  shot_->collision.lastLength = 0.5f;
  ASSERT_TRUE(GetProjectileContact(shot_, &direction, &centre));
  ExpectPoint(centre, 100.0f, 4.0f, -40.0f / 3.0f, 1.0f, "age 0");

  // A box of one point at the frame's origin has no direction of its own.
  PutPair(0, {0, 0, 0, 0, 0, 0});
  shot_->position.Position = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  ASSERT_TRUE(GetProjectileContact(shot_, &direction, &centre));
  ExpectPoint(direction, 0.0f, 0.0f, 1.0f, 0.0f, "a zero distance points along +z");
}

TEST_F(ProjectileContactTest, NoVolumeWithoutAnOwnerTrackOrBox) {
  hxgl::S_VECTOR4 direction{9, 9, 9, 9};
  hxgl::S_VECTOR4 centre{9, 9, 9, 9};
  node_.launchTrack = nullptr;
  EXPECT_FALSE(GetProjectileContact(shot_, &direction, &centre)) << "the owner's node has no track";
  node_.launchTrack = &track_;
  shot_->action.BindParamRecord(pointers_, 1);
  EXPECT_FALSE(GetProjectileContact(shot_, &direction, &centre)) << "the track has no event 1";
  shot_->action.BindParamRecord(pointers_, 0);
  shot_->collision.segmentTableIndex = -1;
  EXPECT_FALSE(GetProjectileContact(shot_, &direction, &centre)) << "no damage box";
  ContactShot* orphan = Projectile(1253, nullptr);
  ASSERT_NE(orphan, nullptr);
  EXPECT_FALSE(GetProjectileContact(orphan, &direction, &centre)) << "no owner";
  DamageShot* plain = Shot(1254, 0, owner_);
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(GetProjectileContact(plain, &direction, &centre)) << "no polygon module";
  ExpectPoint(direction, 9, 9, 9, 9, "failures leave the outs alone");
  ExpectPoint(centre, 9, 9, 9, 9, "failures leave the outs alone");
}

// ------------------------------------------------------------ the contact

TEST_F(DamageContactTest, TheContactLiesOnTheVictimsSphereTowardsTheSource) {
  DamageUnit* victim = Unit(1, 0);
  DamageShot* shot = Shot(1252, 1, nullptr);
  ASSERT_NE(victim, nullptr);
  ASSERT_NE(shot, nullptr);
  // Radius 10 (the status default), body height 40; the centre at the
  // clip's root height 25 above the victim at (0, 4, 0).
  victim->status.bodyHeight = 40.0f;
  victim->position.Position = hxgl::S_VECTOR4{0.0f, 4.0f, 0.0f, 1.0f};
  victim->motion.rootHeight = 25.0f;
  node_.motion = SomeClip();
  struct Case {
    hxgl::S_VECTOR4 source;
    bool lying;
    float rootHeight;
    hxgl::S_VECTOR4 contact;
    const char* what;
  };
  const Case cases[] = {
      {{30, 29, 40, 1}, false, 25, {6, 29, 8, 1}, "10 of the 50 towards the shot"},
      {{0, 29, 0, 1}, false, 25, {0, 29, 0, 1}, "a shot at the centre puts the contact there"},
      {{30, 4, 40, 1}, false, 0, {6, 24, 8, 1}, "raised to half the body height above the position"},
      {{30, 4, 40, 1}, true, 0, {6, 10, 8, 1}, "lying down: raised to 10 above the ground (0)"},
      {{30, 29, 40, 1}, true, 25, {6, 29, 8, 1}, "lying down, already above the ground's 10"},
  };
  for (const Case& c : cases) {
    shot->position.Position = c.source;
    victim->motion.rootHeight = c.rootHeight;
    victim->action.trueStates.clear();
    if (c.lying) victim->action.trueStates.insert(2);
    CActCollideDamageNoMasterObj2Unit collision(shot, victim);
    collision.hitAngle = hxgl::kPi / 2.0f;
    hxgl::S_MATRIX44 out;
    ASSERT_TRUE(PlaceDamageContact(&collision, &out)) << c.what;
    const hxgl::S_VECTOR4 at{out.m[3][0], out.m[3][1], out.m[3][2], out.m[3][3]};
    ExpectPoint(at, c.contact.x, c.contact.y, c.contact.z, c.contact.w, c.what);
    // Facing away from a shot on +x: yaw -pi/2 sends +z to -x.
    EXPECT_NEAR(out.m[2][0], -1.0f, 1e-6f) << c.what;
    EXPECT_NEAR(out.m[0][2], 1.0f, 1e-6f) << c.what;
    EXPECT_NEAR(out.m[1][1], 1.0f, 1e-6f) << c.what;
  }
}

TEST_F(ProjectileContactTest, AProjectilesContactAimsAtItsDamageVolume) {
  // The volume's centre is (150, 4, -40/3); the victim stands 20 behind
  // it along -z, so the contact lies 10 from the victim towards it. The
  // projectile's own position (0, 6, 0) plays no part.
  DamageUnit* victim = Unit(2, 1);
  ASSERT_NE(victim, nullptr);
  victim->status.bodyHeight = 0.0f;
  victim->position.Position = hxgl::S_VECTOR4{150.0f, 4.0f, -40.0f / 3.0f - 20.0f, 1.0f};
  CActCollideDamageNoMasterObj2Unit collision(shot_, victim);
  hxgl::S_MATRIX44 out;
  ASSERT_TRUE(PlaceDamageContact(&collision, &out));
  const hxgl::S_VECTOR4 at{out.m[3][0], out.m[3][1], out.m[3][2], out.m[3][3]};
  ExpectPoint(at, 150.0f, 4.0f, -40.0f / 3.0f - 10.0f, 1.0f, "on the sphere towards the volume's centre");
  // The hit angle never set (2 pi) faces the contact along pi.
  EXPECT_NEAR(out.m[0][0], -1.0f, 1e-6f);
  EXPECT_NEAR(out.m[2][2], -1.0f, 1e-6f);

  // Without a volume (the owner's node lost its track, or the projectile
  // its owner) nothing places it in the world: its own position (0, 6, 0)
  // is its place within the track. The contact stays at the victim's hit
  // centre rather than leaning towards the world's origin.
  node_.launchTrack = nullptr;
  victim->position.Position = hxgl::S_VECTOR4{150.0f, -14.0f, 0.0f, 1.0f};
  ASSERT_TRUE(PlaceDamageContact(&collision, &out));
  const hxgl::S_VECTOR4 noTrack{out.m[3][0], out.m[3][1], out.m[3][2], out.m[3][3]};
  ExpectPoint(noTrack, 150.0f, -14.0f, 0.0f, 1.0f, "no track: the hit centre");
  node_.launchTrack = &track_;
  ContactShot* orphan = Projectile(1253, nullptr);
  ASSERT_NE(orphan, nullptr);
  orphan->position.Position = hxgl::S_VECTOR4{0.0f, 6.0f, 0.0f, 1.0f};
  CActCollideDamageNoMasterObj2Unit orphanHit(orphan, victim);
  ASSERT_TRUE(PlaceDamageContact(&orphanHit, &out));
  const hxgl::S_VECTOR4 noOwner{out.m[3][0], out.m[3][1], out.m[3][2], out.m[3][3]};
  ExpectPoint(noOwner, 150.0f, -14.0f, 0.0f, 1.0f, "no owner: the hit centre");
}

TEST_F(DamageContactTest, NoContactWithoutBothActors) {
  DamageUnit* victim = Unit(1, 0);
  ASSERT_NE(victim, nullptr);
  CActCollideDamageNoMasterObj2Unit collision(nullptr, victim);
  hxgl::S_MATRIX44 out{};
  EXPECT_FALSE(PlaceDamageContact(&collision, &out));
  EXPECT_FALSE(PlaceDamageContact(nullptr, &out));
  EXPECT_FLOAT_EQ(out.m[3][3], 0.0f) << "out untouched";
}

}  // namespace
