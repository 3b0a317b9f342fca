// The stage's small machines: levers, hand wheels, fans, rotors, hammers,
// spike traps and ladders.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "game/stage/gimmick/gimmick_creator.h"
#include "game/stage/gimmick/gimmick_fan.h"
#include "game/stage/gimmick/gimmick_hammer.h"
#include "game/stage/gimmick/gimmick_ladder.h"
#include "game/stage/gimmick/gimmick_lever.h"
#include "game/stage/gimmick/gimmick_mani_wheel.h"
#include "game/stage/gimmick/gimmick_mechanism.h"
#include "game/stage/gimmick/gimmick_needle.h"
#include "game/stage/gimmick/gimmick_rotate.h"
#include "game/stage/stage_gimmick_set.h"
#include "tests/support/gimmick_fixture.h"
#include "tests/support/test_allocator.h"

namespace {

using hxgl::S_VECTOR4;

constexpr float kMachineFrame = 1.0f / 60.0f;

// Steps the gimmick in whole frames, as the game would, instead of one long update. Rounding
// matters: 1.55 s is 93 frames, and truncating a quotient just below 93 would lose one.
void RunMachine(CGimmickBasic* gimmick, float seconds) {
  const int32_t frames = static_cast<int32_t>(std::lround(seconds / kMachineFrame));
  for (int32_t i = 0; i < frames; ++i) gimmick->Update(kMachineFrame);
}

// What the machines ask of the actors, the sounds and the game mode.
struct MachineWorld {
  std::vector<int32_t> targets;  // actors with a unit: targets of side 1
  S_VECTOR4 actorPosition{1000.0f, 50.0f, 2000.0f, 1.0f};
  bool resists = false;  // the answer to action event 2
  std::vector<std::pair<int32_t, int32_t>> events;
  // Player 0 has an actor and player 1 has none, so by default just bound[0] counts for the
  // ladder's distance test.
  bool boundActor[2] = {true, false};
  S_VECTOR4 bound[2] = {{0, 0, 0, 1}, {0, 0, 0, 1}};
  bool cameraMode = false;
  struct Attack {
    int32_t id;
    S_VECTOR4 at;
  };
  std::vector<Attack> attacks;
  std::vector<int32_t> soundsStarted;
  std::vector<int32_t> soundsStopped;
  // Handles start at 100 because the fake isSoundPlaying reports every handle from 100 up as
  // playing; a started sound therefore counts as running until the machine stops it itself.
  int32_t nextSound = 100;

  // The fake services are lambdas without captures, so they cannot hold the fixture and reach its
  // world through this pointer instead. SetUp points it at the running test's world and TearDown
  // clears it.
  static MachineWorld*& Current() {
    static MachineWorld* current = nullptr;
    return current;
  }
};

class GimmickMachineTest : public GimmickFixture {
 protected:
  static constexpr int32_t kMoreParts = 7;

  void SetUp() override {
    GimmickFixture::SetUp();
    MachineWorld::Current() = &machine_;
    // Four slots per part is where the 4u in the effect counts below comes from.
    effects_.effectSlotCount = 4;
    definition_.targetSide = 1;
    // The target actors have units (of side 0); the target side 1 takes
    // any unit.
    services_->actorUnit = [](int32_t actor, GimmickActorFacts* out) {
      for (int32_t t : M().targets) {
        if (t == actor) {
          out->side = 0;
          return true;
        }
      }
      return false;
    };
    services_->actorPosition = [](int32_t, S_VECTOR4* out) {
      *out = M().actorPosition;
      return true;
    };
    // The event is recorded before the answer is given, so a test can tell an actor that was asked
    // and resisted from one that was not asked at all.
    services_->postActorActionEvent = [](int32_t actor, int32_t event) {
      M().events.emplace_back(actor, event);
      return M().resists;
    };
    services_->boundActorPosition = [](int32_t player, S_VECTOR4* out) {
      if (player < 0 || player > 1 || !M().boundActor[player]) return false;
      *out = M().bound[player];
      return true;
    };
    // Says yes just when both flag words are exactly the camera mode's, so a machine asking with
    // other flags behaves as outside that mode.
    services_->gameModeFlags = [](uint32_t a, uint32_t b) {
      return M().cameraMode && a == kGimmickCameraModeFlagsA && b == kGimmickCameraModeFlagsB;
    };
    services_->createAttackActor = [](int32_t id, const hxgl::S_MATRIX44*, const S_VECTOR4* at, int32_t, int32_t*) {
      M().attacks.push_back({id, *at});
      return true;
    };
    services_->playPositionalSe = [](int32_t id, const S_VECTOR4*, float, int32_t) {
      M().soundsStarted.push_back(id);
      return M().nextSound++;
    };
    services_->isSoundPlaying = [](int32_t handle) { return handle >= 100; };
    services_->stopSound = [](int32_t handle) { M().soundsStopped.push_back(handle); };
    // Locator 0 of every part carries attack 77, 30 units above the part.
    locator_.attackId = 77;
    locator_.placement = hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 30, 0, 1}}};
    // Every part points at the same locator, so the attack height in a test tells which part it
    // came from by that part's position plus 30.
    for (StagePartDefinition& d : partDefinitions_) {
      d.locators = &locator_;
      d.locatorCount = 1;
    }
    effects_.locatorCount = 1;
  }
  void TearDown() override {
    // From here on M() has no world to return, so nothing that calls the fakes using it may run
    // after this line.
    MachineWorld::Current() = nullptr;
    GimmickFixture::TearDown();
  }
  static MachineWorld& M() { return *MachineWorld::Current(); }

  // Gives the owner seven parts like the fixture's own (the hand wheel's).
  void UseSevenParts() {
    for (int32_t i = 0; i < kMoreParts; ++i) {
      StageObjectPart& p = more_[i];
      // Copies everything from the fixture's first part, then replaces what must not be shared:
      // definition, position, object id and the two collision arrays. Without that, seven parts
      // would write their collision into the same slots.
      p = parts_[0];
      p.definition = &moreDefinitions_[i];
      moreDefinitions_[i].position = S_VECTOR4{10.0f * i, 0.0f, 0.0f, 1.0f};
      p.position = moreDefinitions_[i].position;
      p.objectId = static_cast<uint16_t>(60 + i);
      // -1 marks a slot without a collision object, which is what HasCollision looks for. The
      // array has no initial values of its own, so it has to be filled before a gimmick attaches.
      for (int32_t k = 0; k < kSlots; ++k) moreIds_[i][k] = -1;
      p.collisionIds = moreIds_[i];
      p.collisionLocal = moreLocal_[i];
    }
    owner_.firstEntry = more_;
    owner_.entryCount = kMoreParts;
  }

  // Counts starts of this slot number over all parts, not for one part.
  int32_t Started(int32_t slot) const {
    int32_t n = 0;
    for (int32_t s : world_.startedEffects) n += s == slot;
    return n;
  }
  static bool HasCollision(const StageObjectPart& p) { return p.collisionIds[0] != -1; }
  static bool Hidden(const StageObjectPart& p) { return (p.flags & kStagePartHidden) != 0; }
  // The angle of a rotation about one axis from its quaternion (the rest
  // rotation of the fixture's parts is none).
  static float AngleAbout(const S_VECTOR4& q, float axisComponent) { return 2.0f * std::atan2(axisComponent, q.w); }

  MachineWorld machine_;
  StagePartLocator locator_;
  StagePartDefinition moreDefinitions_[kMoreParts];
  // Not initialised here; these arrays mean nothing until UseSevenParts has run.
  int32_t moreIds_[kMoreParts][kSlots];
  hxgl::S_MATRIX44 moreLocal_[kMoreParts][kSlots];
  StageObjectPart more_[kMoreParts];
};

