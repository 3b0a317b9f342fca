// The item slot and pool services, the side and army messages, the weather
// change and the fire marks of a base's area.

#include <gtest/gtest.h>

#include <vector>

#include "game/battle/event/battle_notices.h"
#include "game/battle/mode/battle_values.h"
#include "game/battle/stratagem/item_slot_services.h"
#include "game/battle/stratagem/stratagem_battle_services.h"
#include "game/battle/stratagem/stratagem_services.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stratagem_fixture.h"

namespace {

using ScopedStratagemServices = ScopedServices<&GetStratagemServices, &InstallStratagemServices>;

// The hooks installed below capture nothing, so they leave their argument in these variables. A
// value of -1 after a call means the hook did not run since the last reset.
int32_t g_stageWeather = -1;
int32_t g_achievement = -1;
int32_t g_stopped = -1;

// Drives the stratagem services against a small battle whose outside calls are stubs. Each test
// fills armies, sides, cells or bases in data_, calls one service, then reads back the changed
// records, the queued event words or the argument a stub kept. The stub answers are fixed numbers
// that the cases are built around, so changing one means recomputing the expectations that rest on
// it.
class StratagemServicesTest : public StratagemFixture {
 protected:
  void SetUp() override {
    StratagemFixture::SetUp();
    g_stageWeather = g_achievement = g_stopped = -1;
    services_->setStageWeather = [](int32_t weather) { g_stageWeather = weather; };
    services_->unlockAchievement = [](int32_t id) { g_achievement = id; };
    services_->placeFire = [](const float*) { return int32_t{17}; };
    services_->stopFire = [](int32_t entry) { g_stopped = entry; };
    services_->weatherTransition = [](int32_t current, int32_t requested) {
      // Row 4 of the table: 3 -> 25 (none), 5 -> 4 (kept), 7 -> 9.
      if (current != 4) return -1;
      // With weather 4 the three answers lead ChangeWeather to three ends: 25 is silently dropped,
      // 4 equals the current weather and gives the kept notice, and 9 is a real change.
      return requested == 3 ? 25 : (requested == 5 ? 4 : (requested == 7 ? 9 : -1));
    };
    services_->playerArmy = [](int32_t player) { return player == 0 ? int32_t{1} : int32_t{250}; };
    // The 40 lies between the costs 30 and 41 that the payment test tries on a player's army.
    services_->playerGauge = [](int32_t player) { return player == 0 ? int32_t{40} : int32_t{0}; };
  }
  // Officers of side 0 with pools (maximum, current).
  void Officers(std::initializer_list<std::pair<int32_t, int32_t>> pools) {
    // Armies are numbered from 0 in list order, so the n-th pair of the list is also sideSetup[n],
    // which is what Pools reads back.
    int32_t army = 0;
    for (const auto& [max, current] : pools) {
      FieldArmy(army, 0, 0.0f, 0.0f);
      data_->sideSetup[army].poolMax = max;
      data_->sideSetup[army].pool = current;
      ++army;
    }
  }
  std::vector<int32_t> Pools(int32_t n) {
    std::vector<int32_t> out;
    for (int32_t a = 0; a < n; ++a) out.push_back(data_->sideSetup[a].pool);
    return out;
  }

