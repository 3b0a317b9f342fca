// The condition evaluator: the kinds decided by the event system, those
// read from the battle records, the compounds, negation and the player
// mask, and records that run past their memory.

#include "game/battle/event/event_conditions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/battle/event/battle_event_services.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/game_singletons.h"
#include "tests/game/actor/core/scripted_actor.h"
#include "tests/game/data/state/game_state_arena_fixture.h"
#include "tests/support/battle_event_fixture.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

constexpr uint32_t kTwoPlayers = 0x1;

struct ConditionRun {
  uint32_t result;
  const uint8_t* next;
  const uint8_t* begin;
};

ConditionRun Evaluate(BattleEventSystem* system, const std::vector<int32_t>& words, uint32_t start = 0xFF) {
  static std::vector<uint8_t> bytes;
  bytes.assign(words.size() * 4, 0);
  if (!words.empty()) std::memcpy(bytes.data(), words.data(), bytes.size());
  ConditionRun run{start, nullptr, bytes.data()};
  run.next = EvaluateEventCondition(system, bytes.data(), bytes.data() + bytes.size(), &run.result);
  return run;
}

std::vector<int32_t> AllOf(const std::vector<std::vector<int32_t>>& subs, int32_t kind = kConditionAllOf,
                           int32_t negate = 0) {
  std::vector<int32_t> words = {kind, negate, int32_t(subs.size()), 0};
  for (const auto& sub : subs) words.insert(words.end(), sub.begin(), sub.end());
  words[3] = int32_t(words.size()) - 4;
  return words;
}

// The battle set-up lives on the program heap.
bool InitSetupHeap() {
  constexpr uint32_t kHeapBytes = 1u << 20;
  alignas(16) static uint8_t arena[kHeapBytes];
  return GetProgramHeap().heap.Init(arena, kHeapBytes);
}

// A record and the result it must give; each mismatch names the record.
struct ConditionCase {
  std::vector<int32_t> words;
  uint32_t expected;
};

void ExpectConditions(BattleEventSystem* system, const std::vector<ConditionCase>& cases) {
  for (const ConditionCase& c : cases) {
    std::string record;
    for (int32_t word : c.words) record += std::to_string(word) + " ";
    EXPECT_EQ(Evaluate(system, c.words).result, c.expected) << record;
  }
}

// The army fields the condition tests set; the rest stay as constructed.
struct ArmyState {
  int32_t army;
  int32_t side = 0;
  uint32_t flags = 0;
  uint32_t flagsB = 0;
  int32_t group = kBattleNoGroup;
  int32_t masterRow = -1;
};

void PlaceArmies(BattleDataBlock* data, const std::vector<ArmyState>& armies) {
  for (const ArmyState& a : armies) {
    BattleArmyRecord& record = data->armies[a.army];
    record.side = a.side;
    record.flags = a.flags;
    record.flagsB = a.flagsB;
    record.group = a.group;
    record.masterRow = a.masterRow;
  }
}

TEST(EventConditionTest, KindsDecidedByTheEventSystem) {
  struct Case {
    uint32_t modeA;
    std::vector<int32_t> words;
    uint32_t expected;
  };
  const Case cases[] = {
      {kTwoPlayers, {40, 0}, 3},
      {kTwoPlayers, {460, 0, 0, 0}, 3},
      {kTwoPlayers, {480, 0, 0}, 0},
      {kTwoPlayers, {2000, 0, 0, 0}, 0},
      {kTwoPlayers, {3000, 0, 0}, 0},
      {kTwoPlayers, {3010, 0, 0, 0, 0, 0}, 0},
      {kTwoPlayers, {3020, 0, 0, 0}, 0},
      {kTwoPlayers, {9980, 0, 0, 0, 0}, 0},
      {kTwoPlayers, {3030, 0}, 0},
      {kTwoPlayers, {490, 0, 4}, 3},
      {kTwoPlayers, {490, 0, 5}, 0},
      {kTwoPlayers, {90, 0}, 3},
      {0x800000, {90, 0}, 3},  // two players by the second flag
      {0, {90, 0}, 0},
      {kTwoPlayers, {210, 0, 120}, 3},
      {kTwoPlayers, {210, 0, 121}, 0},
      {kTwoPlayers, {210, 0, 250}, 0},
      {0x8000 | kTwoPlayers, {50, 0}, 3},
      {kTwoPlayers, {50, 0}, 0},
      // One player: a condition that holds for the battle gives 1.
      {0, {40, 0}, 1},
      // The compounds with no sub-records.
      {kTwoPlayers, AllOf({}), 3},
      {kTwoPlayers, AllOf({}, kConditionAnyOf), 0},
      // Negated: 3 -> 0, 0 -> 3.
      {kTwoPlayers, {40, 1}, 0},
      {kTwoPlayers, {480, 1, 0}, 3},
      {kTwoPlayers, AllOf({{40, 0}, {480, 0, 0}}), 0},
      {kTwoPlayers, AllOf({{480, 0, 0}, {40, 0}}, kConditionAnyOf), 3},
  };
  for (const Case& c : cases) {
    BattleEventFixture fixture;
    BattleEventFixture::SetModeFlags(c.modeA, 0);
    const ConditionRun run = Evaluate(fixture.system(), c.words);
    EXPECT_EQ(run.result, c.expected) << c.words[0];
    EXPECT_EQ(run.next, run.begin + c.words.size() * 4) << c.words[0];
  }
}

TEST(EventConditionTest, NegatingAPartialResultDependsOnThePlayerCount) {
  // Kind 170 on army 120 holds only for the second player's army.
  BattleEventFixture fixture;
  ScopedBattleData data;
  data->armies[7].side = 0;
  data->armies[7].flags = 0;
  data->armies[8].side = kBattleNoSide;
  ScopedServices<&GetBattleEventServices, &InstallBattleEventServices> services;
  services->playerArmy = [](int32_t player) { return player == 0 ? int32_t{8} : int32_t{7}; };
  BattleEventFixture::SetModeFlags(kTwoPlayers, 0);
  EXPECT_EQ(Evaluate(fixture.system(), {170, 0, 120, 0}).result, 2u);
  EXPECT_EQ(Evaluate(fixture.system(), {170, 1, 120, 0}).result, 0u);
  // One player: only player 1's army (8, no side) is tested.
  BattleEventFixture::SetModeFlags(0, 0);
  EXPECT_EQ(Evaluate(fixture.system(), {170, 0, 120, 4}).result, 1u);
  EXPECT_EQ(Evaluate(fixture.system(), {170, 1, 120, 4}).result, 0u);
  EXPECT_EQ(Evaluate(fixture.system(), {170, 1, 120, 0}).result, 1u);  // 0 xor 3, bit 1 cleared
}

