#pragma once
// Distances on the ground plane and the small range, relation and army
// scan tests that the army, group and unit AI ask many times a tick.
//
// Sections: distances, range tests, relations, army scans.
//
// Every distance is taken on x and z only: sqrt(dx * dx + dz * dz), the
// sum of squares rounded to a 32-bit float before the root (the battle
// data's PlanarDistance). A range test
// "within d" is distance <= d, and a distance that is not a number (a
// point with a NaN coordinate) counts as within. Records named by an index
// outside their table read as none.
//
// Threads: pure reads of the battle data block and the simulation block
// (the army scans append to the caller's list); called on the algorithm
// worker and on the main thread, never both at once on one record set.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/unit_runtime_record.h"

struct BattleArmyRecord;

// Engage radii: an army or group that is the other's engaged record is
// seen from farther.
inline constexpr float kEngageRadiusTargeted = 8000.0f;
inline constexpr float kEngageRadius = 6000.0f;
// A unit steered as a player's attachment loses its target beyond this.
inline constexpr float kTargetUnitFarDistance = 6000.0f;
inline constexpr float kArrivalDistance = 500.0f;
// The focus army's distance when no player's army is measured.
inline constexpr float kFocusDistanceNone = 128000.0f;

// Army AI flag bits that make an army untargetable.
inline constexpr uint32_t kArmyAiUntargetableFlags = 0x300u | 0x8000000u;
// Bit of the army battle record's second flag word: not targetable.
inline constexpr uint32_t kArmyNotTargetableB = 0x8u;

// ----------------------------------------------------------------- distances

// The difference of two headings, in [0, pi]: d = b - a, brought back by
// one turn when it lies above pi or at or below minus pi.
float AngleDifference(float a, float b);
float HorizontalDistance(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b);
// The same for a battle record's (x, y, z, w) position.
float HorizontalDistance(const float a[4], const float b[4]);
// The distance of two armies' battle record positions; infinity when
// either index names no army.
float ArmyDistance(int32_t a, int32_t b);
// From a unit runtime record to its target record; infinity without a
// target.
float DistanceToTarget(const UnitRuntimeRecord& unit);
// The distance between the battle's focus army (whose voice plays) and a
// player's army: `which` 0 or 1 that player's (128000 for a player not
// taking part), 2 or more the nearest player's. 128000, with *outValid
// false, when the focus army is none, has no side, is out of play (first
// flag bits 0..2) or has first flag bit 4; else *outValid is true.
// `outValid` may be null.
float DistanceFromFocusArmyToPlayer(int32_t which, bool* outValid);

// --------------------------------------------------------------- range tests

bool IsWithinGroundRange(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b, float d);
// Within 8000 when `b` is engaged with `a` itself, else within 6000.
bool IsWithinEngageRadius(const ArmyAiRecord& a, const ArmyAiRecord& b);
bool IsWithinEngageRadius(const GroupAiRecord& a, const GroupAiRecord& b);
// `r` stands in route node `node` and `point` is within `d` of it.
bool IsWithinRangeOfAiRecord(const ArmyAiRecord& r, const hxgl::S_VECTOR4& point, int32_t node, float d);
// For a unit attached to a player (controller 2): no target unit, or the
// target at least 6000 away (a distance that is not a number is near).
// False for every other controller.
bool IsTargetUnitFarAway(const UnitRuntimeRecord& unit);
// The army stands in its move goal's node and the move goal is within 500.
bool HasArrivedAtDestination(const ArmyAiRecord& record);

// ----------------------------------------------------------------- relations

// Bit (side of b's army) of the relation mask of a's army's side; false
// when a's army has no side record or b's side is not a bit of the mask.
bool SideSeesArmy(const ArmyAiRecord& a, const ArmyAiRecord& b);
// False with any of the AI flags 0x100, 0x200, 0x8000000, or with bit 3 of
// the army battle record's second flag word.
bool IsArmyAiTargetable(const ArmyAiRecord& record);
// False without `a` or for an inactive `a`; else not SideSeesArmy (b, a).
bool IsHiddenFrom(const ArmyAiRecord* a, const ArmyAiRecord& b);
// True when q's state target army is none, its AI record inactive, or q's
// side holds it in its relation mask.
bool IsTargetInRelation(const ArmyAiRecord& q);

// ---------------------------------------------------------------- army scans

// A caller's list of army indices.
struct ArmyIndexList {
  int32_t* entries;
  int32_t count;
  int32_t capacity;
};

struct ArmyRadiusQuery {
  float x;
  float z;
  float radius;
  ArmyIndexList list;
};
// Armies out of play (first flag bits 0..2) or retreating (bit 3) are
// skipped; the army's index is appended when its position is within the
// radius of the point and the list has room.
void CollectArmiesInRadius(const BattleArmyRecord& army, ArmyRadiusQuery* query);

struct NearestArmyQuery {
  float x;
  float z;
  int32_t excluded;
  int32_t best;  // 250 none
  float bestDistance;
};
// Skips the excluded army and retreating armies; a strictly closer army
// becomes the best.
void FindNearestArmy(const BattleArmyRecord& army, NearestArmyQuery* query);

struct ArmyNodeQuery {
  int32_t node;
  ArmyIndexList list;
};
// Appends the army when its current group (group 0 when the list position
// is at or past the count) stands in the query's node and the list has
// room.
void CollectArmiesInRouteNode(const BattleArmyRecord& army, ArmyNodeQuery* query);

// The active group AI record nearest `point` on the x/z plane whose army
// stands on a side (0 or 1) other than `ownSide`, and on side `sideFilter`
// when that is 0 or 1; the first in index order on ties. 600 when none or
// outside a battle.
int32_t FindGroupNear(const hxgl::S_VECTOR4& point, int32_t ownSide, int32_t sideFilter);

struct ArmyNodeFlagQuery {
  int32_t node;
  int32_t mode;  // 1 inverts the test
  uint8_t found;
};
// found = 1 when the army is not held back (first flag bit 1 clear) and
// its current group stands in the node (mode 1: when that does not hold);
// never cleared here.
void FlagArmyInRouteNode(const BattleArmyRecord& army, ArmyNodeFlagQuery* query);
