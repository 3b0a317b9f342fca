#pragma once
// The edit units' preview models a 3D scene caches when it starts: the
// edit soldiers and horses the battle's sides use get an entry in the
// designers' model cache, and a newly cached one is posed (chara_posing.h:
// a soldier from its record and the body-shape data, a horse from its
// slider bytes).

#include <cstdint>

#include "game/app/chara_posing.h"

struct CountedIdTable;

// Nothing under game-mode flag 0x1000. Positions: soldiers (horses) 40 and
// 41, then each side's two soldier (horse) words of the battle data block.
// At each position a soldier 0..99 not yet cached in the soldier list and
// a horse 0..199 not yet cached in the horse list are added and posed.
// Under game-mode flag 0x200 the first of the 150 edit horses whose record
// is in use follows the same way.
void PreloadEditUnitModels(CountedIdTable* table);