TEST(EventConditionTest, KindsReadFromTheEventStateAndTheBattleRecords) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  ScopedBattleData data;
  BattleEventFixture::SetModeFlags(kTwoPlayers, 0);
  EventTimerBlock& clock = system->clock;
  SetEventFlag(&clock, 0x40000000 | 5, true);
  clock.timers[2] = 90 * 60 + 59;  // 90 whole seconds
  clock.variables[3] = 5;
  clock.variables[4] = 2;
  clock.switchWord = 1u << 6;
  for (int32_t base = 0; base < 4; ++base) {
    data->bases[base].position[0] = 1000.0f;
    data->bases[base].position[2] = 1000.0f;
  }
  data->bases[0].owner = 1;
  data->bases[1].owner = 1;
  data->bases[2].owner = 0;
  data->bases[3].owner = 1;
  data->bases[3].position[0] = -1.0f;  // outside the battle world
  data->armies[4].side = 1;
  data->armies[4].flags = 0;
  data->tallies.id = 2;
  data->tallies.counters[2] = 12;
  GameModeState* mode = GetGameModeState();
  mode->modeLevel.store(3);
  mode->modeNumber.store(2);
  mode->extraIdB.store(77);
  mode->stageId.store(41);

  struct Case {
    std::vector<int32_t> words;
    uint32_t expected;
  };
  const Case cases[] = {
      {{0, 0, 0x40000000 | 5, 1}, 3},
      {{0, 0, 5, 1}, 0},  // the first set's flag 5 is clear
      {{0, 0, 5, 0}, 3},
      {{10, 0, 2, 1, 30, 3}, 3},  // timer 2 at second 90 >= 1 minute 30
      {{10, 0, 2, 1, 31, 3}, 0},
      {{20, 0, 3, 5, 0}, 0},
      {{20, 0, 3, 5, 1}, 3},
      {{20, 0, 3, 5, 3}, 3},
      {{20, 0, 3, 5, 4}, 0},
      {{20, 0, 3, 5, 7}, 0},
      {{30, 0, 38, 1}, 3},  // bit 38 mod 32
      {{30, 0, 7, 1}, 0},
      {{60, 0}, 3},
      {{170, 0, 4, 0}, 3},
      {{170, 0, 5, 4}, 3},  // no side
      {{350, 0, 1, 2, 2}, 3},  // bases 0 and 1 (3 is outside)
      {{360, 0, 2, 0}, 3},
      {{380, 0, 3, 2}, 3},
      {{390, 0, 3, 0}, 3},
      {{410, 0, 2, 4, 0}, 3},  // 90 s < variable 4 (2) x 60
      {{420, 0, 3, 5, 2}, 3},
      {{420, 0, 30, 0, 2}, 3},  // counter index past 29 reads 0
      {{510, 0, 77}, 3},
      {{4000, 0, 12, 2}, 0},  // without game-mode flag 0x2000000
      {{9990, 0, 41}, 3},
      {{10000, 0, 4, 1}, 3},
      {{10000, 0, 130, 1}, 0},  // 121..216 name no army
      {{10002, 0, 4, 0}, 0},
      {{10002, 0, 4, 1}, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(Evaluate(system, c.words).result, c.expected) << c.words[0] << " " << c.words[2];

  // The clock holds 16 timers: a timer index past them reads 0, not the run
  // flags and words that follow the timers.
  clock.runFlags[0] = 6000;
  clock.extraWords[kEventTimerExtraWords - 1] = 6000;
  for (int32_t timer : {16, 79, -1}) {
    EXPECT_EQ(Evaluate(system, {10, 0, timer, 0, 0, 2}).result, 3u) << timer;
    EXPECT_EQ(Evaluate(system, {410, 0, timer, 0, 2}).result, 3u) << timer;
  }

  BattleEventFixture::SetModeFlags(kTwoPlayers | 0x2000000, 0);
  EXPECT_EQ(Evaluate(system, {4000, 0, 12, 2}).result, 3u);
  EXPECT_EQ(Evaluate(system, {4000, 0, 12, 9}).result, 0u);

  // During the preparation's run the course-dependent kinds do not hold.
  fixture.block().flagWord |= kEventPreparationRun;
  for (const std::vector<int32_t>& words :
       std::vector<std::vector<int32_t>>{
           {0, 0, 5, 0}, {20, 0, 3, 5, 2}, {30, 0, 6, 1}, {60, 0}, {10000, 0, 4, 1}, {10002, 0, 4, 1}}) {
    EXPECT_EQ(Evaluate(system, words).result, 0u) << words[0];
  }
}

// The tally compares only while it is shown, and with no counter 0..28
// current it reads 0 (not a word past the counters).
TEST(EventConditionTest, BattleTallyComparesTheCurrentCounterWhileShown) {
  BattleEventFixture fixture;
  ScopedBattleData data;
  data->tallies.counters[28] = 7;
  struct Case {
    int32_t id;
    uint32_t modeA;
    int32_t reference;
    int32_t op;
    bool holds;
  };
  const Case cases[] = {
      {28, 0x2000000, 7, 2, true},
      {28, 0x2000000, 7, 4, false},
      {28, 0x2000000, 8, 0, true},
      {28, 0x2000000, 7, 5, false},  // no such comparator
      {28, 0, 7, 2, false},          // not shown
      {29, 0x2000000, 0, 2, true},   // no current counter: 0
      {29, 0x2000000, 7, 2, false},
      {-1, 0x2000000, 0, 1, true},
  };
  for (const Case& c : cases) {
    data->tallies.id = c.id;
    BattleEventFixture::SetModeFlags(c.modeA, 0);
    EXPECT_EQ(CompareBattleTally(c.reference, c.op), c.holds) << c.id << " " << c.reference << " " << c.op;
    const uint32_t expected = c.holds ? 1u : 0u;  // one player
    EXPECT_EQ(Evaluate(fixture.system(), {4000, 0, c.reference, c.op}).result, expected) << c.id;
  }
}

TEST(EventConditionTest, ArmyDistancesCellsRectanglesAndSideLists) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  BattleEventFixture::SetModeFlags(kTwoPlayers, 0);
  ScopedBattleData data;
  ScopedServices<&GetBattleEventServices, &InstallBattleEventServices> services;
  services->playerArmy = [](int32_t player) { return player == 0 ? int32_t{10} : int32_t{11}; };
  struct Placed {
    int32_t army, side;
    uint32_t flags;
    float x, z;
  };
  // Zone cells (x / 4,000, z / 4,000) and grid cells (x / 1,000, ...):
  // army 10 in zone (1, 2) and grid (4, 9); army 11 (player 2) in zone
  // (0, 1) and grid (3, 4); army 12 500 units from army 10; army 13 marked
  // outside and army 14 removed, both where army 10 stands.
  const Placed placed[] = {{10, 0, 0, 4500.0f, 9100.0f},   {11, 1, 0, 3200.0f, 4000.0f},
                           {12, 0, 0, 4800.0f, 9500.0f},   {13, 0, 0x2, 4500.0f, 9100.0f},
                           {14, 0, 0x10, 4500.0f, 9100.0f},
                           {15, 0, 0, 3.0e9f, std::numeric_limits<float>::quiet_NaN()}};
  for (const Placed& p : placed) {
    data->armies[p.army].side = p.side;
    data->armies[p.army].flags = p.flags;
    data->armies[p.army].position[0] = p.x;
    data->armies[p.army].position[2] = p.z;
  }
  data->sides[0].regularArmies.count = 0;
  data->sides[1].regularArmies.count = 0;
  for (int32_t army : {10, 12, 13}) data->sides[0].regularArmies.Add(army);
  data->sides[1].regularArmies.Add(11);
  struct Case {
    std::vector<int32_t> words;
    uint32_t expected;
  };
  const Case cases[] = {
      // Distances in hundreds: 230 only between armies in play.
      {{230, 0, 10, 12, 2, 5}, 3},
      {{230, 0, 10, 12, 0, 5}, 0},
      {{230, 0, 10, 13, 3, 0}, 0},
      {{230, 0, 10, 130, 3, 0}, 0},  // 121..216 name no army
      {{10001, 0, 10, 12, 5, 2}, 3},
      {{10001, 0, 10, 13, 0, 1}, 3},
      // Zone-cell rectangles: one cell when B = D and C = E.
      {{240, 0, 10, 1, 2, 1, 2, 0}, 3},
      {{240, 0, 10, 1, 2, 1, 2, 1}, 0},
      {{240, 0, 10, 2, 2, 3, 3, 0}, 0},
      {{240, 0, 13, 1, 2, 1, 2, 0}, 0},  // marked outside
      {{240, 0, 13, 1, 2, 1, 2, 1}, 3},
      {{240, 0, 14, 1, 2, 1, 2, 1}, 0},  // removed: fails even inverted
      {{240, 0, 120, 0, 1, 1, 2, 0}, 3},
      {{240, 0, 120, 1, 2, 1, 2, 0}, 1},
      // Grid cells and grid-cell rectangles (bounds in either order).
      {{280, 0, 10, 4, 9}, 3},
      {{280, 0, 10, 9, 4}, 0},
      {{280, 0, 13, 4, 9}, 0},
      {{280, 0, 120, 3, 4}, 2},
      {{290, 0, 10, 5, 9, 3, 4, 0}, 3},
      {{290, 0, 11, 5, 9, 3, 4, 0}, 3},
      {{290, 0, 10, 5, 8, 3, 4, 0}, 0},
      {{290, 0, 10, 5, 8, 3, 4, 1}, 3},
      {{290, 0, 13, 0, 0, 127, 127, 0}, 0},
      // A damaged position (past the int32 range, not a number) stands in
      // no cell and at no distance.
      {{290, 0, 15, 0, 0, 127, 127, 0}, 0},
      {{290, 0, 15, 0, 0, 127, 127, 1}, 3},
      {{230, 0, 10, 15, 3, 0}, 0},
      // Near a side's army list: army 10 stands 5,263 units (52 hundreds)
      // from army 11, the list of side 1; its own side does not count.
      {{270, 0, 10, 1, 52, 2}, 3},
      {{270, 0, 10, 1, 51, 1}, 0},
      {{270, 0, 10, 0, 0, 3}, 0},
      {{270, 0, 14, 1, 0, 3}, 0},
      {{270, 0, 120, 1, 52, 1}, 1},
      // Some army of a side's list in (F 0) or not in (F 1) a zone-cell
      // rectangle; army 13 of side 0 is marked outside.
      {{310, 0, 0, 1, 2, 1, 2, 0}, 3},
      {{310, 0, 1, 1, 2, 1, 2, 0}, 0},
      {{310, 0, 1, 1, 2, 1, 2, 1}, 3},
      {{310, 0, 0, 0, 0, 5, 5, 1}, 3},
      {{310, 0, 1, 0, 0, 5, 5, 1}, 0},
      {{310, 0, 2, 0, 0, 5, 5, 1}, 0},  // no such side
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Evaluate(system, c.words).result, c.expected) << c.words[0] << " army " << c.words[2];
  }

  // The second player's army without a side is left out, even inverted;
  // the distance of kind 10001 does not hold while conditions are suspended.
  data->armies[11].side = kBattleNoSide;
  EXPECT_EQ(Evaluate(system, {280, 0, 11, 3, 4}).result, 0u);
  EXPECT_EQ(Evaluate(system, {290, 0, 11, 0, 0, 1, 1, 1}).result, 0u);
  EXPECT_EQ(Evaluate(system, {230, 0, 10, 11, 3, 0}).result, 0u);
  fixture.block().flagWord |= kEventPreparationRun;
  EXPECT_EQ(Evaluate(system, {10001, 0, 10, 12, 5, 2}).result, 0u);
}

