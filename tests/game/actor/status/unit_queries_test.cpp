// The unit queries beside the status modules: the shot test of the battle
// AI, the ground snaps, the unit's officer costume and the slot weapon.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "game/actor/core/battle_grid_walk.h"
#include "game/actor/status/act_func_status_weapon.h"
#include "game/actor/status/act_module_status_unit_instances.h"
#include "game/actor/status/unit_status_queries.h"
#include "tests/game/actor/status/unit_status_fixture.h"
#include "tests/support/actor_fakes.h"

namespace {

using hxgl::S_VECTOR4;

// The battle grid splits the world at x = 5,000 (influence 1 beyond), the
// crossing refused while `crossingRefused`; a wall blocks while `walled`.
bool crossingRefused = false;
bool walled = false;
float probeY = 0.0f;

class UnitQueriesTest : public UnitStatusTest {
 protected:
  void SetUp() override {
    UnitStatusTest::SetUp();
    crossingRefused = false;
    walled = false;
    services_->gridCellInfluence = [](const S_VECTOR4* p) -> int32_t { return p->x >= 5000.0f ? 1 : 0; };
    services_->gridCrossingAllowed = [](int32_t, int32_t, int32_t, int32_t, bool, bool) { return !crossingRefused; };
    services_->stageGridSegmentBlocked = [](const S_VECTOR4*, const S_VECTOR4*, int32_t, int32_t, float) {
      return walled;
    };
  }
};

TEST_F(UnitQueriesTest, ShotsNeedADistanceBetweenFiveHundredAndEightThousand) {
  const S_VECTOR4 from{1000.0f, 0.0f, 1000.0f, 1.0f};
  struct Case {
    float dx;
    bool can;
  } cases[] = {{0.0f, true}, {400.0f, false}, {499.0f, false}, {500.0f, true},
               {3000.0f, true}, {8000.0f, true}, {8001.0f, false}};
  for (const Case& c : cases) {
    const S_VECTOR4 to{from.x, from.y, from.z + c.dx, 1.0f};
    EXPECT_EQ(CanShootBetween(from, to), c.can) << c.dx;
  }
  const S_VECTOR4 nan{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 1.0f};
  EXPECT_FALSE(CanShootBetween(from, nan));
}

TEST_F(UnitQueriesTest, ShotsStopAtARefusedGridCrossingOrAWall) {
  const S_VECTOR4 from{4000.0f, 0.0f, 0.0f, 1.0f};
  const S_VECTOR4 across{6000.0f, 0.0f, 0.0f, 1.0f};
  const S_VECTOR4 inside{4000.0f, 0.0f, 900.0f, 1.0f};
  EXPECT_TRUE(CanShootBetween(from, across));
  crossingRefused = true;
  EXPECT_FALSE(CanShootBetween(from, across));
  EXPECT_TRUE(CanShootBetween(from, inside));  // no crossing on the way
  walled = true;
  EXPECT_FALSE(CanShootBetween(from, inside));
  EXPECT_TRUE(CanShootBetween(from, from));  // the same point needs no path
}

// A walk whose length cannot be counted in steps goes nowhere.
TEST_F(UnitQueriesTest, GridWalkRefusesEndsItCannotMeasure) {
  const S_VECTOR4 start{100.0f, 0.0f, 100.0f, 1.0f};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const S_VECTOR4 ends[] = {{nan, 0.0f, 0.0f, 1.0f}, {0.0f, inf, 0.0f, 1.0f}, {1.0e12f, 0.0f, 0.0f, 1.0f}};
  for (const S_VECTOR4& end : ends) {
    S_VECTOR4 stop{9.0f, 9.0f, 9.0f, 9.0f};
    EXPECT_FALSE(WalkBattleGrid(start, end, &stop)) << end.x << " " << end.y;
    EXPECT_FLOAT_EQ(stop.x, start.x);
    EXPECT_FLOAT_EQ(stop.y, start.y);
  }
}

// Ground at y = 50; records the height the probe started from.
float GroundAtFifty(const S_VECTOR4* point, S_VECTOR4*, int32_t*) {
  probeY = point->y;
  return 50.0f;
}

TEST_F(UnitQueriesTest, SnapBelowMovesOntoGroundWithinTheLimit) {
  struct Case {
    float y;
    float limit;
    bool snaps;
    float distance;
  } cases[] = {{80.0f, 10.0f, true, 30.0f},   // ground below: always within
               {45.0f, 10.0f, true, 5.0f},    // ground 5 above, limit 10
               {30.0f, 10.0f, false, 0.0f}};  // ground 20 above
  for (const Case& c : cases) {
    const S_VECTOR4 p{1.0f, c.y, 2.0f, 1.0f};
    float distance = -7.0f;
    S_VECTOR4 snapped{9.0f, 9.0f, 9.0f, 9.0f};
    EXPECT_EQ(SnapToGroundBelow(&GroundAtFifty, p, c.limit, &distance, &snapped), c.snaps) << c.y;
    EXPECT_FLOAT_EQ(probeY, c.y + 100.0f);
    if (c.snaps) {
      EXPECT_FLOAT_EQ(distance, c.distance);
      EXPECT_FLOAT_EQ(snapped.y, 50.0f);
      EXPECT_FLOAT_EQ(snapped.x, 1.0f);
    } else {
      EXPECT_FLOAT_EQ(distance, -7.0f);  // nothing written
      EXPECT_FLOAT_EQ(snapped.y, 9.0f);
    }
  }
}

TEST_F(UnitQueriesTest, SnapNearAlwaysWritesTheSignedDistance) {
  const S_VECTOR4 p{0.0f, 80.0f, 0.0f, 1.0f};
  float distance = 0.0f;
  S_VECTOR4 snapped{};
  EXPECT_FALSE(SnapToGroundNear(&GroundAtFifty, p, 20.0f, &distance, &snapped));
  EXPECT_FLOAT_EQ(probeY, 1180.0f);
  EXPECT_FLOAT_EQ(distance, 30.0f);
  EXPECT_FLOAT_EQ(snapped.y, 50.0f);
  EXPECT_TRUE(SnapToGroundNear(&GroundAtFifty, p, 29.0f, &distance, &snapped));
  const S_VECTOR4 under{0.0f, 40.0f, 0.0f, 1.0f};
  EXPECT_TRUE(SnapToGroundNear(&GroundAtFifty, under, 10.0f, &distance, &snapped));
  EXPECT_FLOAT_EQ(distance, -10.0f);
}

// A caller that snaps its own position in place gets the same answers as
// one with a separate output.
TEST_F(UnitQueriesTest, SnapsInPlaceAnswerAsForTheOriginalPosition) {
  S_VECTOR4 near{0.0f, 80.0f, 0.0f, 1.0f};
  float distance = 0.0f;
  EXPECT_FALSE(SnapToGroundNear(&GroundAtFifty, near, 20.0f, &distance, &near));
  EXPECT_FLOAT_EQ(distance, 30.0f);
  EXPECT_FLOAT_EQ(near.y, 50.0f);
  S_VECTOR4 below{0.0f, 30.0f, 0.0f, 1.0f};
  EXPECT_FALSE(SnapToGroundBelow(&GroundAtFifty, below, 10.0f, &distance, &below));
  EXPECT_FLOAT_EQ(below.y, 30.0f);
  EXPECT_TRUE(SnapToGroundBelow(&GroundAtFifty, below, 25.0f, &distance, &below));
  EXPECT_FLOAT_EQ(distance, 20.0f);
  EXPECT_FLOAT_EQ(below.y, 50.0f);
}

TEST_F(UnitQueriesTest, SnapsRefuseNanPositionsAndMissingSources) {
  const S_VECTOR4 nan{0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f};
  const S_VECTOR4 p{0.0f, 50.0f, 0.0f, 1.0f};
  float distance = 3.0f;
  S_VECTOR4 snapped{};
  EXPECT_FALSE(SnapToGroundBelow(&GroundAtFifty, nan, 10.0f, &distance, &snapped));
  EXPECT_FALSE(SnapToGroundNear(&GroundAtFifty, nan, 10.0f, &distance, &snapped));
  EXPECT_FALSE(SnapToGroundBelow(nullptr, p, 10.0f, &distance, &snapped));
  EXPECT_FALSE(SnapToGroundNear(nullptr, p, 10.0f, &distance, &snapped));
  EXPECT_FALSE(SnapToGroundNear(&GroundAtFifty, p, 10.0f, nullptr, &snapped));
  EXPECT_FLOAT_EQ(distance, 3.0f);
  // A source that answers no number moves nothing either.
  const GroundHeightSource nanGround = [](const S_VECTOR4*, S_VECTOR4*, int32_t*) {
    return std::numeric_limits<float>::quiet_NaN();
  };
  snapped = p;
  EXPECT_FALSE(SnapToGroundBelow(nanGround, p, 10.0f, &distance, &snapped));
  EXPECT_FALSE(SnapToGroundNear(nanGround, p, 10.0f, &distance, &snapped));
  EXPECT_FLOAT_EQ(distance, 3.0f);
  EXPECT_FLOAT_EQ(snapped.y, 50.0f);
}

TEST_F(UnitQueriesTest, UnitOfficerCostumeFromTheOfficersRowOrTheUnitsWord) {
  services_->unitOfficer = [](int32_t unit, int32_t* officer, int32_t* costumeWord) {
    if (unit > 200) return false;
    *officer = unit == 5 ? -1 : 70;
    *costumeWord = 11;
    return true;
  };
  Row(70)->officer = 70;
  Row(70)->costume = 9;  // 8..23 are open to officers 0..76
  int32_t costume = -1;
  EXPECT_EQ(GetUnitOfficerCostume(3, &costume), 70);
  EXPECT_EQ(costume, 9);
  Row(70)->costume = -1;  // the row names no costume: the unit's own word
  EXPECT_EQ(GetUnitOfficerCostume(3, &costume), 70);
  EXPECT_EQ(costume, 11);
  costume = -1;
  EXPECT_EQ(GetUnitOfficerCostume(5, &costume), -1);  // no officer
  EXPECT_EQ(GetUnitOfficerCostume(220, &costume), -1);
  EXPECT_EQ(GetUnitOfficerCostume(250, &costume), -1);
  EXPECT_EQ(GetUnitOfficerCostume(-1, &costume), -1);
  EXPECT_EQ(costume, -1);
}

TEST_F(UnitQueriesTest, SlotWeaponIsTheRecordEntryOfTheActionsSlot) {
  services_->extraPartWeapon = [](int32_t part) -> int32_t { return part == 17 ? 555 : part == 20 ? 9000 : -1; };
  Row(40)->lookWords[1] = 17;
  Row(40)->lookWords[2] = 467;  // past the weapon entries
  Row(40)->lookWords[3] = 20;   // an entry naming no weapon
  Row(40)->weapon = 1200;
  EXPECT_EQ(GetSlotWeaponId(40, 12), -1);  // no actor
  CActDataBase* actor = PlaceTestActor(manager_, 0, 12);
  ASSERT_NE(actor, nullptr);
  auto* action = static_cast<FakeAction*>(actor->GetAction());
  CActFuncStatusWeapon weapon;
  struct Case {
    int32_t slot;
    int32_t slotWeapon;
  } cases[] = {{0, -1}, {2, 555}, {3, -1}, {5, -1}};
  for (const Case& c : cases) {
    action->weaponSlot = c.slot;
    EXPECT_EQ(GetSlotWeaponId(40, 12), c.slotWeapon) << c.slot;
    // Only a record that takes its weapon from the action reads the slot.
    Row(40)->flags = 0;
    EXPECT_EQ(weapon.GetWeaponId(12, 40), 1200);
    Row(40)->flags = 0x80u << 24;
    EXPECT_EQ(weapon.GetWeaponId(12, 40), c.slotWeapon >= 0 ? c.slotWeapon : 1200) << c.slot;
  }
  action->weaponSlot = 4;
  EXPECT_EQ(GetSlotWeaponId(40, 12), 9000);  // the entry table's answer as it stands
  EXPECT_EQ(weapon.GetWeaponId(12, 40), 1200);  // but no weapon id: the record's
  EXPECT_EQ(GetSlotWeaponId(40, 5000), -1);
}

TEST_F(UnitQueriesTest, ClearingThePendingVoiceDropsTheCooldownToo) {
  CActModuleStatusUnitPadTalker unit;
  unit.voiceId = 4;
  unit.voiceParameter = 2;
  unit.voiceDelay = 10.0f;
  unit.voiceRemaining = 3.0f;
  unit.cooldown = 50;
  unit.ClearPendingVoice();
  EXPECT_EQ(unit.voiceId, -1);
  EXPECT_EQ(unit.voiceParameter, -1);
  EXPECT_FLOAT_EQ(unit.voiceDelay, 0.0f);
  EXPECT_FLOAT_EQ(unit.voiceRemaining, 0.0f);
  EXPECT_EQ(unit.cooldown, 0);
}

}  // namespace
