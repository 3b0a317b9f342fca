// The sides' per-frame steps, the territory test and the removal of an
// army from its side's lists, on a constructed battle data block.

#include "game/battle/scene/side_steps.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/army_task.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_scene_services.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

// Runs the per-side steps on a constructed battle block and compares the records and the recorded
// service calls with expected values. SetUp replaces the services with small lambdas that append
// to the lists below, so a payment, a finished countdown or a reported remaining time shows up as
// an entry. The tests then set owners, armies, timers or grid cells directly in the block, call
// one step and read the result back from the block or the lists.
struct Paid {
  int32_t side;
  int32_t amount;
};
// The service lambdas capture nothing, so what they record has to live at namespace scope. The
// lists outlast each fixture, which is why SetUp empties them.
std::vector<Paid> g_paid;
std::vector<int32_t> g_ended;
std::vector<int32_t> g_remaining;

class SideStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_paid.clear();
    g_ended.clear();
    g_remaining.clear();
    scene_->addSideValue = [](int32_t side, int32_t amount) { g_paid.push_back({side, amount}); };
    // Being linear, the factor shows how many bases were counted: one gives 10, two give 20.
    scene_->sideIncomeFactor = [](int32_t bases) { return bases * 10; };
    scene_->sideCountdownEnd = [](int32_t side) { g_ended.push_back(side); };
    scene_->sideRemainingTime = [](int32_t frames) { g_remaining.push_back(frames); };
    // The income value is 5999 and not a round 6000, so a step that rounded instead of dropping
    // the fraction would work with 6 and not 5. Other entries read as 0.
    ai_->tuningParameter = [](int32_t entry, int32_t* out) {
      *out = entry == kSideIncomeParameter ? 5999 : 0;
      return true;
    };
    // The game mode state is not part of the constructed block and TimedEffects changes it, so it
    // is reset both here and in TearDown to keep one test's mode out of the next.
    GetGameModeState()->situation.store(0);
    players_ = UseStaticPlayerBlock();
    // With a single player on side 0, side 1 counts as the computer's side, which the counter test
    // relies on.
    players_->playerCount = 1;
    players_->players[0].side = 0;
  }
  void TearDown() override {
    ClearCurrentBattlePlayerBlock();
    GetGameModeState()->situation.store(0);
  }
  // Base `base` placed in the world and owned by `side`.
  void Own(int32_t base, int32_t side) {
    BattleBaseRecord& record = data_->bases[base];
    record.position[0] = 1000.0f + 100.0f * base;
    record.position[1] = 0.0f;
    record.position[2] = 1000.0f;
    record.owner = side;
  }
  ScopedBattleData data_;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> scene_;
  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> ai_;
  BattlePlayerBlock* players_ = nullptr;
};

TEST_F(SideStepsTest, IncomeIsPaidOnTheSidesFramesByTheBasesHeld) {
  Own(0, 1);
  Own(1, 1);
  Own(2, 0);
  struct Case {
    int32_t side;
    uint32_t frame;
    bool paid;
    int32_t amount;
  };
  // trunc(5999 / 1000) = 5; side 1 holds two bases (factor 20), side 0 one.
  const Case cases[] = {
      {1, 30, true, 5 * 20 / 100}, {1, 90, true, 1}, {1, 150, true, 1}, {1, 60, false, 0},
      {1, 31, false, 0},           {0, 0, true, 0},  {0, 120, true, 0}, {0, 30, false, 0},
  };
  for (const Case& c : cases) {
    g_paid.clear();
    StepSideIncome(data_.get(), c.side, c.frame);
    ASSERT_EQ(g_paid.size(), c.paid ? 1u : 0u) << c.side << " at " << c.frame;
    if (c.paid) {
      EXPECT_EQ(g_paid[0].side, c.side);
      EXPECT_EQ(g_paid[0].amount, c.amount) << c.side << " at " << c.frame;
    }
  }
  // A side holding no base is paid nothing, and more than 20 bases count
  // as 20 (the table has 20 in all, so the cap never lowers a real count).
  for (BattleBaseRecord& base : data_->bases) base.owner = kBattleNoSide;
  g_paid.clear();
  // Frame 210 is 30 + 3 * 60, a paying frame for side 1, so the empty list comes from holding no
  // base and not from the timing.
  StepSideIncome(data_.get(), 1, 210);
  EXPECT_TRUE(g_paid.empty());
  // Sides out of range and a missing block do nothing.
  StepSideIncome(data_.get(), 2, 0);
  StepSideIncome(data_.get(), -1, 0);
  StepSideIncome(nullptr, 0, 0);
  EXPECT_TRUE(g_paid.empty());
}

