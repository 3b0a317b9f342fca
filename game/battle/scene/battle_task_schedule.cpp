/*
 * Keeps a fixed table of periodic tasks and runs those that are due each frame. Tasks added
 * through the block's moving phase start on successive ticks, which spreads their work over the
 * period.
 */
#include "game/battle/scene/battle_task_schedule.h"

#include <algorithm>

#include "engine/core/frame_timer.h"

namespace {

BattleTaskSchedule g_battleTaskSchedule;
bool g_battleTaskScheduleReady = false;

}  // namespace

BattleTaskSchedule* GetBattleTaskSchedule() {
  if (!g_battleTaskScheduleReady) {
    ResetBattleTaskSchedule(&g_battleTaskSchedule);
    g_battleTaskScheduleReady = true;
  }
  return &g_battleTaskSchedule;
}

void ResetBattleTaskSchedule(BattleTaskSchedule* schedule) {
  if (schedule == nullptr) return;
  for (BattleTaskEntry& entry : schedule->entries) entry = {0xFFFFFFFFu, 0xFFFFFFFFu, nullptr, 0};
  schedule->capacity = kBattleTaskCapacity;
  schedule->count = 0;
}

bool AddBattleTask(BattleTaskSchedule* schedule, uint32_t countdown, uint32_t period, BattleTaskFunction function,
                   uint32_t value) {
  // Both bounds are tested because the count is the index written next.
  if (schedule == nullptr || schedule->count < 0 || schedule->count >= kBattleTaskCapacity) return false;
  schedule->entries[schedule->count++] = {countdown, period, function, value};
  return true;
}

void ScheduleBattleTask(BattleDataBlock* block, BattleTaskFunction function, uint32_t value) {
  if (block == nullptr) return;
  // A phase a loaded record brought in out of range is taken mod 60 too.
  const int32_t phase = ((block->taskPhase % 60) + 60) % 60;
  AddBattleTask(GetBattleTaskSchedule(), static_cast<uint32_t>(phase), kBattleTaskPeriod, function, value);
  // A stored phase of -1 gives (-1 + 60) % 60 = 59, and the next task then wraps to 0.
  block->taskPhase = (phase + 1) % 60;
}

void RunBattleTasks(BattleTaskSchedule* schedule, uint32_t ticks) {
  if (schedule == nullptr) return;
  const int32_t count = std::clamp(schedule->count, 0, kBattleTaskCapacity);
  for (int32_t i = 0; i < count; ++i) {
    BattleTaskEntry& entry = schedule->entries[i];
    if (entry.countdown == 0) {
      if (entry.function != nullptr) entry.function(entry.value);
      entry.countdown = entry.period;
    }
    // The reload comes before this drop, so the running frame counts towards the period: at 2
    // ticks a frame, 60 falls to 58 and the task runs again 30 frames later. Comparing first keeps
    // the unsigned countdown from wrapping.
    entry.countdown = entry.countdown > ticks ? entry.countdown - ticks : 0;
  }
}

void RunBattleTasks(BattleTaskSchedule* schedule) {
  const int32_t ticks = GetCurrentTicksPerFrame();
  RunBattleTasks(schedule, ticks > 0 ? static_cast<uint32_t>(ticks) : 1u);
}
