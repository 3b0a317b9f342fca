#pragma once
// Battle-table questions of the unit status modules by actor index, and
// the part ids of a generic soldier.

#include <cstdint>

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
