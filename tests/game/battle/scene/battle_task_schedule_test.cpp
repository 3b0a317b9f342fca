// The battle task schedule: the phases tasks get, how often they run at
// one and two ticks a frame, a full table and tasks added while it runs.

#include "game/battle/scene/battle_task_schedule.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/scoped_battle_data.h"

namespace {

// What the recording task saw: (frame, value) per run.
struct TaskRun {
  // Frame number taken from g_scheduleFrame, counted from 0 after each SetUp.
  int32_t frame;
  uint32_t value;
};
// A task is a plain function that receives just its value, so what it saw has to go into globals.
// SetUp clears them, or runs from an earlier case would be counted again.
std::vector<TaskRun> g_scheduleRuns;
int32_t g_scheduleFrame = 0;

void RecordScheduleRun(uint32_t value) { g_scheduleRuns.push_back({g_scheduleFrame, value}); }

// Adds a recording task the first time it runs.
void AddTaskWhileRunning(uint32_t value) {
  RecordScheduleRun(value);
  // The added 100 tells the new task's runs from its creator's. Its countdown is 0, so it is due
  // at once and the test can see whether it waits for the next frame.
  AddBattleTask(GetBattleTaskSchedule(), 0, kBattleTaskPeriod, RecordScheduleRun, value + 100);
}

class BattleTaskScheduleTest : public ::testing::Test {
 protected:
  // The schedule is reached through a global getter and outlives a single test, so it is emptied
  // both here and in TearDown.
  void SetUp() override {
    ResetBattleTaskSchedule(GetBattleTaskSchedule());
    g_scheduleRuns.clear();
    g_scheduleFrame = 0;
  }
  void TearDown() override { ResetBattleTaskSchedule(GetBattleTaskSchedule()); }
  void RunFrames(int32_t frames, uint32_t ticks) {
    // The frame number carries on across calls: two calls of one frame each log frames 0 and 1.
    for (int32_t f = 0; f < frames; ++f, ++g_scheduleFrame) RunBattleTasks(GetBattleTaskSchedule(), ticks);
  }
  ScopedBattleData data_;
};

TEST_F(BattleTaskScheduleTest, SixtyOneTasksTakeThePhasesInTurnAndEachRunsOnceASecond) {
  // The phase comes from data_->taskPhase, which steps up with each task and wraps at 60. Task 60
  // therefore gets phase 0 again and the next phase is 1.
  for (uint32_t i = 0; i < 61; ++i) ScheduleBattleTask(data_.get(), RecordScheduleRun, i);
  const BattleTaskSchedule* schedule = GetBattleTaskSchedule();
  ASSERT_EQ(schedule->count, 61);
  for (int32_t i = 0; i < 61; ++i) {
    EXPECT_EQ(schedule->entries[i].countdown, static_cast<uint32_t>(i % 60)) << i;
    EXPECT_EQ(schedule->entries[i].period, 60u);
    EXPECT_EQ(schedule->entries[i].value, static_cast<uint32_t>(i));
  }
  EXPECT_EQ(data_->taskPhase, 1);

  // 180 frames at one tick are three periods of 60, so even the last phase gets three runs: task
  // 59 runs in frames 59, 119 and 179.
  RunFrames(180, 1);
  std::vector<int32_t> runs(61, 0);
  for (const TaskRun& run : g_scheduleRuns) {
    ++runs[run.value];
    // Task i first runs on frame i mod 60, then every 60 frames.
    EXPECT_EQ(run.frame % 60, static_cast<int32_t>(run.value % 60)) << run.value;
  }
  for (uint32_t i = 0; i < 61; ++i) EXPECT_EQ(runs[i], 3) << i;
  // Within a frame the tasks run in table order: task 0 before task 60.
  ASSERT_GE(g_scheduleRuns.size(), 2u);
  EXPECT_EQ(g_scheduleRuns[0].value, 0u);
  EXPECT_EQ(g_scheduleRuns[1].value, 60u);
}

TEST_F(BattleTaskScheduleTest, AtTwoTicksAFrameTheCountdownFloorsAtZero) {
  struct Case {
    uint32_t countdown;
    uint32_t ticks;
    std::vector<int32_t> frames;  // the frames the task runs in, of 70
  };
  // A task runs in a frame that finds its countdown at 0. Countdown 3 at two ticks goes 3, 1, 0
  // and runs in frame 2, then every 60 / 2 = 30 frames. Countdown 59 at one tick runs in frame 59,
  // and its next run, 119, lies past the 70 frames.
  const Case cases[] = {
      {1, 2, {1, 31, 61}},  // 1 - 2 floors at 0: the next frame runs it
      {2, 2, {1, 31, 61}},
      {3, 2, {2, 32, 62}},
      {0, 2, {0, 30, 60}},
      {1, 1, {1, 61}},
      {59, 1, {59}},
  };
  for (const Case& c : cases) {
    // Called by hand so that each row starts with an empty table, an empty log and frame 0.
    SetUp();
    ASSERT_TRUE(AddBattleTask(GetBattleTaskSchedule(), c.countdown, kBattleTaskPeriod, RecordScheduleRun, 7));
    RunFrames(70, c.ticks);
    std::vector<int32_t> frames;
    for (const TaskRun& run : g_scheduleRuns) frames.push_back(run.frame);
    EXPECT_EQ(frames, c.frames) << "countdown " << c.countdown << " ticks " << c.ticks;
  }
}

TEST_F(BattleTaskScheduleTest, AFullTableTakesNothingMoreAndTheTasksStillRun) {
  // Three tasks more than fit are offered. The surplus must be dropped without overwriting an
  // entry, so the last entry still holds its own value below.
  for (int32_t i = 0; i < kBattleTaskCapacity + 3; ++i) ScheduleBattleTask(data_.get(), RecordScheduleRun, i);
  const BattleTaskSchedule* schedule = GetBattleTaskSchedule();
  EXPECT_EQ(schedule->count, kBattleTaskCapacity);
  EXPECT_EQ(schedule->capacity, kBattleTaskCapacity);
  EXPECT_FALSE(AddBattleTask(GetBattleTaskSchedule(), 0, 60, RecordScheduleRun, 1));
  EXPECT_EQ(schedule->entries[kBattleTaskCapacity - 1].value, static_cast<uint32_t>(kBattleTaskCapacity - 1));
  // One period at one tick runs each stored task once whatever its phase, so the number of runs
  // equals the capacity.
  RunFrames(60, 1);
  EXPECT_EQ(g_scheduleRuns.size(), static_cast<size_t>(kBattleTaskCapacity));
  for (const TaskRun& run : g_scheduleRuns) EXPECT_LT(run.value, static_cast<uint32_t>(kBattleTaskCapacity));
}

TEST_F(BattleTaskScheduleTest, ATaskAddedByATaskWaitsForTheNextFrame) {
  ASSERT_TRUE(AddBattleTask(GetBattleTaskSchedule(), 0, kBattleTaskPeriod, AddTaskWhileRunning, 1));
  RunFrames(1, 1);
  ASSERT_EQ(g_scheduleRuns.size(), 1u);
  // The new entry is already in the table although it has not run: the log still holds one run. In
  // the next frame the creator is counting down its period, so just the value 1 + 100 = 101 is
  // added.
  EXPECT_EQ(GetBattleTaskSchedule()->count, 2);
  RunFrames(1, 1);
  ASSERT_EQ(g_scheduleRuns.size(), 2u);
  EXPECT_EQ(g_scheduleRuns[1].value, 101u);
  EXPECT_EQ(g_scheduleRuns[1].frame, 1);
}

TEST_F(BattleTaskScheduleTest, TheResetEmptiesTheTableAndAnOutOfRangePhaseIsTakenModSixty) {
  // 125 mod 60 gives countdown 5, and the phase stored for the next task is 6, not 126.
  data_->taskPhase = 125;
  ScheduleBattleTask(data_.get(), RecordScheduleRun, 3);
  EXPECT_EQ(GetBattleTaskSchedule()->entries[0].countdown, 5u);
  EXPECT_EQ(data_->taskPhase, 6);
  ResetBattleTaskSchedule(GetBattleTaskSchedule());
  const BattleTaskSchedule* schedule = GetBattleTaskSchedule();
  EXPECT_EQ(schedule->count, 0);
  // A reset entry holds all ones in countdown and period, with no function and value 0. With the
  // count at 0 the run must not reach it, as calling its null function would crash.
  EXPECT_EQ(schedule->entries[0].countdown, 0xFFFFFFFFu);
  EXPECT_EQ(schedule->entries[0].period, 0xFFFFFFFFu);
  EXPECT_EQ(schedule->entries[0].function, nullptr);
  EXPECT_EQ(schedule->entries[0].value, 0u);
  RunFrames(60, 1);
  EXPECT_TRUE(g_scheduleRuns.empty());
}

}  // namespace
