// The main-thread simulation step beside the battle's workers, as a battle
// frame runs them: the step on the thread that steps the frame while the
// group sort worker kicked at the end of the last frame may still run, the
// wait for the sort, the "ThreadUpdateAlgo" worker (the algorithm tick
// and the group results) kicked over the same block and waited for, then
// the sort worker kicked over what it published. The frame is handed
// between the main thread and a frame-step thread every few frames, as an
// asynchronous screen does. The kicks and waits are the only
// synchronisation; under ThreadSanitizer any write of one side that
// another reads outside its window is reported, and the counts below show
// that each side saw what the other wrote in every frame (the step's
// staggers run on the tick the algorithm worker advanced).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "engine/core/threads/worker_thread.h"
#include "game/battle/ai/algorithm_tick.h"
#include "game/battle/ai/group_results_step.h"
#include "game/battle/behaviour/simulation_step.h"
#include "game/battle/sim/sort_group_unit_work.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/support/battle_unit_step_fixture.h"

namespace {

std::atomic<int32_t> g_algoTicks{1};

// The algorithm worker's body without the route tables' step: the tick
// over the current block, then the group results, which publish the
// groups to the sort work record.
void AlgoStepBody() {
  const int32_t ticks = g_algoTicks.load(std::memory_order_relaxed);
  UpdateAlgoTick(GetBattleSimBlock(), nullptr, ticks);
  UpdateGroupResults(ticks);
}

class SimulationStepThreadsTest : public BattleBehaviourTest {
 protected:
  // The worker's thread and lock come from the system object.
  SystemArena system_;
};

TEST_F(SimulationStepThreadsTest, TheStepSharesTheBlockWithTheWorkersOnlyThroughTheirKicksAndWaits) {
  struct Case {
    int32_t ticks;
    int32_t frames;
    int32_t framesPerHandOver;
  };
  // 240 ticks each: four age periods, and stretches that end mid-period.
  const Case cases[] = {{1, 240, 7}, {2, 120, 5}};
  // Units 0..39 are only kept up to date; 40..69 lead and 70..99 follow,
  // so both behaviour steps write the records the worker's group AI reads.
  for (int32_t army = 0; army < 4; ++army) Group(army, 10 + army, army % 2, 10500.0f + 4000.0f * army, 10500.0f);
  for (int32_t u = 0; u < 100; ++u) {
    const int32_t controller = u < 40 ? 0 : u < 70 ? kUnitControllerComputer : kUnitControllerAttached;
    Unit(u, 10 + u % 4, controller, 10500.0f + 4000.0f * (u % 4) + 10.0f * (u / 4), 10500.0f);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ticks << " ticks a frame");
    block_->tick = 0;
    for (int32_t u = 0; u < 40; ++u) {
      block_->units[u].age = 0;
      block_->units[u].kindCounter = 100000;
    }
    g_algoTicks.store(c.ticks, std::memory_order_relaxed);
    CWorkerThread worker;
    ASSERT_TRUE(worker.Start(&AlgoStepBody, 4, 0x10000, "ThreadUpdateAlgo"));
    auto sort = std::make_unique<SortGroupUnitWork>();
    ConstructPositionTables(sort.get());
    SortGroupUnitWork* const sortBefore = GetSortGroupUnitWork();
    SetSortGroupUnitWork(sort.get());
    ASSERT_TRUE(InitSortGroupUnitWorker(sort.get()));
    auto frames = [&](int32_t count) {
      for (int32_t f = 0; f < count; ++f) {
        UpdateSimulationMainThread(block_, c.ticks, GetSimulationStepOps());
        WaitSortGroupUnit(sort.get());
        worker.Kick();
        worker.WaitIdle();
        KickSortGroupUnit(sort.get());
      }
    };
    for (int32_t done = 0, round = 0; done < c.frames; ++round) {
      const int32_t count = std::min(c.framesPerHandOver, c.frames - done);
      if (round % 2 == 0) {
        frames(count);
      } else {
        // The frame-step thread takes the frame; its end hands it back.
        std::thread stepper(frames, count);
        stepper.join();
      }
      done += count;
    }
    worker.Stop();
    StopSortWorker(sort.get());
    SetSortGroupUnitWork(sortBefore);
    EXPECT_NE(sort->groupResults[0], kSortResultEnd) << "the sort ran over the published groups";
    const uint32_t ticks = static_cast<uint32_t>(c.ticks * c.frames);
    EXPECT_EQ(block_->tick, ticks) << "one algorithm tick per frame";
    for (int32_t u = 0; u < 40; ++u) {
      SCOPED_TRACE(u);
      const UnitRuntimeRecord& unit = block_->units[u];
      EXPECT_EQ(unit.age, ticks / 60) << "aged once per 60 ticks: the step read every tick the worker wrote";
      EXPECT_EQ(unit.kindCounter, 100000u - ticks) << "the cool-down fell by the frame's ticks every frame";
    }
  }
}

}  // namespace
