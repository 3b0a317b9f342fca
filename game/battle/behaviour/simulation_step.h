#pragma once
// The main-thread simulation phase of a battle frame: the records'
// synchronisation, the staggered per-unit refreshes, the sides' request
// timers, the mounts' step and the step of every unit runtime record.
// The battle scene runs it once a frame (CBattleMain::UpdateSimulationPhase,
// slot 32) before it kicks the "ThreadUpdateAlgo" worker and waits for it
// later in the frame, so this phase and the algorithm tick never touch the
// simulation block at the same time; no lock guards the block.
//
// Work that need not run every frame is spread over the units by index:
// with tick counter t, unit j refreshes its position when j mod 6 = t mod
// 6, ages when j mod 60 = t mod 60 and checks its standing when j mod 30 =
// t mod 30; with 2 ticks a frame each test also accepts j xor 1, so no
// unit is skipped.
//
// Sections: the handlers of other owners, the phase, its parts.

#include <cstdint>

#include "game/battle/behaviour/side_dispatch.h"
#include "game/battle/behaviour/unit_step.h"

struct BattleSimBlock;

// Game-mode flags that keep the records from being stepped (first word,
// second word), and the second-word flag that stops the whole phase.
inline constexpr uint32_t kSimRecordHoldFlagsA = 0x44180000u;
inline constexpr uint32_t kSimRecordHoldFlagsB = 0x800u;
inline constexpr uint32_t kSimPhaseOffFlagB = 0x800u;
// The battles (battle ids) whose sides run their request timers.
inline constexpr int32_t kSimSideTimerLastBattle = 9;

// What the phase calls of owners built elsewhere; a null member is not
// called. The mounts' cells and step belong to the mount records' owner,
// the gather slots and the unit buckets to theirs.
struct SimulationStepOps {
  // The mounts' cells cleared from, and marked again in, the occupancy
  // bitmap (ClearMountCells, MarkMountCells).
  void (*clearMountCells)(BattleSimBlock* block) = nullptr;
  void (*markMountCells)(BattleSimBlock* block) = nullptr;
  // The mounts' behaviour step (StepMountRecords), and the per-frame sync
  // of mount `mount` of the mount list (SyncMountRecord).
  void (*stepMountRecords)(BattleSimBlock* block) = nullptr;
  void (*syncMountRecord)(BattleSimBlock* block, int32_t mount) = nullptr;
  // Gather slot `slot`'s step with the frame's ticks (StepGatherSlot) and
  // unit `unit` moved to the bucket of its coarse cell (RebucketUnit).
  void (*stepGatherSlot)(BattleSimBlock* block, int32_t slot, int32_t frameTicks) = nullptr;
  void (*rebucketUnit)(BattleSimBlock* block, int32_t unit) = nullptr;
  SideDispatchOps sides;
  UnitStepOps units;
};

// The handlers joined so far, for the battle scene's phase.
const SimulationStepOps& GetSimulationStepOps();

// ----------------------------------------------------------------- the phase

// Nothing while game-mode flag 0x800 (second word) is set. Otherwise:
// unless game-mode flags 0x44180000 / 0x800 are set, the mounts' cells are
// cleared and the records stepped (StepSimulationRecords); unless flags
// 0x180000 / 0x1000, the mounts' cells are marked again; then the mounts'
// step and StepUnitRuntimes. `frameTicks` below 1 counts as 1. The frame
// step itself does not call slot 32 under game-mode flags 0x44180008 /
// 0x800 (SceneWorldStep, game/app/scene_main.h), so in a running battle
// the behaviour steps that this phase keeps under 0x80000 and 0x100000
// reach only its direct callers.
void UpdateSimulationMainThread(BattleSimBlock* block, int32_t frameTicks, const SimulationStepOps& ops);
// The same with the frame timer's ticks and the joined handlers; the
// second form on the current simulation block (nothing without one).
void UpdateSimulationMainThread(BattleSimBlock* block);
void UpdateSimulationMainThread();

// --------------------------------------------------------------- its parts

// The records' step: the sides' request timers in battles 0..9 (the battle
// request's battle id), the 250 army and 600 group AI records synchronised
// in index order, then each active unit j: its kind counter falls by
// `frameTicks` (not while the simulation is suspended), it ages on its
// 60-tick phase, takes its actor's place when bound to an actor or on its
// 6-tick phase and checks its standing on its 30-tick phase; last the
// mount list's records are synchronised. `frameTicks` below 0 lowers no
// counter.
void StepSimulationRecords(BattleSimBlock* block, int32_t frameTicks, const SimulationStepOps& ops);

// Unless the simulation is suspended: the 8 gather slots, the 60-tick
// retarget request (flag 0x4), the 1,200-tick army lock reset and the
// 12-tick rebucketing, each for the units whose phase (index mod period)
// is one of the frame's ticks t .. t + `frameTicks` - 1: with t mod 60 = s
// the units s, s + 60, s + 120 and those after each; also, when the
// frame's ticks wrap past the period's end, the units of phase 0. Then,
// always, in index order every active unit's step: StepLeaderUnitBehaviour
// for controller 1, StepTroopUnitBehaviour for controller 2, none for
// another.
void StepUnitRuntimes(BattleSimBlock* block, int32_t frameTicks, const SimulationStepOps& ops);

// Whether unit `unit` is on its phase of period `period` at tick `tick`:
// unit mod period = tick mod period, or with 2 ticks a frame (unit xor 1)
// mod period.
bool IsUnitOnPhase(int32_t unit, uint32_t tick, int32_t period, int32_t frameTicks);