TEST_F(SideStepsTest, IncomeIsPaidOnceWhileTheClockStands) {
  // Pauses that stop the clock may still step the records every frame.
  Own(0, 0);
  // Three steps on the paying frame 60 must give one entry. Entries are counted because one base
  // earns an amount of 0 here, so a sum would not show a double payment.
  for (int32_t frame = 0; frame < 3; ++frame) StepSideIncome(data_.get(), 0, 60);
  EXPECT_EQ(g_paid.size(), 1u);
  StepSideIncome(data_.get(), 0, 120);
  EXPECT_EQ(g_paid.size(), 2u);
}

TEST_F(SideStepsTest, TroopsAreSummedOverArmiesInPlayFromZero) {
  struct Army {
    int32_t army;
    int32_t side;
    uint32_t flags;
    uint8_t state;
    bool counts;
  };
  // An army counts when it has this side, neither the out nor the withdrawn flag, and state 0.
  // Army 9 is in the list but belongs to no side, so being listed is not enough.
  const Army armies[] = {
      {3, 1, 0, 0, true},
      {4, 1, kArmyFlagOut, 0, false},
      {5, 1, kArmyFlagWithdrawn, 0, false},
      {6, 1, kArmyFlagHeld, 0, true},  // other flags do not matter
      {7, 1, 0, 1, false},
      {8, 1, 0, 2, false},
      {9, kBattleNoSide, 0, 0, false},
      {41, 1, 0, 0, true},
  };
  BattleSideRecord& side = data_->sides[1];
  // Stale totals are planted so that a step adding to the old values, instead of starting from
  // zero, would fail.
  side.troopTotal = 999;
  side.currentTroops = 999;
  int32_t total = 0;
  int32_t current = 0;
  for (const Army& a : armies) {
    side.regularArmies.Add(a.army);
    data_->armies[a.army].side = a.side;
    data_->armies[a.army].flags = a.flags;
    data_->sideSetup[a.army].state = a.state;
    // The two values differ per army, so a wrong pick changes the sums. Armies 3, 6 and 41 count,
    // giving 103 + 106 + 141 = 350 and 13 + 16 + 51 = 80.
    data_->sideSetup[a.army].troopValues[0] = 100 + a.army;
    data_->sideSetup[a.army].troopValues[1] = 10 + a.army;
    if (a.counts) {
      total += 100 + a.army;
      current += 10 + a.army;
    }
  }
  side.regularArmies.Add(42);  // past the set-up armies
  data_->armies[42].side = 1;
  SumSideTroops(data_.get(), 1);
  EXPECT_EQ(side.troopTotal, total);
  EXPECT_EQ(side.currentTroops, current);
  // Run again, the sums do not grow.
  SumSideTroops(data_.get(), 1);
  EXPECT_EQ(side.troopTotal, total);
  // A count beyond the list (from a save) reads only the list.
  side.regularArmies.count = 1000;
  // No sum is compared after this call; it checks that the walk ends despite the oversized count.
  SumSideTroops(data_.get(), 1);
}

TEST_F(SideStepsTest, CountersAndTheComputerSidesCountdown) {
  BattleSideRecord& player = data_->sides[0];
  BattleSideRecord& computer = data_->sides[1];
  // Two steps bring the countdown to 0, and the end is reported on the step that reaches 0, not on
  // the one after it.
  computer.countdown = 2;
  StepSideCounters(data_.get(), 0);
  StepSideCounters(data_.get(), 1);
  EXPECT_EQ(player.playerFrames, 1u);
  EXPECT_EQ(player.otherFrames, 0u);
  EXPECT_EQ(computer.otherFrames, 1u);
  EXPECT_EQ(computer.playerFrames, 0u);
  EXPECT_EQ(computer.countdown, 1);
  EXPECT_TRUE(g_ended.empty());
  StepSideCounters(data_.get(), 1);
  EXPECT_EQ(computer.countdown, 0);
  EXPECT_EQ(g_ended, std::vector<int32_t>{1});
  StepSideCounters(data_.get(), 1);  // an idle countdown ends nothing again
  EXPECT_EQ(g_ended.size(), 1u);
  // Both counts stop at their top.
  player.playerFrames = std::numeric_limits<uint32_t>::max();
  computer.otherFrames = std::numeric_limits<uint32_t>::max();
  StepSideCounters(data_.get(), 0);
  StepSideCounters(data_.get(), 1);
  EXPECT_EQ(player.playerFrames, std::numeric_limits<uint32_t>::max());
  EXPECT_EQ(computer.otherFrames, std::numeric_limits<uint32_t>::max());
  // With two players on both sides, side 1 is a player's side too.
  players_->playerCount = 2;
  players_->players[1].side = 1;
  // The same side now advances playerFrames from 0 to 1, so the choice of counter follows the
  // current player block at each step.
  StepSideCounters(data_.get(), 1);
  EXPECT_EQ(computer.playerFrames, 1u);
}

