// The battle's missions measured once a frame: every kind's rule by its
// counter, the sides' strengths, the time limit, the battle kind and the
// goal flag; finished missions and unknown kinds left alone.

#include "game/battle/scene/battle_missions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/support/scoped_battle_data.h"

namespace {

// The two callbacks in SetUp are lambdas without captures, so what they return and what they
// record lives at namespace scope. SetUp empties only the end list; the percents keep their last
// values, so a test that reads them has to set both first.
int32_t g_missionPercent[2] = {0, 0};
std::vector<std::pair<int32_t, int32_t>> g_missionEnds;

class BattleMissionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    map_ = BattleMapRecord{};
    // Kind 0 is a real counting mission, so a zeroed entry would be measured. With -1 in each
    // slot, only the entries a test fills in take part.
    for (BattleMissionEntry& m : map_.missions) m.kind = -1;
    g_missionEnds.clear();
    inputs_.sideStrengthPercent = [](int32_t side) { return g_missionPercent[side]; };
    inputs_.missionEnd = [](int32_t argument, int32_t state) { g_missionEnds.emplace_back(argument, state); };
  }
  // The goal flag sits in the shared game mode state, not in the fixture, so a bit left by one
  // case would still be there for the next test.
  void TearDown() override { GetGameModeState()->flagsB.store(0); }
  BattleMapRecord map_{};
  MissionRuleInputs inputs_;
};

