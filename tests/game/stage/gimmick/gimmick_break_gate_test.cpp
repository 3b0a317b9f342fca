/*
 * Drives the two breakable gates, kinds 19 and 20, through requests, hits, frames, saves and
 * restores on one object of seven parts. A hit lowers the durability at once, but the damage stage
 * and the destroyed state follow only in an Update with the gate closed, so the tests step a frame
 * between a hit and its visible result. A restore works the stage out from the saved durability
 * without effects or debris. The parts are shared by the gates within a test, so loops over
 * several gates reset the gate, release the collisions and clear the flags before the next one
 * attaches. In the states seen here 0 is open, 2 closed, 4 destroyed and 6 sealed.
 */
#include "game/stage/gimmick/gimmick_break_gate_basic.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/stage/gimmick/gimmick_catapult_gate.h"
#include "game/stage/gimmick/gimmick_debris.h"
#include "game/stage/gimmick/gimmick_shousha_gate.h"
#include "tests/support/gimmick_fixture.h"

namespace {

using hxgl::S_VECTOR4;

void StepGate(CGimmickBasic* gimmick, float seconds) {
  // Rounded rather than cut off, so a product that lands just under a whole number does not lose a
  // frame; 1.6 seconds make 96 frames and 0.1 make 6.
  const int32_t frames = static_cast<int32_t>(std::lround(seconds * 60.0f));
  for (int32_t i = 0; i < frames; ++i) gimmick->Update(1.0f / 60.0f);
}

// Counts over the whole debris table, whichever gate threw the pieces, so tests clear the table or
// compare with an earlier count.
int32_t DebrisInUse() {
  int32_t n = 0;
  for (const GimmickDebrisRecord& r : GetGimmickDebrisTable().records) n += !r.IsFree();
  return n;
}

// A gate of seven parts (each with its own definition, every one breaking
// into debris), durability class 2 (50).
class BreakGateTest : public GimmickFixture {
 protected:
  static constexpr int32_t kGateParts = 7;
  void SetUp() override {
    GimmickFixture::SetUp();
    effects_.effectSlotCount = 4;
    for (int32_t i = 0; i < kGateParts; ++i) {
      // The copy takes over the fixture's common settings but also its pointers, so each part is
      // then given its own collision arrays and definition. Otherwise all seven would write to the
      // same slots.
      gateParts_[i] = parts_[0];
      // -1 means that the slot holds no collision; later checks compare against it to see whether
      // a part blocks.
      for (int32_t k = 0; k < kSlots; ++k) ids_[i][k] = -1;
      gateParts_[i].collisionIds = ids_[i];
      gateParts_[i].collisionLocal = local_[i];
      gateParts_[i].collisionGroup = -1;
      gateParts_[i].objectId = static_cast<uint16_t>(60 + i);
      defs_[i].debrisFlags = 1;
      gateParts_[i].definition = &defs_[i];
      gateParts_[i].position = S_VECTOR4{10.0f * i, 0.0f, 0.0f, 1.0f};
      // Must follow the change of position, from which the matrix is built.
      RebuildPartMatrix(&gateParts_[i]);
    }
    owner_.firstEntry = gateParts_;
    owner_.entryCount = kGateParts;
    owner_.battleWord = 12;
    definition_.durabilityClass = 2;
    // Pointing along +z makes an impulse easy to check: 30 damage shows up as 30 in impulse.z.
    W().attack.direction = S_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f};
  }
  void TearDown() override {
    // The collision ids live in arrays of this fixture, so they are released before the base
    // fixture's own teardown.
    for (StageObjectPart& p : gateParts_) ReleasePartCollision(&p);
    GimmickFixture::TearDown();
  }
  bool Hidden(int32_t i) const { return (gateParts_[i].flags & kStagePartHidden) != 0; }
  // Sets the damage of the fixture's attack and then reports the hit. Durability and impulses
  // change in this call; breaking waits for the gate's next Update.
  void Hit(CGimmickBasic* gate, int32_t damage) {
    W().attack.damage = damage;
    gate->OnAttacked(1, 0);
  }
  // The kind is set before Attach, which keeps it. Activate then puts the gate in its starting
  // state, open.
  void Attach(CGimmickBasic* gate, GimmickKind kind) {
    gate->kind = kind;
    gate->Attach(&owner_);
    gate->Activate();
  }

