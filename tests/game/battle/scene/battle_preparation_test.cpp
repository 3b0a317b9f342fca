// The battle data block's construction, allocation, set-up and release on
// a real program heap; the preparation's steps on synthetic records: the
// sides and their hostile masks, the armies' lists, the base share and the
// kind-11 owners, the level adjustment, the players' set-up and binding.

#include "game/battle/mode/battle_record_copies.h"
#include "game/battle/scene/battle_preparation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/battle/ai/ai_messages.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_message_table.h"
#include "game/battle/scene/battle_records_setup.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/opening_deployment.h"
#include "game/battle/scene/spawn_point_checks.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/sort_group_unit_work.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/stratagem_effect_record.h"
#include "tests/support/scoped_engine_allocator.h"
#include "game/render/manager/render_mgr.h"
#include "tests/support/battle_event_fixture.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

class BattleDataLifeTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kPrepHeapBytes = 8u << 20;
  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(PrepArena(), kPrepHeapBytes));
    SetBattleDataBlock(nullptr);
  }
  void TearDown() override {
    ReleaseBattleSystems();
    SetBattleDataBlock(nullptr);
  }
  static uint8_t* PrepArena() {
    alignas(16) static uint8_t arena[kPrepHeapBytes];
    return arena;
  }
};

TEST_F(BattleDataLifeTest, ConstructionSetUpAndReleaseGiveTheirValuesAndEveryByteBack) {
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();
  SetRandomSeed(0x1234u);
  BattleDataBlock* block = AllocBattleData();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GetBattleDataBlock(), block);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  // A second allocation while a block exists does nothing.
  EXPECT_EQ(AllocBattleData(), nullptr);
  EXPECT_EQ(GetBattleDataBlock(), block);

  for (const BattleGridCell& cell : block->grid) {
    uint32_t first = 0;
    std::memcpy(&first, &cell, sizeof first);
    ASSERT_EQ(first, 0x8080u);
    ASSERT_EQ(cell.kind, 6);
  }
  for (const BattleGroupRecord& group : block->groups) ASSERT_EQ(group.army, 250);
  for (const BattleUnitRecord& unit : block->units) ASSERT_EQ(unit.index, 150);
  EXPECT_EQ(block->sides[0].soldiers[0], -1);
  EXPECT_EQ(block->areas[3].code, 0x80);
  EXPECT_EQ(block->areas[3].base, 20);
  EXPECT_EQ(block->sideOrder.sideRows[1][6], -1);
  EXPECT_EQ(block->header[2].wordD, -1);
  EXPECT_EQ(block->formations.records[40].spacing[1], 10);
  EXPECT_EQ(block->formations.records[40].slots[0], 0x80);

  UseStaticPlayerBlock();
  ClearCurrentBattlePlayerBlock();
  SetupBattleData(block);
  EXPECT_EQ(block->seed, 0x1234u);
  EXPECT_EQ(GetCurrentBattlePlayerBlock() != nullptr, true);
  for (int32_t i = 0; i < kBattleUnits; ++i) ASSERT_EQ(block->units[i].index, i);
  for (int32_t i = 0; i < kBattleGroups; ++i) ASSERT_EQ(block->groups[i].index, i);
  EXPECT_EQ(block->permutationCount, 2);
  EXPECT_EQ(block->permutation[63], 63);
  EXPECT_EQ(block->routeZones[4].value, 3);
  // Every group is free for the deployment and the reinforcement armies
  // wait in the army pool, first to last.
  EXPECT_EQ(block->freeGroups.count, kBattleGroups);
  EXPECT_EQ(block->freeGroups.Pop(), 0);
  EXPECT_EQ(block->freeArmies.count, 18);
  EXPECT_EQ(block->freeArmies.Pop(), 222);
  for (void* buffer : block->workBuffers) EXPECT_NE(buffer, nullptr);
  EXPECT_NE(block->smallWork, nullptr);
  // The route-table state is taken once and reused.
  RouteBuildState* state = GetRouteTableState();
  ASSERT_NE(state, nullptr);
  BaseRouteWork* hops = GetBaseRouteWork();
  ASSERT_NE(hops, nullptr);
  void* work = GetBattleWorkBlock();
  ASSERT_NE(work, nullptr);
  SetupBattleData(block);
  EXPECT_EQ(GetRouteTableState(), state);
  EXPECT_EQ(GetBaseRouteWork(), hops);
  EXPECT_EQ(GetBattleWorkBlock(), work);

  ReleaseBattleSystems();
  EXPECT_EQ(GetBattleDataBlock(), nullptr);
  EXPECT_EQ(GetRouteTableState(), nullptr);
  EXPECT_EQ(GetBaseRouteWork(), nullptr);
  EXPECT_EQ(GetBattleWorkBlock(), nullptr);
  EXPECT_EQ(GetCurrentBattlePlayerBlock(), nullptr);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), before);
  // Release tolerates what is already gone.
  ReleaseBattleSystems();
}

// The simulation block lives with the battle data: made with it, ready for
// a new battle after each set-up (the AI message queue emptied with it),
// freed with the battle's work.
TEST_F(BattleDataLifeTest, TheSimulationBlockIsMadeSetUpAndFreedWithTheBattle) {
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();
  AllocBattleSystems();
  BattleSimBlock* simulation = GetBattleSimBlock();
  ASSERT_NE(simulation, nullptr);
  EXPECT_EQ(simulation->mountList.capacity, kSimMounts);
  EXPECT_EQ(simulation->bases[7].base, 7);
  simulation->tick = 900;
  // A request the last battle left behind is not told in the next battle.
  ASSERT_TRUE(AddArmyRequest(5, GetAiMessageQueue(), kAiMessageEngagement, 9));
  SetupBattleData(GetBattleDataBlock());
  EXPECT_EQ(GetBattleSimBlock(), simulation);
  EXPECT_EQ(simulation->tick, 0u);
  EXPECT_EQ(GetAiMessageQueue()->entries[0].kind, kAiMessageFree);
  ReleaseBattleWork(GetBattleDataBlock());
  EXPECT_EQ(GetBattleSimBlock(), nullptr);
  ReleaseBattleSystems();
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), before);
}

// Each set-up has its simulation block: one run again after the battle's
// work was released (which freed the block) makes it anew, and so does the
// forwarding routine that allocates and sets up in one call.
TEST_F(BattleDataLifeTest, EverySetUpHasASimulationBlockEvenAfterTheWorkWasReleased) {
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();
  AllocBattleSystems();
  BattleDataBlock* block = GetBattleDataBlock();
  ASSERT_NE(block, nullptr);
  ReleaseBattleWork(block);
  ASSERT_EQ(GetBattleSimBlock(), nullptr);
  SetupBattleData(block);
  BattleSimBlock* simulation = GetBattleSimBlock();
  ASSERT_NE(simulation, nullptr);
  EXPECT_EQ(simulation->bases[19].base, 19);
  EXPECT_EQ(simulation->sideRequests[1].freeCount, 20);
  ReleaseBattleSystems();
  EXPECT_EQ(GetBattleSimBlock(), nullptr);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), before);

  AllocAndSetupBattleData();
  ASSERT_NE(GetBattleDataBlock(), nullptr);
  EXPECT_NE(GetBattleSimBlock(), nullptr);
  EXPECT_NE(GetBattleEventSystem(), nullptr);
  ReleaseBattleSystems();
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), before);
}

