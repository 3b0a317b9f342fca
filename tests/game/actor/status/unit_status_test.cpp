// The unit status module over a fake battle: set-up from synthetic
// character rows, battle flags, life, the pending voice, the timer step.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "game/actor/core/actor_manager.h"
#include "game/actor/status/act_module_status_unit_instances.h"
#include "game/actor/status/unit_status_queries.h"
#include "game/data/state/character_record.h"
#include "tests/game/actor/status/unit_status_fixture.h"

namespace {

// Drives the unit status modules against a fake battle kept in World(), whose unit records, state
// bits and lists of calls take the place of a running game. A typical test fills a character row
// and a unit record, binds the two under a unit slot, gives a fresh module that slot as its index,
// runs one operation and reads the result through the module or from World(). Setup reads kind and
// index, so both are assigned before it runs. The frame counter and frame flags are globals
// outside the modules, so the refresh and costume tests set them before the call that depends on
// them.
TEST_F(UnitStatusTest, SetupFromCharacterRowsAndUnitRecords) {
  // The fields from chara to kind are inputs spread over the character row, the unit record and
  // the module; the rest are expected results. Officer 2102 is the highest number here that earns
  // the officer flag and 2103 no longer does. Size class 2 gives 80 percent, but 140 when the
  // unit's own size is 8.
  struct Case {
    const char* name;
    int32_t chara;
    int16_t officer;
    uint32_t unitFlags;
    int8_t charaSize;
    int32_t unitSize;
    int32_t kind;
    uint32_t first;
    uint32_t second;
    int32_t sizePercent;
  } const cases[] = {
      {"player 1", 2308, -1, 0, 4, 4, 0, 0x1 | kStatusInactiveSet, 0, 100},
      {"player 2", 2309, -1, 0, 4, 4, 0, 0x2 | kStatusInactiveSet, 0, 100},
      {"officer 2102", 500, 2102, 0, 4, 4, 31, kStatusOfficer | kStatusInactiveSet, 0x100, 100},
      {"named officer 99", 500, 99, 0, 4, 4, 31, kStatusOfficer | kStatusInactiveSet, 0x1 | 0x100, 100},
      {"no officer 2103", 500, 2103, 0, 4, 4, 31, kStatusInactiveSet, 0, 100},
      {"unit flag 0x4", 500, -1, 0x4, 4, 4, 31, kStatusInactiveSet, 0x10, 100},
      {"unit flag 0x20", 500, -1, 0x20, 4, 4, 31, kStatusInactiveSet, 0x10, 100},
      {"unit flag 0x10", 500, -1, 0x10, 4, 4, 31, kStatusInactiveSet, 0, 100},
      {"size class 2", 500, -1, 0, 2, 4, 31, kStatusInactiveSet, 0, 80},
      {"size class 2, large army", 500, -1, 0, 2, 8, 31, kStatusInactiveSet, 0, 140},
      {"size class 12", 500, -1, 0, 12, 4, 31, kStatusInactiveSet, 0, 100},
      {"still figure kind", 500, -1, 0, 4, 4, 127, 0, 0, 100},
      {"character 2301", 2301, -1, 0, 4, 4, 31, kStatusInactiveSet, 0x80000, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CharacterRecord* row = Row(c.chara);
    // Many cases share row 500 and all share unit 3, so each input is written again on every pass;
    // a value left out here would carry over from the case before.
    row->officer = c.officer;
    row->byte36 = c.charaSize;
    BindUnit(3, c.chara);
    World().units[3].flags = c.unitFlags;
    World().units[3].sizeClass = c.unitSize;
    // A new module per case keeps flags that Setup sets for one case from showing up in the next.
    CActModuleStatusUnitOfficer status;
    status.kind = c.kind;
    status.index = 3;
    status.Setup();
    EXPECT_EQ(status.FirstFlags(), c.first);
    EXPECT_EQ(status.SecondFlags(), c.second);
    EXPECT_EQ(status.GetSizePercent(), c.sizePercent);
    // Height scales with the size percent at two units per percent: 80 gives 160, 100 gives 200
    // and 140 gives 280.
    EXPECT_FLOAT_EQ(status.GetBodyHeight(), c.sizePercent * 2.0f);
  }
}

TEST_F(UnitStatusTest, SetupReadsModelTypeAndLife) {
  CharacterRecord* row = Row(600);
  row->kind = 1234;      // the model id
  row->typeCode = 179;
  BindUnit(4, 600);
  World().units[4].strength = 70.0f;
  CActModuleStatusUnitSoldierTwoForms status;
  status.kind = 31;  // outside the main set: one model
  status.index = 4;
  // A value other than the row's 1234, so the check after Setup proves that the row's model
  // replaced it.
  status.SetModelId(77);
  status.Setup();
  EXPECT_EQ(status.GetModelId(), 1234);
  EXPECT_EQ(status.GetCharaTypeId(), 179);
  EXPECT_EQ(status.GetStoredLife(), 70.0f);
  // Setup starts the hold time at zero, whereas a module that was never set up begins at -1, as
  // the timer test below relies on.
  EXPECT_EQ(status.holdTimeA, 0.0f);
  EXPECT_TRUE(status.CanSwitchWeapon());  // type 179 in its first form

  row->kind = 2918;  // no such model
  row->typeCode = 255;
  // The same module is set up a second time, so the -1 answers also show that the model and type
  // of the first run do not survive a row with unusable ones.
  status.Setup();
  EXPECT_EQ(status.GetModelId(), -1);
  EXPECT_EQ(status.GetCharaTypeId(), -1);
  EXPECT_FALSE(status.CanSwitchWeapon());
}

// Bits 0 to 7 of the battle state land in the first flag word shifted left by 20, so 0x8 becomes
// 0x800000. Bits 8 and 9 go to the second word as 0x2 and 0x20000. The refresh has to rewrite
// exactly these ten flags and leave the others as they were.
TEST_F(UnitStatusTest, BattleFlagsFollowTheStateBits) {
  struct Case {
    uint64_t bits;
    uint32_t first;
    uint32_t second;
  } const cases[] = {
      {0x1, 0x100000, 0},     {0x2, 0x200000, 0},     {0x4, 0x400000, 0},       {0x8, 0x800000, 0},
      {0x10, 0x1000000, 0},   {0x20, 0x2000000, 0},   {0x40, 0x4000000, 0},     {0x80, 0x8000000, 0},
      {0x100, 0, 0x2},        {0x200, 0, 0x20000},    {0x3FF, 0x0FF00000, 0x20002},
  };
  BindUnit(7, 500);
  CActModuleStatusUnitSoldier status;
  status.index = 7;
  for (const Case& c : cases) {
    World().battleBits[7] = c.bits;
    status.ClearFlags(~0u, ~0u);
    status.SetFlags(0x0FF00000 | 0x1, 0x20002 | 0x4);  // stale states and bits of others
    // A soldier refreshes only one frame in thirty, chosen by its index. Unit 7 is due at 7 + 30 =
    // 37; on a frame such as 38 the call would leave the stale flags in place.
    GetActorSystemGlobals().frameCounter = 37;
    status.RefreshBattleFlags();
    EXPECT_EQ(status.FirstFlags(), c.first | 0x1) << std::hex << c.bits;
    EXPECT_EQ(status.SecondFlags(), c.second | 0x4) << std::hex << c.bits;
  }
  // Bit 0 of the character record's second flag byte (record byte 61)
  // gives 0x800000 too; the same bit of the byte after it does not.
  Row(500)->flags = 0x100;
  // With the battle bits at zero the character record is the only source left for 0x800000. The
  // frame counter is still 37 from the loop, so the refresh is due.
  World().battleBits[7] = 0;
  status.RefreshBattleFlags();
  EXPECT_EQ(status.FirstFlags() & 0x0FF00000, 0x800000u);
  Row(500)->flags = 0x10000;
  status.RefreshBattleFlags();
  EXPECT_EQ(status.FirstFlags() & 0x0FF00000, 0u);
}

// The motion-node action reaches a unit through the base module: the
// weapon switch test and the battle-flag refresh it calls by slot are the
// unit's own.
TEST_F(UnitStatusTest, TheActionsSlotCallsReachTheUnitsOwnOperations) {
  CharacterRecord* row = Row(600);
  row->typeCode = 179;
  BindUnit(4, 600);
  World().battleBits[4] = 0x1;
  CActModuleStatusUnitSoldierTwoForms unit;
  unit.kind = 31;
  unit.index = 4;
  unit.Setup();
  // The officer flag makes the refresh run on every frame, so this test needs no particular frame
  // counter for unit 4.
  unit.SetFlags(kStatusOfficer, 0);
  ASSERT_TRUE(unit.CanSwitchWeapon());
  // Calls through the base reference only reach the unit's versions if the base declares them
  // virtual with matching signatures; a mismatch would run the base's own and fail the checks
  // below.
  CActModuleStatusBase& status = unit;
  EXPECT_TRUE(status.CanSwitchWeapon()) << "type 179 in its first form may switch";
  // Clearing the flag first means that finding it set afterwards can only be the work of the
  // refresh.
  unit.ClearFlags(0x100000, 0);
  status.RefreshBattleFlags();
  EXPECT_NE(unit.FirstFlags() & 0x100000, 0u) << "the frame's hand-over refreshes the battle flags";

  // The end of the frame: the life is stored, the cell under the final
  // position read.
  World().units[4].strength = 55.0f;
  // The fake grid answers 9 from x = 5000 upwards and 3 below, so the position at x = 6000 must
  // read 9; a position dropped or replaced by the origin would read 3.
  services_->gridCellInfluence = [](const hxgl::S_VECTOR4* p) -> int32_t { return p->x >= 5000.0f ? 9 : 3; };
  status.StoreLife();
  EXPECT_EQ(unit.GetStoredLife(), 55.0f);
  const hxgl::S_VECTOR4 at{6000.0f, 0.0f, 0.0f, 1.0f};
  status.UpdateGridValue(&at);
  EXPECT_EQ(unit.GetGridValue(), 9);

  // The movement's speed factor is the unit's speed rate, its run speed
  // the character's speed B.
  row->value29 = 40;
  unit.SetRateC(1.5f);
  EXPECT_FLOAT_EQ(status.GetRateC(), 1.5f);
  // The row's 40 is in tenths, giving 4.0, and the rate of 1.5 set above does not multiply it.
  EXPECT_FLOAT_EQ(status.GetSpeedB(), 4.0f);
}

TEST_F(UnitStatusTest, SoldiersRefreshOneFrameInThirtyOfficersEveryFrame) {
  BindUnit(7, 500);
  World().battleBits[7] = 0x1;
  CActModuleStatusUnitSoldier soldier;
  soldier.index = 7;
  CActModuleStatusUnitOfficer officer;
  officer.index = 7;
  officer.SetFlags(kStatusOfficer, 0);
  std::vector<uint64_t> refreshed;
  // Seventy frames hold three turns of unit 7, at 7, 37 and 67; the next would come at 97.
  for (uint64_t frame = 0; frame < 70; ++frame) {
    GetActorSystemGlobals().frameCounter = frame;
    // Both modules lose the flag before each refresh, so a set flag means a refresh in this very
    // frame and not one remembered from earlier.
    soldier.ClearFlags(0x100000, 0);
    officer.ClearFlags(0x100000, 0);
    soldier.RefreshBattleFlags();
    officer.RefreshBattleFlags();
    if (soldier.FirstFlags() & 0x100000) refreshed.push_back(frame);
    EXPECT_NE(officer.FirstFlags() & 0x100000, 0u) << frame;
  }
  EXPECT_EQ(refreshed, (std::vector<uint64_t>{7, 37, 67}));
}

TEST_F(UnitStatusTest, LifeDamageAndHealThroughTheUnitRecord) {
  BindUnit(9, 500);
  World().units[9].strength = 50.0f;
  World().units[9].maxStrength = 100.0f;
  CActModuleStatusUnitSoldier status;
  status.index = 9;
  // Damage returns true when the life reaches zero. Here 50 - 55 would be negative, and the life
  // stops at 0.
  EXPECT_TRUE(status.Damage(status.GetLife() + 5.0f, false));
  EXPECT_EQ(status.GetLife(), 0.0f);
  World().units[9].strength = 50.0f;
  // With the second argument true the blow cannot kill: 50 - 55 stops at 1, and the result is
  // false because the unit still lives. The next hit starts from that 1 and leaves 0.5.
  EXPECT_FALSE(status.Damage(55.0f, true));
  EXPECT_EQ(status.GetLife(), 1.0f);
  EXPECT_TRUE(status.Damage(0.5f, false));  // 0.5 left counts as 0
  // The same 0.5 damage from a life of 10 leaves 9.5, so it is the remainder below one that kills
  // and not the small hit.
  World().units[9].strength = 10.0f;
  EXPECT_FALSE(status.Damage(0.5f, false));

  World().units[9].strength = 100.0f;
  // Heal reports the moment the life becomes full, not the state of being full, so a unit already
  // at its maximum gets false.
  EXPECT_FALSE(status.Heal(10.0f));  // already full
  World().units[9].strength = 60.0f;
  EXPECT_FALSE(status.Heal(10.0f));
  // The previous heal left 70, so this one would reach 120 and is cut to the maximum of 100.
  EXPECT_TRUE(status.Heal(50.0f));  // this heal filled the life
  EXPECT_EQ(status.GetLife(), 100.0f);
}

TEST_F(UnitStatusTest, QueriesOutsideTheUnitsAnswerNeutrally) {
  // None of these is a unit slot: 300 is used for an event actor in the costume test and -1 is
  // what Reset leaves. Each must get fixed fallback answers instead of reading past the unit
  // records.
  for (int32_t index : {150, 300, -1, 1802}) {
    CActModuleStatusUnitOfficer status;
    status.index = index;
    EXPECT_EQ(status.GetSide(), 2) << index;
    EXPECT_EQ(status.GetSideCode(), 3);
    EXPECT_EQ(status.GetLife(), 0.0f);
    EXPECT_EQ(status.GetMaxLife(), 0.0f);
    EXPECT_EQ(status.GetParamA(), 0.0f);
    EXPECT_EQ(status.GetParamB(), 0.0f);
    EXPECT_EQ(status.GetArmyCostumeId(), -1);
    EXPECT_FALSE(status.Damage(10.0f, false));
    EXPECT_FALSE(status.Heal(10.0f));
  }
  // Refused damage and healing must not get as far as the battle's strength call either.
  EXPECT_EQ(World().strengthCalls, 0);
}

TEST_F(UnitStatusTest, UnitRecordAnswers) {
  BindUnit(11, 500);
  // A reference into the fake battle, so the later change of side reaches the module without
  // another bind or set-up.
  ActorUnitStatusRecord& unit = World().units[11];
  unit.side = 1;
  unit.sideCode = 7;
  unit.paramA = 12.5f;
  unit.paramB = 3.0f;
  unit.lookCode = 6;
  unit.speedFactor = 2.0f;
  Row(500)->value27 = 150;  // speed A
  Row(500)->value29 = 40;   // speed B
  CActModuleStatusUnitOfficer status;
  status.index = 11;
  EXPECT_EQ(status.GetSide(), 1);
  EXPECT_EQ(status.GetSideCode(), 7);
  EXPECT_EQ(status.GetParamA(), 12.5f);
  EXPECT_EQ(status.GetParamB(), 3.0f);
  EXPECT_TRUE(status.HasParamKind(6));
  EXPECT_EQ(status.GetParamCode(), 98);
  EXPECT_EQ(GetUnitArmyCode(11), 6);
  // Speed A of 150 is in tenths, so 15.0 times the unit's speed factor of 2 gives 30. Speed B in
  // the next check is 40 / 10 = 4, without the factor.
  EXPECT_FLOAT_EQ(status.GetMoveSpeed(), 30.0f);
  EXPECT_FLOAT_EQ(status.GetSpeedB(), 4.0f);
  EXPECT_TRUE(status.UsesAffinity());  // an officer off side 0
  unit.side = 0;
  EXPECT_FALSE(status.UsesAffinity());
}

// A player's actor walks at the player's speed base when the battle keeps
// one, and at its character's speed A while none is kept.
TEST_F(UnitStatusTest, APlayersSpeedFallsBackToItsCharactersOwn) {
  BindUnit(3, 500);
  World().units[3].speedFactor = 1.0f;
  Row(500)->value27 = 150;  // speed A
  CActModuleStatusUnitOfficer player;
  player.index = 3;
  // First flag 0x1 makes the module ask for player slot 0, and 0x2 further down for slot 1.
  // Neither depends on the unit index, which is 3 for both.
  player.SetFlags(0x1, 0);
  ActorServices& services = *services_;
  EXPECT_FLOAT_EQ(player.GetMoveSpeed(), 15.0f) << "no owner keeps a player speed";
  // Slot 0 keeps 80, in tenths like the row's speed, hence 8.0. The negative answer for slot 1
  // means no speed is kept.
  services.playerMoveSpeed = [](int32_t slot) { return slot == 0 ? 80.0f : -1.0f; };
  EXPECT_FLOAT_EQ(player.GetMoveSpeed(), 8.0f);
  CActModuleStatusUnitOfficer second;
  second.index = 3;
  second.SetFlags(0x2, 0);
  EXPECT_FLOAT_EQ(second.GetMoveSpeed(), 15.0f) << "slot 1 keeps none";
  // NaN must count as no speed kept too. It compares false with everything, so a test written as
  // value < 0 would let it through into the movement.
  services.playerMoveSpeed = [](int32_t) { return std::nanf(""); };
  EXPECT_FLOAT_EQ(player.GetMoveSpeed(), 15.0f);
}

// A pending voice is a voice id with an optional delay. One step either plays it, which clears the
// id, parameter and cooldown, or leaves it waiting and takes one off the cooldown.
TEST_F(UnitStatusTest, PendingVoicePlaysOnceAndCooldownCounts) {
  CActModuleStatusUnitSoldier status;
  status.voiceId = 5;
  status.voiceParameter = 9;
  status.cooldown = 3;
  status.StepPendingVoice(1.0f);
  ASSERT_EQ(World().voices.size(), 1u);
  EXPECT_EQ(World().voices[0], (std::vector<int32_t>{5, 9, 1}));
  EXPECT_EQ(status.cooldown, 0);  // cleared by the play, not counted down
  EXPECT_EQ(status.voiceId, -1);
  EXPECT_EQ(status.voiceParameter, -1);

  // Nothing is pending now, so the step only counts down.
  status.cooldown = 3;
  status.StepPendingVoice(1.0f);
  EXPECT_EQ(status.cooldown, 2);

  status.voiceId = 27;
  status.voiceDelay = 3.0f;
  status.voiceRemaining = 3.0f;
  // 3.0 - 2.0 leaves 1.0, so the voice waits. The cooldown drops by one for the call, from 2 to 1,
  // although the step was 2.0 long; the next step uses up the delay and plays.
  status.StepPendingVoice(2.0f);
  EXPECT_EQ(World().voices.size(), 1u);
  EXPECT_EQ(status.cooldown, 1);
  status.StepPendingVoice(2.0f);
  EXPECT_EQ(World().voices.size(), 2u);
  EXPECT_EQ(status.voiceDelay, 0.0f);

  status.voiceId = 28;  // no such voice: no request
  // Voice 27 was still played above and 28 is the first number refused, so the list stays at two
  // entries.
  status.StepPendingVoice(1.0f);
  EXPECT_EQ(World().voices.size(), 2u);
}

// Every field gets a value other than its reset state first, so that a field Reset forgets would
// show.
TEST_F(UnitStatusTest, ResetClearsFunctionsFieldsAndRecord) {
  CActModuleStatusUnitOfficer status;
  status.kind = 31;
  status.index = 5;
  status.SetFlags(0x100, 0x1);
  status.costumeId = 4;
  status.sizePercent = 140;
  status.SetModelId(12);
  status.SetSpiritLevel(3);
  status.MarkFirstFight();
  EXPECT_EQ(status.Reset(), -1);
  EXPECT_EQ(status.kind, -1);
  EXPECT_EQ(status.index, -1);
  EXPECT_EQ(status.flags.load(), 0u);
  EXPECT_EQ(status.GetCostumeIdRaw(), -1);
  EXPECT_EQ(status.GetSizePercent(), 100);
  EXPECT_EQ(status.GetModelId(), -1);
  EXPECT_EQ(status.GetSpiritLevel(), 99);  // a reset gauge is full
  EXPECT_EQ(status.fight.marked, 0);
  // The one engagement comes from MarkFirstFight above; Reset clears the mark without recording
  // another.
  EXPECT_EQ(World().engagements, 1);
}

TEST_F(UnitStatusTest, FirstFightIsRecordedOncePerSpawn) {
  CActModuleStatusUnitOfficer officer;
  officer.index = 7;
  officer.MarkFirstFight();
  officer.MarkFirstFight();
  EXPECT_EQ(World().engagements, 1);
  // Clearing the functions forgets the mark, which is what lets the next spawn record its own
  // first fight.
  officer.ResetFunctions();
  officer.MarkFirstFight();
  EXPECT_EQ(World().engagements, 2);
  // A unit without the fight function never records.
  CActModuleStatusUnitPlayer player;
  player.MarkFirstFight();
  EXPECT_EQ(World().engagements, 2);
}

TEST_F(UnitStatusTest, StepTimersHoldsAndSteps) {
  CActModuleStatusUnitOfficer status;
  EXPECT_FALSE(status.IsHoldTimeAOver());  // -1 until the first step
  status.StartSpiritTimer(10.0f);
  // Time counts from -1, so 31 leaves the first hold at 30, which is not yet over. The third
  // argument is false, which puts the second hold time at 0.
  status.StepTimers(31.0f, true, false, false, false);
  EXPECT_FALSE(status.IsHoldTimeAOver());      // -1 + 31
  EXPECT_FALSE(status.IsSpiritTimerActive());  // 10 ran out in the first step
  // The first hold reaches 61 and is over. The second counts from the 0 of the step before and
  // reaches exactly 31.
  status.StepTimers(31.0f, true, true, false, false);
  EXPECT_TRUE(status.IsHoldTimeAOver());
  EXPECT_TRUE(status.IsHoldTimeBAtLeast(31.0f));
  // A false condition sets its hold time to zero and does not add the step's 1.0.
  status.StepTimers(1.0f, false, false, false, false);
  EXPECT_EQ(status.holdTimeA, 0.0f);
  EXPECT_FALSE(status.IsHoldTimeBAtLeast(0.5f));
}

TEST_F(UnitStatusTest, CostumeByActorFlagsArmyAndEvents) {
  services_->eventActorCostume = [](int32_t index, int32_t* costume) {
    // Index 300 alone has an event entry. For others the false result leaves the output unwritten,
    // so the caller has to fall back to another source, here the army's costume.
    if (index != 300) return false;
    *costume = 11;
    return true;
  };
  BindUnit(12, 500);
  World().units[12].armyCostume = 9;
  Row(500)->officer = -1;  // no officer: the costume follows the army
  // Without flags the army's costume 9 wins over the row's 7. Flags 0x2 and 0x4 turn to the row,
  // where 20 is out of range and becomes -1 without falling back to the army.
  struct Case {
    const char* name;
    int32_t index;
    uint32_t systemFlags;
    int8_t rowCostume;
    int32_t costume;
  } const cases[] = {
      {"army", 12, 0, 7, 9},
      {"row under flag 0x2", 12, 0x2, 7, 7},
      {"row costume out of range", 12, 0x2, 20, -1},
      {"row under flag 0x4", 12, 0x4, 3, 3},
      {"no event entry under flag 0x8", 12, 0x8, 3, 9},
      {"event actor", 300, 0, 3, 11},
  };
  for (const Case& c : cases) {
    Row(500)->costume = c.rowCostume;
    GetActorSystemGlobals().frameFlags = c.systemFlags;
    CActModuleStatusUnitSoldier status;
    status.index = c.index;
    status.UpdateCostumeId();
    EXPECT_EQ(status.GetCostumeId(), c.costume) << c.name;
  }
  // An officer shows its available costume.
  GetActorSystemGlobals().frameFlags = 0;
  Row(500)->officer = 5;
  // Differs from the army's 9, so a result of 6 shows that having an officer number is enough to
  // leave the army's costume.
  Row(500)->costume = 6;
  CActModuleStatusUnitSoldier officer;
  officer.index = 12;
  officer.UpdateCostumeId();
  EXPECT_EQ(officer.GetCostumeId(), 6);
}

}  // namespace
