#pragma once
// The battle begin step: run once when the battle starts (inside
// CBattleMain::OnBattleBegin) and again after a stage switch. It prepares
// the players, shows the start targets on the HUD and the mini-map, then
// either starts a fresh battle (base values, the AI's start) or rebuilds
// what a restored battle saved (units and their actors, defeated units
// taken out, the static message table, the AI tables), and finally lets
// the route tables' base control spread run.
//
// The resume record's copy into the battle records runs earlier, in the
// preparation (RestoreBattleFromResumeRecord, battle_resume.h); this step
// restores only what needs the actors and the stage the preparation did
// not have yet.
//
// Steps with owners not built yet are reached through the scene services
// (battle_scene_services.h) and the HUD services; absent ones are skipped.
// Runs on the thread that steps the scene.

#include <cstdint>

#include "game/battle/scene/battle_scene_services.h"

struct BattleDataBlock;

// The map record's missions whose kind is a start target.
inline constexpr int32_t kStartTargetArmy = 21;
inline constexpr int32_t kStartTargetBase = 22;
// Army `flags`: a shown target gets kArmyFlagShownTarget unless one of
// kArmyFlagsTargetShown is set already.
inline constexpr uint32_t kArmyFlagShownTarget = 0x400u;
inline constexpr uint32_t kArmyFlagsTargetShown = 0x400u | 0x800u | 0x1000u;
// SetupBaseValues looks for the stage object of bases from this level up.
inline constexpr int32_t kBaseLevelWithObject = 2;
// The static message table's saved rows.
inline constexpr int32_t kSavedMessageRows = 128;

void BeginBattleStep();

// Each running mission of `block`'s map record that is a start target:
// an army target (kind 21, army 0..249 on the field, IsArmyOnField) is
// marked on the HUD's target part and the mini-map; a base target (kind 22, base 0..19 inside the battle world)
// gets a HUD target point and the mini-map's target point. Nothing for a
// null block.
void ShowStartTargets(BattleDataBlock* block);

// Each base inside the battle world: from level 2 up it gets a stage object
// when the stage has none for it; its value words (strength and maximum)
// become its kind's strength base plus the kind's per-level step times its
// level. A base whose kind is outside 0..4, or without the kind rows,
// keeps its values.
void SetupBaseValues(BattleDataBlock* block);

// A restored battle's units: each brought back with its actor, the actor
// manager's restore steps, then each defeated unit taken out
// (RemoveUnitIfDefeated). Nothing while the program quits.
void RestoreUnitActors();

// The saved rows into the static message table: row n's four values into
// entries 4n..4n+3; an entry beyond the table's `count` writes entry 0
// instead. Nothing for an empty table or no rows.
void RestoreMessageTable(int32_t* entries, int32_t count, const SavedMessageRow* rows);
