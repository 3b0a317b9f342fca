// The script's fixed command effects: each named handler is the one the
// decoder runs for its kind, the army handlers leave the battle alone for
// ids that name no army, and the clamps and bit choices at their edges.

#include "game/battle/event/event_command_effects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/battle/event/battle_event_services.h"
#include "game/battle/event/event_runner.h"
#include "tests/support/battle_event_fixture.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

using EffectServices = ScopedServices<&GetBattleEventServices, &InstallBattleEventServices>;

const uint8_t* Bytes(const EventWords& command) { return reinterpret_cast<const uint8_t*>(command.data()); }

// Armies 0..139 on side 0, in play; army 3's current group 30 is led by
// unit 9.
void PutEffectArmies(BattleDataBlock* data) {
  for (int32_t a = 0; a < 140; ++a) {
    BattleArmyRecord& army = data->armies[a];
    army.side = 0;
    army.flags = 0;
    army.flagsB = 0;
    army.modeWord = 0;
  }
  data->armies[3].groupList[0] = 30;
  data->armies[3].groupCount = 1;
  data->armies[3].groupPosition = 0;
  data->groups[30].unit = 9;
  for (int32_t e = 0; e < kBattleOrderEntries; ++e) data->sideOrder.orders[e].side = 0;
}

struct Named {
  int32_t kind;
  EventCommandEffect run;
};

const Named kNamed[] = {
    {180, EventCmdFadeMusicTrack},       {230, EventCmdAddCounter},          {240, EventCmdRandomCounter},
    {250, EventCmdSumPlayerScores},      {270, EventCmdQueueFlagBit},        {280, EventCmdSetPendingGroup},
    {290, EventCmdSetSkipDynamic},       {340, EventCmdSetRowFlagA},         {350, EventCmdSetRowFlagB},
    {360, EventCmdSetRowFlagC},          {370, EventCmdSetRowFlagD},         {380, EventCmdRowFlagForArmy},
    {510, EventCmdSetArmyAiByte},        {540, EventCmdSetArmyValue},        {590, EventCmdSetLeaderLevel},
    {600, EventCmdSetArmyFormation},     {640, EventCmdSetSideLimit},        {730, EventCmdSetZoneMode},
    {760, EventCmdStageObjectFloat},     {770, EventCmdStageObjectLevel},    {810, EventCmdSetArmyMoveTarget},
    {820, EventCmdSetArmySpeed},         {840, EventCmdSetArmyFormationKind}, {850, EventCmdSetArmyStance},
    {890, EventCmdSetSideFlag},          {900, EventCmdSetSideFlag4},        {910, EventCmdSetZoneNodes},
    {970, EventCmdToggleStageObject},    {1100, EventCmdSetArmyPerson},      {1110, EventCmdSetOfficerFlag},
    {1160, EventCmdSetByteEntry},        {1170, EventCmdSetPlayerStatus2},   {1230, EventCmdSetArmyMasterPerson},
    {1260, EventCmdMarkLeaderUnit},      {1270, EventCmdSetEventMaskBit},    {1350, EventCmdSetArmyFlag2Bit27},
    {1390, EventCmdSetSetupPair},        {1400, EventCmdSetSetupMark},       {1410, EventCmdSetArmyFlag18},
    {1450, EventCmdSetArmyFlag2Bit29},   {1460, EventCmdSetArmyTableFlag},   {4040, EventCmdSetArmyStance2},
};

TEST(EventCommandEffectTest, EveryNamedHandlerIsTheOneItsKindFindsAndHasARecordSize) {
  for (const Named& n : kNamed) {
    EXPECT_EQ(FindEventCommandEffect(n.kind), n.run) << n.kind;
    EXPECT_GT(EventCommandBytes(n.kind), 4) << n.kind;
  }
  // Commands the decoder runs itself, and kinds that are no command.
  for (int32_t kind : {0, 190, 220, 310, 420, 860, 1290, 12345, -230}) {
    EXPECT_EQ(FindEventCommandEffect(kind), nullptr) << kind;
  }
}

