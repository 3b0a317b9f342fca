// The trigger conditions of the computer's stratagem use.

#include "game/battle/stratagem/stratagem_conditions.h"

#include <gtest/gtest.h>

#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stratagem_fixture.h"

namespace {

// Checks when the computer's stratagem predicates hold for an army. Each test lays out armies,
// bases or battle objects through the fixture, then asks a predicate about one army and one
// stratagem row. The row supplies the range and the condition bits, while the tuning hook supplies
// the strength thresholds and the engagement distance. Most tests then change a single value and
// ask again, so the assertions depend on the state left by the lines before them.
constexpr int32_t kId = 20;
constexpr int16_t kRange = 1000;

// The hook that returns this point captures nothing, so a test moves the object by writing here
// after the hook is installed.
hxgl::S_VECTOR4 g_objectPoint{};

class StratagemConditionsTest : public StratagemFixture {
 protected:
  void SetUp() override {
    StratagemFixture::SetUp();
    Row(kId, 66, kRange);
    // The words differ in scale: 50000 becomes 0.5 and 80000 becomes 0.8 (divided by 100000), but
    // 300 becomes 0.3 and 2000000 becomes 2000 (divided by 1000).
    ai_->tuningParameter = [](int32_t word, int32_t* out) {
      switch (word) {
        case kWeakRatioWord: *out = 50000; return true;      // t0 0.5
        case kStrongRatioWord: *out = 80000; return true;    // t1 0.8
        case kOwnWeakWord: *out = 300; return true;          // t2 0.3
        case kEngageDistanceWord: *out = 2000000; return true;  // d2 2000
        default: return false;
      }
    };
  }
  // Condition bits of the row.
  static void Mask(uint32_t mask) {
    // The 32-bit mask is split over two signed words, low half first. Bit 16 gives 0 here and 1 at
    // 74; bit 15 is stored here as -32768, so only the bit pattern matters.
    Row(kId, 72, static_cast<int16_t>(mask & 0xFFFF));
    Row(kId, 74, static_cast<int16_t>(mask >> 16));
  }
  // Army `army`'s current group led by unit `unit` whose runtime record
  // targets unit `target`'s; both at the given x (z 0).
  void LeaderFights(int32_t army, int32_t group, int32_t unit, float x, int32_t target, float targetX, float ratio) {
    FieldArmy(army, 0, x, 0.0f, group);
    data_->groups[group].unit = unit;
    UnitRuntimeRecord* leader = GetUnitRuntimeRecord(unit);
    UnitRuntimeRecord* other = GetUnitRuntimeRecord(target);
    leader->flags = kUnitRuntimeActive | kUnitRuntimeHasTarget;
    leader->position = {x, 0.0f, 0.0f, 1.0f};
    leader->target = other;
    other->flags = kUnitRuntimeActive;
    other->flags2 = 0x8u;
    other->position = {targetX, 0.0f, 0.0f, 1.0f};
    // Ties the runtime record back to the unit record holding the strength. A ratio of 0.5 gives
    // 50 out of 100.
    other->unit = target;
    data_->units[target].maximumStrength = 100.0f;
    data_->units[target].strength = 100.0f * ratio;
  }

  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> ai_;
};

TEST_F(StratagemConditionsTest, MaskSelectsPredicatesInOrder) {
  FieldArmy(1, 0, 0.0f, 0.0f);
  struct Case {
    uint32_t mask;
    bool holds;
  } cases[] = {{1u << 15, true}, {1u << 7, false}, {1u << 16, false}, {1u << 17, false},
               {1u << 18, false}, {(1u << 19) | (1u << 20), false}, {0u, false}, {(1u << 7) | (1u << 15), true}};
  // Set bits are alternatives: bit 7 fails alone, yet bits 7 and 15 together hold because bit 15
  // does.
  for (const Case& c : cases) {
    Mask(c.mask);
    EXPECT_EQ(StratagemConditionsHold(1, kId), c.holds) << std::hex << c.mask;
  }
  // Bit 15 held for army 1 above, so the two refusals below come from the army index and the
  // stratagem id alone.
  Mask(1u << 15);
  EXPECT_FALSE(StratagemConditionsHold(250, kId));
  EXPECT_FALSE(StratagemConditionsHold(1, 200));  // no row
}

TEST_F(StratagemConditionsTest, LeaderTargetRatioAtTheEdgesOfRangeAndThresholds) {
  LeaderFights(1, 10, 4, 0.0f, 5, 1000.0f, 0.5f);  // exactly R away, exactly t0
  EXPECT_TRUE(EnemyWeakInRange(1, kId));
  EXPECT_TRUE(EnemyEvenInRange(1, kId));
  EXPECT_FALSE(EnemyStrongInRange(1, kId));
  GetUnitRuntimeRecord(5)->position.x = 1001.0f;
  EXPECT_FALSE(EnemyWeakInRange(1, kId));
  GetUnitRuntimeRecord(5)->position.x = 900.0f;
  // 80 of 100 is exactly t1, where even and strong both hold, just as weak and even both hold at
  // t0.
  data_->units[5].strength = 80.0f;
  EXPECT_FALSE(EnemyWeakInRange(1, kId));
  EXPECT_TRUE(EnemyStrongInRange(1, kId));
  EXPECT_TRUE(EnemyEvenInRange(1, kId));
  // A target without second-flag bit 3 is no enemy for these.
  GetUnitRuntimeRecord(5)->flags2 = 0;
  EXPECT_FALSE(EnemyStrongInRange(1, kId));
}

TEST_F(StratagemConditionsTest, EngagedArmyGroupValueWithoutALeader) {
  FieldArmy(1, 0, 0.0f, 0.0f, 10);
  FieldArmy(2, 1, 0.0f, 800.0f, 11);
  data_->groups[11].leaderFactor = 400;  // 0.4
  ArmyAiRecord* ai = GetArmyAiRecord(1);
  ArmyAiRecord* other = GetArmyAiRecord(2);
  ai->flags = kArmyAiActive | kArmyAiEngaged;
  ai->engagedArmy = other;
  other->flags = kArmyAiActive;
  EXPECT_TRUE(EnemyWeakInRange(1, kId));
  data_->groups[11].leaderFactor = 500;  // the army path wants below t0
  EXPECT_FALSE(EnemyWeakInRange(1, kId));
  EXPECT_TRUE(EnemyEvenInRange(1, kId));
  // A leader index below 0 names no leader either: still the army path.
  data_->groups[10].unit = -1;
  EXPECT_FALSE(EnemyWeakInRange(1, kId));
  EXPECT_TRUE(EnemyEvenInRange(1, kId));
  data_->armies[2].officer = 2103;  // no officer: nothing to fight
  EXPECT_FALSE(EnemyEvenInRange(1, kId));
}

TEST_F(StratagemConditionsTest, EnemyPointMustLieStrictlyWithinRange) {
  FieldArmy(1, 0, 0.0f, 0.0f);
  // Army 1 is on side 0, so its enemy's first object is 7; the point hook refuses the 40 given for
  // other positions.
  ai_->sideBattleObject = [](int32_t side, int32_t position) { return side == 1 && position == 0 ? 7 : 40; };
  ai_->battleObjectPoint = [](int32_t object, hxgl::S_VECTOR4* out) {
    if (object != 7) return false;
    *out = g_objectPoint;
    return true;
  };
  g_objectPoint = {0.0f, 0.0f, 1000.0f, 1.0f};
  // A distance of exactly 1000 fails here, although the leader's target at that distance counted
  // as in range.
  EXPECT_FALSE(EnemyPointInRange(1, kId));
  g_objectPoint.z = 999.0f;
  EXPECT_TRUE(EnemyPointInRange(1, kId));
  // Or an army of the other side's second list.
  g_objectPoint.z = 5000.0f;
  // With the object now 5000 away, only this army, 500 away, can make the condition hold.
  data_->armies[30].side = 1;
  data_->armies[30].position[0] = 500.0f;
  data_->sides[1].specialArmies.Add(30);
  EXPECT_TRUE(EnemyPointInRange(1, kId));
  data_->armies[30].flags = 0x4u;
  EXPECT_FALSE(EnemyPointInRange(1, kId));
}

TEST_F(StratagemConditionsTest, FarFromBaseHoldsAtExactlyTheRange) {
  FieldArmy(1, 0, 0.0f, 0.0f);
  PlaceBase(3, 0, 1000.0f, 0.0f);
  ArmyAiRecord* ai = GetArmyAiRecord(1);
  ai->position = {0.0f, 0.0f, 0.0f, 1.0f};
  ai->stateTargetBase = 3;
  ai->state = 2;
  EXPECT_TRUE(ArmyFarFromBase(1, kId));
  ai->position.x = 1.0f;
  EXPECT_FALSE(ArmyFarFromBase(1, kId));
  // Now 1005 from the base, far enough again, so the state alone decides the next result.
  ai->position.x = -5.0f;
  ai->state = 4;  // a state that does not count
  EXPECT_FALSE(ArmyFarFromBase(1, kId));
}

TEST_F(StratagemConditionsTest, UnguardedEnemyBaseNeedsTwoEnemiesAtHome) {
  PlaceBase(0, 0, 500.0f, 500.0f);
  PlaceBase(1, 0, 1500.0f, 500.0f);
  PlaceBase(2, 1, 2500.0f, 500.0f);
  data_->sides[0].homeBase = 0;
  data_->bases[0].neighbours[0] = 1;
  data_->bases[0].neighbours[1] = 2;
  data_->bases[2].guardArmy = 200;
  // Enemies count as at home through their group's node: groups 20 and 21 stand on node 4, which
  // belongs to home base 0.
  data_->routeNodes[4].base = 0;
  FieldArmy(1, 0, 0.0f, 0.0f);
  FieldArmy(5, 1, 0.0f, 0.0f, 20, 4);
  FieldArmy(6, 1, 0.0f, 0.0f, 21, 4);
  EXPECT_FALSE(EnemyBaseUnguarded(1, kId));  // every linked base owned or guarded
  data_->bases[2].guardArmy = kBattleNoArmy;
  EXPECT_TRUE(EnemyBaseUnguarded(1, kId));
  data_->groups[21].node = 9;  // one enemy left the home base
  EXPECT_FALSE(EnemyBaseUnguarded(1, kId));
}

TEST_F(StratagemConditionsTest, EnemyCountersWeakEnemiesAndOwnWeakness) {
  FieldArmy(1, 0, 0.0f, 0.0f, 10);
  FieldArmy(5, 1, 700.0f, 0.0f, 20);
  SetNow(100);
  EXPECT_FALSE(EnemyCounterAbove(1, kId));
  // Timers hold an end tick, so 101 is still running at tick 100.
  data_->armies[5].stratagemTimers[3] = 101;
  EXPECT_TRUE(EnemyCounterAbove(1, kId));
  EXPECT_FALSE(WeakEnemyInRange(1, kId));  // group value 1.0
  data_->groups[20].leaderFactor = 500;
  EXPECT_TRUE(WeakEnemyInRange(1, kId));

  // Weak (0.3 or less) and engaged with an enemy within d2.
  data_->groups[10].leaderFactor = 300;
  ArmyAiRecord* ai = GetArmyAiRecord(1);
  ai->flags = kArmyAiActive | kArmyAiEngaged;
  ai->engagedArmy = GetArmyAiRecord(5);
  EXPECT_TRUE(ArmyWeakAndEngaged(1, kId));
  // Army 2 asks, but the weak and engaged one is army 1, 1500 away and so beyond the row's range
  // of 1000.
  FieldArmy(2, 0, 1500.0f, 0.0f, 12);
  EXPECT_TRUE(AllyWeakAndEngaged(2, kId));
  // Army 1 stays weak and engaged; only the distance to its enemy, 2500 against d2's 2000, ends
  // the condition.
  data_->armies[5].position[0] = 2500.0f;
  EXPECT_FALSE(ArmyWeakAndEngaged(1, kId));
}

}  // namespace
