#pragma once
// The opening deployment of a battle: which side owns each base (the
// kind-11 table and the share of bases side 0 gets), the armies of the
// order entries put on their sides and into the sides' lists, and the
// sides configured from their order rows (commander, parameters, lead
// army and the hostile-side mask).
//
// Runs inside the battle data preparation on background reader 0, before
// the battle's frames; the AI thread and the sort worker are idle then.
//
// In a game this runs after the battle files' load on what it fills (see
// battle_preparation.h for what it leaves unread).
//
// The garrison rolls (InitBaseGarrisons) and the garrison armies
// (DeployBaseGarrisons) run in the preparation with what their owners
// give through BattleSceneServices (the base kind table, the officers'
// dispositions) and the game-mode state's garrison level.
//
// Not built, for their owners, so they do not run: the bases' guard
// soldiers (the simulation's guard deployment: DeployBaseGarrisons takes
// none) and the bases' own defending armies (DeployGarrisonAtBase) whose
// group counts by level come with the base kind table. The bases' objects
// on the influence maps (RefreshBaseConnections) and the battle-wide task
// after SetupSides come through BattleSceneServices and wait there for the
// influence maps and the battle rules. The battle
// constants of the base share are the block's baseShareConstants, which
// the battle files' load does not fill yet (0).

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"

// The battle constants that decide side 0's share of bases, in thousandths:
// the side-1 weight in percent, the most bases side 0 may own in percent
// of all valid bases, the fewest bases side 0 owns (a count).
struct BaseShareConstants {
  int32_t sideOneWeight;
  int32_t mostPercent;
  int32_t fewest;
};

// How many of `validBases` bases side 0 gets from the two sides' troops.
uint32_t ComputeSideZeroBaseShare(uint32_t troops0, uint32_t troops1, uint32_t validBases,
                                  const BaseShareConstants& constants);

// The opening owners of the bases (see the source): kind-11 battles from
// the base set-up table (AssignKind11BaseOwners); other battles share the
// valid bases out by side 0's share, ordered by their distances in
// neighbour links from the two home bases (base_route_work.h), and a base
// not linked to its side's home base through bases of its owner changes
// side. Sets each side's home base.
void AssignInitialBaseOwners(BattleDataBlock* block, int32_t battleKind);
// Each valid base's `connected` byte anew (UpdateBaseConnection), both
// sides' turn flags cleared.
void RefreshBaseConnections(BattleDataBlock* block);

// Kind-11 battles: each valid base's owner from its base set-up entry (0
// or 1 kept, below -1 side 0, otherwise side 1); home bases (kind 1) with
// an owner of 0 or 1 become that side's home base, every other base gets
// bit 1 and kind 0.
void AssignKind11BaseOwners(BattleDataBlock* block);

// Order entry 1 made from order entry 0 (the second player's army).
void FillSecondPlayerEntry(BattleDataBlock* block);

// With two players and order entry 1 unused, FillSecondPlayerEntry first.
// Each order entry whose side is not -1 deploys army i on its side
// (clamped to 0..1) from the entry (DeployArmyAt: its groups on the field
// at the entry's place): the map record's army flags added (an army
// in play whose flagsB then holds bit 1 opens its slot in the simulation
// block, SetArmySlotEntry, not forced), armies 0..99 into the
// side's regular list (flagsB bit 0), 100..119 into the special list
// (bits 0x4002); level clamped to 0..9, targets none, the order words 0,
// entryFlag from the hold flag, its army task scheduled; a side-1 army
// not held whose master row is of class 16 becomes the map's marked army.
// Then the tasks of armies 222..241 and 182..221, and a side with a
// commander whose regular armies are all out gets its allArmiesOut bit.
void DeployArmies(BattleDataBlock* block);

// The base kind table's row: the strength base, then the guard size for
// side levels 0..4.
struct BaseKindRow {
  int16_t strengthBase;
  int16_t guardSize[5];
};
inline constexpr int32_t kBaseKinds = 5;
// Strength per level by base kind.
inline constexpr int32_t kBaseKindMultipliers[kBaseKinds] = {40, 100, 25, 75, 40};
// Percent of the rolled states 3, 4 and 5 by side disposition 0..3.
inline constexpr int32_t kDispositionPercents[4][3] = {{50, 25, 25}, {40, 30, 30}, {25, 50, 25}, {25, 25, 50}};