// The seed word takes the generator's state before any draw; the set-up's
// only draws are the two player slots' countdowns, player 0 first.
TEST_F(BattleDataLifeTest, TheSeedIsStoredBeforeThePlayerSlotsDrawTheirCountdowns) {
  AllocBattleSystems();
  BattleDataBlock* block = GetBattleDataBlock();
  ASSERT_NE(block, nullptr);
  GetGameModeState()->flagsA.store(0);
  for (const uint32_t seed : {0u, 0xC0FFEEu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(seed);
    uint32_t x = seed;
    x = x * 1103515245u + 12345u;
    const int32_t first = static_cast<int32_t>((x >> 16) % 60);
    x = x * 1103515245u + 12345u;
    const int32_t second = static_cast<int32_t>((x >> 16) % 60);
    SetRandomSeed(seed);
    SetupBattleData(block);
    EXPECT_EQ(block->seed, seed);
    ASSERT_NE(GetBattleSimBlock(), nullptr);
    EXPECT_EQ(GetBattleSimBlock()->sideRequests[0].countdown, first);
    EXPECT_EQ(GetBattleSimBlock()->sideRequests[1].countdown, second);
    EXPECT_EQ(GetRandomSeed(), x);
  }
}

// A block set up again for a new battle does not carry the last battle's
// missions, marks, relocations, drops or link edits; what the battle's
// files gave the map record (its flag bytes, army flags and palettes) is
// the files' to replace.
TEST_F(BattleDataLifeTest, ASetUpAgainClearsTheMapRecordsRunTimePartOnly) {
  AllocBattleSystems();
  BattleDataBlock* block = GetBattleDataBlock();
  ASSERT_NE(block, nullptr);
  BattleMapRecord& map = block->map;
  map.flag = 7;
  map.armyFlags[3] = 0x40u;
  map.palettes[1][9] = 5;
  map.markedArmy = 12;
  map.missions[2].kind = 21;
  map.missions[2].state = 1;
  map.missionCounters[6] = 40;
  map.relocations[0][0] = kRelocateCell;
  map.weaponDrops[4] = {30, 2, 1};
  map.rewardWord = 9;
  map.linkEdits.entries[1] = CellLinkEdit{3, 4, 0x5, 0x1};
  SetupBattleData(block);
  EXPECT_EQ(map.markedArmy, kBattleNoArmy);
  for (const BattleMissionEntry& mission : map.missions) EXPECT_EQ(mission.kind, -1);
  EXPECT_EQ(map.missions[2].state, 0);
  EXPECT_EQ(map.missionCounters[6], 0);
  EXPECT_EQ(map.relocations[0][0], kRelocateNone);
  EXPECT_EQ(map.relocations[0][1], kBattleNoRouteNode);
  EXPECT_EQ(map.weaponDrops[4].item, -1);
  EXPECT_EQ(map.rewardWord, 0);
  EXPECT_TRUE(IsCellLinkEditFree(map.linkEdits.entries[1]));
  EXPECT_EQ(map.flag, 7);
  EXPECT_EQ(map.armyFlags[3], 0x40u);
  EXPECT_EQ(map.palettes[1][9], 5);
}

// A block set up again (the next battle of the same scene, a front-end
// set-up after a battle) starts from the new-battle values: every record
// the set-up owns is put back, whatever the last battle left in it.
TEST_F(BattleDataLifeTest, ASetUpAgainPutsEveryRecordItOwnsBack) {
  AllocBattleSystems();
  BattleDataBlock* block = GetBattleDataBlock();
  ASSERT_NE(block, nullptr);
  struct Case {
    const char* field;
    void (*dirty)(BattleDataBlock&);
    int64_t (*read)(const BattleDataBlock&);
    int64_t expected;
  };
  const Case cases[] = {
      {"tally word", [](BattleDataBlock& b) { b.tallies.word = 4; }, [](const BattleDataBlock& b) { return int64_t{b.tallies.word}; }, 0},
      {"tally id", [](BattleDataBlock& b) { b.tallies.id = 3; }, [](const BattleDataBlock& b) { return int64_t{b.tallies.id}; }, -1},
      {"last tally", [](BattleDataBlock& b) { b.tallies.counters[kBattleTallyCounters - 1] = 8; },
       [](const BattleDataBlock& b) { return int64_t{b.tallies.counters[kBattleTallyCounters - 1]}; }, 0},
      {"formation word", [](BattleDataBlock& b) { b.formations.records[63].word = 5; },
       [](const BattleDataBlock& b) { return int64_t{b.formations.records[63].word}; }, 0},
      {"formation rank", [](BattleDataBlock& b) { b.formations.records[63].ranks[0] = 1; },
       [](const BattleDataBlock& b) { return int64_t{b.formations.records[63].ranks[0]}; }, 3},
      {"formation slot", [](BattleDataBlock& b) { b.formations.records[0].slots[15] = 2; },
       [](const BattleDataBlock& b) { return int64_t{b.formations.records[0].slots[15]}; }, 0x80},
      {"formation kind", [](BattleDataBlock& b) { b.formations.records[0].kind = 0; },
       [](const BattleDataBlock& b) { return int64_t{b.formations.records[0].kind}; }, 2},
      {"formation closing word", [](BattleDataBlock& b) { b.formations.closingWord = 6; },
       [](const BattleDataBlock& b) { return int64_t{b.formations.closingWord}; }, 0},
      {"task phase", [](BattleDataBlock& b) { b.taskPhase = 59; }, [](const BattleDataBlock& b) { return int64_t{b.taskPhase}; }, 0},
      {"zone active", [](BattleDataBlock& b) { b.routeZones[4].active = 1; },
       [](const BattleDataBlock& b) { return int64_t{b.routeZones[4].active}; }, 0},
      {"zone node flag", [](BattleDataBlock& b) { b.routeZones[0].nodeFlag = 1; },
       [](const BattleDataBlock& b) { return int64_t{b.routeZones[0].nodeFlag}; }, 0},
      {"zone list", [](BattleDataBlock& b) { b.routeZones[2].list = b.zonePool; },
       [](const BattleDataBlock& b) { return int64_t{b.routeZones[2].list != nullptr}; }, 0},
      {"zone value", [](BattleDataBlock& b) { b.routeZones[1].value = 0; },
       [](const BattleDataBlock& b) { return int64_t{b.routeZones[1].value}; }, 3},
      {"permutation entry", [](BattleDataBlock& b) { b.permutation[17] = 2; },
       [](const BattleDataBlock& b) { return int64_t{b.permutation[17]}; }, 17},
      {"permutation count", [](BattleDataBlock& b) { b.permutationCount = 64; },
       [](const BattleDataBlock& b) { return int64_t{b.permutationCount}; }, 2},
      {"army index", [](BattleDataBlock& b) { b.armies[249].index = 3; },
       [](const BattleDataBlock& b) { return int64_t{b.armies[249].index}; }, 249},
      {"army side", [](BattleDataBlock& b) { b.armies[7].side = 1; },
       [](const BattleDataBlock& b) { return int64_t{b.armies[7].side}; }, kBattleNoSide},
      {"group index", [](BattleDataBlock& b) { b.groups[599].index = kBattleNoGroup; },
       [](const BattleDataBlock& b) { return int64_t{b.groups[599].index}; }, 599},
      {"group army", [](BattleDataBlock& b) { b.groups[12].army = 4; },
       [](const BattleDataBlock& b) { return int64_t{b.groups[12].army}; }, kBattleNoArmy},
      {"group pool", [](BattleDataBlock& b) { b.groups[12].freeHead = 29; },
       [](const BattleDataBlock& b) { return int64_t{b.groups[12].freeHead}; }, 0},
      {"unit index", [](BattleDataBlock& b) { b.units[149].index = kBattleNoUnit; },
       [](const BattleDataBlock& b) { return int64_t{b.units[149].index}; }, 149},
      {"unit side", [](BattleDataBlock& b) { b.units[3].side = 0; },
       [](const BattleDataBlock& b) { return int64_t{b.units[3].side}; }, kBattleNoSide},
      {"unit group", [](BattleDataBlock& b) { b.units[3].group = 5; },
       [](const BattleDataBlock& b) { return int64_t{b.units[3].group}; }, kBattleNoGroup},
      {"unit slot", [](BattleDataBlock& b) { b.units[3].word30 = 2; },
       [](const BattleDataBlock& b) { return int64_t{b.units[3].word30}; }, 30},
      {"unit strength", [](BattleDataBlock& b) { b.units[3].maximumStrength = 90.0f; },
       [](const BattleDataBlock& b) { return static_cast<int64_t>(b.units[3].maximumStrength); }, 0},
      {"unit id", [](BattleDataBlock& b) { b.units[3].ids[2] = 44; },
       [](const BattleDataBlock& b) { return int64_t{b.units[3].ids[2]}; }, -1},
      {"unit flags", [](BattleDataBlock& b) { b.units[3].flags = kUnitFlagDefeated; },
       [](const BattleDataBlock& b) { return int64_t{b.units[3].flags}; }, 0},
      {"free units", [](BattleDataBlock& b) { PopUnitRing(&b.unitQueues); },
       [](const BattleDataBlock& b) { return int64_t{CountFreeUnits(&b.unitQueues)}; }, kBattleUnitLimitMedium},
      {"side set-up army", [](BattleDataBlock& b) { b.sideSetup[41].army = 9; },
       [](const BattleDataBlock& b) { return int64_t{b.sideSetup[41].army}; }, kBattleNoArmy},
      {"side index", [](BattleDataBlock& b) { b.sides[1].sideIndex = 0; },
       [](const BattleDataBlock& b) { return int64_t{b.sides[1].sideIndex}; }, 1},
  };
  for (const Case& c : cases) c.dirty(*block);
  SetupBattleData(block);
  for (const Case& c : cases) EXPECT_EQ(c.read(*block), c.expected) << c.field;
}

// The battle start's opening run draws from the request's seed + 123, puts
// the generator back, applies the group an event asked for and leaves the
// begin bit clear.
TEST_F(BattleDataLifeTest, TheBattleStartsOpeningRunDrawsFromTheRequestsSeedPlus123) {
  AllocBattleSystems();
  BattleEventSystem* events = GetBattleEventSystem();
  ASSERT_NE(events, nullptr);
  const int32_t savedSeed = GetBattleRequest()->seed;
  GetBattleRequest()->seed = 40;
  const std::vector<uint8_t> record = RuntimeEventBytes(10000, {{240, 0, 1000}, {280, 2}});
  ASSERT_TRUE(PostBattleEvent(events, record.data(), uint32_t(record.size())));
  SetRandomSeed(163);
  const int32_t expected = int32_t(RandomInt(1000));
  SetRandomSeed(777);
  RunBattleStartEvents();
  EXPECT_EQ(events->clock.variables[0], expected);
  EXPECT_EQ(GetRandomSeed(), 777u);
  EXPECT_EQ(events->script->phase, 2);
  EXPECT_EQ(events->script->flagWord & kEventBeginRun, 0u);
  EXPECT_EQ(events->queues[kEventQueueE].lists.count, 0);
  GetBattleRequest()->seed = savedSeed;
}

// The set-up builds the static message table; a table grown during the
// battle goes back to the engine allocator with the battle's work, and the
// next battle's set-up (and its records reset) stands the table on its
// cleared static buffer again.
TEST_F(BattleDataLifeTest, AMessageTableGrownInABattleGoesBackWithTheBattleWork) {
  ScopedEngineAllocator allocator;
  AllocBattleSystems();
  BattleDataBlock* block = GetBattleDataBlock();
  ASSERT_NE(block, nullptr);
  BattleMessageTable* table = GetBattleMessageTable();
  ResetBattleRecords(block);
  ASSERT_EQ(table->entries, BattleMessageTableStaticBuffer());
  table->entries[4] = 12;
  table->count = 1;
  ResetBattleRecords(block);
  EXPECT_EQ(table->entries[4], 0);
  EXPECT_EQ(table->count, 0);

  const int32_t before = allocator->LiveBlocks();
  auto* grown = static_cast<int32_t*>(allocator->Alloc(2048 * 16, {}));
  ASSERT_NE(grown, nullptr);
  *table = BattleMessageTable{grown, 2048, 700, 1};
  ReleaseBattleWork(block);
  EXPECT_EQ(allocator->LiveBlocks(), before);
  EXPECT_EQ(table->entries, nullptr);
  // The set-up alone already stands it there again: a battle whose files
  // do not load never reaches the records' reset.
  SetupBattleData(block);
  EXPECT_EQ(table->entries, BattleMessageTableStaticBuffer());
  EXPECT_EQ(table->capacity, kBattleMessageTableCapacity);
  EXPECT_EQ(table->owned, 0);
  ResetBattleRecords(block);
  EXPECT_EQ(table->entries, BattleMessageTableStaticBuffer());
  EXPECT_EQ(table->capacity, kBattleMessageTableCapacity);
  EXPECT_EQ(table->owned, 0);
  // Nor does it find the last battle's messages on the static buffer.
  table->entries[4] = 12;
  table->count = 3;
  ReleaseBattleWork(block);
  SetupBattleData(block);
  EXPECT_EQ(table->entries[4], 0);
  EXPECT_EQ(table->count, 0);
  // The systems took from this allocator too: they go before it does.
  ReleaseBattleSystems();
}

TEST_F(BattleDataLifeTest, AHeapTooSmallForTheBlockLeavesThePointerNull) {
  alignas(16) static uint8_t small[256u << 10];
  ASSERT_TRUE(GetProgramHeap().heap.Init(small, sizeof small));
  EXPECT_EQ(AllocBattleData(), nullptr);
  EXPECT_EQ(GetBattleDataBlock(), nullptr);
  AllocBattleSystems();
  EXPECT_EQ(GetBattleDataBlock(), nullptr);
}

// Room for the block and the smaller buffers but not the largest: the
// set-up goes on without it, and the release gives back every byte taken.
TEST_F(BattleDataLifeTest, AHeapWithoutRoomForTheLargestBufferStillReleasesEverything) {
  // The block and 160 KB beside it: the smaller buffers and work objects
  // fit, the 204,832-byte buffer does not, whatever the records add.
  alignas(16) static uint8_t arena[sizeof(BattleDataBlock) + (160u << 10)];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof arena));
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();
  AllocBattleSystems();
  BattleDataBlock* block = GetBattleDataBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_NE(block->workBuffers[0], nullptr);
  EXPECT_NE(block->workBuffers[1], nullptr);
  EXPECT_EQ(block->workBuffers[2], nullptr);
  EXPECT_NE(GetRouteTableState(), nullptr);
  // The records are set up all the same.
  EXPECT_EQ(block->units[kBattleUnits - 1].index, kBattleUnits - 1);
  ReleaseBattleSystems();
  EXPECT_EQ(GetBattleDataBlock(), nullptr);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), before);
}

