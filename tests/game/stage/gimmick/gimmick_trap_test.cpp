// The stage hazards: rolling stones, the stone device, released traps,
// aiming traps, damage zones and gusts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/quaternion.h"
#include "game/actor/collision/physics_body_table.h"
#include "game/stage/gimmick/gimmick_actor_targets.h"
#include "game/stage/gimmick/gimmick_aiming.h"
#include "game/stage/gimmick/gimmick_creator.h"
#include "game/stage/gimmick/gimmick_damage.h"
#include "game/stage/gimmick/gimmick_debris.h"
#include "game/stage/gimmick/gimmick_gust.h"
#include "game/stage/gimmick/gimmick_intercept.h"
#include "game/stage/gimmick/gimmick_rolling_stone.h"
#include "game/stage/gimmick/gimmick_rolling_stone_device.h"
#include "game/stage/gimmick/gimmick_water.h"
#include "game/stage/stage_gimmick_set.h"
#include "game/stage/stage_root.h"
#include "tests/support/gimmick_fixture.h"
#include "tests/support/stage_layout_fixture.h"
#include "tests/support/test_allocator.h"

namespace {

using hxgl::S_VECTOR4;

// One frame at sixty a second. Durations are written as frame counts below, so 60 frames are one
// second.
constexpr float kTrapFrame = 1.0f / 60.0f;

// The step is a rounded float, so many of them need not add up to a whole number of seconds.
// Several tests therefore stop one frame short of a deadline and then step two.
void StepFrames(CGimmickBasic* gimmick, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) gimmick->Update(kTrapFrame);
}

// The table is shared by the gimmicks of a test, so debris left by an earlier gimmick is counted
// until it is cleared.
int32_t TrapDebrisInUse() {
  int32_t n = 0;
  for (const GimmickDebrisRecord& r : GetGimmickDebrisTable().records) n += !r.IsFree();
  return n;
}

// What the hazards ask of the world beyond the fixture's: the units behind
// actors, battle sounds, recorded paths and the gust table; and where each
// attack was dealt.
struct TrapWorld {
  // An actor index past the end of the list stands for an actor without a unit.
  struct Unit {
    int32_t side;
    uint32_t flags;
    S_VECTOR4 position;
    bool placed = true;  // its position is known
  };
  std::vector<Unit> units;  // by actor index
  struct Sound {
    int32_t id;
    S_VECTOR4 at;
  };
  std::vector<Sound> sounds;
  // The handles passed to stopSound, in the order of the calls.
  std::vector<int32_t> released;
  // Filled together with the fixture's attack list, so the same index means the same attack in
  // both.
  std::vector<S_VECTOR4> attackPositions;
  // A straight path of `pathFrames` frames along x from the origin, its
  // keys from attackFrom on carrying the attack flag; key -1: no path.
  int32_t pathKey = 5;
  float pathFrames = 60.0f;
  // Far beyond the last frame, so the path has no attack key unless a test lowers it.
  float attackFrom = 1.0e9f;
  // When false the table lookup fails, as for a gust whose row is absent.
  bool gustRow = true;
  float gustWidth = 400.0f;
  float gustLength = 3000.0f;

  // The service hooks are lambdas without captures and cannot see the fixture, so they find the
  // running test's world through this pointer. It comes back by reference so that SetUp and
  // TearDown can assign it.
  static TrapWorld*& Current() {
    static TrapWorld* current = nullptr;
    return current;
  }
};
// Dereferences without a check, so it may be used only between SetUp and TearDown.
TrapWorld& T() { return *TrapWorld::Current(); }

// Four parts (the stone device needs its smoke part), each breaking into
// debris and with two locators (attack ids 70 and 71); target side 1 (any
// unit).
class TrapTest : public GimmickFixture {
 protected:
  static constexpr int32_t kTrapParts = 4;
  void SetUp() override {
    GimmickFixture::SetUp();
    // Set before the hooks are installed, because they go through T() as soon as they are called.
    TrapWorld::Current() = &trap_;
    effects_.effectSlotCount = 2;
    effects_.locatorCount = 2;
    locators_[0].attackId = 70;
    locators_[1].attackId = 71;
    for (StagePartLocator& l : locators_) {
      // Identity placements put both locators on the origin of their part, so an attack position
      // can be compared with plain part coordinates.
      l.placement = hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    }
    for (int32_t i = 0; i < kTrapParts; ++i) {
      // Starts as a copy of the fixture's part. The ids, matrices and definition are then replaced
      // by the part's own, or the four parts would share the collision state of the original.
      trapParts_[i] = parts_[0];
      // -1 marks a slot without a collision body, which is what HasCollision tests for.
      for (int32_t k = 0; k < kSlots; ++k) ids_[i][k] = -1;
      trapParts_[i].collisionIds = ids_[i];
      trapParts_[i].collisionLocal = local_[i];
      trapParts_[i].collisionGroup = -1;
      trapParts_[i].objectId = static_cast<uint16_t>(60 + i);
      defs_[i].debrisFlags = 1;
      defs_[i].locators = locators_;
      defs_[i].locatorCount = 2;
      trapParts_[i].definition = &defs_[i];
      // The parts stand at x 0, 10, 20 and 30; the stone device's pose test relies on part 2 being
      // at 20.
      trapParts_[i].position = S_VECTOR4{10.0f * i, 0.0f, 0.0f, 1.0f};
      trapParts_[i].localMin = S_VECTOR4{-10.0f, -10.0f, -10.0f, 1.0f};
      trapParts_[i].localMax = S_VECTOR4{10.0f, 10.0f, 10.0f, 1.0f};
      // The position was written by hand, so the matrix and the bounds have to be brought up to
      // date here.
      RebuildPartMatrix(&trapParts_[i]);
      UpdatePartBounds(&trapParts_[i]);
    }
    owner_.firstEntry = trapParts_;
    owner_.entryCount = kTrapParts;
    // The owner's battle number; it comes back as word 1 of the durable traps' save records.
    owner_.battleWord = 12;
    definition_.targetSide = 1;

    services_->actorUnit = [](int32_t actor, GimmickActorFacts* out) {
      if (actor < 0 || actor >= static_cast<int32_t>(T().units.size())) return false;
      const TrapWorld::Unit& u = T().units[static_cast<size_t>(actor)];
      out->side = u.side;
      out->unitFlags = u.flags;
      return true;
    };
    // Fails for an unplaced unit as well, so a test can have an actor whose side is known but
    // whose position is not.
    services_->actorPosition = [](int32_t actor, S_VECTOR4* out) {
      if (actor < 0 || actor >= static_cast<int32_t>(T().units.size())) return false;
      const TrapWorld::Unit& u = T().units[static_cast<size_t>(actor)];
      if (!u.placed) return false;
      *out = u.position;
      return true;
    };
    services_->playPositionalSe = [](int32_t id, const S_VECTOR4* at, float, int32_t) {
      T().sounds.push_back({id, *at});
      // Handles start at 901 and go up by one per sound, so none is zero, the value a stone holds
      // when it has no sound.
      return 900 + static_cast<int32_t>(T().sounds.size());
    };
    services_->stopSound = [](int32_t handle) { T().released.push_back(handle); };
    services_->createAttackActor = [](int32_t id, const hxgl::S_MATRIX44*, const S_VECTOR4* at, int32_t side,
                                      int32_t*) {
      W().attacks.push_back({id, side});
      T().attackPositions.push_back(*at);
      return true;
    };
    services_->sampleGimmickPath = [](int32_t key, float time, GimmickPathSample* out) {
      if (key != T().pathKey) return false;
      // The position stops at the last frame: with 60 frames, x stays at 600 however late the
      // sample is taken.
      const float frame = std::min(time * 60.0f, T().pathFrames);
      out->position = S_VECTOR4{frame * 10.0f, 0.0f, 0.0f, 1.0f};
      out->angles = S_VECTOR4{0.0f, frame * 0.01f, 0.0f, 0.0f};
      out->attack = frame >= T().attackFrom;
      // Compares the unclamped time, so the last frame itself still counts as on the path.
      out->ended = time * 60.0f > T().pathFrames;
      return true;
    };
    services_->gustParameters = [](int32_t row, float* width, float* length) {
      // Row 4 is the one known row, matching the parameter number that GustTest sets.
      if (!T().gustRow || row != 4) return false;
      *width = T().gustWidth;
      *length = T().gustLength;
      return true;
    };
  }
  void TearDown() override {
    TrapWorld::Current() = nullptr;
    GimmickFixture::TearDown();
  }