// Ids 121..216 and 250 on stand for no army: with army 130's and army 3's
// records both in play, an army command naming 130 changes nothing in
// the battle data, where the same command on army 3 does.
TEST(EventCommandEffectTest, ArmyHandlersLeaveTheBattleAloneForIdsNamingNoArmy) {
  EffectServices services;
  BattleEventFixture fixture;
  ScopedBattleData data;
  PutEffectArmies(data.get());
  struct Case {
    EventWords onNone;
    EventWords onArmy;
  };
  const Case cases[] = {
      {{540, 130, 17}, {540, 3, 17}},          {{600, 130, 2}, {600, 3, 2}},
      {{810, 130, 10, 20, 1}, {810, 3, 10, 20, 1}}, {{820, 130, 5}, {820, 3, 5}},
      {{840, 130, 1}, {840, 3, 1}},            {{850, 130, 2}, {850, 3, 2}},
      {{1100, 130, 40}, {1100, 3, 40}},        {{1350, 130, 1}, {1350, 3, 1}},
      {{1410, 130, 1}, {1410, 3, 1}},          {{1450, 130, 1}, {1450, 3, 1}},
      {{1460, 130, 0, 1}, {1460, 3, 0, 1}},    {{1410, 216, 0}, {1410, 3, 0}},
      {{1410, 250, 1}, {1410, 3, 1}},          {{1410, -1, 0}, {1410, 3, 0}},
  };
  auto before = std::make_unique<BattleDataBlock>();
  for (const Case& c : cases) {
    std::memcpy(before.get(), data.get(), sizeof(BattleDataBlock));
    FindEventCommandEffect(c.onNone[0])(fixture.system(), 0, Bytes(c.onNone));
    EXPECT_EQ(std::memcmp(before.get(), data.get(), sizeof(BattleDataBlock)), 0) << c.onNone[0] << " " << c.onNone[1];
    FindEventCommandEffect(c.onArmy[0])(fixture.system(), 0, Bytes(c.onArmy));
    EXPECT_NE(std::memcmp(before.get(), data.get(), sizeof(BattleDataBlock)), 0) << c.onArmy[0];
  }
}

TEST(EventCommandEffectTest, ClampsAndBitChoicesAtTheirEdges) {
  EffectServices services;
  BattleEventFixture fixture;
  ScopedBattleData data;
  PutEffectArmies(data.get());
  BattleEventSystem* system = fixture.system();
  BattleOrderEntry& entry = data->sideOrder.orders[3];
  struct Case {
    const char* name;
    EventWords command;
    int32_t (*read)(const BattleDataBlock&);
    int32_t expected;
  };
  const auto speed = [](const BattleDataBlock& d) { return d.sideOrder.orders[3].level; };
  const auto stance = [](const BattleDataBlock& d) {
    return *OrderEntryWordAt(&d.sideOrder.orders[3], kOrderWordStanceLevel);
  };
  const auto limit = [](const BattleDataBlock& d) { return d.sides[1].commanderArmy; };
  const auto formationBits = [](const BattleDataBlock& d) { return int32_t(d.armies[3].flags & 0x1C00u); };
  const Case cases[] = {
      {"820 below 0", {820, 3, -3}, speed, 0},
      {"820 above 9", {820, 3, 12}, speed, 9},
      {"820 inside", {820, 3, 7}, speed, 7},
      {"850 above 4", {850, 3, 9}, stance, 4},
      {"850 below 0", {850, 3, -2}, stance, 0},
      {"640 above 48", {640, 1, 100}, limit, 48},
      {"640 inside", {640, 1, 20}, limit, 20},
      {"600 code 3", {600, 3, 3}, formationBits, 0x1000},
      {"600 code 1", {600, 3, 1}, formationBits, 0x400},
      {"600 code 0 only clears", {600, 3, 0}, formationBits, 0},
      {"600 code 2", {600, 3, 2}, formationBits, 0x800},
      {"600 code 9 only clears", {600, 3, 9}, formationBits, 0},
  };
  data->armies[3].flags = 0x1C00u | 0x8u;
  for (const Case& c : cases) {
    FindEventCommandEffect(c.command[0])(system, 0, Bytes(c.command));
    EXPECT_EQ(c.read(*data.get()), c.expected) << c.name;
  }
  // 600 keeps the bits outside the three formation bits.
  EXPECT_EQ(data->armies[3].flags & ~0x1C00u, 0x8u);
  // A held army (0x2) or one out of play for the script (flags 2 0x100)
  // keeps its formation.
  data->armies[3].flags = 0x2 | 0x400;
  EventCmdSetArmyFormation(system, 0, Bytes({600, 3, 3}));
  EXPECT_EQ(data->armies[3].flags, 0x2u | 0x400u);
  data->armies[3].flags = 0x400;
  data->armies[3].flagsB = 0x100;
  EventCmdSetArmyFormation(system, 0, Bytes({600, 3, 3}));
  EXPECT_EQ(data->armies[3].flags, 0x400u);
  // 840: the formation pairs (4, 0), (5, 1), (6, 2); 3 changes nothing.
  struct Pair {
    int32_t code;
    int32_t kind;
    int32_t formation;
  };
  for (const Pair& p : {Pair{0, 4, 0}, Pair{1, 5, 1}, Pair{2, 6, 2}, Pair{3, 6, 2}, Pair{-1, 6, 2}}) {
    EventCmdSetArmyFormationKind(system, 0, Bytes({840, 3, p.code}));
    EXPECT_EQ(*OrderEntryWordAt(&entry, kOrderWordBehaviourKind), p.kind) << p.code;
    EXPECT_EQ(*OrderEntryWordAt(&entry, kOrderWordFormation), p.formation) << p.code;
  }
}