// A second battle scene after the first: the static player block is used
// again, every other object is made anew and given back.
TEST_F(BattleDataLifeTest, ASecondSceneMakesItsObjectsAgainAndKeepsThePlayerBlock) {
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();
  AllocBattleSystems();
  BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  ASSERT_NE(players, nullptr);
  ReleaseBattleSystems();
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), before);
  AllocBattleSystems();
  ASSERT_NE(GetBattleDataBlock(), nullptr);
  EXPECT_EQ(GetCurrentBattlePlayerBlock(), players);
  EXPECT_NE(GetRouteTableState(), nullptr);
  EXPECT_NE(GetBattleWorkBlock(), nullptr);
  for (void* buffer : GetBattleDataBlock()->workBuffers) EXPECT_NE(buffer, nullptr);
  // The sort worker's record with empty results, and every unit the
  // request's limit allows free.
  ASSERT_NE(GetSortGroupUnitWork(), nullptr);
  EXPECT_EQ(GetSortGroupUnitWork()->unitResults[0], kSortResultEnd);
  EXPECT_EQ(CountFreeUnits(&GetBattleDataBlock()->unitQueues), GetBattleRequest()->unitLimit);
  ReleaseBattleSystems();
  EXPECT_EQ(GetSortGroupUnitWork(), nullptr);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), before);
}

// A kind-11 battle set-up on the program heap: its side values reach the
// side records and its base set-up table gives the bases their owners.
TEST_F(BattleDataLifeTest, AKind11SetUpGivesTheSidesItsValuesAndTheBasesTheirOwners) {
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  BattleSetup* setup = GetBattleSetup();
  ASSERT_NE(setup, nullptr);
  setup->params.battleType = 11;
  setup->sides[1].header.idPairs[2][1] = 77;
  GetGameModeState()->flagsA.store(0);
  GetGameModeState()->modeLevel.store(2);
  ScopedBattleData battle;
  BattleBaseRecord& base = battle->bases[0];
  base.position[0] = base.position[2] = 500.0f;
  base.position[1] = 0.0f;
  base.kind = 1;
  battle->sideOrder.baseSetup[0].words[0] = 1;
  PrepareLoadedBattleData(battle.get());
  EXPECT_EQ(battle->sides[1].setupValues[5], 77);
  EXPECT_EQ(base.owner, 1);
  EXPECT_EQ(battle->sides[1].homeBase, 0);
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  // Without a set-up the values stay as they are.
  battle->sides[1].setupValues[5] = 3;
  CopySetupSidePairs(battle.get());
  EXPECT_EQ(battle->sides[1].setupValues[5], 3);
}