  StageObjectPart gateParts_[kGateParts];
  StagePartDefinition defs_[kGateParts];
  int32_t ids_[kGateParts][kSlots];
  hxgl::S_MATRIX44 local_[kGateParts][kSlots];
};

TEST_F(BreakGateTest, RequestsSaveAndTargeting) {
  CGimmickShoushaGate gate;
  Attach(&gate, 19);
  EXPECT_EQ(gate.state, 0);
  EXPECT_EQ(gateParts_[6].collisionGroup, 3) << "every part in the gimmicks' group";
  EXPECT_NE(owner_.flags & kStageGroupGateOwned, 0);
  EXPECT_TRUE(gate.CanBeAttacked());

  ASSERT_TRUE(gate.ApplyRequest(3));
  EXPECT_FALSE(gate.IsRequestReached(3));
  // The request is not reached while the gate is still moving; 1.6 seconds are enough for it to
  // end.
  StepGate(&gate, 1.6f);
  EXPECT_TRUE(gate.IsRequestReached(3));
  EXPECT_FALSE(gate.ApplyRequest(3)) << "closing only from open";
  ASSERT_TRUE(gate.ApplyRequest(4));
  GimmickSaveRecord record;
  ASSERT_TRUE(gate.GetSaveState(&record));
  EXPECT_EQ(record.words[0], 0) << "opening saved as open";
  EXPECT_EQ(record.words[1], 12) << "the battle object number";
  EXPECT_EQ(record.GetFloat(2), 50.0f);
  EXPECT_EQ(record.GetFloat(3), 50.0f);
  StepGate(&gate, 1.6f);
  EXPECT_TRUE(gate.IsRequestReached(4));
  EXPECT_FALSE(gate.ApplyRequest(7));
  EXPECT_FALSE(gate.ApplyRequest(-1));

  // Sealed: closed, not targetable, hits ignored, never breaks.
  ASSERT_TRUE(gate.ApplyRequest(0));
  // Sealing follows request 0, which closes the gate without an animation; it was open after
  // request 4.
  ASSERT_TRUE(gate.ApplyRequest(6));
  EXPECT_TRUE(gate.IsRequestReached(6));
  EXPECT_FALSE(gate.CanBeAttacked());
  // 200 is four times the full durability of 50, so the gate would surely break if a sealed gate
  // took hits.
  Hit(&gate, 200);
  StepGate(&gate, 0.1f);
  EXPECT_EQ(gate.durability, 50.0f);
  EXPECT_EQ(gate.state, 6);
  EXPECT_FALSE(gate.GetSaveState(nullptr));
  EXPECT_FALSE(gate.RestoreState(nullptr));
}

TEST_F(BreakGateTest, ShoushaGateJumpsToTheDamageStageItsDurabilityCallsFor) {
  CGimmickShoushaGate gate;
  Attach(&gate, 19);
  EXPECT_FALSE(Hidden(0));
  EXPECT_FALSE(Hidden(3));
  // Each of the two leaves has three versions, one for each damage stage: parts 0, 1, 2 and parts
  // 3, 4, 5. Stage 0 shows 0 and 3, stage 1 shows 1 and 4, and stage 2 shows 2 and 5.
  for (int32_t i : {1, 2, 4, 5}) EXPECT_TRUE(Hidden(i)) << i;
  Hit(&gate, 30);
  EXPECT_EQ(gate.durability, 50.0f) << "an open gate takes no damage";

  ASSERT_TRUE(gate.ApplyRequest(0));
  // 50 - 30 = 20 calls for stage 2 at once, so the impulse goes to parts 2 and 5, although these
  // are still hidden until the next Update.
  Hit(&gate, 30);
  EXPECT_EQ(gate.durability, 20.0f);
  EXPECT_FLOAT_EQ(gateParts_[2].impulse.z, 30.0f) << "the impulse goes into the parts that break";
  EXPECT_FLOAT_EQ(gateParts_[5].impulse.z, 30.0f);
  // Cleared so that only the effects of the following Update are counted.
  world_.startedEffects.clear();
  gate.Update(1.0f / 60.0f);
  EXPECT_EQ(gate.damageStage, 2) << "20 is below half of 50";
  EXPECT_TRUE(Hidden(0));
  EXPECT_TRUE(Hidden(3));
  EXPECT_FALSE(Hidden(2));
  EXPECT_FALSE(Hidden(5));
  EXPECT_NE(gateParts_[2].collisionIds[0], -1) << "the closed broken leaves block";
  ASSERT_EQ(world_.startedEffects.size(), 2u);
  EXPECT_EQ(world_.startedEffects[0], 1) << "the breaking effect of the replaced leaves";
  EXPECT_EQ(DebrisInUse(), 0) << "replaced leaves are hidden quietly";
  EXPECT_EQ(gate.state, 2);
}