TEST_F(SideStepsTest, TimedEffects) {
  struct Case {
    const char* name;
    int32_t ends[2];
    int32_t mode;
    uint32_t frame;
    int32_t endsAfter[2];
    float speed;
    std::vector<int32_t> reported;
  };
  // An end of -1 means off, and an effect still runs on its end frame. In mode 20 the first effect
  // reports end minus frame, 150 - 100 = 50, unless the second runs beside it. The second sets
  // both speed factors to 0.7 while running and to 1.0 when it expires; the first leaves them
  // alone. An end of 0 on the second neither runs nor expires at frame 0.
  const std::vector<Case> cases = {
      {"both off", {-1, -1}, 20, 100, {-1, -1}, 0.5f, {}},
      {"first runs in mode 20", {150, -1}, 20, 100, {150, -1}, 0.5f, {50}},
      {"first runs on its end frame", {100, -1}, 20, 100, {100, -1}, 0.5f, {0}},
      {"first runs in another mode", {150, -1}, 12, 100, {150, -1}, 0.5f, {}},
      {"first runs beside the second", {150, 300}, 20, 100, {150, 300}, 0.7f, {}},
      {"first past its end", {99, -1}, 20, 100, {-1, -1}, 0.5f, {}},
      {"second runs", {-1, 300}, 0, 100, {-1, 300}, 0.7f, {}},
      {"second past its end", {-1, 99}, 0, 100, {-1, -1}, 1.0f, {}},
      {"second with end 0 at frame 0", {-1, 0}, 0, 0, {-1, 0}, 0.5f, {}},
  };
  for (const Case& c : cases) {
    g_remaining.clear();
    BattleSideRecord& side = data_->sides[1];
    side.effectEnds[0] = c.ends[0];
    side.effectEnds[1] = c.ends[1];
    // The starting 0.5 is neither the running 0.7 nor the restored 1.0, so finding it afterwards
    // proves that the step did not write the factors.
    side.speedFactor = side.secondSpeedFactor = 0.5f;
    GetGameModeState()->situation.store(c.mode);
    StepSideTimers(data_.get(), 1, c.frame);
    EXPECT_EQ(side.effectEnds[0], c.endsAfter[0]) << c.name;
    EXPECT_EQ(side.effectEnds[1], c.endsAfter[1]) << c.name;
    EXPECT_EQ(side.speedFactor, c.speed) << c.name;
    EXPECT_EQ(side.secondSpeedFactor, c.speed) << c.name;
    EXPECT_EQ(g_remaining, c.reported) << c.name;
  }
}

TEST_F(SideStepsTest, LevelBandAndTheFrameStepOfBothSides) {
  // Replaces the lambda from SetUp for this test, with the levels given in thousandths.
  ai_->tuningParameter = [](int32_t entry, int32_t* out) {
    // Levels from 10 to 40 in steps of 10.
    *out = entry == 7 ? 40000 : (entry == 8 ? 10000 : 0);
    return true;
  };
  data_->sides[0].sideLevel = 5;
  data_->sides[1].sideLevel = 35;
  UpdateSideLevel(data_.get(), 0);
  UpdateSideLevel(data_.get(), 1);
  // Side 2 is out of range, and the bands of sides 0 and 1 are compared after it to show they were
  // left alone. Level 5 is below the first step and gives band 0, while 35 has passed 10, 20 and
  // 30 and gives 3.
  UpdateSideLevel(data_.get(), 2);
  EXPECT_EQ(data_->requestSetup.levelBands[0], 0);
  EXPECT_EQ(data_->requestSetup.levelBands[1], 3);
  // The constructed records leave both timed effects off and both speed
  // factors at 1.0; the frame step keeps them so.
  data_->sides[1].sideLevel = 45;
  // Level 45 has passed all four steps, so band 4 shows that the frame step refreshes the band
  // itself, without a separate UpdateSideLevel call.
  StepBattleSides(data_.get());
  EXPECT_EQ(data_->requestSetup.levelBands[1], 4);
  EXPECT_EQ(data_->sides[1].effectEnds[1], -1);
  EXPECT_EQ(data_->sides[1].speedFactor, 1.0f);
  EXPECT_EQ(data_->sides[1].secondSpeedFactor, 1.0f);
  StepBattleSides(nullptr);
}

