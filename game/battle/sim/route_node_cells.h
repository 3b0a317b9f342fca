#pragma once
// Cell searches over a route node's grid cells and the simulation block's
// two cell planes: whether a cell is free for a node, whether a cell of
// one node serves as the crossing into another toward a cell, the split
// cell next to a cell that opens onto a neighbour node, the cell of a
// node nearest to a reference cell that opens onto a given link, and the
// point an actor walks to to leave its node.
//
// A cell is (x, z), each 0..127; grid cell bytes 0 and 1 are its part and
// main nodes, bytes 2 and 3 (`baseBytes`) the link masks of those parts
// (bit k: the part opens onto link slot k of its node), byte 4 (`kind`)
// its shape. Plane 0 of the work area (`cellSets[0]`) marks blocked cells,
// plane 1 a second set of cells not to be used; bit z * 128 + x each.
//
// They only read. Indices of 128 or more read as cell 0 where a cell is
// read; nodes of 128 or more read as node 0 where a node record is read.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct BattleSimBlock;

// What the cell-list search hands on to each candidate cell: the work
// area, the node whose cells are searched, the neighbour it must open
// onto, the node's link slot toward it (8 none) and the two flags the
// crossing test takes.
struct RouteNodeCellSearch {
  const BattleSimBlock* work;
  int32_t node;
  int32_t neighbour;
  int32_t slot;
  bool accept;
  bool strict;
};

// Whether cell (x, z) may take a mover of node `area`: with `strict`, a
// shape-5 cell whose part is the node holds at once and a cut cell (shape
// 1..4) whose main node is the node fails; then a cell marked in either
// plane fails; finally the cell holds when either of its nodes is the
// node.
bool IsCellFreeForNode(int32_t x, int32_t z, const BattleSimBlock& work, int32_t area, bool strict);

// Whether cell (x, z) of node c serves as a crossing into node f toward
// cell (x2, z2): a cut cell must face (x2, z2) with c's half; c's link to
// f must exist and c must be one of the cell's nodes; a cell that is a
// crossing of that link holds when it is free for c; otherwise f's link
// back to c must exist, and with `accept` set the test holds when cell
// (x2, z2) is no crossing of that link. Failing there, (x, z) is written
// to the out cell (when both pointers are given) as a fallback.
bool TestNeighbourCell(int32_t x, int32_t z, const BattleSimBlock& work, int32_t c, int32_t x2, int32_t z2, int32_t f,
                       bool accept, bool strict, int32_t* outX, int32_t* outZ);

// The cell of node `neighbour` at or next to cell (x, z) of node `node`:
// (x, z) itself when it is a cut cell one of whose nodes is the neighbour;
// else the first of its four edge neighbours (z - 1, x - 1, x + 1, z + 1)
// that TestNeighbourCell passes, else the first fallback cell that test
// reported (true). With none, (x, z) and false.
bool FindSplitCellAround(const BattleSimBlock& work, int32_t x, int32_t z, int32_t* outX, int32_t* outZ, int32_t node,
                         int32_t neighbour, bool accept, bool strict);

// Whether cell (x, z) of the searched node opens onto the search's link
// slot, is free for the node and has a crossing cell around it
// (FindSplitCellAround).
bool IsRouteNodeCellUsable(int32_t x, int32_t z, const RouteNodeCellSearch& search);

// The usable cell of node `node`'s cell list (for its first link to
// `neighbour`) nearest to (refX, refZ) by the sum of the axis distances:
// the reference cell itself at once when usable, else the first of the
// nearest (true); with none, the reference cell and false.
bool FindRouteNodeCellNear(const BattleSimBlock& work, int32_t* outX, int32_t* outZ, int32_t node, int32_t neighbour,
                           int32_t refX, int32_t refZ, bool accept, bool strict);

// FindRouteNodeCellNear with two reference cells (x, z) and (x2, z2): the
// distance is the sum of both cells' axis distances; (x, z) itself is
// taken at once when usable; with none, (x, z) and false.
bool FindRouteNodeCellNearPair(const BattleSimBlock& work, int32_t* outX, int32_t* outZ, int32_t node,
                               int32_t neighbour, int32_t x, int32_t z, int32_t x2, int32_t z2, bool accept,
                               bool strict);

// Where an actor leaving its route node heads for: `position` itself,
// unless it lies inside the battle world on a node 1..127 (the node under
// it as the unit step finds it) whose crowd counter is below 24. Then the
// centre of the cell of the neighbour behind the node's first link slot
// (a slot byte of 128 or more reads node 0) that opens onto the node
// nearest to both nodes' cells (the area cell search, strict first, then
// not), when one is found. Without a battle, `position`.
void GetRouteExitPosition(const hxgl::S_VECTOR4& position, hxgl::S_VECTOR4* out);
// A node whose crowd counter reaches this is not walked out of.
inline constexpr uint8_t kRouteExitCrowdLimit = 24;

// The spiral of grid cell offsets (dx, dz) the near-cell searches walk,
// nearest rings first.
inline constexpr int32_t kGridCellSpiralLength = 37;
extern const int8_t kGridCellSpiral[kGridCellSpiralLength][2];

// A cell free for node `node` (IsCellFreeForNode, strict) around the cell
// of the node's reference point: the spiral is probed from `start` with
// growing steps (start, start + 1, start + 3, start + 6, ... mod 37), so
// that callers passing their own index spread out (some offsets are never
// probed); the reference cell itself when none is free (false). False,
// cell (0, 0), for a node of 128 or more or without a battle.
bool FindCellOfAreaNear(const BattleSimBlock& work, int32_t* outX, int32_t* outZ, int32_t node, int32_t start);
// The centre (x * 1000 + 500, 0, z * 1000 + 500, 1) of the cell
// FindCellOfAreaNear gives. False, `out` at the origin, for a node of 128
// or more or without a battle.
bool GetAreaCellCentre(const BattleSimBlock& work, int32_t node, int32_t start, hxgl::S_VECTOR4* out);

// Whether route node `area` is a closed area (state 5); false for an index
// outside the nodes.
bool IsAreaClosed(int32_t area);

// A cell of area `area` (or of an area joined both ways to it,
// AreAreasLinked) near grid cell (x, z): a closed area (state 5) holding
// (x, z) answers that cell at once. Unless `strict` is set and the area is
// unusable (barrier byte 3), the 37 spiral offsets are probed around
// (x, z): the cell's main area, else its part area, must be the area
// (strict) or joined to it; the cell must be unmarked in both planes of
// the work area and, unless the area itself is closed, must not lie in a
// closed area. The first such cell and its area (true); with none, the
// input cell and area (false). False for an area of 128 or more.
bool FindAreaCellSpiral(const BattleSimBlock& work, int32_t* outX, int32_t* outZ, int32_t* outArea, int32_t x,
                        int32_t z, int32_t area, bool strict);
