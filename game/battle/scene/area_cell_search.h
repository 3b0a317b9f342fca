#pragma once
// The battle scene's area cell search: the cell of one area next to
// another nearest to two reference cells. The crossing rings of the unit
// and mount steps reach it through BattleSimServices::findAreaCellNear.
//
// Least form: it searches the area's route-node cell list over the
// simulation block's cell planes (FindRouteNodeCellNearPair), not yet the
// occupancy bitmap of the work area. Main thread.

#include <cstdint>

struct BattleSimBlock;

// The cell of `area` opening onto `fromArea` nearest to (x, z) and
// (x2, z2) by the sum of both axis distances: (x, z) itself at once when
// it is one, else the first of the nearest (true); with none, (x, z) and
// false. `strict` is the cell planes' strict test.
bool FindAreaCellNear(const BattleSimBlock& work, int32_t* outX, int32_t* outZ, int32_t area, int32_t fromArea,
                      int32_t x, int32_t z, int32_t x2, int32_t z2, bool strict);