// --- the two-position request table (lever and fan) ---

struct TwoPositionCase {
  int32_t from;
  int32_t request;
  bool accepted;
  int32_t stateAfter;
};

// Requests 0 and 1 jump straight to the rest states 0 and 2. Request 3 starts the movement from 0,
// through state 1, and request 2 starts the one back from 2, through state 3. A movement asked for
// from the wrong end, or a request outside 0 to 3, is refused and leaves the state as it was.
TEST_F(GimmickMachineTest, LeverRequestsAndSavesFollowTheTwoPositionTable) {
  const TwoPositionCase cases[] = {
      {0, 0, true, 0}, {0, 1, true, 2}, {0, 2, false, 0}, {0, 3, true, 1},
      {2, 0, true, 0}, {2, 1, true, 2}, {2, 2, true, 3}, {2, 3, false, 2},
      {1, 2, false, 1}, {3, 3, false, 3}, {0, 4, false, 0}, {0, -1, false, 0},
  };
  for (const TwoPositionCase& c : cases) {
    CGimmickLever lever;
    lever.Attach(&owner_);
    // The starting state is reached through requests, as in the game: 1 leads to state 2, 3 leads
    // to state 1, and 1 followed by 2 leads to state 3.
    if (c.from == 2) {
      ASSERT_TRUE(lever.ApplyRequest(1));
    } else if (c.from == 1) {
      ASSERT_TRUE(lever.ApplyRequest(3));
    } else if (c.from == 3) {
      ASSERT_TRUE(lever.ApplyRequest(1) && lever.ApplyRequest(2));
    }
    ASSERT_EQ(lever.state, c.from);
    EXPECT_EQ(lever.ApplyRequest(c.request), c.accepted) << c.from << " " << c.request;
    EXPECT_EQ(lever.state, c.stateAfter) << c.from << " " << c.request;
  }
  // A movement saves as the state it moves to.
  CGimmickLever lever;
  lever.Attach(&owner_);
  GimmickSaveRecord record;
  ASSERT_TRUE(lever.ApplyRequest(3));
  ASSERT_TRUE(lever.GetSaveState(&record));
  // The lever is in state 1 here, but the record holds 2, so a restored game finds the pull
  // finished and not stuck half-way.
  EXPECT_EQ(record.words[0], 2);
  EXPECT_FALSE(lever.IsRequestReached(3)) << "done only when the pull has ended";
  RunMachine(&lever, 1.0f);
  EXPECT_TRUE(lever.IsRequestReached(3));
  // Accepted because the second of updates above has brought the lever to state 2. The way back is
  // state 3 and is saved as its goal, 0.
  ASSERT_TRUE(lever.ApplyRequest(2));
  ASSERT_TRUE(lever.GetSaveState(&record));
  EXPECT_EQ(record.words[0], 0);
  CGimmickLever restored;
  restored.Attach(&owner_);
  record.words[0] = 2;
  EXPECT_TRUE(restored.RestoreState(&record));
  EXPECT_EQ(restored.state, 2);
  EXPECT_FALSE(restored.RestoreState(nullptr));
}

TEST_F(GimmickMachineTest, LeverFlipsOnceAttacksWearItDown) {
  CGimmickLever lever;
  lever.Attach(&owner_);
  EXPECT_EQ(parts_[0].collisionGroup, kGimmickCollisionGroup);
  EXPECT_TRUE(lever.CanBeAttacked());
  world_.attack.damage = 1;
  world_.attack.direction = S_VECTOR4{1.0f, 0.0f, 0.0f, 0.0f};
  // The hit itself just wears the lever down. The state changes in the next Update, which notices
  // that the lever is broken and starts the pull.
  lever.OnAttacked(5, 0);
  EXPECT_TRUE(lever.IsBroken());
  lever.Update(kMachineFrame);
  EXPECT_EQ(lever.state, CGimmickLever::kStatePulling);
  EXPECT_EQ(Started(0), 1) << "the pull's effect on the arm";
  EXPECT_FALSE(lever.CanBeAttacked());
  RunMachine(&lever, 0.5f);
  // Half-way in time, the ease has turned the arm (1 - cos(pi/4)) of the way.
  const float half = (1.0f - std::cos(hxgl::kPi / 4.0f)) * CGimmickLever::kPulledAngle;
  // The share turned is 1 - 0.7071 = 0.293 of the full angle. The tolerance leaves room for the
  // extra frame updated before the half second.
  EXPECT_NEAR(AngleAbout(parts_[0].rotation, parts_[0].rotation.x), half, 0.03f);
  // Together with the first half this makes 1.05 s, a little more than the pull takes, so the arm
  // must now stand exactly at the end angle and not near it.
  RunMachine(&lever, 0.55f);
  EXPECT_EQ(lever.state, CGimmickLever::kStatePulled);
  EXPECT_NEAR(AngleAbout(parts_[0].rotation, parts_[0].rotation.x), CGimmickLever::kPulledAngle, 1e-5f);
  // A pulled lever takes no hits; a reset repairs it.
  const float before = lever.durability;
  lever.OnAttacked(5, 0);
  EXPECT_EQ(lever.durability, before);
  ASSERT_TRUE(lever.ApplyRequest(0));
  EXPECT_EQ(lever.durability, lever.maximumDurability);
  EXPECT_NEAR(parts_[0].rotation.x, 0.0f, 1e-6f);
}