  // The kind is in place before Attach runs. Activate is left to the tests that need it.
  template <typename G>
  void AttachAs(G* gimmick, GimmickKind kind) {
    gimmick->kind = kind;
    gimmick->Attach(&owner_);
  }
  bool Hidden(int32_t part) const { return (trapParts_[part].flags & kStagePartHidden) != 0; }
  // Slot 0 answers for the whole part.
  bool HasCollision(int32_t part) const { return trapParts_[part].collisionIds[0] != -1; }
  // Id 70 belongs to locator 0 and 71 to locator 1, so the id tells which locator an attack came
  // from.
  int32_t Attacks(int32_t id) const {
    int32_t n = 0;
    for (const GimmickWorldFake::Attack& a : world_.attacks) n += a.id == id;
    return n;
  }
  int32_t Sounds(int32_t id) const {
    int32_t n = 0;
    for (const TrapWorld::Sound& s : trap_.sounds) n += s.id == id;
    return n;
  }

  TrapWorld trap_;
  StagePartLocator locators_[2];
  StagePartDefinition defs_[kTrapParts];
  int32_t ids_[kTrapParts][kSlots];
  hxgl::S_MATRIX44 local_[kTrapParts][kSlots];
  StageObjectPart trapParts_[kTrapParts];
};

// --- targets ---

TEST_F(TrapTest, TargetSidesPickUnitsAndANeutralFlagCountsAsSideTwo) {
  // The third unit is on side 0 by its number but carries the neutral flag, so it shows whether
  // the flag or the side decides.
  trap_.units = {{0, 0, {}}, {1, 0, {}}, {0, kGimmickUnitNeutral, {}}};
  struct Case {
    int8_t targetSide;
    bool side0, side1, neutral, missing;
  };
  // Target side 1 takes any unit, 2 takes side 0 and 3 takes side 1. The neutral unit falls out of
  // 2 although its side is 0, and the values 0 and -1 match no unit.
  const Case cases[] = {
      {1, true, true, true, false},    {2, true, false, false, false}, {3, false, true, false, false},
      {0, false, false, false, false}, {-1, false, false, false, false},
  };
  for (const Case& c : cases) {
    definition_.targetSide = c.targetSide;
    EXPECT_EQ(IsGimmickTargetActor(0, &owner_, nullptr), c.side0) << int{c.targetSide};
    EXPECT_EQ(IsGimmickTargetActor(1, &owner_, nullptr), c.side1) << int{c.targetSide};
    EXPECT_EQ(IsGimmickTargetActor(2, &owner_, nullptr), c.neutral) << int{c.targetSide};
    EXPECT_EQ(IsGimmickTargetActor(7, &owner_, nullptr), c.missing) << "an actor without unit";
  }
  EXPECT_FALSE(IsGimmickTargetActor(0, nullptr, nullptr));
}

// --- aiming traps ---

TEST_F(TrapTest, AimingTrapTransitionsRequestsAndSave) {
  CGimmickAiming trap;
  AttachAs(&trap, CGimmickAiming::kKindSilent);
  EXPECT_EQ(trap.state, 0);
  EXPECT_EQ(trapParts_[0].collisionGroup, kGimmickCollisionGroup);
  // A trap that is off reports no touch handling, so arming it is what turns the touches on.
  EXPECT_FALSE(trap.HasActorTouch());
  EXPECT_FALSE(trap.CanBeAttacked());

  struct Case {
    int32_t from;
    int32_t to;
    bool accepted;
  };
  // State 1, armed, lies between the other two: off and resting are reached from it and lead back
  // to it, never directly to one another.
  const Case cases[] = {
      {0, 1, true}, {0, 2, false}, {1, 0, true}, {1, 2, true}, {2, 0, false}, {2, 1, true}, {1, 4, false},
  };
  for (const Case& c : cases) {
    // Assigned directly so that a row does not depend on how the previous one ended.
    trap.state = c.from;
    EXPECT_EQ(trap.SetState(c.to), c.accepted) << c.from << " -> " << c.to;
    // A refused change must leave the state as it was.
    EXPECT_EQ(trap.state, c.accepted ? c.to : c.from);
  }
  trap.state = 1;
  ASSERT_TRUE(trap.SetState(2));
  // Going to rest starts the six-second countdown that ends in re-arming.
  EXPECT_FLOAT_EQ(trap.timer, 6.0f);
  GimmickSaveRecord record;
  ASSERT_TRUE(trap.GetSaveState(&record));
  EXPECT_EQ(record.words[0], 1) << "a resting trap is saved armed";
  EXPECT_FALSE(trap.ApplyRequest(0)) << "a resting trap is armed again before it is switched off";
  EXPECT_TRUE(trap.ApplyRequest(1));
  EXPECT_TRUE(trap.IsRequestReached(1));
  EXPECT_TRUE(trap.ApplyRequest(0));
  EXPECT_TRUE(trap.IsRequestReached(0));
  EXPECT_FALSE(trap.ApplyRequest(2));
  EXPECT_FALSE(trap.GetSaveState(nullptr));
}

TEST_F(TrapTest, AimingTrapStrikesOnlyTriggeringUnitsWhileArmed) {
  const S_VECTOR4 at{300.0f, 5.0f, 40.0f, 1.0f};
  // The four units are a valid target, one without the trigger flag, one with the neutral flag
  // added, and one whose position is unknown.
  trap_.units = {{0, 0x10, at}, {0, 0, at}, {0, 0x11, at}, {0, 0x10, at, false}};
  CGimmickAiming trap;
  AttachAs(&trap, CGimmickAiming::kKindSilent);
  trap.OnActorTouch(0, 0, nullptr);
  EXPECT_TRUE(world_.attacks.empty()) << "off";
  ASSERT_TRUE(trap.ApplyRequest(1));
  ASSERT_TRUE(trap.HasActorTouch());
  trap.OnActorTouch(1, 0, nullptr);
  trap.OnActorTouch(0, 1, nullptr);
  trap.OnActorTouch(0, 2, nullptr);
  trap.OnActorTouch(0, 9, nullptr);
  trap.OnActorTouch(0, 3, nullptr);
  EXPECT_TRUE(world_.attacks.empty())
      << "another part, no trigger flag, a neutral unit, no unit, an actor whose position is unknown";
  // The refused touches must not use up the trap either, or the real target below would find it
  // resting.
  EXPECT_EQ(trap.state, 1);
  trap.OnActorTouch(0, 0, nullptr);
  ASSERT_EQ(world_.attacks.size(), 1u);
  EXPECT_EQ(world_.attacks[0].id, 70);
  EXPECT_FLOAT_EQ(trap_.attackPositions[0].x, 300.0f) << "dealt at the actor";
  EXPECT_EQ(trap.state, 2);
  // The struck position is kept in the trap, because the sounding kind plays its sound there
  // seconds later.
  EXPECT_FLOAT_EQ(trap.targetPosition.z, 40.0f);
  trap.OnActorTouch(0, 0, nullptr);
  EXPECT_EQ(world_.attacks.size(), 1u) << "resting";
  // 359 frames are just short of six seconds and the next two carry the timer past them.
  StepFrames(&trap, 359);
  EXPECT_EQ(trap.state, 2);
  StepFrames(&trap, 2);
  EXPECT_EQ(trap.state, 1) << "re-armed after six seconds";
}

TEST_F(TrapTest, AimingTrapAttackRefusedLeavesItArmed) {
  trap_.units = {{0, 0x10, {}}};
  definition_.targetSide = 1;
  // An id of -1 leaves locator 0 without an attack. The trap goes to rest only when an attack was
  // dealt, so it stays armed here.
  locators_[0].attackId = -1;
  CGimmickAiming trap;
  AttachAs(&trap, CGimmickAiming::kKindSounding);
  ASSERT_TRUE(trap.ApplyRequest(1));
  trap.OnActorTouch(0, 0, nullptr);
  EXPECT_EQ(trap.state, 1);
  EXPECT_TRUE(world_.attacks.empty());
}

TEST_F(TrapTest, OnlyTheSoundingAimingKindSoundsOnceThreeSecondsAfterFiring) {
  const S_VECTOR4 at{1.0f, 2.0f, 3.0f, 1.0f};
  trap_.units = {{0, 0x10, at}};
  for (const GimmickKind kind : {CGimmickAiming::kKindSounding, CGimmickAiming::kKindSilent}) {
    // The two kinds share one world, so the first one's sound must not be counted for the second.
    trap_.sounds.clear();
    CGimmickAiming trap;
    AttachAs(&trap, kind);
    ASSERT_TRUE(trap.ApplyRequest(1));
    trap.OnActorTouch(0, 0, nullptr);
    ASSERT_EQ(trap.state, 2);
    // 179 frames stop just short of three seconds and two more cross the mark. The 200 after them
    // run past the six-second rest, to show that the sound is not repeated.
    StepFrames(&trap, 179);
    EXPECT_EQ(Sounds(866), 0) << kind;
    StepFrames(&trap, 2);
    StepFrames(&trap, 200);
    EXPECT_EQ(trap.state, 1);
    const int32_t expected = kind == CGimmickAiming::kKindSounding ? 1 : 0;
    ASSERT_EQ(Sounds(866), expected) << kind;
    if (expected == 1) {
      EXPECT_FLOAT_EQ(trap_.sounds[0].at.z, 3.0f) << "at the struck position";
    }
  }
}