TEST(EventConditionTest, AnArmyIsInPlayWithItsActiveGroupAndLeader) {
  BattleEventFixture fixture;
  BattleEventFixture::SetModeFlags(kTwoPlayers, 0);
  ScopedBattleData data;
  const auto inPlay = [&] { return Evaluate(fixture.system(), {200, 0, 9}).result; };
  const auto reset = [&] {
    data->armies[9].side = 1;
    data->armies[9].flags = 0x2;  // 0x2 does not keep it out
    data->armies[9].group = 40;
    data->groups[40].army = 9;
    data->groups[40].flags = 0;
    data->groups[40].unit = 7;
    data->units[7].group = 40;
    data->units[7].side = 1;
    data->units[7].flags = 0;
  };
  reset();
  EXPECT_EQ(inPlay(), 3u);
  EXPECT_EQ(Evaluate(fixture.system(), {200, 0, 120}).result, 3u);
  EXPECT_EQ(Evaluate(fixture.system(), {200, 0, 130}).result, 0u);
  const std::function<void()> breaks[] = {
      [&] { data->armies[9].side = kBattleNoSide; }, [&] { data->armies[9].flags = 0x4; },
      [&] { data->armies[9].group = kBattleNoGroup; }, [&] { data->groups[40].army = kBattleNoArmy; },
      [&] { data->groups[40].flags = 0x1; },           [&] { data->groups[40].unit = kBattleNoUnit; },
      [&] { data->units[7].group = kBattleNoGroup; }, [&] { data->units[7].side = kBattleNoSide; },
      [&] { data->units[7].flags = 0x1; },
  };
  for (const auto& breakIt : breaks) {
    reset();
    breakIt();
    EXPECT_EQ(inPlay(), 0u);
  }
}

