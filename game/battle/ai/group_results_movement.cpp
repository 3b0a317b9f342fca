/*
 * Picks one source of movement per group and step, in falling priority: the leading unit, the
 * stage surface, recovery from an unusable node, then the once-a-second scatter, spawn spot or
 * march. ComputeGroupStep only proposes a point, node and heading; SetGroupPlacement and
 * PlaceGroupAt write them to the group record. The surface binding closes a loop across steps:
 * UpdateGroupSurface runs last and stores the group's offset from the surface's anchor, and the
 * next RideSurface adds that offset to the anchor's new place. Jumps go through ResetGroupAiStep,
 * so that a step planned from the old place is not marched afterwards.
 */
#include "game/battle/ai/group_results_movement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/core/shared_random.h"
#include "game/battle/ai/army_services.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/ai/group_ai.h"
#include "game/battle/ai/group_results_contact.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/battle_world_bounds.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/script/battle_table_readers.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/army_group_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/data/state/character_record.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kQuarterTurn = kPi / 2.0f;
constexpr uint32_t kArmyAiStationaryFlag = 0x1000u;
// kGroupAiAtSpawnSpot is left out on purpose of the reset: a pending spawn spot placement outlives
// a step reset and is taken at a later contact step.
constexpr uint32_t kStepResetFlags = kGroupAiMoving | kGroupAiHeadingForCell | kGroupAiNoPlacement;
// Route nodes run to 127; 128 (kBattleNoRouteNode) means none, so "node > kLastRouteNode" also
// catches a failed lookup.
constexpr int32_t kLastRouteNode = 127;
constexpr int32_t kKindKeepsHeadingA = 193;
constexpr int32_t kKindKeepsHeadingB = 194;
constexpr uint8_t kCellKindSurfaceSplit = 5;
constexpr int32_t kTicksPerSecond = 60;
constexpr float kScatterRadius = 3000.0f;
constexpr float kStrayRadius = 2000.0f;
// Bounds both the time and the number of draws from the shared generator when little or nothing of
// the node lies within the radius.
constexpr int32_t kRandomPointTries = 10;
// Stage surfaces move groups only while the game mode keeps them.
constexpr uint32_t kGameModeStageSurfaces = 0x4000u;
constexpr int32_t kSurfaceKindFixed = 2;
constexpr uint8_t kMostSurfaceMisses = 30;
// A ride that carries the group farther than this from its AI position
// jumps: the AI step starts again from there.
constexpr float kRideJump = 250.0f;
// One stage's surface 8 never carries the group standing on its node 15.
constexpr int32_t kBattleWithoutRide = 26;
constexpr int32_t kNodeWithoutRide = 15;
constexpr int32_t kSurfaceWithoutRide = 8;

// Brings an angle into (-pi, pi]. fmod leaves it within one full turn of 0, so a single correction
// is enough: 270 degrees becomes -90, and -180 becomes 180. A value that is not finite comes back
// unchanged.
float WrapHeading(float angle) {
  if (!std::isfinite(angle)) return angle;
  angle = std::fmod(angle, kTwoPi);
  if (angle > kPi) angle -= kTwoPi;
  if (angle <= -kPi) angle += kTwoPi;
  return angle;
}

hxgl::S_VECTOR4 PointOf(const float position[4]) {
  return hxgl::S_VECTOR4{position[0], position[1], position[2], position[3]};
}

// The two areas of the grid cell under `point`: the main one and, inside a
// split cell's first part, the part's own (128 otherwise).
void CellAreasOf(const hxgl::S_VECTOR4& point, int32_t* main, int32_t* part) {
  *main = *part = kBattleNoRouteNode;
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr) return;
  const BattleGridCell& cell = block->grid[GridCellNumberAt(point)];
  // The part is reported only when the cell really has two different areas and the point tests
  // into the first; otherwise it stays 128, which equals no real node in the callers' comparisons.
  const uint8_t in = TestGridCellAt(point, cell);
  *main = cell.routeNodes[1];
  if (cell.routeNodes[0] != cell.routeNodes[1] && in == cell.routeNodes[0]) *part = cell.routeNodes[0];
}

}  // namespace