TEST_F(BreakGateTest, ALastHitBreaksTheGateInTheNextUpdate) {
  struct Case {
    GimmickKind kind;
    int32_t debris;  // records thrown when the gate breaks from stage 2
  };
  const Case cases[] = {{19, 2}, {20, 1}};
  for (const Case& c : cases) {
    ClearGimmickDebris();
    CGimmickBreakGateBasic* gate = nullptr;
    CGimmickShoushaGate shousha;
    CGimmickCatapultGate catapult;
    gate = c.kind == 19 ? static_cast<CGimmickBreakGateBasic*>(&shousha) : &catapult;
    Attach(gate, c.kind);
    ASSERT_TRUE(gate->ApplyRequest(0));
    // The first hit leaves 20 and the following Update brings stage 2; the second hit of 20 takes
    // the durability to 0.
    Hit(gate, 30);
    gate->Update(1.0f / 60.0f);
    // The catapult gate already threw a piece on its way to stage 2, so only the increase belongs
    // to the last hit.
    const int32_t before = DebrisInUse();
    world_.shakes.clear();
    Hit(gate, 20);
    gate->Update(1.0f / 60.0f);
    EXPECT_EQ(gate->state, 4) << c.kind;
    EXPECT_EQ(gate->durability, 0.0f);
    EXPECT_TRUE(gate->IsRequestReached(5));
    EXPECT_EQ(DebrisInUse() - before, c.debris) << c.kind;
    int32_t impacts = 0;
    for (const auto& s : world_.shakes) impacts += s.kind == kGimmickShakeImpact;
    EXPECT_GE(impacts, 1) << c.kind;
    // Repair closes it whole again.
    ASSERT_TRUE(gate->ApplyRequest(0));
    EXPECT_EQ(gate->state, 2);
    EXPECT_EQ(gate->durability, 50.0f);
    EXPECT_EQ(gate->damageStage, 0);
    // Both kinds use the same parts, so hidden flags and collisions left by one gate must not
    // reach the next.
    gate->Reset();
    for (StageObjectPart& p : gateParts_) {
      ReleasePartCollision(&p);
      p.flags = 0;
    }
  }
}

TEST_F(BreakGateTest, TheDamageStageChangesAtTheMaximumAndAtHalfOfIt) {
  struct Case {
    float durability;
    int32_t stage;
  };
  // Durability class 2: a maximum of 50.
  const Case cases[] = {{50.0f, 0}, {49.9f, 1}, {25.0f, 1}, {24.99f, 2}, {1.0f, 2}};
  // The full 50 gives stage 0, anything lower down to exactly 25 gives stage 1, and below 25 comes
  // stage 2. At exactly 1 the gate is still standing.
  for (const Case& c : cases) {
    CGimmickShoushaGate gate;
    Attach(&gate, 19);
    gate.durability = c.durability;
    gate.Update(1.0f / 60.0f);
    EXPECT_EQ(gate.damageStage, 0) << c.durability << ": an open gate's damage is not looked at";
    // Request 0 would also close the gate, but it repairs it to 50 and would wipe out the value
    // under test. So the gate is set open and closed by the animated request 3, which is accepted
    // only from open.
    ASSERT_TRUE(gate.ApplyRequest(1));
    ASSERT_TRUE(gate.ApplyRequest(3));
    StepGate(&gate, 1.6f);
    ASSERT_EQ(gate.state, 2);
    EXPECT_EQ(gate.damageStage, c.stage) << c.durability;
    EXPECT_EQ(gate.durability, c.durability) << "above 1 the gate stands";
    gate.Reset();
    for (StageObjectPart& p : gateParts_) {
      ReleasePartCollision(&p);
      p.flags = 0;
    }
  }
}