TEST_F(GimmickMachineTest, LeverEffectsRunOnlyWhileSeen) {
  CGimmickLever lever;
  lever.Attach(&owner_);
  // Visibility gates the effects in both directions: unseen, nothing starts; once seen, all four
  // slots start; unseen again, the same four are stopped.
  world_.visible[0] = false;
  lever.Update(kMachineFrame);
  EXPECT_TRUE(world_.startedEffects.empty());
  world_.visible[0] = true;
  lever.Update(kMachineFrame);
  EXPECT_EQ(world_.startedEffects.size(), 4u) << "every slot of part 1";
  world_.visible[0] = false;
  lever.Update(kMachineFrame);
  EXPECT_EQ(world_.stoppedHandles.size(), 4u);
}

TEST_F(GimmickMachineTest, FanSpinsUpSpinsAndTurnsBackToRest) {
  CGimmickFan fan;
  fan.Attach(&owner_);
  ASSERT_TRUE(fan.ApplyRequest(3));
  EXPECT_FALSE(fan.ApplyRequest(2)) << "spinning down only from spinning";
  EXPECT_EQ(fan.state, CGimmickFan::kStateSpinningUp);
  // 1.55 s is 93 frames, enough for the spin-up to end; the same margin is used for the spin-down
  // below.
  RunMachine(&fan, 1.55f);
  EXPECT_EQ(fan.state, CGimmickFan::kStateSpinning);
  EXPECT_TRUE(fan.IsRequestReached(3));
  // More than three seconds of spinning carries the angle past a half turn, so the wrap into the
  // range above -pi and up to pi is checked on every frame.
  for (int32_t i = 0; i < 200; ++i) {
    fan.Update(kMachineFrame);
    ASSERT_GT(fan.angle, -hxgl::kPi);
    ASSERT_LE(fan.angle, hxgl::kPi);
  }
  EXPECT_EQ(Started(0), 1) << "the spinning fan's effect";
  fan.SetAngle(-1.0f);
  ASSERT_TRUE(fan.ApplyRequest(2));
  // -1 and 2 pi - 1, about 5.283, are the same direction. The spin-down begins from the positive
  // form and ends at 0.
  EXPECT_NEAR(fan.spinDownStart, hxgl::kTwoPi - 1.0f, 1e-5f);
  RunMachine(&fan, 1.55f);
  EXPECT_EQ(fan.state, CGimmickFan::kStateStopped);
  EXPECT_EQ(fan.angle, 0.0f);
  // Request 0 stops a fan that is spinning up, at once.
  ASSERT_TRUE(fan.ApplyRequest(3));
  // Half a second leaves the fan in the middle of its spin-up with an angle other than 0, so the
  // reset below has something to undo.
  RunMachine(&fan, 0.5f);
  EXPECT_NE(fan.angle, 0.0f);
  ASSERT_TRUE(fan.ApplyRequest(0));
  EXPECT_EQ(fan.state, 0);
  EXPECT_EQ(fan.angle, 0.0f);
  EXPECT_NEAR(parts_[0].rotation.z, 0.0f, 1e-6f);
}

TEST_F(GimmickMachineTest, RotorTurnsStopsAndRefusesAStateItDoesNotHave) {
  CGimmickRotate rotor;
  rotor.Attach(&owner_);
  // No request comes first: an attached rotor turns from the start.
  RunMachine(&rotor, 1.0f);
  // One second turns it by kSpeed radians, which is past pi, so the stored angle is one full turn
  // less.
  EXPECT_NEAR(rotor.angle, CGimmickRotate::kSpeed - hxgl::kTwoPi, 1e-3f);
  EXPECT_NEAR(AngleAbout(parts_[0].rotation, parts_[0].rotation.y), rotor.angle, 1e-3f);
  EXPECT_EQ(world_.startedEffects.size(), 4u * kParts) << "every slot of every part, once seen";
  ASSERT_TRUE(rotor.ApplyRequest(0));
  EXPECT_TRUE(rotor.IsRequestReached(0));
  const float still = rotor.angle;
  RunMachine(&rotor, 0.5f);
  EXPECT_EQ(rotor.angle, still);
  // Asked for its state again, it stores it and suspends its effects.
  rotor.effects.suspended = 0;
  EXPECT_TRUE(rotor.SetState(CGimmickRotate::kStateStill));
  EXPECT_EQ(rotor.effects.suspended, 1);
  GimmickSaveRecord record;
  ASSERT_TRUE(rotor.GetSaveState(&record));
  EXPECT_EQ(record.words[0], 1);
  // The word is checked before it is used, so the rotor stays in state 1 instead of taking on 7.
  record.words[0] = 7;
  EXPECT_FALSE(rotor.RestoreState(&record)) << "a word that is no rotor state";
  EXPECT_EQ(rotor.state, 1);
  // Its reset stops the effects of every part.
  rotor.Reset();
  EXPECT_EQ(world_.stoppedHandles.size(), 4u * kParts);
}

