// The unit and target queries: class parameters, the players a unit aims
// at, type codes from the master row, the action-kind sets, the role tests
// against the army AI, the army slot entries and the visibility planes,
// with records and indices out of range.

#include "game/battle/sim/unit_target_queries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>

#include "engine/core/math/math_constants.h"
#include "engine/core/memory/program_heap.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/data/state/character_record.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

// The fixture wires one chain for the queries to follow: runtime unit 4 points at group_, and
// group_ points at army_, which plays army 120. Both of these are members of the fixture, so a
// test changes what a query sees by writing to them directly. What a query looks up by index (unit
// sides, route nodes, host groups) sits in data_, and the master rows sit in the character table.
// A test breaks one link or flag at a time and expects the query's fallback answer.
class UnitTargetQueriesTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 16 * 1024 * 1024;

  // The heap gets its arena before the character table and the block are allocated. A failed
  // ASSERT here leaves SetUp and skips the test body, but googletest still runs TearDown.
  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    ASSERT_TRUE(AllocateCharacterTable());
    block_ = AllocSimBlock();
    ASSERT_NE(block_, nullptr);
    InitSimBlock();
    ResetArmyAiRecord(&army_, 120);
    army_.army = 120;
    // The active flags are written after the reset and init calls, so that those calls cannot
    // overwrite them. A test that needs an inactive record clears the flags itself.
    army_.flags = kArmyAiActive;
    InitGroupAiRecord(&group_, 7);
    group_.army = &army_;
    group_.flags = kGroupAiActive;
    unit_ = GetUnitRuntimeRecord(4);
    unit_->group = &group_;
    unit_->flags = kUnitRuntimeActive;
  }

  void TearDown() override {
    FreeSimBlock();
    ReleaseCharacterTable();
  }

  static uint8_t* Arena() {
    // Static storage keeps the 16 MiB off the stack. The tests share this one buffer, and each
    // SetUp hands it to the heap again, so no pointer into it may be kept from one test to the
    // next.
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> simServices_;
  ScopedBattleData data_;
  BattleSimBlock* block_ = nullptr;
  ArmyAiRecord army_{};
  GroupAiRecord group_{};
  // Fetched anew in each SetUp once the block is initialised; it must not be used after TearDown
  // frees the block.
  UnitRuntimeRecord* unit_ = nullptr;
};

// The flag tests read the record's own second flag word, and only while
// the record is active; the target test reads the target's active bit.
TEST_F(UnitTargetQueriesTest, FlagTestsNeedAnActiveRecord) {
  using Test = bool (*)(const UnitRuntimeRecord*);
  struct Case {
    const char* name;
    Test test;
    uint32_t bit;
  };
  const Case cases[] = {
      {"bit 0", &TargetFlagBit0, 1u << 0},   {"bit 2", &TargetFlagBit2, 1u << 2},
      {"bit 3", &TargetFlagBit3, 1u << 3},   {"bit 8", &TargetFlagBit8, 1u << 8},
      {"bit 9", &TargetFlagBit9, 1u << 9},   {"bit 10", &TargetFlagBit10, 1u << 10},
      {"bit 12", &TargetFlagBit12, 1u << 12},
  };
  for (const Case& c : cases) {
    unit_->flags = kUnitRuntimeActive;
    // Setting the complement catches a query that tests a wrong or an additional bit, which a zero
    // word would let through.
    unit_->flags2 = ~c.bit;
    EXPECT_FALSE(c.test(unit_)) << c.name << ": every other bit set";
    unit_->flags2 = c.bit;
    EXPECT_TRUE(c.test(unit_)) << c.name;
    // flags2 still holds the bit here, so the false answer can come only from the cleared active
    // flag.
    unit_->flags = 0;
    EXPECT_FALSE(c.test(unit_)) << c.name << ": inactive record";
    EXPECT_FALSE(c.test(nullptr)) << c.name;
  }

  unit_->flags = kUnitRuntimeActive;
  UnitRuntimeRecord* target = GetUnitRuntimeRecord(9);
  // The null target is checked through one of the two target queries and the inactive target
  // through the other; both must agree once the target is active.
  unit_->target = nullptr;
  EXPECT_FALSE(IsTargetActive(unit_));
  unit_->target = target;
  target->flags = 0;
  EXPECT_FALSE(IsTargetActiveB(unit_));
  target->flags = kUnitRuntimeActive;
  EXPECT_TRUE(IsTargetActive(unit_));
  EXPECT_TRUE(IsTargetActiveB(unit_));
  EXPECT_FALSE(IsTargetActive(nullptr));
}