bool IsGroupLedByUnit(int32_t group) {
  const BattleGroupRecord* record = GetGroupRecord(group);
  return record != nullptr && (record->occupiedMask & record->boundMask & 0x1u) != 0;
}

void ApplyGroupMovement(int32_t group, uint8_t contact, int32_t ticksPerFrame) {
  GroupAiRecord* ai = GetGroupAiRecord(group);
  const BattleGroupRecord* record = GetGroupRecord(group);
  const BattleSimBlock* block = GetBattleSimBlock();
  if (!IsGroupAiActive(ai) || record == nullptr || block == nullptr) return;
  const uint32_t flags = ai->army != nullptr ? ai->army->flags : 0u;
  const bool led = IsGroupLedByUnit(group);
  // A stationary army's group neither marches nor recovers from its node, but it still takes its
  // leader's place and then its surface's. The ride comes second, so where both apply its
  // placement is the one that stays.
  if ((flags & kArmyAiStationaryFlag) != 0) {
    if (led) FollowLeaderUnit(group);
    if (ai->surface != kGroupAiNoSurface) RideSurface(group, ai->surface, ticksPerFrame);
  } else if (led) {
    FollowLeaderUnit(group);
  } else if (ai->surface != kGroupAiNoSurface) {
    RideSurface(group, ai->surface, ticksPerFrame);
  } else if (!IsRouteNodeUsable(record->node)) {
    // Not tied to the contact step: the group is moved off in the same step in which its node is
    // found unusable.
    RecoverFromUnusableNode(group);
  } else if (IsGroupContactStep(block->tick, group, ticksPerFrame)) {
    // With both flags set the scatter goes first; the spawn spot flag stays set for a later
    // contact step.
    if ((ai->flags & kGroupAiNoPlacement) != 0) {
      ScatterInNode(group);
    } else if ((ai->flags & kGroupAiAtSpawnSpot) != 0) {
      MoveToSpawnSpot(group);
    } else {
      AdvanceGroup(contact, group);
    }
  }
  // Must follow the movement, since it measures from the position just written. Run earlier, it
  // would store an offset that the march or ride then makes stale.
  UpdateGroupSurface(group);
}

uint8_t GetSurfaceAnchor(hxgl::S_VECTOR4* point, int32_t* word, int32_t* area, int32_t surface) {
  *point = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  *word = 0;
  *area = kBattleNoRouteNode;
  // The outputs already hold their "none" values here, so a caller may ignore the return value and
  // test the area for 128 instead, as RideSurface does.
  const BattleSimServices& services = GetBattleSimServices();
  const BattleDataBlock* block = GetBattleDataBlock();
  hxgl::S_VECTOR4 anchor{};
  if (block == nullptr || !TestGameModeFlags(kGameModeStageSurfaces, 0) || !services.surfaceAnchor(surface, &anchor)) {
    return 0;
  }
  anchor.x = std::clamp(anchor.x, 0.0f, kBattleRecordWorldExtent);
  anchor.y = std::clamp(anchor.y, 0.0f, kBattleRecordWorldExtent);
  anchor.z = std::clamp(anchor.z, 0.0f, kBattleRecordWorldExtent);
  const BattleGridCell& cell = block->grid[GridCellNumberAt(anchor)];
  int32_t node = cell.routeNodes[1];
  // Node 0 counts as no area here, like 128, so the cell's other entry is used in both cases.
  if (node == 0 || node >= kBattleNoRouteNode) node = cell.routeNodes[0];
  *point = anchor;
  *word = services.surfaceWord(surface);
  *area = node;
  return 1;
}