TEST_F(GimmickMachineTest, HammerSwingsAndStrikesAnActorAtMostOnceASecond) {
  CGimmickHammer hammer;
  hammer.Attach(&owner_);
  EXPECT_TRUE(Hidden(parts_[0])) << "a still hammer is hidden";
  EXPECT_TRUE(hammer.HasActorTouch());
  ASSERT_TRUE(hammer.ApplyRequest(1));
  EXPECT_TRUE(HasCollision(parts_[0]));
  EXPECT_FALSE(Hidden(parts_[1]));
  EXPECT_NEAR(AngleAbout(parts_[0].rotation, parts_[0].rotation.z), -hxgl::kPi / 4.0f, 1e-5f);
  // The swing starts at -45 degrees, and 1.5 s later it stands at +45 degrees on the other side.
  RunMachine(&hammer, 1.5f);
  EXPECT_NEAR(AngleAbout(parts_[0].rotation, parts_[0].rotation.z), hxgl::kPi / 4.0f, 0.01f);
  machine_.targets = {3};
  const S_VECTOR4 contact{0.0f, 5.0f, 0.0f, 0.0f};
  // Two touches that must not strike: part 1 is not the head, and actor 4 has no unit in the
  // target list.
  hammer.OnActorTouch(1, 3, &contact);
  hammer.OnActorTouch(0, 4, &contact);
  EXPECT_TRUE(machine_.attacks.empty()) << "only the head strikes, and only targets";
  hammer.OnActorTouch(0, 3, &contact);
  ASSERT_EQ(machine_.attacks.size(), 1u);
  EXPECT_EQ(machine_.attacks[0].id, 77);
  // The contact is an offset from the actor, not a place in the world: the actor's 50 plus 5 gives
  // 55.
  EXPECT_FLOAT_EQ(machine_.attacks[0].at.y, 55.0f) << "where the actor was touched";
  // Half a second after the strike the next touch is refused; the second half second completes the
  // wait and the touch after it strikes.
  RunMachine(&hammer, 0.5f);
  hammer.OnActorTouch(0, 3, &contact);
  EXPECT_EQ(machine_.attacks.size(), 1u);
  RunMachine(&hammer, 0.5f);
  hammer.OnActorTouch(0, 3, &contact);
  EXPECT_EQ(machine_.attacks.size(), 2u);
  // Stopped, it hides and forgets its running effects.
  parts_[0].effectSlots[0] = 3;
  ASSERT_TRUE(hammer.ApplyRequest(0));
  EXPECT_TRUE(Hidden(parts_[0]));
  EXPECT_EQ(parts_[0].effectSlots[0], kStagePartNoEffect);
  EXPECT_FALSE(HasCollision(parts_[0]));
  EXPECT_FALSE(hammer.ApplyRequest(2));
}

TEST_F(GimmickMachineTest, SpikeTrapTriggersStrikesAndRearms) {
  // The owner's 1000 and the definition's 300 put the raised spikes at 1300. At rest they are 200
  // lower, which gives the 1100 checked below.
  owner_.worldMatrix.m[3][1] = 1000.0f;
  partDefinitions_[0].position = S_VECTOR4{0.0f, 300.0f, 0.0f, 1.0f};
  CGimmickNeedle trap;
  trap.Attach(&owner_);
  EXPECT_FLOAT_EQ(parts_[0].position.y, 1100.0f) << "the spikes start 200 below their place";
  EXPECT_EQ(trap.state, CGimmickNeedle::kStateIdle) << "a placed trap lies idle";
  machine_.targets = {8};
  trap.OnActorTouch(1, 8, nullptr);
  EXPECT_EQ(trap.state, CGimmickNeedle::kStateIdle) << "an idle trap is not set off";
  EXPECT_TRUE(machine_.events.empty()) << "nor is the actor asked";
  ASSERT_TRUE(trap.ApplyRequest(1));
  ASSERT_EQ(trap.state, CGimmickNeedle::kStateArmed);
  // Part 0 is the spikes and part 1 the plate. The first touch is by a target on the wrong part,
  // the second is on the plate but by an actor that is no target.
  trap.OnActorTouch(0, 8, nullptr);
  trap.OnActorTouch(1, 9, nullptr);
  EXPECT_EQ(trap.state, CGimmickNeedle::kStateArmed) << "only a target on the plate";
  // The trap asks the actor with an event before it goes off, and a true answer keeps it armed.
  machine_.resists = true;
  trap.OnActorTouch(1, 8, nullptr);
  EXPECT_EQ(trap.state, CGimmickNeedle::kStateArmed) << "an actor that resists sets nothing off";
  machine_.resists = false;
  trap.OnActorTouch(1, 8, nullptr);
  ASSERT_EQ(trap.state, CGimmickNeedle::kStateStriking);
  EXPECT_EQ(machine_.events.back(), std::make_pair(8, CGimmickNeedle::kTriggerEvent));
  GimmickSaveRecord record;
  ASSERT_TRUE(trap.GetSaveState(&record));
  // Striking is a passing state, so the record holds the state the trap comes back to.
  EXPECT_EQ(record.words[0], CGimmickNeedle::kStateArmed) << "a striking trap is saved armed";
  RunMachine(&trap, 0.5f);
  // Half a second after triggering, the spikes have risen the full 200, from 1100 to 1300.
  EXPECT_NEAR(parts_[0].position.y, 1300.0f, 0.01f);
  trap.OnActorTouch(0, 8, nullptr);
  ASSERT_EQ(machine_.attacks.size(), 1u);
  // The actor stands at 50, and 50 - 100 is -50.
  EXPECT_FLOAT_EQ(machine_.attacks[0].at.y, -50.0f) << "100 below the actor";
  trap.OnActorTouch(0, 8, nullptr);
  EXPECT_EQ(machine_.attacks.size(), 1u);
  // The touch just before this was refused, as no time had passed since the strike; one second
  // later the same actor can be struck again.
  RunMachine(&trap, 1.0f);
  trap.OnActorTouch(0, 8, nullptr);
  EXPECT_EQ(machine_.attacks.size(), 2u);
  // The time since triggering is now 0.5 + 1.0 + 0.95 = 2.45 s, just short of the 2.5 s; the next
  // 0.1 s goes past it.
  RunMachine(&trap, 0.95f);
  EXPECT_EQ(trap.state, CGimmickNeedle::kStateStriking);
  RunMachine(&trap, 0.1f);
  EXPECT_EQ(trap.state, CGimmickNeedle::kStateArmed) << "re-armed 2.5 s after triggering";
  EXPECT_FLOAT_EQ(parts_[0].position.y, 1100.0f);
  trap.OnActorTouch(1, 8, nullptr);
  EXPECT_EQ(trap.state, CGimmickNeedle::kStateStriking) << "the re-armed trap goes off again";
  ASSERT_TRUE(trap.ApplyRequest(0));
  EXPECT_FLOAT_EQ(parts_[0].position.y, 1100.0f) << "stood down mid-strike, the spikes sink";
  // Remembered so that the last check can show that an idle trap does not even send the event.
  const size_t events = machine_.events.size();
  trap.OnActorTouch(1, 8, nullptr);
  EXPECT_EQ(trap.state, CGimmickNeedle::kStateIdle) << "request 0 stands the trap down";
  EXPECT_EQ(machine_.events.size(), events);
}

