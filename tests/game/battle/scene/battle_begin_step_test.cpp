// The battle begin step over a constructed battle data block: the start
// targets, the base values, the message table and node action restores,
// and the order of the fresh and the restored paths.

#include "game/battle/scene/battle_begin_step.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_missions.h"
#include "game/battle/scene/battle_phase.h"
#include "game/battle/scene/node_action_table.h"
#include "game/battle/scene/opening_deployment.h"
#include "game/battle/sim/route_table_build.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

// Checks the battle begin step by logging, as short text lines, what it asks of the scene and the
// HUD, then comparing the whole log, so a missing, extra or misplaced call fails a test. The
// fixture supplies a data block, a small program heap and service tables whose entries the tests
// replace with logging lambdas. Those lambdas capture nothing, which is why the log is a global
// that SetUp clears. The first tests call single parts of the step directly; the last two run it
// whole, once fresh and once resumed.
std::vector<std::string> g_calls;

std::string Call(const char* name, int32_t a) { return std::string(name) + " " + std::to_string(a); }

class BattleBeginStepTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 1u << 20;

  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kHeapBytes));
    g_calls.clear();
    // With no mode flags set, BeginBattleStep takes the fresh path; a test that wants the restored
    // path sets kModeResume itself.
    SetFlags(0);
    hud_->markTargetArmy = [](int32_t army) { g_calls.push_back(Call("army", army)); };
    hud_->miniMapTargetPoint = [](float x, float z) {
      // Coordinates are cut to whole numbers, so tests place bases at whole positions to get exact
      // text such as "point 1500 2500".
      g_calls.push_back(Call("point", static_cast<int32_t>(x)) + " " + std::to_string(static_cast<int32_t>(z)));
    };
  }
  // The node action table and the route build state are reached through globals, not fixture
  // members, so they would outlast the test. Both releases also run after tests that made neither.
  // The data block is a member and still exists here.
  void TearDown() override {
    ReleaseNodeActionTable();
    ReleaseRouteBuildState();
    SetFlags(0);
  }
  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kHeapBytes];
    return arena;
  }
  // Replaces the whole flag word, so flags set earlier do not add up.
  static void SetFlags(uint32_t a) { GetGameModeState()->flagsA.store(a); }

  // Placing a base also puts it inside the world; a base left as constructed counts as outside and
  // is passed over. Strength is not touched, so a test can set it separately.
  void PlaceBase(int32_t b, float x, float z, int32_t kind, int32_t level) {
    BattleBaseRecord& base = data_->bases[b];
    base.position[0] = x;
    base.position[1] = 0.0f;
    base.position[2] = z;
    base.kind = kind;
    base.level = level;
  }
  // The index is the mission slot, and targets are shown in slot order, so it also fixes the order
  // of the expected log lines.
  void Target(int32_t i, int32_t kind, int32_t state, int32_t target) {
    BattleMissionEntry& m = data_->map.missions[i];
    m.kind = kind;
    m.state = state;
    m.target = target;
  }
  BattleArmyRecord& Army(int32_t a, int32_t side, uint32_t flags) {
    BattleArmyRecord& army = data_->armies[a];
    army.side = side;
    army.flags = flags;
    return army;
  }

  ScopedBattleData data_;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> scene_;
  ScopedServices<&GetHudServices, &InstallHudServices> hud_;
};

// ---------------------------------------------------------- start targets

TEST_F(BattleBeginStepTest, RunningTargetsAreShownAndArmiesMarkedOnce) {
  Army(5, 1, 0);
  Army(6, 0, 0x800u);
  Army(7, 1, 0);
  PlaceBase(3, 1500.0f, 2500.0f, 0, 0);
  Target(0, kStartTargetArmy, kMissionRunning, 5);
  Target(1, kStartTargetArmy, kMissionRunning, 6);
  Target(2, kStartTargetBase, kMissionRunning, 3);
  Target(3, kStartTargetArmy, kMissionAchieved, 7);  // done: skipped
  ShowStartTargets(data_.get());
  // Army 6 is still reported to the HUD although it carries 0x800; that flag only keeps the
  // shown-target flag from being added. Army 7's mission is achieved, so it gets neither a line
  // nor a flag.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"army 5", "army 6", "point 1500 2500"}));
  EXPECT_EQ(data_->armies[5].flags, kArmyFlagShownTarget);
  EXPECT_EQ(data_->armies[6].flags, 0x800u);  // already shown another way
  EXPECT_EQ(data_->armies[7].flags, 0u);
}

