/*
 * Exercises the block that describes a battle before it starts: two sides with their slots, and a
 * parameter area with four groups. Tests write through the bounded setters or straight into the
 * slots, then read back through getters, searches and derived values such as odds and share. A
 * reset gives the header and parameters their defaults but leaves slots zero, so tests that search
 * or count first turn a side into free slots. The last fixture runs on the block inside the game
 * state, where slots are resolved through the officer map and the realm player's record.
 */
#include "game/data/state/battle_setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/slot_setting_hook.h"
#include "game/data/state/state_services.h"
#include "tests/game/data/state/game_state_arena_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

class BattleSetupTest : public ::testing::Test {
 protected:
  // Each test gets its own heap block, reset once here, so block contents do not pass from test to
  // test. The setup flag lies outside the block and is shared.
  void SetUp() override { ResetBattleSetup(B()); }
  BattleSetup* B() { return block_.get(); }

  // Side s filled with free slots whose two values are 0, so that a test
  // sets only what it looks at.
  void FreeSide(int32_t s) {
    InitFreeBattleSetup(s, B());
    for (int32_t i = 0; i < kBattleSideSlots; ++i) {
      SetSlotFirstValue(B(), s, i, 0);
      SetSlotSecondValue(B(), s, i, 0);
    }
  }

  std::unique_ptr<BattleSetup> block_ = std::make_unique<BattleSetup>();
};

// ------------------------------------------------------------ initial state

TEST_F(BattleSetupTest, SidePairDefaultsLeaveTheSlotsZero) {
  // After a reset most ids are -1 while values and flags are 0. The slots stay all zero, and a
  // zero officer word is the valid id 0, so a reset side is not yet a side of free slots.
  for (int32_t s = 0; s < kBattleSides; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(GetSideValue(B(), s), 0);
    EXPECT_EQ(GetSideFirstId(B(), s), -1);
    EXPECT_EQ(GetSideOfficer(B(), s), -1);
    EXPECT_EQ(GetSideNameId(B(), s), -1);
    EXPECT_EQ(GetSideColour(B(), s, 1), -1);
    EXPECT_EQ(GetSideFlag(B(), s), 0);
    EXPECT_EQ(GetSideIdPair(B(), s, 2, true), -1);
    const auto* slots = reinterpret_cast<const uint8_t*>(B()->sides[s].slots);
    for (uint32_t i = 0; i < sizeof B()->sides[s].slots; ++i) ASSERT_EQ(slots[i], 0) << i;
  }
  EXPECT_EQ(B()->extraMark0, 255);
  EXPECT_EQ(B()->extraMark1, 255);
  // 99 names no side; the getter answers 0 instead of reading past the sides.
  EXPECT_EQ(GetSideExtraByte(B(), 99), 0);
  const BattleSetupParams& p = B()->params;
  for (int32_t g = 0; g < 4; ++g) {
    // Within a group the eighth value, index 7, starts at 0 and the other eight at -1.
    for (int32_t v = 0; v < 9; ++v) EXPECT_EQ(p.groups[g][v], v == 7 ? 0 : -1) << g << v;
  }
  EXPECT_EQ(GetSetupParamPairA(B(), 1), 0);
  EXPECT_EQ(GetSetupParamFirstWord(B()), -1);
  EXPECT_EQ(GetSetupParamThirdWord(B()), -1);
  EXPECT_EQ(GetSetupParamWord(B(), 19), -1);
  EXPECT_EQ(GetSetupParamByte(B(), 1), -1);
  // The type byte is unsigned, so its unset value reads as 255 and not as -1.
  EXPECT_EQ(GetBattleType(B()), 255);
  EXPECT_EQ(GetSetupParamByteA(B()), -1);
  EXPECT_EQ(GetSetupParamByteB(B()), -1);
  EXPECT_EQ(GetSetupParamByteC(B()), 0);
}