TEST_F(GimmickMachineTest, HammerAndSpikesStrikeNoActorWhosePositionIsUnknown) {
  // Replaces the fixture's answer: actor 3 has a position, and actor 4 is a valid target but has
  // none.
  services_->actorPosition = [](int32_t actor, S_VECTOR4* out) {
    if (actor != 3) return false;
    *out = M().actorPosition;
    return true;
  };
  machine_.targets = {3, 4};
  CGimmickHammer hammer;
  hammer.Attach(&owner_);
  ASSERT_TRUE(hammer.ApplyRequest(1));
  const S_VECTOR4 contact{0.0f, 5.0f, 0.0f, 0.0f};
  hammer.OnActorTouch(0, 4, &contact);
  EXPECT_TRUE(machine_.attacks.empty());
  // No Update runs between the two touches. Had the failed one started a cooldown, this one would
  // be refused, so the position must be known before the cooldown is set.
  hammer.OnActorTouch(0, 3, &contact);
  EXPECT_EQ(machine_.attacks.size(), 1u) << "no cooldown was spent on the unknown actor";
  // Drops the hammer's strike, so the counts below are the trap's alone.
  machine_.attacks.clear();
  CGimmickNeedle trap;
  trap.Attach(&owner_);
  ASSERT_TRUE(trap.ApplyRequest(1));
  trap.OnActorTouch(1, 3, nullptr);
  ASSERT_EQ(trap.state, CGimmickNeedle::kStateStriking);
  // Gives the spikes time to rise before the touches on part 0.
  RunMachine(&trap, 0.5f);
  trap.OnActorTouch(0, 4, nullptr);
  EXPECT_TRUE(machine_.attacks.empty());
  trap.OnActorTouch(0, 3, nullptr);
  EXPECT_EQ(machine_.attacks.size(), 1u) << "no cooldown was spent on the unknown actor";
}

TEST_F(GimmickMachineTest, SpikeTrapRequests) {
  struct Case {
    int32_t request;
    bool accepted;
    int32_t stateAfter;
  };
  // From the idle state a placed trap starts in: only an armed trap can
  // be set off.
  const Case fromIdle[] = {{0, true, 0}, {1, true, 1}, {2, false, 0}, {3, false, 0}, {-1, false, 0}};
  for (const Case& c : fromIdle) {
    CGimmickNeedle trap;
    trap.Attach(&owner_);
    EXPECT_EQ(trap.ApplyRequest(c.request), c.accepted) << c.request;
    EXPECT_EQ(trap.state, c.stateAfter) << c.request;
  }
  CGimmickNeedle trap;
  trap.Attach(&owner_);
  // Hidden is out of reach by request from idle, so SetState puts the trap there. Request 2 then
  // counts as reached, and request 0 must bring back both the picture and the collision.
  ASSERT_TRUE(trap.SetState(CGimmickNeedle::kStateHidden));
  EXPECT_TRUE(Hidden(parts_[0]));
  EXPECT_TRUE(trap.IsRequestReached(2));
  ASSERT_TRUE(trap.ApplyRequest(0));
  EXPECT_FALSE(Hidden(parts_[0]));
  EXPECT_TRUE(HasCollision(parts_[1]));
}

class GimmickWheelTest : public GimmickMachineTest {
 protected:
  void SetUp() override {
    GimmickMachineTest::SetUp();
    // The parts must be in place before Attach, because the wheel moves and hides parts of more_
    // up to index 5.
    UseSevenParts();
    wheel_.Attach(&owner_);
    // With no damage, hits add drive but do not wear the wheel down, so a break in these tests has
    // to come from the wheel's own rules.
    world_.attack.damage = 0;
  }
  void Hit() { wheel_.OnAttacked(1, 0); }
  CGimmickManiWheel wheel_;
};

TEST_F(GimmickWheelTest, HitsSpinTheWheelToFullSpeedAndItLocks) {
  EXPECT_TRUE(wheel_.CanBeAttacked());
  // A freshly attached wheel ignores hits until request 1 makes it ready, which also turns the
  // winch on.
  Hit();
  EXPECT_EQ(wheel_.drive, 0.0f) << "a reset wheel takes no hits";
  ASSERT_TRUE(wheel_.ApplyRequest(1));
  EXPECT_EQ(wheel_.winchState, CGimmickManiWheel::kWinchOn);
  Hit();
  EXPECT_FLOAT_EQ(wheel_.drive, CGimmickManiWheel::kHitDrive);
  wheel_.Update(kMachineFrame);
  EXPECT_EQ(wheel_.state, CGimmickManiWheel::kStateSpinning);
  int32_t frames = 0;
  // One hit per frame keeps up the drive. The bound of 600 frames, ten seconds, ends the loop if
  // full speed is not reached, and the state check after it then fails.
  while (wheel_.state == CGimmickManiWheel::kStateSpinning && frames < 600) {
    Hit();
    wheel_.Update(kMachineFrame);
    ++frames;
    ASSERT_GE(wheel_.speed, 0.0f);
  }
  ASSERT_EQ(wheel_.state, CGimmickManiWheel::kStateFullSpeed);
  EXPECT_GE(wheel_.speed, CGimmickManiWheel::kFullSpeed);
  // The drive left over from the hits is dropped on locking, and the timer starts the two seconds
  // of the lock.
  EXPECT_EQ(wheel_.drive, 0.0f);
  EXPECT_FLOAT_EQ(wheel_.timer, 2.0f);
  GimmickSaveRecord record;
  ASSERT_TRUE(wheel_.GetSaveState(&record));
  // Full speed lasts as long as its timer, so the record holds ready instead; request 1 already
  // counts as done.
  EXPECT_EQ(record.words[0], CGimmickManiWheel::kStateReady);
  EXPECT_TRUE(wheel_.IsRequestReached(1));
  // Left alone, the lock ends after 2 s and the wheel slows to ready.
  RunMachine(&wheel_, 2.05f);
  EXPECT_EQ(wheel_.state, CGimmickManiWheel::kStateSlowing);
  // The speed may end at 0 but must not pass below it. The loop is bounded at 6000 frames, 100 s,
  // in case the wheel does not come to rest.
  for (int32_t i = 0; i < 6000 && wheel_.state == CGimmickManiWheel::kStateSlowing; ++i) {
    wheel_.Update(kMachineFrame);
    ASSERT_GE(wheel_.speed, 0.0f);
  }
  EXPECT_EQ(wheel_.state, CGimmickManiWheel::kStateReady);
  EXPECT_EQ(wheel_.speed, 0.0f);
}