TEST_F(BattleBeginStepTest, TargetsOutOfPlayOrOutOfRangeAreNotShown) {
  Army(1, 1, 0x2u);  // off the field
  Army(2, 2, 0);     // on no side
  Target(0, kStartTargetArmy, kMissionRunning, 1);
  Target(1, kStartTargetArmy, kMissionRunning, 2);
  // The count itself is the first index past the last army, the nearest value a wrong bounds check
  // would let through.
  Target(2, kStartTargetArmy, kMissionRunning, kBattleArmies);
  Target(3, kStartTargetBase, kMissionRunning, 4);  // constructed: outside the world
  ShowStartTargets(data_.get());
  // The second pass rewrites slots 0 to 2 with the remaining bad indices, while slot 3 keeps its
  // base outside the world.
  Target(0, kStartTargetBase, kMissionRunning, kBattleBases);
  Target(1, kStartTargetBase, kMissionRunning, -1);
  Target(2, kStartTargetArmy, kMissionRunning, -1);
  ShowStartTargets(data_.get());
  ShowStartTargets(nullptr);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(data_->armies[1].flags, 0x2u);
}

// ------------------------------------------------------------ base values

TEST_F(BattleBeginStepTest, BaseValuesFollowKindAndLevelAndHighBasesGetAStageObject) {
  static const BaseKindRow kRows[kBaseKinds] = {{100, {}}, {200, {}}, {300, {}}, {400, {}}, {500, {}}};
  scene_->baseKindRows = [] { return &kRows[0]; };
  // Both -1 and 0 mean that a base has no object. Bases 2 and 4 would answer 0 here and be
  // registered if they were asked about, so their absence from the log shows that the level and
  // world checks come first.
  scene_->baseStageObject = [](int32_t base) { return base == 1 ? 7 : (base == 0 ? -1 : 0); };
  scene_->registerBaseStageObject = [](int32_t base) { g_calls.push_back(Call("register", base)); };
  PlaceBase(0, 100.0f, 100.0f, 1, 2);  // object -1: registered
  PlaceBase(1, 100.0f, 100.0f, 2, 3);  // has object 7
  PlaceBase(2, 100.0f, 100.0f, 4, 1);  // below level 2: not looked up
  PlaceBase(3, 100.0f, 100.0f, 9, 2);  // kind out of range: values kept, object 0: registered
  data_->bases[3].strength = 11;
  data_->bases[3].strengthMax = 12;
  data_->bases[4].kind = 0;  // outside the world
  data_->bases[4].level = 3;
  data_->bases[4].strength = 5;
  SetupBaseValues(data_.get());
  EXPECT_EQ(g_calls, (std::vector<std::string>{"register 0", "register 3"}));
  // The value is the kind's row plus a step per level, with the step depending on the kind: kind 1
  // at level 2 gives 200 + 200 = 400, kind 2 at level 3 gives 300 + 75 = 375, and kind 4 at level
  // 1 gives 500 + 40 = 540.
  EXPECT_EQ(data_->bases[0].strength, 200 + 100 * 2);
  EXPECT_EQ(data_->bases[0].strengthMax, 400);
  EXPECT_EQ(data_->bases[1].strength, 300 + 25 * 3);
  EXPECT_EQ(data_->bases[2].strengthMax, 500 + 40 * 1);
  EXPECT_EQ(data_->bases[3].strength, 11);
  EXPECT_EQ(data_->bases[3].strengthMax, 12);
  EXPECT_EQ(data_->bases[4].strength, 5);
}

// ---------------------------------------------------------- message table