void RideSurface(int32_t group, int32_t surface, int32_t ticksPerFrame) {
  GroupAiRecord* ai = GetGroupAiRecord(group);
  const BattleSimBlock* block = GetBattleSimBlock();
  if (ai == nullptr || block == nullptr || GetGroupRecord(group) == nullptr) return;
  const BattleSimServices& services = GetBattleSimServices();
  // A surface that moves takes a march step of its own once a second when
  // the step lands where the group may stand.
  const uint32_t phase = block->tick % 60u;
  // A two-tick step sees only every second tick, so the neighbouring tick counts as well: group 7
  // is due at phase 7 or 6, group 6 at phase 6 or 7. 60 is even, so the pairs also hold for groups
  // of 60 and above.
  const bool due = phase == static_cast<uint32_t>(group % 60) ||
                   (ticksPerFrame == 2 && phase == static_cast<uint32_t>((group ^ 1) % 60));
  if (services.surfaceKind(surface) != kSurfaceKindFixed && due) {
    hxgl::S_VECTOR4 point{};
    int32_t node = kBattleNoRouteNode;
    float heading = 0.0f;
    // Contact is passed as 0, so a group marching on a surface is not slowed by a fight.
    if (ComputeGroupStep(group, 0, &point, &node, &heading)) {
      const bool onSurfaceGround = node < kBattleNoRouteNode && IsRouteNodeState5(node);
      const int32_t under = services.surfaceUnder(point);
      const int32_t object = services.surfaceObject(surface);
      const bool sameObject = object >= 0 && under != kGroupAiNoSurface && services.surfaceObject(under) == object;
      // Three steps are accepted: staying on surface ground of the same object, leaving surface
      // ground for the planned step node, and crossing to a different surface (or none) on the
      // planned step node. Any other step is dropped and the group rides along.
      const bool taken = (onSurfaceGround && sameObject) || (!onSurfaceGround && node == ai->stepNode) ||
                         (onSurfaceGround && under != surface && node == ai->stepNode);
      if (taken) {
        SetGroupPlacement(group, node, point, heading);
        return;
      }
    }
  }
  hxgl::S_VECTOR4 anchor{};
  int32_t word = 0;
  int32_t node = kBattleNoRouteNode;
  GetSurfaceAnchor(&anchor, &word, &node, surface);
  // Also the exit when GetSurfaceAnchor failed, since the area is then 128. The group keeps its
  // place.
  if (node > kLastRouteNode || !IsRouteNodeState5(node)) return;
  if (GetGameModeState()->battleId.load(std::memory_order_relaxed) == kBattleWithoutRide &&
      ai->node == kNodeWithoutRide && surface == kSurfaceWithoutRide) {
    return;
  }
  hxgl::S_VECTOR4 point{std::clamp(anchor.x + ai->sixthPoint.x, 0.0f, kBattleRecordWorldExtent),
                        std::clamp(anchor.y + ai->sixthPoint.y, 0.0f, kBattleRecordWorldExtent),
                        std::clamp(anchor.z + ai->sixthPoint.z, 0.0f, kBattleRecordWorldExtent), anchor.w};
  int32_t main = kBattleNoRouteNode;
  int32_t part = kBattleNoRouteNode;
  CellAreasOf(point, &main, &part);
  // An offset that would put the group outside the anchor's node is given up and the group stands
  // on the anchor itself, so that node and point still agree.
  if (!IsInBattleWorldBounds(point) || node == 0 || (node != main && node != part)) point = anchor;
  point.y = 0.0f;
  const float dx = point.x - ai->position.x;
  const float dz = point.z - ai->position.z;
  // Measured from the AI record's position, not the group record's. Exactly 250 (dx 150, dz 200)
  // is still a ride, not a jump.
  if (std::sqrt(dx * dx + dz * dz) > kRideJump) ResetGroupAiStep(group);
  SetGroupPlacement(group, node, point, ai->heading);
}