TEST(EventConditionTest, BaseOwnershipByBattleKindModeAndTest) {
  ASSERT_TRUE(InitSetupHeap());
  BattleEventFixture fixture;
  ScopedBattleData data;
  data->sides[0].homeBase = 5;
  data->bases[5].owner = 0;
  struct Case {
    int32_t kind;  // -1: no battle set-up
    uint32_t modeB;
    int32_t side, mode, test;
    bool takenBase;
    uint32_t expected;
  };
  const Case cases[] = {
      {-1, 0, 0, 0, 2, false, 3},  // no battle: undecided
      {-1, 0, 0, 0, 0, false, 0},
      {3, 0, 0, 0, 1, false, 3},   // side 0 holds its home base
      {3, 0, 1, 0, 1, false, 0},   // side 1 has none
      {3, 0, 1, 0, 0, false, 3},
      {3, 0, 0, 1, 0, true, 3},    // a taken base decides it, not owned
      {3, 0, 0, 1, 2, false, 3},   // none taken: undecided
      {3, 0, 1, 1, 2, true, 3},    // side 1 does not attack in kind 3
      {11, 0, 1, 1, 0, true, 3},
      {3, 0x200, 0, 1, 1, false, 3},
      {3, 0, 0, 1, 3, true, 0},    // no such test
  };
  for (const Case& c : cases) {
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    if (c.kind >= 0) {
      ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
      GetBattleSetup()->params.battleType = uint8_t(c.kind);
    }
    BattleEventFixture::SetModeFlags(0x1, c.modeB);
    data->bases[9].position[0] = data->bases[9].position[2] = 500.0f;
    data->bases[9].state = c.takenBase ? 3 : 2;
    EXPECT_EQ(Evaluate(fixture.system(), {550, 0, c.side, c.mode, c.test}).result, c.expected)
        << c.kind << " side " << c.side << " mode " << c.mode << " test " << c.test;
  }
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

TEST(EventConditionTest, PlayerSidesArmyReadinessAndThreatenedSides) {
  ASSERT_TRUE(InitSetupHeap());
  BattleEventFixture fixture;
  BattleEventFixture::SetModeFlags(kTwoPlayers, 0);
  ScopedBattleData data;
  static int32_t sides[2] = {0, 1};
  ScopedServices<&GetBattleEventServices, &InstallBattleEventServices> services;
  services->playerSide = [](int32_t player) { return sides[player]; };
  struct PlayerCase {
    int32_t side0, side1, side, player;
    uint32_t expected;
  };
  const PlayerCase playerCases[] = {
      {0, 1, 1, 5, 2}, {0, 1, 0, 5, 1}, {0, 1, 1, 1, 3}, {0, 1, 1, 0, 0}, {0, 1, 2, 5, 0},
      {0, 0, 0, 1, 0},  // player 0 is found first
  };
  for (const PlayerCase& c : playerCases) {
    sides[0] = c.side0;
    sides[1] = c.side1;
    EXPECT_EQ(Evaluate(fixture.system(), {100, 0, c.side, c.player}).result, c.expected) << c.side << " " << c.player;
  }

  data->armies[3].side = 0;
  data->armies[3].flags = 0x4000;
  EXPECT_EQ(Evaluate(fixture.system(), {160, 0, 3}).result, 3u);
  data->armies[3].flags = 0x4010;
  EXPECT_EQ(Evaluate(fixture.system(), {160, 0, 3}).result, 0u);
  EXPECT_EQ(Evaluate(fixture.system(), {160, 0, 120}).result, 0u);

  // Side 0's home base 5 with neighbour 6.
  data->sides[0].homeBase = 5;
  for (int32_t base : {5, 6}) data->bases[base].position[0] = data->bases[base].position[2] = 500.0f;
  data->bases[5].neighbours[3] = 6;
  struct ThreatCase {
    bool setup;
    int32_t owner6;
    float x6;
    uint32_t expected;
  };
  const ThreatCase threatCases[] = {{true, 1, 500.0f, 3}, {true, 0, 500.0f, 0}, {true, 1, -1.0f, 0}, {false, 1, 500.0f, 0}};
  for (const ThreatCase& c : threatCases) {
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    if (c.setup) {
      ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
      GetBattleSetup()->params.battleType = 2;
    }
    data->bases[6].owner = c.owner6;
    data->bases[6].position[0] = c.x6;
    EXPECT_EQ(Evaluate(fixture.system(), {540, 0, 0}).result, c.expected) << c.owner6 << " " << c.x6;
  }
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

// Two players, the event system and a battle data block of its own.
class ConditionRecordsTest : public ::testing::Test {
 protected:
  ConditionRecordsTest() { BattleEventFixture::SetModeFlags(kTwoPlayers, 0); }
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  ScopedBattleData data;
};

TEST_F(ConditionRecordsTest, ArmyHealthByItsActiveGroup) {
  ScopedServices<&GetBattleEventServices, &InstallBattleEventServices> services;
  services->playerArmy = [](int32_t player) { return player == 0 ? int32_t{20} : int32_t{22}; };
  // Army 20 at 640 thousandths (64 %), 21 out of play (100 %), 22 outside
  // and 23 without a side (0 %), 24 and 26 with damaged health values, 25
  // without a group.
  PlaceArmies(data.get(), {{20, 0, 0, 0, 50}, {21, 1, 0x1, 0, 51}, {22, 1, 0x2, 0, 52}, {23, kBattleNoSide, 0, 0, 53},
                           {24, 0, 0, 0, 54}, {25}, {26, 0, 0, 0, 56}, {27, 0, 0x10, 0, 57}});
  const std::pair<int32_t, int32_t> thousandths[] = {{50, 640}, {51, 10},  {52, 900}, {53, 900},
                                                     {54, 5000}, {56, -7}, {57, 900}};
  for (const auto& [group, value] : thousandths) data->groups[group].leaderFactor = value;
  const std::vector<ConditionCase> cases = {
      {{180, 0, 20, 64, 2}, 3},
      {{180, 0, 20, 65, 0}, 3},
      {{180, 0, 20, 64, 0}, 0},
      {{180, 0, 20, 64, 9}, 0},  // no such comparator
      {{180, 0, 21, 100, 2}, 3},
      {{180, 0, 22, 0, 2}, 3},
      {{180, 0, 23, 0, 2}, 3},
      {{180, 0, 27, 0, 2}, 3},  // removed
      {{180, 0, 24, 100, 2}, 3},  // held at 1,000 thousandths
      {{180, 0, 26, 0, 2}, 3},
      {{180, 0, 25, 0, 2}, 3},
      // Per player: only the second player's army (0 %) is below 10 %.
      {{180, 0, 120, 10, 0}, 2},
      {{180, 0, 120, 64, 1}, 3},
      {{180, 1, 120, 10, 0}, 0},  // a negated partial result holds for none
  };
  ExpectConditions(system, cases);
  BattleEventFixture::SetModeFlags(0, 0);
  EXPECT_EQ(Evaluate(system, {180, 0, 120, 10, 0}).result, 0u);
  EXPECT_EQ(Evaluate(system, {180, 1, 120, 10, 0}).result, 1u);
}

TEST_F(ConditionRecordsTest, ArmyLedByAPlayersUnit) {
  static int32_t units[2] = {5, 9};
  ScopedServices<&GetBattleEventServices, &InstallBattleEventServices> services;
  services->playerUnit = [](int32_t player) { return units[player]; };
  const auto reset = [&] {
    units[0] = 5;
    units[1] = 9;
    for (int32_t army : {30, 31}) {
      data->armies[army].side = 0;
      data->armies[army].flags = 0;
      data->armies[army].flagsB = 0x40002;
      data->armies[army].group = army + 30;
    }
    data->groups[60].unit = 5;
    data->groups[61].unit = 9;
  };
  reset();
  const std::vector<ConditionCase> cases = {
      {{150, 0, 0, 30}, 3}, {{150, 0, 1, 30}, 0}, {{150, 0, 2, 30}, 1}, {{150, 0, 1, 31}, 3},
      {{150, 0, 7, 31}, 2}, {{150, 0, 0, 130}, 0},  // 121..216 name no army
      {{150, 1, 0, 30}, 0},
  };
  ExpectConditions(system, cases);

  // Each of these keeps army 30 from counting as led by player 0.
  const std::function<void()> breaks[] = {
      [&] { data->armies[30].side = 1; },
      [&] { data->armies[30].side = kBattleNoSide; },
      [&] { data->armies[30].flags = 0x10; },
      [&] { data->armies[30].flagsB = 0x2; },
      [&] { data->armies[30].flagsB = 0x40000; },
      [&] { data->armies[30].group = kBattleNoGroup; },
      [&] { data->armies[30].group = -3; },
      [&] { data->groups[60].unit = 6; },
      // A leader and a player both without a unit are no match.
      [&] { data->groups[60].unit = kBattleNoUnit, units[0] = kBattleNoUnit; },
  };
  for (const auto& breakIt : breaks) {
    reset();
    breakIt();
    EXPECT_EQ(Evaluate(system, {150, 0, 0, 30}).result, 0u);
  }
  // One player: the second player's unit is not looked at.
  reset();
  BattleEventFixture::SetModeFlags(0, 0);
  EXPECT_EQ(Evaluate(system, {150, 0, 1, 31}).result, 0u);
  EXPECT_EQ(Evaluate(system, {150, 0, 7, 31}).result, 0u);
  EXPECT_EQ(Evaluate(system, {150, 0, 7, 30}).result, 1u);
}

TEST_F(ConditionRecordsTest, ArmyProgressByItsEscortRecordOrItsLeadersArmy) {
  // Armies 100 and 101 in play; 100's group has no leader, 101's leader
  // (unit 12) belongs through its AI records to army 105 or 30.
  for (int32_t army : {100, 101, 99, 140}) {
    data->armies[army].side = 0;
    data->armies[army].flags = 0;
    data->armies[army].group = 70 + army % 10;
    data->groups[70 + army % 10].unit = kBattleNoUnit;
  }
  data->groups[71].unit = 12;
  // Without the simulation block nothing holds, inverted or not.
  EXPECT_EQ(Evaluate(system, {300, 0, 100, 1}).result, 0u);
  EXPECT_EQ(Evaluate(system, {300, 0, 100, 0}).result, 0u);

  constexpr uint32_t kSimArenaBytes = 16u << 20;
  alignas(16) static uint8_t arena[kSimArenaBytes];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kSimArenaBytes));
  ASSERT_NE(AllocSimBlock(), nullptr);
  BattleSimBlock* sim = GetBattleSimBlock();
  GetArmyAiRecord(105)->army = 105;
  GetArmyAiRecord(30)->army = 30;
  GetGroupAiRecord(71)->army = GetArmyAiRecord(105);
  GetUnitRuntimeRecord(12)->group = GetGroupAiRecord(71);
  EscortRecord& own = sim->escorts.records[0];
  EscortRecord& leaders = sim->escorts.records[5];
  struct Case {
    int32_t ownProgress, leadersKind, leadersProgress, leaderArmy;
    std::vector<int32_t> words;
    uint32_t expected;
  };
  const Case cases[] = {
      {100, 0, 0, 105, {300, 0, 100, 1}, 3},
      {100, 0, 0, 105, {300, 0, 100, 0}, 0},
      {99, 0, 0, 105, {300, 0, 100, 1}, 0},
      {99, 0, 0, 105, {300, 0, 100, 0}, 3},
      {-5, 0, 0, 105, {300, 0, 100, 1}, 0},  // a damaged progress is only below 100
      // With a leader its army's record decides, not the army's own.
      {100, 2, 50, 105, {300, 0, 101, 1}, 0},
      {100, 1, 99, 105, {300, 0, 101, 0}, 3},
      {100, 2, 100, 105, {300, 0, 101, 1}, 3},
      {0, 0, 50, 105, {300, 0, 101, 1}, 3},  // inactive record
      {0, 2, 50, 30, {300, 0, 101, 1}, 3},   // the leader's army has no record
      // Only armies 100..139 in play have a record to reach.
      {100, 0, 0, 105, {300, 0, 99, 1}, 0},
      {100, 0, 0, 105, {300, 0, 99, 0}, 0},
      {100, 0, 0, 105, {300, 0, 140, 0}, 0},
      {100, 0, 0, 105, {300, 0, 130, 0}, 0},
  };
  for (const Case& c : cases) {
    own.progress = c.ownProgress;
    leaders.kind = c.leadersKind;
    leaders.progress = c.leadersProgress;
    GetGroupAiRecord(71)->army = GetArmyAiRecord(c.leaderArmy);
    EXPECT_EQ(Evaluate(system, c.words).result, c.expected)
        << "army " << c.words[2] << " own " << c.ownProgress << " leader's " << c.leadersProgress;
  }
  // An army out of play, and a leader whose unit has no group AI record.
  own.progress = 100;
  data->armies[100].flags = 0x2;
  EXPECT_EQ(Evaluate(system, {300, 0, 100, 1}).result, 0u);
  EXPECT_EQ(Evaluate(system, {300, 0, 100, 0}).result, 0u);
  leaders.kind = 2;
  leaders.progress = 0;
  GetUnitRuntimeRecord(12)->group = nullptr;
  EXPECT_EQ(Evaluate(system, {300, 0, 101, 1}).result, 3u);
  FreeSimBlock();
}

