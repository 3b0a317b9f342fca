#pragma once
// The edit units' preview models a 3D scene caches when it starts: the
// edit soldiers and horses the battle's sides use get an entry in the
// designers' model cache; a newly cached horse is posed from its slider
// bytes, while soldiers keep the entry's reset pose (soldier posing is not
// built yet).

#include <cstdint>

struct CountedIdTable;

// The horse scale tables over edit horse `slot` (0..199): the cached pose
// block of the slot (the horse list's first block when it is not cached)
// is reset and each of the horse's six slider bytes 16..21 scales its
// bones by its table's row. Only kind 2 (horses) is posed. Without the
// slot's edit record (no table, a slot outside 0..199), and in the realm
// modes (game-mode flag 0x1000, whose horse records are not built yet), the
// block stays reset; a slider value outside 0..4 scales none of its bones.
void PoseCharaModelSimple(CountedIdTable* table, int32_t kind, int32_t slot);

// Nothing under game-mode flag 0x1000. Positions: soldiers (horses) 40 and
// 41, then each side's two soldier (horse) words of the battle data block.
// At each position a soldier 0..99 not yet cached in the soldier list is
// added and a horse 0..199 not yet cached in the horse list is added and
// posed. Under game-mode flag 0x200 the first of the 150 edit horses whose
// record is in use follows the same way.
void PreloadEditUnitModels(CountedIdTable* table);
