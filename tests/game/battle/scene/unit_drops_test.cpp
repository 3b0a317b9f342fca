// The kill counters and the drop choice over a real battle data block,
// simulation block, player block, item, weapon and character tables and
// the battle set-up: player 0 on side 0 with unit 10, enemy unit 20 of
// army 5 (side 1, group 30 its active group).

#include "game/battle/scene/unit_drops.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/actor/collision/act_collide_damage.h"
#include "game/battle/scene/unit_defeat.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/item_record.h"
#include "game/data/state/weapon_record.h"
#include "tests/support/battle_companion_fixture.h"

namespace {

// Collects what the kill counter reports: the hundreds and great kills by value in call order, the
// skill and officer calls as plain counts.
struct KillLog {
  std::vector<int32_t> milestones;
  std::vector<int32_t> greatKills;
  int32_t skills = 0;
  int32_t calls = 0;
};
// The logging lambdas capture nothing, so they reach the current test's log through this pointer.
// SetUp must aim it at log_ before any kill is counted, and TearDown clears it.
KillLog* g_killLog = nullptr;

// The first argument of each hook is dropped, so the log shows what was posted but not for whom.
KillCountOps LoggingKillOps() {
  KillCountOps ops;
  ops.postKillMilestone = [](int32_t, int32_t kills) { g_killLog->milestones.push_back(kills); };
  ops.postGreatKill = [](int32_t, int32_t which) { g_killLog->greatKills.push_back(which); };
  ops.applyKillSkills = [](int32_t) { ++g_killLog->skills; };
  ops.records.tryOfficerCall = [](int32_t) { ++g_killLog->calls; };
  return ops;
}

// The seed after which the next draws modulo 100 are `first` and then
// `second` (-1: any).
uint32_t SeedDrawing(int32_t first, int32_t second) {
  // Replays the generator's step by hand: a is the state after one draw, b after two, and a draw
  // is the state shifted down 16 bits. Seed 1 gives a = 1103527590, which shifts to 16838, so its
  // first draw modulo 100 is 38. The search has no end of its own, so `first` must lie in 0 to 99;
  // the unsigned products wrap by design.
  for (uint32_t seed = 1;; ++seed) {
    const uint32_t a = seed * 1103515245u + 12345u;
    const uint32_t b = a * 1103515245u + 12345u;
    if (static_cast<int32_t>((a >> 16) % 100) != first) continue;
    if (second < 0 || static_cast<int32_t>((b >> 16) % 100) == second) return seed;
  }
}

class UnitDropsTest : public BattleCompanionFixture {
 protected:
  void SetUp() override {
    // The base fixture goes first, because the lines below write through players_ and battle_.
    // TearDown mirrors this and calls the base last.
    BattleCompanionFixture::SetUp();
    g_killLog = &log_;
    ASSERT_TRUE(AllocateItemTable());
    ASSERT_TRUE(AllocateWeaponTable());
    ASSERT_TRUE(AllocateCharacterTable());
    ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
    // A type other than 12 as the default; the test for type 12 overwrites it.
    GetBattleSetup()->params.battleType = 3;
    players_->playerCount = 1;
    players_->players[0].side = 0;
    players_->players[0].unit = 10;
    players_->players[0].army = 0;
    players_->players[0].shownSide = 0;
    GetGameModeState()->modeNumber.store(0);
    battle_->sides[0].rating = 500;
    BattleArmyRecord& army = battle_->armies[5];
    army.index = 5;
    army.side = 1;
    // Position 0 of the list holds group 30, which makes it the active group. Unit 20 is placed in
    // that same group below, so it can take the army's reserved item.
    army.groupList[0] = 30;
    army.groupCount = 1;
    army.groupPosition = 0;
    battle_->groups[30].army = 5;
    PlaceCompanionUnit(20, 1, 0.0f, 0.0f, 30);
    PlaceCompanionUnit(10, 0, 0.0f, 0.0f, 31);
  }
  void TearDown() override {
    // The game mode state outlives a single test, and some tests raise the mode number or level,
    // so both return to 0 here.
    GetGameModeState()->modeNumber.store(0);
    GetGameModeState()->modeLevel.store(0);
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    ReleaseCharacterTable();
    ReleaseWeaponTable();
    ReleaseItemTable();
    g_killLog = nullptr;
    BattleCompanionFixture::TearDown();
  }
  // Dereferences the lookup unchecked, so the table must be allocated and the index in range.
  static ItemRecord& Item(int32_t i) { return *GetItemRecord(GetItemTable(), i); }
  static WeaponRecord& Weapon(int32_t w) { return *GetWeaponRecord(GetWeaponTable(), w); }
  BattleUnitRecord& Enemy() { return battle_->units[20]; }

