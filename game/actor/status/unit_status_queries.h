#pragma once
// Battle-table questions of the unit status modules by actor index, and
// the part ids of a generic soldier.

#include <cstdint>

#include "engine/core/math/vector4.h"

// The army code that picks a generic soldier's parts: for event actors
// 300..449 their entry's code (0 without one), for units 0..149 the look
// code of the unit's army; 0 for other indexes.
int32_t GetUnitArmyCode(int32_t index);

// The model id of part `part` of a generic soldier of character `chara`
// dressed by army code `code`: the soldier part row is the character's
// class (GetCharaClassFromFlags) plus (code mod 12) x 6, the same cell of
// the actor resource set's random parts table the random soldier infos
// load from. Part 0 (body) is the cell's second number + 318, part 1
// (head) its first number + 143, each only for a number 0..79. -1 for
// any other part, an empty or out-of-range number, a negative code or
// without the resource set.
int32_t GetSoldierPartId(int32_t code, int32_t part, int32_t chara);

// ------------------------------------------------------ weapons of a unit
// The character record's weapon id (0..4943) and weapon type id (0..124);
// -1 for a value outside, no record or another character.
int32_t GetCharaWeaponId(int32_t chara);
int32_t GetCharaWeaponTypeId(int32_t chara);
// The weapon of the weapon slot the action module of actor `index` fights
// with: the character record's weapon entry of that slot (1..4; entries
// 0..466) through the game data's weapon entry table. -1 without an
// actor, for another slot or an empty entry.
int32_t GetSlotWeaponId(int32_t chara, int32_t index);
// The weapon list entry of player slot 0 or 1's equipment in weapon slot
// `weaponSlot` (0 or 1; -1: the slot the player fights with); -1 without
// a player, an equipment record or a weapon there.
int32_t GetPlayerEquippedWeapon(int32_t playerSlot, int32_t weaponSlot);

// ------------------------------------------------------- unit resources
// Unit record 0..249's officer id (-1 for none or no such unit) with the
// costume its resources are loaded in: the available costume of the
// officer's row when that row's costume byte is 0..99, else the unit
// record's own costume word. `costume` is written only with an officer.
int32_t GetUnitOfficerCostume(int32_t unit, int32_t* costume);

// ---------------------------------------------------------- battle AI
// Whether a shot from `from` can reach `to`: identical points can; points
// nearer than 500 or farther than 8,000 cannot; otherwise the shot's path
// must cross the battle grid (WalkBattleGrid) and meet no stage wall.
bool CanShootBetween(const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to);

// ----------------------------------------------------------- ground snap
// The stage's ground under a point searched downwards (its normal and
// source kind are filled too), as ActorServices::groundHeightAt answers.
using GroundHeightSource = float (*)(const hxgl::S_VECTOR4* point, hxgl::S_VECTOR4* normal, int32_t* kind);
// Ground probed from 100 above `position`: when ground - y <= limit, true
// with |ground - y| in `distance` and `snapped` on the ground; otherwise
// false, nothing written.
bool SnapToGroundBelow(GroundHeightSource source, const hxgl::S_VECTOR4& position, float limit, float* distance,
                       hxgl::S_VECTOR4* snapped);
// Ground probed from 1,100 above: always writes y - ground and the snapped
// point, and answers whether |y - ground| - limit <= 1.
bool SnapToGroundNear(GroundHeightSource source, const hxgl::S_VECTOR4& position, float limit, float* distance,
                      hxgl::S_VECTOR4* snapped);
// Both answer false, writing nothing, without a source or outputs, for a
// position with a NaN coordinate, or when the source answers NaN.