TEST_F(BattleSetupTest, FreeSlotsTakeTheirDefaults) {
  InitFreeBattleSetup(1, B());
  // Compared byte by byte, so this pins the slot's layout as well as its defaults. The position
  // key is the single byte 250, and a free slot's officer is -1, which no lookup accepts.
  const uint8_t expected[28] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0,  // officer, values
                                0xFF, 0xFF, 0xFF, 0xFF,                    // four bytes
                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,        // id, value
                                0xFF, 0xFF, 0, 250, 0, 0,                  // id, byte, key, flags
                                0xFF, 0xFF, 0xFF, 0};                      // kind, two bytes
  for (int32_t i = 0; i < kBattleSideSlots; ++i) {
    EXPECT_EQ(std::memcmp(&B()->sides[1].slots[i], expected, sizeof expected), 0) << i;
  }
  // A free slot's key would be 250, so 0 shows that side 0 still has its reset contents.
  EXPECT_EQ(B()->sides[0].slots[0].positionKey, 0);  // the other side untouched
  InitFreeBattleSetup(2, B());                       // no such side: nothing
}

TEST_F(BattleSetupTest, ResetAndRestoreClearTheFlagAndCopyTheBlock) {
  auto source = std::make_unique<BattleSetup>();
  // This reset clears the shared flag as well, which is why the flag is raised only after it.
  ResetBattleSetup(source.get());
  // Makes the target differ from the source in its slots too, so the comparison below passes only
  // if the whole block is copied.
  FreeSide(0);
  SetSideValue(source.get(), 1, 1234);
  SetBattleType(source.get(), 7);
  SetBattleSetupFlag(1);
  SetSideValue(B(), 0, 99);
  RestoreBattleSetup(B(), source.get());
  EXPECT_EQ(GetBattleSetupFlag(), 0);
  EXPECT_EQ(std::memcmp(B(), source.get(), sizeof *B()), 0);

  SetBattleSetupFlag(1);
  ResetBattleSetup(B());
  EXPECT_EQ(GetBattleSetupFlag(), 0);
  EXPECT_EQ(GetSideValue(B(), 1), 0);
  EXPECT_EQ(GetBattleType(B()), 255);
}

// -------------------------------------------------------- bounded setters