TEST_F(BattleBeginStepTest, SavedMessageRowsBeyondTheTableFallOnEntryZero) {
  static SavedMessageRow rows[kSavedMessageRows];
  for (int32_t r = 0; r < kSavedMessageRows; ++r) {
    // Each value names its own place, row times 1000 plus column, so a wrong entry shows which
    // saved value landed there.
    for (int32_t k = 0; k < 4; ++k) rows[r][k] = 1000 * r + k;
  }
  // Eight entries are passed with a count of 6; the last two are guards that catch a write past
  // the count.
  int32_t entries[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  RestoreMessageTable(entries, 6, rows);
  // Entries 1..5 from rows 0 and 1; entry 0 ends with the last row's last
  // value; entries beyond the count are untouched.
  EXPECT_EQ(entries[0], 127003);
  // Entry e is read from row e / 4, column e % 4, so entry 5 holds row 1, column 1, which is 1001.
  EXPECT_EQ(entries[1], 1);
  EXPECT_EQ(entries[4], 1000);
  EXPECT_EQ(entries[5], 1001);
  EXPECT_EQ(entries[6], -1);
  EXPECT_EQ(entries[7], -1);
  // An empty table has no entry 0 to take the overflow.
  int32_t none[1] = {-1};
  RestoreMessageTable(none, 0, rows);
  RestoreMessageTable(nullptr, 6, rows);
  RestoreMessageTable(none, 1, nullptr);
  EXPECT_EQ(none[0], -1);
}

// ------------------------------------------------------ node action table

TEST_F(BattleBeginStepTest, RunningNodeActionsStartAgainOrReapplyTheirResult) {
  NodeActionTable* table = AllocNodeActionTable();
  ASSERT_NE(table, nullptr);
  PlaceBase(2, 100.0f, 200.0f, 0, 0);
  PlaceBase(5, 300.0f, 400.0f, 0, 0);
  table->entries[0] = {4, kNodeActionRunning, 0, 0, {1, 2, 3, 4}, 0};
  table->entries[1] = {9, kNodeActionRunning, 0, 1, {}, 77};
  table->entries[2] = {4, 2, 0, 0, {}, 0};                  // not running
  table->entries[3] = {kNodeActionNoNode, kNodeActionRunning, 0, 0, {}, 0};
  table->effectSlot = 38;
  // Node 4 has kind 5 in slot 1, other nodes have it in slot 0. Only node 4 also has the value 5
  // below, and only it is started and given effects.
  scene_->nodeActionSlotKind = [](int32_t node, int32_t slot) { return node == 4 ? (slot == 1 ? 5 : 0) : 5 * (slot == 0); };
  scene_->nodeActionValue = [](int32_t node) { return node == 4 ? 5 : 0; };
  scene_->startNodeAction = [](int32_t node, int32_t mode, int32_t flag) {
    g_calls.push_back(Call("start", node) + " " + std::to_string(mode) + " " + std::to_string(flag));
  };
  scene_->placeStageEffect = [](int32_t slot, const float at[3]) {
    g_calls.push_back(Call("effect", slot) + " " + std::to_string(static_cast<int32_t>(at[0])));
  };
  // The logged sum 1 + 2 + 3 + 4 = 10 shows that the entry's parameters arrive, and 55 differs
  // from the stored 77, so a fresh result cannot be mistaken for a kept one.
  scene_->searchNodeAi = [](const int32_t params[4], int32_t side) {
    g_calls.push_back(Call("search", params[0] + params[1] + params[2] + params[3]) + " " + std::to_string(side));
    return 55;
  };
  scene_->applyNodeAiResult = [](int32_t entry, int32_t result) {
    g_calls.push_back(Call("apply", entry) + " " + std::to_string(result));
  };
  RestoreNodeActionTable(table);
  // Each placed base takes the next effect slot after 38: base 2 gets 39, and base 5 wraps round
  // to 0. Entry 0 is searched again and applies 55, while entry 1 applies its stored 77 without a
  // search. Entries 2 and 3 leave no line.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"start 4 2 1", "effect 39 100", "effect 0 300", "search 10 1",
                                               "apply 0 55", "apply 1 77"}));
  EXPECT_EQ(table->entries[0].started, 1);
  EXPECT_EQ(table->entries[0].result, 55);
  EXPECT_EQ(table->entries[1].started, 0);
  EXPECT_EQ(table->baseEffectSlots[2], 39);
  EXPECT_EQ(table->baseEffectSlots[5], 0);
  EXPECT_EQ(table->baseEffectSlots[0], -1);
  RestoreNodeActionTable(nullptr);
}