  ScopedStratagemServices services_;
};

// An equal share comes first, then what did not fit goes to the others. In the second case each
// share is 10, the first officer takes 5, and the spare 5 are split 3 and 2. In the third the
// share is 5, the middle officer has only 2, and the missing 3 cost the others one more each, so
// 14 of the 15 points are taken.
TEST_F(StratagemServicesTest, SidePoolIsSpreadEvenlyThenByRoomOrHolding) {
  struct Case {
    const char* what;
    std::initializer_list<std::pair<int32_t, int32_t>> pools;
    int32_t total;
    int32_t amount;
    std::vector<int32_t> expected;
  } cases[] = {
      {"even gain", {{100, 0}, {100, 0}, {100, 0}}, 0, 30, {10, 10, 10}},
      {"gain past a full pool", {{5, 0}, {100, 0}, {100, 0}}, 0, 30, {5, 13, 12}},
      {"loss past an empty pool", {{100, 10}, {100, 2}, {100, 10}}, 50, -15, {4, 0, 4}},
      {"total below zero empties", {{100, 10}, {100, 2}, {100, 10}}, 10, -20, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    for (int32_t a = 0; a < 3; ++a) data_->armies[a] = BattleArmyRecord{};
    // The cases share one battle, so the side's list is emptied and the armies blanked before the
    // next officers are fielded.
    data_->sides[0].regularArmies.count = 0;
    Officers(c.pools);
    // The total is set apart from the pools: in the last case 10 - 20 is below zero, so everyone
    // is emptied although the pools hold 22.
    data_->sides[0].poolTotal = c.total;
    AddToSidePool(0, c.amount);
    EXPECT_EQ(Pools(3), c.expected) << c.what;
  }
  // Officers off the field keep their pools.
  data_->armies[1].flags = 0x1u;
  // The maximum is still 100, so a pool that stays at 7 was passed over and not merely full.
  data_->sideSetup[1].pool = 7;
  AddToSidePool(0, 20);
  EXPECT_EQ(data_->sideSetup[1].pool, 7);
  AddToSidePool(2, 20);  // no such side: nothing
}

// Three separate questions are asked of a slot: whether its frame has come, whether its side
// already has that stratagem set, and whether the army can pay.
TEST_F(StratagemServicesTest, ItemSlotTests) {
  FieldArmy(1, 0, 0.0f, 0.0f);
  FieldArmy(3, 1, 0.0f, 0.0f);
  SideSetupEntry& entry = data_->sideSetup[3];
  entry.itemSlots[0] = 40;
  entry.itemSlots[1] = 41;
  entry.itemStates[0].readyFrame = 100;
  entry.itemStates[1].readyFrame = -1;
  SetNow(99);
  EXPECT_FALSE(IsItemSlotReady(3, 0));
  SetNow(100);
  EXPECT_TRUE(IsItemSlotReady(3, 0));
  // Even 15 frames before the largest unsigned value, a ready frame of -1 keeps the slot closed.
  SetNow(0xFFFFFFF0u);
  EXPECT_FALSE(IsItemSlotReady(3, 1));  // never again
  EXPECT_FALSE(IsItemSlotReady(42, 0));

  // Army 3 is on side 1, and the set holds 32 stratagems to a word: 41 is bit 9 of the second
  // word. Item 40 in slot 0 would be bit 8, which stays clear.
  data_->sides[1].stratagemSet[1] = 1u << (41 - 32);
  EXPECT_TRUE(IsItemSlotFree(3, 0));
  EXPECT_FALSE(IsItemSlotFree(3, 1));
  EXPECT_FALSE(IsItemSlotFree(3, 2));  // empty slot

  // The cost: the row's word after its id.
  Row(40, 2, 30);
  entry.costPool = 29;
  EXPECT_FALSE(CanPayForItem(3, 0));
  // A pool equal to the cost is enough.
  entry.costPool = 30;
  EXPECT_TRUE(CanPayForItem(3, 0));
  // A player's army pays from its player's gauge (40).
  data_->sideSetup[1].itemSlots[0] = 40;
  // The flag changes the payer: the army's own costPool is no longer what decides, and a cost of
  // 30 passes against the gauge where 41 fails.
  data_->armies[1].flagsB |= kPlayersArmy;
  EXPECT_TRUE(CanPayForItem(1, 0));
  Row(40, 2, 41);
  EXPECT_FALSE(CanPayForItem(1, 0));
  // A stratagem that gives points is paid for with none, and a slot with
  // no row is not.
  Row(40, 2, -5);
  entry.costPool = 0;
  EXPECT_TRUE(CanPayForItem(3, 0));
  EXPECT_TRUE(CanPayForItem(1, 0));
  entry.itemSlots[0] = 115;
  EXPECT_FALSE(CanPayForItem(3, 0));
}

TEST_F(StratagemServicesTest, SideMessageColoursAndPing) {
  SideMessage message;
  message.side1 = 1;
  message.side2 = 5;
  message.text = 4;
  message.eventId = 4999;
  message.kinds[0] = kNoticeTagOfficer;
  message.values[0] = 77;
  ASSERT_TRUE(PostSideMessage(GetBattleEventSystem(), message));
  message.cellX = 12;
  message.cellZ = 34;
  // The same message goes out again with a cell set, so the two events may differ only by the
  // three leading ping words.
  ASSERT_TRUE(PostSideMessage(GetBattleEventSystem(), message));
  const auto events = EventWords(4999);
  ASSERT_EQ(events.size(), 2u);
  const std::vector<int32_t> record = {kNoticeCommandMessage, 4, 0, 10, 10, 77, 0, 0, 1, 3, 3};
  std::vector<int32_t> pinged = {kNoticeCommandCell, 12, 34};
  pinged.insert(pinged.end(), record.begin(), record.end());
  // One is 92 bytes, the other 104 (the ping first).
  EXPECT_TRUE((events[0] == record && events[1] == pinged) || (events[0] == pinged && events[1] == record));

  FieldArmy(6, 0, 0.0f, 0.0f);
  ASSERT_TRUE(PostArmyWithdrawMessage(GetBattleEventSystem(), 6));
  data_->armies[6].flags = 0x4u;
  ASSERT_TRUE(PostArmyWithdrawMessage(GetBattleEventSystem(), 6));
  EXPECT_FALSE(PostArmyWithdrawMessage(GetBattleEventSystem(), 250));
  std::vector<int32_t> texts;
  for (const auto& words : EventWords(kArmyWithdrawEventId)) texts.push_back(words[1]);
  // The order in which EventWords lists events is not relied on. Sorting makes the comparison
  // fixed, and needs kArmyWithdrawText to be the smaller number.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<int32_t>{kArmyWithdrawText, kArmyWithdrawnOutText}));
}

TEST_F(StratagemServicesTest, WeatherChangesDirectlyOrThroughTheTable) {
  StratagemBoard* board = &board_;
  // The playerArmy stub gives army 1 for player 0, so this caster earns the achievement when the
  // weather changes.
  board->records[0].caster = 1;  // player 0's army
  struct Case {
    int32_t requested;
    bool table;
    int32_t weather;       // after
    int32_t notice;        // -1 none
    bool changed;
  } cases[] = {
      {4, false, 4, kWeatherSameNotice, false},
      {3, true, 4, -1, false},   // the entry 25 changes nothing
      {6, true, 4, -1, false},   // no entry
      {5, true, 4, kWeatherKeptNotice, false},
      {21, false, 4, -1, false},
      {7, true, 9, kWeatherChangedNotice, true},
  };
  for (const Case& c : cases) {
    // The table stub answers only for weather 4, so every case has to start from it.
    data_->weather = 4;
    g_stageWeather = g_achievement = -1;
    // Notices of earlier cases stay queued, so each case is judged by how many were added.
    const size_t before = QueuedIds(kWeatherNoticeEventId).size();
    EXPECT_EQ(ChangeWeather(c.requested, board, 0, c.table), c.changed) << c.requested;
    EXPECT_EQ(data_->weather, c.weather);
    const auto events = EventWords(kWeatherNoticeEventId);
    if (c.notice < 0) {
      EXPECT_EQ(events.size(), before) << c.requested;
    } else {
      ASSERT_EQ(events.size(), before + 1) << c.requested;
      bool found = false;
      for (const auto& words : events) found = found || words[1] == c.notice;
      EXPECT_TRUE(found) << c.requested;
    }
    EXPECT_EQ(g_stageWeather, c.changed ? c.weather : -1);
    EXPECT_EQ(g_achievement, c.changed ? kWeatherAchievement : -1);
  }
  // Asked for directly: no notice, and no achievement for another caster.
  board->records[0].caster = 2;
  data_->weather = 4;
  g_achievement = -1;
  const size_t before = QueuedIds(kWeatherNoticeEventId).size();
  EXPECT_TRUE(ChangeWeather(11, board, 0, false));
  EXPECT_EQ(QueuedIds(kWeatherNoticeEventId).size(), before);
  EXPECT_EQ(g_achievement, -1);
}

TEST_F(StratagemServicesTest, BaseAreaMarksFollowTheNodeBytesAndComeOff) {
  PlaceBase(2, 0, 3500.0f, 4500.0f);
  BattleBaseRecord& base = data_->bases[2];
  base.routeNodes[0] = 0;  // node 0 is never marked
  base.routeNodes[1] = 5;
  base.routeNodeCount = 2;
  // Cells are numbered row x 128 + column, here 515 and 775. The node keeps only a pointer, so
  // this array must outlive the calls.
  uint16_t cells[] = {uint16_t(4 * 128 + 3), uint16_t(6 * 128 + 7)};
  BattleRouteNodeRecord& node = data_->routeNodes[5];
  node.cells = cells;
  node.cellCapacity = node.cellCount = 2;
  BattleGridCell& first = data_->grid[4 * 128 + 3];
  first.routeNodes[0] = 5;
  first.routeNodes[1] = 128;
  BattleGridCell& second = data_->grid[6 * 128 + 7];
  second.routeNodes[0] = 1;
  second.routeNodes[1] = 5;

  // The byte marked is spread[2 x node slot + side]. Node 5 is in slot 0 of the first cell and
  // slot 1 of the second, so side 1 writes bytes 1 and 3. Note that MarkBaseArea takes the base
  // first, UnmarkBaseArea the side first.
  MarkBaseArea(2, 1);
  EXPECT_EQ(base.fireEffect, 17);
  EXPECT_EQ(first.spread[1], 2);
  EXPECT_EQ(first.spread[3], kBattleNoBase);
  EXPECT_EQ(second.spread[3], 2);
  EXPECT_EQ(second.spread[1], kBattleNoBase);
  EXPECT_EQ(first.spread[0], kBattleNoBase);

  UnmarkBaseArea(0, 2);  // the other side's bytes name no base: only the fire goes
  EXPECT_EQ(g_stopped, 17);
  EXPECT_EQ(base.fireEffect, -1);
  EXPECT_EQ(first.spread[1], 2);
  // Marking again brings the fire back, because without one UnmarkBaseArea returns before it looks
  // at the bytes.
  MarkBaseArea(2, 1);
  UnmarkBaseArea(1, 2);
  EXPECT_EQ(first.spread[1], kBattleNoBase);
  EXPECT_EQ(second.spread[3], kBattleNoBase);
  UnmarkBaseArea(1, 2);  // no fire: nothing

  base.position[0] = -1.0f;  // outside the world
  MarkBaseArea(2, 1);
  EXPECT_EQ(base.fireEffect, -1);
}

}  // namespace