void UpdateGroupSurface(int32_t group) {
  GroupAiRecord* ai = GetGroupAiRecord(group);
  const BattleGroupRecord* record = GetGroupRecord(group);
  const BattleDataBlock* data = GetBattleDataBlock();
  if (ai == nullptr || record == nullptr || data == nullptr || !TestGameModeFlags(kGameModeStageSurfaces, 0)) return;
  const hxgl::S_VECTOR4 position = PointOf(record->position);
  const int32_t node = record->node;
  bool stranded = false;
  if (node >= 0 && node < kBattleNoRouteNode && IsRouteNodeState5(node)) {
    // On surface ground the surface is looked up again in each call, so a group that walked onto
    // another surface is bound to that one at once.
    const int32_t under = GetBattleSimServices().surfaceUnder(position);
    if (under != kGroupAiNoSurface) {
      hxgl::S_VECTOR4 anchor{};
      int32_t word = 0;
      int32_t area = kBattleNoRouteNode;
      GetSurfaceAnchor(&anchor, &word, &area, under);
      ai->surface = under;
      ai->surfaceMissCounter = 0;
      // RideSurface adds this back: with the anchor at x 1000 and the group at 1200 the offset is
      // 200, and when the anchor moves to 1050 the group rides to 1250.
      ai->sixthPoint = hxgl::S_VECTOR4{position.x - anchor.x, position.y - anchor.y, position.z - anchor.z, position.w};
      return;
    }
    // The surface may only have slid away for a moment: the group keeps
    // it for a while before it counts as stranded.
    if (ai->surfaceMissCounter < kMostSurfaceMisses) {
      ++ai->surfaceMissCounter;
      return;
    }
    ai->surface = kGroupAiNoSurface;
    ai->sixthPoint = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    stranded = true;
  } else {
    ai->surfaceMissCounter = 0;
    ai->surface = kGroupAiNoSurface;
    ai->sixthPoint = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t x = 0;
    int32_t z = 0;
    // A node outside 0..127 is looked up as node 0, which keeps the grid index valid.
    GetRouteNodeCell(node >= 0 && node < kBattleNoRouteNode ? node : 0, &x, &z);
    const int32_t ground = data->grid[z * kBattleGridSide + x].routeNodes[1];
    // The group's node is not surface ground, but the main area of that node's grid cell may be;
    // then the group is stranded too.
    stranded = ground < kBattleNoRouteNode && IsRouteNodeState5(ground);
  }
  // A led group is not moved out: it would be put back on its unit's place in the next step
  // anyway.
  if (!stranded || IsGroupLedByUnit(group)) return;
  hxgl::S_VECTOR4 exit{};
  int32_t area = kBattleNoRouteNode;
  if (GetBattleAiServices().findExitPoint(position, node, &exit, &area)) PlaceGroupAt(group, area, exit);
}

void ResetGroupAiStep(int32_t group) {
  GroupAiRecord* ai = GetGroupAiRecord(group);
  if (ai == nullptr) return;
  // Takes the AI record's position, not the group record's. With the moving flag cleared,
  // ComputeGroupStep only turns the group until the moving flag is set again.
  ai->stepPoint = ai->position;
  ai->flags &= ~kStepResetFlags;
  ai->stepNode = ai->node;
  ai->contactCode = kGroupContactNone;
}

void FollowLeaderUnit(int32_t group) {
  const BattleGroupRecord* record = GetGroupRecord(group);
  const UnitRuntimeRecord* unit = record != nullptr ? GetUnitRuntimeRecord(record->unit) : nullptr;
  if (unit == nullptr) return;
  // Height is dropped: the group record is kept on the ground plane with y 0.
  const hxgl::S_VECTOR4 point{unit->position.x, 0.0f, unit->position.z, 1.0f};
  SetGroupPlacement(group, unit->node, point, unit->heading);
  ResetGroupAiStep(group);
}