// Each case rewrites the same mission slot, the counters, the percents and the goal flag, runs one
// update and compares the state and the current value. No case relies on what an earlier one left
// behind.
TEST_F(BattleMissionsTest, EachKindIsMeasuredByItsRule) {
  struct Case {
    const char* name;
    int32_t kind;
    int32_t target;
    uint32_t tick;     // the limit is 10 seconds: 600 ticks
    int32_t counter;   // in the counter the kind reads
    int32_t percents[2];
    int32_t battleKind;
    bool goalFlag;
    int32_t state;
    int32_t current;
  };
  constexpr int32_t R = kMissionRunning;
  constexpr int32_t A = kMissionAchieved;
  constexpr int32_t F = kMissionFailed;
  // No counter or percent in the cases is -7, so finding it afterwards shows that the rule wrote
  // no measurement.
  constexpr int32_t kKept = -7;  // the current value left as it was
  // The boundary cases matter most. With a limit of 600 ticks, a count of 5 against a target of 5
  // is still achieved at tick 600, yet at 601 a count of 9 fails, so lateness outranks the count.
  // Kind 8 already succeeds at 600 when its strength held, while kind 13 is still running at 600
  // and is decided at 601.
  const Case cases[] = {
      {"counting", 0, 5, 100, 3, {0, 0}, 0, false, R, 3},
      {"count reached", 0, 5, 100, 5, {0, 0}, 0, false, A, 5},
      {"count reached at the limit", 0, 5, 600, 5, {0, 0}, 0, false, A, 5},
      {"time up before the count", 0, 5, 601, 9, {0, 0}, 0, false, F, 9},
      {"kind 18 counts with kind 1", 18, 2, 100, 2, {0, 0}, 0, false, A, 2},
      {"kind 19 counts with kind 6", 19, 2, 100, 2, {0, 0}, 0, false, A, 2},
      {"kind 17", 17, 4, 100, 1, {0, 0}, 0, false, R, 1},
      {"enemy strength down to the target", 4, 40, 100, 0, {0, 30}, 0, false, A, 30},
      {"enemy strength above the target", 4, 40, 100, 0, {0, 50}, 0, false, R, 50},
      {"enemy strength, time up", 4, 40, 601, 0, {0, 30}, 0, false, F, 30},
      {"own strength below the target", 8, 70, 100, 0, {60, 0}, 0, false, F, 60},
      {"own strength held, time running", 20, 70, 100, 0, {80, 0}, 0, false, R, 80},
      {"own strength held to the limit", 8, 70, 600, 0, {80, 0}, 0, false, A, 80},
      {"kind 9 only counts", 9, 1, 601, 99, {0, 0}, 0, false, R, 99},
      {"kind 10 never fails", 10, 5, 601, 4, {0, 0}, 0, false, R, 4},
      {"kind 10 achieved", 10, 5, 601, 5, {0, 0}, 0, false, A, 5},
      {"kind 11 survives", 11, 0, 600, 0, {0, 0}, 0, false, R, kKept},
      {"kind 11 time up", 11, 0, 601, 0, {0, 0}, 0, false, F, kKept},
      {"kind 12 goal in an even battle", 12, 0, 100, 0, {0, 0}, 2, true, A, kKept},
      {"kind 12 goal in battle kind 11", 12, 0, 100, 0, {0, 0}, 11, true, A, kKept},
      {"kind 12 goal in an odd battle", 12, 0, 100, 0, {0, 0}, 3, true, R, kKept},
      {"kind 12 time up", 12, 0, 601, 0, {0, 0}, 2, true, F, kKept},
      {"kind 13 goal reached by the enemy", 13, 0, 601, 0, {0, 0}, 3, true, F, kKept},
      {"kind 13 held in an odd battle", 13, 0, 601, 0, {0, 0}, 3, false, A, kKept},
      {"kind 13 held in an even battle", 13, 0, 601, 0, {0, 0}, 2, false, R, kKept},
      {"kind 13 before the limit", 13, 0, 600, 0, {0, 0}, 3, false, R, kKept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleMissionEntry& m = map_.missions[2];
    // In order: kind, state, a pair unused here, target, limit in seconds, a zero, the current
    // value and the argument handed to missionEnd. A limit of 10 at 60 ticks a second gives the
    // 600 ticks of the cases.
    m = BattleMissionEntry{c.kind, R, {0, 0}, c.target, 10, 0, kKept, 0};
    // The other counters hold -100, so a rule that reads the wrong one shows up as a wrong current
    // value.
    for (int32_t& counter : map_.missionCounters) counter = -100;
    // Kinds 18 and 19 have no counter of their own here: they read those of kinds 1 and 6. The
    // remaining kinds use their own number as the index.
    map_.missionCounters[c.kind == 18 ? 1 : c.kind == 19 ? 6 : c.kind] = c.counter;
    g_missionPercent[0] = c.percents[0];
    g_missionPercent[1] = c.percents[1];
    // The whole word is stored, not merged, so a case without the goal also clears bit 0x200 left
    // by the case before.
    GetGameModeState()->flagsB.store(c.goalFlag ? 0x200u : 0u);
    inputs_.tick = c.tick;
    inputs_.battleKind = c.battleKind;
    UpdateMissions(&map_, inputs_);
    EXPECT_EQ(m.state, c.state);
    EXPECT_EQ(m.current, c.current);
  }
}

TEST_F(BattleMissionsTest, TimedEndsRunOnceAndFinishedMissionsStay) {
  // One second is 60 ticks: at 60 this mission still runs, at 61 it fails and hands its argument
  // 77 to missionEnd.
  map_.missions[0] = BattleMissionEntry{21, kMissionRunning, {0, 0}, 0, 1, 0, 0, 77};
  map_.missions[1] = BattleMissionEntry{0, kMissionAchieved, {0, 0}, 5, 1, 0, 1, 0};
  // Target 0 with 100 seconds to go would count as achieved if the entry were measured again, so
  // the failed state must itself stop the update.
  map_.missions[2] = BattleMissionEntry{0, kMissionFailed, {0, 0}, 0, 100, 0, 1, 0};
  // Kind 23 has no rule. Its limit of 0 seconds is long past, and it must still stay running.
  map_.missions[3] = BattleMissionEntry{23, kMissionRunning, {0, 0}, 0, 0, 0, 1, 0};
  // Were the finished missions measured, this 50 would replace their current value of 1.
  map_.missionCounters[0] = 50;
  inputs_.tick = 60;
  UpdateMissions(&map_, inputs_);
  EXPECT_TRUE(g_missionEnds.empty());
  inputs_.tick = 61;
  UpdateMissions(&map_, inputs_);
  // The same tick again: the mission is no longer running, so the end must not be reported a
  // second time.
  UpdateMissions(&map_, inputs_);
  EXPECT_EQ(g_missionEnds, (std::vector<std::pair<int32_t, int32_t>>{{77, kMissionFailed}}));
  EXPECT_EQ(map_.missions[0].state, kMissionFailed);
  EXPECT_EQ(map_.missions[1].state, kMissionAchieved);
  EXPECT_EQ(map_.missions[1].current, 1);
  EXPECT_EQ(map_.missions[2].state, kMissionFailed);
  EXPECT_EQ(map_.missions[2].current, 1);
  EXPECT_EQ(map_.missions[3].state, kMissionRunning);

  // Without their operations the strength and end missions wait.
  MissionRuleInputs bare;
  // Tick 6000 is far past the 60 of each entry below, so only the unset callbacks can keep these
  // missions running.
  bare.tick = 6000;
  map_.missions[0] = BattleMissionEntry{22, kMissionRunning, {0, 0}, 0, 1, 0, 0, 5};
  map_.missions[1] = BattleMissionEntry{4, kMissionRunning, {0, 0}, 0, 1, 0, 3, 0};
  map_.missions[2] = BattleMissionEntry{8, kMissionRunning, {0, 0}, 0, 1, 0, 3, 0};
  UpdateMissions(&map_, bare);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(map_.missions[i].state, kMissionRunning) << i;
  }
  EXPECT_EQ(map_.missions[1].current, 3);
  UpdateMissions(nullptr, bare);
}