// 230 adds to a counter and keeps it at 0 or more; a sum past the
// largest value stays there; a counter past the 46 is none.
TEST(EventCommandEffectTest, TheCounterNeverGoesBelowZero) {
  BattleEventFixture fixture;
  int32_t* counters = fixture.system()->clock.variables;
  struct Case {
    int32_t start;
    int32_t delta;
    int32_t expected;
  };
  for (const Case& c : {Case{2, -7, 0}, Case{2, -2, 0}, Case{2, 5, 7}, Case{0x7FFFFFF0, 0x100, 0x7FFFFFFF},
                        Case{-4, 1, 0}}) {
    counters[5] = c.start;
    EventCmdAddCounter(fixture.system(), 0, Bytes({230, 5, c.delta}));
    EXPECT_EQ(counters[5], c.expected) << c.start << " + " << c.delta;
  }
  counters[45] = 1;
  EventCmdAddCounter(fixture.system(), 0, Bytes({230, 46, 1}));
  EventCmdAddCounter(fixture.system(), 0, Bytes({230, -1, 1}));
  EXPECT_EQ(counters[45], 1);
}

// 340 writes the first row set, 350 the third, 360 the second, 370 the
// fourth; each only its own bit.
TEST(EventCommandEffectTest, TheRowFlagCommandsWriteTheirSetsOutOfKindOrder) {
  BattleEventFixture fixture;
  ScopedBattleData data;
  struct Case {
    EventCommandEffect run;
    int32_t set;
  };
  const Case cases[] = {{EventCmdSetRowFlagA, 0}, {EventCmdSetRowFlagB, 2}, {EventCmdSetRowFlagC, 1},
                        {EventCmdSetRowFlagD, 3}};
  for (const Case& c : cases) {
    c.run(fixture.system(), 0, Bytes({0, 2359, 1}));
    c.run(fixture.system(), 0, Bytes({0, 37, 1}));
    for (int32_t set = 0; set < 4; ++set) {
      EXPECT_EQ(TestEventOfficerBit(set, 2359), set == c.set) << c.set << " " << set;
      EXPECT_EQ(TestEventOfficerBit(set, 36), false);
      EXPECT_EQ(TestEventOfficerBit(set, 38), false);
    }
    EXPECT_EQ(data->officerBits[c.set][37 / 32], 1u << (37 % 32)) << c.set;
    c.run(fixture.system(), 0, Bytes({0, 2359, 0}));
    c.run(fixture.system(), 0, Bytes({0, 37, 0}));
    // Rows outside the set are refused, not written before or past it.
    c.run(fixture.system(), 0, Bytes({0, -1, 1}));
    c.run(fixture.system(), 0, Bytes({0, 2360, 1}));
    for (int32_t set = 0; set < 4; ++set) {
      for (uint32_t word : data->officerBits[set]) EXPECT_EQ(word, 0u);
    }
  }
}

// 890 which 2 gives every army of the side's list the 0x800 formation
// bit (on) or none (off); which 0 and 1 touch only the side's flags.
TEST(EventCommandEffectTest, TheSideFlagCommandAndItsArmyList) {
  BattleEventFixture fixture;
  ScopedBattleData data;
  PutEffectArmies(data.get());
  BattleSideRecord& side = data->sides[0];
  side.turnFlag = 0;
  side.regularArmies.count = 0;
  side.regularArmies.Add(3);
  side.regularArmies.Add(5);
  data->armies[3].flags = 0x400;
  data->armies[5].flags = 0x1000 | 0x1;
  data->armies[6].flags = 0x400;
  EventCmdSetSideFlag(fixture.system(), 0, Bytes({890, 0, 2, 1}));
  EXPECT_EQ(side.turnFlag, 0x20);
  EXPECT_EQ(data->armies[3].flags, 0x800u);
  EXPECT_EQ(data->armies[5].flags, 0x800u | 0x1u);
  EXPECT_EQ(data->armies[6].flags, 0x400u);  // not in the list
  EventCmdSetSideFlag(fixture.system(), 0, Bytes({890, 0, 2, 0}));
  EXPECT_EQ(side.turnFlag, 0);
  EXPECT_EQ(data->armies[3].flags, 0u);
  EXPECT_EQ(data->armies[5].flags, 0x1u);
  EventCmdSetSideFlag(fixture.system(), 0, Bytes({890, 0, 0, 1}));
  EventCmdSetSideFlag(fixture.system(), 0, Bytes({890, 0, 1, 1}));
  EventCmdSetSideFlag(fixture.system(), 0, Bytes({890, 0, 3, 1}));
  EventCmdSetSideFlag4(fixture.system(), 0, Bytes({900, 0, 1}));
  EXPECT_EQ(side.turnFlag, 0x10 | 0x2 | 0x4);
  EXPECT_EQ(data->armies[3].flags, 0u);
  EventCmdSetSideFlag4(fixture.system(), 0, Bytes({900, 0, 0}));
  EXPECT_EQ(side.turnFlag, 0x10 | 0x2);
  // A side outside 0..1 is none.
  EventCmdSetSideFlag(fixture.system(), 0, Bytes({890, 2, 0, 1}));
  EventCmdSetSideFlag4(fixture.system(), 0, Bytes({900, -1, 1}));
  EXPECT_EQ(data->sides[1].turnFlag, 0);
}

}  // namespace