TEST_F(BattleBeginStepTest, ADamagedEffectRingIndexStartsTheRingAgain) {
  NodeActionTable* table = AllocNodeActionTable();
  ASSERT_NE(table, nullptr);
  PlaceBase(1, 100.0f, 200.0f, 0, 0);
  PlaceBase(4, 300.0f, 400.0f, 0, 0);
  scene_->nodeActionSlotKind = [](int32_t, int32_t slot) { return slot == 0 ? 5 : 0; };
  scene_->nodeActionValue = [](int32_t) { return 5; };
  scene_->placeStageEffect = [](int32_t slot, const float*) { g_calls.push_back(Call("effect", slot)); };
  // The values cover one past the last slot, far past it, and below zero. Each must lead to slots
  // 0 and 1 for the two bases.
  for (const int32_t damaged : {kNodeActionEffectSlots, 1000, -7, -1}) {
    SCOPED_TRACE(damaged);
    g_calls.clear();
    // Written afresh for each value, because a restore changes the entry's started mark and
    // result.
    table->entries[0] = {4, kNodeActionRunning, 0, 0, {}, 0};
    table->effectSlot = damaged;
    RestoreNodeActionTable(table);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"effect 0", "effect 1"}));
    EXPECT_EQ(table->baseEffectSlots[1], 0);
    EXPECT_EQ(table->baseEffectSlots[4], 1);
    // The index holds the last slot given out, not the next free one.
    EXPECT_EQ(table->effectSlot, 1);
  }
}

// --------------------------------------------------------------- the step

void RecordSceneSteps(BattleSceneServices& s) {
  // Neither expected list has a player line, so a player step run in these battles would fail the
  // comparison.
  s.playerBeginStep = [](int32_t p) { g_calls.push_back(Call("player", p)); };
  s.startSimulationAi = [] { g_calls.push_back("sim start"); };
  s.restoreBaseStates = [] { g_calls.push_back("base states"); };
  s.restoreBaseAi = [] { g_calls.push_back("base ai"); };
  s.restoreAiAfterNodes = [] { g_calls.push_back("ai after nodes"); };
  s.battleBeginCommon = [] { g_calls.push_back("common"); };
  s.restoreActorManager = [] { g_calls.push_back("actors"); };
  s.staticMessageTable = [](int32_t* count) -> int32_t* {
    // The message restore is seen only through this lookup, so the log line marks when the table
    // is fetched, not when it is filled.
    g_calls.push_back("messages");
    static int32_t entries[4];
    *count = 4;
    return entries;
  };
  s.savedMessageRows = []() -> const SavedMessageRow* {
    static SavedMessageRow rows[kSavedMessageRows];
    return rows;
  };
  // Fetching the rows marks the base value step. The null answer gives it no rows to work from,
  // and the step must still go on to the base states.
  s.baseKindRows = []() -> const BaseKindRow* {
    g_calls.push_back("base values");
    return nullptr;
  };
}

TEST_F(BattleBeginStepTest, AFreshBattleStartsTheAiAndSetsTheBaseValues) {
  ASSERT_TRUE(CreateRouteBuildState());
  RecordSceneSteps(*scene_);
  PlaceBase(1, 700.0f, 800.0f, 0, 0);
  Target(0, kStartTargetBase, kMissionRunning, 1);
  // The step takes no arguments and finds the data block, mode flags and route state through their
  // globals, so all of them must be in place before the call.
  BeginBattleStep();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"point 700 800", "sim start", "base values", "base states", "common"}));
  EXPECT_EQ(GetRouteTableState()->active, 1);
}

TEST_F(BattleBeginStepTest, ARestoredBattleRebuildsItsUnitsMessagesAndAiInOrder) {
  ASSERT_TRUE(CreateRouteBuildState());
  RecordSceneSteps(*scene_);
  PlaceBase(1, 700.0f, 800.0f, 0, 0);
  Target(0, kStartTargetBase, kMissionRunning, 1);
  // Resuming swaps the simulation start, base values and base states for the actor, message and AI
  // restores; the targets still come first and the common part last. SetupBaseValues must stay out
  // of this path, since it would write new strengths over the saved ones.
  SetFlags(kModeResume);
  BeginBattleStep();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"point 700 800", "actors", "messages", "base ai", "ai after nodes",
                                               "common"}));
  EXPECT_EQ(GetRouteTableState()->active, 1);
}

}  // namespace