TEST_F(GimmickWheelTest, HitAtFullSpeedWithAnEmptyWinchBreaksIt) {
  ASSERT_TRUE(wheel_.ApplyRequest(1));
  // Goes through spinning to full speed by SetState, which skips the many frames of hitting the
  // test above needs.
  ASSERT_TRUE(wheel_.SetState(CGimmickManiWheel::kStateSpinning));
  ASSERT_TRUE(wheel_.SetState(CGimmickManiWheel::kStateFullSpeed));
  // Set by hand: a winch that has wound up anything at all keeps the wheel from breaking, and
  // zero, set further down, lets the hit through.
  wheel_.winchProgress = 0.5f;
  Hit();
  wheel_.Update(kMachineFrame);
  EXPECT_EQ(wheel_.state, CGimmickManiWheel::kStateFullSpeed) << "the winch still holds";
  EXPECT_FLOAT_EQ(wheel_.timer, 2.0f - kMachineFrame) << "a hit keeps it locked";
  wheel_.winchProgress = 0.0f;
  Hit();
  // One Update takes the wheel all the way to destroyed. Parts 0 and 1 disappear and the winch
  // stops with them.
  wheel_.Update(kMachineFrame);
  EXPECT_EQ(wheel_.state, CGimmickManiWheel::kStateDestroyed);
  EXPECT_TRUE(wheel_.IsRequestReached(2));
  EXPECT_TRUE(Hidden(more_[0]));
  EXPECT_TRUE(Hidden(more_[1]));
  EXPECT_EQ(wheel_.winchState, CGimmickManiWheel::kWinchStopped);
  ASSERT_EQ(world_.shakes.size(), 3u) << "two hits' shakes and one for the break";
  EXPECT_EQ(world_.shakes.back().kind, kGimmickShakeImpact);
  EXPECT_FALSE(wheel_.SetState(CGimmickManiWheel::kStateBreaking)) << "breaking only from full speed";
  // A reset brings the wheel back, repaired.
  ASSERT_TRUE(wheel_.ApplyRequest(0));
  EXPECT_FALSE(Hidden(more_[0]));
  EXPECT_TRUE(HasCollision(more_[0]));
  // Coming back is more than showing the parts again: the durability must be full as well.
  EXPECT_EQ(wheel_.durability, wheel_.maximumDurability);
}

TEST_F(GimmickWheelTest, TheWinchWindsTheLinkedPiecesUp) {
  // With the owner at 100, piece 5 starts at 100 - 450 = -350. The first frame lifts it by about
  // 0.006, which the tolerance of 0.01 covers.
  owner_.worldMatrix.m[3][1] = 100.0f;
  ASSERT_TRUE(wheel_.ApplyRequest(1));
  wheel_.Update(kMachineFrame);
  EXPECT_NEAR(more_[5].position.y, -350.0f, 0.01f) << "450 below its place";
  ASSERT_EQ(machine_.soundsStarted.size(), 1u);
  EXPECT_EQ(machine_.soundsStarted[0], CGimmickManiWheel::kWinchSoundId);
  RunMachine(&wheel_, 2.5f);
  // The lift eases in like a cosine over 5 s. At 2.5 s, c is about 0.293, so piece 2 is near 100 -
  // 0.707 * 145 = -2.5 and piece 5 near -218.
  const float c = 1.0f - std::cos(wheel_.winchProgress / 5.0f * hxgl::kHalfPi);
  // One frame before and 150 after make 2.517 s, which is why the tolerance is 0.02.
  EXPECT_NEAR(wheel_.winchProgress, 2.5f, 0.02f);
  EXPECT_NEAR(more_[2].position.y, 100.0f + c * 145.0f - 145.0f, 0.01f);
  EXPECT_NEAR(more_[5].position.y, 100.0f + c * 450.0f - 450.0f, 0.01f);
  EXPECT_EQ(machine_.soundsStarted.size(), 1u) << "the winch sound is started once";
  // This brings the time to about 5.5 s. The progress must stop at kWinchSeconds, or the cosine
  // would carry the pieces past their places.
  RunMachine(&wheel_, 3.0f);
  EXPECT_FLOAT_EQ(wheel_.winchProgress, CGimmickManiWheel::kWinchSeconds);
  EXPECT_NEAR(more_[5].position.y, 100.0f, 1e-3f);
  EXPECT_NEAR(more_[4].rotation.y, 0.0f, 1e-5f) << "wound up, the pieces are back at rest";
  // The sound loops, so the end of the winding has to stop it, and just once.
  EXPECT_EQ(machine_.soundsStopped.size(), 1u);
  // Request 3 destroys the wheel at once and stops the winch.
  ASSERT_TRUE(wheel_.ApplyRequest(3));
  EXPECT_EQ(wheel_.state, CGimmickManiWheel::kStateDestroyed);
  EXPECT_EQ(wheel_.winchState, CGimmickManiWheel::kWinchStopped);
  // Unlike the break by a hit, which shakes the camera, a wheel destroyed by request sends no
  // shake.
  EXPECT_TRUE(world_.shakes.empty()) << "destroyed quietly";
  GimmickSaveRecord record;
  ASSERT_TRUE(wheel_.GetSaveState(&record));
  EXPECT_EQ(record.words[0], CGimmickManiWheel::kStateDestroyed);
}