  KillLog log_;
  DropOps drops_;
};

TEST_F(UnitDropsTest, KillsCountTheirHundredsFiftiesAndGreatKills) {
  struct Case {
    int32_t before;
    int32_t after;
    std::vector<int32_t> milestones;
    std::vector<int32_t> greatKills;
    int32_t skills;
    int32_t rating;
  };
  // Fifty kills apply the skills alone; a hundred also posts the milestone, makes the officer call
  // and adds 10 to the side's rating. 500 and 1000 add great kills 0 and 1. At 9999 the counter
  // stays put and reports nothing, and a negative count restarts at 1.
  const Case cases[] = {
      {0, 1, {}, {}, 0, 500},
      {49, 50, {}, {}, 1, 500},
      {99, 100, {100}, {}, 1, 510},
      {499, 500, {500}, {0}, 1, 510},
      {999, 1000, {1000}, {1}, 1, 510},
      {9999, 9999, {}, {}, 0, 500},
      {-5, 1, {}, {}, 0, 500},
  };
  for (const Case& c : cases) {
    // Log and rating start afresh for each row, so the expected values are per kill and not
    // running totals.
    log_ = KillLog{};
    battle_->sides[0].rating = 500;
    players_->players[0].killCount = c.before;
    const int32_t crossed = CountPlayerKillOf(players_, 0, LoggingKillOps());
    EXPECT_EQ(players_->players[0].killCount, c.after) << c.before;
    EXPECT_EQ(log_.milestones, c.milestones) << c.before;
    // The return value is the hundred just reached, or 0 when the kill reached none.
    EXPECT_EQ(crossed, c.milestones.empty() ? 0 : c.milestones[0]) << c.before;
    EXPECT_EQ(log_.greatKills, c.greatKills) << c.before;
    EXPECT_EQ(log_.skills, c.skills) << c.before;
    EXPECT_EQ(log_.calls, static_cast<int32_t>(c.milestones.size())) << c.before;
    EXPECT_EQ(battle_->sides[0].rating, c.rating) << c.before;
  }
  // Kill 200 is worth 10 points, but 995 + 10 = 1005 is held at 999.
  battle_->sides[0].rating = 995;
  players_->players[0].killCount = 199;
  CountPlayerKillOf(players_, 0, LoggingKillOps());
  EXPECT_EQ(battle_->sides[0].rating, 999);
}

TEST_F(UnitDropsTest, TheDropRollNeedsWeightsAndDrawsThePickOnlyFromTwoUp) {
  // Level 0: a first draw below 90 passes the roll.
  SetRandomSeed(SeedDrawing(10, -1));
  EXPECT_EQ(ChooseDropItemKind(0, 0, true), -1);  // no weights at all
  // The level roll is spent even though there is nothing to pick. Seed search is deterministic, so
  // calling it again yields the seed that was set above.
  EXPECT_EQ(DrawsSince(SeedDrawing(10, -1)), 1);

  // Item 6 becomes the sole entry with weight in this byte, so the sum is 1 and the pick is
  // certain.
  Item(6).byteB = 1;
  const uint32_t seed = SeedDrawing(10, -1);
  SetRandomSeed(seed);
  EXPECT_EQ(ChooseDropItemKind(0, 77, true), 6);
  EXPECT_EQ(DrawsSince(seed), 1);  // a sum of 1 draws no pick
  // The officer's weights are byte 10.
  SetRandomSeed(seed);
  // Item 6 has no weight in the officer's byte, so the sum is 0 and the answer is -1 although the
  // level roll passes.
  EXPECT_EQ(ChooseDropItemKind(0, 0, false), -1);

  // A failed level roll falls back to `chance` on a second draw.
  SetRandomSeed(SeedDrawing(95, 40));
  // 95 fails the level roll, and the second draw of 40 is not below the chance of 30. With 20
  // below, the fallback passes and item 6 is picked.
  EXPECT_EQ(ChooseDropItemKind(30, 0, true), -1);
  SetRandomSeed(SeedDrawing(95, 20));
  EXPECT_EQ(ChooseDropItemKind(30, 0, true), 6);
}

TEST_F(UnitDropsTest, TheBonusRollWalksItsLevelsWeights) {
  // The first draw is the gate and the second the pick. At level 0 a gate draw of 11 passes and 12
  // fails, so the last seed of this level gives -1 whatever its second draw.
  SetRandomSeed(SeedDrawing(11, 4));
  EXPECT_EQ(ChooseBonusDrop(), 1);
  SetRandomSeed(SeedDrawing(11, 19));
  EXPECT_EQ(ChooseBonusDrop(), 0);
  SetRandomSeed(SeedDrawing(11, 99));
  EXPECT_EQ(ChooseBonusDrop(), 9);
  SetRandomSeed(SeedDrawing(12, 0));
  EXPECT_EQ(ChooseBonusDrop(), -1);
  GetGameModeState()->modeNumber.store(3);
  SetRandomSeed(SeedDrawing(3, 0));
  EXPECT_EQ(ChooseBonusDrop(), 0);  // item 1 weighs nothing at level 3
}

TEST_F(UnitDropsTest, AWeaponDropTakesTheFirstFreeSlotAndMakesItsCarrier) {
  // The row's index is set to its own number to count as loaded; row 301 is left as allocated and
  // is refused below.
  Weapon(300).index = 300;
  Weapon(300).type = 5;
  const int32_t item = AddWeaponDropSlot(&battle_->map, 300, drops_);
  // Slots and carrier items run in parallel: slot 0 belongs to item 29, slot 1 to item 30, and so
  // on.
  EXPECT_EQ(item, 29);
  EXPECT_EQ(Item(29).effectKind, 9);
  EXPECT_EQ(Item(29).secondKind, 12);
  EXPECT_EQ(Item(29).weapon, 300);
  EXPECT_EQ(battle_->map.weaponDrops[0].weapon, 300);
  // Lying in a slot makes the weapon no longer free, yet it remains droppable by kind; the two
  // checks answer different questions.
  EXPECT_FALSE(IsWeaponDropFree(300, drops_));
  EXPECT_TRUE(IsWeaponDroppable(300, drops_));
  // A weapon row not loaded is no weapon.
  EXPECT_EQ(AddWeaponDropSlot(&battle_->map, 301, drops_), -1);

  // Occupies all the slots, so the next add finds no room and must return -1.
  for (int32_t i = 0; i < kWeaponDropSlots; ++i) SetWeaponDropSlot(&battle_->map, 29 + i, 1000 + i);
  // Wiped after the fill, so a weapon of 0 afterwards shows that the refused add did not write to
  // this item.
  Item(40) = ItemRecord{};
  EXPECT_EQ(AddWeaponDropSlot(&battle_->map, 300, drops_), -1);
  EXPECT_EQ(Item(40).weapon, 0);
  SetWeaponDropSlot(&battle_->map, 28, 5);  // not a carrier: nothing
}

TEST_F(UnitDropsTest, APlayersSideDropsNothingAndClearsItsArmysReservation) {
  // Army and unit both move to side 0, where player 0 stands. The reservation is then dropped
  // without being handed out, and both item slots keep what they held.
  battle_->armies[5].side = 0;
  Enemy().side = 0;
  battle_->armies[5].reservedItem = 4;
  Enemy().itemSlots[0] = 7;
  Enemy().itemSlots[1] = 8;
  DecideUnitDropItem(battle_.get(), players_, 20, 10, nullptr, drops_);
  EXPECT_EQ(battle_->armies[5].reservedItem, -1);
  EXPECT_EQ(Enemy().itemSlots[0], 7);
  EXPECT_EQ(Enemy().itemSlots[1], 8);
}

TEST_F(UnitDropsTest, TheActiveGroupDropsItsArmysReservedItemOnce) {
  battle_->armies[5].reservedItem = 4;
  Enemy().itemSlots[1] = 8;
  DecideUnitDropItem(battle_.get(), players_, 20, 10, nullptr, drops_);
  EXPECT_EQ(Enemy().itemSlots[0], 4);
  // Taking the reserved item also empties the second slot, which held 8.
  EXPECT_EQ(Enemy().itemSlots[1], -1);
  EXPECT_EQ(battle_->armies[5].reservedItem, -1);

  // A detached unit does not take it; outside type 12 the reservation goes.
  battle_->armies[5].reservedItem = 4;
  Enemy().detached = 1;
  // The first call left 4 in the slot; emptying it lets the check tell a fresh drop from the old
  // one.
  Enemy().itemSlots[0] = -1;
  DecideUnitDropItem(battle_.get(), players_, 20, 10, nullptr, drops_);
  EXPECT_EQ(Enemy().itemSlots[0], -1);
  EXPECT_EQ(battle_->armies[5].reservedItem, -1);
}

TEST_F(UnitDropsTest, TypeTwelveBattlesRollOrReserveTheDrop) {
  GetBattleSetup()->params.battleType = 12;
  Enemy().itemSlots[0] = 3;
  GetGameModeState()->flagsA.store(0x2000000u);
  DecideUnitDropItem(battle_.get(), players_, 20, 10, nullptr, drops_);
  EXPECT_EQ(Enemy().itemSlots[0], -1);
  // Put back by hand, since TearDown resets the mode number and level but not these flags.
  GetGameModeState()->flagsA.store(0);

  // A detached soldier (class not 3) with the bonus byte rolls the bonus.
  Enemy().detached = 1;
  GetUnitRuntimeRecord(20)->bonusDrop = 1;
  // The first draw of 0 passes the bonus gate and the second draw of 99 picks item 9.
  SetRandomSeed(SeedDrawing(0, 99));
  DecideUnitDropItem(battle_.get(), players_, 20, 10, nullptr, drops_);
  EXPECT_EQ(Enemy().itemSlots[0], 9);

  // Without it, a player's special kill reserves the drop for the player.
  GetUnitRuntimeRecord(20)->bonusDrop = 0;
  DamageKillRecord info;
  info.masterSpecialClass4 = 1;
  DecideUnitDropItem(battle_.get(), players_, 20, 10, &info, drops_);
  // The 9 is left over from the bonus roll: reserving sets the unit's flag and leaves the slot
  // alone. The next call, without a kill record, empties it.
  EXPECT_EQ(Enemy().itemSlots[0], 9);
  EXPECT_NE(Enemy().flags & kUnitFlagDropForPlayer0, 0);
  DecideUnitDropItem(battle_.get(), players_, 20, 10, nullptr, drops_);
  EXPECT_EQ(Enemy().itemSlots[0], -1);

  // A member soldier rolls the drop kinds by its weights.
  Enemy().detached = 0;
  Item(2).byteB = 1;
  // Item 2 alone has weight, so the sum is 1 and no second draw is made; that is why the second
  // value may be anything.
  SetRandomSeed(SeedDrawing(0, -1));
  DecideUnitDropItem(battle_.get(), players_, 20, 10, nullptr, drops_);
  EXPECT_EQ(Enemy().itemSlots[0], 2);
}

TEST_F(UnitDropsTest, APlayersSpecialKillOfAnOfficerDropsAWeaponOfTheOfficersTypeElseASpareOne) {
  // Enemy row 60 names low officer 50 with weapon 100 (type 7); weapons 100
  // and 120 may drop at rarity 0, 120 being of the spare type 85.
  CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), 60);
  row->officer = 50;
  row->weapon = 100;
  for (int32_t w : {100, 120}) {
    Weapon(w).index = w;
    Weapon(w).flags = 0x8;
    Weapon(w).grade = 0;
  }
  Weapon(100).type = 7;
  Weapon(120).type = 85;
  // Links the unit to row 60, through which the officer and the weapon type 7 are found.
  Enemy().masterRow = 60;
  battle_->armies[5].retreatMode = 1;
  battle_->armies[0].masterRow = -1;
  GetGameModeState()->modeLevel.store(10);  // drop level 0 + 10 / 10
  DamageKillRecord info;
  info.attackClass4 = 1;
  DecideUnitDropItem(battle_.get(), players_, 20, 10, &info, drops_);
  // Weapon 100 matches the officer's type 7, so it goes into slot 0 and the unit carries item 29.
  // The second kill finds it taken and puts weapon 120 into slot 1, carried by item 30.
  EXPECT_EQ(Enemy().itemSlots[0], 29);
  EXPECT_EQ(battle_->map.weaponDrops[0].weapon, 100);
  EXPECT_EQ(Item(29).weapon, 100);

  // Weapon 100 now lies in a slot: the spare type is taken next.
  DecideUnitDropItem(battle_.get(), players_, 20, 10, &info, drops_);
  EXPECT_EQ(Enemy().itemSlots[0], 30);
  EXPECT_EQ(battle_->map.weaponDrops[1].weapon, 120);
  // A weapon the player holds never drops; without the kill's mark nothing
  // drops either.
  drops_.weaponHeld = [](int32_t) { return 1; };
  Enemy().itemSlots[0] = -1;
  DecideUnitDropItem(battle_.get(), players_, 20, 10, &info, drops_);
  EXPECT_EQ(Enemy().itemSlots[0], -1);
  drops_.weaponHeld = nullptr;
  DecideUnitDropItem(battle_.get(), players_, 20, 10, nullptr, drops_);
  EXPECT_EQ(Enemy().itemSlots[0], -1);
}