// A set-up battle of kind 3 through the whole preparation: the route
// nodes get their cells, the bases their owners by route order and their
// connections, the areas and bases their marks on the nodes, and the
// cells their bases.
TEST_F(BattleDataLifeTest, ASetUpBattleListsCellsSharesTheBasesAndGivesCellsTheirBases) {
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  GetBattleSetup()->params.battleType = 3;
  GetGameModeState()->flagsA.store(0);
  GetGameModeState()->modeLevel.store(2);
  UseStaticPlayerBlock();
  AllocBattleSystems();
  BattleDataBlock* block = GetBattleDataBlock();
  ASSERT_NE(block, nullptr);
  BattleRouteMap map(block);
  map.Chain({0, 1, 2});
  map.Cell(0, 0, 0, 128).Cell(1, 0, 0, 1).Cell(5, 0, 1, 128).Cell(9, 0, 2, 128);
  map.Base(0, 0, 0, 1, 0, {0}).Base(1, 5, 0, 0, 1, {1}).Base(2, 9, 0, 1, 1, {2});
  map.Node(0, 0, 0).Node(1, 5, 0).Node(2, 9, 0);
  block->bases[0].neighbours[0] = 1;
  block->bases[1].neighbours[0] = 0;
  block->bases[1].neighbours[1] = 2;
  block->bases[2].neighbours[0] = 1;
  block->areas[1].code = 1;
  // The sides' troops come from the set-up.
  GetBattleSetup()->sides[0].header.sideValue = 20000;
  GetBattleSetup()->sides[1].header.sideValue = 10000;
  block->baseShareConstants[0] = 100000;
  block->baseShareConstants[1] = 100000;
  // What a previous battle left in the simulation's work areas and unit
  // list.
  BattleSimBlock* simulation = GetBattleSimBlock();
  ASSERT_NE(simulation, nullptr);
  simulation->workArea[100] = 0xFF;
  simulation->cellSets[1][2047] = 0xFF;
  simulation->buckets.heads[16].next = &simulation->buckets.units[3];
  simulation->buckets.units[3].previous = &simulation->buckets.heads[16];
  for (int32_t e = 0; e < 100; ++e) block->sideOrder.orders[e].side = 0;
  block->sideOrder.orders[40].side = 1;
  block->requestSetup.firstEntries[0] = block->requestSetup.firstEntries[1] = 7;
  PrepareLoadedBattleData(block);
  EXPECT_EQ(block->requestSetup.firstEntries[0], 2);
  EXPECT_EQ(block->requestSetup.firstEntries[1], 40);
  EXPECT_EQ(simulation->workArea[100], 0);
  EXPECT_EQ(simulation->cellSets[1][2047], 0);
  EXPECT_EQ(simulation->buckets.heads[16].next, nullptr);
  EXPECT_EQ(simulation->buckets.units[3].previous, nullptr);
  EXPECT_EQ(simulation->buckets.units[3].record, &simulation->units[3]);

  // 3 x 20000 / 30000 = 2 bases for side 0.
  EXPECT_EQ(block->bases[0].owner, 0);
  EXPECT_EQ(block->bases[1].owner, 0);
  EXPECT_EQ(block->bases[2].owner, 1);
  EXPECT_EQ(block->bases[1].connected, 1);
  EXPECT_EQ(block->sides[1].homeBase, 2);
  EXPECT_EQ(block->routeNodes[1].cellCount, 2);
  EXPECT_EQ(block->routeNodes[1].area, 1);
  EXPECT_EQ(block->routeNodes[1].base, 2);
  // Cell (1, 0) lies on nodes 0 and 1: node 0's base in its first byte,
  // node 1's in its second.
  EXPECT_EQ(block->grid[1].pair[0], 0);
  EXPECT_EQ(block->grid[1].pair[1], 1);
  EXPECT_EQ(block->grid[5].pair[0], 1);
  EXPECT_EQ(block->grid[9].pair[0], 2);
  // The route tables and the base tables are built: 5,000 and 4,000 units
  // between the nodes, two neighbour links between bases 0 and 2.
  EXPECT_TRUE(IsRouteTableBuildComplete(GetRouteTableState()));
  EXPECT_EQ(GetRouteNodeTableEntry(block, GetRouteTableState(), 2, 0), 900);
  ASSERT_NE(GetBaseRouteWork(), nullptr);
  EXPECT_EQ(GetBaseRouteWork()->distance[0][2], 900);
  EXPECT_EQ(GetBaseRouteWork()->hops[0][2], 2);
  EXPECT_EQ(GetBaseRouteWork()->hops[2][1], 1);
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

// What the preparation adds to the set-up steps by battle kind: the
// numbered request officers reach the order entries they name (kinds 0..10
// by their entry numbers, kind 12 in the free entries), kind 11 keeps the
// entries' own officers; the sides' lead armies are their first entries;
// a busy application stops the preparation before the armies deploy.
TEST_F(BattleDataLifeTest, TheRequestsOfficersReachTheirEntriesAndTheSidesLeadArmiesByKind) {
  struct Case {
    const char* name;
    int32_t kind;
    bool busy;
    int32_t entry;    // the entry the request's officer 100 names
    int32_t officer;  // that entry's officer word afterwards
  };
  const Case cases[] = {
      // Not a player and no commander mark: the first of side 0's numbers
      // 3.. .
      {"kind 3", 3, false, 3, 100},
      {"kind 11 keeps the entry's own", 11, false, 3, 55},
      // The free numbering: the first used entry of side 0's 2..10.
      {"kind 12", 12, false, 4, 100},
      {"busy", 3, true, 3, 100},
  };
  static bool s_busy = false;
  BattleSceneServices services;
  services.appBusy = [] { return s_busy; };
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> installed;
  InstallBattleSceneServices(&services);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s_busy = c.busy;
    ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
    BattleSetup* setup = GetBattleSetup();
    setup->params.battleType = static_cast<uint8_t>(c.kind);
    setup->sides[0].slots[0].officer = 100;
    GetGameModeState()->flagsA.store(0);
    GetGameModeState()->flagsB.store(0);
    UseStaticPlayerBlock();
    AllocBattleSystems();
    BattleDataBlock* block = GetBattleDataBlock();
    ASSERT_NE(block, nullptr);
    // Entries 3 and 4 on side 0 (entry 4 the first of side 0 from 2 up
    // apart from 3), entry 30 on side 1; every entry's own officer 55.
    for (int32_t e : {3, 4, 30}) {
      block->sideOrder.orders[e].side = e == 30 ? 1 : 0;
      *OrderEntryWordAt(&block->sideOrder.orders[e], kOrderWordOfficer) = 55;
    }
    block->sideOrder.orders[3].side = c.kind == 12 ? -1 : 0;
    block->sideOrder.sideRows[0][0] = 1;
    block->sideOrder.sideRows[1][0] = 2;
    PrepareLoadedBattleData(block);
    EXPECT_EQ(*OrderEntryWordAt(&block->sideOrder.orders[c.entry], kOrderWordOfficer), c.officer);
    EXPECT_EQ(block->sides[0].keyArmies[0], c.kind == 12 ? 4 : 3);
    EXPECT_EQ(block->sides[1].keyArmies[0], 30);
    // The armies deploy after the busy gate.
    EXPECT_EQ(block->armies[30].side, c.busy ? kBattleNoSide : 1);
    ReleaseBattleSystems();
    SetBattleDataBlock(nullptr);
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  }
  s_busy = false;
}

// ------------------------------------------------------------ synthetic records

class PreparationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearModeWords();
    players_ = UseStaticPlayerBlock();
    ResetBattlePlayerRecords(players_, false);
  }
  void TearDown() override {
    ClearModeWords();
    ClearCurrentBattlePlayerBlock();
    *GetBattleRequest() = savedRequest_;
  }
  static void ClearModeWords() {
    GameModeState* mode = GetGameModeState();
    mode->flagsA.store(0);
    mode->flagsB.store(0);
    mode->modeLevel.store(0);
  }
  // Side s's order row: commander, relates to 0, relates to 1, area, A, B,
  // rating.
  void Row(int32_t s, std::initializer_list<int32_t> words) {
    int32_t i = 0;
    for (int32_t w : words) data_->sideOrder.sideRows[s][i++] = w;
  }

  ScopedBattleData data_;
  BattlePlayerBlock* players_ = nullptr;
  BattleRequest savedRequest_ = *GetBattleRequest();
};