TEST_F(UnitTargetQueriesTest, TargetRoleCodeFollowsTheUnitsRoleWhileItsTargetIsActive) {
  UnitRuntimeRecord* target = GetUnitRuntimeRecord(9);
  target->flags = kUnitRuntimeActive;
  unit_->target = target;
  // Roles fall into three groups, with codes 72, 93 and 101; the remaining roles listed give 0,
  // which is also the answer when there is no active target.
  struct Case {
    uint8_t role;
    int32_t code;
  } const cases[] = {{0, 72}, {5, 72}, {8, 72}, {10, 72}, {11, 72}, {1, 93}, {4, 93},
                     {7, 101}, {12, 101}, {2, 0}, {3, 0}, {6, 0}, {9, 0}, {13, 0}, {22, 0}};
  for (const Case& c : cases) {
    unit_->role = c.role;
    EXPECT_EQ(GetTargetRoleCode(unit_), c.code) << int(c.role);
  }
  // Role 0 gave 72 above, so the zeros that follow come from the target's state and not from the
  // role.
  unit_->role = 0;
  target->flags = 0;
  EXPECT_EQ(GetTargetRoleCode(unit_), 0);
  unit_->target = nullptr;
  EXPECT_EQ(GetTargetRoleCode(unit_), 0);
  EXPECT_EQ(GetTargetRoleCode(nullptr), 0);
}

// Role 3 is ready unless its army waits in state 10 for an army outside
// the slot armies; the node test needs every one of its four conditions.
TEST_F(UnitTargetQueriesTest, ArmyReadinessAndTheStrongFreeNode) {
  unit_->role = 3;
  // The target army matters in state 10 alone: army 5 is outside 100..139, yet state 11 with it is
  // ready. 99 and 140 test the two edges of the range from outside, 100 and 139 from inside.
  struct ReadyCase {
    int32_t state;
    int32_t stateTargetArmy;
    bool ready;
  } const ready[] = {{0, 250, true}, {10, 250, false}, {10, 100, true}, {10, 139, true},
                     {10, 99, false}, {10, 140, false}, {11, 5, true}};
  for (const ReadyCase& c : ready) {
    army_.state = c.state;
    army_.stateTargetArmy = c.stateTargetArmy;
    EXPECT_EQ(IsRole3ArmyReady(unit_), c.ready) << c.state << " " << c.stateTargetArmy;
  }
  // State 0 counts as ready for role 3, so this false comes from the role.
  unit_->role = 4;
  army_.state = 0;
  EXPECT_FALSE(IsRole3ArmyReady(unit_));
  EXPECT_FALSE(IsRole3ArmyReady(nullptr));

  // This baseline meets the four conditions at once: an area in range, no active actor-bound
  // target, an order other than 9, and army flag 0x2000000 clear. Each check below breaks one of
  // them and puts it back before the next, so keep that order when adding a case.
  unit_->node = 12;
  data_->routeNodes[12].area = 3;
  army_.order = 0;
  army_.flags = kArmyAiActive;
  unit_->target = nullptr;
  EXPECT_TRUE(IsNodeStrongAndFree(unit_));
  data_->routeNodes[12].area = kBattleAreas;
  EXPECT_FALSE(IsNodeStrongAndFree(unit_)) << "a node outside the areas";
  data_->routeNodes[12].area = 3;
  UnitRuntimeRecord* target = GetUnitRuntimeRecord(9);
  target->flags = kUnitRuntimeActive | kUnitRuntimeActorBound;
  unit_->target = target;
  EXPECT_FALSE(IsNodeStrongAndFree(unit_)) << "an actor-bound target";
  // The bound bit stays set and only the active bit goes, which shows that both are needed to
  // block the node.
  target->flags = kUnitRuntimeActorBound;
  EXPECT_TRUE(IsNodeStrongAndFree(unit_)) << "an inactive target is not bound";
  army_.order = 9;
  EXPECT_FALSE(IsNodeStrongAndFree(unit_)) << "order 9";
  army_.order = 0;
  army_.flags |= 0x2000000u;
  EXPECT_FALSE(IsNodeStrongAndFree(unit_)) << "flag 0x2000000";
  army_.flags = kArmyAiActive;
  // A node byte of 128 or more reads node 0.
  unit_->node = 200;
  // Node 12 still has a valid area, so the answer changing along with node 0's area proves which
  // node the byte 200 was read as.
  data_->routeNodes[0].area = kBattleAreas;
  EXPECT_FALSE(IsNodeStrongAndFree(unit_));
  data_->routeNodes[0].area = 0;
  EXPECT_TRUE(IsNodeStrongAndFree(unit_));
  unit_->group = nullptr;
  EXPECT_FALSE(IsNodeStrongAndFree(unit_));
  unit_->group = &group_;

  army_.order = 9;
  // Here 0x800000 is a bit of the unit's own flags. The action-kind and role tests further down
  // use the same value in the army's flags, where it has a different effect.
  unit_->flags = kUnitRuntimeActive;
  EXPECT_TRUE(IsType9Unflagged(unit_));
  unit_->flags |= 0x800000u;
  EXPECT_FALSE(IsType9Unflagged(unit_));
  unit_->flags = kUnitRuntimeActive;
  army_.order = 8;
  EXPECT_FALSE(IsType9Unflagged(unit_));
  EXPECT_FALSE(IsType9Unflagged(nullptr));
}