TEST_F(SideStepsTest, TerritoryOfAPoint) {
  const float inCell[4] = {1500.0f, 0.0f, 2500.0f, 1.0f};
  // The pointer leads into the live grid, so writing the cell's value in the loop below changes
  // what the territory test finds at the same point.
  BattleGridCell* cell = GetGridCellAt(inCell);
  ASSERT_NE(cell, nullptr);
  data_->bases[4].owner = 1;
  data_->areas[6].base = 4;
  data_->areas[7].base = kBattleNoBase;
  struct Case {
    const char* name;
    uint8_t area;
    int32_t side;
    bool inside;
  };
  // The lookup goes from the cell's area byte to the area's base and on to that base's owner: area
  // 6, base 4, side 1. An area without a base is open to side 0 as well, and a side above 1 passes
  // even in an area that side 1 owns, while a negative side fails there.
  const Case cases[] = {
      {"no area", 24, 1, false},       {"area byte past the table", 200, 1, false},
      {"unowned area", 7, 0, true},    {"owner's area", 6, 1, true},
      {"other side's area", 6, 0, false}, {"side above 1", 6, 2, true},
      {"negative side", 6, -1, false},
  };
  for (const Case& c : cases) {
    cell->value = c.area;
    EXPECT_EQ(IsPointInSideTerritory(inCell, c.side), c.inside) << c.name;
  }
  const float outside[4] = {-1.0f, 0.0f, 2500.0f, 1.0f};
  // Side 2 was accepted in an owned area above, so a false result here comes from the point and
  // not from the side.
  EXPECT_FALSE(IsPointInSideTerritory(outside, 2));
  EXPECT_FALSE(IsPointInSideTerritory(nullptr, 2));
}

TEST_F(SideStepsTest, ArmiesLeaveTheirSidesLists) {
  BattleSideRecord& side = data_->sides[1];
  // Army 5 is listed twice to show that one call removes one entry. The later entries move up in
  // order, leaving 9, 5, 12.
  for (int32_t army : {5, 9, 5, 12}) side.regularArmies.Add(army);
  side.specialArmies.Add(9);
  data_->armies[5].side = 1;
  data_->armies[9].side = 1;
  // Army 13 has a side but is in no list, and army 20 has no side at all, so the two refusals
  // below have different causes.
  data_->armies[13].side = 1;
  data_->armies[20].side = kBattleNoSide;

  EXPECT_TRUE(RemoveArmyFromSide(data_.get(), 5));  // the first match only
  ASSERT_EQ(side.regularArmies.count, 3);
  EXPECT_EQ(side.regularArmies.entries[0], 9);
  EXPECT_EQ(side.regularArmies.entries[1], 5);
  EXPECT_EQ(side.regularArmies.entries[2], 12);
  EXPECT_FALSE(RemoveArmyFromSide(data_.get(), 13));  // not listed
  EXPECT_FALSE(RemoveArmyFromSide(data_.get(), 20));  // no side
  EXPECT_FALSE(RemoveArmyFromSide(data_.get(), -1));
  EXPECT_FALSE(RemoveArmyFromSide(data_.get(), kBattleArmies));
  EXPECT_FALSE(RemoveArmyFromSide(nullptr, 5));
  EXPECT_EQ(side.regularArmies.count, 3);

  // Army 9 sits in both lists, and each removal function touches its own list, so leaving both
  // takes two calls.
  EXPECT_TRUE(RemoveArmyFromSideSpecial(data_.get(), 9));
  EXPECT_EQ(side.specialArmies.count, 0);
  EXPECT_EQ(side.regularArmies.count, 3);  // the regular list keeps it

  // A count beyond the list (from a save) removes within the list only.
  side.regularArmies.count = 100000;
  EXPECT_TRUE(RemoveArmyFromSide(data_.get(), 9));
  // The count is first brought down to the capacity and then reduced by the one removed entry, so
  // the bad value does not survive a successful removal.
  EXPECT_EQ(side.regularArmies.count, kSideRegularListCapacity - 1);
}

}  // namespace