TEST_F(PreparationTest, SidesTakeTheirRowsAndTheHostileMasksReachTheAccessor) {
  struct Case {
    const char* name;
    int32_t side0[3];  // commander, relates to 0, relates to 1
    int32_t side1[3];
    uint32_t mask0;
    uint32_t mask1;
  };
  const Case cases[] = {
      {"enemies", {3, 0, 1}, {4, 1, 0}, 0x2u, 0x1u},
      {"side 1 absent keeps side 0 from fighting it", {3, 0, 1}, {-1, 1, 0}, 0x0u, 0x0u},
      {"both flags", {3, 1, 1}, {4, 1, 1}, 0x3u, 0x3u},
      {"no flags", {3, 0, 0}, {4, 0, 0}, 0x0u, 0x0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConstructBattleData(data_.get());
    Row(0, {c.side0[0], c.side0[1], c.side0[2], 30, -5, 25, 1200});
    Row(1, {c.side1[0], c.side1[1], c.side1[2], 2, 3, 4, 5});
    SetupSides(data_.get());
    EXPECT_EQ(GetSideHostileMask(0), c.mask0);
    EXPECT_EQ(GetSideHostileMask(1), c.mask1);
    EXPECT_EQ(GetSideHostileMask(2), 0u);
    EXPECT_EQ(GetSideHostileMask(-1), 0u);
    const BattleSideRecord& side0 = data_->sides[0];
    EXPECT_EQ(side0.commanderArmy, 3);
    EXPECT_EQ(side0.homeArea, 23);
    EXPECT_EQ(side0.sideParamA, 0);
    EXPECT_EQ(side0.sideParamB, 20);
    EXPECT_EQ(side0.rating, 999);
    EXPECT_EQ(side0.keyArmies[1], 250);
    // A side without a row keeps its constructed record.
    if (c.side1[0] == -1) {
      EXPECT_EQ(data_->sides[1].commanderArmy, -1);
    }
  }
}

TEST_F(PreparationTest, WithoutABattleNoSideIsHostile) {
  SetBattleDataBlock(nullptr);
  EXPECT_EQ(GetSideHostileMask(0), 0u);
  EXPECT_EQ(GetSideRecord(0), nullptr);
  SetBattleDataBlock(data_.get());
  EXPECT_EQ(GetSideRecord(2), nullptr);
  EXPECT_EQ(GetArmyRecord(250), nullptr);
  EXPECT_EQ(GetGridCell(128, 0), nullptr);
  EXPECT_EQ(GetGridCell(1, 2), &data_->grid[1 * 128 + 2]);
}

TEST_F(PreparationTest, ArmiesGoToTheirSidesListsByIndex) {
  BattleOrderEntry* orders = data_->sideOrder.orders;
  orders[0].side = 0;
  orders[0].level = 12;
  orders[0].holdFlag = 0;  // deployed in play; a set hold flag deploys it out of play
  orders[5].side = 5;  // clamped to side 1
  orders[5].holdFlag = 1;
  orders[99].side = 1;
  orders[99].holdFlag = 0;
  orders[98].side = 1;  // keeps its constructed hold flag -1: set
  orders[100].side = 0;
  orders[101].side = -1;
  data_->map.armyFlags[5] = 0x100u;
  data_->sides[0].commanderArmy = 2;
  data_->sides[1].commanderArmy = -1;
  DeployArmies(data_.get());

  EXPECT_EQ(data_->armies[0].side, 0);
  EXPECT_EQ(data_->armies[0].level, 9);
  EXPECT_EQ(data_->armies[0].flagsB, 0x1u);
  EXPECT_EQ(data_->armies[5].side, 1);
  EXPECT_EQ(data_->armies[5].flagsB, 0x101u);
  EXPECT_EQ(data_->armies[5].entryFlag, 1);
  EXPECT_EQ(data_->armies[99].flagsB, 0x1u);
  EXPECT_EQ(data_->armies[99].entryFlag, 0);
  EXPECT_EQ(data_->armies[98].entryFlag, 1);
  EXPECT_EQ(data_->armies[100].flagsB, 0x4002u);
  EXPECT_EQ(data_->armies[101].side, 2);
  EXPECT_EQ(data_->sides[0].regularArmies.count, 1);
  EXPECT_EQ(data_->sides[0].specialArmies.count, 1);
  EXPECT_EQ(data_->sides[1].regularArmies.count, 3);
  // Side 0 has a commander and an army in play; side 1 has none.
  EXPECT_EQ(data_->sides[0].listFlags & 1u, 0u);

}

TEST_F(PreparationTest, ASideWithACommanderAndNoArmiesHasAllArmiesOut) {
  data_->sides[1].commanderArmy = 0;
  DeployArmies(data_.get());
  EXPECT_EQ(data_->sides[1].listFlags & 1u, 1u);
  EXPECT_EQ(data_->sides[0].listFlags & 1u, 0u);
}

// A side list handed over with a count past its capacity or entries past
// the 250 armies (a bad load): the walks stay inside the list and skip
// entries that name no army.
TEST_F(PreparationTest, SideListsAreWalkedOnlyToTheirCapacityAndEntriesNameArmies) {
  BattleSideRecord& side1 = data_->sides[1];
  side1.commanderArmy = 0;
  for (int32_t n = 0; n < kSideRegularListCapacity; ++n) side1.regularArmies.entries[n] = 7;
  side1.regularArmies.entries[3] = 255;
  side1.regularArmies.count = kSideRegularListCapacity + 20;
  data_->armies[7].flags |= 1u;  // out of play
  DeployArmies(data_.get());
  EXPECT_EQ(side1.listFlags & 1u, 1u);

  // One player withdraws army 1 from side 0's list; the list's neighbour
  // (the special list) is left alone and the bad entry goes.
  BattleSideRecord& side0 = data_->sides[0];
  for (int32_t n = 0; n < kSideRegularListCapacity; ++n) side0.regularArmies.entries[n] = 5;
  side0.regularArmies.entries[0] = 1;
  side0.regularArmies.entries[1] = 251;
  side0.regularArmies.count = kSideRegularListCapacity + 50;
  side0.specialArmies.count = 0;
  ASSERT_TRUE(side0.specialArmies.Add(100));
  data_->armies[0].side = 0;
  data_->armies[1].side = 0;
  GetBattleRequest()->playerOfficer[0] = 12;
  GetBattleRequest()->playerOfficer[1] = -1;
  PlaceBattleCameras(data_.get());
  EXPECT_EQ(side0.regularArmies.count, kSideRegularListCapacity - 2);
  for (int32_t n = 0; n < side0.regularArmies.count; ++n) EXPECT_EQ(side0.regularArmies.entries[n], 5) << n;
  EXPECT_EQ(side0.specialArmies.count, 1);
  EXPECT_EQ(side0.specialArmies.entries[0], 100);
  EXPECT_EQ(data_->armies[1].side, 2);
}

TEST(BaseShareTest, SideZerosShareFollowsTroopsWeightAndLimits) {
  struct Case {
    uint32_t t0, t1, bases;
    BaseShareConstants constants;
    uint32_t expected;
  };
  const Case cases[] = {
      {1000, 1000, 10, {100000, 100000, 0}, 5},
      {1000, 1000, 10, {1000, 100000, 0}, 9},   // 10 / 1.01 cut to 9
      {1000, 1000, 10, {100000, 30000, 0}, 3},  // the most bases
      {1000, 1000, 10, {100000, 100000, 7000}, 7},
      {0, 0, 10, {100000, 100000, 2000}, 2},
      // Out-of-range constants stay within 0..bases.
      {1000, 1000, 10, {100000, -50000, 0}, 0},             // no bases at most
      {1000, 999, 10, {-100000, 2000000000, 0}, 10},        // a tiny weight: all, not more
      {1000, 1000, 10, {100000, 100000, -5000}, 5},         // a negative fewest sets no floor
      {1000, 1000, 10, {100000, 100000, 2000000000}, 10},   // a floor above the bases
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComputeSideZeroBaseShare(c.t0, c.t1, c.bases, c.constants), c.expected) << c.t0 << " " << c.constants.sideOneWeight;
  }
}

TEST_F(PreparationTest, Kind11OwnersComeFromTheBaseSetUpTable) {
  const int32_t values[] = {0, 1, -1, -2, 5};
  for (int32_t b = 0; b < 5; ++b) {
    BattleBaseRecord& base = data_->bases[b];
    base.position[0] = 1000.0f * (b + 1);
    base.position[1] = 0.0f;
    base.position[2] = 500.0f;
    base.kind = b == 1 ? 1 : 2;
    data_->sideOrder.baseSetup[b].words[0] = values[b];
  }
  AssignKind11BaseOwners(data_.get());
  const int32_t owners[] = {0, 1, 1, 0, 1};
  for (int32_t b = 0; b < 5; ++b) EXPECT_EQ(data_->bases[b].owner, owners[b]) << b;
  EXPECT_EQ(data_->sides[1].homeBase, 1);
  EXPECT_EQ(data_->bases[1].kind, 1);
  EXPECT_EQ(data_->bases[1].baseFlags & 2u, 0u);
  EXPECT_EQ(data_->bases[0].kind, 0);
  EXPECT_EQ(data_->bases[0].baseFlags & 2u, 2u);
  // A base outside the battle world is left alone.
  EXPECT_EQ(data_->bases[5].owner, 2);
}

// The generator's state after n steps from `seed`.
uint32_t SeedAfterSteps(uint32_t seed, int32_t n) {
  for (int32_t i = 0; i < n; ++i) seed = seed * 1103515245u + 12345u;
  return seed;
}

TEST_F(PreparationTest, GarrisonRollsTakeTheirDrawsAndStrengthsByKind) {
  const BaseKindRow kinds[kBaseKinds] = {{100, {}}, {200, {}}, {300, {}}, {400, {}}, {500, {}}};
  struct Case {
    const char* name;
    int32_t kind;
    int32_t owner;
    GarrisonRollInputs inputs;
    int32_t draws;
    int32_t state;  // -1: rolled, one of 3..5 or 2
    int32_t level;  // -1: any
  };
  GarrisonRollInputs fixed;
  fixed.fixedStrengths = true;
  fixed.disposition[0] = 1;
  fixed.troops[0] = 1000;
  GarrisonRollInputs plain;
  GarrisonRollInputs flagged;
  flagged.setupFlag[1] = 1;
  GarrisonRollInputs tiny;  // a roll range below 2 takes no draw
  tiny.levelValue = -33;
  tiny.disposition[0] = 2;
  GarrisonRollInputs troops;
  troops.troops[0] = 1000000;  // level above 3 on the first draw
  GarrisonRollInputs noOwner;
  noOwner.disposition[0] = noOwner.disposition[1] = 1;
  noOwner.troops[0] = noOwner.troops[1] = 1000;
  const Case cases[] = {
      {"fixed strengths", 2, 0, fixed, 0, 2, 0},
      {"nothing to roll", 2, 0, plain, 0, 2, 0},
      {"the set-up flag raises the level", 4, 1, flagged, 0, 2, 1},
      {"a tiny range draws nothing", 0, 0, tiny, 0, 2, 0},
      {"troops cap the level at 3 after two draws", 1, 0, troops, 2, 7, 3},
      {"a base without a side draws nothing", 2, 2, noOwner, 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConstructBattleData(data_.get());
    BattleBaseRecord& base = data_->bases[0];
    base.position[0] = base.position[2] = 100.0f;
    base.position[1] = 0.0f;
    base.kind = c.kind;
    base.owner = c.owner;
    base.state = 7;
    GarrisonRollInputs inputs = c.inputs;
    inputs.kinds = kinds;
    SetRandomSeed(1234);
    RollBaseGarrisons(data_.get(), inputs);
    EXPECT_EQ(GetRandomSeed(), SeedAfterSteps(1234, c.draws));
    EXPECT_EQ(base.state, c.state);
    EXPECT_EQ(base.level, c.level);
    EXPECT_EQ(base.strength, kinds[c.kind].strengthBase + kBaseKindMultipliers[c.kind] * c.level);
    EXPECT_EQ(base.strengthMax, base.strength);
  }
}

TEST_F(PreparationTest, AnOwnersDispositionRollsTheBasesStateWhenTheFirstDrawPassesItsThreshold) {
  const BaseKindRow kinds[kBaseKinds] = {};
  GarrisonRollInputs inputs;
  inputs.kinds = kinds;
  inputs.disposition[1] = 3;
  BattleBaseRecord& base = data_->bases[0];
  base.position[0] = base.position[2] = 100.0f;
  base.kind = 0;
  base.owner = 1;
  int32_t rolled = 0;
  int32_t kept = 0;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    const uint32_t first = SeedAfterSteps(seed, 1) >> 16;
    SetRandomSeed(seed);
    RollBaseGarrisons(data_.get(), inputs);
    if (static_cast<int32_t>(first % 100) > 50) {
      ++rolled;
      const int32_t h = static_cast<int32_t>((SeedAfterSteps(seed, 2) >> 16) % 100);
      EXPECT_EQ(base.state, h < 25 ? 3 : (h < 50 ? 4 : 5)) << seed;
      EXPECT_EQ(GetRandomSeed(), SeedAfterSteps(seed, 2));
    } else {
      ++kept;
      EXPECT_EQ(base.state, 2) << seed;
      EXPECT_EQ(GetRandomSeed(), SeedAfterSteps(seed, 1));
    }
  }
  EXPECT_GT(rolled, 0);
  EXPECT_GT(kept, 0);
}

