// The battle systems' set-up and release as a pair: whatever part of the
// set-up the program heap had room for, the release gives back every byte
// once and leaves no work object published, and a second release finds
// nothing left to free.

#include "game/battle/scene/battle_data_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/battle/ai/vision_map_set.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/event_slot_table.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/companion_tables.h"
#include "game/battle/scene/node_action_table.h"
#include "game/battle/scene/vision_marker_pool.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/sort_group_unit_work.h"
#include "game/battle/stratagem/battle_objects.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/data/state/battle_request.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/support/scoped_program_heap.h"

namespace {

constexpr uint32_t kSetupHeapBytes = 48u << 20;

class BattleDataSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    // The sort worker's thread runs beside the set-up.
    ASSERT_TRUE(Heap().CreateLock());
    SetBattleDataBlock(nullptr);
  }
  void TearDown() override {
    ReleaseBattleSystems();
    Heap().ReleaseLock();
  }

  static CBlockHeap& Heap() { return GetProgramHeap().heap; }

  // Every object the set-up may publish, as the getters see it.
  static std::vector<const void*> Published() {
    return {GetBattleDataBlock(),    GetBattleSimBlock(),     GetBattleEventSystem(), GetRouteTableState(),
            GetBaseRouteWork(),      GetBattleWorkBlock(),    GetPlayerScratch(),     GetCurrentBattlePlayerBlock(),
            GetSortGroupUnitWork(),  GetNodeActionTable(),    GetVisionMapSet(),      GetEmplacementTable(),
            GetReinforcementTable(), GetVisionMarkerPool(),   GetStratagemBoard(),    GetBattleObjectTable(),
            GetEventSlotTable()};
  }
  static bool NothingPublished() {
    const std::vector<const void*> objects = Published();
    return std::all_of(objects.begin(), objects.end(), [](const void* p) { return p == nullptr; });
  }

  // The set-up and release with only `budget` bytes of the heap free (a
  // ballast block holds the rest); the bytes the set-up took.
  uint32_t RunWithBudget(uint32_t budget) {
    const uint32_t free = Heap().GetFreeBytes();
    void* ballast = nullptr;
    if (free > budget + 64) {
      ballast = Heap().AllocAligned(free - budget - 64, 16);
      EXPECT_NE(ballast, nullptr);
    }
    const uint32_t base = Heap().GetFreeBytes();
    AllocBattleSystems();
    const uint32_t taken = base - Heap().GetFreeBytes();
    ReleaseBattleSystems();
    EXPECT_EQ(Heap().GetFreeBytes(), base) << "budget " << budget << ", taken " << taken;
    EXPECT_TRUE(NothingPublished()) << "budget " << budget;
    // A second release frees nothing twice.
    ReleaseBattleSystems();
    EXPECT_EQ(Heap().GetFreeBytes(), base) << "budget " << budget;
    EXPECT_TRUE(Heap().Verify()) << "budget " << budget;
    Heap().Free(ballast);
    return taken;
  }

  SystemArena system_;
  ScopedProgramHeap heap_{kSetupHeapBytes};
};

TEST_F(BattleDataSetupTest, TheFullSetUpPublishesItsObjectsAndTheReleaseTakesThemAllBack) {
  const uint32_t before = Heap().GetFreeBytes();
  AllocBattleSystems();
  for (const void* object : Published()) {
    if (object == GetPlayerScratch()) continue;  // made by its first user
    EXPECT_NE(object, nullptr);
  }
  BattleDataBlock* block = GetBattleDataBlock();
  ASSERT_NE(block, nullptr);
  for (void* buffer : block->workBuffers) EXPECT_NE(buffer, nullptr);
  EXPECT_NE(block->smallWork, nullptr);
  // A second allocation keeps the first block.
  EXPECT_EQ(AllocBattleData(), nullptr);
  EXPECT_EQ(GetBattleDataBlock(), block);
  ASSERT_TRUE(CreatePlayerScratch());
  ReleaseBattleSystems();
  EXPECT_TRUE(NothingPublished());
  EXPECT_EQ(Heap().GetFreeBytes(), before);
  EXPECT_TRUE(Heap().Verify());
}