void SetGroupPlacement(int32_t group, int32_t node, const hxgl::S_VECTOR4& point, float heading) {
  BattleGroupRecord* record = GetGroupRecord(group);
  const GroupAiRecord* ai = GetGroupAiRecord(group);
  if (record == nullptr) return;
  // Keeps the record's node in 0..127 for code that indexes by it; 128 would be stored as 127.
  record->node = std::clamp(node, 0, kLastRouteNode);
  record->position[0] = point.x;
  record->position[1] = point.y;
  record->position[2] = point.z;
  record->position[3] = point.w;
  if (ai == nullptr || ai->army == nullptr || ai->army->order != kArmyAiOrderFacePoint) {
    record->heading = heading;
    return;
  }
  const CharacterRecord* row =
      GetCharacterRecord(static_cast<const CharacterTable*>(GetCharacterTable()), record->masterRow);
  const bool keeps = IsGroupStationary(*ai) ||
                     (row != nullptr && (row->kind == kKindKeepsHeadingA || row->kind == kKindKeepsHeadingB));
  // The heading passed in is ignored here as well: the record keeps the one it had, while node and
  // point are already written.
  if (keeps) return;
  const hxgl::S_VECTOR4& goal = ai->army->orderGoal;
  const float dx = goal.x - point.x;
  const float dz = goal.z - point.z;
  // Heading 0 looks along +z and a quarter turn along +x, hence atan2(dx, dz): a goal 100 further
  // along x gives pi/2. A group standing on its goal gets heading 0.
  record->heading = dx == 0.0f && dz == 0.0f ? 0.0f : std::atan2(dx, dz);
}

void AdvanceGroup(uint8_t contact, int32_t group) {
  hxgl::S_VECTOR4 point{};
  int32_t node = kBattleNoRouteNode;
  float heading = 0.0f;
  if (ComputeGroupStep(group, contact, &point, &node, &heading)) SetGroupPlacement(group, node, point, heading);
}

bool ComputeGroupStep(int32_t group, uint8_t contact, hxgl::S_VECTOR4* point, int32_t* node, float* heading) {
  const BattleGroupRecord* record = GetGroupRecord(group);
  const GroupAiRecord* ai = GetGroupAiRecord(group);
  if (record == nullptr || ai == nullptr) return false;
  const hxgl::S_VECTOR4 p = PointOf(record->position);
  *point = p;
  *node = record->node;
  *heading = record->heading;
  // The outputs already describe the group where it stands, so returning true from here on means
  // "stay", not "no result".
  if (IsArmyFlag2Pair(record)) return true;
  const hxgl::S_VECTOR4& s = ai->stepPoint;
  // Not moving, or already on the step point: the group only turns toward the heading the AI
  // wants.
  if ((ai->flags & kGroupAiMoving) == 0 || (s.x == p.x && s.z == p.z)) {
    *heading = TurnToward(record->heading, ai->moveTargetHeading);
    return true;
  }
  const float direction = std::atan2(s.x - p.x, s.z - p.z);
  const GroupTypeRow* type = GroupTypeOf(*ai);
  const float speed = type != nullptr ? static_cast<float>(type->words[kGroupTypeValueD]) : 0.0f;
  const BattleArmyRecord* army = GetArmyRecord(record->army);
  const BattleSideRecord* side = army != nullptr ? GetSideRecord(army->side) : nullptr;
  const float sideFactor = side != nullptr ? side->speedFactor : 1.0f;
  // The speed per tick is truncated before it is scaled to a second. A row speed of 30 with side
  // factor 1.25 gives 37, so 2220 per march, or 1110 when slowed at 100 percent.
  const float length =
      std::trunc(speed * sideFactor) * static_cast<float>(kTicksPerSecond) * SpeedFactor(GetArmySpeedPercent(ai->army), contact);
  // A group without a type row has speed 0 and ends here, keeping its heading too. The negated
  // test also stops a length that is not a number.
  if (!(length > 0.0f)) return true;
  *heading = TurnToward(record->heading, direction);
  const float dx = s.x - p.x;
  const float dz = s.z - p.z;
  const float distance = std::sqrt(dx * dx + dz * dz);
  // Lands exactly on the step point instead of overshooting, which lets the next march see the
  // point as reached and just turn.
  if (distance <= length) {
    *point = hxgl::S_VECTOR4{s.x, p.y, s.z, p.w};
  } else {
    *point = hxgl::S_VECTOR4{p.x + dx * length / distance, p.y, p.z + dz * length / distance, p.w};
    ClampToBattleWorld(point);
  }
  int32_t a1 = kBattleNoRouteNode;
  int32_t a2 = kBattleNoRouteNode;
  if (const BattleDataBlock* block = GetBattleDataBlock()) {
    const BattleGridCell& cell = block->grid[GridCellNumberAt(*point)];
    // In a cell of this kind both areas count as reached; elsewhere only the area the point tests
    // into does.
    if (cell.kind == kCellKindSurfaceSplit) {
      a1 = cell.routeNodes[0];
      a2 = cell.routeNodes[1];
    } else {
      a1 = TestGridCellAt(*point, cell);
    }
  }
  const int32_t n = record->node;
  // The group's own node wins over the step node, so the node changes only once the cell no longer
  // admits the old one.
  if (n == a1 || n == a2) {
    *node = n;
  } else if (ai->stepNode == a1 || ai->stepNode == a2) {
    *node = ai->stepNode;
  } else {
    // The step left both the group's node and its step node: it strays
    // within its own node instead.
    *point = RandomPointInNode(n, p, kStrayRadius);
    *node = n;
  }
  return true;
}