TEST_F(PreparationTest, TheModeLevelMovesSideZerosRatingAndRaisesEnemyGrades) {
  struct Case {
    int32_t level;
    bool twoPlayers;
    int32_t rating;
    int32_t expectedRating;
    int32_t raised;
  };
  const Case cases[] = {
      {0, false, 950, 999, 0}, {0, true, 100, 100, 0}, {1, true, 50, 0, 0},
      {2, false, 500, 500, 0}, {3, false, 500, 500, 2}, {4, false, 500, 500, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    ConstructBattleData(data_.get());
    GetGameModeState()->modeLevel.store(c.level);
    GetGameModeState()->flagsA.store(c.twoPlayers ? 1u : 0u);
    data_->sides[0].rating = c.rating;
    data_->sides[0].relationMask = 0x2u;
    // Thirteen side-1 armies (2..14) are candidates; side-0 armies are not.
    for (int32_t a = 2; a <= 14; ++a) data_->armies[a].side = 1;
    for (int32_t a = 15; a <= 20; ++a) data_->armies[a].side = 0;
    SetRandomSeed(77);
    AdjustForModeLevel(data_.get());
    EXPECT_EQ(data_->sides[0].rating, c.expectedRating);
    int32_t raised = 0;
    for (const BattleArmyRecord& army : data_->armies) raised += army.grade;
    EXPECT_EQ(raised, c.raised);
    for (int32_t a = 15; a <= 20; ++a) EXPECT_EQ(data_->armies[a].grade, 0);
  }
}

TEST_F(PreparationTest, RaisedArmiesStopAtGradeThreeKeepTheirGradeWhenFlaggedAndShowIt) {
  struct Case {
    const char* name;
    int32_t grade;
    uint32_t flagsB;
    int32_t expected;
  };
  const Case cases[] = {
      {"raised by one", 0, 0, 1},
      {"grade 2 rises to 3", 2, 0, 3},
      {"grade 3 stays", 3, 0, 3},
      {"flagsB bit 16 keeps the grade", 1, 0x10000u, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConstructBattleData(data_.get());
    GetGameModeState()->modeLevel.store(4);
    data_->sides[0].relationMask = 0x2u;
    // Four candidates at level 4: one is raised, all four alike.
    for (int32_t a = 2; a <= 5; ++a) {
      data_->armies[a].side = 1;
      data_->armies[a].grade = c.grade;
      data_->armies[a].gradeShown = -7;
      data_->armies[a].flagsB = c.flagsB;
    }
    SetRandomSeed(3);
    AdjustForModeLevel(data_.get());
    int32_t changed = 0;
    for (int32_t a = 2; a <= 5; ++a) {
      const BattleArmyRecord& army = data_->armies[a];
      if (army.gradeShown == -7) {
        EXPECT_EQ(army.grade, c.grade);
        continue;
      }
      ++changed;
      EXPECT_EQ(army.grade, c.expected);
      EXPECT_EQ(army.gradeShown, c.expected);
    }
    EXPECT_EQ(changed, c.flagsB != 0 ? 0 : 1);
  }
}

TEST_F(PreparationTest, PlayersAreSetUpAndBoundToTheRequestsOfficers) {
  struct Case {
    const char* name;
    uint32_t flagsA;
    int16_t first;
    int16_t second;
    int32_t count;
    int32_t officer0;
    int32_t officer1;
    int32_t army1Side;
    bool twoPlayerFlag;  // the two-player flag requested
  };
  const Case cases[] = {
      {"one player", 0, 12, -1, 1, 12, -1, 2, false},
      {"two players", 0, 12, 40, 2, 12, 40, 1, true},
      {"player 1 as 2049", 0, 12, 2049, 2, 12, 2049, 1, true},
      {"player 0 outside the playable range", 0, 1701, -1, 1, -1, -1, 2, false},
      {"one player kept by bit 23", 0x800000u, 12, -1, 1, 12, -1, 1, false},
      // A resumed battle keeps army 1 and the flags its saved state gives.
      {"resumed with one player", 0x20000u, 12, -1, 1, 12, -1, 1, false},
      {"resumed with two players", 0x20000u, 12, 40, 2, 12, 40, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConstructBattleData(data_.get());
    ResetBattlePlayerRecords(players_, false);
    data_->armies[0].side = 0;
    data_->armies[0].group = 7;
    data_->armies[1].side = 1;
    data_->armies[1].groupList[0] = 30;
    data_->armies[1].groupCount = 1;
    data_->sides[0].regularArmies.Add(1);
    GetGameModeState()->flagsA.store(c.flagsA);
    GetGameModeState()->setRequestA.store(0);
    SetupBattlePlayers(players_);
    EXPECT_EQ(players_->players[1].playerIndex, 1);
    EXPECT_EQ(players_->players[1].modelRow, 2309);
    GetBattleRequest()->playerOfficer[0] = c.first;
    GetBattleRequest()->playerOfficer[1] = c.second;
    GetBattleRequest()->playerCount = 2;
    PlaceBattleCameras(data_.get());
    EXPECT_EQ(players_->playerCount, c.count);
    EXPECT_EQ(players_->players[0].officer, c.officer0);
    EXPECT_EQ(players_->players[1].officer, c.officer1);
    EXPECT_EQ(data_->armies[1].side, c.army1Side);
    // An army 1 that leaves play is withdrawn for good: disbanded, its
    // group given back.
    EXPECT_EQ((data_->armies[1].flags & 0x20u) != 0, c.army1Side == 2);
    EXPECT_EQ(data_->armies[1].groupCount, c.army1Side == 2 ? 0 : 1);
    // Army 1 stays in side 0's list exactly when it stays in play.
    EXPECT_EQ(data_->sides[0].regularArmies.count, c.army1Side == 2 ? 0 : 1);
    EXPECT_EQ((GetGameModeState()->setRequestA.load() & 0x1u) != 0, c.twoPlayerFlag);
    if (c.officer0 >= 0) {
      EXPECT_EQ(players_->players[0].counters[0], 500);
      EXPECT_EQ(players_->players[0].counters[1], 100);
      EXPECT_EQ(players_->players[0].largeCounters[1], 100000);
    }
    EXPECT_EQ(players_->players[0].army, 0);
    EXPECT_EQ(players_->players[0].side, 0);
    // The player's group is led by the player's own row, as its unit will be.
    EXPECT_EQ(players_->players[0].group, 7);
    EXPECT_EQ(data_->groups[7].masterRow, 2308);
    // The actors see player 0 once the block counts it.
    ActorBattlePlayerRecord seen{};
    EXPECT_TRUE(ReadActorBattlePlayerRecord(0, &seen));
  }
}

// The cameras go behind the players' armies, on a render manager of the
// program heap.
class CameraPlacementTest : public PreparationTest {
 protected:
  static constexpr uint32_t kCameraHeapBytes = 4u << 20;
  void SetUp() override {
    PreparationTest::SetUp();
    alignas(16) static uint8_t arena[kCameraHeapBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kCameraHeapBytes));
    manager_ = CreateRenderMgr();
    ASSERT_NE(manager_, nullptr);
  }
  void TearDown() override {
    DestroyRenderMgr();
    PreparationTest::TearDown();
  }
  RenderMgr* manager_ = nullptr;
};

TEST_F(CameraPlacementTest, CamerasGoBehindTheArmiesOutsideAResumedBattle) {
  struct Case {
    const char* name;
    uint32_t flagsA;
    int16_t second;
    bool camera0;
    bool camera1;
  };
  const Case cases[] = {
      {"one player", 0, -1, true, false},
      {"two players", 0, 40, true, true},
      {"resumed: the resume record places them", 0x20000u, 40, false, false},
  };
  const float marker = -12345.0f;
  // The side set-up bonuses are added last, in every case: a set-up army
  // of side 1 with stratagem row 5 in its first item slot.
  ASSERT_TRUE(AllocateStratagemEffectTable());
  for (int16_t& value : GetStratagemEffectRecord(GetStratagemEffectTable(), 5)->values21) value = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConstructBattleData(data_.get());
    data_->sides[1].regularArmies.Add(3);
    data_->sideSetup[3].itemSlots[0] = 5;
    ResetBattlePlayerRecords(players_, false);
    for (CView& view : manager_->cameraSlots) view.params.target.x = marker;
    BattleArmyRecord& army0 = data_->armies[0];
    army0.side = 0;
    army0.position[0] = 3000.0f;
    army0.position[1] = 10.0f;
    army0.position[2] = 4000.0f;
    army0.position[3] = 1.0f;
    army0.angle = 0.0f;
    BattleArmyRecord& army1 = data_->armies[1];
    army1.side = 0;
    army1.position[0] = 7000.0f;
    army1.position[2] = 8000.0f;
    army1.position[3] = 1.0f;
    army1.angle = 1.5707964f;  // a quarter turn: behind along -x
    GetGameModeState()->flagsA.store(c.flagsA);
    GetBattleRequest()->playerOfficer[0] = 12;
    GetBattleRequest()->playerOfficer[1] = c.second;
    GetBattleRequest()->playerCount = c.second >= 0 ? 2 : 1;
    PlaceBattleCameras(data_.get());

    const CView& view0 = manager_->cameraSlots[0];
    const CView& view1 = manager_->cameraSlots[1];
    if (c.camera0) {
      EXPECT_NEAR(view0.params.target.x, 3000.0f, 1e-2f);
      EXPECT_NEAR(view0.params.target.z, 4000.0f, 1e-2f);
      EXPECT_NEAR(view0.params.eye.x, 3000.0f, 1e-2f);
      EXPECT_NEAR(view0.params.eye.z, 3500.0f, 1e-2f);
    } else {
      EXPECT_EQ(view0.params.target.x, marker);
    }
    if (c.camera1) {
      EXPECT_NEAR(view1.params.target.x, 7000.0f, 1e-2f);
      EXPECT_NEAR(view1.params.eye.x, 6500.0f, 1e-2f);
      EXPECT_NEAR(view1.params.eye.z, 8000.0f, 1e-2f);
    } else {
      EXPECT_EQ(view1.params.target.x, marker);
    }
    EXPECT_EQ(data_->sides[1].stratagemLevels[0], 10);
    EXPECT_EQ(data_->sides[1].stratagemLevels[20], 10);
    EXPECT_EQ(data_->sides[0].stratagemLevels[0], 0);
  }
  ReleaseStratagemEffectTable();
}

// Army 1 of a battle of one player leaves play altogether: the simulation
// stops driving it too. With a second player it stays driven.
TEST_F(CameraPlacementTest, ArmyOneOfAOnePlayerBattleIsNoLongerDrivenByTheSimulation) {
  struct Case {
    const char* name;
    int16_t second;
    bool driven;
  };
  const Case cases[] = {{"one player", -1, false}, {"two players", 40, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(AllocSimBlock(), nullptr);
    BattleSimBlock* simulation = GetBattleSimBlock();
    ConstructBattleData(data_.get());
    ResetBattlePlayerRecords(players_, false);
    data_->armies[0].side = 0;
    data_->armies[1].side = 0;
    data_->sides[0].regularArmies.Add(1);
    simulation->armies[0].flags |= kArmyAiActive;
    simulation->armies[1].flags |= kArmyAiActive | kArmyAiEngaged;
    GetGameModeState()->flagsA.store(0);
    GetBattleRequest()->playerOfficer[0] = 12;
    GetBattleRequest()->playerOfficer[1] = c.second;
    GetBattleRequest()->playerCount = c.second >= 0 ? 2 : 1;
    PlaceBattleCameras(data_.get());
    EXPECT_EQ((simulation->armies[1].flags & kArmyAiActive) != 0, c.driven);
    // Only that bit changes, and only army 1's.
    EXPECT_NE(simulation->armies[1].flags & kArmyAiEngaged, 0u);
    EXPECT_NE(simulation->armies[0].flags & kArmyAiActive, 0u);
    FreeSimBlock();
  }
}

// The preparation adds the side set-up bonuses after the garrison rolls
// and again after the cameras: the sides end with one bonus, of the lists
// as the cameras left them (army 1 withdrawn with one player), on top of
// the levels they had before; a reset side takes them afresh.
TEST_F(CameraPlacementTest, TheSidesHoldTheirSetUpBonusesOnceAfterTheRollsAndTheCameras) {
  ASSERT_TRUE(AllocateStratagemEffectTable());
  for (int16_t& value : GetStratagemEffectRecord(GetStratagemEffectTable(), 5)->values21) value = 10;
  for (int16_t& value : GetStratagemEffectRecord(GetStratagemEffectTable(), 6)->values21) value = 7;
  ConstructBattleData(data_.get());
  for (int32_t s = 0; s < kBattleDataSides; ++s) SetupBattleSideRecord(&data_->sides[s], s);
  data_->armies[0].side = data_->armies[1].side = 0;
  data_->sides[0].regularArmies.Add(0);
  data_->sides[0].regularArmies.Add(1);
  data_->sides[1].regularArmies.Add(3);
  data_->sideSetup[1].itemSlots[0] = 6;
  data_->sideSetup[3].itemSlots[0] = 5;
  data_->sides[1].stratagemLevels[0] = 4;
  GetBattleRequest()->playerOfficer[0] = 12;
  GetBattleRequest()->playerOfficer[1] = -1;
  GetBattleRequest()->playerCount = 1;

  InitBaseGarrisons(data_.get(), {});
  EXPECT_EQ(data_->sides[0].stratagemLevels[0], 7);
  EXPECT_EQ(data_->sides[1].stratagemLevels[0], 14);
  PlaceBattleCameras(data_.get());
  EXPECT_EQ(data_->armies[1].side, kBattleNoSide);
  EXPECT_EQ(data_->sides[0].stratagemLevels[0], 0);
  EXPECT_EQ(data_->sides[1].stratagemLevels[0], 14);
  EXPECT_EQ(data_->sides[1].stratagemLevels[20], 10);
  PlaceBattleCameras(data_.get());
  EXPECT_EQ(data_->sides[1].stratagemLevels[0], 14);

  SetupBattleSideRecord(&data_->sides[1], 1);
  data_->sides[1].regularArmies.Add(3);
  PlaceBattleCameras(data_.get());
  EXPECT_EQ(data_->sides[1].stratagemLevels[0], 10);
  ReleaseStratagemEffectTable();
}

TEST_F(PreparationTest, SetupKeepsFlagBit8OnlyUnderTheStageSwitch) {
  players_->players[0].flagWord = 0x101;
  SetupBattlePlayers(players_);
  EXPECT_EQ(players_->players[0].flagWord, 0);
  EXPECT_EQ(players_->playerCount, 1);
  players_->players[0].flagWord = 0x101;
  GetGameModeState()->flagsA.store(0x40000u | 0x1u);
  SetupBattlePlayers(players_);
  EXPECT_EQ(players_->players[0].flagWord, 0x100);
  EXPECT_EQ(players_->playerCount, 2);
  EXPECT_EQ(players_->players[0].modelRow, 2308);
}

TEST(BattleSeedWindowTest, DrawsInsideComeFromTheSeedAndTheGeneratorComesBackOnce) {
  SetRandomSeed(5);
  {
    BattleSeedWindow window(99);
    EXPECT_EQ(GetRandomSeed(), 99u);
    const uint32_t first = NextRandom();
    EXPECT_EQ(first, SeedAfterSteps(99, 1) >> 16);
    window.Close();
    EXPECT_EQ(GetRandomSeed(), 5u);
    // Draws after the window step the generator's own state; the closed
    // window does not put it back a second time.
    NextRandom();
  }
  EXPECT_EQ(GetRandomSeed(), SeedAfterSteps(5, 1));
  {
    BattleSeedWindow window(7);
    NextRandom();
  }
  EXPECT_EQ(GetRandomSeed(), SeedAfterSteps(5, 1));
}

TEST_F(PreparationTest, ThePreparationsWindowTakesTheRequestSeedAndLaterDrawsUseTheGeneratorsOwn) {
  GetBattleRequest()->seed = 99;
  Row(0, {3, 0, 1, 1, 1, 1, 1});
  Row(1, {4, 1, 0, 1, 1, 1, 1});
  SetRandomSeed(5);
  PrepareLoadedBattleData(data_.get());
  EXPECT_EQ(GetRandomSeed(), 5u);
  EXPECT_EQ(data_->sides[1].controlFlag, 1);
  EXPECT_EQ(data_->sides[0].controlFlag, 0);
  EXPECT_EQ(GetSideHostileMask(0), 0x2u);
  EXPECT_EQ(players_->players[0].playerIndex, 0);

  // Level 3 raises armies after the window: their draws step the state the
  // generator had before, not the request's seed.
  ConstructBattleData(data_.get());
  Row(0, {3, 0, 1, 1, 1, 1, 1});
  Row(1, {4, 1, 0, 1, 1, 1, 1});
  for (int32_t a = 2; a <= 13; ++a) data_->armies[a].side = 1;
  GetGameModeState()->modeLevel.store(3);
  SetRandomSeed(5);
  PrepareLoadedBattleData(data_.get());
  EXPECT_EQ(GetRandomSeed(), SeedAfterSteps(5, 2));
}

TEST_F(PreparationTest, AFailedLoadEndsThePreparationAfterThePlayerReset) {
  players_->playerCount = 2;
  players_->players[0].officer = 9;
  Row(0, {3, 0, 1, 1, 1, 1, 1});
  EXPECT_FALSE(PrepareBattleData(data_.get()));
  EXPECT_EQ(players_->playerCount, 0);
  EXPECT_EQ(players_->players[0].officer, -1);
  EXPECT_EQ(data_->sides[0].commanderArmy, -1);
}

}  // namespace

namespace {

TEST_F(PreparationTest, SetUpSidesTakeTheirTroopCountsAndTiers) {
  struct Case {
    int32_t count;
    uint32_t troops;
    int32_t tier;
  };
  const Case cases[] = {
      {0, 0, 0},         {4999, 4999, 0},   {5000, 5000, 1},   {24999, 24999, 1}, {25000, 25000, 2},
      {44999, 44999, 2}, {45000, 45000, 3}, {64999, 64999, 3}, {65000, 65000, 4}, {-20, 0, 0},
  };
  // The set-up lives on the program heap.
  alignas(16) static uint8_t arena[4u << 20];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof arena));
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    GetBattleSetup()->sides[1].header.sideValue = c.count;
    SetSideTroopTotals(data_.get());
    EXPECT_EQ(data_->sides[1].troops, c.troops);
    EXPECT_EQ(data_->sides[1].troopTier, c.tier);
  }
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  // Without a set-up the sides keep what they have.
  data_->sides[1].troops = 9;
  SetSideTroopTotals(data_.get());
  EXPECT_EQ(data_->sides[1].troops, 9u);
}