// A heap too small for some step leaves that step's object absent; the
// set-up goes on, and the release frees what was made, once.
TEST_F(BattleDataSetupTest, ASetUpCutShortAtAnyStepIsReleasedWithoutALeakOrADoubleFree) {
  const uint32_t full = RunWithBudget(Heap().GetFreeBytes());
  ASSERT_GT(full, 0u);
  // The block alone, and what the rest of the set-up needs beside it.
  const uint32_t base = Heap().GetFreeBytes();
  ASSERT_NE(AllocBattleData(), nullptr);
  const uint32_t blockBytes = base - Heap().GetFreeBytes();
  ReleaseBattleSystems();
  ASSERT_EQ(Heap().GetFreeBytes(), base);
  ASSERT_LT(blockBytes, full);

  std::vector<uint32_t> budgets = {0, 16, blockBytes - 16};
  constexpr uint32_t kSteps = 48;
  for (uint32_t k = 0; k <= kSteps; ++k) {
    budgets.push_back(blockBytes + static_cast<uint32_t>(uint64_t{full - blockBytes} * k / kSteps));
  }
  // Just short of the whole: the last small objects fail.
  for (uint32_t k = 1; k <= 8; ++k) budgets.push_back(full - 16 * k);
  for (uint32_t budget : budgets) EXPECT_LE(RunWithBudget(budget), budget);
  EXPECT_EQ(RunWithBudget(full), full);
}

// Construction gives every record its none values; the set-up numbers the
// units and groups by their place, keeps the generator's state as the
// battle's seed, and keeps the route-table state and the work block it
// took the first time.
TEST_F(BattleDataSetupTest, TheSetUpNumbersTheRecordsKeepsTheSeedAndReusesItsWorkObjects) {
  BattleDataBlock* block = AllocBattleData();
  ASSERT_NE(block, nullptr);
  for (const BattleGridCell& cell : block->grid) {
    uint32_t first = 0;
    std::memcpy(&first, &cell, sizeof first);
    ASSERT_EQ(first, 0x8080u);
    ASSERT_EQ(cell.kind, 6);
  }
  for (const BattleGroupRecord& group : block->groups) ASSERT_EQ(group.army, kBattleNoArmy);
  for (const BattleUnitRecord& unit : block->units) ASSERT_EQ(unit.index, kBattleNoUnit);
  for (const void* buffer : block->workBuffers) EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(block->smallWork, nullptr);

  SetRandomSeed(0x1234u);
  SetupBattleData(block);
  EXPECT_EQ(block->seed, 0x1234u);
  for (int32_t i = 0; i < kBattleUnits; ++i) ASSERT_EQ(block->units[i].index, i);
  for (int32_t i = 0; i < kBattleGroups; ++i) ASSERT_EQ(block->groups[i].index, i);
  for (int32_t i = 0; i < 64; ++i) ASSERT_EQ(block->permutation[i], i);
  EXPECT_EQ(block->permutationCount, 2);
  EXPECT_EQ(block->tallies.id, -1);
  for (const RouteZoneList& zone : block->routeZones) EXPECT_EQ(zone.value, 3);
  const RouteBuildState* state = GetRouteTableState();
  const void* work = GetBattleWorkBlock();
  ASSERT_NE(state, nullptr);
  ASSERT_NE(work, nullptr);

  // A set-up again (a battle reset) takes nothing new.
  block->permutation[3] = 9;
  const uint32_t free = Heap().GetFreeBytes();
  SetupBattleData(block);
  EXPECT_EQ(Heap().GetFreeBytes(), free);
  EXPECT_EQ(GetRouteTableState(), state);
  EXPECT_EQ(GetBattleWorkBlock(), work);
  EXPECT_EQ(block->permutation[3], 3);
}

