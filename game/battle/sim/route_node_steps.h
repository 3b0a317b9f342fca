#pragma once
// Route steps over the route-node tables: the next node on the cheapest
// way toward a goal node, the node-join test, the walk that looks for a
// closed link on the way, and the node state tests of a group's or a
// unit's AI record.
//
// The next-node rule reads the table rows themselves and, while the build
// is incomplete, first makes the goal's column ready (ResetRouteNodeColumn
// or ResetRouteNodeColumnB, route_table_build.h): callers run where the
// route build may run (the "ThreadUpdateAlgo" worker, or the stepping
// thread while that worker is idle).
//
// Node indices of 128 or more mean "none"; every query answers its none
// value for them and without a block.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/route_table_build.h"

struct GroupAiRecord;
struct UnitRuntimeRecord;

// Whether the group's current route node (128 or more: none, false) is in
// state 3 or 4.
bool IsTargetRouteNodeState3Or4(const GroupAiRecord* record);
// The same test on the route node byte of a unit runtime record.
bool IsUnitRouteNodeState3Or4(const UnitRuntimeRecord* record);

// Whether nodes a and b are joined: the same node, or the first of a's
// link slots naming b has both link bytes (open and kind) equal to 2.
// False with an index of 128 or more.
bool AreAreasLinked(int32_t a, int32_t b);

// Whether node m is near node n, the one node-near test of the battle AI
// (groups, armies, units and the node side masks): when both are nodes
// (0..127), m = n or one of m's link slots names n with both link bytes
// (open and kind) set; otherwise, or failing those, the route distance
// from m to n (GetRouteNodeTableEntry (m, n), indices of 128 or more
// reading node 0) is below 1500. Without a block only the identity test
// can pass.
bool IsNodeNear(const BattleDataBlock* data, const RouteBuildState* routes, int32_t n, int32_t m);
inline constexpr uint16_t kNodeNearRouteCost = 1500;

// The next node on the cheapest way from a to goal g in table A
// (`table` kRouteTableA: links whose open and kind bytes are both set) or
// table B (kRouteTableB: links whose open byte is set): a itself when
// a = g; g when a links to g directly; else the neighbour of a with the
// least cost from g below a's own (the first of equal costs), where a
// neighbour in state 3 or 4 standing on a cell whose node is in state 5
// is taken only when no other qualifies while game-mode flag 0x4000 is
// set; 128 when none. Unless `noBuild` is set, 128 as well while the
// build has not finished g's column.
int32_t NextAreaToward(BattleDataBlock* block, RouteBuildState* state, int32_t a, int32_t g, int32_t table,
                       bool noBuild);

// Whether the way from a to b (next nodes by NextAreaToward in `table`,
// at most 128 of them) passes a link whose open byte is 1 (a closed
// passage). False when a or b is 0, when they are equal and when the way
// ends without reaching b.
bool RouteCrossesOpenLink(BattleDataBlock* block, RouteBuildState* state, int32_t a, int32_t b, int32_t table);

// Whether the way from a to b (next nodes by NextAreaToward in table A for
// `mode` 0, table B for 1, at most 128 of them) is barred for side `side`:
// a next node of 128 (no way), a next node holding a base whose owner is a
// side in `side`'s hostility mask, or a closed passage (link open byte 1)
// into a node without a base. False when a or b is 0, or they are equal.
bool IsRouteBlocked(BattleDataBlock* block, RouteBuildState* state, int32_t side, int32_t a, int32_t b,
                    int32_t mode);

// Whether the way from a to b (next nodes by NextAreaToward in table A, at
// most 128 of them) passes a closed crossing (link open byte 1) into a node
// holding a base, whose map slot's base is held by a side in `side`'s
// hostility mask. False when a or b is 0, when they are equal, when the
// way ends (no next node, or no link slot toward it) and for a side without
// a hostility mask.
bool RouteEntersEnemyBase(BattleDataBlock* block, RouteBuildState* state, int32_t a, int32_t b, int32_t side);

// Where side `side` falls back to from node `node`: of the 24 retreat-node
// table entries that name a node, whose use byte for the side is 0 or 2
// and whose base (when the entry names one) is the side's and not closed,
// the one whose table-B cost between it and `node` is least (the table itself once
// the build is complete, else its copy); one reached over a barred way
// (IsRouteBlocked in table B) only when no other is reachable. Writes that
// node's reference point and the node; with none, `fallback` and `node`.
// False in that case.
bool ChooseRetreatNode(BattleDataBlock* block, RouteBuildState* state, int32_t side,
                       const hxgl::S_VECTOR4& fallback, int32_t node, hxgl::S_VECTOR4* outPoint,
                       int32_t* outNode);

// Where a group or mount stuck on a node of little room moves instead: of
// the areas 1..127 in a state below 6 whose counter byte (the area byte)
// is 24 or more, the one with the least table-A cost toward `from` (the
// lower index on ties), with its route-node position. The costs are read
// over the battle's route build (BattleSimServices::routeTableState).
// False when there is none or without a block.
bool FindCrowdedAreaNearest(int32_t from, int32_t* outArea, hxgl::S_VECTOR4* outPoint);