TEST_F(ConditionRecordsTest, CountingASidesArmiesByStatus) {
  ASSERT_TRUE(InitSetupHeap());
  // Side 0's list: in play 40, 46 (a row past the table) and 47 (no row);
  // one each with first flag 0x1, 0x2 and 0x4; 44 outside (second flag
  // 0x2) and 45 led by the uncounted row are never counted.
  const std::vector<ArmyState> armies = {
      {40, 0, 0, 0, kBattleNoGroup, 10},  {41, 0, 0x1, 0, kBattleNoGroup, 10}, {42, 0, 0x2, 0, kBattleNoGroup, 10},
      {43, 0, 0x4, 0, kBattleNoGroup, 10}, {44, 0, 0, 0x2, kBattleNoGroup, 10}, {45, 0, 0, 0, kBattleNoGroup, 300},
      {46, 0, 0, 0, kBattleNoGroup, 5000}, {47}};
  PlaceArmies(data.get(), armies);
  data->sides[0].regularArmies.count = 0;
  data->sides[1].regularArmies.count = 0;
  for (const ArmyState& a : armies) data->sides[0].regularArmies.Add(a.army);
  ASSERT_TRUE(AllocateCharacterTable());
  GetCharacterRecord(GetCharacterTable(), 300)->index = 2050;
  const std::vector<ConditionCase> cases = {
      {{340, 0, 0, 0, 3, 2}, 3}, {{340, 0, 0, 0, 2, 4}, 3}, {{340, 0, 0, 0, 3, 0}, 0},
      {{340, 0, 0, 1, 1, 2}, 3}, {{340, 0, 0, 2, 1, 2}, 3}, {{340, 0, 0, 3, 1, 2}, 3},
      {{340, 0, 0, 4, 0, 2}, 3},  // no such status: nothing matches
      {{340, 0, 1, 0, 0, 2}, 3},  // an empty list counts 0
      {{340, 0, 9, 0, 0, 2}, 3},  // so does a side that does not exist
      {{340, 1, 0, 0, 3, 2}, 0},
  };
  ExpectConditions(system, cases);
  // Without the character table no row is left out.
  ReleaseCharacterTable();
  EXPECT_EQ(Evaluate(system, {340, 0, 0, 0, 4, 2}).result, 3u);
}

// The players' characters' heights come from their units' actors.
class EventConditionHeightTest : public ScriptedActorTest {};

TEST_F(EventConditionHeightTest, PlayersCharactersHeight) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  BattleEventFixture::SetModeFlags(kTwoPlayers, 0);
  // Set on every run: the static outlives one run of the test, and the
  // cases below change it.
  static int32_t units[2];
  units[0] = 3;
  units[1] = 8;
  ScopedServices<&GetBattleEventServices, &InstallBattleEventServices> events;
  events->playerUnit = [](int32_t player) { return units[player]; };
  Put(3, 20)->position.Position.y = 250.9f;  // height 250
  Put(8, 20)->position.Position.y = -40.5f;  // height -40
  const std::vector<ConditionCase> cases = {
      {{440, 0, 0, 250, 2}, 3}, {{440, 0, 0, 251, 2}, 0}, {{440, 0, 1, -40, 2}, 3}, {{440, 0, 1, 250, 2}, 0},
      {{440, 0, 2, -40, 2}, 3},  // every player in turn: the second passes
      {{440, 0, 2, 0, 4}, 3},    {{440, 0, 2, 300, 3}, 0}, {{440, 0, 0, 250, 7}, 0},
      {{440, 1, 0, 250, 2}, 0},
  };
  ExpectConditions(system, cases);
  // A unit without an actor, and no unit or a damaged one, stand at 0.
  units[0] = 5;
  EXPECT_EQ(Evaluate(system, {440, 0, 0, 0, 2}).result, 3u);
  units[0] = kBattleNoUnit;
  EXPECT_EQ(Evaluate(system, {440, 0, 0, 0, 2}).result, 3u);
  units[0] = -9;
  EXPECT_EQ(Evaluate(system, {440, 0, 0, 0, 2}).result, 3u);
  // One player: the second is not tested for "every player".
  units[0] = 3;
  BattleEventFixture::SetModeFlags(0, 0);
  EXPECT_EQ(Evaluate(system, {440, 0, 2, -40, 2}).result, 0u);
  EXPECT_EQ(Evaluate(system, {440, 0, 2, 250, 2}).result, 1u);
  // Nor for the second player named alone, whose missing unit would stand
  // at height 0.
  units[1] = kBattleNoUnit;
  EXPECT_EQ(Evaluate(system, {440, 0, 1, 0, 2}).result, 0u);
}

// The officers' character rows come from the game state's officer map.
class EventConditionOfficerTest : public GameStateArenaTest {};