// The item placements against small tables: item 0 is the default item,
// weapon 100 is loaded, 101 has no valid type, 102 is not loaded; animal
// rows 5 and 7 are usable, row 6 is flagged and hidden.
class BattleItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConstructItemTable(items_.get());
    ResetItemTable(items_.get());
    for (int32_t i = 0; i < kItemCount; ++i) {
      items_->records[i].index = i;
      items_->records[i].amount = kUntouched;
    }
    items_->records[0] = {0, 2, 7, 3, 0, 0, -1, 0, -1, {}};
    ConstructWeaponTable(weapons_.get());
    weapons_->records[100].index = 100;
    weapons_->records[100].type = 5;
    weapons_->records[101].index = 101;
    weapons_->records[101].type = 200;
    ConstructAnimalTable(animals_.get());
    for (int32_t row : {5, 6, 7}) {
      animals_->records[row].index = row;
      animals_->records[row].person = 10;
    }
    animals_->records[6].flags = 0x2;
    animals_->records[6].state = 0x1;
    animals_->records[7].flags = 0x2;
    for (BattleItemPlacement& p : placements_) p = {-1, -1, -1, -1, -1, -1, -1};
  }
  static constexpr int16_t kUntouched = 1234;
  std::unique_ptr<ItemTable> items_ = std::make_unique<ItemTable>();
  std::unique_ptr<WeaponTable> weapons_ = std::make_unique<WeaponTable>();
  std::unique_ptr<AnimalTable> animals_ = std::make_unique<AnimalTable>();
  BattleItemPlacement placements_[kBattleItemPlacements];
};