// What the garrison rolls read, gathered by the caller: the game-mode
// state's third level value, each side's disposition (0..3, -1 none), its
// troops and its set-up flag byte, whether strengths stay at the kinds'
// bases (game-mode flag 0x200 or a kind-12 battle), and the base kind
// table (kBaseKinds rows).
struct GarrisonRollInputs {
  int32_t levelValue = 0;
  int32_t disposition[2] = {-1, -1};
  uint32_t troops[2] = {0, 0};
  uint8_t setupFlag[2] = {0, 0};
  bool fixedStrengths = false;
  const BaseKindRow* kinds = nullptr;
};
// Each valid base's state, level and strength, rolled in index order with
// the shared generator (see the source for the rule). A base of a kind
// outside the table keeps its strengths.
void RollBaseGarrisons(BattleDataBlock* block, const GarrisonRollInputs& inputs);

// What InitBaseGarrisons reads from owners outside the battle data: the
// game-mode state's third level value, the flag byte of the disposition
// table row that an officer's personal value selects (-1 when the officer
// has no value; null: no officer has one) and the base kind table
// (kBaseKinds rows; null keeps the strengths).
struct GarrisonSources {
  int32_t levelValue = 0;
  int32_t (*dispositionFlags)(int32_t officer) = nullptr;
  const BaseKindRow* kinds = nullptr;
};
// Gathers RollBaseGarrisons' inputs and rolls, then adds both sides'
// set-up bonuses (ApplySideSetupBonuses, on the current block): each side's disposition
// from its lead army's officer (else the officer of its battle set-up
// side's first slot), 1 without an officer, value or flag bit; side 0 has
// no disposition and no troops when FindSideSlot(0) or FindSideSlot(1)
// holds; the troops; the side's set-up flag byte (its battle set-up side
// header's flag); fixed strengths with game-mode flag 0x200 or in kind-12
// battles.
void InitBaseGarrisons(BattleDataBlock* block, const GarrisonSources& sources);

// What DeployBaseGarrisons asks of the battle simulation: a side's level
// 0..4 (RollSideLevel), the garrison army of a side placed at a base
// (DeployGarrisonArmy at the base's own node), and guard soldiers of a
// kind deployed for an army at a base (DeployGuardUnits). The base kind
// table gives the guard sizes (kBaseKinds rows).
struct GarrisonDeployment {
  int32_t (*sideLevel)(int32_t side) = nullptr;
  void (*deployGarrisonArmy)(int32_t node, int32_t base, int32_t sideKey) = nullptr;
  void (*deployGuardUnits)(int32_t army, int32_t base, int32_t kind, float angle, int32_t count) = nullptr;
  const BaseKindRow* kinds = nullptr;
};
// Guard soldiers' kind and the armies of a base's garrisons and guard.
inline constexpr int32_t kGuardSoldierKind = 6;
inline constexpr int32_t kGuardArmyBase = 120;
// Unless resuming, and only in set-up battles below kind 12: each valid
// base with garrisons (baseFlags bit 0) gets both sides' garrison armies
// (their army tasks scheduled)
// and, unless game-mode flag 0x2, its guard: the guard size of its kind
// for its owner's side level (kind 11: the base set-up entry's guard count
// when 0..6), at most the base's room. Nothing without the side level and
// garrison operations; no guard without deployGuardUnits.
void DeployBaseGarrisons(BattleDataBlock* block, const GarrisonDeployment& deployment);

// Each side whose order row names a commander: the commander, home area,
// parameters and rating clamped, its lead army (key army 0) the side's
// first order entry (requestSetup.firstEntries, 250 none), key armies 1
// and 2 none, and the hostile-side mask
// from the row's two relates-to flags (bit s only when side s has a row),
// and the side's task scheduled.
void SetupSides(BattleDataBlock* block);

// Each valid base's strengths from `kinds` (kBaseKinds rows; untouched
// when null), then the bases by route node (the first of each base's node
// list): a node with its owner flag takes the common owner of its bases
// (2 when they differ), and each cell of its list gets the nearest of
// them in cell steps as the base of that node.
void AssignCellsToBases(BattleDataBlock* block, const BaseKindRow* kinds);