TEST_F(EventConditionOfficerTest, ArmysOfficerRowAndThePlayersOfficers) {
  ASSERT_TRUE(InitGameState());
  SetRootOfficerCharacter(7, 700);
  SetRootOfficerCharacter(9, 900);
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  BattleEventFixture::SetModeFlags(kTwoPlayers, 0);
  ScopedBattleData data;
  static int32_t officers[2] = {7, 9};
  ScopedServices<&GetBattleEventServices, &InstallBattleEventServices> services;
  services->playerOfficer = [](int32_t player) { return officers[player]; };
  services->playerArmy = [](int32_t player) { return player == 0 ? int32_t{41} : int32_t{42}; };
  // Army 40 led by row 500; 41 and 42 the players' armies (second flag
  // 0x100: their players' rows, not their own); 43 out, 44 without a side,
  // 45 outside (0x2 does not keep it from counting), 46 with a damaged row.
  constexpr int32_t kNoGroup = kBattleNoGroup;
  PlaceArmies(data.get(), {{40, 0, 0, 0, kNoGroup, 500},
                           {41, 0, 0, 0x100, kNoGroup, 1},
                           {42, 1, 0, 0x100, kNoGroup, 2},
                           {43, 0, 0x4, 0, kNoGroup, 500},
                           {44, kBattleNoSide, 0, 0, kNoGroup, 500},
                           {45, 0, 0x2, 0, kNoGroup, 500},
                           {46, 0, 0, 0, kNoGroup, 9000},
                           {47, 0, 0x1, 0, kNoGroup, 500}});
  const std::vector<ConditionCase> cases = {
      {{190, 0, 40, 500}, 3}, {{190, 0, 40, 501}, 0}, {{190, 0, 41, 700}, 3}, {{190, 0, 41, 1}, 0},
      {{190, 0, 42, 900}, 3}, {{190, 0, 43, 500}, 0}, {{190, 0, 47, 500}, 0}, {{190, 0, 44, 500}, 0},
      {{190, 0, 45, 500}, 3}, {{190, 0, 46, 9000}, 0}, {{190, 0, 130, 500}, 0},
      {{190, 0, 120, 700}, 1}, {{190, 0, 120, 900}, 2}, {{190, 0, 120, 500}, 0},
      {{190, 1, 120, 900}, 0},
  };
  ExpectConditions(system, cases);
  // An officer without a character row, or past the officer ids, has none.
  officers[0] = 8;
  EXPECT_EQ(Evaluate(system, {190, 0, 120, 700}).result, 0u);
  officers[0] = 5000;
  EXPECT_EQ(Evaluate(system, {190, 0, 41, -1}).result, 0u);
  // One player: the second player's army no longer finds its player.
  officers[0] = 7;
  BattleEventFixture::SetModeFlags(0, 0);
  EXPECT_EQ(Evaluate(system, {190, 0, 42, 900}).result, 0u);
  EXPECT_EQ(Evaluate(system, {190, 0, 120, 700}).result, 1u);
}

TEST_F(ConditionRecordsTest, ArmiesInTheRegionOfAGridCell) {
  ScopedServices<&GetBattleEventServices, &InstallBattleEventServices> services;
  services->playerArmy = [](int32_t player) { return player == 0 ? int32_t{50} : int32_t{51}; };
  const auto cell = [&](int32_t row, int32_t column) -> BattleGridCell& {
    return data->grid[row * kBattleGridSide + column];
  };
  // Cell (3, 4) is region 12; cell (5, 6), of the special kind, region 12
  // or with the special option 9; cell (7, 7) has none; cell (3, 0) is
  // region 44.
  cell(3, 4).routeNodes[0] = 9;
  cell(3, 4).routeNodes[1] = 12;
  cell(5, 6).routeNodes[0] = 9;
  cell(5, 6).routeNodes[1] = 12;
  cell(5, 6).kind = 5;
  cell(7, 7).routeNodes[0] = 20;
  cell(7, 7).routeNodes[1] = kBattleNoRouteNode;
  cell(3, 0).routeNodes[1] = 44;
  // Each army's group is its index + 40, standing on the node given. 52 is
  // outside by its second flag word, 53 removed, 55 marked outside by its
  // first.
  PlaceArmies(data.get(), {{50, 0, 0, 0, 90},
                           {51, 0, 0, 0, 91},
                           {52, 0, 0, 0x2, 92},
                           {53, 0, 0x10, 0, 93},
                           {54, 1, 0, 0, 94},
                           {55, 1, 0x2, 0, 95}});
  const std::pair<int32_t, int32_t> nodes[] = {{90, 12}, {91, 9}, {92, 12}, {93, 12}, {94, 44}, {95, 9}};
  for (const auto& [group, node] : nodes) data->groups[group].node = node;
  data->sides[0].regularArmies.count = 0;
  data->sides[1].regularArmies.count = 0;
  for (int32_t army : {50, 51, 52}) data->sides[0].regularArmies.Add(army);
  for (int32_t army : {54, 55}) data->sides[1].regularArmies.Add(army);
  const std::vector<ConditionCase> cases = {
      {{250, 0, 50, 3, 4, 0, 0}, 3},
      {{250, 0, 50, 3, 4, 0, 1}, 0},
      {{250, 0, 51, 3, 4, 0, 0}, 0},
      {{250, 0, 51, 3, 4, 0, 1}, 3},
      {{250, 0, 51, 5, 6, 1, 0}, 3},  // the special option on a special cell
      {{250, 0, 51, 5, 6, 0, 0}, 0},
      {{250, 0, 51, 3, 4, 1, 0}, 0},  // the option alone changes nothing
      {{250, 0, 52, 3, 4, 0, 0}, 0},  // outside: passes only inverted
      {{250, 0, 52, 3, 4, 0, 1}, 3},
      {{250, 0, 53, 3, 4, 0, 1}, 0},  // removed: fails even inverted
      {{250, 0, 50, 7, 7, 0, 1}, 0},  // a cell without a region: never
      {{250, 0, 120, 3, 4, 0, 0}, 1},
      {{250, 0, 120, 5, 6, 1, 0}, 2},
      {{250, 0, 54, 3, 300, 0, 0}, 3},  // an index past the grid reads 0
      {{250, 0, 54, 3, -1, 0, 0}, 3},
      // Some army of a side's list in (E 0) or not in (E 1) the region.
      {{320, 0, 0, 5, 6, 1, 0}, 3},
      {{320, 0, 0, 3, 4, 0, 0}, 3},
      {{320, 0, 1, 3, 4, 0, 0}, 0},
      {{320, 0, 1, 3, 4, 0, 1}, 3},
      {{320, 0, 1, 3, 300, 0, 0}, 3},
      {{320, 0, 1, 5, 6, 1, 0}, 0},  // army 55 is marked outside
      {{320, 0, 2, 3, 4, 0, 1}, 0},  // no such side
  };
  ExpectConditions(system, cases);
  // The second player's army without a side is left out.
  data->armies[51].side = kBattleNoSide;
  EXPECT_EQ(Evaluate(system, {250, 0, 51, 5, 6, 1, 0}).result, 0u);

  // An army without an active group stands in no region, not even the one
  // a cell byte of 255 reads as.
  cell(9, 9).routeNodes[1] = 0xFF;
  PlaceArmies(data.get(), {{56, 0, 0, 0, kBattleNoGroup}});
  data->sides[0].regularArmies.Add(56);
  EXPECT_EQ(Evaluate(system, {320, 0, 0, 9, 9, 0, 0}).result, 0u);
  EXPECT_EQ(Evaluate(system, {320, 0, 0, 9, 9, 0, 1}).result, 3u);
}

