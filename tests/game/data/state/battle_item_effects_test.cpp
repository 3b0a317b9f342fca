// Sections: the fixture, one case per effect kind, refusals and the steps
// after the effect.

#include "game/data/state/battle_item_effects.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "game/data/state/item_record.h"
#include "tests/game/data/state/state_rules_fixture.h"

namespace {

using state_rules::Services;
using state_rules::TheServices;

// --------------------------------------------------------------- fixture

// Unit 10 leads side 0 (item factor 2), unit 20 side 1 (item factor 3);
// unit 30 leads nothing. Side 1's gauge holds stored level 4, current 1.
class ItemEffectTest : public state_rules::StateRulesTest {
 protected:
  // Units 10 and 20 match an entry of leaderUnits and 30 matches neither, so a case with
  // kPlainUnit shows what an item does for a unit without a side of its own.
  static constexpr int32_t kPlayerLeader = 10;
  static constexpr int32_t kEnemyLeader = 20;
  static constexpr int32_t kPlainUnit = 30;

  void SetUp() override {
    StateRulesTest::SetUp();
    InstallShell();
    InstallBattleData();
    Services& battle = TheServices();
    battle.leaderUnits[0] = kPlayerLeader;
    battle.leaderUnits[1] = kEnemyLeader;
    // The factors differ from each other and from 1, so an expected strength tells which side's
    // factor was used, or that none was.
    battle.itemFactor[0] = 2.0f;
    battle.itemFactor[1] = 3.0f;
    // Current level 1 and counter 0.5 both lie away from what a refill leaves, 4 and 0, so both
    // halves of a refill can be seen.
    battle.gauges[1] = {4, 1, 0.5f};
  }
  // Writes straight into the live item table and uses the record pointer unchecked, so item has to
  // be an index the table holds. Without a weapon argument the record gets -1.
  static void SetItem(int32_t item, int16_t kind, int16_t amount, int16_t weapon = -1) {
    ItemRecord* record = GetItemRecord(GetItemTable(), item);
    record->index = item;
    record->effectKind = kind;
    record->amount = amount;
    record->weapon = weapon;
  }
};

using Registered = std::vector<std::tuple<int32_t, int32_t, int32_t>>;
using Adds = std::vector<std::pair<int32_t, float>>;
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// ------------------------------------------------ one case per effect kind

TEST_F(ItemEffectTest, EachKindDoesItsOwnEffect) {
  // The lists hold what the test services should have logged for one call. An empty list is a
  // demand too: that operation must not have run.
  struct Case {
    const char* name;
    int32_t item;
    int16_t kind;
    int16_t amount;
    int16_t weapon;
    int32_t unit;
    bool taken;
    Adds adds;
    Pairs gaugeRuns;
    bool refilledEnemy;
    Pairs grants;
    // Each entry is side, item, unit. A refused item leaves it empty, and so does a unit that
    // leads no side.
    Registered registered;
  };
  // Kind 0 scales for a leader, 50 * 2.0 = 100 for unit 10, but adds -40 unscaled for unit 30.
  // Kind 3 adds a flat 1000 even for unit 20, whose factor is 3. Kinds 9 and 10 grant the weapon
  // only by item number: item 30 lies in 29..48 and gives {0, 100}, while item 20 is still taken
  // and registered but grants nothing.
  const Case cases[] = {
      {"0 for a leader uses the side's factor", 11, 0, 50, -1, kPlayerLeader, true,
       {{kPlayerLeader, 100.0f}}, {}, false, {}, {{0, 11, kPlayerLeader}}},
      {"0 for another unit", 11, 0, -40, -1, kPlainUnit, true, {{kPlainUnit, -40.0f}}, {}, false,
       {}, {}},
      {"0 with amount 0 changes nothing", 11, 0, 0, -1, kPlayerLeader, true, {}, {}, false, {}, {}},
      {"1 runs the gauge", 12, 1, 0, -1, kPlayerLeader, true, {}, {{0, 1}}, false, {},
       {{0, 12, kPlayerLeader}}},
      {"1 for another unit", 12, 1, 0, -1, kPlainUnit, false, {}, {}, false, {}, {}},
      {"2 refills the gauge", 13, 2, 0, -1, kEnemyLeader, true, {}, {}, true, {},
       {{1, 13, kEnemyLeader}}},
      {"2 for another unit", 13, 2, 0, -1, kPlainUnit, false, {}, {}, false, {}, {}},
      {"3 for another unit", 14, 3, 0, -1, kPlainUnit, true, {{kPlainUnit, 1000.0f}}, {}, false,
       {}, {}},
      {"3 for a leader also refills", 14, 3, 0, -1, kEnemyLeader, true,
       {{kEnemyLeader, 1000.0f}}, {}, true, {}, {{1, 14, kEnemyLeader}}},
      {"5 waits", 15, 5, 9, -1, kPlainUnit, true, {}, {}, false, {}, {}},
      {"16 waits", 15, 16, 9, -1, kPlayerLeader, true, {}, {}, false, {}, {{0, 15, kPlayerLeader}}},
      {"9 grants the weapon for items 29..48", 30, 9, 0, 100, kPlayerLeader, true, {}, {}, false,
       {{0, 100}}, {{0, 30, kPlayerLeader}}},
      {"10 outside items 29..48 grants nothing", 20, 10, 0, 100, kPlayerLeader, true, {}, {},
       false, {}, {{0, 20, kPlayerLeader}}},
      {"9 with weapon 5000", 30, 9, 0, 5000, kPlayerLeader, false, {}, {}, false, {}, {}},
      {"9 for another unit", 30, 9, 0, 100, kPlainUnit, false, {}, {}, false, {}, {}},
      {"11 is refused", 16, 11, 0, -1, kPlayerLeader, false, {}, {}, false, {}, {}},
      {"13 is refused", 16, 13, 0, -1, kPlayerLeader, false, {}, {}, false, {}, {}},
      {"19 is refused", 16, 19, 0, -1, kPlayerLeader, false, {}, {}, false, {}, {}},
      {"no kind is refused", 16, -1, 0, -1, kPlayerLeader, false, {}, {}, false, {}, {}},
  };
  for (const Case& c : cases) {
    // The logs grow with each call, so they are emptied per row; otherwise a row would be compared
    // with the calls of the rows before it.
    TheServices().strengthAdds.clear();
    TheServices().gaugeRuns.clear();
    TheServices().weaponGrants.clear();
    TheServices().registered.clear();
    // Kinds 2 and 3 change this gauge, so it goes back to its unfilled state before the next row.
    TheServices().gauges[1] = {4, 1, 0.5f};
    SetItem(c.item, c.kind, c.amount, c.weapon);

    EXPECT_EQ(ApplyItemEffect(c.item, c.unit), c.taken) << c.name;
    EXPECT_EQ(TheServices().strengthAdds, c.adds) << c.name;
    EXPECT_EQ(TheServices().gaugeRuns, c.gaugeRuns) << c.name;
    const BattleSideGauge& gauge = TheServices().gauges[1];
    // A refill brings the current level up to the stored level 4 and drops the counter to 0;
    // without one both keep the values set above.
    EXPECT_EQ(gauge.currentLevel, c.refilledEnemy ? 4 : 1) << c.name;
    EXPECT_EQ(gauge.counter, c.refilledEnemy ? 0.0f : 0.5f) << c.name;
    EXPECT_EQ(TheServices().weaponGrants, c.grants) << c.name;
    EXPECT_EQ(TheServices().registered, c.registered) << c.name;
  }
}

TEST_F(ItemEffectTest, WeaponItemsAreTakenAtOnceUnderFlag2) {
  TheServices().gameModeFlags = kGameModeWeaponItemsFree;
  // Weapon 5000 and a unit that leads nothing each make kind 9 fail in the table above. Under the
  // flag the item is taken all the same, and no weapon is granted.
  SetItem(30, 9, 0, 5000);
  EXPECT_TRUE(ApplyItemEffect(30, kPlainUnit));
  EXPECT_TRUE(TheServices().weaponGrants.empty());
}

// ----------------------------------------------- refusals and later steps

TEST_F(ItemEffectTest, EnemyLeaderIsRefusedUnderFlag800000) {
  TheServices().gameModeFlags = kGameModeEnemyItemsRefused;
  // Kind 4 is taken without any battle operation, so a refusal here can come only from the flag.
  SetItem(15, 4, 0);
  EXPECT_FALSE(ApplyItemEffect(15, kEnemyLeader));
  EXPECT_TRUE(ApplyItemEffect(15, kPlayerLeader));
  EXPECT_TRUE(ApplyItemEffect(15, kPlainUnit));
  // One entry for three calls: the enemy leader was refused, and the plain unit's item was taken
  // but has no side to be registered for.
  EXPECT_EQ(TheServices().registered, (Registered{{0, 15, kPlayerLeader}}));
}

TEST_F(ItemEffectTest, BadItemsAndUnitsAreRefused) {
  // Item 15 is made valid first, so that the last two calls fail because of the unit id alone.
  SetItem(15, 4, 0);
  EXPECT_FALSE(ApplyItemEffect(83, kPlayerLeader));
  EXPECT_FALSE(ApplyItemEffect(-1, kPlayerLeader));
  EXPECT_FALSE(ApplyItemEffect(15, kBattleUnitCount));
  EXPECT_FALSE(ApplyItemEffect(15, -1));
}

TEST_F(ItemEffectTest, MissingBattleOperationsMeanNoEffect) {
  SetItem(11, 0, 50);
  SetItem(15, 4, 0);
  // Empties every battle operation at once. Kind 0 needs one to add strength and is refused; kind
  // 4 needs none and is still taken.
  services_->battleData = {};
  EXPECT_FALSE(ApplyItemEffect(11, kPlainUnit));
  EXPECT_TRUE(ApplyItemEffect(15, kPlainUnit));

  // A leader's kind 3 needs both the strength and the gauge: without the
  // gauge nothing is done at all.
  BattleDataServices noGauge = state_rules::BattleDouble();
  noGauge.readGauge = nullptr;
  services_->battleData = noGauge;
  SetItem(14, 3, 0);
  EXPECT_FALSE(ApplyItemEffect(14, kEnemyLeader));
  // The operations are checked before the first one is used, so a refused kind 3 does not leave
  // half its effect behind.
  EXPECT_TRUE(TheServices().strengthAdds.empty());
}

TEST_F(ItemEffectTest, AfterTheEffectComeTheEffectListDlcHookAndTally) {
  SetItem(60, 4, 0);
  SetItem(11, 0, 0);
  // Side 0 has no effect list here, which skips the registering but not the steps that follow it.
  TheServices().effectLists[0] = false;
  TheServices().gameModeFlags = kGameModeItemTally;
  // The tally counts only while the mode flag is set and this index is the expected one; the test
  // later changes the index alone.
  TheServices().tallyIndex = kItemTallyIndex;

  EXPECT_TRUE(ApplyItemEffect(60, kPlayerLeader));  // no effect list: not registered
  EXPECT_TRUE(TheServices().registered.empty());
  EXPECT_EQ(TheServices().dlcItems, (Pairs{{60, kPlayerLeader}}));
  EXPECT_EQ(TheServices().tally, 1);

  EXPECT_TRUE(ApplyItemEffect(11, kPlayerLeader));  // amount 0: nothing at all
  EXPECT_EQ(TheServices().tally, 1);

  // With another index the tally stays at 1, yet the DLC hook still runs. Its log reaches 2 from
  // the two uses of item 60, as the amount 0 item added nothing.
  TheServices().tallyIndex = 2;
  EXPECT_TRUE(ApplyItemEffect(60, kPlainUnit));
  EXPECT_EQ(TheServices().tally, 1);
  EXPECT_EQ(TheServices().dlcItems.size(), 2u);
  EXPECT_FALSE(ApplyItemEffect(16, kPlainUnit));  // refused items run nothing after
  EXPECT_EQ(TheServices().dlcItems.size(), 2u);
}

}  // namespace
