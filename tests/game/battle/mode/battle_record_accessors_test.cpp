// The battle data block's lookups by index (current block and given
// block), the group-list read by position, and the small field reads and
// checked writes of the side, army, unit, tally and extra-army records.

#include "game/battle/mode/battle_record_accessors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "game/battle/mode/battle_data_block.h"
#include "tests/support/scoped_battle_data.h"

namespace {

// ------------------------------------------------------- lookups by index

TEST(BattleRecordLookupTest, EveryTableAnswersNullOutsideItsBounds) {
  // The scoped object makes its block the current one, so the forms with a block argument and
  // those without can be checked against the same data.
  ScopedBattleData battle;
  BattleDataBlock* block = battle.get();
  struct Case {
    const char* name;
    int32_t index;
    bool found;
  };
  // The bounds of each table: the last index inside, the first past it and
  // a negative index, which is compared unsigned.
  const Case armies[] = {{"0", 0, true}, {"249", 249, true}, {"250", 250, false}, {"-1", -1, false}};
  for (const Case& c : armies) {
    EXPECT_EQ(GetArmyRecordOf(block, c.index) != nullptr, c.found) << "army " << c.name;
    EXPECT_EQ(GetArmyRecord(c.index) != nullptr, c.found) << "army " << c.name;
  }
  // 600 is also the number that stands for no group, as 250 stands for no army and 150 for no
  // unit. Such a reference falls outside the table and yields null without a test of its own.
  const Case groups[] = {{"599", 599, true}, {"600", 600, false}, {"-1", -1, false}};
  for (const Case& c : groups) {
    EXPECT_EQ(GetGroupRecordOf(block, c.index) != nullptr, c.found) << "group " << c.name;
    EXPECT_EQ(GetGroupRecord(c.index) != nullptr, c.found) << "group " << c.name;
  }
  const Case units[] = {{"149", 149, true}, {"150", 150, false}, {"-1", -1, false}};
  for (const Case& c : units) {
    EXPECT_EQ(GetUnitRecordOf(block, c.index) != nullptr, c.found) << "unit " << c.name;
    EXPECT_EQ(GetUnitRecord(c.index) != nullptr, c.found) << "unit " << c.name;
  }
  const Case bases[] = {{"19", 19, true}, {"20", 20, false}, {"-1", -1, false}};
  for (const Case& c : bases) {
    EXPECT_EQ(GetBaseRecordOf(block, c.index) != nullptr, c.found) << "base " << c.name;
    EXPECT_EQ(GetBaseRecord(c.index) != nullptr, c.found) << "base " << c.name;
  }
  const Case nodes[] = {{"127", 127, true}, {"128 (no node)", 128, false}, {"-1", -1, false}};
  for (const Case& c : nodes) {
    EXPECT_EQ(GetRouteNodeRecordOf(block, c.index) != nullptr, c.found) << "node " << c.name;
    EXPECT_EQ(GetRouteNodeRecord(c.index) != nullptr, c.found) << "node " << c.name;
  }
  const Case entries[] = {{"41", 41, true}, {"42", 42, false}, {"-1", -1, false}};
  for (const Case& c : entries) {
    EXPECT_EQ(GetSideSetupEntry(c.index) != nullptr, c.found) << "set-up entry " << c.name;
  }
  const Case sides[] = {{"1", 1, true}, {"2 (no side)", 2, false}, {"-1", -1, false}};
  for (const Case& c : sides) EXPECT_EQ(GetSideRecord(c.index) != nullptr, c.found) << "side " << c.name;
  const Case slots[] = {{"63", 63, true}, {"64", 64, false}, {"-1", -1, false}};
  for (const Case& c : slots) EXPECT_EQ(GetMapSlotRecord(c.index) != nullptr, c.found) << "map slot " << c.name;
  const Case retreats[] = {{"23", 23, true}, {"24 (no slot)", 24, false}, {"-1", -1, false}};
  for (const Case& c : retreats) {
    EXPECT_EQ(GetRetreatNodeEntry(c.index) != nullptr, c.found) << "retreat entry " << c.name;
  }
  // The retreat entries are kept in the block's `areas` array; an entry is a pointer into it, not
  // a copy.
  EXPECT_EQ(GetRetreatNodeEntry(23), &block->areas[23]);
}

TEST(BattleRecordLookupTest, TheGivenBlockFormsReadThatBlockAndNotTheCurrentOne) {
  ScopedBattleData current;
  ScopedBattleData held;  // published last; the test makes `current` current again
  // Each scoped object publishes its own block when it is built, so the later one would otherwise
  // be current and both forms would read the same block.
  SetBattleDataBlock(current.get());
  // The addresses are compared because two fresh blocks may hold equal values, which would hide a
  // read from the wrong one.
  EXPECT_EQ(GetArmyRecordOf(held.get(), 7), &held->armies[7]);
  EXPECT_EQ(GetGroupRecordOf(held.get(), 7), &held->groups[7]);
  EXPECT_EQ(GetUnitRecordOf(held.get(), 7), &held->units[7]);
  EXPECT_EQ(GetBaseRecordOf(held.get(), 7), &held->bases[7]);
  EXPECT_EQ(GetRouteNodeRecordOf(held.get(), 7), &held->routeNodes[7]);
  // Cells lie row by row: row 3, column 5 is entry 3 * 128 + 5 = 389.
  EXPECT_EQ(GetGridCellOf(held.get(), 3, 5), &held->grid[3 * kBattleGridSide + 5]);
  EXPECT_EQ(GetArmyRecord(7), &current->armies[7]);
  EXPECT_EQ(GetSideSetupEntry(41), &current->sideSetup[41]);
  // No block: null, never a read.
  EXPECT_EQ(GetArmyRecordOf(nullptr, 0), nullptr);
  EXPECT_EQ(GetGridCellOf(nullptr, 0, 0), nullptr);
}

TEST(BattleRecordLookupTest, GridCellsOutsideEitherAxisAreNull) {
  ScopedBattleData battle;
  struct Case {
    int32_t row;
    int32_t column;
    bool found;
  };
  // Each axis needs its own check. Row 5, column 128 would give the flat index 5 * 128 + 128 =
  // 768, which lies inside the grid but is the cell at row 6, column 0.
  const Case cases[] = {{0, 0, true}, {127, 127, true}, {128, 5, false}, {5, 128, false},
                        {200, 5, false}, {-1, 0, false}, {0, -1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetGridCellOf(battle.get(), c.row, c.column) != nullptr, c.found) << c.row << ", " << c.column;
    EXPECT_EQ(GetGridCell(c.row, c.column) != nullptr, c.found) << c.row << ", " << c.column;
  }
}

TEST(ArmyGroupIdAtTest, ReadsInsideTheCountOnly) {
  struct Case {
    const char* name;
    int32_t count;
    int32_t i;
    int32_t group;
  };
  // The last row has a count that reaches past the storage. Its position is inside the count but
  // equal to the capacity, so the count has to be held to the capacity before it is trusted as a
  // bound.
  const Case cases[] = {
      {"first", 3, 0, 40},
      {"last inside the count", 3, 2, 42},
      {"at the count", 3, 3, kBattleNoGroup},
      {"negative position", 3, -1, kBattleNoGroup},
      {"negative count", -1, 0, kBattleNoGroup},
      {"count past the capacity", kArmyGroupListCapacity + 9, kArmyGroupListCapacity, kBattleNoGroup},
  };
  for (const Case& c : cases) {
    BattleArmyRecord army{};
    // Entry i holds 40 + i, so the value read back names the position it came from.
    for (int32_t i = 0; i < kArmyGroupListCapacity; ++i) army.groupList[i] = 40 + i;
    army.groupCount = c.count;
    EXPECT_EQ(GetArmyGroupIdAt(army, c.i), c.group) << c.name;
  }
}

// The active group reads group 0 wherever the list position finds no entry,
// and an entry inside the list as it is stored.
TEST(ArmyActiveGroupIdTest, PositionsOutsideTheListReadGroupZero) {
  struct Case {
    const char* name;
    int32_t count;
    int32_t position;
    int32_t group;
  };
  // The same positions that make GetArmyGroupIdAt answer kBattleNoGroup give 0 here. A caller
  // therefore cannot tell a missing entry from a real group 0.
  const Case cases[] = {
      {"first", 3, 0, 40},
      {"last inside the count", 3, 2, 42},
      {"at the count", 3, 3, 0},
      {"negative position", 3, -1, 0},
      {"empty list", 0, 0, 0},
      {"count past the capacity", kArmyGroupListCapacity + 9, kArmyGroupListCapacity, 0},
  };
  for (const Case& c : cases) {
    BattleArmyRecord army{};
    for (int32_t i = 0; i < kArmyGroupListCapacity; ++i) army.groupList[i] = 40 + i;
    army.groupCount = c.count;
    army.groupPosition = c.position;
    EXPECT_EQ(GetArmyActiveGroupId(army), c.group) << c.name;
  }
  // The fallback depends on the position alone: an entry inside the count is passed on even when
  // it holds the number for no group.
  BattleArmyRecord army{};
  army.groupList[0] = kBattleNoGroup;
  army.groupCount = 1;
  EXPECT_EQ(GetArmyActiveGroupId(army), kBattleNoGroup) << "a stored 600 stays";
}

// ------------------------------------------------------------------ sides

TEST(SideArmySlotTest, SlotsOutsideFiveReadNoneAndTakeNoWrite) {
  BattleSideRecord side{};
  // Zero is a real army index, so the slots of a zeroed record have to be set to none first.
  for (int32_t i = 0; i < kSideArmySlots; ++i) side.keyArmies[i] = kBattleNoArmy;
  const int32_t before = side.homeArea;
  SetSideArmySlot(&side, 4, 12);
  // Slot 5 would land on the field behind the array, which is why homeArea is remembered above and
  // compared below.
  SetSideArmySlot(&side, 5, 13);   // past the slots: the next field stays
  SetSideArmySlot(&side, -1, 14);
  EXPECT_EQ(side.homeArea, before);
  struct Case {
    int32_t slot;
    int32_t army;
  };
  const Case cases[] = {{0, kBattleNoArmy}, {4, 12}, {5, kBattleNoArmy}, {-1, kBattleNoArmy}};
  for (const Case& c : cases) EXPECT_EQ(GetSideArmySlot(&side, c.slot), c.army) << c.slot;
  EXPECT_EQ(GetSideArmySlot(nullptr, 0), kBattleNoArmy);
}

TEST(SideArmySlotTest, OnlyRegularArmiesMatchTheFiveSlots) {
  BattleSideRecord side{};
  // 100, 150 and the none value are really stored in the slots, so their false answers come from
  // the range rule and not from a failed search. Only armies below 100 can match.
  const int32_t held[kSideArmySlots] = {3, 99, 100, 150, kBattleNoArmy};
  for (int32_t i = 0; i < kSideArmySlots; ++i) side.keyArmies[i] = held[i];
  struct Case {
    int32_t army;
    bool contained;
  };
  const Case cases[] = {{3, true}, {99, true}, {100, false}, {150, false}, {kBattleNoArmy, false},
                        {4, false}, {-1, false}};
  for (const Case& c : cases) EXPECT_EQ(ContainsInFiveSlots(&side, c.army), c.contained) << c.army;
  EXPECT_FALSE(ContainsInFiveSlots(nullptr, 3));
}

TEST(SideClampedSettersTest, KeepTheirBounds) {
  struct Case {
    int32_t value;
    int32_t index;
    int32_t commander;
  };
  // The side index is held to 0 to 2, and a negative number ends at 2, the value for no side. The
  // commander is held to -1 to 48, so -7 becomes -1 and 49 becomes 48.
  const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {48, 2, 48}, {49, 2, 48}, {-1, 2, -1}, {-7, 2, -1}};
  for (const Case& c : cases) {
    BattleSideRecord side{};
    SetSideIndexClamped(&side, c.value);
    SetSideCommanderClamped(&side, c.value);
    EXPECT_EQ(side.sideIndex, c.index) << c.value;
    EXPECT_EQ(side.commanderArmy, c.commander) << c.value;
  }
  BattleSideRecord side{};
  side.listFlags = 0xFFFFFFFFu;
  ClearSideListFlag(&side, 0);
  ClearSideListFlag(&side, 31);
  // Shifting a 32-bit word by 32 or by a negative number is undefined in C++, so the bit number
  // has to be checked before the mask is built. Only bits 0 and 31 go, which leaves 0x7FFFFFFE.
  ClearSideListFlag(&side, 32);  // no such bit: nothing
  ClearSideListFlag(&side, -1);
  EXPECT_EQ(side.listFlags, 0x7FFFFFFEu);
}