TEST_F(BreakGateTest, CatapultGateLosesOnlyTheLowerWallPieceWhenItSkipsAStage) {
  CGimmickCatapultGate gate;
  Attach(&gate, 20);
  ASSERT_TRUE(gate.ApplyRequest(0));
  // From 50 to 20 the gate passes below half, so stage 1 is skipped within one Update. The impulse
  // goes to part 4, the piece that remains after the change.
  Hit(&gate, 30);
  EXPECT_FLOAT_EQ(gateParts_[4].impulse.z, 30.0f);
  world_.startedEffects.clear();
  gate.Update(1.0f / 60.0f);
  EXPECT_EQ(gate.damageStage, 2);
  EXPECT_TRUE(Hidden(2));
  EXPECT_TRUE(Hidden(3));
  EXPECT_FALSE(Hidden(4));
  EXPECT_EQ(DebrisInUse(), 1) << "part 3 only: part 2 goes quietly";
  ASSERT_EQ(world_.startedEffects.size(), 1u);
  EXPECT_EQ(world_.startedEffects[0], 0);
}

TEST_F(BreakGateTest, RestoringShowsTheSavedDamageQuietly) {
  GimmickSaveRecord record;
  {
    CGimmickShoushaGate saved;
    Attach(&saved, 19);
    ASSERT_TRUE(saved.ApplyRequest(0));
    Hit(&saved, 20);  // 30 left: damaged
    // Saved before any Update, so the saving gate has not yet changed its own stage. The restored
    // gate must derive stage 1 from the 30 in the record, which lies between 25 and 50.
    ASSERT_TRUE(saved.GetSaveState(&record));
    EXPECT_EQ(record.words[0], 2);
    saved.Reset();
  }
  for (StageObjectPart& p : gateParts_) p.flags = 0;
  // Overwritten so that the 12 found after the restore must have come from the record.
  owner_.battleWord = -1;
  CGimmickShoushaGate gate;
  Attach(&gate, 19);
  world_.startedEffects.clear();
  ASSERT_TRUE(gate.RestoreState(&record));
  EXPECT_EQ(gate.state, 2);
  EXPECT_EQ(gate.durability, 30.0f);
  EXPECT_EQ(gate.maximumDurability, 50.0f);
  EXPECT_EQ(owner_.battleWord, 12);
  EXPECT_EQ(gate.damageStage, 1);
  EXPECT_FALSE(Hidden(1));
  EXPECT_TRUE(Hidden(0));
  EXPECT_TRUE(world_.startedEffects.empty()) << "quietly";

  // Records of no gate state, or with durabilities that are not numbers,
  // are refused and change nothing.
  GimmickSaveRecord corrupt[3] = {record, record, record};
  corrupt[0].words[0] = 7;
  corrupt[1].words[0] = -1;
  // Ordered comparisons with a NaN are false, so neither the stage limits nor the breaking limit
  // could place such a durability; it has to be refused before anything is stored.
  corrupt[2].PutFloat(2, std::nanf(""));
  for (const GimmickSaveRecord& bad : corrupt) {
    EXPECT_FALSE(gate.RestoreState(&bad));
    EXPECT_EQ(gate.state, 2);
    EXPECT_EQ(gate.durability, 30.0f);
    EXPECT_EQ(gate.damageStage, 1);
  }

  // A destroyed gate comes back destroyed without throwing debris again.
  record.words[0] = 4;
  record.PutFloat(2, 0.0f);
  // The record was written by the other kind of gate. Both share one layout, and here the state
  // and the durability alone decide the result.
  CGimmickCatapultGate catapult;
  Attach(&catapult, 20);
  ASSERT_TRUE(catapult.RestoreState(&record));
  EXPECT_EQ(catapult.state, 4);
  EXPECT_TRUE(Hidden(4));
  EXPECT_EQ(DebrisInUse(), 0);
  catapult.Reset();
}

