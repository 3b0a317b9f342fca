#pragma once
// The army AI's queries: the small tests, searches and goal setters the
// army policy, order and state handlers decide with, over the army AI
// records of the simulation block, the battle data block and the
// route-node tables.
//
// Sections: tests, searches, setters and posts.
//
// All of them run on the "ThreadUpdateAlgo" worker. They only read, except
// the setters, `AnnounceBaseMarch` (which posts an army event) and the two
// that step the shared random generator (`BreakOffRoll`,
// `AnnounceBaseMarch`); the route readers may make a route-table column
// ready while the build is incomplete, as the route build itself would.
//
// Indices out of range read as none: an army of 250 or more as no record,
// a base of 20 or more as no base, a node of 128 or more as no node. Each
// query then answers its none value (false, 0, 20, 250 or null). Without
// a battle data block or a simulation block every query answers none.
//
// What the battle scene provides (the players, the route build state, the
// tuning parameters, the battle objects, the army event queue) comes
// through BattleAiServices (battle_ai_services.h).

#include <cstdint>

#include "engine/core/math/vector4.h"

struct ArmyAiRecord;
struct ArmyAiContext;
struct BaseAiRecord;
struct BattleSimBlock;

// Army AI record flag bits read or written here.
inline constexpr uint32_t kArmyAiNotTargetable = 0x100u | 0x200u | 0x8000000u;
inline constexpr uint32_t kArmyAiPolicyTargetSet = 0x40000u;
// The army event kind that announces a march on a base to the players.
inline constexpr int32_t kArmyEventBaseMarch = 3;

// ------------------------------------------------------------------ tests

// `other` is an active AI record that may be targeted and is hostile to
// `record`'s side.
bool CanTargetArmy(const ArmyAiRecord* other, const ArmyAiRecord& record);
// The order target army is none, inactive, not targetable or no longer
// hostile.
bool IsTargetLost(const ArmyAiRecord& record);
// `other` may be escorted by `record`'s army: active, not hostile, with a
// valid officer and a live escort record (army 100..139) that follows no
// other army and has not finished.
bool IsEscortable(const ArmyAiRecord* other, const ArmyAiRecord& record);
// The strength left to the army's current group: its leading unit's
// strength over its maximum while a unit leads it, else the group's
// strength value in thousandths. 0 for no army.
float ArmyStrengthRatio(const ArmyAiRecord& record);
// At least 0.6 of its strength and at least 2 groups in play (or all of
// its groups).
bool IsBackToStrength(const ArmyAiRecord& record);
// The two route nodes of the base that garrison army `army` (142..181)
// guards: its retreat node into `retreatNode` and the base's own node into
// `baseNode`, each 128 where the base has none; both 128 for any other
// army. It only reads, so the units' kind choice on the main thread asks
// it as well.
void GetBaseOfGarrisonArmy(int32_t army, int32_t* retreatNode, int32_t* baseNode);
// A garrison army (142..181) at its base's retreat node or the base's own
// node; or any army on the node of a base of its side that stands in the
// battle world and is not lost.
bool IsAtHoldingPoint(const ArmyAiRecord& record, int32_t node);
// Whether the army may leave its task: a regular computer army (below
// 100, no player's) with a valid officer, policy 1 or 2, an order that is
// not a fixed task, and not one of its side's five leader armies.
bool MayBreakOff(const ArmyAiRecord& record);
// Whether the army breaks off now to go for a player (see the source).
bool BreakOffRoll(const ArmyAiRecord& record);
// Army `army` is an ally near `record`: joined nodes, active and not
// hostile, within 2000, and its current group on the field (below 600)
// passing the group AI's engage test (CanGroupAiEngage).
bool IsAllyArmyNear(const ArmyAiRecord& record, int32_t army);
// `record`'s army may engage army `army`: `record` active and not that
// army, the two on joined nodes, that army a valid enemy (CanTargetArmy),
// within 2000, and its current group passing the group AI's engage test
// (CanGroupAiEngage).
bool CanEngageArmy(const ArmyAiRecord& record, int32_t army);
// A regular computer army with a valid officer whose side is hostile to
// no player's side, once the battle has run a minute.
bool IsPlayersFriend(const ArmyAiRecord& record);
// The base AI record names a node (1..127) and is owned by the army's
// side.
bool MayHoldBase(const BaseAiRecord* base, const ArmyAiRecord& record);
// The army is player 0's or player 1's.
bool IsPlayerArmyRecord(const ArmyAiRecord& record);
// On the state (policy) goal node and within 500 of the goal point.
bool ArrivedAtStateGoal(const ArmyAiRecord& record);
bool ArrivedAtPolicyGoal(const ArmyAiRecord& record);
// Nodes a and b (different, below 128) share a gate closed both ways
// whose map slot's base is owned by `side`.
bool IsGateOfSideOnLink(int32_t a, int32_t b, int32_t side);
// Node b is reached from node a (both non-zero) by following the next
// nodes over passable links within 128 steps.
bool IsNodeInReach(int32_t a, int32_t b);
// The end test of the march on a base (army state 3; see the source).
bool IsBaseApproachDone(const BaseAiRecord* base, const ArmyAiRecord& record);