// --- damage zones ---

TEST_F(TrapTest, DamageZoneSwitchesItsPartsAndEffects) {
  CGimmickDamage zone;
  AttachAs(&zone, 15);
  EXPECT_EQ(zone.state, 0);
  // Attaching leaves the zone off with its parts hidden, and without the debris or shake of a part
  // that breaks.
  for (int32_t i = 0; i < kTrapParts; ++i) EXPECT_TRUE(Hidden(i)) << i;
  EXPECT_EQ(TrapDebrisInUse(), 0) << "hidden quietly";
  EXPECT_TRUE(world_.shakes.empty());
  EXPECT_EQ(trapParts_[0].collisionGroup, kGimmickCollisionGroup);
  EXPECT_TRUE(zone.HasActorTouch());

  EXPECT_TRUE(zone.ApplyRequest(1));
  EXPECT_TRUE(zone.IsRequestReached(1));
  for (int32_t i = 0; i < kTrapParts; ++i) {
    EXPECT_FALSE(Hidden(i));
    EXPECT_TRUE(HasCollision(i));
  }
  zone.Update(kTrapFrame);
  // Four parts with two effect slots make eight effects, and they start on the first update after
  // the zone is switched on.
  EXPECT_EQ(world_.startedEffects.size(), static_cast<size_t>(kTrapParts * 2)) << "every slot of every part, seen";
  EXPECT_EQ(zone.effects.suspended, 0);
  world_.visible[0] = false;
  zone.Update(kTrapFrame);
  // Effects that no camera sees are suspended; the zone itself stays on.
  EXPECT_EQ(zone.effects.suspended, 1) << "no camera sees it";

  EXPECT_TRUE(zone.ApplyRequest(0));
  EXPECT_TRUE(Hidden(0));
  EXPECT_FALSE(HasCollision(0));
  GimmickSaveRecord record;
  ASSERT_TRUE(zone.GetSaveState(&record));
  EXPECT_EQ(record.words[0], 0);
  // Turns the saved off state into on, so the restore has to do a real switch.
  record.words[0] = 1;
  EXPECT_TRUE(zone.RestoreState(&record));
  EXPECT_EQ(zone.state, 1);
  EXPECT_FALSE(zone.SetState(2));
}

TEST_F(TrapTest, DamageZoneStrikesAtTheContactAtMostOnceASecond) {
  trap_.units = {{0, 0, {100.0f, 0.0f, 0.0f, 1.0f}}, {0, 0, {}, false}};
  CGimmickDamage zone;
  AttachAs(&zone, 15);
  ASSERT_TRUE(zone.ApplyRequest(1));
  // The contact vector is subtracted from the actor's position: 100 - 10 = 90 is where the attack
  // lands.
  const S_VECTOR4 contact{10.0f, 0.0f, 0.0f, 0.0f};
  zone.OnActorTouch(1, 0, &contact);
  zone.OnActorTouch(0, 1, &contact);
  EXPECT_TRUE(world_.attacks.empty()) << "only part 0 strikes, and only actors whose position is known";
  zone.OnActorTouch(0, 0, &contact);
  ASSERT_EQ(world_.attacks.size(), 1u);
  EXPECT_FLOAT_EQ(trap_.attackPositions[0].x, 90.0f) << "the actor's position less the contact vector";
  // A second touch in the same frame falls into the cooldown that the first one started.
  zone.OnActorTouch(0, 0, &contact);
  StepFrames(&zone, 59);
  zone.OnActorTouch(0, 0, &contact);
  EXPECT_EQ(world_.attacks.size(), 1u) << "cooling down";
  // The sixtieth frame completes the second, and the next touch strikes again.
  StepFrames(&zone, 1);
  zone.OnActorTouch(0, 0, &contact);
  EXPECT_EQ(world_.attacks.size(), 2u);
  definition_.targetSide = -1;
  // Lets the cooldown run out first, so that the missing target side alone explains the refusal.
  StepFrames(&zone, 60);
  zone.OnActorTouch(0, 0, &contact);
  EXPECT_EQ(world_.attacks.size(), 2u) << "no target side: no target";
}

// --- gusts ---

class GustTest : public TrapTest {
 protected:
  void SetUp() override {
    TrapTest::SetUp();
    // The row the gustParameters hook answers for.
    definition_.parameterNumber = 4;
    // The gust part at (1000, 0, 0), turned a quarter about y: it blows
    // along +x.
    const S_VECTOR4 up{0.0f, 1.0f, 0.0f, 0.0f};
    // A quarter turn about y carries the part's local +z, the way a gust blows, onto the world's
    // +x.
    hxgl::QuatFromAxisAngle(&trapParts_[0].rotation, &up, hxgl::kHalfPi);
    trapParts_[0].position = S_VECTOR4{1000.0f, 0.0f, 0.0f, 1.0f};
    // The matrix must follow the new rotation and position before a test attaches a gust to the
    // part.
    RebuildPartMatrix(&trapParts_[0]);
  }
  // The push at `depth` units into the gust, `side` across it.
  bool PushAt(CGimmickGust* gust, float depth, float side, S_VECTOR4* force, const S_VECTOR4* vector = nullptr) {
    // After the quarter turn the part's local x points along the world's -z, hence the minus for
    // the sideways distance.
    const S_VECTOR4 point{1000.0f + depth, 0.0f, -side, 1.0f};
    S_VECTOR4 copy{};
    const bool inside = gust->HitTest(force, &copy, &point, vector, -1);
    if (inside) {
      // The second output must carry the same push, with w zero as for a direction.
      EXPECT_FLOAT_EQ(copy.x, force->x);
      EXPECT_FLOAT_EQ(copy.w, 0.0f);
    }
    return inside;
  }
};

TEST_F(GustTest, PushIsFullNearTheGustAndFadesToItsFarEnd) {
  CGimmickGust gust;
  AttachAs(&gust, kGimmickKindGust);
  EXPECT_NEAR(gust.direction.x, 1.0f, 1e-4f);
  S_VECTOR4 force{};
  EXPECT_FALSE(PushAt(&gust, 500.0f, 0.0f, &force)) << "calm";
  ASSERT_TRUE(gust.ApplyRequest(1));
  gust.Update(kTrapFrame);
  // 1500 units per second squared over one frame gives a push of 25.
  const float full = kTrapFrame * 1500.0f;
  struct Case {
    float depth;
    float side;
    bool inside;
    float share;
  };
  // The push is full for the first 1,000 units and then follows a cosine to zero at the far end.
  // At depth 2000 of 3000 it is half way through the fade, cos(45 degrees), or about 17.7. The
  // width of 400 allows 200 to either side.
  const Case cases[] = {
      {0.0f, 0.0f, true, 1.0f},
      {500.0f, 0.0f, true, 1.0f},
      {1000.0f, 199.0f, true, 1.0f},
      {2000.0f, 0.0f, true, std::cos(hxgl::kPi / 4.0f)},
      {2999.5f, 0.0f, true, std::cos(1999.5f / 2000.0f * hxgl::kHalfPi)},
      {3001.0f, 0.0f, false, 0.0f},
      {-1.0f, 0.0f, false, 0.0f},
      {500.0f, 201.0f, false, 0.0f},
  };
  for (const Case& c : cases) {
    force = S_VECTOR4{};
    EXPECT_EQ(PushAt(&gust, c.depth, c.side, &force), c.inside) << c.depth << ", " << c.side;
    if (c.inside) {
      EXPECT_NEAR(force.x, full * c.share, 1e-3f) << c.depth;
    }
    EXPECT_NEAR(force.z, 0.0f, 1e-3f);
  }
  // The mover's speed is the length of this vector, sqrt(900 + 1600) = 50, which is above the full
  // push of 25 and so replaces it.
  const S_VECTOR4 fast{0.0f, 30.0f, 40.0f, 0.0f};
  ASSERT_TRUE(PushAt(&gust, 500.0f, 0.0f, &force, &fast));
  EXPECT_NEAR(force.x, 50.0f, 1e-3f) << "in the first 1,000 units the push keeps up with the mover";
  ASSERT_TRUE(PushAt(&gust, 2000.0f, 0.0f, &force, &fast));
  EXPECT_NEAR(force.x, full * std::cos(hxgl::kPi / 4.0f), 1e-3f) << "not beyond them";
}