TEST_F(ConditionRecordsTest, PlayersCountersDefeatedArmiesAndTheArmysCounter) {
  // Player 0: counter A 40, B 1,299, army 60; player 1: A 5, B 1, army 61.
  ScopedServices<&GetBattleEventServices, &InstallBattleEventServices> services;
  services->playerArmy = [](int32_t player) { return player == 0 ? int32_t{60} : int32_t{61}; };
  services->playerCounter = [](int32_t player, int32_t which) {
    constexpr int32_t kCounters[2][2] = {{40, 1299}, {5, 1}};
    return player >= 0 && player < 2 && which >= 0 && which < 2 ? kCounters[player][which] : 0;
  };
  // Player 0 beat armies 70 and 61, player 1 the none army (250).
  services->playerArmyMarked = [](int32_t player, int32_t army) {
    return (player == 0 && (army == 70 || army == 61)) || (player == 1 && army == 250);
  };
  services->armyCounter = [](int32_t army) { return army == 62 ? int32_t{7} : int32_t{0}; };
  PlaceArmies(data.get(), {{60, 0}, {61, 1}, {62, 0}, {63, kBattleNoSide}, {64, 1}, {70, 1}});
  data->armies[70].defeatingArmy = 60;
  data->armies[64].defeatingArmy = 61;
  data->armies[62].defeatingArmy = kBattleNoArmy;
  system->clock.variables[5] = 1000;
  const std::vector<ConditionCase> cases = {
      // Defeated armies; 121..216 read as the none army.
      {{110, 0, 70}, 3}, {{110, 0, 71}, 0}, {{110, 0, 61}, 3}, {{110, 0, 130}, 3}, {{110, 0, -1}, 0},
      // The players' counters summed: B 1,300, A 45; B against value 5 + C.
      {{120, 0, 1300, 2}, 3}, {{120, 0, 1301, 0}, 3}, {{120, 0, 1300, 4}, 0}, {{120, 0, 1300, 9}, 0},
      {{130, 0, 45, 2}, 3}, {{130, 0, 44, 4}, 3}, {{130, 0, 45, 4}, 0},
      {{140, 0, 5, 300, 2}, 3}, {{140, 0, 5, 299, 2}, 0}, {{140, 0, 99, 1300, 2}, 3},  // a value past the table reads 0
      // One player's counter B in whole hundreds.
      {{10003, 0, 0, 1250, 2}, 3}, {{10003, 0, 0, 1300, 2}, 0}, {{10003, 0, 1, -50, 4}, 3},  // 0 > -100
      {{10003, 0, 1, 0, 7}, 0}, {{10003, 0, 2, 0, 3}, 0}, {{10003, 0, -1, 0, 3}, 0},
      // The army's counter, per player with 120; an army without a side fails.
      {{220, 0, 62, 7, 2}, 3}, {{220, 0, 62, 7, 0}, 0}, {{220, 0, 63, 0, 2}, 0}, {{220, 0, 120, 0, 2}, 3},
      {{220, 0, 120, 7, 2}, 0}, {{220, 0, 130, 0, 2}, 0},
      // The army that took army B off the field.
      {{260, 0, 60, 70}, 3}, {{260, 0, 61, 70}, 0}, {{260, 0, 120, 70}, 1}, {{260, 0, 120, 64}, 2},
      {{260, 0, 130, 62}, 3},  // none took army 62 off, and 130 reads as none
      {{260, 0, 60, 130}, 0}, {{260, 0, 120, 130}, 0}, {{260, 1, 120, 70}, 0},
  };
  ExpectConditions(system, cases);
  // The second player's army without a side is neither marked nor a taker.
  data->armies[61].side = kBattleNoSide;
  EXPECT_EQ(Evaluate(system, {110, 0, 61}).result, 0u);
  EXPECT_EQ(Evaluate(system, {260, 0, 61, 64}).result, 0u);
  EXPECT_EQ(Evaluate(system, {260, 0, 120, 64}).result, 2u);
  // One player: the second player's counters and set are not read.
  BattleEventFixture::SetModeFlags(0, 0);
  EXPECT_EQ(Evaluate(system, {120, 0, 1299, 2}).result, 1u);
  EXPECT_EQ(Evaluate(system, {10003, 0, 1, -50, 4}).result, 0u);
  EXPECT_EQ(Evaluate(system, {110, 0, 130}).result, 0u);
  // The counter kinds on the event values wait out the preparation's run.
  fixture.block().flagWord |= kEventPreparationRun;
  EXPECT_EQ(Evaluate(system, {140, 0, 5, 300, 2}).result, 0u);
}

TEST_F(ConditionRecordsTest, ACastersGatheringStratagemOnTheBoard) {
  struct Record {
    int32_t state, stratagem, caster;
  };
  // Stratagem 4 acts at once; any other id, even one past the table, would
  // read as gathering (mode 0).
  static Record records[20];
  for (Record& record : records) record = {-1, -1, 250};
  ScopedServices<&GetBattleEventServices, &InstallBattleEventServices> services;
  services->stratagemRecord = [](int32_t index, int32_t* state, int32_t* stratagem, int32_t* caster) {
    if (index < 0 || index >= 20) return false;
    *state = records[index].state;
    *stratagem = records[index].stratagem;
    *caster = records[index].caster;
    return true;
  };
  services->stratagemActivationMode = [](int32_t stratagem) { return stratagem == 4 ? int32_t{-1} : int32_t{0}; };
  struct Case {
    Record record;
    int32_t caster;
    uint32_t expected;
  };
  const Case cases[] = {
      {{0, 3, 12}, 12, 3}, {{1, 3, 12}, 12, 3}, {{2, 3, 12}, 12, 0},  // a record past waiting
      {{0, 3, 12}, 13, 0}, {{0, 4, 12}, 12, 0},                       // not gathering
      {{0, 131, 12}, 12, 0}, {{0, -1, 12}, 12, 0},                    // no stratagem
  };
  for (const Case& c : cases) {
    records[19] = c.record;
    EXPECT_EQ(Evaluate(system, {560, 0, c.caster}).result, c.expected)
        << c.record.state << " " << c.record.stratagem << " " << c.caster;
  }
}

// The arrival kinds read the army AI records, the units' runtime records
// and the leaders' actors.
class EventConditionArrivalTest : public ScriptedActorTest {};

TEST_F(EventConditionArrivalTest, ArmiesArrivedAtTheirPositionAndHeldLeaders) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  BattleEventFixture::SetModeFlags(kTwoPlayers, 0);
  ScopedBattleData data;
  ASSERT_NE(AllocSimBlock(), nullptr);
  // Army 80 (order 20) led by unit 6, standing at its position; army 81
  // (order 20) without a leader, holding its move goal; army 82 (order
  // 17) with its leader unit 7 held.
  ScriptedActor* mover = Put(6, 20);
  ScriptedActor* held = Put(7, 20);
  const auto reset = [&] {
    PlaceArmies(data.get(), {{80, 0, 0, 0, 100}, {81, 1, 0, 0, 101}, {82, 0, 0, 0, 102}});
    data->groups[100].unit = 6;
    data->groups[101].unit = kBattleNoUnit;
    data->groups[102].unit = 7;
    GetArmyAiRecord(80)->order = 20;
    GetArmyAiRecord(82)->order = 17;
    ArmyAiRecord* still = GetArmyAiRecord(81);
    still->order = 20;
    still->state = 17;
    still->position = still->moveGoal = hxgl::S_VECTOR4{1000.0f, 5.0f, 2000.0f, 1.0f};
    still->node = still->moveGoalNode = 4;
    still->heading = still->moveGoalHeading = 0.5f;
    GetUnitRuntimeRecord(6)->kind = 55;
    GetUnitRuntimeRecord(7)->kind = 1;
    GetUnitRuntimeRecord(7)->role = 22;
    mover->position.velocity = hxgl::S_VECTOR4{0.0f, 0.0f, -3.0f, 0.0f};  // backing off only
    held->action.accepted = uint64_t{1} << 44;
    held->action.actionFlags = 0x1000;
  };
  reset();
  ExpectConditions(system, {{{430, 0, 80}, 3}, {{430, 0, 81}, 3}, {{450, 0, 82}, 3}, {{430, 0, 82}, 0},
                            {{450, 0, 80}, 0}, {{430, 0, 130}, 0}, {{450, 0, 120}, 0}, {{430, 1, 80}, 0}});
  struct Break {
    const char* what;
    std::function<void()> apply;
    int32_t army;
  };
  const Break breaks[] = {
      {"no side", [&] { data->armies[80].side = kBattleNoSide; }, 80},
      {"out of play", [&] { data->armies[80].flags = 0x4; }, 80},
      {"a player's army", [&] { data->armies[81].flagsB = 0x100; }, 81},
      {"another order", [&] { GetArmyAiRecord(80)->order = 17; }, 80},
      {"the leader not at its position", [&] { GetUnitRuntimeRecord(6)->kind = 54; }, 80},
      {"the leader's actor still moving", [&] { mover->position.velocity.y = 0.5f; }, 80},
      {"not holding", [&] { GetArmyAiRecord(81)->state = 5; }, 81},
      {"short of its goal", [&] { GetArmyAiRecord(81)->position.z = 1999.0f; }, 81},
      {"another goal node", [&] { GetArmyAiRecord(81)->moveGoalNode = 5; }, 81},
      {"another goal heading", [&] { GetArmyAiRecord(81)->moveGoalHeading = 0.4f; }, 81},
      {"another role", [&] { GetUnitRuntimeRecord(7)->role = 21; }, 82},
      {"another action", [&] { GetUnitRuntimeRecord(7)->kind = 55; }, 82},
      {"another action state", [&] { held->action.accepted = uint64_t{1} << 45; }, 82},
      {"no action flag", [&] { held->action.actionFlags = 0x800; }, 82},
      {"no leader", [&] { data->groups[102].unit = kBattleNoUnit; }, 82},
      {"no actor", [&] { manager_->actors[7] = nullptr; }, 82},
  };
  for (const Break& b : breaks) {
    reset();
    manager_->actors[7] = held;
    b.apply();
    const int32_t kind = b.army == 82 ? 450 : 430;
    EXPECT_EQ(Evaluate(system, {kind, 0, b.army}).result, 0u) << b.what;
  }
  // A leader without an actor moves nowhere: arrived.
  reset();
  manager_->actors[7] = held;
  manager_->actors[6] = nullptr;
  EXPECT_EQ(Evaluate(system, {430, 0, 80}).result, 3u);
  manager_->actors[6] = mover;
  FreeSimBlock();
  EXPECT_EQ(Evaluate(system, {430, 0, 81}).result, 0u);  // no AI records, no arrival
}