TEST_F(GimmickMachineTest, AWheelReleasedWithItsStageStopsTheWinchSound) {
  // Kind 38 is the hand wheel, which needs the larger set of parts before it is created.
  UseSevenParts();
  TestAllocator allocator;
  auto set = std::make_unique<StageGimmickSet>();
  definition_.gimmickKind = 38;
  CGimmickBasic* wheel = CreateGimmick(set.get(), &owner_, GimmickPlacement{}, &allocator);
  ASSERT_NE(wheel, nullptr);
  ASSERT_TRUE(wheel->ApplyRequest(1));
  wheel->Update(kMachineFrame);
  ASSERT_EQ(machine_.soundsStarted.size(), 1u);
  EXPECT_TRUE(machine_.soundsStopped.empty());
  ReleaseStageGimmicks(set.get(), &allocator);
  ASSERT_EQ(machine_.soundsStopped.size(), 1u) << "the looping winch sound would outlive its stage";
  // 100 is the first handle the fake service hands out, so this is the very sound started above.
  EXPECT_EQ(machine_.soundsStopped[0], 100);
}

TEST_F(GimmickMachineTest, AnglesStayInTheirRangeAfterALongFrame) {
  CGimmickFan fan;
  fan.Attach(&owner_);
  // 10 needs two full turns taken off to become about -2.57, so one subtraction is not enough.
  // Three turns plus 0.5 become 0.5, and -pi must become pi, because the lower end is outside the
  // range.
  for (float a : {10.0f, -10.0f, 3.0f * hxgl::kTwoPi + 0.5f, hxgl::kPi, -hxgl::kPi}) {
    fan.SetAngle(a);
    EXPECT_GT(fan.angle, -hxgl::kPi) << a;
    EXPECT_LE(fan.angle, hxgl::kPi) << a;
  }
  CGimmickRotate rotor;
  rotor.Attach(&owner_);
  // A single two-second step turns the rotor by more than one wrap can be assumed to cover, unlike
  // the short frames used elsewhere.
  rotor.Update(2.0f);
  EXPECT_GT(rotor.angle, -hxgl::kPi);
  EXPECT_LE(rotor.angle, hxgl::kPi);
}

TEST_F(GimmickMachineTest, LadderMarksItselfNearAPlayerAndTheBreakableOneFalls) {
  parts_[0].worldMax = S_VECTOR4{0.0f, 400.0f, 0.0f, 1.0f};
  CGimmickLadder ladder;
  ladder.kind = CGimmickLadder::kKindBreakable;
  ladder.Attach(&owner_);
  EXPECT_EQ(parts_[1].collisionGroup, kGimmickCollisionGroup);
  EXPECT_TRUE(HasCollision(parts_[0]));
  // 499 units away horizontally but far above: near.
  machine_.bound[0] = S_VECTOR4{499.0f, 5000.0f, 0.0f, 1.0f};
  ladder.Update(kMachineFrame);
  EXPECT_EQ(ladder.state, CGimmickLadder::kStateNear);
  EXPECT_EQ(Started(0), 1);
  // Two units further out, with the height now 0, the ladder is no longer near: the limit lies
  // between 499 and 501 and ignores height.
  machine_.bound[0] = S_VECTOR4{501.0f, 0.0f, 0.0f, 1.0f};
  ladder.Update(kMachineFrame);
  EXPECT_EQ(ladder.state, CGimmickLadder::kStateStanding);
  // In camera mode the cameras count, and camera 1 only in split view.
  machine_.cameraMode = true;
  // Camera 0 is far off and camera 1 about 14 units away. The ladder stays standing until the
  // second camera is switched on, which shows that camera 1 was left out before.
  world_.cameras[0] = S_VECTOR4{2000.0f, 0.0f, 0.0f, 1.0f};
  world_.cameras[1] = S_VECTOR4{10.0f, 0.0f, 10.0f, 1.0f};
  ladder.Update(kMachineFrame);
  EXPECT_EQ(ladder.state, CGimmickLadder::kStateStanding);
  world_.secondCamera = true;
  ladder.Update(kMachineFrame);
  EXPECT_EQ(ladder.state, CGimmickLadder::kStateNear);
  // Broken, it falls apart, and half a second later its foot's attack falls.
  partDefinitions_[0].debrisFlags = 1;
  // Anything below one point counts as broken: the next Update sets the durability to 0 and keeps
  // the 0.5 as the previous value.
  ladder.durability = 0.5f;
  ladder.Update(kMachineFrame);
  EXPECT_EQ(ladder.state, CGimmickLadder::kStateFalling);
  EXPECT_EQ(ladder.durability, 0.0f);
  EXPECT_FLOAT_EQ(ladder.previousDurability, 0.5f);
  EXPECT_TRUE(Hidden(parts_[0]));
  EXPECT_EQ(world_.shakes.size(), 1u);
  GimmickSaveRecord record;
  ASSERT_TRUE(ladder.GetSaveState(&record));
  // The fall is saved as its result, so a restored ladder is gone and does not fall a second time.
  EXPECT_EQ(record.words[0], CGimmickLadder::kStateHidden);
  EXPECT_TRUE(machine_.attacks.empty());
  // The attack waits for the end of the fall, which is also when the ladder changes to hidden.
  RunMachine(&ladder, 0.5f);
  EXPECT_EQ(ladder.state, CGimmickLadder::kStateHidden);
  ASSERT_EQ(machine_.attacks.size(), 1u);
  EXPECT_FLOAT_EQ(machine_.attacks[0].at.y, 30.0f) << "at part 1's locator";
}

