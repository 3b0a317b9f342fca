// The behaviour word and its update patterns: the words the fixed sets
// write, the keep test against the active copy, the turn and change
// markers, the waiting step's reset, the host change and null records.

#include "game/battle/sim/unit_behaviour_states.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/core/math/math_constants.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "tests/support/scoped_services.h"

namespace {

// Drives the functions that edit a unit's behaviour word and checks the word, the two marker flags
// and the turn fields afterwards. The word spans two 32-bit halves, and behaviour n has a start
// copy at bit n and an active copy at bit n + 23, so 5 is 0x20 plus 0x10000000. Begin forms
// overwrite it, Keep forms first test the active copy, and EndBehaviourStep then strips or clears
// it according to the change marker. Tests start from an active unit with index 3, whose nonzero
// turnStep and kindScratch make a reset visible.
UnitRuntimeRecord Record() {
  UnitRuntimeRecord record{};
  ResetUnitRuntimeRecord(&record, 3);
  record.flags = kUnitRuntimeActive;
  record.turnStep = 9;
  record.kindScratch = 7;
  return record;
}

// Writes the word directly, leaving markers and turn fields alone, so a test can set up states
// such as an active copy without its start copy. Behaviours from 9 up have their active copy in
// the high half: 13 + 23 = 36, which is bit 4 there, or 0x10.
void SetWord(UnitRuntimeRecord* record, uint32_t low, uint32_t high) {
  record->padWords[0] = low;
  record->padWords[1] = high;
}

TEST(UnitBehaviourStatesTest, BeginWritesBothCopiesAndClearsTheMarkers) {
  // The expected halves follow from the shift of 23. For behaviours 1, 5 and 14 together the start
  // bits are 0x4022, the active bits of 1 and 5 are 0x11000000, and 14 lands on bit 37, which is
  // 0x20 in the high half.
  struct Case {
    void (*op)(UnitRuntimeRecord*);
    uint32_t low;
    uint32_t high;
  } const cases[] = {
      {[](UnitRuntimeRecord* r) { ResetBehaviourState(r); }, 0, 0},
      {ResetBehaviourStateCopy, 0, 0},
      {ResetBehaviourStateB, 0x800001u, 0},
      {ResetBehaviourStateG, 0x800001u, 0},
      {ResetBehaviourStateH, 0x1000002u, 0},
      {BeginBehaviour1, 0x1000002u, 0},
      {BeginBehaviour1Copy, 0x1000002u, 0},
      {BeginBehaviour2, 0x2000004u, 0},
      {BeginBehaviour2Copy, 0x2000004u, 0},
      {ResetBehaviourStateE, 0x4000008u, 0},
      {BeginBehaviour4, 0x8000010u, 0},
      {BeginBehaviour5, 0x10000020u, 0},
      {BeginBehaviour5Copy, 0x10000020u, 0},
      {ResetBehaviourStateC, 0x10000u, 0x80u},
      {BeginBehaviour18, 0x40000u, 0x200u},
      {BeginBehaviour0And14, 0x804001u, 0x20u},
      {BeginBehaviour1And14, 0x1004002u, 0x20u},
      {BeginBehaviour1And5And14, 0x11004022u, 0x20u},
  };
  for (const Case& c : cases) {
    UnitRuntimeRecord record = Record();
    record.flags |= kBehaviourTurning | kBehaviourKeepRequest;
    record.turnLimit = 1.0f;
    // With all bits set beforehand, a function that merely added its bits to the word would fail;
    // the old behaviours have to be replaced.
    SetWord(&record, 0xFFFFFFFFu, 0xFFFFFFFFu);
    c.op(&record);
    EXPECT_EQ(record.padWords[0], c.low);
    EXPECT_EQ(record.padWords[1], c.high);
    EXPECT_EQ(record.flags & (kBehaviourTurning | kBehaviourKeepRequest), 0u);
    // A full circle is the resting value that stands for no turn. It lies outside the half circle
    // that IsTurnWithinHalfCircle accepts, whereas a reset to zero would count as a turn in range.
    EXPECT_EQ(record.turnLimit, hxgl::kTwoPi);
    EXPECT_EQ(record.turnStep, 0);
    c.op(nullptr);
  }
}

TEST(UnitBehaviourStatesTest, KeepLeavesAnActiveBehaviourAndStartsAnInactiveOne) {
  // Behaviour 5 already active: only the turn is dropped.
  UnitRuntimeRecord record = Record();
  record.flags |= kBehaviourTurning;
  record.turnLimit = 1.0f;
  // Bit 28 is the active copy of behaviour 5 without its start copy, the same state
  // EndBehaviourStep leaves behind after a changed step.
  SetWord(&record, 0x10000000u, 0);
  // One shared active bit is enough for the keep test. Behaviour 14 is not active here, yet it is
  // not added either, so a combined Keep does not fill in the missing half.
  KeepBehaviour5And14(&record);  // shares bit 5 active: nothing changes
  EXPECT_EQ(record.padWords[0], 0x10000000u);
  EXPECT_EQ(record.padWords[1], 0u);
  EXPECT_EQ(record.flags & (kBehaviourTurning | kBehaviourKeepRequest), 0u);
  EXPECT_EQ(record.turnLimit, hxgl::kTwoPi);
  EXPECT_EQ(record.turnStep, 0);
  // The hold itself (V 0x20) under each of its names: the same.
  for (void (*hold)(UnitRuntimeRecord*) : {ResetBehaviourStateF, KeepBehaviour5, KeepBehaviour5Copy}) {
    UnitRuntimeRecord active = Record();
    active.flags |= kBehaviourTurning;
    active.turnLimit = 1.0f;
    SetWord(&active, 0x10000000u, 0);
    hold(&active);
    EXPECT_EQ(active.padWords[0], 0x10000000u);
    EXPECT_EQ(active.flags & (kBehaviourTurning | kBehaviourKeepRequest), 0u);
    EXPECT_EQ(active.turnLimit, hxgl::kTwoPi);
    EXPECT_EQ(active.turnStep, 0);
    hold(nullptr);
  }

  // Not active yet: both copies and the change marker.
  struct Case {
    void (*op)(UnitRuntimeRecord*);
    uint32_t low;
    uint32_t high;
    // True for the two patterns in this table that contain behaviour 3. They zero kindScratch,
    // while the others must leave the 7 from Record() in place.
    bool clearsScratch;
  } const cases[] = {
      {KeepBehaviour2, 0x2000004u, 0, false},   {ResetBehaviourStateD, 0x4000008u, 0, true},
      {KeepBehaviour4, 0x8000010u, 0, false},   {KeepBehaviour3And4, 0xC000018u, 0, true},
      {ResetBehaviourStateF, 0x10000020u, 0, false}, {KeepBehaviour5, 0x10000020u, 0, false},
      {KeepBehaviour5Copy, 0x10000020u, 0, false},
      {KeepBehaviour13, 0x2000u, 0x10u, false}, {KeepBehaviour14, 0x4000u, 0x20u, false},
      {KeepBehaviour15, 0x8000u, 0x40u, false}, {KeepBehaviour17, 0x20000u, 0x100u, false},
      {KeepBehaviour4And14, 0x8004010u, 0x20u, false}, {KeepBehaviour5And14, 0x10004020u, 0x20u, false},
  };
  for (const Case& c : cases) {
    UnitRuntimeRecord fresh = Record();
    c.op(&fresh);
    EXPECT_EQ(fresh.padWords[0], c.low);
    EXPECT_EQ(fresh.padWords[1], c.high);
    // The change marker has to accompany a newly written word, because without it EndBehaviourStep
    // would clear the active copy too and the behaviour would be lost after one step.
    EXPECT_NE(fresh.flags & kBehaviourKeepRequest, 0u);
    EXPECT_EQ(fresh.kindScratch, c.clearsScratch ? 0 : 7);
  }
}

TEST(UnitBehaviourStatesTest, TurnPatternsSetTheirMarkers) {
  UnitRuntimeRecord record = Record();
  record.flags |= kBehaviourKeepRequest;
  SetBehaviourTurnValue(&record, 1.5f);
  // The turn value clears the change marker even when it was set.
  EXPECT_EQ(record.flags & (kBehaviourTurning | kBehaviourKeepRequest), kBehaviourTurning);
  EXPECT_EQ(record.turnLimit, 1.5f);
  // Setting a turn value touches only the turn and its markers; no behaviour bit is written.
  EXPECT_EQ(record.padWords[0], 0u);

  for (void (*turnHold)(UnitRuntimeRecord*, float) : {TurnHoldBehaviour2, TurnHoldBehaviour2B, TurnHoldBehaviour2C}) {
    UnitRuntimeRecord hold = Record();
    // Behaviours 5 and 14 are active beforehand. The hold replaces both without a keep test,
    // leaving only behaviour 2 as 0x4 plus 0x2000000.
    SetWord(&hold, 0x10000000u, 0x20u);
    turnHold(&hold, 0.5f);
    EXPECT_EQ(hold.flags & (kBehaviourTurning | kBehaviourKeepRequest), kBehaviourTurning | kBehaviourKeepRequest);
    EXPECT_EQ(hold.padWords[0], 0x2000004u);
    EXPECT_EQ(hold.padWords[1], 0u);
    EXPECT_EQ(hold.turnLimit, 0.5f);
    EXPECT_EQ(hold.turnStep, 0);
    turnHold(nullptr, 0.5f);
  }

  // TurnKeep: the word stays while behaviour 3 is active, the turn is set.
  UnitRuntimeRecord keep = Record();
  SetWord(&keep, 0x4000000u, 0);
  // The angle is signed and stored unchanged. The word stays as it is, so the change marker
  // remains clear, but kindScratch is zeroed even on this path.
  TurnKeepBehaviour3(&keep, -0.5f);
  EXPECT_EQ(keep.padWords[0], 0x4000000u);
  EXPECT_EQ(keep.flags & (kBehaviourTurning | kBehaviourKeepRequest), kBehaviourTurning);
  EXPECT_EQ(keep.turnLimit, -0.5f);
  EXPECT_EQ(keep.kindScratch, 0);
  TurnKeepBehaviour3And5(&keep, -0.5f);  // bit 3 active: unchanged
  EXPECT_EQ(keep.padWords[0], 0x4000000u);
  UnitRuntimeRecord fresh = Record();
  // Behaviour 17 is not active, so this call takes the other path and writes the word and sets
  // both markers. Its active bit is 17 + 23 = 40, which is 0x100 in the high half.
  TurnKeepBehaviour17(&fresh, 2.0f);
  EXPECT_EQ(fresh.padWords[1], 0x100u);
  EXPECT_EQ(fresh.kindScratch, 7);
  EXPECT_EQ(fresh.flags & (kBehaviourTurning | kBehaviourKeepRequest), kBehaviourTurning | kBehaviourKeepRequest);
}

TEST(UnitBehaviourStatesTest, StartBehaviourTurnMarksTheActorsSpecialMode) {
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> services;
  UnitRuntimeRecord record = Record();
  record.flags |= kBehaviourKeepRequest;
  // No actor mode has been supplied by the test yet, so the turn starts with behaviour 1 but the
  // special-mode flag stays clear.
  StartBehaviourTurn(&record, 1.0f);
  EXPECT_EQ(record.padWords[0], 0x1000002u);
  EXPECT_EQ(record.flags & (kBehaviourTurning | kBehaviourKeepRequest), kBehaviourTurning);
  EXPECT_EQ(record.flags & kBehaviourActorSpecialMode, 0u);

  // Answers 2 only for actor 3, the index Record() uses. A lookup with any other number would get
  // 0.
  services->actorMode = [](int32_t actor) { return actor == 3 ? int32_t{2} : int32_t{0}; };
  StartBehaviourTurn(&record, 1.0f);
  EXPECT_NE(record.flags & kBehaviourActorSpecialMode, 0u);

  UnitRuntimeRecord marked = Record();
  StartBehaviourTurnMarked(&marked, 1.0f);
  EXPECT_NE(marked.flags & kBehaviourActorSpecialMode, 0u);
  UnitRuntimeRecord plain = Record();
  // The service still answers 2 for this unit's index, yet this form leaves the flag clear, so it
  // must not be swapped for StartBehaviourTurn where the special mode matters.
  StartBehaviourTurnB(&plain, 1.0f);
  EXPECT_EQ(plain.flags & kBehaviourActorSpecialMode, 0u);
}

TEST(UnitBehaviourStatesTest, KeepBehaviour13UnlessHeldOnlyTurnsWhileHeldAlone) {
  UnitRuntimeRecord held = Record();
  // Held alone means the entire word equals the active bit of behaviour 13, with no start copy and
  // no other behaviour. Only then is the passed angle taken as a turn.
  SetWord(&held, 0, 0x10u);
  KeepBehaviour13UnlessHeld(&held, 0.25f);
  EXPECT_EQ(held.turnLimit, 0.25f);
  EXPECT_NE(held.flags & kBehaviourTurning, 0u);
  EXPECT_EQ(held.padWords[1], 0x10u);

  UnitRuntimeRecord other = Record();
  SetWord(&other, 0x1u, 0x10u);  // bit 13 active but not alone: Keep leaves it
  KeepBehaviour13UnlessHeld(&other, 0.25f);
  // The ordinary Keep path drops the turn, so the 0.25 passed in is discarded and the resting
  // value is stored.
  EXPECT_EQ(other.turnLimit, hxgl::kTwoPi);
  EXPECT_EQ(other.flags & kBehaviourTurning, 0u);
  EXPECT_EQ(other.padWords[0], 0x1u);

  UnitRuntimeRecord angle = Record();
  // The angle is stored without the turning marker. Code that needs to know whether a turn is
  // pending must therefore look at the flag and not at turnLimit alone.
  KeepBehaviour14WithAngle(&angle, 0.75f);
  EXPECT_EQ(angle.turnLimit, 0.75f);
  EXPECT_EQ(angle.flags & kBehaviourTurning, 0u);
  EXPECT_EQ(angle.padWords[1], 0x20u);
}

TEST(UnitBehaviourStatesTest, SetBehaviourCodeAndTheTurnForms) {
  UnitRuntimeRecord record = Record();
  // The code carries only start bits and the function derives the active copy from them. The last
  // argument selects the keep test: true leaves an already active behaviour alone, false rewrites
  // the word and clears the change marker.
  SetBehaviourCode(&record, 0x20, true);
  EXPECT_EQ(record.padWords[0], 0x10000020u);
  EXPECT_NE(record.flags & kBehaviourKeepRequest, 0u);
  SetBehaviourCode(&record, 0x20, true);  // active: nothing changes
  EXPECT_EQ(record.padWords[0], 0x10000020u);
  SetBehaviourCode(&record, 0x20, false);
  EXPECT_EQ(record.flags & kBehaviourKeepRequest, 0u);

  // Both forms store the angle and restart turnStep but clear the turning marker, unlike
  // TurnPendingWithCode below, which sets it. Code 0x4000 is bit 14, so its active copy is 0x20 in
  // the high half.
  for (void (*turn)(UnitRuntimeRecord*, float, uint64_t, bool) : {TurnWithCode, TurnWithCodeB}) {
    record.flags |= kBehaviourTurning | kBehaviourKeepRequest;
    record.turnStep = 3;
    turn(&record, 1.0f, 0x4000, false);
    EXPECT_EQ(record.flags & (kBehaviourTurning | kBehaviourKeepRequest), 0u);
    EXPECT_EQ(record.turnLimit, 1.0f);
    EXPECT_EQ(record.turnStep, 0);
    EXPECT_EQ(record.padWords[0], 0x4000u);
    EXPECT_EQ(record.padWords[1], 0x20u);
    turn(nullptr, 0.0f, 1, true);
  }
  TurnPendingWithCode(&record, 2.0f, 0x4000, true);
  EXPECT_NE(record.flags & kBehaviourTurning, 0u);
  EXPECT_EQ(record.flags & kBehaviourKeepRequest, 0u);  // already active
  SetBehaviourCode(nullptr, 1, true);
  TurnWithCode(nullptr, 0.0f, 1, true);
}

TEST(UnitBehaviourStatesTest, EndBehaviourStepKeepsOnlyTheActiveCopy) {
  // After a Keep that changed the word only the active copy survives.
  UnitRuntimeRecord record = Record();
  BeginBehaviour5(&record);
  // Emptying the word makes the following Keep find behaviour 13 inactive, so it writes both
  // copies and sets the change marker that the end of the step depends on.
  SetWord(&record, 0, 0);
  KeepBehaviour13(&record);
  EndBehaviourStep(&record);
  EXPECT_EQ(record.padWords[0], 0u);
  EXPECT_EQ(record.padWords[1], 0x10u);

  UnitRuntimeRecord hold = Record();
  SetWord(&hold, 0, 0);
  SetBehaviourCode(&hold, 0x20, true);
  EndBehaviourStep(&hold);
  // The step turns 0x10000020 into 0x10000000: the start bit goes, and the active bit remains for
  // the next keep test to find.
  EXPECT_EQ(hold.padWords[0], 0x10000000u);

  // Without the change marker the word is cleared.
  UnitRuntimeRecord begun = Record();
  BeginBehaviour5(&begun);
  EndBehaviourStep(&begun);
  EXPECT_EQ(begun.padWords[0], 0u);
}

TEST(UnitBehaviourStatesTest, EndBehaviourStepDropsTheStartCopyOfAPendingTurn) {
  // A held turn keeps its target, but the start copy must still go: left
  // in, the actor would start the behaviour again on every waiting step.
  UnitRuntimeRecord record = Record();
  TurnHoldBehaviour2(&record, 1.25f);
  // A nonzero step shows that ending the step does not restart a turn in progress.
  record.turnStep = 4;
  EndBehaviourStep(&record);
  EXPECT_EQ(record.turnLimit, 1.25f);
  EXPECT_EQ(record.turnStep, 4);
  EXPECT_EQ(record.padWords[0], 0x2000000u);

  UnitRuntimeRecord turn = Record();
  StartBehaviourTurnB(&turn, 0.5f);
  EndBehaviourStep(&turn);
  EXPECT_EQ(turn.turnLimit, 0.5f);
  // This start leaves the change marker clear, so the active copy goes as well, while the pending
  // angle survives.
  EXPECT_EQ(turn.padWords[0], 0u);
  EndBehaviourStep(nullptr);
}

TEST(UnitBehaviourStatesTest, SetHoldTurnHoldsOnlyForAnActiveHoldingUnit) {
  UnitRuntimeRecord holder = Record();
  holder.flags2 = kBehaviourHoldsTurn;
  SetHoldTurn(&holder, 0.5f);
  // The hold writes only the active copy of behaviour 13, with no start copy. That is exactly the
  // word KeepBehaviour13UnlessHeld recognises as held alone.
  EXPECT_EQ(holder.padWords[0], 0u);
  EXPECT_EQ(holder.padWords[1], 0x10u);
  EXPECT_EQ(holder.flags & (kBehaviourTurning | kBehaviourKeepRequest), kBehaviourTurning | kBehaviourKeepRequest);

  UnitRuntimeRecord inactive = Record();
  // Assigning instead of adding drops kUnitRuntimeActive, so the holding flag alone is put to the
  // test. The word and both markers are cleared, but the angle is still stored.
  inactive.flags = kBehaviourTurning | kBehaviourKeepRequest;
  inactive.flags2 = kBehaviourHoldsTurn;
  SetWord(&inactive, 5, 5);
  SetHoldTurn(&inactive, 0.5f);
  EXPECT_EQ(inactive.padWords[0], 0u);
  EXPECT_EQ(inactive.padWords[1], 0u);
  EXPECT_EQ(inactive.flags & (kBehaviourTurning | kBehaviourKeepRequest), 0u);
  EXPECT_EQ(inactive.turnLimit, 0.5f);
}

TEST(UnitBehaviourStatesTest, IsTurnWithinHalfCircleNeedsTheFacingFlagAndATurnInRange) {
  // The range includes both ends, so pi and -pi pass while -3.5, just beyond -pi, does not. NaN
  // has to be refused as well, which a test written as a rejection of values outside the range
  // would miss, since comparisons with NaN are false.
  struct Case {
    uint32_t flags;
    float turn;
    bool within;
  } const cases[] = {
      {kBehaviourFacing, 0.0f, true},
      {kBehaviourFacing, hxgl::kPi, true},
      {kBehaviourFacing, -hxgl::kPi, true},
      {kBehaviourFacing, hxgl::kTwoPi, false},  // no turn
      {kBehaviourFacing, -3.5f, false},
      {kBehaviourFacing, std::numeric_limits<float>::quiet_NaN(), false},
      {kBehaviourTurning | kBehaviourKeepRequest, 0.5f, false},  // the markers are not the facing flag
  };
  for (const Case& c : cases) {
    UnitRuntimeRecord record = Record();
    record.flags = c.flags;
    record.turnLimit = c.turn;
    EXPECT_EQ(IsTurnWithinHalfCircle(&record), c.within) << c.flags << " " << c.turn;
  }
  EXPECT_FALSE(IsTurnWithinHalfCircle(nullptr));
}

TEST(UnitBehaviourStatesTest, TurnToStoredAngleNeedsTheActorsAnswer) {
  UnitRuntimeRecord record = Record();
  // No actor answers the event: nothing changes.
  SetWord(&record, 9, 9);
  EXPECT_FALSE(TurnToStoredAngle(&record));
  EXPECT_EQ(record.padWords[0], 9u);
  EXPECT_FALSE(TurnToStoredAngle(nullptr));
}

TEST(UnitBehaviourStatesTest, HostChangeAndResetByHost) {
  GroupAiRecord a{};
  GroupAiRecord b{};
  InitGroupAiRecord(&a, 1);
  InitGroupAiRecord(&b, 2);
  UnitRuntimeRecord record = Record();
  record.group = &a;
  record.position = {10.0f, 0.0f, 20.0f, 1.0f};
  // The last position starts away from the current one, so the copy made on a host change can be
  // seen.
  record.lastPosition = {};
  record.flags |= kBehaviourHostClearedFlags;
  SetUnitHost(&record, &a);  // same host: nothing but the host
  EXPECT_NE(record.flags & kBehaviourHostClearedFlags, 0u);
  EXPECT_EQ(record.lastPosition.x, 0.0f);
  // A real change of host clears the host flags and moves lastPosition up to the current position,
  // so x goes from 0 to 10.
  SetUnitHost(&record, &b);
  EXPECT_EQ(record.group, &b);
  EXPECT_EQ(record.flags & kBehaviourHostClearedFlags, 0u);
  EXPECT_EQ(record.lastPosition.x, 10.0f);
  EXPECT_EQ(record.lastPosition.z, 20.0f);

  SetWord(&record, 0x10000020u, 0);
  ResetBehaviourByHost(&record);
  EXPECT_EQ(record.padWords[0], 0u);
  // Group flag 0x1000 makes the reset choose behaviour 15 in place of an empty word: 0x8000 to
  // start it, and bit 38, which is 0x40 in the high half, as its active copy.
  b.flags |= 0x1000u;
  ResetBehaviourByHost(&record);
  EXPECT_EQ(record.padWords[0], 0x8000u);
  EXPECT_EQ(record.padWords[1], 0x40u);
  // A unit without a host is treated like one whose group lacks the flag: the word is cleared and
  // the null group is not followed.
  record.group = nullptr;
  ResetBehaviourByHost(&record);
  EXPECT_EQ(record.padWords[0], 0u);
  SetUnitHost(nullptr, &a);
}

}  // namespace