// ----------------------------------------------------------------- armies

TEST(ArmyClampedSettersTest, KeepTheirBounds) {
  struct Case {
    int32_t value;
    int32_t side;
    int32_t levelA;
    int32_t levelB;
    int32_t formation;
    int32_t voice;
  };
  // The setters treat the same number differently. The side stops at 1 and turns -1 into 1 as
  // well; the two level words stop at 12 and 20 and the formation at 2, with negatives becoming 0.
  // The voice is not clamped: 0 to 61 is kept and anything else becomes kArmyNoLineVoice.
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0},     {1, 1, 1, 1, 1, 1},    {2, 1, 2, 2, 2, 2},       {12, 1, 12, 12, 2, 12},
      {13, 1, 12, 13, 2, 13}, {21, 1, 12, 20, 2, 21}, {61, 1, 12, 20, 2, 61},  {62, 1, 12, 20, 2, kArmyNoLineVoice},
      {-1, 1, 0, 0, 0, kArmyNoLineVoice},
  };
  for (const Case& c : cases) {
    BattleArmyRecord army{};
    SetArmySideClamped(&army, c.value);
    SetArmyLevelWordsClamped(&army, c.value, c.value);
    SetArmyFormationClamped(&army, c.value);
    SetArmyLineVoice(&army, 1, c.value);
    EXPECT_EQ(army.side, c.side) << c.value;
    EXPECT_EQ(army.levelWords[0], c.levelA) << c.value;
    EXPECT_EQ(army.levelWords[1], c.levelB) << c.value;
    EXPECT_EQ(army.formation, c.formation) << c.value;
    EXPECT_EQ(army.lineWords[1], c.voice) << c.value;
  }
  BattleArmyRecord army{};
  // The clamped setter stops at 1 and cannot produce the value for no side, so leaving a side
  // needs this separate reset.
  army.side = 1;
  ResetArmySide(&army);
  EXPECT_EQ(army.side, kBattleNoSide);
  SetArmyLineVoice(&army, 2, 5);  // no third voice: nothing written
  EXPECT_EQ(army.lineWords[0], 0);
  EXPECT_EQ(army.lineWords[1], 0);
}