// The army AI's route distance from node a to node b: entry b of node a's
// table A in the current battle (GetRouteNodeTableEntry: of the copy while
// a build runs; a node of 128 or more reads as node 0).
uint16_t ArmyRouteDistance(int32_t a, int32_t b);

// --------------------------------------------------------------- searches

// The base (0..19) standing in the battle world, owned by `side`, whose
// node is the least route distance from `node` (the first of equals); 20
// when none is reachable.
int32_t FindNearestOwnBase(int32_t node, int32_t side);
// A base on the way from `from` to `to` (see the source); 20 when none.
int32_t FindWaypointBase(int32_t from, int32_t to);
// The hostile side's leader army (active, on the field) nearest by route
// distance from the army's node; null when none is reachable.
ArmyAiRecord* FindNearestHostileLeader(const ArmyAiRecord& record);
// The army of side `side`'s army list inside base `base`'s area (the
// first listed), else the nearest to the base within the special reach
// on a node whose front value for the side is below 85; 250 when none.
int32_t FindEnemyArmyAtBase(int32_t base, int32_t side);
// The battle object of side `side`'s object list that stands in base
// `base`'s area (the first listed), else the nearest to the base among
// those that cover the base's cell on the vision map set's object layer
// and stand on a node whose front value for the side is below 85; 40 when
// none.
int32_t FindEnemyObjectAtBase(int32_t base, int32_t side);
// The first base owned by `side` met on the way from `from` to `to`; 20
// when the way reaches `to` first, leaves the links, or does not exist.
int32_t FindBaseOnRoute(int32_t from, int32_t to, int32_t side);
// The node of the base of `base`'s record when army `army` can get there:
// 0 without a route, and 0 for an enemy base with a map slot whose way
// passes a closed link.
int32_t GetBaseApproachNode(int32_t army, const BaseAiRecord* base);
// Where to stand when closing on `target`: its own position when its cell
// is free and of its node, else the centre of the first free cell of the
// 37 around it that touches no gate or wall node (true); with none, the
// target's position (false). `outNode` (when given) gets the node the
// point lies in (128 outside the grid). The free test reads the two cell
// sets of `work`.
bool FindApproachPoint(const BattleSimBlock& work, const ArmyAiRecord& target, hxgl::S_VECTOR4* outPoint,
                       int32_t* outNode);

// -------------------------------------------------------- setters and posts

// The policy with base `base` and no army, node or goal point (flag
// 0x40000 cleared).
void SetArmyPolicyAtBase(ArmyAiRecord* record, int32_t policy, int32_t base);
// The policy with goal `point` on `node` and no base or army; a special
// node (its special-slot byte 0..23) gives way to the nearest ordinary
// node by route and its reference point.
void SetArmyPolicyAtPoint(int32_t policy, int32_t node, ArmyAiRecord* record, const hxgl::S_VECTOR4& point);
// State 29 on battle object `object` (its position and the node there);
// nothing when the object is not in use.
void EnterAttackObject(ArmyAiRecord* record, int32_t object);
// The same on the order level: order 36.
void SetOrderAttackObject(ArmyAiRecord* record, int32_t object);
// After an order sends a friendly army toward a base: may tell the
// nearest allied player near it (see the source).
void AnnounceBaseMarch(const ArmyAiContext& context);