void PlaceGroupAt(int32_t group, int32_t node, const hxgl::S_VECTOR4& point) {
  GroupAiRecord* ai = GetGroupAiRecord(group);
  BattleGroupRecord* record = GetGroupRecord(group);
  if (!IsGroupAiActive(ai) || record == nullptr) return;
  record->position[0] = point.x;
  record->position[1] = 0.0f;
  record->position[2] = point.z;
  record->position[3] = point.w;
  record->node = std::clamp(node, 0, kLastRouteNode);
  // Only the army's current group carries the army's position along; other groups leave it alone.
  if (IsArmysCurrentGroup(*ai)) {
    if (BattleArmyRecord* army = GetArmyRecord(record->army)) {
      army->position[0] = point.x;
      army->position[1] = 0.0f;
      army->position[2] = point.z;
      army->position[3] = point.w;
    }
  }
  ResetGroupAiStep(group);
}

void PlaceGroupAtPoint(int32_t group, const hxgl::S_VECTOR4& point) {
  PlaceGroupAt(group, GetGridCellInfluence(point), point);
}

void RecoverFromUnusableNode(int32_t group) {
  const BattleGroupRecord* record = GetGroupRecord(group);
  if (record == nullptr) return;
  hxgl::S_VECTOR4 point{0.0f, 0.0f, 0.0f, 1.0f};
  if (!GetBattleAiServices().findAreaPointNear(PointOf(record->position), &point)) {
    // Sets the fallback point again, whatever the failed search left in it.
    point = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  }
  PlaceGroupAtPoint(group, point);
}

void ScatterInNode(int32_t group) {
  GroupAiRecord* ai = GetGroupAiRecord(group);
  const BattleGroupRecord* record = GetGroupRecord(group);
  if (ai == nullptr || record == nullptr) return;
  // Cleared before the placement, so the scatter is tried once. If no random point fits,
  // RandomPointInNode returns the current position and the group stays.
  ai->flags &= ~kGroupAiNoPlacement;
  const int32_t node = record->node;
  PlaceGroupAt(group, node, RandomPointInNode(node, PointOf(record->position), kScatterRadius));
}

