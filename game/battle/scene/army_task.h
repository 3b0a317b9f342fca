#pragma once
// The army task: what each army does once a second, and the army rules it
// runs (deadlines, disbanding, its groups regrouping, where the map shows
// it, its timers and event slot).
//
// Threads: the thread that steps the scene, inside the battle task
// schedule; the AI thread reads the army, group and base fields written
// here on its next tick.
//
// The steps of other owners (unit queues, the army runtime records, the AI
// army and pair steps, the event postings, the battle constants) are run
// through BattleTaskOps (battle_task_ops.h) at their place in the order; a
// step not installed is not done.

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
inline constexpr uint32_t kArmyFlagEngaging = 0x100;
inline constexpr uint32_t kArmyFlagMetPlayer = 0x200;
inline constexpr uint32_t kArmyFlagReleasePending = 0x8000;
// flagsB bits.
inline constexpr uint32_t kArmyListRegular = 0x1;
inline constexpr uint32_t kArmyListSpecial = 0x2;
inline constexpr uint32_t kArmyReserveFixed = 0x8;
inline constexpr uint32_t kArmyGarrison = 0x10;
inline constexpr uint32_t kArmyExcluded = 0x100;
inline constexpr uint32_t kArmyRegroups = 0x2000;
inline constexpr uint32_t kArmyKeepsAssignments = 0x2000000;
inline constexpr uint32_t kArmyFixedGrade = 0x10000;
// Armies 0..41 have a side set-up entry.
inline constexpr int32_t kArmiesWithSetupEntry = kBattleSideSetupEntries;
// Army events of one kind come at least this many seconds apart.
inline constexpr int32_t kArmyEventRepeatSeconds = 120;

// The task of army `army` (a schedule value) on the battle data block.
void ArmyTask(uint32_t army);
// The task of one group of an army (ForEachArmyGroup's callback).
void GroupTask(int32_t group, void* data);

// Armies 0..41 whose entry's deadline has come: an entry that may extend
// moves its deadline on; else the army's groups release their units and
// the entry's state becomes 1 (unless it is 1 or 2).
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
// A pending release (flags bit 15) is cleared and, unless the army is
// out, withdrawn or excluded, its groups in play release their units.
void ReleaseFlaggedGroups(BattleDataBlock* block, int32_t army);
// Unless the group's army is excluded or the group is out or empty: up to
// 30 of its units give up their assignment (not when it holds only
// reserve soldiers), then the group is re-evaluated.
void ReleaseGroupUnits(BattleDataBlock* block, int32_t group);
// A held army's units outside its side's area give up their assignment;
// then the held army's group checks.
void CheckHeldArmyUnits(BattleDataBlock* block, int32_t army);

// An army with an officer standing in a base of the other side that
// armies may take lowers the base's strength by the battle constant's
// hundredths, the rest by chance.
void DamageEnemyBase(BattleDataBlock* block, int32_t army);
// The army meets, approaches or calls on the players (see the source).
void EngagePlayers(BattleDataBlock* block, int32_t army);
// The approach event of a player: an army event slot of kind 4, then
// event 1 for the player's army when its pending words differ. False when
// the slot was refused.
bool PostPlayerMeetEvent(BattleDataBlock* block, int32_t player, int32_t army);
// The encounter event of a player by the army's officer: a key army in
// battles of kind 6 and 7, a named officer above level 7, an officer the
// player's side flags, else the plain encounter. False when the slot was
// refused.
bool PostPlayerEncounterEvent(BattleDataBlock* block, int32_t player, int32_t army);
// An army whose last group is out or empty regroups another group with it
// every few seconds (see the source).
void ReinforceFromReserve(BattleDataBlock* block, int32_t army);
// Armies 0..41: while no retreat is set, an entry that may not advance
// gathers penalty until its retreat starts; else its penalty is
// recomputed.
void UpdateEntryTimer(BattleDataBlock* block, int32_t army);
// Armies of the regular list on a player's side keep their alert.
void CheckPlayerArmyAlert(BattleDataBlock* block, int32_t army);
void UpdateArmyAlert(BattleDataBlock* block, int32_t army);
// The nearest army of another side in play within 3,000 units of the
// army on the ground; 250 none.
int32_t FindArmyThreat(BattleDataBlock* block, int32_t army);
