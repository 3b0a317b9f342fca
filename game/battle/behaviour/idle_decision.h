#pragma once
// The idle unit's decision (the transition of kind 0) and the threat
// re-check that it and several other transitions ask first: a unit guards
// when the unit it fights starts an attack toward it, dodges when the
// rival it watches does, and a player's companion unit starts its support
// kinds when the player's cooldown allows.
//
// Sections: the decisions, the threat rolls, the player relation, the
// group distance, shared reads of the decisions.
//
// Every roll takes the shared generator in the order the rules give, so a
// decision replays from a seed. Nothing here reports an error: a decision
// returns a kind (137 where nothing has to change), a test a boolean, and
// an index outside its table reads as none.
//
// Threads: the thread that steps the battle frame, inside the simulation
// phase, one unit at a time.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/behaviour/target_services.h"
#include "game/battle/sim/battle_distances.h"

struct UnitRuntimeRecord;
struct UnitCategoryTable;
struct BattleUnitRecord;

// Flag bit of UnitRuntimeRecord::flags: a companion unit may start its
// support once the player's cooldown has run out.
inline constexpr uint32_t kUnitSupportReady = 1u << 31;
// The players' armies (player 0, player 1).
inline constexpr int32_t kPlayerArmyFirst = 140;
inline constexpr int32_t kPlayerArmySecond = 141;

// ------------------------------------------------------------- the decisions

// The transition of kind 0, first rule that applies: an active unit with
// second flag bit 9 and role 3 stay (0); a unit not steered by the
// computer stands by (135); the threat re-check's kind; a live target 71;
// a target point 126; role 13 28; away from its group 24; a shooter row
// (type code 189) 70; role 26 with one chance in 100 69; else 0.
int32_t DecideIdleKind(UnitRuntimeRecord* const* range);

// 137 under game-mode flag 2 or for an active guard unit; with a live
// target whose actor starts an attack toward the unit (action event 21,
// with event 20 or the target facing the unit within pi/2) the guard roll
// (83, or 107 when the unit's actor holds event 15; 76 against a player
// whose weapon the unit does not fear, when the player's actor holds
// event 52); a target bound to an actor then ends the check (137). Last,
// by role: 25 and 26 their support checks, any other the rival check.
int32_t ReconsiderUnitKind(UnitRuntimeRecord* const* range);

// ------------------------------------------------------------ the threat rolls

// The watched rival's attack: 29 (dodge) when the rival is hostile to the
// unit's side, attacks (event 21) within 500 in height and facing the unit
// (or with event 20), the reaction roll hits and the rival is within
// 1000; else 137.
int32_t CheckRivalThreat(UnitRuntimeRecord* const* range);
// The support kinds of a companion unit of player 0's or 1's army: role
// 25 62 or 63, role 26 68 or 67 by the player's strength; 137 while the
// cooldown runs, without the ready bit, or when no roll hits (which
// restarts the cooldown).
int32_t CheckPlayerSupportRole25(UnitRuntimeRecord* const* range);
int32_t CheckPlayerSupportRole26(UnitRuntimeRecord* const* range);

// The reaction value of AI level `level` in officer category `category`:
// byte 3 of the category's reaction rows of band level / 5 (at most 3) and
// the next band, mixed by (level mod 5) / 5 and truncated. 0 for a
// category outside 0..49.
int32_t GetReactionThreshold(int32_t level, int32_t category, const UnitCategoryTable& table);

// ----------------------------------------------------------- the player relation

// The unit's weapon-affinity class 0..2, -1 without one (or without a
// record). While the battle shares player 0's affinity, a unit with a
// class takes player 0's weapon class instead.
int32_t GetUnitAffinityClass(const BattleUnitRecord* unit);
// How player `player`'s weapon class m meets unit class k (the table 1 0 2
// / 2 1 0 / 0 2 1, rows by m): 2 favours the unit. 1 while game-mode flag
// 0x10000000 (player 0) or 0x20000000 (player 1) is set, and 1 for a
// player other than 0 and 1 or a class outside 0..2.
int32_t GetSideRelationValue(int32_t player, int32_t unitClass);
// The player (0 or 1) whose unit is `unit`; -1 for none.
int32_t FindPlayerOfUnit(int32_t unit);

// ------------------------------------------------------------ the group distance

// True when the unit is too far from its group: near the group's own
// position (500; 1000 for the companion roles 25 and 26) in the group's
// area, for an active unit with second flag bit 0, or within 1000 of the
// group's goal in the goal's area or an area linked to it, is near. A
// unit without a group is never away.
bool IsUnitAwayFromGroup(UnitRuntimeRecord* const* range);

// ------------------------------------------------ shared reads of the decisions

// Whether the actor of unit `unit` holds action event `event`; false
// without an actor.
bool UnitActorHolds(int32_t unit, int32_t event);
bool IsUnitActorBound(const UnitRuntimeRecord* record);
// a - b wrapped into [-pi, pi] (its size is the distances'
// AngleDifference).
float SignedAngleDifference(float a, float b);
// The officer of the unit's master row has an id below 100 (a generic
// officer); false without a row.
bool IsLowOfficerUnit(const UnitRuntimeRecord* record);
// The army index of the unit's group's army AI record; 250 without one.
int32_t GetUnitArmyIndex(const UnitRuntimeRecord* record);
// The unit's officer-category engage range (never below 600).
float GetUnitEngageRange(const UnitRuntimeRecord* record);