TEST_F(GustTest, GustStatesEffectsAndSave) {
  CGimmickGust gust;
  AttachAs(&gust, kGimmickKindGust);
  EXPECT_FALSE(gust.SetState(2));
  ASSERT_TRUE(gust.ApplyRequest(1));
  EXPECT_TRUE(gust.IsRequestReached(1));
  gust.Update(kTrapFrame);
  EXPECT_FALSE(world_.startedEffects.empty());
  // Remembered so that switching to calm can be shown to stop as many effects as were started.
  const size_t running = world_.startedEffects.size();
  ASSERT_TRUE(gust.ApplyRequest(0));
  EXPECT_EQ(world_.stoppedHandles.size(), running) << "calm stops every effect";
  GimmickSaveRecord record;
  ASSERT_TRUE(gust.GetSaveState(&record));
  EXPECT_EQ(record.words[0], 0);
  record.words[0] = 1;
  ASSERT_TRUE(gust.RestoreState(&record));
  EXPECT_EQ(gust.state, 1);
  // Activating again returns the gust to calm, whatever was restored before.
  gust.Activate();
  EXPECT_EQ(gust.state, 0);
}

TEST_F(GustTest, AGustWithoutItsTableRowPushesNothing) {
  // Without its row the gust still accepts the request to blow but has no box to push in, so even
  // the point on its own origin is left alone.
  trap_.gustRow = false;
  CGimmickGust gust;
  AttachAs(&gust, kGimmickKindGust);
  ASSERT_TRUE(gust.ApplyRequest(1));
  gust.Update(kTrapFrame);
  S_VECTOR4 force{};
  EXPECT_FALSE(PushAt(&gust, 0.0f, 0.0f, &force));
  EXPECT_FALSE(PushAt(&gust, 500.0f, 0.0f, &force));
}

TEST_F(GustTest, AGustNoLongerThanItsFullDepthPushesFullyWithoutDividingByNothing) {
  // A gust at the origin blowing along +z, so that its far end is met
  // exactly.
  trapParts_[0].rotation = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  // At the origin and unturned there is no rounding from a rotation, so a depth of exactly 1000
  // really lies on the far end.
  trapParts_[0].position = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  RebuildPartMatrix(&trapParts_[0]);
  struct Case {
    float length;
    float depth;
  };
  // The fade runs over length - 1000, which is 0 for the first case and -400 for the others. The
  // push must stay at the full 25 and the cosine must not be reached.
  const Case cases[] = {{1000.0f, 1000.0f}, {600.0f, 300.0f}, {600.0f, 600.0f}};
  for (const Case& c : cases) {
    trap_.gustLength = c.length;
    CGimmickGust gust;
    // A new gust is attached for each case after the length has been changed.
    AttachAs(&gust, kGimmickKindGust);
    ASSERT_TRUE(gust.ApplyRequest(1));
    gust.Update(kTrapFrame);
    const S_VECTOR4 point{0.0f, 0.0f, c.depth, 1.0f};
    S_VECTOR4 force{};
    S_VECTOR4 copy{};
    ASSERT_TRUE(gust.HitTest(&force, &copy, &point, nullptr, -1)) << c.length;
    EXPECT_TRUE(std::isfinite(force.z)) << c.length;
    EXPECT_NEAR(force.z, kTrapFrame * 1500.0f, 1e-4f) << c.length << " at " << c.depth;
  }
}

TEST_F(GustTest, AGustWithoutAUsableBoxOrPointPushesNothing) {
  struct Case {
    const char* what;
    float width;
    float length;
    bool flattened;  // the gust part's matrix has no inverse
    bool noPart;
  };
  // A size that is not finite or is negative, a matrix that cannot be inverted, and an owner
  // without entries must each leave the gust without a usable box.
  const Case cases[] = {
      {"width not a number", std::nanf(""), 3000.0f, false, false},
      {"length infinite", 400.0f, INFINITY, false, false},
      {"negative length", 400.0f, -3000.0f, false, false},
      {"flattened part", 400.0f, 3000.0f, true, false},
      {"no gust part", 400.0f, 3000.0f, false, true},
  };
  for (const Case& c : cases) {
    trap_.gustWidth = c.width;
    trap_.gustLength = c.length;
    // Undoes the flattening of an earlier case before the next one is set up.
    RebuildPartMatrix(&trapParts_[0]);
    // Zeroing one axis row makes the matrix singular, so no point can be brought into the part's
    // space.
    if (c.flattened) trapParts_[0].worldMatrix.m[0][0] = trapParts_[0].worldMatrix.m[0][1] =
        trapParts_[0].worldMatrix.m[0][2] = 0.0f;
    // With no entries the owner has no part 0 for the gust to stand on.
    owner_.entryCount = c.noPart ? 0 : kTrapParts;
    CGimmickGust gust;
    AttachAs(&gust, kGimmickKindGust);
    ASSERT_TRUE(gust.ApplyRequest(1)) << c.what;
    gust.Update(kTrapFrame);
    // The part's own origin and the point a box at the world origin would
    // hold: neither is pushed.
    for (const S_VECTOR4& p : {S_VECTOR4{1500.0f, 0.0f, 0.0f, 1.0f}, S_VECTOR4{0.0f, 0.0f, 500.0f, 1.0f}}) {
      S_VECTOR4 force{};
      S_VECTOR4 copy{};
      EXPECT_FALSE(gust.HitTest(&force, &copy, &p, nullptr, -1)) << c.what;
    }
  }
  owner_.entryCount = kTrapParts;
  trap_.gustWidth = 400.0f;
  trap_.gustLength = 3000.0f;
  RebuildPartMatrix(&trapParts_[0]);
  // The same fixture with sound values must push again; otherwise the refusals above would prove
  // nothing.
  CGimmickGust gust;
  AttachAs(&gust, kGimmickKindGust);
  ASSERT_TRUE(gust.ApplyRequest(1));
  gust.Update(kTrapFrame);
  S_VECTOR4 force{};
  ASSERT_TRUE(PushAt(&gust, 500.0f, 0.0f, &force)) << "the sound gust pushes";
  const float nan = std::nanf("");
  // Comparisons with a NaN are false, so a box test that only looks for points outside its limits
  // would let such a point in.
  for (const S_VECTOR4& p : {S_VECTOR4{nan, 0.0f, 0.0f, 1.0f}, S_VECTOR4{1500.0f, 0.0f, nan, 1.0f}}) {
    S_VECTOR4 copy{};
    EXPECT_FALSE(gust.HitTest(&force, &copy, &p, nullptr, -1)) << "a point that is not a number is in no gust";
  }
}

// --- released traps ---

TEST_F(TrapTest, ReleasedTrapFollowsItsPathWhenItsHolderIsDestroyed) {
  // Frame 30 is half a second into the path, between the two stretches stepped below.
  trap_.attackFrom = 30.0f;
  CGimmickIntercept trap;
  // The link id is the key under which the path is looked up, and the hook knows 5.
  trap.linkId = 5;
  AttachAs(&trap, 22);
  trap.Activate();
  EXPECT_NE(owner_.flags & kStageGroupGateOwned, 0);
  EXPECT_EQ(trap.state, 0);
  EXPECT_TRUE(trap.CanBeAttacked());
  StepFrames(&trap, 3);
  EXPECT_EQ(trap.state, 0) << "the holder holds";
  // Lowered by hand instead of by a hit; what is left is too little for the holder to stand.
  trap.durability = 0.5f;
  StepFrames(&trap, 1);
  EXPECT_EQ(trap.state, 1);
  EXPECT_TRUE(Hidden(1));
  EXPECT_EQ(TrapDebrisInUse(), 1) << "the holder breaks with debris";
  EXPECT_FALSE(world_.shakes.empty());
  EXPECT_FALSE(world_.startedEffects.empty());
  // Twenty frames of path at 10 units a frame give x 200. The frame that released the trap did not
  // move it along.
  StepFrames(&trap, 20);
  EXPECT_NEAR(trapParts_[0].position.x, 200.0f, 1e-3f) << "a third of a second along the path";
  // A turn about y by an angle a has sin(a / 2) as the quaternion's y, so doubling the arc sine
  // gives back 20 * 0.01 = 0.2.
  EXPECT_NEAR(2.0f * std::asin(trapParts_[0].rotation.y), 0.2f, 1e-4f) << "turned by the path's angles";
  EXPECT_TRUE(world_.attacks.empty()) << "no attack key yet";
  // Now at path frame 35, past the first attack key at 30.
  StepFrames(&trap, 15);
  EXPECT_GT(Attacks(70), 0) << "keys with the attack flag strike";
  EXPECT_TRUE(trap.IsRequestReached(2) == false);
  // Path frame 65 lies beyond the 60 there are, so the path has ended and the part rests on its
  // last position, 600.
  StepFrames(&trap, 30);
  EXPECT_EQ(trap.state, 2) << "spent when the path ends";
  EXPECT_NEAR(trapParts_[0].position.x, 600.0f, 1e-3f);
  // A spent trap has been released, so the request for release counts as met.
  EXPECT_TRUE(trap.IsRequestReached(1));
}