// The set-up frees only the unit indices the request's unit limit allows;
// a limit out of range frees them all.
TEST_F(BattleDataSetupTest, TheSetUpQueuesTheRequestsUnitLimit) {
  BattleDataBlock* block = AllocBattleData();
  ASSERT_NE(block, nullptr);
  struct Case {
    uint8_t limit;
    int32_t queued;
  };
  const Case cases[] = {{kBattleUnitLimitLow, 50}, {kBattleUnitLimitMedium, 100}, {kBattleUnitLimitFull, 150},
                        {0, kBattleUnits}, {200, kBattleUnits}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.limit});
    GetBattleRequest()->unitLimit = c.limit;
    SetupBattleData(block);
    const BattleUnitIndexQueues::Ring& ring = block->unitQueues.rings[kUnitQueueRing];
    EXPECT_EQ(ring.count, c.queued);
    EXPECT_EQ(ring.capacity, c.queued);
    EXPECT_EQ(ring.entries[c.queued - 1], c.queued - 1);
  }
  ResetBattleRequest();
}

// Without a block the set-up makes nothing of its own, and the release of
// the systems runs without one.
TEST_F(BattleDataSetupTest, TheSetUpAndReleaseOfNoBlockTouchNothing) {
  const uint32_t before = Heap().GetFreeBytes();
  SetupBattleData(nullptr);
  ReleaseBattleWork(nullptr);
  ReleaseBattleDataBlock(false);
  EXPECT_EQ(Heap().GetFreeBytes(), before);
  EXPECT_TRUE(NothingPublished());
}

// Each work global is made only when the heap has room for it: a heap too
// full leaves it absent, and once room is made the next call makes it, once.
TEST_F(BattleDataSetupTest, AWorkGlobalIsMadeOnlyWhenTheHeapHasRoomForIt) {
  struct Case {
    const char* name;
    uint32_t bytes;
    bool (*create)();
    void (*release)();
    const void* (*get)();
  };
  const Case cases[] = {
      {"route state", sizeof(RouteBuildState), &CreateRouteBuildState, &ReleaseRouteBuildState,
       [] { return static_cast<const void*>(GetRouteTableState()); }},
      {"small scratch", kBattleWorkBlockBytes, &CreateSmallScratch, &ReleaseSmallScratch,
       [] { return static_cast<const void*>(GetBattleWorkBlock()); }},
      {"player scratch", kPlayerScratchBytes, &CreatePlayerScratch, &ReleasePlayerScratch,
       [] { return static_cast<const void*>(GetPlayerScratch()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t before = Heap().GetFreeBytes();
    // The largest block the heap still gives leaves it too full.
    void* ballast = nullptr;
    for (uint32_t spare = 0; ballast == nullptr && spare < before; spare += 16)
      ballast = Heap().AllocAligned(before - spare, 16);
    ASSERT_NE(ballast, nullptr);
    std::vector<void*> fillers;
    while (Heap().GetFreeBytes() >= c.bytes) {
      void* filler = Heap().AllocAligned(16, 16);
      if (filler == nullptr) break;
      fillers.push_back(filler);
    }
    EXPECT_FALSE(c.create());
    EXPECT_EQ(c.get(), nullptr);
    for (void* filler : fillers) Heap().Free(filler);
    Heap().Free(ballast);

    EXPECT_TRUE(c.create());
    const void* made = c.get();
    ASSERT_NE(made, nullptr);
    const uint32_t afterFirst = Heap().GetFreeBytes();
    EXPECT_TRUE(c.create());
    EXPECT_EQ(c.get(), made);
    EXPECT_EQ(Heap().GetFreeBytes(), afterFirst);
    c.release();
    EXPECT_EQ(c.get(), nullptr);
    c.release();
    EXPECT_EQ(Heap().GetFreeBytes(), before);
  }
  EXPECT_TRUE(Heap().Verify());
}

}  // namespace