TEST_F(UnitTargetQueriesTest, UnitRecordValuesAndStrengthFloor) {
  data_->units[4].word30 = 12;
  data_->units[4].side = 0;
  data_->units[9].side = 1;
  EXPECT_EQ(GetTargetUnitValue(unit_), 12);
  EXPECT_TRUE(UnitSideDiffers(unit_, GetUnitRuntimeRecord(9)));
  data_->units[9].side = 0;
  EXPECT_FALSE(UnitSideDiffers(unit_, GetUnitRuntimeRecord(9)));
  EXPECT_FALSE(UnitSideDiffers(unit_, nullptr));
  // A record outside the block whose unit index is one past the last unit (0..149). The value is
  // looked up through that index, so the answer must be 0 and not a read beyond the table.
  UnitRuntimeRecord stray{};
  stray.unit = 150;
  EXPECT_EQ(GetTargetUnitValue(&stray), 0);

  SetUnitMaxStrength(4, 0.4f);
  EXPECT_EQ(data_->units[4].maximumStrength, 1.0f);
  SetUnitMaxStrength(4, 250.0f);
  EXPECT_EQ(data_->units[4].maximumStrength, 250.0f);
  // NaN compares false with everything, so a floor written as "if the value is below 1, use 1"
  // would store the NaN. This check holds the floor to a form in which a failed comparison yields
  // 1.
  SetUnitMaxStrength(4, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(data_->units[4].maximumStrength, 1.0f);
  // These two calls have no expectation after them: they check that an index naming no unit
  // returns without a crash.
  SetUnitMaxStrength(150, 5.0f);
  SetUnitMaxStrength(-1, 5.0f);
}

// The side and the mount link read through a unit index that may name no
// unit: the answer is then the none value, never side 0 or actor 150.
TEST_F(UnitTargetQueriesTest, SideAndMountLinkByUnitIndex) {
  data_->units[4].side = 1;
  data_->units[9].side = 0;
  struct SideCase {
    int32_t unit;
    int32_t side;
  } const sides[] = {{4, 1}, {9, 0}, {150, kBattleNoSide}, {-1, kBattleNoSide}};
  for (const SideCase& c : sides) {
    // Only the unit index is filled in, since the side comes from the battle data and not from the
    // runtime record.
    UnitRuntimeRecord record{};
    record.unit = c.unit;
    EXPECT_EQ(GetTargetUnitSide(&record), c.side) << c.unit;
  }
  EXPECT_EQ(GetTargetUnitSide(nullptr), kBattleNoSide);

  // A mount index becomes an actor index by adding 150: mount 0 gives actor 150 and mount 149
  // gives 299. A byte past the mounts, such as 200, gives -1 instead of actor 350.
  struct LinkCase {
    int32_t unit;
    uint8_t mount;
    int32_t link;
  } const links[] = {
      {4, 0, 150}, {4, 149, 299}, {4, kUnitNoMount, -1}, {4, 200, -1}, {150, 3, -1}, {-1, 3, -1},
  };
  for (const LinkCase& c : links) {
    unit_->mount = c.mount;
    EXPECT_EQ(GetUnitLink(c.unit), c.link) << c.unit << " rides " << int(c.mount);
  }
}

TEST_F(UnitTargetQueriesTest, ActorModeIsComparedUnsigned) {
  // The fake gives actor 4 mode 2 and any other actor -1, so changing the record's unit index
  // selects the mode under test.
  simServices_->actorMode = [](int32_t actor) { return actor == 4 ? 2 : -1; };
  EXPECT_TRUE(IsUnitActorModeAtLeast(unit_, 2));
  EXPECT_FALSE(IsUnitActorModeAtLeast(unit_, 3));
  unit_->unit = 9;
  // As an unsigned word -1 is 0xFFFFFFFF, which is above 0x80000000. A signed comparison would
  // break this check.
  EXPECT_TRUE(IsUnitActorModeAtLeast(unit_, 0x80000000u)) << "mode -1 reads as the largest word";
  unit_->unit = 150;
  // The fake would return -1 for actor 150, and any unsigned mode reaches a minimum of 0, so false
  // here shows that the unit index is checked first.
  EXPECT_FALSE(IsUnitActorModeAtLeast(unit_, 0)) << "no unit";
  EXPECT_FALSE(IsUnitActorModeAtLeast(nullptr, 0));
}

TEST_F(UnitTargetQueriesTest, ClassParameters) {
  // The fallback is a range of -1 and a full circle for both arcs. Class 5 alone in this table has
  // a range; classes 1 and 8 change both arcs, to -45 and 27 degrees in radians, and class 20
  // changes only the second. The floats are compared exactly, so the constants must match to the
  // last bit.
  struct Case {
    uint8_t classByte;
    float range;
    float arcA;
    float arcB;
  } const cases[] = {
      {5, 2000.0f, hxgl::kTwoPi, hxgl::kTwoPi},
      {1, -1.0f, -0.7853982f, 0.47123888f},
      {8, -1.0f, -0.7853982f, 0.47123888f},
      {20, -1.0f, hxgl::kTwoPi, 0.47123888f},
      {2, -1.0f, hxgl::kTwoPi, hxgl::kTwoPi},
      {kUnitNoKindByte, -1.0f, hxgl::kTwoPi, hxgl::kTwoPi},
  };
  for (const Case& c : cases) {
    unit_->kindByte = c.classByte;
    EXPECT_EQ(GetUnitRangeParam(unit_), c.range) << int(c.classByte);
    EXPECT_EQ(GetUnitArcParamA(unit_), c.arcA) << int(c.classByte);
    EXPECT_EQ(GetUnitArcParamB(unit_), c.arcB) << int(c.classByte);
  }
  EXPECT_EQ(GetUnitArcParamB(nullptr), hxgl::kTwoPi);
}

TEST_F(UnitTargetQueriesTest, TargetingAPlayerNeedsAUnitInPlayAndAKnownPlayer) {
  // One player exists and controls unit 9; any other player number maps to 150, which is no unit.
  simServices_->playerCount = [] { return int32_t{1}; };
  simServices_->playerUnit = [](int32_t player) { return player == 0 ? int32_t{9} : int32_t{150}; };
  // Group, side and target together make the first check true. The checks after it then spoil the
  // player number, the defeated flag, the side and the unit index in turn, restoring the flag
  // before the side is changed.
  data_->units[4].group = 7;
  data_->units[4].side = 1;
  unit_->target = GetUnitRuntimeRecord(9);
  EXPECT_TRUE(IsUnitTargetingPlayer(4, 0));
  EXPECT_FALSE(IsUnitTargetingPlayer(4, 1)) << "beyond the player count";
  EXPECT_FALSE(IsUnitTargetingPlayer(4, -1));
  data_->units[4].flags = kUnitFlagDefeated;
  EXPECT_FALSE(IsUnitTargetingPlayer(4, 0));
  data_->units[4].flags = 0;
  data_->units[4].side = kBattleNoSide;
  EXPECT_FALSE(IsUnitTargetingPlayer(4, 0));
  EXPECT_FALSE(IsUnitTargetingPlayer(150, 0));

  MarkUnitRuntime80000(4);
  EXPECT_NE(unit_->flags & kUnitRuntimeMarked, 0u);
  // The mark is added only to an active record: unit 5 is inactive, so its flags must stay 0 and
  // not become the mark alone.
  GetUnitRuntimeRecord(5)->flags = 0;
  MarkUnitRuntime80000(5);
  EXPECT_EQ(GetUnitRuntimeRecord(5)->flags, 0u);
  MarkUnitRuntime80000(150);
}

TEST_F(UnitTargetQueriesTest, TypeCodesComeFromTheMasterRow) {
  // The columns stand for the four type-code queries, and a code belongs to at most one of them.
  // The rows sit on the edges of the ranges: 184 and 197, 198 and 204, and 217 for the second
  // stretch of the same query. 207 falls in the gap before 208 and matches none.
  struct Case {
    int16_t code;
    bool a184;
    bool b198;
    bool c205;
    bool d183;
  } const cases[] = {
      {183, false, false, false, true}, {184, true, false, false, false}, {197, true, false, false, false},
      {198, false, true, false, false}, {204, false, true, false, false}, {205, false, false, true, false},
      {207, false, false, false, false}, {217, false, true, false, false}, {300, false, false, false, false},
  };
  // The unit keeps this row throughout, and the loop rewrites the row's code. The queries
  // therefore have to go from the unit index to its master row and on to the character table.
  data_->units[4].masterRow = 40;
  for (const Case& c : cases) {
    GetCharacterRecord(GetCharacterTable(), 40)->typeCode = c.code;
    EXPECT_EQ(IsUnitTypeCode184To197(4), c.a184) << c.code;
    EXPECT_EQ(IsUnitTypeCode198To204Or208To217(4), c.b198) << c.code;
    EXPECT_EQ(IsUnitTypeCode205(4), c.c205) << c.code;
    EXPECT_EQ(IsUnitTypeCode183(4), c.d183) << c.code;
  }
  data_->units[4].masterRow = 2360;
  EXPECT_FALSE(IsUnitTypeCode183(4));
  EXPECT_FALSE(IsUnitTypeCode205(150));
}

TEST_F(UnitTargetQueriesTest, ActionKindSets) {
  unit_->kind = 136;
  EXPECT_TRUE(IsActionKindSetC(unit_));
  unit_->kind = 135;
  EXPECT_FALSE(IsActionKindSetC(unit_));
  unit_->kind = 85;
  EXPECT_TRUE(IsActionKindSetA(unit_));
  unit_->kind = 35;
  EXPECT_TRUE(IsActionKindSetB(unit_));
  unit_->kind = 59;
  EXPECT_TRUE(IsActionKindSetD(unit_));
  unit_->kind = 56;
  EXPECT_TRUE(IsActionKindSetE(unit_));
  unit_->kind = 89;
  EXPECT_TRUE(IsActionKindSetF(unit_));
  unit_->kind = 107;
  EXPECT_FALSE(IsActionKindSetF(unit_));
  // The kind stays 107 and only the army's flag changes, so the army is what lets this kind into
  // set F.
  army_.flags |= 0x800000u;
  EXPECT_TRUE(IsActionKindSetF(unit_)) << "the hold-guard army adds 83, 84, 107, 108";
  // Without a group the army cannot be reached, and the query must then answer as if the flag were
  // clear.
  unit_->group = nullptr;
  EXPECT_FALSE(IsActionKindSetF(unit_));
  EXPECT_FALSE(IsActionKindSetA(nullptr));
}

TEST_F(UnitTargetQueriesTest, EachActionKindSetHoldsExactlyItsKinds) {
  // Every kind 0..140 against every set, with and without the hold-guard
  // army flag that widens set F: a member left out or one too many fails.
  using Query = bool (*)(const UnitRuntimeRecord*);
  struct Case {
    const char* name;
    Query query;
    // kinds are the members in either case; flaggedExtra holds what the army flag adds. It is
    // empty for sets A to E, so the flagged pass also fails if the flag widens one of those.
    std::set<int32_t> kinds;
    std::set<int32_t> flaggedExtra;
  };
  const Case cases[] = {
      {"A", &IsActionKindSetA, {17, 18, 19, 30, 39, 47, 48, 64, 65, 85}, {}},
      {"B", &IsActionKindSetB, {10, 11, 12, 35}, {}},
      {"C", &IsActionKindSetC, {7, 136}, {}},
      {"D", &IsActionKindSetD, {14, 15, 16, 37, 43, 44, 45, 57, 58, 59}, {}},
      {"E", &IsActionKindSetE, {33, 34, 46, 52, 56}, {}},
      {"F", &IsActionKindSetF, {8, 20, 21, 22, 25, 26, 27, 32, 40, 41, 42, 53, 54, 55, 60, 79, 80, 89},
       {83, 84, 107, 108}},
  };
  for (const bool flagged : {false, true}) {
    army_.flags = flagged ? kArmyAiActive | 0x800000u : kArmyAiActive;
    for (const Case& c : cases) {
      // The range runs past 136, the highest member listed, so a stray kind just above it is
      // caught too. A kind added to a query must be added to its row here as well.
      for (int32_t kind = 0; kind <= 140; ++kind) {
        unit_->kind = kind;
        const bool member = c.kinds.count(kind) != 0 || (flagged && c.flaggedExtra.count(kind) != 0);
        EXPECT_EQ(c.query(unit_), member) << c.name << " kind " << kind << (flagged ? " flagged" : "");
      }
    }
  }
}

TEST_F(UnitTargetQueriesTest, RolesAgainstTheArmyAi) {
  // Roles 13, 14, 19 and 22 have codes of their own; 137 is the fallback, also given for a null
  // record.
  struct Case {
    uint8_t role;
    int32_t kind;
  } const cases[] = {{13, 43}, {14, 44}, {19, 44}, {17, 137}, {22, 45}, {0, 137}};
  for (const Case& c : cases) {
    unit_->role = c.role;
    EXPECT_EQ(RoleCodeForAction(unit_), c.kind) << int(c.role);
  }
  // Role 17 pairs with army order 17 and role 22 with order 16. Role 17 is first tried against
  // order 16 to show that the role alone is not enough.
  unit_->role = 17;
  army_.order = 16;
  EXPECT_FALSE(IsRoleWithArmyType16(unit_));
  army_.order = 17;
  EXPECT_TRUE(IsRoleWithArmyType17(unit_));
  unit_->role = 22;
  army_.order = 16;
  EXPECT_TRUE(IsRoleWithArmyType16(unit_));
  unit_->role = 7;
  EXPECT_FALSE(IsRoleInSetWhenFlagged(unit_));
  army_.flags |= 0x800000u;
  EXPECT_TRUE(IsRoleInSetWhenFlagged(unit_));
  EXPECT_EQ(RoleCodeForAction(nullptr), 137);
}

// The host test reads the group record through the host's group index and
// the army through the group record: an index out of range answers false.
TEST_F(UnitTargetQueriesTest, HostGroupAndArmyStillInTheBattle) {
  // The path under test runs from unit 4 to its host group_, through the host's group index 7 to
  // this battle group, then to its army number and the army AI record. With each step valid the
  // answer is true, and each case below breaks a single step.
  data_->groups[7].army = 120;
  data_->groups[7].flags = 0;
  EXPECT_TRUE(IsHostGroupArmyActive(unit_));
  struct Case {
    const char* what;
    uint32_t hostFlags;
    int32_t hostGroup;
    int32_t groupArmy;
    uint8_t groupFlags;
    uint32_t armyFlags;
  } const cases[] = {
      {"an inactive host", 0, 7, 120, 0, kArmyAiActive},
      {"a host group past the table", kGroupAiActive, 600, 120, 0, kArmyAiActive},
      {"a negative host group", kGroupAiActive, -1, 120, 0, kArmyAiActive},
      {"a group of no army", kGroupAiActive, 7, 250, 0, kArmyAiActive},
      {"a group of a negative army", kGroupAiActive, 7, -1, 0, kArmyAiActive},
      {"a group out", kGroupAiActive, 7, 120, 0x1, kArmyAiActive},
      {"an empty group", kGroupAiActive, 7, 120, 0x4, kArmyAiActive},
      {"an inactive army AI record", kGroupAiActive, 7, 120, 0, 0},
  };
  for (const Case& c : cases) {
    // Each case writes all five fields, so nothing left by the previous one can cause the false
    // answer.
    group_.flags = c.hostFlags;
    group_.group = c.hostGroup;
    data_->groups[7].army = c.groupArmy;
    data_->groups[7].flags = c.groupFlags;
    army_.flags = c.armyFlags;
    EXPECT_FALSE(IsHostGroupArmyActive(unit_)) << c.what;
  }
  // The last case left the army inactive, so the valid chain is rebuilt before bit 0x2 is tried by
  // itself.
  group_.flags = kGroupAiActive;
  group_.group = 7;
  data_->groups[7].army = 120;
  data_->groups[7].flags = 0x2;
  army_.flags = kArmyAiActive;
  EXPECT_TRUE(IsHostGroupArmyActive(unit_)) << "only bits 0x5 take the group out";
  group_.army = nullptr;
  EXPECT_FALSE(IsHostGroupArmyActive(unit_));
  unit_->group = nullptr;
  EXPECT_FALSE(IsHostGroupArmyActive(unit_));
  // The group is still null, which gave false for the active record just above. True here shows
  // that an inactive record is answered before its group is looked at, while a null record gives
  // false.
  unit_->flags = 0;
  EXPECT_TRUE(IsHostGroupArmyActive(unit_)) << "an inactive record";
  EXPECT_FALSE(IsHostGroupArmyActive(nullptr));
}

TEST_F(UnitTargetQueriesTest, ArmySlotsOfArmies100To139) {
  EXPECT_TRUE(IsArmySlotClosed(unit_)) << "the slot starts inactive";
  EXPECT_FALSE(IsArmySlotOpenOr17(unit_));
  // Order 17 passes even though the slot is still closed; it is set back to 0 so that later
  // answers depend on the slot.
  army_.order = 17;
  EXPECT_TRUE(IsArmySlotOpenOr17(unit_));
  army_.order = 0;

  SetArmySlotEntry(120, &block_->escorts, false);  // no master row: opens full
  // Army 120 uses record 20, its number less 100. This is a reference, so the later calls show
  // through it.
  const EscortRecord& slot = block_->escorts.records[20];
  EXPECT_EQ(slot.kind, 2);
  EXPECT_EQ(slot.progress, 100);
  EXPECT_EQ(slot.army, 120);
  EXPECT_TRUE(IsArmySlotClosed(unit_)) << "a count of 100 closes it";

  data_->armies[120].masterRow = 30;
  // With flag 0x8 on the master row and false as the last argument, the slot opens as kind 1 with
  // progress 0, below the 100 that closes it. Passing true for the same row gives kind 2.
  GetCharacterRecord(GetCharacterTable(), 30)->flags = 0x8u;
  SetArmySlotEntry(120, &block_->escorts, false);
  EXPECT_EQ(slot.kind, 1);
  EXPECT_EQ(slot.progress, 0);
  EXPECT_FALSE(IsArmySlotClosed(unit_));
  EXPECT_TRUE(IsArmySlotOpenOr17(unit_));
  SetArmySlotEntry(120, &block_->escorts, true);
  EXPECT_EQ(slot.kind, 2);

  // Armies outside 100..139 have no slot.
  SetArmySlotEntry(140, &block_->escorts, true);
  // No expectation follows the calls with an army out of range or a null table; they must simply
  // return.
  SetArmySlotEntry(99, &block_->escorts, true);
  SetArmySlotEntry(120, nullptr, true);
  // An army without a slot reads as closed, and order 17 no longer helps: the same order passed
  // for army 120 above.
  army_.army = 140;
  EXPECT_TRUE(IsArmySlotClosed(unit_));
  army_.order = 17;
  EXPECT_FALSE(IsArmySlotOpenOr17(unit_));
}

// Unit `unit` of side `side` standing in 250-unit cell (x, z) and linked at
// the front of the chain of `bucket` (its own cell's bucket unless told).
void PlaceInBucket(BattleSimBlock* block, BattleDataBlock* data, int32_t unit, int32_t side, float x, float z,
                   int32_t bucket = -1) {
  UnitRuntimeRecord& record = block->units[unit];
  record.flags = kUnitRuntimeActive;
  // The middle of the cell: cell 40 gives 40 * 250 + 125 = 10125, and dividing by 250 leads back
  // to 40 with no rounding doubt at the edge.
  record.position = hxgl::S_VECTOR4{x * 250.0f + 125.0f, 0.0f, z * 250.0f + 125.0f, 1.0f};
  data->units[unit].side = side;
  // The buckets form a 16 by 16 table that repeats over the field. Cell (40, 40) goes to 8 * 16 +
  // 8 = 136, and so does cell (56, 40), so a chain can hold units from cells far apart.
  if (bucket < 0) bucket = (static_cast<int32_t>(z) % 16) * 16 + static_cast<int32_t>(x) % 16;
  UnitBucketNode& head = block->buckets.heads[bucket];
  UnitBucketNode& node = block->buckets.units[unit];
  // The node takes over the head's old successor before the head is redirected; the other way
  // round the rest of the chain would be lost. The first node's previous points at the head
  // itself, so it is not null.
  node.next = head.next;
  node.previous = &head;
  if (head.next != nullptr) head.next->previous = &node;
  head.next = &node;
}

TEST_F(UnitTargetQueriesTest, SideUnitsNearACellAreCountedOnceFromTheirOwnCell) {
  PlaceInBucket(block_, data_.get(), 1, 0, 40, 40);   // the centre
  PlaceInBucket(block_, data_.get(), 2, 0, 50, 30);   // a corner of the window
  PlaceInBucket(block_, data_.get(), 3, 0, 51, 40);   // one cell past it
  PlaceInBucket(block_, data_.get(), 5, 1, 40, 40);   // the other side
  PlaceInBucket(block_, data_.get(), 6, 0, 41, 40);
  block_->units[6].flags = 0;  // inactive
  PlaceInBucket(block_, data_.get(), 7, 0, 42, 40);
  // Active, on the right side and inside the window, but this flag keeps the unit out of the
  // count.
  block_->units[7].flags |= kUnitRuntimeReevaluate;
  // Cells 30 and 46 share a bucket inside the window: read from both, a
  // unit of cell 30 still counts once.
  PlaceInBucket(block_, data_.get(), 8, 0, 30, 46);
  // Linked in the centre's bucket (which cell 56 shares) but standing
  // outside the window, and standing inside it but linked in a bucket that
  // only cells it does not stand in read.
  PlaceInBucket(block_, data_.get(), 10, 0, 56, 40, 8 * 16 + 8);
  // Cell (44, 44) belongs to bucket 12 * 16 + 12 = 204. In bucket 0 the unit is met only while
  // cells such as (32, 32) or (48, 48) are read, so it is never counted.
  PlaceInBucket(block_, data_.get(), 11, 0, 44, 44, 0);
  // The window reaches 10 cells each way, here 30 to 50 on both axes, and units 1, 2 and 8 remain.
  // It is 21 cells wide against 16 buckets, so some buckets are read more than once; matching a
  // unit's position to the cell being read is what prevents double counting.
  EXPECT_EQ(CountSideUnitsNear(40, 40, block_->buckets, 0), 3);
  EXPECT_EQ(CountSideUnitsNear(40, 40, block_->buckets, 1), 1);
  EXPECT_EQ(CountSideUnitsNear(40, 40, block_->buckets, 2), 0);
  EXPECT_EQ(CountSideUnitsNear(40, 40, block_->buckets, -1), 0);
  // This window covers x 51 to 71, so units 3 and 10 come in while units 1 and 2 drop out.
  EXPECT_EQ(CountSideUnitsNear(61, 40, block_->buckets, 0), 2);  // units 3 and 10
}

TEST_F(UnitTargetQueriesTest, SideUnitsNearTheBattlefieldsEdgeAndAChainThatLoops) {
  PlaceInBucket(block_, data_.get(), 1, 0, 0, 0);
  // Cell 511 is the last one on an axis, as 512 * 250 is the 128000 width of the field.
  PlaceInBucket(block_, data_.get(), 2, 0, 511, 505);
  struct Case {
    int32_t x;
    int32_t z;
    int32_t count;
  };
  // From -10 the window still touches cell 0 and from -11 it does not; 521 and 522 do the same at
  // cell 511. With the two extreme integers, adding or subtracting 10 would overflow a signed
  // 32-bit value, so the window has to be limited without that.
  const Case cases[] = {
      {0, 0, 1},     {-10, 0, 1},    {-11, 0, 0},    {10, 10, 1},   {511, 511, 1},
      {521, 500, 1}, {522, 505, 0},  {505, 515, 1},  {INT32_MIN, 0, 0}, {INT32_MAX, 505, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountSideUnitsNear(c.x, c.z, block_->buckets, 0), c.count) << c.x << ", " << c.z;
  }
  // A chain linked back into itself is read at most 150 nodes a cell.
  PlaceInBucket(block_, data_.get(), 3, 0, 200, 200);
  // Unit 3 becomes its own successor and is counted at each visit, so the result equals the limit
  // on nodes read. Cell 200 is the only one in this window, on either axis, that shares its
  // bucket, so the limit is reached once.
  block_->buckets.units[3].next = &block_->buckets.units[3];
  EXPECT_EQ(CountSideUnitsNear(200, 200, block_->buckets, 0), 150);
}

TEST_F(UnitTargetQueriesTest, VisibilityBitReadsEitherPlane) {
  // The first argument is scaled by 128, so (5, 9) is bit 649: byte 81, bit 1. Swapped arguments
  // would mean bit 1157, which is why (9, 5) is checked too.
  const int32_t n = 5 * 128 + 9;
  block_->cellSets[1][n / 8] |= static_cast<uint8_t>(1u << (n % 8));
  EXPECT_TRUE(TestVisibilityBit(5, 9, *block_));
  EXPECT_FALSE(TestVisibilityBit(9, 5, *block_));
  // The first bit was set in plane 1 and this one in plane 0, so both planes have to be consulted.
  block_->cellSets[0][0] = 1;
  EXPECT_TRUE(TestVisibilityBit(0, 0, *block_));
  EXPECT_FALSE(TestVisibilityBit(-1, 0, *block_));
  // Taken without a range check, (0, 128) would name the same bit as (1, 0), and -1 would land
  // before the start of the plane.
  EXPECT_FALSE(TestVisibilityBit(0, 128, *block_));
}

}  // namespace