TEST_F(TrapTest, ReleasedTrapTransitionsHitsAndSave) {
  CGimmickIntercept trap;
  trap.linkId = 5;
  definition_.durabilityClass = 1;
  AttachAs(&trap, 22);
  struct Case {
    int32_t from;
    int32_t to;
    bool accepted;
  };
  // Disabled (3) and spent (2) lead nowhere but back to 0, so neither can be released or exchanged
  // for the other directly.
  const Case cases[] = {
      {0, 3, true}, {3, 1, false}, {3, 2, false}, {3, 0, true}, {2, 1, false}, {2, 3, false}, {2, 0, true},
      {0, 2, true}, {1, 3, false}, {0, 5, false},
  };
  for (const Case& c : cases) {
    trap.state = c.from;
    EXPECT_EQ(trap.SetState(c.to), c.accepted) << c.from << " -> " << c.to;
  }
  ASSERT_TRUE(trap.ApplyRequest(3));
  // With this damage along +z, a durability of 20 falls to 12 and the holder receives an impulse
  // of 8 in z.
  world_.attack.damage = 8;
  world_.attack.direction = S_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f};
  trap.OnAttacked(1, 1);
  EXPECT_FLOAT_EQ(trap.durability, 20.0f) << "a disabled trap ignores hits";
  EXPECT_FALSE(trap.CanBeAttacked());
  ASSERT_TRUE(trap.ApplyRequest(0));
  trap.OnAttacked(1, 1);
  EXPECT_FLOAT_EQ(trap.durability, 12.0f);
  EXPECT_FLOAT_EQ(trapParts_[1].impulse.z, 8.0f) << "the holder takes the impulse";

  // Placed in the released state by hand. A trap half way along its path has no saved position, so
  // it goes into the record as spent.
  trap.state = 1;
  GimmickSaveRecord record;
  ASSERT_TRUE(trap.GetSaveState(&record));
  EXPECT_EQ(record.words[0], 2) << "released is saved spent";
  // This 12 is the owner's battle number from the fixture, while the one after it is the
  // durability left.
  EXPECT_EQ(record.words[1], 12);
  EXPECT_FLOAT_EQ(record.GetFloat(2), 12.0f);
  EXPECT_FLOAT_EQ(record.GetFloat(3), 20.0f);
  CGimmickIntercept restored;
  restored.linkId = 5;
  AttachAs(&restored, 22);
  ASSERT_TRUE(restored.RestoreState(&record));
  EXPECT_EQ(restored.state, 2);
  EXPECT_FLOAT_EQ(restored.durability, 12.0f);
  EXPECT_TRUE(Hidden(1));
  EXPECT_EQ(TrapDebrisInUse(), 0) << "a restored spent trap's holder is hidden quietly";
}

TEST_F(TrapTest, ReleasedTrapWithoutAPathIsSpentAtOnce) {
  CGimmickIntercept trap;
  // The path hook answers for key 5 only, so this trap is released with nothing to follow.
  trap.linkId = 6;
  AttachAs(&trap, 22);
  trap.durability = 0.0f;
  StepFrames(&trap, 2);
  EXPECT_EQ(trap.state, 2);
}

TEST_F(TrapTest, DurableTrapsRefuseDamagedRecordsAndRestoreTheOwnersNumber) {
  definition_.durabilityClass = 1;
  struct Case {
    const char* what;
    int32_t state;
    float current;
    float maximum;
  };
  // A current or maximum value that is not finite, or a state outside the known range, makes the
  // whole record unacceptable.
  const Case refused[] = {
      {"current not a number", 2, std::nanf(""), 20.0f},
      {"maximum infinite", 2, 5.0f, INFINITY},
      {"current infinite", 0, -INFINITY, 20.0f},
      {"no such state", 7, 5.0f, 20.0f},
      {"negative state", -1, 5.0f, 20.0f},
  };
  for (const Case& c : refused) {
    GimmickSaveRecord record;
    record.words[0] = c.state;
    // Differs from the owner's 12, so a record applied in part before being refused would show in
    // the battle number.
    record.words[1] = 77;
    record.PutFloat(2, c.current);
    record.PutFloat(3, c.maximum);
    owner_.battleWord = 12;
    CGimmickIntercept trap;
    trap.linkId = 5;
    AttachAs(&trap, 22);
    EXPECT_FALSE(trap.RestoreState(&record)) << c.what;
    EXPECT_EQ(trap.state, 0) << c.what;
    // Still the value from attaching: the record has to be judged as a whole before a field is
    // written.
    EXPECT_FLOAT_EQ(trap.durability, 20.0f) << c.what;
    // The device keeps its record in the same word order, so the same bad records serve for it.
    CGimmickRollingStoneDevice device;
    AttachAs(&device, 24);
    EXPECT_FALSE(device.RestoreState(&record)) << c.what;
    EXPECT_EQ(device.state, 0) << c.what;
    EXPECT_FLOAT_EQ(device.durability, 20.0f) << c.what;
    EXPECT_FLOAT_EQ(device.maximumDurability, 20.0f) << c.what;
    EXPECT_EQ(owner_.battleWord, 12) << c.what;
  }

  // A sound record: durability, previous and maximum, and the owner's
  // battle object number come back.
  GimmickSaveRecord record;
  // State 3, battle number 41, durability 6 of a maximum of 30.
  record.words[0] = 3;
  record.words[1] = 41;
  record.PutFloat(2, 6.0f);
  record.PutFloat(3, 30.0f);
  CGimmickIntercept trap;
  trap.linkId = 5;
  AttachAs(&trap, 22);
  ASSERT_TRUE(trap.RestoreState(&record));
  EXPECT_EQ(trap.state, 3);
  EXPECT_FLOAT_EQ(trap.durability, 6.0f);
  // The previous value comes back as the maximum, not as the 6 that is left.
  EXPECT_FLOAT_EQ(trap.previousDurability, 30.0f);
  EXPECT_FLOAT_EQ(trap.maximumDurability, 30.0f);
  EXPECT_EQ(owner_.battleWord, 41);
  owner_.battleWord = 12;
  record.words[0] = 1;
  CGimmickRollingStoneDevice device;
  AttachAs(&device, 24);
  ASSERT_TRUE(device.RestoreState(&record));
  EXPECT_EQ(device.state, 1);
  EXPECT_FLOAT_EQ(device.durability, 6.0f);
  EXPECT_FLOAT_EQ(device.previousDurability, 30.0f);
  EXPECT_EQ(owner_.battleWord, 41);
}

// --- the stone device ---

TEST_F(TrapTest, StoneDeviceStrikesOncePerCycleHalfWayThrough) {
  CGimmickRollingStoneDevice device;
  AttachAs(&device, 24);
  ASSERT_TRUE(device.ApplyRequest(1));
  EXPECT_TRUE(device.CanBeAttacked());
  // The timer counts down from ten seconds, and the strike falls on the 300th frame, with five
  // left.
  StepFrames(&device, 299);
  EXPECT_EQ(Attacks(70), 0);
  StepFrames(&device, 1);
  EXPECT_EQ(Attacks(70), 1) << "at five seconds left";
  // The second half of the cycle passes without another strike.
  StepFrames(&device, 300);
  EXPECT_EQ(Attacks(70), 1);
  StepFrames(&device, 2);
  EXPECT_GT(device.timer, 9.9f) << "a new cycle";
  // Another 600 frames contain one half-way point, hence one more strike.
  StepFrames(&device, 600);
  EXPECT_EQ(Attacks(70), 2);
  EXPECT_EQ(world_.attacks.size(), 2u);
}