// The accepted range is 0 to 99: of 0, 99, 100 and -2 the first two count, and turning the 100
// into 22 makes three.
TEST_F(BattleMissionsTest, OnlyEntriesWithAKindWordBelowAHundredCount) {
  EXPECT_EQ(CountMapRecordEntries(&map_), 0) << "an emptied record has none";
  EXPECT_EQ(CountMapRecordEntries(nullptr), 0);
  const int32_t kinds[kBattleMissions] = {0, 99, 100, -2};
  for (int32_t i = 0; i < kBattleMissions; ++i) map_.missions[i].kind = kinds[i];
  EXPECT_EQ(CountMapRecordEntries(&map_), 2);
  map_.missions[2].kind = 22;
  EXPECT_EQ(CountMapRecordEntries(&map_), 3);
}

}  // namespace

// ------------------------------------------------------- the objective pages

namespace {

// Armies 0..9 on the field, army a leading group a with unit a in its
// occupied, bound leader slot; player 0 on side 0.
constexpr uint32_t kOutOfPlayFlag = 0x1u;

// Even armies are on side 0 and odd ones on side 1. The first objective table works on side 1 and
// its key armies, the second on side 0 and its own, each with a separate army flag.
class MapObjectivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int32_t a = 0; a < 10; ++a) Army(a, a % 2);
    for (int32_t s = 0; s < 2; ++s) {
      // The seeds 40 to 44 differ from both the army numbers the pages list and the filler 250, so
      // an untouched list is easy to tell from a rewritten one.
      for (int32_t i = 0; i < kObjectivePageArmies; ++i) battle_->sides[s].keyArmies[i] = 40 + i;
    }
  }
  void Army(int32_t a, int32_t side) {
    BattleArmyRecord& army = battle_->armies[a];
    army.index = a;
    army.side = side;
    army.flags = 0;
    army.flagsB = 0;
    army.groupList[0] = a;
    army.groupCount = 1;
    army.groupPosition = 0;
    BattleGroupRecord& group = battle_->groups[a];
    group.army = a;
    group.unit = a;
    group.occupiedMask = group.boundMask = 0x1u;
    group.flags = 0;
    battle_->units[a].flags = 0;
  }
  // Table t shows page 3: its count, active byte and armies.
  void Page(int32_t t, bool active, std::initializer_list<uint8_t> armies) {
    ObjectiveArmyPage& page = battle_->map.objectivePages[t][3];
    // The page must be emptied first, because count serves below as both the write position and
    // the final length.
    page = ObjectiveArmyPage{};
    page.active = active ? 1 : 0;
    for (uint8_t a : armies) page.armies[page.count++] = a;
    battle_->map.objectivePage[t] = 3;
  }
  bool Marked(int32_t a) const {
    // A mark is two bits, one on the army's leading group and one on that group's unit; either
    // alone does not count.
    return (battle_->groups[a].flags & 0x8u) != 0 && (battle_->units[a].flags & 0x2u) != 0;
  }
  std::vector<int32_t> Keys(int32_t side) const {
    return std::vector<int32_t>(std::begin(battle_->sides[side].keyArmies), std::end(battle_->sides[side].keyArmies));
  }
  ScopedBattleData battle_;
};

TEST_F(MapObjectivesTest, ABattleSetUpShowsNoPageAndChangesNothing) {
  // Every frame runs the step: a battle nobody gave pages keeps its key
  // armies and marks.
  SetupBattleMapRecord(&battle_->map);
  // The flag is set by hand with no page behind it, so an update that cleared flags without a page
  // would be caught.
  battle_->armies[2].flags = kArmyFlagObjective;
  UpdateMapObjectives(&battle_->map, 0);
  EXPECT_EQ(battle_->armies[2].flags, kArmyFlagObjective);
  EXPECT_EQ(Keys(1), (std::vector<int32_t>{40, 41, 42, 43, 44}));
  EXPECT_EQ(Keys(0), (std::vector<int32_t>{40, 41, 42, 43, 44}));
  UpdateMapObjectives(nullptr, 0);
}

TEST_F(MapObjectivesTest, AnInactivePageFlagsMarksAndNamesItsArmiesAsKeyArmies) {
  battle_->armies[5].flags = 0x4u;  // withdrawn: flagged, never marked
  Page(0, false, {3, 5, 130});
  Page(1, false, {2});
  UpdateMapObjectives(&battle_->map, 0);
  EXPECT_NE(battle_->armies[3].flags & kArmyFlagObjective, 0u);
  EXPECT_TRUE(Marked(3));
  EXPECT_NE(battle_->armies[5].flags & kArmyFlagObjective, 0u);
  EXPECT_FALSE(Marked(5));
  // The key armies copy the page as listed, including the withdrawn 5 and the out-of-range 130,
  // and 250 fills the unused places.
  EXPECT_EQ(Keys(1), (std::vector<int32_t>{3, 5, 130, 250, 250}));
  // The second table: its own flag, the first player's side's key armies.
  EXPECT_NE(battle_->armies[2].flags & kArmyFlagOwnObjective, 0u);
  EXPECT_EQ(battle_->armies[2].flags & kArmyFlagObjective, 0u);
  EXPECT_TRUE(Marked(2));
  EXPECT_EQ(Keys(0), (std::vector<int32_t>{2, 250, 250, 250, 250}));
}