TEST(ArmyMoodRecordTest, CounterPairClimbsToItsLimit) {
  BattleArmyRecord army{};
  // The second word of the pair is the limit and the first is the counter: with a limit of 2 it
  // goes 1, 2 and then stays.
  army.mood.counterPair[1] = 2;
  for (int32_t expected : {1, 2, 2}) {
    StepArmyCounterPair(&army);
    EXPECT_EQ(army.mood.counterPair[0], expected);
  }
  // A counter already above its limit is neither raised nor pulled back to 2.
  army.mood.counterPair[0] = 5;  // past its limit: it stays
  StepArmyCounterPair(&army);
  EXPECT_EQ(army.mood.counterPair[0], 5);
  StepArmyCounterPair(nullptr);
}

TEST(ArmyFlagTableTest, BitsChangeOnlyForArmiesOfTheTable) {
  uint32_t table[kBattleArmies + 1] = {};
  table[kBattleArmies] = 0xA5u;  // the word past the table: never touched
  SetArmyFlagBits(table, 0, 0x3u, true);
  // Word 249 goes through three changes: 0x10 is set, 0x30 makes it 0x30, and clearing 0x10 leaves
  // 0x20. Setting adds to the bits already there and does not replace the word.
  SetArmyFlagBits(table, 249, 0x10u, true);
  SetArmyFlagBits(table, 249, 0x30u, true);
  SetArmyFlagBits(table, 249, 0x10u, false);
  SetArmyFlagBits(table, 250, 0xFFu, true);
  SetArmyFlagBits(table, -1, 0xFFu, true);
  SetArmyFlagBits(nullptr, 0, 0x1u, true);
  struct Case {
    int32_t army;
    uint32_t word;
  };
  // Index 250 has to read 0 although the word behind the table holds 0xA5, so the read refuses it
  // just as the write does.
  const Case cases[] = {{0, 0x3u}, {1, 0u}, {249, 0x20u}, {250, 0u}, {-1, 0u}};
  for (const Case& c : cases) EXPECT_EQ(GetArmyFlagWord(table, c.army), c.word) << c.army;
  EXPECT_EQ(table[kBattleArmies], 0xA5u);
  EXPECT_EQ(GetArmyFlagWord(nullptr, 0), 0u);
}