TEST_F(BreakGateTest, OpenGatesNeitherBlockNorStandShutAfterAStartOrARestore) {
  struct Case {
    GimmickKind kind;
    int32_t leaves[2];  // the leaves of damage stage 1
  };
  const Case cases[] = {{19, {1, 4}}, {20, {0, 1}}};
  for (const Case& c : cases) {
    CGimmickShoushaGate shousha;
    CGimmickCatapultGate catapult;
    CGimmickBreakGateBasic* gate = c.kind == 19 ? static_cast<CGimmickBreakGateBasic*>(&shousha) : &catapult;
    Attach(gate, c.kind);
    for (int32_t leaf : {0, 1}) {
      // Finds the undamaged leaves, which are parts 0 and 3 for kind 19 and parts 0 and 1 for kind
      // 20.
      const int32_t part = c.kind == 19 ? leaf * 3 : leaf;
      EXPECT_EQ(gateParts_[part].collisionIds[0], -1) << c.kind << ": a started open gate blocks nothing";
    }
    // Damaged while closed, then opened, then saved.
    ASSERT_TRUE(gate->ApplyRequest(0));
    Hit(gate, 20);
    gate->Update(1.0f / 60.0f);
    ASSERT_EQ(gate->damageStage, 1);
    // Request 1 opens the gate and, unlike request 0, does not repair it, so the record holds
    // state 0 with a durability of 30.
    ASSERT_TRUE(gate->ApplyRequest(1));
    GimmickSaveRecord record;
    ASSERT_TRUE(gate->GetSaveState(&record));
    gate->Reset();
    for (StageObjectPart& p : gateParts_) {
      ReleasePartCollision(&p);
      p.flags = 0;
    }

    // New gate objects are used, so the stage and the pose can come only from the record and not
    // from fields left over.
    CGimmickShoushaGate shousha2;
    CGimmickCatapultGate catapult2;
    CGimmickBreakGateBasic* restored = c.kind == 19 ? static_cast<CGimmickBreakGateBasic*>(&shousha2) : &catapult2;
    Attach(restored, c.kind);
    ASSERT_TRUE(restored->RestoreState(&record));
    EXPECT_EQ(restored->state, 0) << c.kind;
    EXPECT_EQ(restored->damageStage, 1) << c.kind;
    for (int32_t part : c.leaves) {
      EXPECT_FALSE(Hidden(part)) << c.kind << " part " << part;
      EXPECT_EQ(gateParts_[part].collisionIds[0], -1) << c.kind << " part " << part << " blocks while open";
      // The w of a rotation is the cosine of half its angle, and 0.7071 is the cosine of 45
      // degrees, so the leaf is turned by 90. The sign is dropped because a quaternion and its
      // negative are the same rotation.
      EXPECT_NEAR(std::fabs(gateParts_[part].rotation.w), 0.70710678f, 1e-4f) << c.kind << " part " << part
                                                                                << " stands open";
    }
    restored->Reset();
    for (StageObjectPart& p : gateParts_) {
      ReleasePartCollision(&p);
      p.flags = 0;
    }
  }
}

TEST_F(BreakGateTest, AClosedGateSavedBelowDurabilityOneComesBackDestroyedQuietly) {
  for (GimmickKind kind : {19, 20}) {
    ClearGimmickDebris();
    GimmickSaveRecord record;
    {
      CGimmickShoushaGate shousha;
      CGimmickCatapultGate catapult;
      CGimmickBreakGateBasic* saved = kind == 19 ? static_cast<CGimmickBreakGateBasic*>(&shousha) : &catapult;
      Attach(saved, kind);
      ASSERT_TRUE(saved->ApplyRequest(0));
      // Durability is now 0, but no Update has run, so the record says closed, state 2, with
      // nothing left. The restore has to settle this itself and go straight to state 4.
      Hit(saved, 50);  // saved before the frame that would break it
      ASSERT_TRUE(saved->GetSaveState(&record));
      EXPECT_EQ(record.words[0], 2);
      saved->Reset();
    }
    for (StageObjectPart& p : gateParts_) {
      ReleasePartCollision(&p);
      p.flags = 0;
    }
    ClearGimmickDebris();
    CGimmickShoushaGate shousha;
    CGimmickCatapultGate catapult;
    CGimmickBreakGateBasic* gate = kind == 19 ? static_cast<CGimmickBreakGateBasic*>(&shousha) : &catapult;
    Attach(gate, kind);
    // Emptied after Attach, so that whatever is recorded from here on comes from the restore.
    world_.shakes.clear();
    world_.startedEffects.clear();
    ASSERT_TRUE(gate->RestoreState(&record));
    EXPECT_EQ(gate->state, 4) << kind;
    EXPECT_EQ(gate->durability, 0.0f);
    EXPECT_EQ(DebrisInUse(), 0) << kind << ": no debris thrown on a restore";
    EXPECT_TRUE(world_.shakes.empty()) << kind;
    EXPECT_TRUE(world_.startedEffects.empty()) << kind;
    EXPECT_TRUE(Hidden(kind == 19 ? 2 : 4)) << kind << ": the broken parts are gone";
    gate->Reset();
    for (StageObjectPart& p : gateParts_) {
      ReleasePartCollision(&p);
      p.flags = 0;
    }
  }

  // A catapult gate battered down, opened and saved comes back an open
  // ruin.
  GimmickSaveRecord record;
  {
    CGimmickCatapultGate saved;
    Attach(&saved, 20);
    ASSERT_TRUE(saved.ApplyRequest(0));
    Hit(&saved, 60);
    saved.Update(1.0f / 60.0f);
    ASSERT_EQ(saved.state, 4);
    // A destroyed catapult gate can still be opened, and its state becomes 0 like that of a whole
    // one. Only the durability in the record tells the ruin apart, and the restore uses it to hide
    // parts 0 to 4.
    ASSERT_TRUE(saved.ApplyRequest(1));
    ASSERT_TRUE(saved.GetSaveState(&record));
    EXPECT_EQ(record.words[0], 0);
    saved.Reset();
  }
  for (StageObjectPart& p : gateParts_) {
    ReleasePartCollision(&p);
    p.flags = 0;
  }
  ClearGimmickDebris();
  CGimmickCatapultGate gate;
  Attach(&gate, 20);
  ASSERT_TRUE(gate.RestoreState(&record));
  EXPECT_EQ(gate.state, 0);
  for (int32_t i : {0, 1, 2, 3, 4}) EXPECT_TRUE(Hidden(i)) << "part " << i;
  EXPECT_EQ(DebrisInUse(), 0);
  gate.Reset();
}

