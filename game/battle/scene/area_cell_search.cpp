/*
 * Finds a cell of one area nearest to two points by passing the search to
 * FindRouteNodeCellNearPair, its flag before `strict` fixed at true.
 */
#include "game/battle/scene/area_cell_search.h"

#include "game/battle/sim/route_node_cells.h"

bool FindAreaCellNear(const BattleSimBlock& work, int32_t* outX, int32_t* outZ, int32_t area, int32_t fromArea,
                      int32_t x, int32_t z, int32_t x2, int32_t z2, bool strict) {
  return FindRouteNodeCellNearPair(work, outX, outZ, area, fromArea, x, z, x2, z2, true, strict);
}