TEST_F(UnitDropsTest, OutOfRangeUnitsAndMissingRecordsChangeNothing) {
  // Unit numbers beyond either end and a null battle must simply return.
  DecideUnitDropItem(battle_.get(), players_, 150, 10, nullptr, drops_);
  DecideUnitDropItem(battle_.get(), players_, -1, 10, nullptr, drops_);
  DecideUnitDropItem(nullptr, players_, 20, 10, nullptr, drops_);
  // One player is set up, so index 1 is the first past the end and reads as 0 kills.
  EXPECT_EQ(GetPlayerKillCount(players_, 1), 0);
  EXPECT_EQ(GetPlayerKillCount(nullptr, 0), 0);
  BattlePlayerRecord& player = players_->players[0];
  player.eventCounters[1] = 9999;
  CountSpecialRowKill(&player);
  EXPECT_EQ(player.eventCounters[1], 9999);
}

}  // namespace

namespace {

TEST(RaiseCappedTest, ACounterRisesByOneWithinOneAndItsCap) {
  struct Case {
    int32_t before;
    // The result is held between 1 and the cap of 100: -7 + 1 = -6 becomes 1, and 5000 drops to
    // 100. The INT32_MAX row demands that the cap is applied without first adding 1, which would
    // overflow a signed integer.
    int32_t after;
  } const cases[] = {{0, 1}, {41, 42}, {99, 100}, {100, 100}, {5000, 100}, {-7, 1}, {INT32_MIN, 1}, {INT32_MAX, 100}};
  for (const Case& c : cases) {
    int32_t counter = c.before;
    RaiseCapped(&counter, kOfficerKillCap);
    EXPECT_EQ(counter, c.after) << c.before;
  }
}

}  // namespace