TEST_F(GimmickMachineTest, LadderSavesAndRestoresFourWords) {
  owner_.battleWord = 12;
  CGimmickLadder ladder;
  ladder.kind = 11;
  ladder.Attach(&owner_);
  ladder.durability = 3.0f;
  ladder.maximumDurability = 20.0f;
  GimmickSaveRecord record;
  ASSERT_TRUE(ladder.GetSaveState(&record));
  EXPECT_EQ(record.words[0], 0);
  EXPECT_EQ(record.words[1], 12);
  EXPECT_FLOAT_EQ(record.GetFloat(2), 3.0f);
  EXPECT_FLOAT_EQ(record.GetFloat(3), 20.0f);
  CGimmickLadder restored;
  restored.kind = 11;
  // Cleared so that the 12 found after the restore can have come just from the record's second
  // word.
  owner_.battleWord = -1;
  restored.Attach(&owner_);
  record.words[0] = CGimmickLadder::kStateHidden;
  ASSERT_TRUE(restored.RestoreState(&record));
  // The ladder goes straight to hidden without falling again, and request 1, which asks for that
  // state, counts as reached.
  EXPECT_EQ(restored.state, CGimmickLadder::kStateHidden);
  EXPECT_TRUE(restored.IsRequestReached(1));
  EXPECT_EQ(owner_.battleWord, 12);
  EXPECT_FLOAT_EQ(restored.durability, 3.0f);
  EXPECT_FALSE(restored.ApplyRequest(2)) << "a hidden ladder cannot fall";
  // Standing again is the way back: request 2 is refused while hidden and accepted right after
  // this.
  ASSERT_TRUE(restored.ApplyRequest(0));
  ASSERT_TRUE(restored.ApplyRequest(2));
  EXPECT_TRUE(Hidden(parts_[0]));
  // Kind 11 disappears on falling too, but without the shake.
  EXPECT_TRUE(world_.shakes.empty()) << "only the breakable ladder breaks apart";
}

TEST_F(GimmickMachineTest, ALadderRefusesARecordOfNoStateOrOfDurabilitiesThatAreNotNumbers) {
  struct Case {
    const char* what;
    int32_t state;
    float current;
    float maximum;
  };
  // Each row spoils one word and leaves the others valid, so each check is tested alone. NaN and
  // infinity need a check of their own, since a NaN compares false with every number and slips
  // through a plain range test.
  const Case cases[] = {
      {"no such state", 7, 3.0f, 20.0f},
      {"no state", -1, 3.0f, 20.0f},
      {"current not a number", CGimmickLadder::kStateHidden, std::nanf(""), 20.0f},
      {"maximum infinite", CGimmickLadder::kStateHidden, 3.0f, INFINITY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Differs from the record's 12, so a restore that writes the battle word before it has checked
    // the rest would show up here.
    owner_.battleWord = 5;
    CGimmickLadder ladder;
    ladder.kind = CGimmickLadder::kKindBreakable;
    ladder.Attach(&owner_);
    const float durability = ladder.durability;
    GimmickSaveRecord record;
    record.words[0] = c.state;
    record.words[1] = 12;
    record.PutFloat(2, c.current);
    record.PutFloat(3, c.maximum);
    EXPECT_FALSE(ladder.RestoreState(&record));
    // A refused record must change nothing at all: state, battle word and durability keep the
    // values they had after Attach.
    EXPECT_EQ(ladder.state, CGimmickLadder::kStateStanding);
    EXPECT_EQ(owner_.battleWord, 5);
    EXPECT_EQ(ladder.durability, durability);
  }
}

TEST_F(GimmickMachineTest, ALadderSentToFallEndsHiddenAndTheRequestIsDone) {
  // Kind 11 and the breakable kind fall in different ways, but the request has to end the same for
  // both; otherwise whoever waits for it would wait forever.
  for (GimmickKind kind : {GimmickKind{11}, CGimmickLadder::kKindBreakable}) {
    SCOPED_TRACE(kind);
    CGimmickLadder ladder;
    ladder.kind = kind;
    ladder.Attach(&owner_);
    ladder.Activate();
    ASSERT_TRUE(ladder.ApplyRequest(2));
    EXPECT_EQ(ladder.state, CGimmickLadder::kStateFalling);
    EXPECT_FALSE(ladder.IsRequestReached(2)) << "still falling";
    // One second is twice the time the fall takes.
    RunMachine(&ladder, 1.0f);
    EXPECT_EQ(ladder.state, CGimmickLadder::kStateHidden);
    EXPECT_TRUE(ladder.IsRequestReached(2));
    EXPECT_TRUE(Hidden(parts_[0]));
    // A request to stand brings it back.
    ASSERT_TRUE(ladder.ApplyRequest(0));
    EXPECT_TRUE(ladder.IsRequestReached(0));
    EXPECT_FALSE(Hidden(parts_[0]));
  }
}

TEST_F(GimmickMachineTest, ProductCreatorsMakeTheMachines) {
  TestAllocator allocator;
  auto set = std::make_unique<StageGimmickSet>();
  struct Case {
    GimmickKind kind;
    // A plain function pointer is enough, since the lambdas capture nothing. The dynamic_cast
    // checks the class really created, which the kind number alone would not show.
    bool (*isClass)(CGimmickBasic*);
  };
  const Case cases[] = {
      {29, [](CGimmickBasic* g) { return dynamic_cast<CGimmickLever*>(g) != nullptr; }},
      {30, [](CGimmickBasic* g) { return dynamic_cast<CGimmickNeedle*>(g) != nullptr; }},
      {33, [](CGimmickBasic* g) { return dynamic_cast<CGimmickHammer*>(g) != nullptr; }},
      {34, [](CGimmickBasic* g) { return dynamic_cast<CGimmickFan*>(g) != nullptr; }},
      {38, [](CGimmickBasic* g) { return dynamic_cast<CGimmickManiWheel*>(g) != nullptr; }},
      {42, [](CGimmickBasic* g) { return dynamic_cast<CGimmickRotate*>(g) != nullptr; }},
      {11, [](CGimmickBasic* g) { return dynamic_cast<CGimmickLadder*>(g) != nullptr; }},
      {12, [](CGimmickBasic* g) { return dynamic_cast<CGimmickLadder*>(g) != nullptr; }},
  };
  for (const Case& c : cases) {
    definition_.gimmickKind = c.kind;
    // All cases share one owner, so the gimmick of the case before is taken off it first. The set
    // still holds that gimmick and releases it at the end.
    owner_.gimmick = nullptr;
    CGimmickBasic* gimmick = CreateGimmick(set.get(), &owner_, GimmickPlacement{}, &allocator);
    ASSERT_NE(gimmick, nullptr) << c.kind;
    EXPECT_TRUE(c.isClass(gimmick)) << c.kind;
    EXPECT_EQ(gimmick->kind, c.kind);
  }
  // Kinds 11 and 12 make the same class, so both are counted in the set's list of ladders.
  EXPECT_EQ(set->ladders.count, 2);
  ReleaseStageGimmicks(set.get(), &allocator);
  // Everything made in the loop came from this allocator, so a block still alive here is a gimmick
  // the release missed.
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

}  // namespace