TEST_F(BattleSetupTest, HeaderAndParameterSettersKeepOnlyAcceptedValues) {
  // Setter and getter are plain function pointers. Functions with extra arguments are wrapped in
  // captureless lambdas that fix the side or index; the others are named directly.
  struct Case {
    const char* what;
    void (*set)(BattleSetup*, int32_t);
    int32_t (*get)(const BattleSetup*);
    int32_t value;
    int32_t expected;
  };
  // Most rows stand on either side of a limit: officer 2102 is stored, while 2103 is dropped and
  // the default -1 remains. For the small byte and the first word small negative values pass, so
  // -3 and -9 come back unchanged. Side 2, word 20 and pair B 2 test the index instead of the
  // value: the write is ignored and the getter returns its fallback.
  const Case cases[] = {
      {"side officer 2102", [](BattleSetup* b, int32_t v) { SetSideOfficer(b, 1, v); },
       [](const BattleSetup* b) { return GetSideOfficer(b, 1); }, 2102, 2102},
      {"side officer 2103", [](BattleSetup* b, int32_t v) { SetSideOfficer(b, 1, v); },
       [](const BattleSetup* b) { return GetSideOfficer(b, 1); }, 2103, -1},
      {"name id 57", [](BattleSetup* b, int32_t v) { SetSideNameId(b, 0, v); },
       [](const BattleSetup* b) { return GetSideNameId(b, 0); }, 57, 57},
      {"name id 58", [](BattleSetup* b, int32_t v) { SetSideNameId(b, 0, v); },
       [](const BattleSetup* b) { return GetSideNameId(b, 0); }, 58, -1},
      {"colour 12", [](BattleSetup* b, int32_t v) { SetSideColour(b, 0, 1, v); },
       [](const BattleSetup* b) { return GetSideColour(b, 0, 1); }, 12, 12},
      {"colour 13", [](BattleSetup* b, int32_t v) { SetSideColour(b, 0, 1, v); },
       [](const BattleSetup* b) { return GetSideColour(b, 0, 1); }, 13, -1},
      {"small byte 126", [](BattleSetup* b, int32_t v) { SetSideSmallByte(b, 0, v); },
       [](const BattleSetup* b) { return GetSideSmallByte(b, 0); }, 126, 126},
      {"small byte 127", [](BattleSetup* b, int32_t v) { SetSideSmallByte(b, 0, v); },
       [](const BattleSetup* b) { return GetSideSmallByte(b, 0); }, 127, 0},
      {"small byte -3", [](BattleSetup* b, int32_t v) { SetSideSmallByte(b, 0, v); },
       [](const BattleSetup* b) { return GetSideSmallByte(b, 0); }, -3, -3},
      {"side 2 value", [](BattleSetup* b, int32_t v) { SetSideValue(b, 2, v); },
       [](const BattleSetup* b) { return GetSideValue(b, 2); }, 5, 0},
      {"first word 255", SetSetupParamFirstWord, GetSetupParamFirstWord, 255, 255},
      {"first word 256", SetSetupParamFirstWord, GetSetupParamFirstWord, 256, -1},
      {"first word -9", SetSetupParamFirstWord, GetSetupParamFirstWord, -9, -9},
      {"second word 179", SetSetupParamSecondWord, GetSetupParamSecondWord, 179, 179},
      {"second word 180", SetSetupParamSecondWord, GetSetupParamSecondWord, 180, -1},
      {"byte C 255", SetSetupParamByteC, GetSetupParamByteC, 255, 255},
      {"byte C 256", SetSetupParamByteC, GetSetupParamByteC, 256, 0},
      {"word 20", [](BattleSetup* b, int32_t v) { SetSetupParamWord(b, 20, static_cast<int16_t>(v)); },
       [](const BattleSetup* b) { return GetSetupParamWord(b, 20); }, 3, -1},
      {"pair B 2", [](BattleSetup* b, int32_t v) { SetSetupParamPairB(b, 2, v); },
       [](const BattleSetup* b) { return GetSetupParamPairB(b, 2); }, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A refused value leaves what was there, so without this reset a row could read the value
    // stored by the row before it.
    ResetBattleSetup(B());
    c.set(B(), c.value);
    EXPECT_EQ(c.get(B()), c.expected);
  }
  SetSideFlag(B(), 1);
  EXPECT_EQ(GetSideFlag(B(), 1), 1);
  EXPECT_EQ(GetSideFlag(B(), 2), 0);
  SetSideIdPair(B(), 0, 1, true, 44);
  // The boolean picks one of two ids kept under the same index; setting one leaves the other at
  // -1.
  EXPECT_EQ(GetSideIdPair(B(), 0, 1, true), 44);
  EXPECT_EQ(GetSideIdPair(B(), 0, 1, false), -1);
  // Four groups exist, 0 to 3. Index 4 gives null, so callers have to check the pointer before
  // using it.
  EXPECT_EQ(GetSetupParamGroup(B(), 4), nullptr);
  EXPECT_EQ(GetSetupParamGroup(B(), 3), B()->params.groups[3]);
}

// ------------------------------------------------- parameter groups

// Stands in for battle data's checked copy: records what it was given and
// copies the nine values as they are.
struct SlotCopyLog {
  int32_t calls = 0;
  const int32_t* source = nullptr;
  int32_t* destination = nullptr;
};
// Global because the copy hook is a plain function pointer and has no object to record into.
SlotCopyLog g_slotCopyLog;

bool RecordSlotCopy(const int32_t* source, int32_t* destination) {
  ++g_slotCopyLog.calls;
  g_slotCopyLog.source = source;
  g_slotCopyLog.destination = destination;
  // Copies kSlotSettingValues entries without looking at them; source and destination must both
  // have that much room.
  std::memcpy(destination, source, kSlotSettingValues * sizeof(int32_t));
  return true;
}

class BattleParamGroupTest : public BattleSetupTest {
 protected:
  void SetUp() override {
    BattleSetupTest::SetUp();
    // The base SetUp resets only the battle block; the log is global and would otherwise carry
    // calls over from an earlier test.
    g_slotCopyLog = {};
    services_->slotSettingCopy = RecordSlotCopy;
  }
  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

TEST_F(BattleParamGroupTest, CopiesIntoTheNamedGroupOnly) {
  const int32_t source[kSlotSettingValues] = {12, 1, 2102, 4, 5, 6, 7, 8, 9};
  struct Case {
    int32_t group;
    bool copied;
  };
  const Case cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {-1, false}, {4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    ResetBattleSetup(B());
    g_slotCopyLog = {};
    // A copy of the reset block with only the named group changed. Comparing whole blocks
    // afterwards finds a write one value too far as well as a missing one.
    auto expected = std::make_unique<BattleSetup>(*B());
    if (c.copied) std::memcpy(expected->params.groups[c.group], source, sizeof source);

    EXPECT_EQ(SetBattleParamGroup(c.group, B(), source), c.copied);
    // A group of -1 or 4 is turned away before the hook is called, so the hook never sees an
    // address outside the four groups.
    EXPECT_EQ(g_slotCopyLog.calls, c.copied ? 1 : 0);
    if (c.copied) {
      EXPECT_EQ(g_slotCopyLog.source, source);
      EXPECT_EQ(g_slotCopyLog.destination, B()->params.groups[c.group]);
    }
    // Nothing outside the group moves: not the neighbouring groups, not
    // the pairs after group 3.
    EXPECT_EQ(std::memcmp(B(), expected.get(), sizeof *B()), 0);
  }
}

TEST_F(BattleParamGroupTest, FailsWithoutACopyOrAPointer) {
  const int32_t source[kSlotSettingValues] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  struct Case {
    const char* what;
    bool hook;
    bool block;
    bool source;
  };
  const Case cases[] = {
      {"no copy installed", false, true, true},
      {"no block", true, false, true},
      {"no source", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetBattleSetup(B());
    g_slotCopyLog = {};
    // Each row removes one of the three things the copy needs, and any one missing is enough for a
    // refusal before the hook is reached.
    services_->slotSettingCopy = c.hook ? RecordSlotCopy : nullptr;
    // Group 1 is valid in every row, so the unchanged block and the false result come from the
    // missing part and not from the index.
    const auto before = std::make_unique<BattleSetup>(*B());
    EXPECT_FALSE(SetBattleParamGroup(1, c.block ? B() : nullptr, c.source ? source : nullptr));
    EXPECT_EQ(g_slotCopyLog.calls, 0);
    EXPECT_EQ(std::memcmp(B(), before.get(), sizeof *B()), 0);
  }
}

// -------------------------------------------------------------- searches

TEST_F(BattleSetupTest, FindOfficerSlotPrefersSide1) {
  // Free slots hold officer -1. On slots that were only reset, the zero words would match the
  // search for officer 0 in the table below.
  FreeSide(0);
  FreeSide(1);
  SetSlotOfficer(B(), 0, 3, 42);
  SetSlotOfficer(B(), 1, 5, 42);
  SetSlotOfficer(B(), 0, 7, 2102);
  struct Case {
    int32_t officer;
    bool found;
    int32_t side;
    int32_t slot;
  };
  // Officer 42 sits in both sides, and side 1 slot 5 wins over side 0 slot 3. The 9s are the
  // starting values of side and slot: a failed search must leave the outputs alone.
  const Case cases[] = {
      {42, true, 1, 5}, {2102, true, 0, 7}, {2103, false, 9, 9}, {-1, false, 9, 9}, {0, false, 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.officer);
    int32_t side = 9;
    int32_t slot = 9;
    EXPECT_EQ(BattleSetup::FindOfficerSlot(c.officer, B(), &side, &slot), c.found);
    EXPECT_EQ(side, c.side);
    EXPECT_EQ(slot, c.slot);
  }
  // 2,103 is refused even when a slot holds it.
  SetSlotOfficer(B(), 0, 0, 2103);
  EXPECT_FALSE(BattleSetup::FindOfficerSlot(2103, B(), nullptr, nullptr));
  EXPECT_FALSE(BattleSetup::FindOfficerSlot(42, nullptr, nullptr, nullptr));
}

TEST_F(BattleSetupTest, KeysKindsAndCommanders) {
  FreeSide(0);
  FreeSide(1);
  SetSlotPositionKey(B(), 1, 2, 17);
  SetSlotKind(B(), 1, 2, 3);
  SetSlotPositionKey(B(), 0, 19, 17);
  SetSlotKind(B(), 0, 19, 1);
  // Starts as true so that the false checked below must have been written by the call.
  bool kind3 = true;
  EXPECT_TRUE(FindSetupOfficer(17, B(), &kind3));
  // Key 17 is in side 0 slot 19 with kind 1 and in side 1 slot 2 with kind 3. The whole of side 0
  // is searched first, so the reported kind is 1.
  EXPECT_FALSE(kind3);  // side 0's slot 19 comes first
  EXPECT_FALSE(FindSetupOfficer(18, B(), &kind3));

  EXPECT_EQ(GetSideCommander(0, B()), -1);
  SetSlotOfficer(B(), 0, 4, 300);
  // Flag 0x2 marks a commander. Slots 4 and 6 both carry it, and the lower slot decides, so the
  // side's commander is officer 300.
  SetSlotFlags(B(), 0, 4, 0x2);
  SetSlotOfficer(B(), 0, 6, 301);
  SetSlotFlags(B(), 0, 6, 0x2);
  EXPECT_EQ(GetSideCommander(0, B()), 300);
  EXPECT_TRUE(IsSlotCommander(0, 4, B()));
  EXPECT_FALSE(IsSlotCommander(0, 5, B()));

  // The answer comes from the slot's kind and not from the side it is stored in: kind 1 gives 0,
  // kind 2 gives 1 and kind 3 gives -1.
  EXPECT_EQ(GetSlotSide(0, 19, B()), 0);
  SetSlotKind(B(), 0, 4, 2);
  EXPECT_EQ(GetSlotSide(0, 4, B()), 1);
  EXPECT_EQ(GetSlotSide(1, 2, B()), -1);
  EXPECT_TRUE(IsSlotKindOneOrTwo(0, 4, B()));
  EXPECT_FALSE(IsSlotKindOneOrTwo(1, 2, B()));

  // Selector 1: side 0's first kind-2 slot is slot 4, the commander.
  EXPECT_TRUE(IsCommanderInKindSlot(1, B()));
  // Selector 0: slot 19 holds no officer.
  EXPECT_FALSE(IsCommanderInKindSlot(0, B()));
  EXPECT_FALSE(IsCommanderInKindSlot(2, B()));

  EXPECT_TRUE(IsSlotPlain(0, 0, B()));
  // Bit 3 does not stop a slot from being plain, but bit 2 does, so the test for plain looks at
  // particular bits and not at the whole byte.
  SetSlotConditionBit(B(), 0, 0, 3);
  EXPECT_TRUE(IsSlotPlain(0, 0, B()));
  SetSlotConditionBit(B(), 0, 0, 2);
  EXPECT_FALSE(IsSlotPlain(0, 0, B()));
  EXPECT_TRUE(TestSlotConditionBit(B(), 0, 0, 2));
  // The bit is set first so that the check after the clear cannot pass on a bit that was never
  // there.
  SetSlotConditionBit(B(), 0, 0, 0);
  ClearSlotConditionBit0(B(), 0, 0);
  EXPECT_FALSE(TestSlotConditionBit(B(), 0, 0, 0));
  // Slots run from 0 to 19; slot 20 is refused and is therefore not plain.
  EXPECT_FALSE(IsSlotPlain(0, 20, B()));
}

TEST_F(BattleSetupTest, CountUnitOfficersCountsEightSlotsOfOneUnit) {
  // Two units of eight slots in one flat array, so unit u starts at slot 8 * u.
  BattleSlot units[16];
  for (BattleSlot& s : units) s.officer = -1;
  units[0].officer = 0;
  units[7].officer = 2102;
  units[8].officer = 2103;
  units[9].officer = 5;
  // Unit 0 has officers 0 and 2102, the lowest and highest valid ids, in its first and last slot.
  // Unit 1 counts 1: slot 9 holds officer 5, while 2103 in slot 8 is no officer id.
  EXPECT_EQ(CountUnitOfficers(0, units, 2), 2);
  EXPECT_EQ(CountUnitOfficers(1, units, 2), 1);
  EXPECT_EQ(CountUnitOfficers(2, units, 2), 0);
  EXPECT_EQ(CountUnitOfficers(-1, units, 2), 0);
  EXPECT_EQ(CountUnitOfficers(0, nullptr, 2), 0);
}

// ---------------------------------------------------------- battle types

TEST_F(BattleSetupTest, TypePredicatesFollowTheTypeByte) {
  // One bit per predicate, so a single comparison shows both a predicate that is missing and one
  // that answers true when it should not.
  constexpr uint32_t P0 = 1, P1 = 2, P2 = 4, P3 = 8, T10 = 16, T11 = 32, T12 = 64, ODD = 128,
                     EVEN = 256, BELOW12 = 512, NONE = 0;
  struct Case {
    uint8_t type;
    uint32_t expected;
  };
  // Each pair covers two neighbouring types, 2 and 3 for pair 0 up to 8 and 9 for pair 3. Type 11
  // breaks the arithmetic: it counts as even and not as odd. Type 12 is neither odd nor even, and
  // 13 and 255 match no predicate.
  const Case cases[] = {
      {0, EVEN | BELOW12},       {1, ODD | BELOW12},        {2, P0 | EVEN | BELOW12},
      {3, P0 | ODD | BELOW12},   {4, P1 | EVEN | BELOW12},  {5, P1 | ODD | BELOW12},
      {6, P2 | EVEN | BELOW12},  {7, P2 | ODD | BELOW12},   {8, P3 | EVEN | BELOW12},
      {9, P3 | ODD | BELOW12},   {10, T10 | EVEN | BELOW12}, {11, T11 | EVEN | BELOW12},
      {12, T12},                 {13, 0},                   {255, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    SetBattleType(B(), c.type);
    const uint32_t got = (IsBattleTypePair0(B()) ? P0 : NONE) | (IsBattleTypePair1(B()) ? P1 : NONE) |
                         (IsBattleTypePair2(B()) ? P2 : NONE) | (IsBattleTypePair3(B()) ? P3 : NONE) |
                         (IsBattleType10(B()) ? T10 : NONE) | (IsBattleType11(B()) ? T11 : NONE) |
                         (IsBattleType12(B()) ? T12 : NONE) | (IsBattleTypeOdd(B()) ? ODD : NONE) |
                         (IsBattleTypeEven(B()) ? EVEN : NONE) | (IsBattleTypeBelow12(B()) ? BELOW12 : NONE);
    EXPECT_EQ(got, c.expected);
  }
  EXPECT_FALSE(IsBattleTypeEven(nullptr));
  EXPECT_FALSE(IsBattleTypeBelow12(nullptr));
}

// -------------------------------------------------------- derived values

TEST_F(BattleSetupTest, FindSideSlotReadsTheFirstSlotOfItsKindOnSideZero) {
  FreeSide(0);
  FreeSide(1);
  for (BattleSlot& slot : B()->sides[0].slots) slot.kind = -1;
  // This slot would satisfy selector 0 if side 1 were searched: kind 1 with flag 0x2.
  B()->sides[1].slots[0].kind = 1;
  B()->sides[1].slots[0].flags = 0x2;
  EXPECT_FALSE(FindSideSlot(0, B())) << "side 1's slots are not searched";
  // The first kind 1 slot lacks flag 0x2 and the later slot 7 has it. The search stops at slot 3
  // and does not go on to a better one.
  B()->sides[0].slots[3].kind = 1;
  B()->sides[0].slots[3].flags = 0x1;
  B()->sides[0].slots[7].kind = 1;
  B()->sides[0].slots[7].flags = 0x2;
  EXPECT_FALSE(FindSideSlot(0, B())) << "only the first slot of the kind counts";
  B()->sides[0].slots[5].kind = 2;
  // 0x3 has 0x1 set beside 0x2, so the flag is tested as a bit and not by equality. Selector 1
  // looks for kind 2.
  B()->sides[0].slots[5].flags = 0x3;
  EXPECT_TRUE(FindSideSlot(1, B()));
  EXPECT_FALSE(FindSideSlot(2, B()));
  EXPECT_FALSE(FindSideSlot(-1, B()));
  EXPECT_FALSE(FindSideSlot(1, nullptr));
}

TEST_F(BattleSetupTest, OddsWeighSide1AgainstSide0) {
  struct Case {
    const char* what;
    int32_t a, b;
    int32_t c, d;  // officers in side 0 and side 1
    int32_t expected;
  };
  // The result grows with side 1's strength: equal sides give 1, a far stronger side 0 gives 0,
  // and an empty side 0 against one officer gives the cap of 30.
  const Case cases[] = {
      {"both empty", 0, 0, 0, 0, 0},
      {"side 0 empty, side 1 one officer: capped", 0, 0, 0, 1, 30},
      {"even sides", 1000, 1000, 1, 1, 1},
      {"side 0 strong", 100000, 0, 5, 1, 0},
      {"side 1 three times", 0, 0, 1, 12, 15},
      // 2a wraps to 0 while a is not 0: no division by zero.
      {"side value 2^31", INT32_MIN, 1, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Also removes the officers of the row before, which may have filled more slots than this one
    // does.
    FreeSide(0);
    FreeSide(1);
    SetSideValue(B(), 0, c.a);
    SetSideValue(B(), 1, c.b);
    for (int32_t i = 0; i < c.c; ++i) SetSlotOfficer(B(), 0, i, static_cast<int16_t>(i));
    // Side 1's ids start at 100, so 12 officers take 100 to 111. They stay within the valid ids
    // and never repeat one of side 0's.
    for (int32_t i = 0; i < c.d; ++i) SetSlotOfficer(B(), 1, i, static_cast<int16_t>(100 + i));
    EXPECT_EQ(GetBattleOdds(B()), c.expected);
  }
  // Words that are not officer ids do not count.
  FreeSide(0);
  FreeSide(1);
  SetSideValue(B(), 0, 0);
  SetSideValue(B(), 1, 0);
  SetSlotOfficer(B(), 1, 0, 2103);
  // One valid officer in this place gives 30 in the table above, so 0 shows that 2103 was left out
  // of the count.
  EXPECT_EQ(GetBattleOdds(B()), 0);
  EXPECT_EQ(GetBattleOdds(nullptr), 0);
}

TEST_F(BattleSetupTest, SideShareIsTheUnmatchedPartOfTheFirstValues) {
  struct Case {
    const char* what;
    int16_t first[3];
    int16_t second[3];
    int32_t expected;
  };
  // The result is a whole percentage. For two thirds, the first values sum to 150 and the second
  // to 50, and 100 * (150 - 50) / 150 is cut down to 66. Results stay within 0 to 100: matching 30
  // against 10 gives 0, and a second value of -30 gives 100. With no first values there is nothing
  // to divide by and the answer is 0.
  const Case cases[] = {
      {"no first values", {0, 0, 0}, {5, 5, 5}, 0},
      {"two thirds", {100, 50, 0}, {20, 30, 0}, 66},
      {"all matched", {10, 10, 10}, {10, 10, 10}, 0},
      {"more matched than held", {10, 0, 0}, {30, 0, 0}, 0},
      {"negative second", {10, 0, 0}, {-30, 0, 0}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeSide(1);
    for (int32_t i = 0; i < 3; ++i) {
      // Uses slots 17, 18 and 19, the end of the side, so a sum that stopped early would miss
      // them. The other slots hold 0 from FreeSide.
      SetSlotFirstValue(B(), 1, 17 + i, c.first[i]);
      SetSlotSecondValue(B(), 1, 17 + i, c.second[i]);
    }
    EXPECT_EQ(GetSideShare(1, B()), c.expected);
  }
  EXPECT_EQ(GetSideShare(2, B()), 0);
}

// ------------------------------------------ through the game-state root

class BattleSetupStateTest : public GameStateArenaTest {
 protected:
  void SetUp() override {
    // A fatal failure inside the base SetUp returns only from that function. The wrapper stops
    // here as well, so InitGameState does not run on an arena that failed to set up.
    ASSERT_NO_FATAL_FAILURE(GameStateArenaTest::SetUp());
    ASSERT_TRUE(InitGameState());
  }
};

TEST_F(BattleSetupStateTest, SlotCharacterGoesThroughTheOfficerMap) {
  BattleSetup* b = GetBattleSetup();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetBattleType(b), 255);
  InitFreeBattleSetup(0, b);
  // The map belongs to the game state and not to the setup block: the slot stores an officer id,
  // and the character is looked up from it at each call.
  SetRootOfficerCharacter(5, 2359);
  SetRootOfficerCharacter(6, 100);
  SetRootOfficerCharacter(7, -1);
  struct Case {
    int16_t officer;
    int32_t expected;
  };
  // Officer 7 is a valid id mapped to -1, while -1 and 2103 are not valid ids at all. The caller
  // gets -1 in either case and cannot tell them apart.
  const Case cases[] = {{5, 2359}, {6, 100}, {7, -1}, {-1, -1}, {2103, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.officer);
    SetSlotOfficer(b, 0, 2, c.officer);
    EXPECT_EQ(GetSlotCharacter(0, 2, b), c.expected);
  }
  EXPECT_EQ(GetSlotCharacter(0, 20, b), -1);
}

TEST_F(BattleSetupStateTest, PlayerInKindSlotComparesWithTheRealmPlayer) {
  BattleSetup* b = GetBattleSetup();
  ASSERT_NE(b, nullptr);
  InitFreeBattleSetup(0, b);
  SetSlotKind(b, 0, 3, 1);
  SetSlotOfficer(b, 0, 3, 12);
  ASSERT_NE(GetRealmPlayerRecord(), nullptr);
  // The slot already holds officer 12, but the realm player has not been set to 12 yet, so there
  // is no match.
  EXPECT_FALSE(IsPlayerInKindSlot(0, b));
  SetRealmPlayerOfficer(GetRealmPlayerRecord(), 12);
  EXPECT_TRUE(IsPlayerInKindSlot(0, b));
  EXPECT_FALSE(IsPlayerInKindSlot(1, b));  // no kind-2 slot
  EXPECT_FALSE(IsPlayerInKindSlot(7, b));

  // Without a realm player record the slot is compared with -1.
  ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
  EXPECT_FALSE(IsPlayerInKindSlot(0, b));
  SetSlotOfficer(b, 0, 3, -1);
  // An empty slot now counts as the player's, since its officer is -1 too.
  EXPECT_TRUE(IsPlayerInKindSlot(0, b));
}

}  // namespace