// ------------------------------------------------------------------ units

TEST(UnitAssignmentTest, NeedsASideAndAGroup) {
  struct Case {
    const char* name;
    int32_t side;
    int32_t group;
    bool assigned;
  };
  // Both halves must name something real, a side of 0 or 1 and a group of 0 to 599. The none
  // values and negative numbers fail alike.
  const Case cases[] = {
      {"side 0, group 0", 0, 0, true},         {"side 1, group 599", 1, 599, true},
      {"no side", kBattleNoSide, 4, false},    {"no group", 0, kBattleNoGroup, false},
      {"negative side", -1, 4, false},         {"negative group", 1, -1, false},
  };
  for (const Case& c : cases) {
    BattleUnitRecord unit{};
    unit.side = c.side;
    unit.group = c.group;
    EXPECT_EQ(IsUnitAssigned(&unit), c.assigned) << c.name;
  }
  EXPECT_FALSE(IsUnitAssigned(nullptr));
}

TEST(UnitAssignmentTest, FlagBitsSetAndClearOnlyTheirBits) {
  BattleUnitRecord unit{};
  unit.flags = kUnitFlagDefeated;
  SetUnitFlagBits(&unit, kUnitFlagCapped | kUnitFlagFixed, true);
  EXPECT_EQ(unit.flags, kUnitFlagDefeated | kUnitFlagCapped | kUnitFlagFixed);
  // The clearing mask mixes a bit set by the call above with one that was there before; both go,
  // and the bit not named stays.
  SetUnitFlagBits(&unit, kUnitFlagCapped | kUnitFlagDefeated, false);
  EXPECT_EQ(unit.flags, kUnitFlagFixed);
}

