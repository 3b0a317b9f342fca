#pragma once
// Army deployment: an army record put into play from a deployment template
// (an order entry, or a template of the block's template tables) with its
// groups created from the free-group ring and its AI record set up; armies
// deployed again at a point, reinforcements from the army pool, and the
// bases' garrisons.
//
// Sections: templates, the army's set-up, deployment, reinforcements,
// garrisons.
//
// Threads: the thread that steps the battle frame (the battle's set-up,
// event commands, the battle step), outside the AI worker's step.
//
// The template's AI level is the army AI record's policy and its army
// kind the record's order. Reinforcements join their side's officer list
// (the regular list) once. Not built, for their owners: the garrison and
// defender lists a garrison and a base's defenders join (the side record
// holds neither, and the officer list is not theirs), the AI
// flags an officer's master flag byte and the simulation flag bytes of
// its kind give (neither table has a home yet), and the per-level tables
// that give a garrison's further slots their rows; the releases of armies
// and groups come through BattleSimServices.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/army_placement.h"

struct ArmyAiRecord;

// Game-mode flags (word A) deployment reads.
inline constexpr uint32_t kDeployModeResumed = 0x20000;
inline constexpr uint32_t kDeployModePlayerAi = 0x2;
// Army flag bits deployment reads and sets.
inline constexpr uint32_t kDeployArmyHeld = 0x1;
inline constexpr uint32_t kDeployArmyWithdrawn = 0x4;
inline constexpr uint32_t kDeployArmyRecalled = 0x10;
inline constexpr uint32_t kDeployArmyDisbanded = 0x20;
inline constexpr uint32_t kDeployArmyBGarrison = 0x4010;
inline constexpr uint32_t kDeployArmyBDefender = 0x4002;
inline constexpr uint32_t kDeployArmyBLeadingGroup = 0x2000;
// AI record flags deployment sets.
inline constexpr uint32_t kDeployAiPlayerDriven = 0x400;
// The army ranges deployment knows.
inline constexpr int32_t kFirstReinforcementArmy = 222;
inline constexpr int32_t kReinforcementArmies = 18;
inline constexpr int32_t kFirstBaseDefenderArmy = 120;
// A base's defending army is led by this officer, its groups of this row.
inline constexpr int32_t kDefenderOfficer = 933;
inline constexpr int32_t kDefenderGroupRow = 2117;
inline constexpr int32_t kBaseGatherPoints = 4;

// -------------------------------------------------------------- templates

// The used group slots of a template: up to six, ending at the first whose
// master row is -1.
int32_t CountTemplateGroups(const BattleOrderEntry& entry);
// Group slot `slot` (0..5) of a template.
TemplateGroupSlot GetTemplateGroup(const BattleOrderEntry& entry, int32_t slot);
// The kind a template gives: its kind word when 0 or 1, else 0.
int32_t GetTemplateKind(const BattleOrderEntry& entry);

// --------------------------------------------------------- the army's set-up

// The army record reset and set up for `side` from the template: officer
// (-1 none; none: its lead row's officer), lead master row, level words
// (kind 1: the side's; else the template's, out of range the side's),
// formation kind, AI level (0..9), held flag, place and heading. Nothing
// for an index out of range.
void SetupArmyFromTemplate(int32_t side, int32_t army, const BattleOrderEntry& entry, int32_t kind);
// The army's groups made from the template's used slots, each from the
// free-group ring (stopping when it is empty) and appended to the army's
// list, at the army's place, the first on route node `node` (128: the node
// under the place), the others on the first's; each with its cost word.
// With a leading group, one more group follows: slot n, one empty slot,
// no strength, flags 6 (leaderless, empty), and the army's second flag bit
// 13 set.
void CreateArmyGroups(int32_t node, int32_t army, const BattleOrderEntry& entry, bool withLeadingGroup);
// The army's groups (CreateArmyGroups without a leading group); the start
// value is not read.
void StartArmy(int32_t node, int32_t army, const BattleOrderEntry& entry, int32_t start);
// The army at its lead group (FinishArmySpawn) and its groups' AI records
// made anew.
void RefreshArmyGroups(int32_t army);
// The order record's AI level, army kind, targets and points into the AI
// record.
void ApplyArmyOrders(const BattleArmyOrderRecord& orders, ArmyAiRecord* ai);
// The army's AI record reset and set at the army's place, node and
// heading (active unless the army is held or withdrawn).
void ResetDeployedArmyAi(int32_t army);

// --------------------------------------------------------------- deployment

// Army `army` put into play for `side` from `entry`: at the template's
// place, or at `place` (x, z) when given. Unless the battle is resumed,
// its AI record is reset with the template's AI level (0..9); with
// game-mode flag 2 a player's army is driven at AI level 1. False for an
// army or side out of range. The special officer (the lead row linking
// to 2050) marks the army with flags 0x200 and 0x20200 and, for a computer
// army, its AI record with 0x200, 0x80 and 0x1000.
bool DeployArmyAt(int32_t army, int32_t side, const BattleOrderEntry& entry, int32_t start, const int32_t* place);
// Army `army` put into play for `side` from `entry` on route node `node`
// with `orders` applied. A withdrawn army is released first (unless
// disbanded). False, with nothing set up, when the free-group ring holds
// fewer groups than the template's used slots. A kind of 2 takes the
// template's.
bool DeployArmyFromTemplate(int32_t army, int32_t side, const BattleOrderEntry& entry,
                            const BattleArmyOrderRecord& orders, int32_t start, int32_t kind, int32_t node);
// A recall: the army (0..119, deployed from its order entry) released and
// deployed again held, at `point` or at its side's headquarters, AI level
// 1, and its side's value raised by 10..40. False when the free-group ring
// lacks the army's slots plus one or the army has no order entry.
bool RedeployArmyAt(int32_t army, const float point[4]);

// ----------------------------------------------------------- reinforcements

// The army pool made ready: the reinforcement armies 222..239 free.
void ResetArmyPool(BattleDataBlock* block);
// A reinforcement of kind `kind` for `side` at the point: an army from the
// pool (an empty pool first takes back one random reinforcement army, on
// the field or not)
// deployed with the kind's template and order record; the army, or 250
// (the army back in the pool when the deployment failed).
int32_t SpawnReinforcement(int32_t side, int32_t kind, float x, float y, float z, float w);

// ----------------------------------------------------------------- garrisons

// The garrison army of base `base` for side flag `sideFlag` (162 + base
// when set, else 142 + base) deployed from the garrison template at
// `point` (the base's place when null) on `node` (128 or more: the base's
// node). Nothing when the base is held by no side. The garrison joins no
// side list (its own list is not built).
void DeployBaseGarrison(int32_t node, int32_t base, int32_t sideFlag, const float point[4]);
// The base's defending army `army` released and built again, keeping one
// group.
void RedeployBaseGarrison(int32_t army, int32_t base);
// The base's defending army `army` built at the base's gather points (the
// first four points of its path), one group of row 2117 per valid point,
// then all but `keep` of them released (one kept, group `start` mod g,
// when start is 5 or less; from a random group otherwise). The army takes
// mode word 2 and joins no side list (its own list is not built).
void DeployGarrisonAtBase(int32_t keep, int32_t army, int32_t base, int32_t start);
