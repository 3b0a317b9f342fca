#pragma once
// The army task: what each army does once a second, and the army rules it
// runs (deadlines, disbanding, its groups regrouping, where the map shows
// it, its timers and event slot).
//
// Threads: the thread that steps the scene, inside the battle task
// schedule; the AI thread reads the army, group and base fields written
// here on its next tick.
//
// Not built, for their owners, so they are not run: the unit assignments'
// release and the groups' re-evaluation (the battle simulation), the
// deadline's extension test, the unit-queue step, the runtime step, the
// entry timer, the queue refill, the side timer step, the AI army step,
// the engagements and event postings of the players (the battle event
// queues and the army AI records), the reserve regroup, the player alert,
// the held-army checks, the groups' link and pair steps, leader and
// clean-up steps, the leader and escort releases and the reinforcement
// table's removal; the damage to enemy bases waits for the battle
// constants table.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"

// The game-mode flag (word A) that pauses the tasks' own rules.
inline constexpr uint32_t kModeTasksPaused = 0x4;
// Army flag bits.
inline constexpr uint32_t kArmyFlagOut = 0x1;
inline constexpr uint32_t kArmyFlagSpecialState = 0x2;
inline constexpr uint32_t kArmyFlagWithdrawn = 0x4;
inline constexpr uint32_t kArmyFlagHeld = 0x8;
inline constexpr uint32_t kArmyFlagDisbanded = 0x20;
inline constexpr uint32_t kArmyFlagReleasePending = 0x8000;
// flagsB bits.
inline constexpr uint32_t kArmyListRegular = 0x1;
inline constexpr uint32_t kArmyListSpecial = 0x2;
inline constexpr uint32_t kArmyExcluded = 0x100;
inline constexpr uint32_t kArmyFixedGrade = 0x10000;
// Armies 0..41 have a side set-up entry.
inline constexpr int32_t kArmiesWithSetupEntry = kBattleSideSetupEntries;
// Army events of one kind come at least this many seconds apart.
inline constexpr int32_t kArmyEventRepeatSeconds = 120;

// The task of army `army` (a schedule value) on the battle data block.
void ArmyTask(uint32_t army);
// The task of one group of an army (ForEachArmyGroup's callback).
void GroupTask(int32_t group, void* data);

// Armies 0..41 whose entry's deadline has come: the entry's state becomes
// 1 (unless it is 1 or 2).
void CheckArmyDeadline(BattleDataBlock* block, int32_t army);
// Unless not forced and the army is in a list with no pending order: the
// army is marked disbanded, its groups reset and given back to the
// free-group ring, its list cleared; a guard army (120..139) leaves the
// bases it guards.
void DisbandArmy(BattleDataBlock* block, int32_t army, bool forced);
// Unless not forced and the army is out or withdrawn; forced, the army is
// disbanded as well.
void WithdrawArmy(BattleDataBlock* block, int32_t army, bool forced);
// The group's regrouping with a partner (see the source).
void StepArmyGroup(BattleDataBlock* block, int32_t group);
// Group a takes group b's leader when it stands in reserve, then as many
// of b's reserve soldiers as a has free slots (see the source).
void MergeGroupUnits(BattleDataBlock* block, int32_t a, int32_t b);
// In seconds divisible by 10 only: may alert the army's set-up entry (one
// chance in 18) and moves where the map shows the army towards its target
// (see the source).
void UpdateArmyShownPosition(BattleDataBlock* block, int32_t army);
// Whether the army may post an army event of `kind` now; on success the
// battle second and the kind are stored in the block and in the army.
bool ClaimArmyEventSlot(BattleDataBlock* block, int32_t army, int32_t kind, bool forced);
// Clears the army's timer pairs that have run out (see the source).
void ExpireArmyTimers(BattleDataBlock* block, int32_t army);
// Clears a pending release (flags bit 15).
void ReleaseFlaggedGroups(BattleDataBlock* block, int32_t army);