TEST(UnitStrengthClampTest, AddKeepsTheMaximumAndDropsAFractionOfAMan) {
  struct Case {
    const char* name;
    float current;
    float maximum;
    float amount;
    float expected;
  };
  // The sum is held to the maximum, and a result under 1 becomes 0: 10 - 9.5 = 0.5 gives 0, while
  // 10 - 9 = 1 is kept. The maximum decides first, since 0 + 0.75 against a maximum of 0.5 gives
  // 0.5 and not 0. Fractions above 1 are kept, as 12.5 shows.
  const Case cases[] = {
      {"0.5 left is none", 10.0f, 50.0f, -9.5f, 0.0f},
      {"exactly 1 is kept", 10.0f, 50.0f, -9.0f, 1.0f},
      {"past the maximum is the maximum", 10.0f, 50.0f, 45.0f, 50.0f},
      {"a maximum below 1 is still reached", 0.0f, 0.5f, 0.75f, 0.5f},
      {"below 0 is none", 3.0f, 50.0f, -8.0f, 0.0f},
      {"inside the bounds is the sum", 10.0f, 50.0f, 2.5f, 12.5f},
  };
  for (const Case& c : cases) {
    BattleUnitRecord unit{};
    unit.strength = c.current;
    // 7 matches no expected result, so a write to this field by the add would show.
    unit.previousStrength = 7.0f;
    unit.maximumStrength = c.maximum;
    EXPECT_FLOAT_EQ(AddUnitStrengthClamped(&unit, c.amount), c.expected) << c.name;
    EXPECT_FLOAT_EQ(unit.strength, c.expected) << c.name;
    // The previous strength has a setter of its own; adding leaves it.
    EXPECT_FLOAT_EQ(unit.previousStrength, 7.0f) << c.name;
  }
  EXPECT_FLOAT_EQ(AddUnitStrengthClamped(nullptr, 5.0f), 0.0f);
}