void MoveToSpawnSpot(int32_t group) {
  GroupAiRecord* ai = GetGroupAiRecord(group);
  const BattleGroupRecord* record = GetGroupRecord(group);
  BattleSimBlock* block = GetBattleSimBlock();
  if (ai == nullptr || record == nullptr || block == nullptr) return;
  ai->flags &= ~kGroupAiAtSpawnSpot;
  GroupAiContext context{ai, block->groupContext.routes};
  const int32_t spot = FindNearestSpawnSpot(context, record->node, *ai);
  // The request flag is already cleared, so a group for which no spot is found drops the placement
  // rather than searching again each second.
  if (spot < 0 || spot >= kSimSpawnSpots) return;
  const SpawnSpot& found = block->spawnSpots[spot];
  // The step of 250 out of the spot along its stage heading waits for the
  // stage's live entries: the group stands on the spot itself.
  hxgl::S_VECTOR4 point = found.position;
  point.w = 1.0f;
  int32_t main = kBattleNoRouteNode;
  int32_t part = kBattleNoRouteNode;
  CellAreasOf(point, &main, &part);
  // The part is the more exact area when the point lies in one; 128 means it does not, and the
  // main area is used.
  const int32_t node = part <= kLastRouteNode ? part : main;
  ResetGroupAiStep(group);
  SetGroupPlacement(group, node, point, ai->heading);
}

float TurnToward(float heading, float wanted) {
  // The wrapped difference picks the shorter way across the seam: from 170 to -170 degrees it is
  // +20, not -340. A turn from 0 to 135 degrees stops at 90 first and ends with the next call.
  const float e = WrapHeading(wanted - heading);
  float result = wanted;
  if (e > kQuarterTurn) {
    result = heading + kQuarterTurn;
  } else if (e < -kQuarterTurn) {
    result = heading - kQuarterTurn;
  }
  return WrapHeading(result);
}

float SpeedFactor(int32_t percent, uint8_t slowed) {
  if (percent == 100) return slowed != 0 ? 0.5f : 1.0f;
  const float v = static_cast<float>(percent - 100);
  // Slowed is exactly half before the clamp: 150 percent gives 1.5 or 0.75, 40 percent 0.4 or 0.2.
  // The clamp comes last, so at 200 percent the pair is 1.5 and 1.0, and from 300 percent up both
  // are 1.5.
  const float factor = slowed != 0 ? v / 200.0f + 0.5f : v / 100.0f + 1.0f;
  return std::clamp(factor, 0.0f, 1.5f);
}

void ClampToBattleWorld(hxgl::S_VECTOR4* point) {
  // Just inside the far edge: the grid reads [0, 128000).
  const float most = std::nextafter(kBattleRecordWorldExtent, 0.0f);
  point->x = std::clamp(point->x, 0.0f, most);
  point->z = std::clamp(point->z, 0.0f, most);
}

hxgl::S_VECTOR4 RandomPointInNode(int32_t node, const hxgl::S_VECTOR4& centre, float radius) {
  const int32_t r = std::isfinite(radius) ? static_cast<int32_t>(std::trunc(radius)) : 0;
  for (int32_t attempt = 0; attempt < kRandomPointTries; ++attempt) {
    const float angle = WrapHeading(static_cast<float>(NextRandom() % 360u) * kPi / 180.0f);
    // Whole distances from 0 to r - 1, evenly drawn, so points lie denser near the centre. Each
    // try takes two draws, or one when r is below 2; changing that shifts the shared generator's
    // sequence for its other users.
    const float b = r < 2 ? 0.0f : static_cast<float>(NextRandom() % static_cast<uint32_t>(r));
    hxgl::S_VECTOR4 point{centre.x + std::sin(angle) * b, centre.y, centre.z + std::cos(angle) * b, 1.0f};
    point.x = std::clamp(point.x, 0.0f, kBattleRecordWorldExtent);
    point.z = std::clamp(point.z, 0.0f, kBattleRecordWorldExtent);
    // A point clamped to the far edge is thrown away, because the grid ends just before it; one
    // clamped to 0 is still usable.
    if (point.x >= kBattleRecordWorldExtent || point.z >= kBattleRecordWorldExtent || point.y < 0.0f) continue;
    // For node 0 or a node out of range no try can succeed: the draws are still made and the
    // centre comes back.
    if (node < 1 || node > kLastRouteNode) continue;
    int32_t main = kBattleNoRouteNode;
    int32_t part = kBattleNoRouteNode;
    CellAreasOf(point, &main, &part);
    if (node == main || node == part) return point;
  }
  // The centre is returned without a test of its own, so it need not lie in `node`.
  return centre;
}
