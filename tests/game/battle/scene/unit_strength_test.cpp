// A unit's strength reduced by a share of its maximum: whole men, the
// member's and the leader's floors, only real reductions written, and the
// group's after-loss step for a leader; and its strength added to or set
// within its bounds.

#include "game/battle/scene/unit_strength.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "game/battle/mode/battle_data_block.h"
#include "tests/support/scoped_battle_data.h"

namespace {

constexpr int32_t kUnit = 5;
constexpr int32_t kGroup = 7;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Unit kUnit named by its record, in slot `slot` of `group`.
BattleUnitRecord& LiveUnit(ScopedBattleData& battle, int32_t slot, int32_t group, float current, float maximum) {
  BattleUnitRecord& unit = battle->units[kUnit];
  unit.index = kUnit;
  unit.group = group;
  unit.word30 = slot;
  unit.strength = current;
  unit.maximumStrength = maximum;
  return unit;
}

struct ReduceCase {
  const char* name;
  int32_t slot;  // the unit value: 0 is the group's leader slot
  float current;
  float maximum;
  int32_t percent;
  float strength;     // afterwards
  bool groupStepped;  // the after-loss step made the empty group spent
};

TEST(UnitStrengthReductionTest, TakesWholeMenDownToTheFloorOfTheUnitsSlot) {
  constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
  const ReduceCase cases[] = {
      {"a member loses its share", 3, 100.0f, 100.0f, 30, 70.0f, false},
      {"current and maximum are truncated first", 3, 50.9f, 100.7f, 10, 40.0f, false},
      {"the share is truncated toward zero", 3, 50.0f, 99.0f, 5, 46.0f, false},
      {"a member keeps one man", 3, 5.0f, 100.0f, 30, 1.0f, false},
      {"a huge share keeps one man", 3, 100.0f, 100.0f, kMost, 1.0f, false},
      {"a member at one man is left alone", 3, 1.0f, 100.0f, 50, 1.0f, false},
      {"a negative share adds nothing", 3, 50.0f, 100.0f, -20, 50.0f, false},
      {"0 percent changes nothing", 3, 50.0f, 100.0f, 0, 50.0f, false},
      {"a leader keeps half its maximum", 0, 60.0f, 100.0f, 30, 50.0f, true},
      {"a leader above half loses its share", 0, 100.0f, 100.0f, 20, 80.0f, true},
      {"a leader at half is left alone", 0, 50.0f, 100.0f, 30, 50.0f, false},
      {"a leader of one man falls to none", 0, 1.0f, 1.0f, 100, 0.0f, true},
      {"a strength that is not a number counts none", 3, kNaN, 100.0f, 30, kNaN, false},
      {"a maximum that is not a number takes nothing", 3, 40.0f, kNaN, 30, 40.0f, false},
  };
  for (const ReduceCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedBattleData battle;
    battle->groups[kGroup].army = 2;
    battle->groups[kGroup].unitCount = 0;
    BattleUnitRecord& unit = LiveUnit(battle, c.slot, kGroup, c.current, c.maximum);
    unit.previousStrength = -1.0f;
    ReduceUnitStrengthByPercent(kUnit, c.percent);
    if (c.strength != c.strength) {
      EXPECT_NE(unit.strength, unit.strength);
    } else {
      EXPECT_FLOAT_EQ(unit.strength, c.strength);
    }
    const bool written = c.strength != c.current && c.strength == c.strength;
    EXPECT_EQ(unit.previousStrength != -1.0f, written) << "only a reduction is written";
    EXPECT_EQ((battle->groups[kGroup].flags & kGroupEmpty) != 0, c.groupStepped);
  }
}

// The reduction is bounded by the maximum alone: a capped unit (flag
// 0x10) still standing above its army's share keeps its floor and loses
// only its percentage, never dropped to the army's cap on the way.
TEST(UnitStrengthReductionTest, TheArmysCapDoesNotDeepenTheReduction) {
  struct Case {
    int32_t slot;
    int32_t percent;
    float strength;
  } const cases[] = {{3, 10, 90.0f}, {0, 10, 90.0f}, {0, 70, 50.0f}};
  for (const Case& c : cases) {
    ScopedBattleData battle;
    battle->groups[kGroup].army = 2;
    battle->groups[kGroup].unitCount = 1;
    battle->armies[2].capPercent = 80;
    BattleUnitRecord& unit = LiveUnit(battle, c.slot, kGroup, 100.0f, 100.0f);
    unit.flags = kUnitFlagCapped;
    ReduceUnitStrengthByPercent(kUnit, c.percent);
    EXPECT_FLOAT_EQ(unit.strength, c.strength) << "slot " << c.slot << ", " << c.percent << "%";
  }
}

TEST(UnitStrengthReductionTest, UnitsWithoutARecordOrAGroupAreSafe) {
  ScopedBattleData battle;
  BattleUnitRecord& unit = LiveUnit(battle, 0, kBattleNoGroup, 100.0f, 100.0f);
  ReduceUnitStrengthByPercent(kUnit, 80);  // a leader without a group
  EXPECT_FLOAT_EQ(unit.strength, 50.0f);
  unit.group = -3;
  ReduceUnitStrengthByPercent(kUnit, 80);
  EXPECT_FLOAT_EQ(unit.strength, 50.0f);

  battle->units[6].strength = battle->units[6].maximumStrength = 100.0f;  // names no unit
  ReduceUnitStrengthByPercent(6, 50);
  EXPECT_FLOAT_EQ(battle->units[6].strength, 100.0f);
  ReduceUnitStrengthByPercent(150, 50);
  ReduceUnitStrengthByPercent(-1, 50);
}

// Adding and setting by unit index: the strength before is kept under the
// same rule, a capped unit stops at its army's share below the maximum,
// and a remainder below one man is none.
TEST(UnitStrengthChangeTest, AddAndSetKeepTheRuleTheCapAndThePreviousStrength) {
  struct Case {
    const char* name;
    bool capped;
    bool set;  // SetUnitStrength instead of AddUnitStrength
    float current;
    float value;
    float strength;
  } const cases[] = {
      {"an add inside the bounds", false, false, 40.0f, 10.0f, 50.0f},
      {"an add past the maximum", false, false, 90.0f, 30.0f, 100.0f},
      {"an add leaving half a man", false, false, 10.0f, -9.5f, 0.0f},
      {"a capped add stops at the army's share", true, false, 10.0f, 50.0f, 20.0f},
      {"a set past the maximum", false, true, 10.0f, 150.0f, 100.0f},
      {"a capped set stops at the army's share", true, true, 10.0f, 90.0f, 20.0f},
      {"a set below one man", false, true, 10.0f, 0.75f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedBattleData battle;
    battle->groups[kGroup].army = 2;
    battle->armies[2].capPercent = 80;
    BattleUnitRecord& unit = LiveUnit(battle, 3, kGroup, c.current, 100.0f);
    unit.flags = c.capped ? kUnitFlagCapped : 0;
    if (c.set) {
      SetUnitStrength(kUnit, c.value);
    } else {
      EXPECT_FLOAT_EQ(AddUnitStrength(kUnit, c.value), c.strength);
    }
    EXPECT_FLOAT_EQ(unit.strength, c.strength);
    EXPECT_FLOAT_EQ(unit.previousStrength, c.current);
  }
  ScopedBattleData battle;
  EXPECT_FLOAT_EQ(AddUnitStrength(150, 5.0f), 0.0f);
  SetUnitStrength(-1, 5.0f);
}

}  // namespace