TEST(UnitStrengthClampTest, SettersOfCurrentAndPreviousShareTheRule) {
  BattleUnitRecord unit{};
  unit.maximumStrength = 40.0f;
  SetUnitStrengthClamped(&unit, 0.9f);
  EXPECT_FLOAT_EQ(unit.strength, 0.0f);
  SetUnitStrengthClamped(&unit, 41.0f);
  EXPECT_FLOAT_EQ(unit.strength, 40.0f);
  // Every ordered comparison with NaN is false, so the rule has to end at 0 when its comparisons
  // fail, or NaN would be stored and spread through later sums.
  SetUnitStrengthClamped(&unit, std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(unit.strength, 0.0f) << "not a number is none";
  SetUnitPreviousStrengthClamped(&unit, 0.5f);
  EXPECT_FLOAT_EQ(unit.previousStrength, 0.0f);
  // The previous strength is capped by the same maximum of 40 as the current one.
  SetUnitPreviousStrengthClamped(&unit, 60.0f);
  EXPECT_FLOAT_EQ(unit.previousStrength, 40.0f);
  EXPECT_FLOAT_EQ(unit.strength, 0.0f) << "the previous setter leaves the current";
  SetUnitStrengthClamped(nullptr, 3.0f);
  SetUnitPreviousStrengthClamped(nullptr, 3.0f);
}

// The maximum never falls below one man, so the strength rule (which
// drops anything under 1) can still reach it.
TEST(UnitStrengthTest, TheMaximumIsAtLeastOne) {
  struct Case {
    float given;
    float want;
  } cases[] = {{40.0f, 40.0f}, {1.0f, 1.0f}, {0.5f, 1.0f}, {0.0f, 1.0f}, {-3.0f, 1.0f},
               {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
  for (const Case& c : cases) {
    BattleUnitRecord unit{};
    // Zero, negatives, fractions under 1 and NaN all end at 1. The maximum of 0.5 used in the
    // clamp test above could only be put there by writing the field directly.
    SetUnitMaximumStrength(&unit, c.given);
    EXPECT_FLOAT_EQ(unit.maximumStrength, c.want) << c.given;
  }
  SetUnitMaximumStrength(nullptr, 3.0f);
}

// The four officer bit sets: one bit per character row, every set its
// own; a set or row outside reads false and writes nothing.
TEST(OfficerBitSetTest, EachSetKeepsItsOwnRowsAndRefusesOutsiders) {
  // These calls run before any battle data exists and show what a null block gives: false, no
  // write, and a null word.
  EXPECT_FALSE(TestOfficerBit(nullptr, 0, 0));
  SetOfficerBit(nullptr, 0, 0, true);
  EXPECT_EQ(GetOfficerBitWord(nullptr, 0, 0), nullptr);
  ScopedBattleData battle;
  BattleDataBlock* block = GetBattleDataBlock();
  // The sets are cleared by hand so that the checks below see only the bits this test sets.
  for (auto& set : block->officerBits) {
    for (uint32_t& word : set) word = 0;
  }
  SetOfficerBit(block, 1, 0, true);
  // 2359 is the last row: 2359 = 73 * 32 + 23, so it is bit 23 of word 73.
  SetOfficerBit(block, 1, 2359, true);
  SetOfficerBit(block, 3, 33, true);
  EXPECT_TRUE(TestOfficerBit(block, 1, 0));
  EXPECT_TRUE(TestOfficerBit(block, 1, 2359));
  EXPECT_FALSE(TestOfficerBit(block, 0, 0)) << "another set";
  EXPECT_FALSE(TestOfficerBit(block, 1, 1));
  EXPECT_EQ(block->officerBits[3][1], 2u) << "row 33 is bit 1 of word 1";
  EXPECT_EQ(GetOfficerBitWord(block, 3, 33), &block->officerBits[3][1]);
  // Row 2360 would be bit 24 of word 73, which still lies inside the storage. The row itself has
  // to be checked, since a bound on the word index would let it through.
  struct Outside {
    int32_t set;
    int32_t row;
  } outsiders[] = {{-1, 0}, {4, 0}, {0, -1}, {0, 2360}};
  for (const auto& [set, row] : outsiders) {
    SetOfficerBit(block, set, row, true);
    EXPECT_FALSE(TestOfficerBit(block, set, row)) << set << " " << row;
    EXPECT_EQ(GetOfficerBitWord(block, set, row), nullptr) << set << " " << row;
  }
  for (int32_t set = 0; set < kOfficerBitSets; ++set) {
    uint32_t lastWord = block->officerBits[set][kOfficerBitWords - 1];
    // The mask removes bit 23, the one for row 2359, so any other bit left in the last word means
    // that a refused row was written.
    EXPECT_EQ(lastWord & ~(1u << (2359 % 32)), 0u) << "no write past row 2359 in set " << set;
  }
  SetOfficerBit(block, 1, 2359, false);
  EXPECT_FALSE(TestOfficerBit(block, 1, 2359));
  // A map flag number is used as the row of its set: 40 is bit 8 of word 1, the same word that
  // already holds row 33.
  SetMapFlag(block, 40, true);
  EXPECT_TRUE(TestMapFlag(block, 40));
  EXPECT_TRUE(TestOfficerBit(block, kMapFlagBitSet, 40)) << "the map flags are the fourth set";
  EXPECT_FALSE(TestOfficerBit(block, 2, 40));
  SetMapFlag(block, -8, true);
  EXPECT_FALSE(TestMapFlag(block, -8)) << "a negative bit number is refused";
  SetMapFlag(block, 40, false);
  EXPECT_FALSE(TestMapFlag(block, 40));
}

// The unit reads by index: the previous strength (0.0 outside the table)
// and the side factor, which is its side's first speed factor only for a
// unit on side 0 or 1.
TEST(UnitIndexReadsTest, PreviousStrengthAndSideFactorByIndex) {
  // Without a battle the answers are neutral: no strength, and a factor of 1.0 that changes
  // nothing when multiplied in.
  EXPECT_FLOAT_EQ(GetUnitPreviousStrength(3), 0.0f) << "no battle";
  EXPECT_FLOAT_EQ(GetUnitSideFactor(3), 1.0f) << "no battle";
  ScopedBattleData battle;
  // The factors differ from each other and from the 1.0 fallback, so each result shows which side
  // was read.
  GetSideRecord(0)->speedFactor = 0.5f;
  GetSideRecord(1)->speedFactor = 2.0f;
  GetUnitRecord(3)->previousStrength = 12.0f;
  EXPECT_FLOAT_EQ(GetUnitPreviousStrength(3), 12.0f);
  struct Case {
    int32_t unit;
    int32_t side;
    float factor;
  };
  // Side 2 stands for no side and -1 is no index at all, so both units fall back to 1.0 although
  // the units themselves exist.
  const Case cases[] = {{149, 0, 0.5f}, {4, 1, 2.0f}, {5, 2, 1.0f}, {6, -1, 1.0f}};
  for (const Case& c : cases) {
    GetUnitRecord(c.unit)->side = c.side;
    EXPECT_FLOAT_EQ(GetUnitSideFactor(c.unit), c.factor) << "unit " << c.unit << " side " << c.side;
  }
  for (const int32_t outside : {150, -1, 1000}) {
    EXPECT_FLOAT_EQ(GetUnitPreviousStrength(outside), 0.0f) << outside;
    EXPECT_FLOAT_EQ(GetUnitSideFactor(outside), 1.0f) << outside;
  }
}

// ---------------------------------------------------------------- tallies

TEST(TallyOfCurrentTest, ReadsTheCounterOfAnIndexInsideTheTallies) {
  struct Case {
    int32_t index;
    int32_t currentIndex;
    int32_t value;
  };
  // Each counter holds 100 plus its index, so 128 can only come from counter 28, the last one. An
  // index outside gives the value 0, which a real counter may hold too; the -1 from
  // GetTallyCurrentIndex tells the two apart.
  const Case cases[] = {{0, 0, 100}, {28, 28, 128}, {29, -1, 0}, {-1, -1, 0}, {1000, -1, 0}};
  for (const Case& c : cases) {
    BattleTallies tallies{};
    for (int32_t i = 0; i < kBattleTallyCounters; ++i) tallies.counters[i] = 100 + i;
    tallies.id = c.index;
    EXPECT_EQ(GetTallyCurrentIndex(&tallies), c.currentIndex) << c.index;
    EXPECT_EQ(GetTallyOfCurrent(&tallies), c.value) << c.index;
  }
  EXPECT_EQ(GetTallyCurrentIndex(nullptr), -1);
  EXPECT_EQ(GetTallyOfCurrent(nullptr), 0);
}

// Only the counter the index word names moves, and never past 999; an
// index outside 0..28 (29 included) changes nothing.
TEST(TallyOfCurrentTest, IncrementCountsTheCurrentTallyUpToItsCap) {
  struct Case {
    int32_t index;
    int32_t before;
    bool counted;
    int32_t after;
  };
  // 998 still counts and reaches 999, the cap. At 999 the call answers false, and a counter
  // already at 1200 is left there and not lowered to the cap.
  const Case cases[] = {{0, 5, true, 6},       {28, 998, true, 999}, {3, 999, false, 999},
                        {4, 1200, false, 1200}, {29, 5, false, 5},    {-1, 5, false, 5}};
  for (const Case& c : cases) {
    BattleTallies tallies{};
    for (int32_t& counter : tallies.counters) counter = c.before;
    tallies.id = c.index;
    EXPECT_EQ(IncrementTallyOfCurrent(&tallies), c.counted) << c.index;
    // All counters are compared, so an increment that landed on a neighbour would be found as
    // well.
    for (int32_t i = 0; i < kBattleTallyCounters; ++i) {
      EXPECT_EQ(tallies.counters[i], i == c.index ? c.after : c.before) << c.index << " counter " << i;
    }
  }
  EXPECT_FALSE(IncrementTallyOfCurrent(nullptr));
}

// ----------------------------------------------------------- extra armies

TEST(ExtraArmyValueTest, ReadsTheFourthWordOfArmies242To249Only) {
  TargetWorkRecordA table[kExtraArmies];
  for (int32_t i = 0; i < kExtraArmies; ++i) {
    // Army 242 + i reads record i, whose unit is set to 10 + i, so 249 gives 17.
    InitTargetWorkRecordA(&table[i]);
    table[i].unit = 10 + i;
  }
  // Record 3 belongs to army 245. Initialising it again leaves -1 in the unit, so that army is
  // inside the range and still answers -1.
  InitTargetWorkRecordA(&table[3]);
  struct Case {
    int32_t army;
    int32_t value;
  };
  // Subtracting 242 from INT32_MIN does not fit in a signed 32-bit word, so the range has to be
  // decided without relying on that difference.
  const Case cases[] = {{242, 10}, {249, 17}, {245, -1}, {241, -1}, {250, -1}, {-1, -1}, {INT32_MIN, -1},
                        {INT32_MIN + 242, -1}, {INT32_MAX, -1}};
  for (const Case& c : cases) EXPECT_EQ(GetExtraArmyValue(table, c.army), c.value) << c.army;
  EXPECT_EQ(GetExtraArmyValue(nullptr, 242), -1);
}

// ----------------------------------------------------- garrison armies

TEST(BaseIndexFromArmyTest, GarrisonArmiesOfBothSidesNameTheirBase) {
  struct Case {
    int32_t army;
    int32_t base;
  };
  // Two runs of twenty armies map to the same bases: 142 to 161 give 0 to 19, and 162 to 181 give
  // 0 to 19 again, so 161 is base 19 and 162 is base 0. Any other army gives 20, the first index
  // past the base table. The extreme values check that subtracting the start of a run does not
  // wrap into it.
  const Case cases[] = {{141, 20}, {142, 0}, {161, 19}, {162, 0}, {181, 19}, {182, 20}, {0, 20}, {-1, 20},
                        {kBattleNoArmy, 20}, {INT32_MIN, 20}, {INT32_MIN + 142, 20}, {INT32_MAX, 20}};
  for (const Case& c : cases) EXPECT_EQ(BaseIndexFromArmy(c.army), c.base) << c.army;
}

TEST(BaseReferenceTest, ClearsOnlyAReferenceToTheGoneBase) {
  struct Case {
    int32_t reference;
    int32_t gone;
    int32_t after;
  };
  // Base 0 is a real base, so a matching 0 is cleared like any other; a reference to another base
  // keeps its value.
  const Case cases[] = {{4, 4, kBattleNoBase}, {4, 5, 4}, {kBattleNoBase, kBattleNoBase, kBattleNoBase}, {0, 0, kBattleNoBase}};
  for (const Case& c : cases) {
    int32_t reference = c.reference;
    // The gone base is handed over as a pointer to its words and only the first, its index, is
    // compared. The 99 behind it matches none of the references.
    const int32_t base[2] = {c.gone, 99};
    ClearBaseRefIfMatches(&reference, base);
    EXPECT_EQ(reference, c.after) << c.reference << " / " << c.gone;
  }
  // With both pointers null the call must return before it reads either.
  ClearBaseRefIfMatches(nullptr, nullptr);
}

}  // namespace