TEST_F(TrapTest, StoneDevicePosesItsPiecesOnTheArm) {
  // Piece 0 off the arm's x axis, so that the arm's turn carries it round.
  trapParts_[0].position = S_VECTOR4{0.0f, 0.0f, 15.0f, 1.0f};
  RebuildPartMatrix(&trapParts_[0]);
  CGimmickRollingStoneDevice device;
  AttachAs(&device, 24);
  // The resting position, for comparison after the swing and again after the return.
  const S_VECTOR4 rest0 = trapParts_[0].position;
  device.PoseStoneDevice(1.0f);
  // The arm turns by its full angle about its local x axis.
  const float armAngle = 2.0f * std::acos(std::clamp(trapParts_[2].rotation.w, -1.0f, 1.0f));
  // The angle of a unit quaternion is 2 * acos(w). The clamp keeps a w that rounding pushed past 1
  // from making the arc cosine a NaN.
  EXPECT_NEAR(armAngle, 0.18384950f, 1e-5f);
  // Piece 0 turns by the arm's angle and its own.
  const float pieceAngle = 2.0f * std::acos(std::clamp(trapParts_[0].rotation.w, -1.0f, 1.0f));
  EXPECT_NEAR(pieceAngle, 0.18384950f + 0.24761684f, 1e-5f);
  // Carried by the arm: its distance to the arm is kept.
  const float dx = trapParts_[0].position.x - trapParts_[2].position.x;
  const float dy = trapParts_[0].position.y - trapParts_[2].position.y;
  const float dz = trapParts_[0].position.z - trapParts_[2].position.z;
  // The arm stands at (20, 0, 0) and the piece at (0, 0, 15), so their distance is sqrt(400 + 225)
  // = 25, and a rigid turn keeps it.
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 25.0f, 1e-3f);
  // Fifteen units off the axis, a turn of 0.184 radians lifts or lowers the piece by about 2.7.
  EXPECT_GT(std::fabs(trapParts_[0].position.y - rest0.y), 1.0f) << "swung about the arm";
  // Posing at zero must give the resting pose back, so a pose is worked out from rest and not
  // added to the last one.
  device.PoseStoneDevice(0.0f);
  EXPECT_NEAR(trapParts_[0].position.x, rest0.x, 1e-4f);
  EXPECT_NEAR(trapParts_[0].position.y, rest0.y, 1e-4f);
  EXPECT_NEAR(trapParts_[0].position.z, rest0.z, 1e-4f);
  EXPECT_NEAR(trapParts_[0].rotation.w, 1.0f, 1e-6f);
}

TEST_F(TrapTest, StoneDeviceBreaksWhenBeatenAndRestoresWrecked) {
  CGimmickRollingStoneDevice device;
  AttachAs(&device, 24);
  world_.attack.damage = 3;
  device.OnAttacked(1, 0);
  // Hits count only while the device runs, so the first one leaves the durability at its starting
  // value.
  EXPECT_FLOAT_EQ(device.durability, 1.0f) << "an idle device takes no hits";
  ASSERT_TRUE(device.ApplyRequest(1));
  device.OnAttacked(1, 0);
  EXPECT_LT(device.durability, 1.0f);
  EXPECT_FLOAT_EQ(trapParts_[2].impulse.y, 5.0f) << "the impulse goes into every piece";
  // One update takes the device from beaten through breaking to state 2.
  StepFrames(&device, 1);
  EXPECT_EQ(device.state, 2) << "broken and wrecked in one step";
  // The three pieces are hidden and leave one piece of debris each. Part 3, which carries the
  // smoke, is not among them.
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(Hidden(i)) << i;
  EXPECT_EQ(TrapDebrisInUse(), 3);
  EXPECT_TRUE(device.IsRequestReached(2));
  // Breaking and wrecked both end in state 2, so either request counts as met there.
  EXPECT_TRUE(device.IsRequestReached(3));
  GimmickSaveRecord record;
  ASSERT_TRUE(device.GetSaveState(&record));
  EXPECT_EQ(record.words[0], 2);
  // The smoke starts with an update spent in the wrecked state.
  StepFrames(&device, 1);
  EXPECT_FALSE(world_.startedEffects.empty()) << "the wreck smokes";

  // The request for idle repairs the wreck: its pieces collide again and the durability is back at
  // the maximum.
  ASSERT_TRUE(device.ApplyRequest(0));
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(HasCollision(i)) << i;
  EXPECT_FLOAT_EQ(device.durability, device.maximumDurability) << "repaired";

  record.words[0] = 3;
  CGimmickRollingStoneDevice quiet;
  // Removes what the first device left, so that the count of zero below speaks for the second
  // device alone.
  ClearGimmickDebris();
  AttachAs(&quiet, 24);
  // Request 3 leads to the same state 2 but skips the debris.
  ASSERT_TRUE(quiet.ApplyRequest(3));
  EXPECT_EQ(quiet.state, 2);
  EXPECT_EQ(TrapDebrisInUse(), 0) << "wrecked quietly";
  EXPECT_FALSE(quiet.SetState(1)) << "a wreck is repaired before it runs";
}

// --- rolling stones ---

TEST_F(TrapTest, RollingStoneWaitsHiddenAndRollsWithItsSound) {
  trapParts_[0].collisionData = &collision_;
  CGimmickRollingStone stone;
  AttachAs(&stone, 23);
  stone.Activate();
  EXPECT_EQ(stone.state, 0);
  EXPECT_TRUE(Hidden(0));
  // The stone collides in the debris group and not in the usual gimmick group, with a dynamic body
  // that the physics can move.
  EXPECT_EQ(trapParts_[0].collisionGroup, kGimmickDebrisCollisionGroup);
  EXPECT_EQ(trapParts_[0].collisionKind, kStagePartCollisionDynamic);
  ASSERT_TRUE(stone.ApplyRequest(1));
  EXPECT_TRUE(stone.IsRequestReached(1));
  EXPECT_FALSE(Hidden(0));
  ASSERT_TRUE(HasCollision(0));
  EXPECT_EQ(Sounds(594), 1);
  // The ten seconds a stone may roll before it breaks.
  EXPECT_FLOAT_EQ(stone.timer, 10.0f);
  EXPECT_NE(GetPhysicsBody(trapParts_[0].collisionIds[0]), nullptr) << "a body of its own";
  GimmickSaveRecord record;
  ASSERT_TRUE(stone.GetSaveState(&record));
  EXPECT_EQ(record.words[0], 1);

  ASSERT_TRUE(stone.ApplyRequest(2));
  EXPECT_TRUE(Hidden(0));
  EXPECT_EQ(TrapDebrisInUse(), 0) << "stopped quietly";
  // The sound belongs to the rolling, so stopping has to give its handle back.
  EXPECT_EQ(trap_.released.size(), 1u) << "the rolling sound is released";
  ASSERT_TRUE(stone.ApplyRequest(1));
  EXPECT_EQ(stone.state, 1) << "a stopped stone rolls again from its start";
  EXPECT_FALSE(stone.SetState(4));
}

TEST_F(TrapTest, ARollingStoneGoneWithTheStageReleasesItsSound) {
  {
    // The inner scope destroys the stone while it is still rolling, which must release the sound
    // too.
    CGimmickRollingStone stone;
    AttachAs(&stone, 23);
    ASSERT_TRUE(stone.ApplyRequest(1));
    ASSERT_NE(stone.soundHandle, 0);
  }
  ASSERT_EQ(trap_.released.size(), 1u);
  // The first sound of a test gets the handle 900 + 1.
  EXPECT_EQ(trap_.released[0], 901);
  CGimmickRollingStone reset;
  AttachAs(&reset, 23);
  ASSERT_TRUE(reset.ApplyRequest(1));
  reset.Reset();
  EXPECT_EQ(trap_.released.size(), 2u);
  // Zero means no sound is held, which keeps a later release from giving back the same handle
  // twice.
  EXPECT_EQ(reset.soundHandle, 0);
}

TEST_F(TrapTest, ARollingStoneThatComesToRestBreaksOnTheNextFrame) {
  CGimmickRollingStone stone;
  AttachAs(&stone, 23);
  ASSERT_TRUE(stone.ApplyRequest(1));
  // The physics scene is not stepped: the stone does not move.
  stone.Update(kTrapFrame);
  // The first frame has no earlier movement to judge by, so a stone that has not moved yet is not
  // taken for one at rest.
  EXPECT_EQ(stone.state, 1);
  EXPECT_EQ(Attacks(70), 1) << "a rolling stone strikes every frame";
  stone.Update(kTrapFrame);
  EXPECT_EQ(stone.state, 2) << "broken";
  // The crash uses the second locator's attack id, which sets it apart from the strikes made while
  // rolling.
  EXPECT_EQ(Attacks(71), 1) << "its crash strikes at locator 1";
  EXPECT_TRUE(Hidden(0));
  EXPECT_GE(TrapDebrisInUse(), 1);
  EXPECT_FALSE(world_.shakes.empty());
  EXPECT_FALSE(trap_.released.empty());
}