TEST_F(MapObjectivesTest, AnActivePageKeepsTheMarkOnlyOnItsOneRemainingEnemy) {
  // Armies 2, 3 and 5 start flagged and marked; 2 is of the first
  // player's side, 3 and 5 of side 1.
  struct Case {
    const char* name;
    std::initializer_list<uint8_t> armies;
    uint32_t flags3;   // army 3's first flags
    uint32_t flagsB5;  // army 5's second flags
    std::vector<int32_t> flagged;   // of 2, 3, 5: those left with the flag
    std::vector<int32_t> unmarked;  // those whose mark went
  };
  // Only listed armies are touched. In the second case army 3 is out, which leaves 5 as the one
  // enemy: 3 loses its flag but keeps its mark, and 2 loses both. In the third, the excluded 5 is
  // neither counted nor changed, so 3 is the one left.
  const Case cases[] = {
      {"two enemies listed: nobody", {3, 5, 2}, 0, 0, {}, {2, 3, 5}},
      {"one enemy out", {3, 5, 2}, kOutOfPlayFlag, 0, {5}, {2}},
      {"one enemy excluded", {3, 5, 2}, 0, 0x100u, {3, 5}, {2}},
      {"an army past 119 is not counted", {3, 120}, 0, 0, {2, 3, 5}, {}},
  };
  for (const Case& c : cases) {
    // The previous case changed flags, marks and key armies, so the whole field is set up again.
    SetUp();
    // Army 9 is on side 1, so its copy would be a second enemy if index 120 were counted, and army
    // 3 would then lose its flag.
    battle_->armies[120] = battle_->armies[9];
    battle_->armies[120].index = 120;
    for (int32_t a : {2, 3, 5}) {
      battle_->armies[a].flags = kArmyFlagObjective;
      battle_->groups[a].flags = 0x8u;
      battle_->units[a].flags = 0x2u;
    }
    // Added to the objective flag set above; a plain assignment would drop the flag whose fate the
    // case checks.
    battle_->armies[3].flags |= c.flags3;
    battle_->armies[5].flagsB = c.flagsB5;
    Page(0, true, c.armies);
    UpdateMapObjectives(&battle_->map, 0);
    for (int32_t a : {2, 3, 5}) {
      const bool flagged = std::find(c.flagged.begin(), c.flagged.end(), a) != c.flagged.end();
      const bool unmarked = std::find(c.unmarked.begin(), c.unmarked.end(), a) != c.unmarked.end();
      EXPECT_EQ((battle_->armies[a].flags & kArmyFlagObjective) != 0, flagged) << c.name << " army " << a;
      EXPECT_EQ(Marked(a), !unmarked) << c.name << " army " << a;
    }
    EXPECT_EQ(battle_->armies[120].flags & kArmyFlagObjective, 0u) << c.name;
    // An active page empties the key armies of its table's side, whichever army remains.
    EXPECT_EQ(Keys(1), std::vector<int32_t>(5, 250)) << c.name;
    EXPECT_EQ(Keys(0), (std::vector<int32_t>{40, 41, 42, 43, 44})) << c.name;
  }
}

TEST_F(MapObjectivesTest, AnActivePageWithoutArmiesStandsForArmiesZeroToNinetyNine) {
  // All ten armies start flagged but unmarked, so the update has to set army 4's mark itself, not
  // merely leave one in place.
  for (int32_t a = 0; a < 10; ++a) battle_->armies[a].flags = kArmyFlagOwnObjective;
  // Only army 4 of the first player's side is still in.
  for (int32_t a : {0, 2, 6, 8}) battle_->armies[a].flags |= kOutOfPlayFlag;
  Page(1, true, {});
  UpdateMapObjectives(&battle_->map, 0);
  for (int32_t a = 0; a < 10; ++a) {
    // Odd armies lose the flag although they are still in play, since this table looks for the one
    // remaining army of side 0.
    EXPECT_EQ((battle_->armies[a].flags & kArmyFlagOwnObjective) != 0, a == 4) << a;
  }
  EXPECT_TRUE(Marked(4));
  EXPECT_EQ(Keys(0), std::vector<int32_t>(5, 250));
  EXPECT_EQ(Keys(1), (std::vector<int32_t>{40, 41, 42, 43, 44}));
}

}  // namespace