TEST_F(BattleItemTest, PlacementsFillTheirSlotsByKind) {
  enum Result { kNothing, kDefault, kWeapon, kOwn };
  struct Case {
    BattleItemPlacement placement;
    Result result;
    int32_t kind, parameter, value;  // for kOwn
  };
  const Case cases[] = {
      {{9, 0, 0, 0, 100, 0, 0}, kWeapon, 0, 0, 0},
      {{9, 0, 0, 0, 101, 0, 0}, kDefault, 0, 0, 0},  // no valid weapon type
      {{9, 0, 0, 0, 102, 0, 0}, kDefault, 0, 0, 0},  // weapon not loaded
      {{9, 0, 0, 0, 4944, 0, 0}, kDefault, 0, 0, 0},
      {{9, 0, 0, 0, -1, 0, 0}, kDefault, 0, 0, 0},
      {{11, 0, 0, 0, 0, 5, 0}, kNothing, 0, 0, 0},
      {{11, 0, 0, 0, 0, 6, 0}, kDefault, 0, 0, 0},  // flagged and hidden
      {{11, 0, 0, 0, 0, 7, 0}, kNothing, 0, 0, 0},  // flagged only
      {{11, 0, 0, 0, 0, 8, 0}, kDefault, 0, 0, 0},  // not loaded
      {{11, 0, 0, 0, 0, 0, 0}, kDefault, 0, 0, 0},
      {{11, 0, 0, 0, 0, 280, 0}, kDefault, 0, 0, 0},
      {{12, 1, 1, 0, 0, 0, 0}, kNothing, 0, 0, 0},
      {{13, 1, 1, 0, 0, 0, 0}, kNothing, 0, 0, 0},
      {{24, 1, 1, 0, 0, 0, 0}, kNothing, 0, 0, 0},
      {{-1, 1, 1, 0, 0, 0, 0}, kNothing, 0, 0, 0},
      {{4, 30, 6, 0, 0, 0, 0}, kOwn, 4, 6, 30},
      {{0, -5, 99, 0, 0, 0, 0}, kOwn, 0, -1, -5},
  };
  static_assert(std::size(cases) <= kBattleItemPlacements);
  for (size_t n = 0; n < std::size(cases); ++n) placements_[n] = cases[n].placement;
  PlaceBattleItems(placements_, items_.get(), weapons_.get(), animals_.get());
  for (size_t n = 0; n < std::size(cases); ++n) {
    SCOPED_TRACE(n);
    const ItemRecord& slot = items_->records[kFirstBattleItemSlot + n];
    switch (cases[n].result) {
      case kNothing:
        EXPECT_EQ(slot.effectKind, -1);
        EXPECT_EQ(slot.amount, kUntouched);
        break;
      case kDefault:
        EXPECT_EQ(slot.effectKind, 2);
        EXPECT_EQ(slot.secondKind, 3);
        EXPECT_EQ(slot.amount, 7);
        break;
      case kWeapon:
        EXPECT_EQ(slot.effectKind, kWeaponItemKind);
        EXPECT_EQ(slot.weapon, 100);
        break;
      case kOwn:
        EXPECT_EQ(slot.effectKind, cases[n].kind);
        EXPECT_EQ(slot.secondKind, cases[n].parameter);
        EXPECT_EQ(slot.amount, cases[n].value);
        break;
    }
  }
  // Slots 0..52 are never touched.
  for (int32_t i = 1; i < kFirstBattleItemSlot; ++i) EXPECT_EQ(items_->records[i].amount, kUntouched);
}

TEST_F(BattleItemTest, MissingTablesGiveTheDefaultItemOrNothing) {
  placements_[0] = {9, 0, 0, 0, 100, 0, 0};
  placements_[1] = {11, 0, 0, 0, 0, 5, 0};
  PlaceBattleItems(placements_, items_.get(), nullptr, nullptr);
  EXPECT_EQ(items_->records[53].effectKind, 2);
  EXPECT_EQ(items_->records[54].effectKind, 2);
  PlaceBattleItems(placements_, nullptr, weapons_.get(), animals_.get());
}

std::vector<std::pair<int32_t, int32_t>> g_gimmickStates;

TEST_F(PreparationTest, GateStatesReachTheBasesGimmicksAdjustedAtHighLevelsButNotOnResume) {
  struct StateCase {
    int32_t state, level, expected;
  };
  const StateCase states[] = {
      {-1, 0, -1}, {83, 0, -1}, {-7, 5, -1}, {0, 5, 0}, {2, 4, 2}, {2, 5, 0},
      {3, 5, 0},   {4, 5, 4},   {5, 5, 4},   {6, 5, 4}, {6, 4, 6}, {7, 5, 7}, {82, 5, 82},
  };
  for (const StateCase& c : states) {
    SCOPED_TRACE(c.state * 10 + c.level);
    EXPECT_EQ(AdjustGateState(c.state, c.level), c.expected);
  }

  const BattleScriptServices saved = GetBattleScriptServices();
  BattleTables& tables = GetBattleTables();
  for (int16_t& s : tables.baseGateStates) s = -1;
  tables.baseGateStates[0] = 1;
  tables.baseGateStates[4] = 6;
  tables.baseGateStates[19] = 90;
  GetGameModeState()->effectiveMode.store(5);
  // Without the stage's gimmicks nothing is set.
  ApplyBaseGimmickStates(data_.get());
  BattleScriptServices services;
  services.setStageGimmickState = [](int32_t object, int32_t state) { g_gimmickStates.emplace_back(object, state); };
  InstallBattleScriptServices(services);
  g_gimmickStates.clear();
  ApplyBaseGimmickStates(data_.get());
  const std::vector<std::pair<int32_t, int32_t>> expected = {{668, 0}, {672, 4}};
  EXPECT_EQ(g_gimmickStates, expected);
  g_gimmickStates.clear();
  GetGameModeState()->flagsA.store(0x20000u);
  ApplyBaseGimmickStates(data_.get());
  EXPECT_TRUE(g_gimmickStates.empty());
  InstallBattleScriptServices(saved);
  for (int16_t& s : tables.baseGateStates) s = -1;
  GetGameModeState()->effectiveMode.store(0);
}

}  // namespace