TEST_F(TrapTest, ARollingStoneMeetingAWallHeadOnBouncesBackWithFortyPercent) {
  // A layout whose cell (1, 0) is solid: its left side is a wall at x 500
  // facing -x.
  ASSERT_GE(GetProgramHeap().heap.GetFreeBytes(), kStageLayoutArenaBytes + (1u << 20))
      << "the layout must fit beside the collision world";
  StageLayoutFixture stage;
  ASSERT_TRUE(stage.Make(4, 2));
  stage.SetLowerKind(1, 0, 1);
  // Run after the cell's kind is set, since the walls are made from the kinds.
  stage.BuildWalls();
  // In the open cell beside the solid one, 100 units short of the wall and half way along it.
  trapParts_[0].position = S_VECTOR4{400.0f, 0.0f, 250.0f, 1.0f};
  RebuildPartMatrix(&trapParts_[0]);
  UpdatePartBounds(&trapParts_[0]);
  CGimmickRollingStone stone;
  AttachAs(&stone, 23);
  ASSERT_TRUE(stone.ApplyRequest(1));
  const int32_t id = trapParts_[0].collisionIds[0];
  hxgl::CPhysEntity* body = GetPhysicsBody(id);
  ASSERT_NE(body, nullptr);
  body->linearVelocity = S_VECTOR4{600.0f, 0.0f, 0.0f, 0.0f};
  // The bounce is applied as a force, so the test looks at how much the force changes and not at
  // its total.
  const float before = body->motion->force.x;
  // The body (its shape 1, 2, 3 off the part) carried to just short of
  // the wall: the stone's front reaches past it.
  const S_VECTOR4 at{498.0f, 2.0f, 253.0f, 1.0f};
  SetPhysicsBodyPosition(id, &at);
  stone.Update(kTrapFrame);
  // The part is the body less the shape's offset: 498 - 1 = 497.
  EXPECT_NEAR(trapParts_[0].position.x, 497.0f, 1e-3f);
  // Turns the force back into a change of speed: force divided by mass, over one frame of 1/60
  // second.
  const float change = (body->motion->force.x - before) / (GetPhysicsBodyMass(id) * 60.0f);
  EXPECT_NEAR(change, -1.4f * 600.0f, 0.5f) << "from 600 into the wall to 240 out of it";

  // Moving away from the wall: no bounce.
  const float after = body->motion->force.x;
  const S_VECTOR4 back{490.0f, 2.0f, 253.0f, 1.0f};
  // Carries the body from x 498 to 490 between the two updates, away from the wall although still
  // close to it.
  SetPhysicsBodyPosition(id, &back);
  stone.Update(kTrapFrame);
  EXPECT_FLOAT_EQ(body->motion->force.x, after);
}

TEST_F(TrapTest, ReadingAPartFromABodyItDoesNotHaveChangesNothing) {
  CGimmickRollingStone stone;
  AttachAs(&stone, 23);
  ASSERT_TRUE(stone.ApplyRequest(1));
  ASSERT_NE(GetPhysicsBody(trapParts_[0].collisionIds[0]), nullptr);
  // The same ids, but no local matrices to take the shape's offset from.
  StageObjectPart copy = trapParts_[0];
  copy.collisionLocal = nullptr;
  // A position the body could not have produced, so that any write to the copy would show.
  copy.position = S_VECTOR4{-5.0f, -5.0f, -5.0f, 1.0f};
  ReadPartFromBody(&copy);
  EXPECT_FLOAT_EQ(copy.position.x, -5.0f);
  ReadPartFromBody(nullptr);
  const S_VECTOR4 at{50.0f, 60.0f, 70.0f, 1.0f};
  SetPhysicsBodyPosition(trapParts_[0].collisionIds[0], &at);
  ReadPartFromBody(&trapParts_[0]);
  // The body sits at the shape's centre, so the shape's local offset is taken off to get the
  // part's own origin.
  EXPECT_NEAR(trapParts_[0].worldMatrix.m[3][0], 50.0f - trapParts_[0].collisionLocal[0].m[3][0], 1e-3f);
}

TEST_F(TrapTest, ABodyWithANonFinitePoseLeavesThePartWhereItWas) {
  CGimmickRollingStone stone;
  AttachAs(&stone, 23);
  ASSERT_TRUE(stone.ApplyRequest(1));
  const int32_t id = trapParts_[0].collisionIds[0];
  ASSERT_NE(GetPhysicsBody(id), nullptr);
  const S_VECTOR4 kept = trapParts_[0].position;
  const hxgl::S_MATRIX44 keptMatrix = trapParts_[0].worldMatrix;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // A NaN in one case and an infinity in the other, on different axes, so checking one coordinate
  // or one kind of bad value is not enough.
  for (const S_VECTOR4& at : {S_VECTOR4{nan, 0.0f, 0.0f, 1.0f}, S_VECTOR4{0.0f, inf, 0.0f, 1.0f}}) {
    SetPhysicsBodyPosition(id, &at);
    ReadPartFromBody(&trapParts_[0]);
    EXPECT_FLOAT_EQ(trapParts_[0].position.x, kept.x);
    EXPECT_FLOAT_EQ(trapParts_[0].position.y, kept.y);
    // Compared byte by byte, because the matrix must not have been rewritten at all.
    EXPECT_EQ(std::memcmp(&trapParts_[0].worldMatrix, &keptMatrix, sizeof keptMatrix), 0);
  }
}

TEST_F(TrapTest, ARollingStoneBreaksWhenItsLifetimeEnds) {
  CGimmickRollingStone stone;
  AttachAs(&stone, 23);
  ASSERT_TRUE(stone.ApplyRequest(1));
  // Moved along by hand each frame, the stone keeps rolling for ten
  // seconds.
  const int32_t id = trapParts_[0].collisionIds[0];
  // One unit of movement per frame is enough to keep the stone from being taken for one at rest,
  // so it must survive all 599 frames.
  for (int32_t frame = 1; frame < 600; ++frame) {
    const S_VECTOR4 at{static_cast<float>(frame), 0.0f, 0.0f, 1.0f};
    SetPhysicsBodyPosition(id, &at);
    stone.Update(kTrapFrame);
    ASSERT_EQ(stone.state, 1) << frame;
  }
  stone.Update(kTrapFrame);
  stone.Update(kTrapFrame);
  EXPECT_EQ(stone.state, 2);
}

// --- the creator ---

TEST_F(TrapTest, TheProductMakesEveryHazardKind) {
  TestAllocator allocator;
  StageGimmickSet set;
  // One kind of each hazard, created into the same set from one owner.
  for (const GimmickKind kind : {15, 22, 23, 24, 28, 36, 43, 53}) {
    definition_.gimmickKind = kind;
    CGimmickBasic* gimmick = CreateGimmick(&set, &owner_, GimmickPlacement{}, &allocator);
    ASSERT_NE(gimmick, nullptr) << kind;
    EXPECT_EQ(gimmick->kind, kind);
    // Creation must leave the gimmick attached and in a real state, not in the one that means
    // none.
    EXPECT_NE(gimmick->state, kGimmickStateNone) << kind;
  }
  EXPECT_EQ(set.shipsHarboursGusts.count, 1) << "the gust is listed for the event handling";
  // The gimmicks came from this allocator, so they go back to it before it and the set leave
  // scope.
  ReleaseStageGimmicks(&set, &allocator);
}

}  // namespace