TEST(EventConditionTest, MarkingKindsSetTheirFlagBits) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  BattleEventFixture::SetModeFlags(kTwoPlayers, 0);
  Evaluate(system, {80, 0});
  EXPECT_EQ(fixture.block().flagWord, kEventMarkConditionB);
  fixture.block().flagWord = 0;
  EXPECT_EQ(Evaluate(system, {70, 0}).result, 0u);
  EXPECT_EQ(fixture.block().flagWord, 0u);
  fixture.block().flagWord = kEventBeginRun;
  EXPECT_EQ(Evaluate(system, {70, 0}).result, 3u);
  EXPECT_EQ(fixture.block().flagWord, kEventBeginRun | kEventMarkBeginRun);
}

TEST(EventConditionTest, UnknownKindsAbsentRecordsAndDamagedRecords) {
  BattleEventFixture fixture;
  BattleEventSystem* system = fixture.system();
  // A kind not in the table leaves the result and the record pointer.
  const ConditionRun unknown = Evaluate(system, {12345, 0, 0, 0}, 7);
  EXPECT_EQ(unknown.result, 7u);
  EXPECT_EQ(unknown.next, unknown.begin);
  // An absent record holds: 3 with two players, 1 with one.
  uint32_t result = 0;
  EXPECT_EQ(EvaluateEventCondition(system, nullptr, nullptr, &result), nullptr);
  EXPECT_EQ(result, 1u);
  BattleEventFixture::SetModeFlags(kTwoPlayers, 0);
  EvaluateEventCondition(system, nullptr, nullptr, &result);
  EXPECT_EQ(result, 3u);

  // Records cut short, a compound whose length leaves its memory, one
  // that claims more sub-records than it holds, and nesting too deep.
  std::vector<int32_t> deep = {40, 0};
  for (int32_t i = 0; i <= kConditionMaxDepth; ++i) deep = AllOf({deep});
  std::vector<int32_t> tooLong = AllOf({{40, 0}});
  tooLong[3] = 1000;
  struct Case {
    std::vector<int32_t> words;
    uint32_t expected;
    bool stops;
  };
  const Case cases[] = {
      {{10, 0, 2}, 0, true},
      {tooLong, 0, true},
      {{kConditionAllOf, 0, 50, 2, 40, 0}, 3, false},
      {{kConditionAnyOf, 0, 3, 2, 12345, 0}, 0, false},
      {deep, 0, false},
  };
  for (const Case& c : cases) {
    const ConditionRun run = Evaluate(system, c.words, 9);
    EXPECT_EQ(run.result, c.expected) << c.words[0];
    EXPECT_EQ(run.next == nullptr, c.stops) << c.words[0];
  }
}

}  // namespace

namespace {

TEST_F(ConditionRecordsTest, SideWordsStageMusicSetupBytesAndTheArmysStepTimer) {
  // 330: the side's home area entry; 530: side 0's balance against side 1's
  // plus the offset. Comparison codes past 4 never hold.
  data->sides[0].homeArea = 7;
  data->sides[0].rating = 405;
  data->sides[1].rating = 400;
  ExpectConditions(system, {
                               {{330, 0, 0, 7, 2}, 3},
                               {{330, 0, 0, 7, 0}, 0},
                               {{330, 0, 0, 8, 0}, 3},
                               {{330, 0, 0, 7, 5}, 0},
                               {{330, 0, 2, 0, 3}, 0},  // no side record
                               {{530, 0, 5, 2}, 3},
                               {{530, 0, 6, 0}, 3},
                               {{530, 0, 5, 4}, 0},
                               {{530, 0, -10, 4}, 3},
                               {{530, 0, 0, 9}, 0},
                           });

  // 370, 400, 500, 520 through the services; their defaults answer none.
  ExpectConditions(system, {{{370, 0, 4, 0}, 3}, {{370, 0, 4, 1}, 0}, {{400, 0, -1}, 0}, {{400, 0, 0}, 0},
                            {{500, 0, 0}, 3}, {{500, 0, 1}, 0}, {{520, 0, 0}, 3}});
  ScopedServices<&GetBattleEventServices, &InstallBattleEventServices> services;
  services->testStageObject = [](int32_t entry) { return entry == 4; };
  services->currentMusic = [](int32_t* track) {
    *track = 31;
    return true;
  };
  services->battleSetupByte = [](int32_t which) { return which == 0 ? int32_t{2} : int32_t{9}; };
  ExpectConditions(system, {{{370, 0, 4, 1}, 3}, {{370, 0, 4, 0}, 0}, {{370, 0, 5, 0}, 3}, {{400, 0, 31}, 3},
                            {{400, 0, 30}, 0}, {{500, 0, 1}, 3}, {{500, 0, 0}, 0}, {{520, 0, 9}, 3},
                            {{520, 0, 2}, 0}});

  // 470: an army on a side, not removed, whose AI record's step timer runs;
  // without the simulation block nothing holds.
  PlaceArmies(data.get(), {{3, 0}, {4, 1, 0x10}, {5, 2}});
  EXPECT_EQ(Evaluate(system, {470, 0, 3}).result, 0u);
  constexpr uint32_t kSimArenaBytes = 16u << 20;
  alignas(16) static uint8_t arena[kSimArenaBytes];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kSimArenaBytes));
  ASSERT_NE(AllocSimBlock(), nullptr);
  for (int32_t army : {3, 4, 5}) GetArmyAiRecord(army)->stepTimer = 12;
  ExpectConditions(system, {{{470, 0, 3}, 3}, {{470, 0, 4}, 0}, {{470, 0, 5}, 0}, {{470, 0, 130}, 0},
                            {{470, 0, 250}, 0}, {{470, 0, -1}, 0}});
  GetArmyAiRecord(3)->stepTimer = 0;
  EXPECT_EQ(Evaluate(system, {470, 0, 3}).result, 0u);
  FreeSimBlock();
}

}  // namespace