TEST_F(BreakGateTest, DestroyedCatapultGateSmokesOnlyWhileSeen) {
  CGimmickCatapultGate gate;
  Attach(&gate, 20);
  ASSERT_TRUE(gate.ApplyRequest(2));
  // Destroying the gate does not start the smoke. It is held as suspended until an Update finds
  // the gate visible.
  EXPECT_EQ(gate.effects.suspended, 1);
  world_.visible[0] = false;
  world_.startedEffects.clear();
  gate.Update(1.0f / 60.0f);
  EXPECT_TRUE(world_.startedEffects.empty());
  world_.visible[0] = true;
  gate.Update(1.0f / 60.0f);
  EXPECT_EQ(gate.effects.suspended, 0);
  // Four is the effect slot count given in SetUp.
  EXPECT_EQ(world_.startedEffects.size(), 4u) << "every slot of part 5";
  EXPECT_NE(gateParts_[5].effectSlots[0], kStagePartNoEffect);
  // Going out of sight stops the smoke and empties the slots, which puts the gate back into the
  // suspended state it started from.
  world_.visible[0] = false;
  gate.Update(1.0f / 60.0f);
  EXPECT_EQ(gate.effects.suspended, 1);
  EXPECT_EQ(gateParts_[5].effectSlots[0], kStagePartNoEffect);

  // Sealing the ruin poses the lost leaves closed but gives them no
  // collision: nothing invisible blocks the gateway.
  ASSERT_TRUE(gate.ApplyRequest(6));
  EXPECT_TRUE(Hidden(0));
  EXPECT_EQ(gateParts_[0].collisionIds[0], -1);
  EXPECT_EQ(gateParts_[1].collisionIds[0], -1);
}

TEST_F(BreakGateTest, GatesShortOfPartsBreakWithWhatTheyHave) {
  // The array still holds seven parts, but the owner reports only two, so the gate's pointers from
  // index 2 on are null. Changing stage, breaking and closing again all have to pass over the
  // missing ones.
  owner_.entryCount = 2;
  for (GimmickKind kind : {19, 20}) {
    CGimmickShoushaGate shousha;
    CGimmickCatapultGate catapult;
    CGimmickBreakGateBasic* gate =
        kind == 19 ? static_cast<CGimmickBreakGateBasic*>(&shousha) : static_cast<CGimmickBreakGateBasic*>(&catapult);
    Attach(gate, kind);
    EXPECT_EQ(gate->parts[2], nullptr);
    ASSERT_TRUE(gate->ApplyRequest(0));
    // 60 is more than the full 50, so the gate breaks from its undamaged stage.
    Hit(gate, 60);
    StepGate(gate, 0.1f);
    EXPECT_EQ(gate->state, 4) << kind;
    ASSERT_TRUE(gate->ApplyRequest(0));
    gate->Reset();
    for (StageObjectPart& p : gateParts_) {
      ReleasePartCollision(&p);
      p.flags = 0;
    }
  }
}

}  // namespace