namespace {

// --- water ---

class WaterTest : public TrapTest {
 protected:
  void SetUp() override {
    TrapTest::SetUp();
    // Raised so that the low level, read from the parts on attaching, is 100 and differs from a
    // plain zero.
    for (int32_t i = 0; i < kTrapParts; ++i) {
      trapParts_[i].position.y = 100.0f;
      RebuildPartMatrix(&trapParts_[i]);
    }
    // Only link 3 has a high level; for other links the lookup fails.
    services_->waterHighLevel = [](int32_t link, float* out) {
      if (link != 3) return false;
      *out = 400.0f;
      return true;
    };
  }
};

TEST_F(WaterTest, WaterRisesAndFallsBetweenItsLevels) {
  CGimmickWater water;
  // Set before attaching, because the high level is looked up by link at that point.
  water.linkId = 3;
  AttachAs(&water, CGimmickWater::kKind);
  EXPECT_FLOAT_EQ(water.lowLevel, 100.0f);
  EXPECT_FLOAT_EQ(water.highLevel, 400.0f);
  // Request numbers are not state numbers: 3 asks for high water, which starts the rise, state 1,
  // and is reached in state 2.
  ASSERT_TRUE(water.ApplyRequest(3));
  EXPECT_EQ(water.state, 1);
  // Ninety frames are half of the three-second rise. The eased share is 1 - cos(45 degrees), about
  // 0.29, so the level is near 188 and not at the middle, 250.
  StepFrames(&water, 90);
  EXPECT_NEAR(trapParts_[2].position.y, 100.0f + (1.0f - std::cos(0.5f * hxgl::kHalfPi)) * 300.0f, 0.05f);
  EXPECT_FALSE(water.IsRequestReached(3));
  // 181 frames altogether, one more than three seconds, to allow for rounding. The level then has
  // to be exactly the high one.
  StepFrames(&water, 91);
  EXPECT_EQ(water.state, 2);
  EXPECT_FLOAT_EQ(trapParts_[0].position.y, 400.0f);
  EXPECT_TRUE(water.IsRequestReached(3));
  EXPECT_TRUE(water.IsRequestReached(1));
  EXPECT_TRUE(water.SetState(1)) << "a rise asked of high water is answered, not done";
  EXPECT_EQ(water.state, 2) << "it rises only from low";
  // Request 2 asks for low water and starts the fall, and it is reached in state 0.
  ASSERT_TRUE(water.ApplyRequest(2));
  GimmickSaveRecord record;
  ASSERT_TRUE(water.GetSaveState(&record));
  EXPECT_EQ(record.words[0], 0) << "falling water is saved low";
  StepFrames(&water, 181);
  EXPECT_EQ(water.state, 0);
  EXPECT_FLOAT_EQ(trapParts_[1].position.y, 100.0f);
  EXPECT_TRUE(water.IsRequestReached(2));
  EXPECT_FALSE(water.ApplyRequest(5));

  // Without an answer for link 8 the high level falls back to 1000.
  CGimmickWater plain;
  plain.linkId = 8;
  AttachAs(&plain, CGimmickWater::kKind);
  EXPECT_FLOAT_EQ(plain.highLevel, 1000.0f) << "no value for its link";
}

// Water answers every state it is asked for: a movement it cannot start
// from where it stands, or a state it does not know, leaves it as it is.
TEST_F(WaterTest, WaterAnswersEveryStateAndIgnoresTheOnesItCannotTake) {
  struct Case {
    const char* what;
    int32_t from;
    int32_t asked;
  };
  const Case cases[] = {
      {"rise from high", 2, 1},   {"rise from free", 4, 1},   {"fall from low", 0, 3},
      {"fall from free", 4, 3},   {"unknown state", 0, 5},    {"unknown state", 2, 9},
      {"negative state", 0, -1},
  };
  for (const Case& c : cases) {
    CGimmickWater water;
    water.linkId = 3;
    AttachAs(&water, CGimmickWater::kKind);
    // Low, high and free can be entered directly, so the case begins with water standing still in
    // that state.
    ASSERT_TRUE(water.SetState(c.from)) << c.what;
    const float level = trapParts_[0].position.y;
    // A planted value: starting a movement would overwrite it.
    water.timer = 0.25f;
    // True means the water answered; that nothing happened shows in the state, timer and level
    // checked next.
    EXPECT_TRUE(water.SetState(c.asked)) << c.what;
    EXPECT_EQ(water.state, c.from) << c.what;
    EXPECT_FLOAT_EQ(water.timer, 0.25f) << c.what << ": no movement started";
    EXPECT_FLOAT_EQ(trapParts_[0].position.y, level) << c.what;
  }
}

TEST_F(WaterTest, OnlyFreeWaterTakesALevelButItsLinkIsStillFound) {
  TestAllocator allocator;
  StageGimmickSet set;
  definition_.gimmickKind = CGimmickWater::kKind;
  GimmickPlacement placement;
  placement.linkId = 3;
  auto* water = static_cast<CGimmickWater*>(CreateGimmick(&set, &owner_, placement, &allocator));
  ASSERT_NE(water, nullptr);
  // The result tells whether the link was found, not whether the level changed: this water is low,
  // not free, and stays at 100.
  EXPECT_TRUE(SetWaterLevelByLink(&set, 3, 250.0f));
  EXPECT_FLOAT_EQ(trapParts_[0].position.y, 100.0f) << "not free";
  EXPECT_FALSE(SetWaterLevelByLink(&set, 4, 250.0f));
  // Request 4 sets the water free, the one state in which a level can be given from outside.
  ASSERT_TRUE(water->ApplyRequest(4));
  EXPECT_TRUE(SetWaterLevelByLink(&set, 3, 250.0f));
  for (int32_t i = 0; i < kTrapParts; ++i) EXPECT_FLOAT_EQ(trapParts_[i].position.y, 250.0f) << i;
  // The matrix must be rebuilt with the position; its row 3 holds the translation.
  EXPECT_FLOAT_EQ(trapParts_[0].worldMatrix.m[3][1], 250.0f);
  EXPECT_FALSE(SetWaterLevelByLink(nullptr, 3, 1.0f));
  EXPECT_FALSE(SetActiveWaterLevel(3, 1.0f)) << "no stage root";
  StageRoot root;
  root.sets[1].gimmickSet = &set;
  // Makes set 1 the active one, which is where SetActiveWaterLevel looks for the link.
  root.defaultSet = 1;
  InstallStageRoot(&root);
  EXPECT_TRUE(SetActiveWaterLevel(3, 320.0f));
  // The root lives on this stack frame, so it is taken out again before the test ends.
  InstallStageRoot(nullptr);
  EXPECT_FLOAT_EQ(trapParts_[3].position.y, 320.0f) << "the active set's water";
  ReleaseStageGimmicks(&set, &allocator);
}

TEST_F(WaterTest, WaterIgnoresLevelsThatAreNotNumbers) {
  struct Case {
    const char* what;
    float high;
    float expected;
  };
  const Case cases[] = {
      {"a number", 400.0f, 400.0f},
      {"not a number", std::nanf(""), 1000.0f},
      {"infinite", INFINITY, 1000.0f},
      {"minus infinite", -INFINITY, 1000.0f},
  };
  // Static because the hook below has no captures and could not read an ordinary local.
  static float high;
  services_->waterHighLevel = [](int32_t, float* out) {
    *out = high;
    return true;
  };
  for (const Case& c : cases) {
    high = c.high;
    CGimmickWater water;
    water.linkId = 3;
    AttachAs(&water, CGimmickWater::kKind);
    EXPECT_FLOAT_EQ(water.highLevel, c.expected) << c.what;
  }
  CGimmickWater water;
  AttachAs(&water, CGimmickWater::kKind);
  // The water has to be free here, or the level would be refused for its state and not for its
  // value.
  ASSERT_TRUE(water.ApplyRequest(4));
  for (const float level : {std::nanf(""), INFINITY, -INFINITY}) {
    EXPECT_FALSE(water.SetWaterLevel(level)) << level;
    EXPECT_FLOAT_EQ(trapParts_[0].position.y, 100.0f) << level;
  }
  // A finite level straight after the refused ones shows that they left the water free and usable.
  EXPECT_TRUE(water.SetWaterLevel(150.0f));
  EXPECT_FLOAT_EQ(trapParts_[0].position.y, 150.0f);
}

TEST_F(GustTest, ThePlayerIsFoundInsideABlowingGust) {
  // Player 0's actor, and camera 0, which stands for the player under the
  // camera game modes.
  static S_VECTOR4 player;
  static S_VECTOR4 camera;
  static bool cameraMode;
  // Set again here because statics keep their values between runs. The gust begins at x 1000, so
  // the player stands 500 units inside it and the camera 500 behind it.
  player = S_VECTOR4{1500.0f, 0.0f, 0.0f, 1.0f};
  camera = S_VECTOR4{500.0f, 0.0f, 0.0f, 1.0f};
  cameraMode = false;
  services_->boundActorPosition = [](int32_t p, S_VECTOR4* out) {
    if (p != 0) return false;
    *out = player;
    return true;
  };
  services_->cameraPosition = [](int32_t c, S_VECTOR4* out) {
    if (c != 0) return false;
    *out = camera;
    return true;
  };
  // Answers true only for the exact pair of flag masks that stands for the camera modes.
  services_->gameModeFlags = [](uint32_t a, uint32_t b) {
    return cameraMode && a == kGimmickCameraModeFlagsA && b == kGimmickCameraModeFlagsB;
  };
  TestAllocator allocator;
  StageGimmickSet set;
  definition_.gimmickKind = kGimmickKindGust;
  CGimmickBasic* gust = CreateGimmick(&set, &owner_, GimmickPlacement{}, &allocator);
  ASSERT_NE(gust, nullptr);
  EXPECT_FALSE(IsPlayerInActiveGust(&set)) << "calm";
  ASSERT_TRUE(gust->ApplyRequest(1));
  EXPECT_TRUE(IsPlayerInActiveGust(&set));
  cameraMode = true;
  // The player has not moved and is still inside, so the answer must come from the camera's
  // position.
  EXPECT_FALSE(IsPlayerInActiveGust(&set)) << "the camera stands for the player, behind the gust";
  camera.x = 2000.0f;
  EXPECT_TRUE(IsPlayerInActiveGust(&set));
  cameraMode = false;
  // Back in the normal mode the camera's place inside the gust no longer counts.
  player.x = 500.0f;
  EXPECT_FALSE(IsPlayerInActiveGust(&set)) << "behind the gust";
  EXPECT_FALSE(IsPlayerInActiveGust(nullptr));
  ReleaseStageGimmicks(&set, &allocator);
}

}  // namespace
