#pragma once
// The battle task schedule: the periodic tasks of the armies, sides, bases
// and routes, each run once a second (every 60 ticks) and spread over the
// 60 phases of that second so that a frame runs about a sixtieth of them.
//
// One table for the process. It is empty after its first use and after
// each battle's set-up (ResetBattleTaskSchedule); the battle's preparation
// and resumption fill it and a task stays in it until the next reset.
//
// Threads: filled on background reader 0 during the preparation, run on
// the thread that steps the scene; the two never overlap.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"

inline constexpr int32_t kBattleTaskCapacity = 512;
// Ticks between two runs of a task: one second.
inline constexpr uint32_t kBattleTaskPeriod = 60;

using BattleTaskFunction = void (*)(uint32_t value);

struct BattleTaskEntry {
  uint32_t countdown;  // ticks until the next run
  uint32_t period;
  BattleTaskFunction function;
  uint32_t value;
};

struct BattleTaskSchedule {
  BattleTaskEntry entries[kBattleTaskCapacity];
  int32_t capacity;
  int32_t count;
};

// The process's schedule, reset on first use.
BattleTaskSchedule* GetBattleTaskSchedule();
// Every entry back to (countdown and period -1, no function, value 0),
// count 0.
void ResetBattleTaskSchedule(BattleTaskSchedule* schedule);

// Appends {countdown = block's task phase mod 60, period 60, function,
// value} to the process's schedule and moves the phase on (mod 60). A
// full schedule takes nothing and says nothing; the phase still moves.
void ScheduleBattleTask(BattleDataBlock* block, BattleTaskFunction function, uint32_t value);
// Appends a task with its own first countdown and period (false when the
// schedule is full); the phase is not touched.
bool AddBattleTask(BattleTaskSchedule* schedule, uint32_t countdown, uint32_t period, BattleTaskFunction function,
                   uint32_t value);

// One frame of the schedule: for each entry in order (the count read once
// at the start, so a task added by a task waits for the next frame), an
// entry whose countdown is 0 runs its function with its value and starts
// its period again; then its countdown drops by `ticks`, not below 0.
void RunBattleTasks(BattleTaskSchedule* schedule, uint32_t ticks);
// The same with the frame's current ticks (1 at 60 frames per second, 2
// at 30; 1 while the frame rate is not set).
void RunBattleTasks(BattleTaskSchedule* schedule);
