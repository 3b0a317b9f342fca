#pragma once
// The battle's set-up from the scene request, on the loaded battle data:
// the stage's areas given to the grid cells and the bases. Run by the
// battle data preparation right after the battle's files load, before the
// route nodes take their cells.
//
// An area entry names an area code (128 and above: unused) and the base
// that owns the area (20 none); a grid cell names two area codes (its two
// route node bytes) and the area entry it lies in (24 none); a base names
// its area entry (24 none).
//
// Not built: the rest of the set-up from the scene request (the main and
// forward bases, the bases' guard states, the request officers' entry
// numbers and placement, the side shares, the map picture, the battle
// purposes, the side's first entries and the officer row bits). The
// records they fill (the per-base set-up roles and start sides, the entry
// placement data and map-slot choices, the share records, the map record's
// picture, purposes and officer bit sets) and the battle parameter table
// they read are not part of this program's battle data yet.

#include "game/battle/mode/battle_data_block.h"

// For each area entry i whose code c is below 128, every grid cell whose
// first or second area code is c takes area entry i (a later entry wins a
// cell that matches two). Nothing without a block.
void AssignAreaCells(BattleDataBlock* block);
// Each base in the battle world whose area entry a is below 24: when
// entry a is unused or owned already, the base's area entry becomes 24;
// otherwise the base owns entry a (the first base in index order wins an
// area). Bases outside the world keep theirs. Nothing without a block.
void ClaimAreaBases(BattleDataBlock* block);
