/*
 * Holds battle rules and queries that run over the shared battle records: nearest armies, bases
 * and groups, AI requests, player orders, mission targets, route data, relief waves, army mood and
 * field objects. Functions take indexes, look the records up through global getters and give up
 * with a none value, false or no change when one is missing. State lives in those records between
 * calls. Route distances are read from tables that BuildRouteTablesNow fills, so that has to run
 * first. StepSideRelief fills the relief counters, and StepReinforcements and
 * CallReinforcementWave depend on them.
 */
#include "game/battle/scene/battle_step_ops.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/vector4.h"
#include "engine/core/shared_random.h"
#include "game/battle/ai/army_services.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/ai/group_results_movement.h"
#include "game/battle/event/base_area_messages.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/runtime_battle_events.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_record_accessors.h"
#include "game/battle/mode/field_object_settings.h"
#include "game/battle/mode/officer_master_rows.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/base_ownership.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_event_services.h"
#include "game/battle/scene/battle_phase.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/battle_sound_services.h"
#include "game/battle/scene/group_transfer.h"
#include "game/battle/scene/route_preparation.h"
#include "game/battle/scene/side_steps.h"
#include "game/battle/script/battle_event_script.h"
#include "game/battle/sim/army_act_check.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/army_group_queries.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_point_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/route_table_build.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/stratagem_effect_record.h"

namespace {

// ------------------------------------------------------------------ helpers

constexpr int32_t kSetupArmies = kBattleSideSetupEntries;
// A route node's control is signed: positive for side 0, negative for side 1. NodeControlledBy
// flips the sign to the asked side's view before comparing, so 85 to 100 is a strong hold and 20
// to 84 a weak one for either side.
constexpr int32_t kNodeStrongControl = 85;
constexpr int32_t kNodeWeakControl = 20;
constexpr int32_t kNodeMostControl = 100;
constexpr int32_t kMostInfluence = 48;
constexpr int32_t kFramesPerSecond = 60;
// The base flags that keep a base from being active: it is active with
// the in-world flag and neither of these.
constexpr uint32_t kBaseFlagsInactive = kBaseFlagUnderAttack | kBaseFlagClosed;
// The highest byte of an area entry for a side that lets the side claim it.
constexpr uint8_t kMostClaim = 1;

// Valid, in the world and active.
bool IsActiveBase(const BattleBaseRecord& base) {
  // The two flags of kBaseFlagsInactive are tested together, so a base under attack drops out of
  // area claims and mission targets for as long as that flag stands, even though its owner is
  // unchanged.
  return IsBaseValid(base) && (base.baseFlags & kBaseFlagInWorld) != 0 && (base.baseFlags & kBaseFlagsInactive) == 0;
}

// The area entry side `side` may claim through `base`: an active base of
// the side with an area whose byte for the side is at most kMostClaim and
// whose node is a route node. Null for any other.
const BattleAreaEntry* ClaimableArea(const BattleDataBlock& block, const BattleBaseRecord& base, int32_t side) {
  // The owner test comes first and the side indexes entry.bytes below, so callers must pass a real
  // side. Both callers look up the side's record and leave when it is missing before they get
  // here.
  if (base.owner != side || !IsActiveBase(base) || base.area >= kBattleAreas) return nullptr;
  const BattleAreaEntry& entry = block.areas[base.area];
  return entry.bytes[side] > kMostClaim || entry.code >= kBattleRouteNodes ? nullptr : &entry;
}

// The route node under the army's current group; 128 none.
int32_t ArmyNode(const BattleArmyRecord& army) {
  const BattleGroupRecord* group = GetGroupRecord(GetArmyCurrentGroup(army));
  // The range is checked here because callers compare the result with kBattleNoRouteNode only and
  // then index block->routeNodes with it. An army without a current group, or whose group stands
  // off the route network, gets that same none value.
  if (group == nullptr || group->node < 0 || group->node >= kBattleRouteNodes) return kBattleNoRouteNode;
  return group->node;
}

// Read-only lookup that gives null both without a player block and for a player number out of
// range, so callers need a single null test.
const BattlePlayerRecord* Player(int32_t player) {
  const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  if (players == nullptr || player < 0 || player >= kBattlePlayerCount) return nullptr;
  return &players->players[player];
}

// The base position has three components, so a fourth of 1 is added to match the four-component
// army position that HorizontalDistance takes.
float BaseDistance(const BattleArmyRecord& army, const BattleBaseRecord& base) {
  const float point[4] = {base.position[0], base.position[1], base.position[2], 1.0f};
  return HorizontalDistance(army.position, point);
}

// A battle tuning parameter in thousandths; 0 without the table.
int32_t TuningParameter(int32_t entry) {
  int32_t value = 0;
  // The result is still in thousandths, and callers divide it themselves. A missing entry reads as
  // 0, which turns a range into zero reach and makes an order's end tick equal its start tick.
  return GetBattleAiServices().tuningParameter(entry, &value) ? value : 0;
}

// Frames of a limit given in thousandths of seconds, whole seconds only.
int32_t LimitFrames(int32_t thousandths) { return thousandths / 1000 * kFramesPerSecond; }

// Calls `visit` for each army index of side `side`'s list; stops when it
// answers true.
template <typename Visit>
void ForEachListedArmy(int32_t side, Visit visit) {
  const BattleSideRecord* record = GetSideRecord(side);
  if (record == nullptr) return;
  // The count is taken once before the first visit, so a visitor must not add to or remove from
  // the side's regular list while the walk runs. An unknown side simply gives no visits.
  const int32_t count = record->regularArmies.Size();
  for (int32_t i = 0; i < count; ++i) {
    if (visit(static_cast<int32_t>(record->regularArmies.entries[i]))) return;
  }
}

// ----------------------------------------------------------------- requests

// A request that names no policy, side, base or node: the army, its order
// and the target army (the stratagems' army request, of the same lifetime).
AiRequestRecord OrderRequest(int32_t army, int32_t order, int32_t targetArmy) {
  // The request is built by the stratagem helper and takes over that helper's lifetime. The
  // assertion stops the build if the two lifetime constants ever part, since requests from here
  // would then live for the wrong time.
  static_assert(kStratagemRequestLifetime == kStepRequestLifetime);
  AiRequestRecord request = StratagemArmyRequest(army, order, kBattleNoBase, 0);
  request.targetArmy = targetArmy;
  return request;
}

// Answers false both when there is no simulation block and when the reserve does not take the
// entry. Callers change the army's order words only after a true answer.
bool QueueRequest(const AiRequestRecord& request) {
  BattleSimBlock* sim = GetBattleSimBlock();
  return sim != nullptr && StoreReserveEntry(request, &sim->requests);
}

// The army's side has an influence to speak for it.
bool SideHasInfluence(const BattleArmyRecord& army) {
  const BattleSideRecord* side = GetSideRecord(army.side);
  // A side whose commander index is negative or above 48 has nobody to speak for it, so
  // RequestArmyMove and RequestArmyOrder refuse its armies.
  return side != nullptr && side->commanderArmy >= 0 && side->commanderArmy <= kMostInfluence;
}

// The order word is written only after the request was stored. Setting it earlier would leave an
// army marked as moving with no request behind it whenever the reserve refuses the entry.
bool QueueMove(int32_t army) {
  BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || !QueueRequest(OrderRequest(army, kMoveRequestOrder, kBattleNoArmy))) return false;
  record->orderWords[0] = kMoveOrderWord;
  return true;
}

}  // namespace

// ------------------------------------------------------------------ queries

bool SideHasArmyAtBase(int32_t side, int32_t base) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || !IsSide(side) || base < 0 || base >= kBattleBases) return false;
  // Goes through the set-up army slots rather than the side's list, so armies with an index of
  // kSetupArmies or more are not seen. An army counts as being at the base when the route node
  // under its current group belongs to that base.
  for (int32_t a = 0; a < kSetupArmies; ++a) {
    const BattleArmyRecord& army = block->armies[a];
    if (army.side != side || !IsArmyOnField(army)) continue;
    const int32_t node = ArmyNode(army);
    if (node != kBattleNoRouteNode && block->routeNodes[node].base == base) return true;
  }
  return false;
}

// Scans the side's regular list for armies that pass the plain act check and keeps the one with
// the smallest horizontal distance. The start value is infinity, so the first usable army is
// taken, and the strict comparison lets the earlier army win a tie. Gives kBattleNoArmy when none
// qualifies or the base is unknown.
int32_t NearestArmyToBase(int32_t side, int32_t base) {
  const BattleBaseRecord* record = GetBaseRecord(base);
  if (record == nullptr) return kBattleNoArmy;
  int32_t nearest = kBattleNoArmy;
  float best = std::numeric_limits<float>::infinity();
  ForEachListedArmy(side, [&](int32_t army) {
    const BattleArmyRecord* candidate = GetArmyRecord(army);
    if (candidate == nullptr || !CanArmyAct(army, false, false)) return false;
    const float distance = BaseDistance(*candidate, *record);
    if (distance < best) {
      best = distance;
      nearest = army;
    }
    return false;
  });
  return nearest;
}

// Measures against the first player's army only, whatever the number of players. An army that is
// waiting (0x1) or fallen (0x4) is refused before its position is used, and a distance of exactly
// kNearPlayerDistance still counts as near.
bool ArmyNearPlayer(int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  const BattlePlayerRecord* player = Player(0);
  if (record == nullptr || player == nullptr || (record->flags & (0x1u | 0x4u)) != 0) return false;
  const BattleArmyRecord* own = GetArmyRecord(player->army);
  return own != nullptr && HorizontalDistance(record->position, own->position) <= kNearPlayerDistance;
}

// Tests a square around each listed army, not a circle: both the x and the z difference must be
// below kNearPointHalfSide, and height is ignored. The first hit ends the list walk, and the loop
// condition then skips the other side.
bool PositionNearSideArmy(const float position[4]) {
  if (position == nullptr) return false;
  bool near = false;
  // The flag is part of the loop condition because the visitor assigns it anew for each army.
  // Without that test, a hit on the first side could be overwritten by a miss on the second.
  for (int32_t side = 0; side < kBattleDataSides && !near; ++side) {
    ForEachListedArmy(side, [&](int32_t army) {
      const BattleArmyRecord* record = GetArmyRecord(army);
      if (record == nullptr) return false;
      near = std::fabs(record->position[0] - position[0]) < kNearPointHalfSide &&
             std::fabs(record->position[2] - position[2]) < kNearPointHalfSide;
      return near;
    });
  }
  return near;
}

// Reads the control of the node in the army's AI record and tests it from the viewpoint of the
// army's own side, or of the other side when enemy is true. Control of -40 seen by a side 0 army
// with enemy set becomes 40: true as a weak hold, false with strongOnly. Values above 100 match
// neither band.
bool NodeControlledBy(int32_t army, bool enemy, bool strongOnly) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  const ArmyAiRecord* ai = GetArmyAiRecord(army);
  const BattleRouteNodeRecord* node = ai != nullptr ? GetRouteNodeRecord(ai->node) : nullptr;
  if (record == nullptr || node == nullptr || !IsSide(record->side)) return false;
  // Side 0 holds the positive values, side 1 the negative ones.
  const bool positive = (record->side == 0) != enemy;
  const int32_t c = positive ? node->control : -node->control;
  if (c >= kNodeStrongControl && c <= kNodeMostControl) return true;
  return !strongOnly && c >= kNodeWeakControl && c < kNodeStrongControl;
}

// The two wrappers use different thresholds: the own side needs a strong hold of at least 85,
// while for the enemy a weak hold from 20 up is enough. A node at 50 for side 0 is therefore not
// held for side 0 and is enemy ground for side 1.
bool NodeHeldByOwnSide(int32_t army) { return NodeControlledBy(army, false, true); }
bool NodeHeldByEnemy(int32_t army) { return NodeControlledBy(army, true, false); }

// Looks through the regular list of the given army's side and stops at the first army that has an
// officer and passes the stricter act check. The given army is not left out, so it can satisfy the
// query itself.
bool SideHasAvailableOfficer(int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  const BattleSideRecord* side = record != nullptr ? GetSideRecord(record->side) : nullptr;
  if (side == nullptr) return false;
  bool found = false;
  ForEachListedArmy(record->side, [&](int32_t candidate) {
    // The act check with the side's key armies and order 7 left out.
    const BattleArmyRecord* other = GetArmyRecord(candidate);
    found = other != nullptr && ArmyHasOfficer(*other) && CanArmyAct(candidate, true, true);
    return found;
  });
  return found;
}

// Works in two stages: first the nearest on-field army with the given side among indexes 120 to
// 139, then the nearest usable group inside that army. The range limits the army only, so the
// returned group may itself stand farther away. Gives kBattleNoGroup when no army is in range or
// the chosen army has no usable group.
int32_t NearestDefenderGroup(int32_t rangeSide, float x, float z, int32_t sideKey) {
  constexpr int32_t kFirstDefender = 120;
  constexpr int32_t kDefenders = 20;
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr) return kBattleNoGroup;
  const float point[4] = {x, 0.0f, z, 1.0f};
  const float range =
      static_cast<float>(TuningParameter(rangeSide == 1 ? kSpecialDefenceRangeParameter : kDefenceRangeParameter)) /
      1000.0f;
  int32_t nearest = kBattleNoArmy;
  float best = 0.0f;
  for (int32_t a = kFirstDefender; a < kFirstDefender + kDefenders; ++a) {
    const BattleArmyRecord& army = block->armies[a];
    if (!IsArmyOnField(army) || army.side != sideKey) continue;
    const float distance = HorizontalDistance(army.position, point);
    // best has no meaning until an army has been chosen, so the none test has to come before the
    // comparison. An army exactly at the range is still accepted.
    if (distance > range || (nearest != kBattleNoArmy && distance >= best)) continue;
    nearest = a;
    best = distance;
  }
  if (nearest == kBattleNoArmy) return kBattleNoGroup;
  const BattleArmyRecord& army = block->armies[nearest];
  // The stored count is clamped to the list's capacity before it bounds the loop, so a negative
  // count means an empty list and an oversized one does not read past groupList.
  const int32_t count =
      army.groupCount < 0 ? 0 : (army.groupCount > kArmyGroupListCapacity ? kArmyGroupListCapacity : army.groupCount);
  int32_t group = kBattleNoGroup;
  for (int32_t i = 0; i < count; ++i) {
    const BattleGroupRecord* candidate = GetGroupRecord(army.groupList[i]);
    if (candidate == nullptr || (candidate->flags & (kGroupOut | kGroupLeaderless | kGroupEmpty)) != 0) continue;
    const float distance = HorizontalDistance(candidate->position, point);
    // best still holds the army's distance when this loop starts. The none test makes the first
    // usable group replace it whatever its distance, and only later groups are compared.
    if (group != kBattleNoGroup && distance >= best) continue;
    group = army.groupList[i];
    best = distance;
  }
  return group;
}

// True only for a unit that is attached to its group while that group is the current one of its
// army. A unit of another group of the same army answers false even if that group's AI record
// carries the flag.
bool UnitGroupHasFlag(int32_t unit) {
  const BattleUnitRecord* record = GetUnitRecord(unit);
  const BattleGroupRecord* group = record != nullptr ? GetGroupRecord(record->group) : nullptr;
  const BattleArmyRecord* army = group != nullptr ? GetArmyRecord(group->army) : nullptr;
  if (army == nullptr || record->detached != 0 || GetArmyCurrentGroup(*army) != record->group) return false;
  const GroupAiRecord* ai = GetGroupAiRecord(record->group);
  return ai != nullptr && (ai->flags & kGroupAiFlagTested) != 0;
}

namespace {

// In play for the tracker: also not held (0x8) and not a player's army.
bool Trackable(const BattleArmyRecord* army) {
  // Leaving out players' armies also keeps the player's own army, at distance zero, from becoming
  // the tracked one.
  return army != nullptr && IsArmyOnField(*army) && (army->flags & 0x8u) == 0 && (army->flagsB & kPlayersArmy) == 0;
}

// An army that can no longer be tracked reads as infinitely far, so any trackable candidate of its
// side beats it in TrackNearestArmies. No separate step is needed to drop a tracked army that left
// the field.
float TrackedDistance(int32_t army, const BattleArmyRecord& own) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  return Trackable(record) ? HorizontalDistance(record->position, own.position)
                           : std::numeric_limits<float>::infinity();
}

}  // namespace

// Looks at one army per call and keeps the nearest found for each side, so a full pass takes
// kBattleArmies calls and the result can lag behind the field by that much. Distances of the
// tracked armies are measured afresh each time, so a tracked army that moved away can lose its
// place.
void TrackNearestArmies(int32_t player, NearestArmyTracker* tracker) {
  if (tracker == nullptr) return;
  const int32_t army = tracker->cursor >= 0 && tracker->cursor < kBattleArmies ? tracker->cursor : 0;
  // The cursor moves on before the player is looked up, so the scan continues through calls in
  // which the player has no army. The modulo takes the last index back to 0.
  tracker->cursor = (army + 1) % kBattleArmies;
  const BattlePlayerRecord* record = Player(player);
  const BattleArmyRecord* own = record != nullptr ? GetArmyRecord(record->army) : nullptr;
  if (own == nullptr) return;
  const BattleArmyRecord* candidate = GetArmyRecord(army);
  if (Trackable(candidate)) {
    const int32_t side = candidate->side;
    if (HorizontalDistance(candidate->position, own->position) < TrackedDistance(tracker->tracked[side], *own)) {
      tracker->tracked[side] = army;
    }
  }
  const float distances[2] = {TrackedDistance(tracker->tracked[0], *own), TrackedDistance(tracker->tracked[1], *own)};
  const int32_t ownSide = IsSide(own->side) ? own->side : 0;
  // The own side keeps the focus while its tracked army is within kFocusKeepDistance, even if the
  // enemy's is nearer. Beyond that the nearer side takes it and a tie stays with the own side.
  // With neither army trackable the previous focus is left as it was.
  if (distances[ownSide] <= kFocusKeepDistance) {
    tracker->focusSide = ownSide;
  } else if (std::isfinite(distances[0]) || std::isfinite(distances[1])) {
    tracker->focusSide = distances[1 - ownSide] < distances[ownSide] ? 1 - ownSide : ownSide;
  }
}

// ----------------------------------------------------------------- requests

bool RequestArmyMove(int32_t army, int32_t target) {
  // The target only has to name an existing army; the queued move request itself carries
  // kBattleNoArmy. The moving army's side needs an influence and the army must pass the plain act
  // check before anything is queued.
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || GetArmyRecord(target) == nullptr || !SideHasInfluence(*record)) return false;
  if (!CanArmyAct(army, false, false)) return false;
  return QueueMove(army);
}

// Unlike the move request, a value that names no army is not an error: the order is queued without
// a target. The order word is reset to 0 only after the request was stored, so a refused request
// leaves the earlier word in place.
bool RequestArmyOrder(int32_t army, int32_t value) {
  BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || !SideHasInfluence(*record) || !CanArmyAct(army, false, true)) return false;
  const int32_t target = GetArmyRecord(value) != nullptr ? value : kBattleNoArmy;
  if (!QueueRequest(OrderRequest(army, kOrderRequestOrder, target))) return false;
  record->orderWords[0] = 0;
  return true;
}

// Queues a move for each army of the side that can act and returns how many were accepted. An army
// that cannot act or whose request is refused is passed over and the walk goes on. No influence
// check is made here, unlike in RequestArmyMove.
int32_t RequestAllArmies(int32_t side) {
  int32_t queued = 0;
  BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  ForEachListedArmy(side, [&](int32_t army) {
    if (!CanArmyAct(army, false, false) || !QueueMove(army)) return false;
    ++queued;
    if (players != nullptr) {
      // A player who was targeting an army that has just been ordered to move loses that target.
      // Armies whose request was not stored keep theirs, as the visitor has returned before this
      // point.
      for (BattlePlayerRecord& player : players->players) {
        if (player.targetArmy == army) player.targetArmy = kBattleNoArmy;
      }
    }
    return false;
  });
  return queued;
}

// -------------------------------------------------------- the players' orders

bool AssignPlayerOrder(int32_t player, int32_t army) {
  // Turns the order in an army's AI record into an order for the player. The switch gathers the
  // result in local variables and leaves kind at -1 when the order does not suit the player's
  // place on the field, so the player record is written only once the order is known to be usable.
  BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  const ArmyAiRecord* ai = GetArmyAiRecord(army);
  if (players == nullptr || player < 0 || player >= kBattlePlayerCount || ai == nullptr) return false;
  BattlePlayerRecord& record = players->players[player];
  const BattleArmyRecord* own = GetArmyRecord(record.army);
  const int32_t ownNode = own != nullptr ? ArmyNode(*own) : kBattleNoRouteNode;
  const BattleRouteNodeRecord* ownNodeRecord = GetRouteNodeRecord(ownNode);
  // Without an own army, or with the army off the route nodes, the own base stays kBattleNoBase.
  // The base cases below then cannot reject a target as the place where the player already stands.
  const int32_t ownBase = ownNodeRecord != nullptr ? ownNodeRecord->base : kBattleNoBase;
  const int32_t base = ai->orderTargetBase;

  int32_t kind = -1;
  int32_t targetArmy = kBattleNoArmy;
  int32_t code = kBattleNoBase;
  int32_t object = -1;
  int32_t limit = kOrderLimitParameter;
  switch (ai->order) {
    // Orders 1 and 4 both become a base order of kind 1. A base the player's army already stands
    // at is refused, since there would be nowhere to go.
    case 1:
    case 4:
      if (base < kBattleBases && base != ownBase) {
        kind = 1;
        code = base;
      }
      break;
    case 3: {
      const BattleArmyRecord* target = GetArmyRecord(ai->orderTargetArmy);
      // An army target is given only when it is already within kNearPlayerDistance. Order 36 below
      // does the reverse and wants its object at least that far away.
      if (target != nullptr && own != nullptr &&
          HorizontalDistance(target->position, own->position) <= kNearPlayerDistance) {
        kind = 0;
        targetArmy = ai->orderTargetArmy;
      }
      break;
    }
    case 6:
      // Besides not being the player's present base, the base must border one of the own side's
      // bases. This kind also takes its time limit from a different tuning parameter than the
      // others.
      if (base < kBattleBases && base != ownBase && own != nullptr && BordersSideBase(base, own->side)) {
        kind = 2;
        code = base;
        limit = kBaseOrderLimitParameter;
      }
      break;
    case 36: {
      hxgl::S_VECTOR4 point{};
      const int32_t entry = ai->orderBattleObject;
      // The index is checked before the service is asked for the object's position, and the order
      // is dropped when the service has no point for it.
      if (own != nullptr && entry >= 0 && entry < kArmyAiNoBattleObject &&
          GetBattleAiServices().battleObjectPoint(entry, &point)) {
        const float at[4] = {point.x, point.y, point.z, 1.0f};
        if (HorizontalDistance(at, own->position) >= kNearPlayerDistance) {
          kind = 3;
          object = entry;
        }
      }
      break;
    }
    default:
      break;
  }
  // Returning before the first write leaves the player's previous order, end tick and flag
  // untouched.
  if (kind < 0) return false;

  record.orderKind = kind;
  record.orderArmy = army;
  record.targetArmy = targetArmy;
  record.targetBase = code;
  record.orderWord = object;
  // The limit is cut to whole seconds before it becomes frames: a parameter of 90500 gives 90
  // seconds, so 5400 frames after the current one. Parameters below 1000 give no time at all.
  record.orderEndTick = GetModeFrameCounter() + static_cast<uint32_t>(LimitFrames(TuningParameter(limit)));
  record.orderFlags |= 0x1u;
  PostPlayerOrderEvent(GetBattleEventSystem(), player, kind, true, army, targetArmy, code, object);
  return true;
}

bool PlayerOrderExpired(int32_t player) {
  const BattlePlayerRecord* record = Player(player);
  if (record == nullptr || (record->orderKind >= 0 && record->orderKind <= 3)) return false;
  return GetModeFrameCounter() >= record->orderEndTick;
}

// ---------------------------------------------------------- mission targets

namespace {

// The nearest (by route distance from the player's army's node) army in
// play of the enemy side's list, standing on a route node, that
// `qualifies` (own army, candidate, candidate's node); kind 0 with the
// order time limit.
template <typename Qualifies>
bool NearestMissionArmy(int32_t player, MissionTarget* out, Qualifies qualifies) {
  const BattlePlayerRecord* record = Player(player);
  const BattleDataBlock* block = GetBattleDataBlock();
  const BattleArmyRecord* own = record != nullptr ? GetArmyRecord(record->army) : nullptr;
  // The own side must be a real one because the enemy's is computed as 1 minus it.
  if (out == nullptr || block == nullptr || own == nullptr || !IsSide(own->side)) return false;
  const int32_t from = ArmyNode(*own);
  if (from == kBattleNoRouteNode) return false;
  const RouteBuildState* routes = GetRouteTableState();
  int32_t chosen = kBattleNoArmy;
  uint32_t best = 0;
  ForEachListedArmy(1 - own->side, [&](int32_t army) {
    const BattleArmyRecord* candidate = GetArmyRecord(army);
    if (candidate == nullptr || !IsArmyOnField(*candidate)) return false;
    const int32_t node = ArmyNode(*candidate);
    // The node test must stay ahead of the predicate: the none value is no index into routeNodes.
    // Predicates can therefore rely on receiving an army on the field and the node under it.
    if (node == kBattleNoRouteNode || !qualifies(*own, *candidate, block->routeNodes[node])) return false;
    const uint32_t distance = GetRouteNodeTableEntry(block, routes, from, node);
    // The first qualifying army is taken whatever its distance, because best starts at 0 and would
    // otherwise beat everything. Later ones must be strictly nearer, so the earlier list entry
    // wins a tie.
    if (chosen == kBattleNoArmy || distance < best) {
      chosen = army;
      best = distance;
    }
    return false;
  });
  if (chosen == kBattleNoArmy) return false;
  // The result is written only after a candidate was found, so a false answer leaves the caller's
  // MissionTarget as it was.
  out->kind = 0;
  out->army = chosen;
  out->base = kBattleNoBase;
  out->timeLimit = LimitFrames(TuningParameter(kOrderLimitParameter));
  return true;
}

}  // namespace

// Wants an enemy army with an officer that is at least kNearPlayerDistance away in a straight
// line, and then takes the nearest by route. Control of 85 or more means a strong hold by side 0,
// and a candidate on such a node is refused whichever side the player's army is on.
bool MissionTargetOfficer(int32_t player, MissionTarget* out) {
  return NearestMissionArmy(player, out,
                            [](const BattleArmyRecord& own, const BattleArmyRecord& candidate,
                               const BattleRouteNodeRecord& node) {
                              return ArmyHasOfficer(candidate) &&
                                     HorizontalDistance(candidate.position, own.position) >= kNearPlayerDistance &&
                                     node.control < kNodeStrongControl;
                            });
}

namespace {

// A base that may be a mission's target: active in the world, marked and
// with a neighbour base.
bool IsMissionBase(const BattleBaseRecord& base) {
  // The first route node must be valid because NearestMissionBase measures the route distance to
  // exactly that node.
  if (!IsActiveBase(base) || (base.baseFlags & kBaseFlagLinkable) == 0 || base.routeNodeCount <= 0 ||
      base.routeNodes[0] >= kBattleRouteNodes) {
    return false;
  }
  return std::any_of(std::begin(base.neighbours), std::end(base.neighbours),
                     [](uint8_t neighbour) { return neighbour < kBattleBases; });
}

// The nearest base by route distance from the player's army's node that
// `qualifies`; kind 1 with the order time limit.
template <typename Qualifies>
bool NearestMissionBase(int32_t player, MissionTarget* out, Qualifies qualifies) {
  // Works like NearestMissionArmy but over the bases by index, so a tie goes to the lower base
  // number. The own side is not checked here, because the predicates passed in name fixed sides
  // and do not depend on it.
  const BattlePlayerRecord* record = Player(player);
  const BattleDataBlock* block = GetBattleDataBlock();
  const BattleArmyRecord* own = record != nullptr ? GetArmyRecord(record->army) : nullptr;
  if (out == nullptr || block == nullptr || own == nullptr) return false;
  const int32_t from = ArmyNode(*own);
  if (from == kBattleNoRouteNode) return false;
  const RouteBuildState* routes = GetRouteTableState();
  int32_t chosen = kBattleNoBase;
  uint32_t best = 0;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    const BattleBaseRecord& base = block->bases[b];
    // The base test comes first because it is cheap and vouches for routeNodes[0], while the
    // predicates passed in here may walk the set-up armies for each base.
    if (!IsMissionBase(base) || !qualifies(b, base)) continue;
    const uint32_t distance = GetRouteNodeTableEntry(block, routes, from, base.routeNodes[0]);
    if (chosen == kBattleNoBase || distance < best) {
      chosen = b;
      best = distance;
    }
  }
  if (chosen == kBattleNoBase) return false;
  out->kind = 1;
  out->army = kBattleNoArmy;
  out->base = chosen;
  out->timeLimit = LimitFrames(TuningParameter(kOrderLimitParameter));
  return true;
}

}  // namespace

// Accepts bases that belong to neither side and have no army of side 0 standing at them.
bool MissionTargetBase(int32_t player, MissionTarget* out) {
  return NearestMissionBase(player, out, [](int32_t b, const BattleBaseRecord& base) {
    return !IsSide(base.owner) && !SideHasArmyAtBase(0, b);
  });
}

// Looks at who stands at the base, not at who owns it: an army of side 1 must be there and none of
// side 0. A base still owned by side 0 can therefore qualify.
bool MissionTargetBaseOther(int32_t player, MissionTarget* out) {
  return NearestMissionBase(player, out, [](int32_t b, const BattleBaseRecord&) {
    return SideHasArmyAtBase(1, b) && !SideHasArmyAtBase(0, b);
  });
}

namespace {

// Whether `candidate` stands within `range` of an army of side `side`'s
// list, or within the special reach of one of the special armies when
// `specialReach` holds.
bool NearListedArmy(int32_t side, const BattleArmyRecord& candidate, float range, bool specialReach) {
  // Off-field armies in the list are skipped, and the first one close enough ends the walk. The
  // longer or shorter special reach belongs to the listed army, not to the candidate, so it
  // applies only when one of the extra armies is the one doing the reaching.
  bool near = false;
  ForEachListedArmy(side, [&](int32_t army) {
    const BattleArmyRecord* listed = GetArmyRecord(army);
    if (listed == nullptr || !IsArmyOnField(*listed)) return false;
    const bool special = specialReach && army >= kFirstExtraArmy && army < kFirstExtraArmy + kExtraArmies;
    near = HorizontalDistance(listed->position, candidate.position) <= (special ? kMissionUnitSpecialRange : range);
    return near;
  });
  return near;
}

}  // namespace

// The range and the battle kind are read once and captured, as the predicate runs for each enemy
// army. A candidate needs the right master row type, enough strength and an army of the player's
// side near it; the cheap tests run first so that the list walk is often avoided.
bool MissionTargetUnit(int32_t player, MissionTarget* out) {
  const float range = static_cast<float>(TuningParameter(kMissionUnitRangeParameter)) / 1000.0f;
  const bool specialReach = GetBattleSetupKind() == kMissionUnitSpecialBattleKind;
  return NearestMissionArmy(player, out,
                            [&](const BattleArmyRecord& own, const BattleArmyRecord& candidate,
                                const BattleRouteNodeRecord&) {
                              return IsMasterRowType189(candidate.masterRow) &&
                                     candidate.strengthWords[1] >= kMissionUnitStrength &&
                                     NearListedArmy(own.side, candidate, range, specialReach);
                            });
}

// ------------------------------------------------------------- route tables

void BuildRouteTablesNow(BattleDataBlock* block, RouteBuildState* state) {
  // After the tables are rebuilt, each route node gets a list of its nearest bases by route cost,
  // in rising order. The rebuild has to come first because the costs are read from the tables it
  // makes.
  if (block == nullptr || state == nullptr) return;
  // Builds both tables from a cleared record, copies them for the readers,
  // marks them built and makes the base hop and distance tables.
  RebuildBattleRoutes(block, state);
  for (int32_t n = 0; n < kBattleRouteNodes; ++n) {
    uint8_t chosen[kNodeNearestBases];
    uint16_t costs[kNodeNearestBases];
    int32_t count = 0;
    for (int32_t b = 0; b < kBattleBases; ++b) {
      const BattleBaseRecord& base = block->bases[b];
      if (!IsBaseValid(base) || base.routeNodeCount <= 0 || base.routeNodes[0] >= kBattleRouteNodes) continue;
      const uint16_t cost = GetRouteNodeTableEntry(block, state, n, base.routeNodes[0]);
      if (cost == kRouteUnreachable) continue;
      // Insertion by cost; a later base never passes an equal one, so the
      // lower index stays first among equals.
      int32_t at = count;
      while (at > 0 && costs[at - 1] > cost) --at;
      // Reaching this with a full list means the new cost is no better than any kept one, so the
      // base is dropped.
      if (at >= kNodeNearestBases) continue;
      // Entries from the insertion place on move one step back. With costs 5 and 9 kept and a new
      // 7, the 9 moves up and the 7 takes its place. When the list is full, the start index lets
      // the last entry be overwritten.
      for (int32_t i = (count < kNodeNearestBases ? count : kNodeNearestBases - 1); i > at; --i) {
        chosen[i] = chosen[i - 1];
        costs[i] = costs[i - 1];
      }
      chosen[at] = static_cast<uint8_t>(b);
      costs[at] = cost;
      if (count < kNodeNearestBases) ++count;
    }
    BattleRouteNodeRecord& node = block->routeNodes[n];
    // Unused places are filled with kBattleNoBase, so bases from an earlier build do not remain in
    // the list when fewer are reachable now.
    for (int32_t i = 0; i < kNodeNearestBases; ++i) {
      node.linkedBases[i] = i < count ? chosen[i] : static_cast<uint8_t>(kBattleNoBase);
    }
  }
}

// Overwrites the open and kind bytes of each link with the values held in its bytes 4 and 5.
// FloodNodeDepth reads the overwritten bytes, so a flood made before this call reflects the old
// link state.
void CopyNodeLinkBytes(BattleDataBlock* block) {
  if (block == nullptr) return;
  for (BattleRouteNodeRecord& node : block->routeNodes) {
    for (uint8_t* link : node.links) {
      link[kRouteLinkOpenByte] = link[4];
      link[kRouteLinkKindByte] = link[5];
    }
  }
}

// Marks the node with its depth and goes on to the nodes linked to it, one deeper each time,
// keeping the smallest depth found. Marks are only ever lowered here, so ClearNodeDepthMarks must
// run first for a fresh result; without it, old lower marks stop the flood early. The index picks
// one of two independent sets of marks.
void FloodNodeDepth(int32_t index, int32_t node, int32_t depth) {
  constexpr int32_t kWalkableStates = 6;
  constexpr uint8_t kClosedMapByte = 3;
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || (index != 0 && index != 1) || node < 0 || node >= kBattleRouteNodes || depth < 0 ||
      depth >= kRouteNodeNoDepth) {
    return;
  }
  BattleRouteNodeRecord& record = block->routeNodes[node];
  // A stored mark above kRouteNodeNoDepth is treated as unmarked, so odd values cannot raise the
  // bound on the recursion.
  const int32_t mark = record.depthMarks[index] < kRouteNodeNoDepth ? record.depthMarks[index] : kRouteNodeNoDepth;
  // Stopping when the depth is not smaller than the mark is what ends the walk on cycles: coming
  // back to a node by a longer way changes nothing.
  if (record.state >= kWalkableStates || depth >= mark) return;
  record.depthMarks[index] = static_cast<uint8_t>(depth);
  // Each node's mark only falls, at most eight times, so the flood stays
  // small whatever the links.
  for (const uint8_t* link : record.links) {
    const int32_t next = link[kRouteLinkNodeByte];
    if (next >= kBattleRouteNodes || link[kRouteLinkOpenByte] == 0 || link[kRouteLinkKindByte] == 0) continue;
    const BattleRouteNodeRecord& target = block->routeNodes[next];
    // The closed map byte is tested only on nodes reached through a link. A start node with that
    // byte is still marked and flooded from.
    if (target.state >= kWalkableStates || target.mapByte == kClosedMapByte) continue;
    FloodNodeDepth(index, next, depth + 1);
  }
}

// Gives one of the two mark sets the none value on all route nodes, which lets the next
// FloodNodeDepth on that index lower them again. The other set is left alone.
void ClearNodeDepthMarks(int32_t index) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || (index != 0 && index != 1)) return;
  for (BattleRouteNodeRecord& node : block->routeNodes) node.depthMarks[index] = kRouteNodeNoDepth;
}

bool ReleaseUnitIndex(int32_t unit) {
  BattleDataBlock* block = GetBattleDataBlock();
  return block != nullptr && ReleaseUnit(block, unit);
}

// ------------------------------------------------------------------ the stage

int32_t MapStageNumber(int32_t stageId, int32_t* second) {
  // Stage ids 0 to 23 are looked up in the table, so id 3 gives 111 and id 23 gives 119. Ids 140
  // to 149 share one answer apart from 141, and any other id gives -1. The second output is set to
  // 114 before the id is looked at, so it is written even when the answer is -1.
  static constexpr int32_t kStageNumbers[24] = {110, 110, 115, 111, 116, 111, 116, 111, 116, 112, 111, 113,
                                                116, 113, 117, 112, 112, 116, 112, 113, 114, 114, 118, 119};
  if (second != nullptr) *second = 114;
  if (stageId >= 0 && stageId < 24) return kStageNumbers[stageId];
  // This must stay ahead of the range test below, which would otherwise answer 113 for 141 as
  // well.
  if (stageId == 141) return 114;
  if (stageId >= 140 && stageId <= 149) return 113;
  return -1;
}

// Band 2 covers exactly the ids for which MapStageNumber has a number; the rest are band 1. The
// two ranges have to be changed together.
int32_t GetStageBand(int32_t stageId) {
  return (stageId >= 0 && stageId < 24) || (stageId >= 140 && stageId <= 149) ? 2 : 1;
}

// ------------------------------------------------------------ bases and sides

void ClearOutOfWorldBases(BattleDataBlock* block) {
  if (block == nullptr) return;
  // Only the in-world flag of an invalid base is removed. That keeps code which tests the flag
  // without checking validity from treating an empty slot as a base.
  for (BattleBaseRecord& base : block->bases) {
    if (!IsBaseValid(base)) base.baseFlags &= ~kBaseFlagInWorld;
  }
}

// Copies the first route node and the owner of each valid base into the simulation's own base
// records. Both arrays bound the loop. Records of invalid bases are not reset and keep what they
// last held.
void SyncBaseAiRecords(BattleDataBlock* block) {
  BattleSimBlock* sim = GetBattleSimBlock();
  if (block == nullptr || sim == nullptr) return;
  for (int32_t b = 0; b < kBattleBases && b < kSimBases; ++b) {
    const BattleBaseRecord& base = block->bases[b];
    if (!IsBaseValid(base)) continue;
    BaseAiRecord& record = sim->bases[b];
    record.node = base.routeNodeCount > 0 ? base.routeNodes[0] : static_cast<uint8_t>(kBattleNoRouteNode);
    // The owner is narrowed to a byte, so a value outside 0 to kBattleNoSide is turned into
    // kBattleNoSide first; a plain cast of -1 would become 255.
    record.owner = static_cast<uint8_t>(base.owner >= 0 && base.owner <= kBattleNoSide ? base.owner : kBattleNoSide);
  }
}

// Returns a route node, not a base; the base goes to outBase, which is set to none at the start so
// early returns leave it defined. The distance is measured from the given node to the node of each
// claimable area. A valid result can still come with no base, when the home area wins and names
// none.
int32_t NearestBaseOfSide(int32_t side, int32_t node, int32_t* outBase) {
  if (outBase != nullptr) *outBase = kBattleNoBase;
  const BattleDataBlock* block = GetBattleDataBlock();
  const BattleSideRecord* record = GetSideRecord(side);
  if (block == nullptr || record == nullptr || node < 0 || node >= kBattleRouteNodes) return kBattleNoRouteNode;
  const RouteBuildState* routes = GetRouteTableState();
  int32_t area = kBattleNoRouteNode;
  int32_t chosen = kBattleNoBase;
  uint32_t best = 0;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    const BattleAreaEntry* entry = ClaimableArea(*block, block->bases[b], side);
    if (entry == nullptr) continue;
    const uint32_t distance = GetRouteNodeTableEntry(block, routes, node, entry->code);
    if (chosen == kBattleNoBase || distance < best) {
      chosen = b;
      area = entry->code;
      best = distance;
    }
  }
  // The side's home area competes with the bases without passing ClaimableArea, so it is a
  // fallback even for a side that owns no active base. It must be strictly nearer to replace a
  // base already chosen.
  if (record->homeArea >= 0 && record->homeArea < kBattleAreas) {
    const BattleAreaEntry& own = block->areas[record->homeArea];
    if (own.code < kBattleRouteNodes &&
        (chosen == kBattleNoBase || GetRouteNodeTableEntry(block, routes, node, own.code) < best)) {
      area = own.code;
      chosen = own.base < kBattleBases ? own.base : kBattleNoBase;
    }
  }
  if (outBase != nullptr) *outBase = chosen;
  return area;
}

// Picks by base index, not by distance: side 0 gets its highest claimable base and side 1 its
// lowest. Without any claimable base the home area's node is used, provided it is a route node.
int32_t PickSideArea(int32_t side) {
  constexpr uint32_t kPriorityFlip = 0xFFFFu;
  const BattleDataBlock* block = GetBattleDataBlock();
  const BattleSideRecord* record = GetSideRecord(side);
  if (block == nullptr || record == nullptr) return kBattleNoRouteNode;
  int32_t chosen = kBattleNoBase;
  uint32_t best = 0;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    if (ClaimableArea(*block, block->bases[b], side) == nullptr) continue;
    // Flipping the low 16 bits reverses the order for side 1. With bases 3 and 7 claimable, side 1
    // compares 65532 with 65528 and takes base 3, while side 0 compares the plain indexes and
    // takes base 7.
    const uint32_t priority = side == 1 ? static_cast<uint32_t>(b) ^ kPriorityFlip : static_cast<uint32_t>(b);
    // The first of equal priorities stays (none are equal while the
    // priority is the index).
    if (chosen == kBattleNoBase || priority > best) {
      chosen = b;
      best = priority;
    }
  }
  if (chosen != kBattleNoBase) return block->areas[block->bases[chosen].area].code;
  if (record->homeArea < 0 || record->homeArea >= kBattleAreas) return kBattleNoRouteNode;
  const uint8_t own = block->areas[record->homeArea].code;
  return own < kBattleRouteNodes ? own : kBattleNoRouteNode;
}

// Adds the effect values of the stratagems in the side's item slots onto the levels the side
// already has. It does not start from zero, so calling it twice counts the items twice;
// ApplySideSetupBonuses restores the base levels first to prevent that.
void SumSideStratagemTotals(int32_t side) {
  constexpr int32_t kMostTotal = 30000;
  constexpr int32_t kStratagemRows = 112;
  BattleDataBlock* block = GetBattleDataBlock();
  BattleSideRecord* record = GetSideRecord(side);
  if (block == nullptr || record == nullptr) return;
  ForEachListedArmy(side, [&](int32_t army) {
    // Only set-up armies have an entry in sideSetup, so listed armies with a higher index add
    // nothing and must not be used to index it.
    if (army >= kSetupArmies) return false;
    for (const int16_t stratagem : block->sideSetup[army].itemSlots) {
      if (stratagem < 0 || stratagem >= kStratagemRows) continue;
      const StratagemEffectRecord* row = GetStratagemRow(stratagem);
      if (row == nullptr) continue;
      for (int32_t i = 0; i < kSideStratagemLevels; ++i) {
        // The sum is made in 32 bits and limited before it is stored as int16. The limit applies
        // after each addition, so order matters at the edge: 29990 plus 50 becomes 30000, and a
        // following -100 gives 29900, not 29940.
        const int32_t sum = record->stratagemLevels[i] + row->values21[i];
        record->stratagemLevels[i] =
            static_cast<int16_t>(sum < -kMostTotal ? -kMostTotal : (sum > kMostTotal ? kMostTotal : sum));
      }
    }
    return false;
  });
}

// Can be called repeatedly without the bonuses piling up: the first call saves the plain levels,
// and later calls put them back before the items are summed again. Anything else written to
// stratagemLevels between two calls is lost by this.
void ApplySideSetupBonuses(int32_t side) {
  BattleSideRecord* record = GetSideRecord(side);
  if (GetBattleDataBlock() == nullptr || record == nullptr) return;
  for (int32_t i = 0; i < kSideStratagemLevels; ++i) {
    if (record->bonusesAdded != 0) {
      record->stratagemLevels[i] = record->levelsBeforeBonuses[i];
    } else {
      record->levelsBeforeBonuses[i] = record->stratagemLevels[i];
    }
  }
  // Set after the loop, since the flag decides for each level whether to save or to restore.
  // Raising it earlier would restore levels that had not been saved yet.
  record->bonusesAdded = 1;
  SumSideStratagemTotals(side);
}

// Chooses an own base and then a point at it, and returns the base. Exposed bases are preferred,
// and other own bases are used only when there is none. Draws come from the shared generator, and
// their number depends on the bases and nodes found. On failure out is left unwritten.
int32_t PickSideEntryPoint(int32_t side, int32_t choice, float out[4]) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || out == nullptr || !IsSide(side)) return kBattleNoBase;
  int32_t entries[kBattleBases];
  int32_t owned[kBattleBases];
  int32_t entryCount = 0;
  int32_t ownedCount = 0;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    const BattleBaseRecord& base = block->bases[b];
    if (base.owner != side) continue;
    owned[ownedCount++] = b;
    if ((base.baseFlags & kBaseFlagExposed) != 0) entries[entryCount++] = b;
  }
  int32_t chosen = kBattleNoBase;
  if (entryCount > 0) {
    // A choice of 0 or 1 takes that exposed base in index order when it exists. Any other choice,
    // or 1 with a single exposed base, falls back to a random one.
    chosen = choice >= 0 && choice <= 1 && choice < entryCount ? entries[choice]
                                                               : entries[RandomInt(static_cast<uint32_t>(entryCount))];
  } else if (ownedCount > 0) {
    chosen = owned[RandomInt(static_cast<uint32_t>(ownedCount))];
  } else {
    return kBattleNoBase;
  }
  const BattleBaseRecord& base = block->bases[chosen];
  const int32_t nodes =
      base.routeNodeCount < 0 ? 0 : (base.routeNodeCount > kBaseRouteNodes ? kBaseRouteNodes : base.routeNodeCount);
  // A draw of 0 does not use the first node: it leads to the point in front of the base, as does a
  // base with fewer than two nodes. With three nodes, one draw in three ends there.
  const int32_t pick = nodes >= 2 ? static_cast<int32_t>(RandomInt(static_cast<uint32_t>(nodes))) : 0;
  const BattleRouteNodeRecord* node = pick > 0 ? GetRouteNodeRecord(base.routeNodes[pick]) : nullptr;
  if (node != nullptr) {
    out[0] = node->position[0];
    out[1] = node->position[1];
    out[2] = node->position[2];
  } else {
    // The facing is kept in degrees.
    const float angle = base.direction * hxgl::kDegToRad;
    // The point lies kEntryPointReach ahead of the base in its facing. A direction of 0 moves
    // along +z and one of 90 degrees along +x.
    out[0] = base.position[0] + kEntryPointReach * std::sin(angle);
    out[1] = base.position[1];
    out[2] = base.position[2] + kEntryPointReach * std::cos(angle);
  }
  out[3] = 1.0f;
  return chosen;
}

// Turns two fixed offsets by the heading, in radians, and gives the x and z limits spanned by the
// two turned points. At angle 0 the box reaches 500 to each side in x and from 0 to 300 in z; at a
// quarter turn it reaches 0 to 300 in x and 500 each way in z. Height is copied to both ends.
void PositionBounds(const float position[4], float angle, float outMin[3], float outMax[3]) {
  if (position == nullptr || outMin == nullptr || outMax == nullptr) return;
  static constexpr float kOffsets[2][2] = {{-500.0f, 0.0f}, {500.0f, 300.0f}};
  const float s = std::sin(angle);
  const float c = std::cos(angle);
  for (int32_t i = 0; i < 2; ++i) {
    // Turning (x, z) by the heading: +z goes to (sin a, cos a).
    const float x = position[0] + kOffsets[i][0] * c + kOffsets[i][1] * s;
    const float z = position[2] - kOffsets[i][0] * s + kOffsets[i][1] * c;
    // The first pass assigns without comparing, so the caller need not prepare the output arrays.
    if (i == 0 || x < outMin[0]) outMin[0] = x;
    if (i == 0 || x > outMax[0]) outMax[0] = x;
    if (i == 0 || z < outMin[2]) outMin[2] = z;
    if (i == 0 || z > outMax[2]) outMax[2] = z;
  }
  outMin[1] = outMax[1] = position[1];
}

// ------------------------------------------------------------------ lines

bool PostStandardLine(int32_t army, int32_t kind) {
  // Nothing is posted while the script holds back low events, or when there is no script at all.
  // Kinds 0, 2 and 3 look their line up in the table.
  BattleEventSystem* system = GetBattleEventSystem();
  if (system == nullptr || system->script == nullptr ||
      (system->script->flagWord & kEventFlagSkipLowScriptEvents) != 0) {
    return false;
  }
  static constexpr int32_t kLines[4] = {29, -1, 30, 32};
  switch (kind) {
    case 1:
      // Kind 1 is posted as an officer pair with the army given for both places, so its -1 in the
      // table is not read.
      return PostOfficerPairEvent(system, army, 4, army);
    case 0:
    case 2:
    case 3:
      return PostLineEvent(system, kLines[kind], kStandardLineEventId, army, false, false);
    default:
      return false;
  }
}

// ------------------------------------------------- reinforcements and relief

namespace {

constexpr uint32_t kArmyWaiting = 0x1u;
constexpr uint32_t kArmyFallen = 0x4u;
// These flags drive how an army is counted: waiting armies can still be called, fallen ones matter
// only while their follow-up is 0, and kept-back ones are left out by SideHasWaitingEntryArmy.
constexpr uint32_t kArmyKeptBack = 0x10000u;
constexpr int32_t kMostCountedArmies = 10;
constexpr int32_t kWaveArmies = 10;
constexpr int32_t kNoBattleKind = 255;
constexpr int32_t kReliefFreeBattleKind = 11;

// The side the players fight on: the first player's, side 0 without one.
int32_t PlayersSide() {
  // A valid side is assured here because callers index the two sides with the result and with 1
  // minus it.
  const int32_t side = GetBattleEventPlayerSide(0);
  return IsSide(side) ? side : 0;
}

// The first army of a side's wave range (11..20, 31..40) and of its relief
// pair (9 and 10, 29 and 30).
int32_t FirstWaveArmy(int32_t side) { return side == 0 ? 11 : 31; }
// The relief pair lies directly below the wave range of the same side. StepSideRelief calls the
// pair and CallReinforcementWave the range, so the ranges must not overlap.
int32_t FirstReliefArmy(int32_t side) { return side == 0 ? 9 : 29; }
bool InWaveRange(int32_t army) { return (army >= 11 && army <= 20) || (army >= 31 && army <= 40); }

// Waiting to be called: a side and first flag 0x1.
bool IsWaiting(const BattleArmyRecord& army) { return IsSide(army.side) && (army.flags & kArmyWaiting) != 0; }

// Whether set-up army `army` is still present or may yet come.
bool IsStillToCome(const BattleDataBlock& block, int32_t army) {
  if (army < 0 || army >= kSetupArmies) return false;
  const BattleArmyRecord& record = block.armies[army];
  if (!IsSide(record.side)) return false;
  // The order of these tests matters for wave armies: one on the field counts, while one that is
  // still waiting does not, because it is the reserve being decided about. A fallen army counts
  // only while its follow-up is 0.
  if (IsArmyOnField(record)) return true;
  if ((record.flags & kArmyFallen) != 0 && block.sideSetup[army].followUp == 0) return true;
  return (record.flags & kArmyWaiting) != 0 && !InWaveRange(army);
}

// Doubling the count and adding 1 for the players' side means two sides are never equal. With four
// armies each, the players' side gets 9 and the other 8, so the other side is served first.
// Counting stops at 10 armies, which caps the value at 21.
int32_t ReinforcementValue(const BattleDataBlock& block, int32_t side, int32_t playersSide) {
  int32_t count = 0;
  ForEachListedArmy(side, [&](int32_t army) {
    if (IsStillToCome(block, army)) ++count;
    return count >= kMostCountedArmies;
  });
  return count * 2 + (side == playersSide ? 1 : 0);
}

// Run-time events are held: nothing about armies is told.
bool RunTimeEventsHeld() {
  // Without an event system or a script the answer is false, so relief goes on. PostStandardLine
  // treats the same situation the other way and posts nothing.
  const BattleEventSystem* system = GetBattleEventSystem();
  return system != nullptr && system->script != nullptr &&
         (system->script->flagWord & kEventFlagSkipLowScriptEvents) != 0;
}

}  // namespace

bool SideReliefWaitPassed(int32_t side) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || !IsSide(side)) return false;
  // The parameter gives whole seconds and each level band adds 60 more. A parameter of 90000 with
  // band 2 means 90 + 120, so relief opens at 210 seconds of battle time. The sum is made in 64
  // bits so that large values do not overflow.
  const int64_t wait = TuningParameter(kReliefWaitParameter) / 1000 +
                       static_cast<int64_t>(block->requestSetup.levelBands[side]) * kFramesPerSecond;
  return static_cast<int64_t>(GetModeFrameSeconds()) >= wait;
}

// Calls the first waiting army of the side's ten-army wave range and no more than one per call.
// The counter goes back to 0 only when an army was found, so a side with nobody waiting stays
// ready. The waiting flag is not changed here.
bool CallReinforcementWave(int32_t side) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || !IsSide(side)) return false;
  for (int32_t army = FirstWaveArmy(side); army < FirstWaveArmy(side) + kWaveArmies; ++army) {
    if (!IsWaiting(block->armies[army])) continue;
    PostArmyEvent(GetBattleEventSystem(), army, kBattleNoArmy);
    SetGameFlags(kReinforcementWaveFlag, 0);
    block->sides[side].reliefCounter = 0;
    return true;
  }
  return false;
}

// Offers a wave first to the side with the lower value and then to the other, and stops after one
// success. Both values are taken before anything is called, so the order is fixed for the whole
// step.
bool StepReinforcements() {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr) return false;
  const int32_t playersSide = PlayersSide();
  const int32_t values[2] = {ReinforcementValue(*block, 0, playersSide), ReinforcementValue(*block, 1, playersSide)};
  const int32_t first = values[0] < values[1] ? 0 : 1;
  for (const int32_t side : {first, 1 - first}) {
    // A side is passed over unless its counter is full, its wait has passed and its value is below
    // the limit. The limit keeps a side that still has enough armies from getting more.
    if (block->sides[side].reliefCounter < kReliefCounterFull || !SideReliefWaitPassed(side) ||
        values[side] >= kReinforcementValueLimit) {
      continue;
    }
    if (CallReinforcementWave(side)) return true;
  }
  return false;
}

// One step of relief: it fills both counters, then tries the relief pairs with the players' side
// first, and goes on to the waves only when no pair was called. Battle kinds 255 and 11 have no
// relief, and their counters do not move.
void StepSideRelief() {
  const BattleSetup* setup = GetBattleSetup();
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || setup == nullptr || setup->params.battleType == kNoBattleKind ||
      setup->params.battleType == kReliefFreeBattleKind) {
    return;
  }
  for (BattleSideRecord& side : block->sides) {
    // Filling comes before the held-events test, so time spent with events held still counts. A
    // counter stops growing once it is full and stays there until a call resets it.
    if (side.reliefCounter < kReliefCounterFull) side.reliefCounter += kReliefCounterStep;
  }
  if (RunTimeEventsHeld()) return;
  const int32_t playersSide = PlayersSide();
  for (const int32_t side : {playersSide, 1 - playersSide}) {
    if (block->sides[side].reliefCounter < kReliefCounterFull || !SideReliefWaitPassed(side)) continue;
    int32_t called[2] = {kBattleNoArmy, kBattleNoArmy};
    // Both armies of the pair go into a single event. If only one is waiting it takes the first
    // place and the second stays kBattleNoArmy, so the event has a first army in either case.
    int32_t count = 0;
    for (int32_t army = FirstReliefArmy(side); army < FirstReliefArmy(side) + 2; ++army) {
      if (!IsWaiting(block->armies[army])) continue;
      block->sides[side].reliefCounter = 0;
      called[count++] = army;
    }
    if (count == 0) continue;
    // The other side's counter is emptied as well, so it cannot answer in the next step and must
    // fill up again. CallReinforcementWave, in contrast, resets only its own side.
    block->sides[1 - side].reliefCounter = 0;
    PostArmyEvent(GetBattleEventSystem(), called[0], called[1]);
    return;
  }
  StepReinforcements();
}

// ------------------------------------------------------- main-base threats

namespace {

// Whether a neighbour base of side `side`'s main base is marked and owned
// by the other side; with `withAttack` also whether the main base itself is
// under attack. False for a side without a main base.
bool MainBaseThreatened(const BattleDataBlock& block, int32_t side, bool withAttack) {
  // The side indexes block.sides, so it is checked first; an army without a real side gives false.
  if (!IsSide(side)) return false;
  const int32_t main = block.sides[side].homeBase;
  if (main < 0 || main >= kBattleBases) return false;
  const BattleBaseRecord& base = block.bases[main];
  if (withAttack && (base.baseFlags & kBaseFlagUnderAttack) != 0) return true;
  for (const uint8_t neighbour : base.neighbours) {
    if (neighbour >= kBattleBases) continue;
    const BattleBaseRecord& next = block.bases[neighbour];
    // Neutral neighbours are no threat: the owner must be a real side and differ from the main
    // base's side. The neighbour must also carry the linkable flag.
    if ((next.baseFlags & kBaseFlagLinkable) != 0 && IsSide(next.owner) && next.owner != side) return true;
  }
  return false;
}

}  // namespace

// Uses the side of the given army and also counts an attack on the main base itself.
// PlayerMainBaseThreatened leaves the attack out and reacts only to neighbour bases held by the
// other side.
bool SideMainBaseThreatened(int32_t army) {
  const BattleDataBlock* block = GetBattleDataBlock();
  const BattleArmyRecord* record = GetArmyRecord(army);
  return block != nullptr && record != nullptr && MainBaseThreatened(*block, record->side, true);
}

bool PlayerMainBaseThreatened() {
  const BattleDataBlock* block = GetBattleDataBlock();
  return block != nullptr && MainBaseThreatened(*block, PlayersSide(), false);
}

// ------------------------------------------------------------------- sides

void StepSides(BattleDataBlock* block) {
  constexpr int32_t kMostQuietBaseCount = 4;
  constexpr int32_t kFirstBaseEvent = 3;
  if (block == nullptr) return;
  // The sides are stepped even when no event service is set, and before the base counts are read,
  // so the events below go by the state after the step.
  StepBattleSides(block);
  const auto raise = GetBattleSceneServices().raiseSideEvent;
  if (raise == nullptr) return;
  for (int32_t kind = 0; kind < 3; ++kind) {
    // Looks at side 0 only. Five or more bases of kind 0, 1 or 2 raise event 3, 4 or 5, and this
    // repeats on each step while the count stays that high.
    if (block->sides[0].baseKindCounts[kind] > kMostQuietBaseCount) raise(1, 0, kFirstBaseEvent + kind, 1);
  }
}

// Goes through units and steps the group each one names. Groups already stepped are not
// remembered, so a group named by three attached units gets three calls. Defeated, detached and
// sideless units cause none.
void StepUnitGroups(BattleDataBlock* block) {
  const auto step = GetBattleSceneServices().stepGroup;
  if (block == nullptr || step == nullptr) return;
  for (const BattleUnitRecord& unit : block->units) {
    if (unit.index == kBattleNoUnit || !IsSide(unit.side)) continue;
    if ((unit.flags & kUnitFlagDefeated) != 0 || unit.detached != 0) continue;
    if (unit.group < 0 || unit.group >= kBattleGroups) continue;
    step(unit.group);
  }
}

// By its flags, this finds an army of the same side's list that has fallen, is not kept back and
// has a set-up follow-up of 0. The search ends at the first one, and the given army itself may be
// it.
bool SideHasWaitingEntryArmy(int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  const BattleDataBlock* block = GetBattleDataBlock();
  if (record == nullptr || block == nullptr || !IsSide(record->side)) return false;
  bool found = false;
  ForEachListedArmy(record->side, [&](int32_t candidate) {
    if (candidate < 0 || candidate >= kSetupArmies) return false;
    const uint32_t flags = block->armies[candidate].flags;
    found = (flags & kArmyFallen) != 0 && (flags & kArmyKeptBack) == 0 && block->sideSetup[candidate].followUp == 0;
    return found;
  });
  return found;
}

void WalkSideArmies(int32_t side, const float position[4], int32_t value,
                    void (*visit)(int32_t army, const float position[4], int32_t value)) {
  if (visit == nullptr) return;
  ForEachListedArmy(side, [&](int32_t army) {
    // The position and value are handed through untouched, so a null position reaches the visitor
    // as null.
    if (GetArmyRecord(army) != nullptr) visit(army, position, value);
    return false;
  });
}

// Walks the lists chosen by the mask one after another and skips armies that are out of play. An
// army that stands in two chosen lists is visited twice. The visitor must not change the lists, as
// each count is taken before its walk.
void WalkSideArmyLists(int32_t side, void (*visit)(int32_t army, int32_t value), int32_t value, uint32_t mask) {
  const BattleSideRecord* record = GetSideRecord(side);
  if (record == nullptr || visit == nullptr) return;
  const auto walk = [&](const uint8_t* entries, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      const BattleArmyRecord* army = GetArmyRecord(entries[i]);
      if (army == nullptr || (army->flags & kArmyOutOfPlay) != 0) continue;
      visit(entries[i], value);
    }
  };
  // The order of the bits is the walk's order: 0x1, 0x2, 0x8, then the
  // lists the record does not hold.
  if ((mask & kWalkRegularList) != 0) walk(record->regularArmies.entries, record->regularArmies.Size());
  if ((mask & kWalkSpecialList) != 0) walk(record->specialArmies.entries, record->specialArmies.Size());
  if ((mask & kWalkSecondList) != 0) walk(record->secondArmies.entries, record->secondArmies.Size());
}

// ---------------------------------------------------------- armies and groups

bool SetArmyHold(int32_t army, bool on) {
  // Sets or clears the held flag on the army's current group and, when a unit leads it, on that
  // unit too, so the two stay in step. Only the current group is touched: if the army moves on to
  // another group while held, a later release acts on the new one.
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || (record->flags & kArmyOutOfPlay) != 0) return false;
  const int32_t current = GetArmyCurrentGroup(*record);
  BattleGroupRecord* group = GetGroupRecord(current);
  if (group == nullptr) return false;
  group->flags = static_cast<uint8_t>(on ? group->flags | kGroupHeld : group->flags & ~kGroupHeld);
  // The leader stands with the group only while its slot holds a unit.
  if (IsGroupLedByUnit(current)) SetUnitFlagBits(GetUnitRecord(group->unit), kUnitFlagHeld, on);
  return true;
}

// Moves an army off an empty current group to the first group in its list that is not empty. The
// search starts at the beginning of the list, so it may go back to an earlier group. Only armies
// with the skip flag do this, and false means nothing was changed.
bool SkipBlockedGroup(int32_t army) {
  BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || (record->flags & kArmySkipsBlockedGroups) == 0) return false;
  const BattleGroupRecord* current = GetGroupRecord(GetArmyCurrentGroup(*record));
  if (current == nullptr || (current->flags & kGroupEmpty) == 0) return false;
  const int32_t count =
      record->groupCount < 0 ? 0 : (record->groupCount > kArmyGroupListCapacity ? kArmyGroupListCapacity : record->groupCount);
  for (int32_t i = 0; i < count; ++i) {
    const BattleGroupRecord* group = GetGroupRecord(record->groupList[i]);
    if (group == nullptr || (group->flags & kGroupEmpty) != 0) continue;
    record->groupPosition = i;
    // The army's position is kept with its current group, so it has to follow the change; distance
    // checks use the army's position and would otherwise measure from the group left behind.
    for (int32_t k = 0; k < 4; ++k) record->position[k] = group->position[k];
    return true;
  }
  return false;
}

bool SetUnitRuntimeState(int32_t state, int32_t unit) {
  constexpr int32_t kMemberState = 1;
  constexpr int32_t kMostState = 3;
  const BattleUnitRecord* record = GetUnitRecord(unit);
  UnitRuntimeRecord* runtime = GetUnitRuntimeRecord(unit);
  if (record == nullptr || runtime == nullptr) return false;
  const BattleGroupRecord* group = GetGroupRecord(record->group);
  const bool liveGroup = group != nullptr && GetArmyRecord(group->army) != nullptr &&
                         (group->flags & (kGroupOut | kGroupEmpty)) == 0;
  // A unit attached to a live group is forced into state 1 whatever was asked for. A request for
  // state 3 on such a unit therefore sets 1, or answers false when it is already in 1.
  if (record->detached == 0 && liveGroup) state = kMemberState;
  // Setting the present state again is refused, so the wait timer is reset only on a real change.
  if (state < kMemberState || state > kMostState || state == runtime->controller) return false;
  runtime->controller = state;
  runtime->waitTimer = 0;
  return true;
}

// Stores the leader's strength as thousandths of its maximum and returns it. A strength of 450 out
// of 600 gives 750. The result is held to 0 to 1000 and cut to a whole number, so a nearly
// defeated leader can read as 0. Without a leader unit nothing is stored.
int32_t UpdateGroupStrengthPermille(int32_t group) {
  constexpr int32_t kFull = 1000;
  BattleGroupRecord* record = GetGroupRecord(group);
  const BattleUnitRecord* leader = record != nullptr ? GetUnitRecord(record->unit) : nullptr;
  if (leader == nullptr) return 0;
  // A fixed unit with no strength left keeps the last stored factor instead of dropping to 0.
  if ((leader->flags & kUnitFlagFixed) != 0 && leader->strength == 0.0f) return record->leaderFactor;
  int32_t permille = 0;
  // The maximum is tested before the division; a leader without one gets 0.
  if (leader->maximumStrength > 0.0f) {
    const float ratio = leader->strength / leader->maximumStrength * static_cast<float>(kFull);
    permille = ratio >= static_cast<float>(kFull) ? kFull : (ratio > 0.0f ? static_cast<int32_t>(ratio) : 0);
  }
  record->leaderFactor = permille;
  return permille;
}

// Gives the group's stored position, or that of a member's actor when the group has lost its
// leader. A missing, removed or empty group gives the origin with a fourth component of 1, so out
// holds usable numbers in each case.
void GroupDisplayPosition(int32_t group, float out[4]) {
  constexpr int32_t kMostCountedMode = 1;
  if (out == nullptr) return;
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = 1.0f;
  const BattleGroupRecord* record = GetGroupRecord(group);
  if (record == nullptr || GetArmyRecord(record->army) == nullptr || (record->flags & (kGroupOut | kGroupEmpty)) != 0) {
    return;
  }
  // The stored count bounds a walk over indexEntries, so it is held to the pool size first. Each
  // entry is checked too, as it is an index into the pool and not a unit number.
  const int32_t listed = std::clamp(record->indexCount, 0, kGroupPoolEntries);
  if ((record->flags & kGroupLeaderless) != 0 && listed > 0 &&
      (record->modeWords[0] == 0 || record->modeWords[1] != 0)) {
    for (int32_t i = 0; i < listed; ++i) {
      const int32_t e = record->indexEntries[i];
      if (e < 0 || e >= kGroupPoolEntries) continue;
      const BattleUnitRecord* unit = GetUnitRecord(record->entries[e].words[0]);
      // The first listed member with a detached value of 0 or 1 supplies the position. If none has
      // one, the walk ends and the group's own position is used below.
      if (unit == nullptr || unit->detached < 0 || unit->detached > kMostCountedMode) continue;
      const hxgl::S_VECTOR4 at = GetActorPositionOf(unit);
      out[0] = at.x;
      out[1] = at.y;
      out[2] = at.z;
      out[3] = at.w;
      return;
    }
  }
  for (int32_t k = 0; k < 4; ++k) out[k] = record->position[k];
}

// Works out the mood value shown for an army in this step. Modifiers with time left each add their
// step to the stored mood and lose one step of time. The stored value is not written here, so
// their effect lasts only while they run and does not pile up.
int32_t StepArmyMood(int32_t army) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || army < 0 || army >= kBattleArmies) return -1;
  BattleArmyRecord& record = block->armies[army];
  BattleArmyRecord::Mood& mood = record.mood;
  constexpr uint32_t kMoodFrozen = kArmyOutOfPlay | 0x8u;
  // Held or out-of-play armies keep their last shown value and their modifiers do not run down, so
  // the time left resumes afterwards.
  if (!IsSide(record.side) || (record.flags & kMoodFrozen) != 0) return mood.displayed;

  const BattleSideRecord* side = GetSideRecord(record.side);
  const int32_t node = ArmyNode(record);
  if (side != nullptr && node != kBattleNoRouteNode) {
    const int32_t control = block->routeNodes[node].control;
    // Side 0 holds the positive control values, side 1 the negative ones.
    const bool ownOrNeutralGround = control == 0 || (control > 0 && side->sideIndex == 0) ||
                                    (control < 0 && side->sideIndex != 0);
    if (ownOrNeutralGround) {
      StepArmyCounterPair(&record);
      // The counter pair moves only on own or neutral ground. When its two values meet, modifier 3
      // is started for the mood's length, up to the longest allowed. This comes before the
      // modifier loop, so it takes effect in the same step.
      if (mood.counterPair[0] == mood.counterPair[1]) {
        mood.modifiers[3] = std::min(mood.length, kArmyMoodLongestLength);
      }
    }
  }
  const ArmyAiRecord* ai = GetArmyAiRecord(army);
  const bool engaged = ai != nullptr && (ai->flags & kArmyAiEngaged) != 0;
  const bool lifted = mood.modifiers[0] > 0 || mood.modifiers[1] > 0;
  // The first counter starts over while modifier 0 or 1 is running, or when the army is not
  // engaged and its group sum equals the recorded one. This is read before the countdown below, so
  // a modifier in its last step still counts.
  if (lifted || (!engaged && SumOverArmyGroups(army) == mood.groupSum)) mood.counterPair[0] = 0;

  bool ran[kArmyMoodModifiers] = {};
  int32_t value = mood.stored;
  for (int32_t m = 0; m < kArmyMoodModifiers; ++m) {
    if (mood.modifiers[m] <= 0) continue;
    ran[m] = true;
    value += kArmyMoodSteps[m];
    --mood.modifiers[m];
  }
  value = std::clamp(value, 0, kArmyMoodHighest);
  if (value != mood.stored) {
    // The two ends of the scale are reserved: the top is reached only with modifier 0 and 0 only
    // with the last modifier. Otherwise the value stops one short, so a sum that falls to 0
    // through other modifiers shows 1. A stored mood already at an end is left there when nothing
    // moves it.
    if (value == kArmyMoodHighest && !ran[0]) value = kArmyMoodHighest - 1;
    if (value == 0 && !ran[kArmyMoodModifiers - 1]) value = 1;
  }
  mood.displayed = value;
  return value;
}

// Fills in the unit for each member slot from its group and place in the group. Finished entries
// are skipped, and a slot whose group does not exist keeps the unit it had.
void ResolveEntryUnits(EntryUnitsRecord entries[kResolvedEntries]) {
  if (entries == nullptr || GetBattleDataBlock() == nullptr) return;
  for (int32_t n = 0; n < kResolvedEntries; ++n) {
    EntryUnitsRecord& entry = entries[n];
    if (entry.done != 0) continue;
    for (EntryMemberSlot& slot : entry.members) {
      if (const BattleGroupRecord* group = GetGroupRecord(slot.group)) {
        slot.unit = FindGroupMemberUnit(*group, slot.memberSlot);
      }
    }
  }
}

// Draws a value from the lower of the strength parameter and a hundredth of the side's troops, up
// to but not including the parameter minus 500. With a parameter value of 2000 and 120000 troops
// the result is 1200 to 1499.
int32_t RandomStrengthValue(int32_t army) {
  constexpr int32_t kHighBelowParameter = 500;
  const BattleArmyRecord* record = GetArmyRecord(army);
  const BattleSideRecord* side = record != nullptr ? GetSideRecord(record->side) : nullptr;
  if (side == nullptr) return 0;
  const int32_t s = TuningParameter(kStrengthValueParameter) / 1000;
  const int32_t troops = static_cast<int32_t>(side->troops / 100u);
  const int32_t low = s < troops ? s : troops;
  const int32_t high = s - kHighBelowParameter;
  // With many troops the lower bound passes the upper one, and the upper bound is returned: 180000
  // troops in the same example give 1500. No random draw is made then, nor when the bounds are
  // less than 2 apart.
  if (high < low) return high;
  if (high - low < 2) return low;
  return low + static_cast<int32_t>(RandomInt(static_cast<uint32_t>(high - low)));
}

// Restores a player's unit to full strength and charges the retry cost to the army's set-up pool.
// Only the missing unit stops it; without an army the unit is still restored and the retry flag
// set, but nothing is charged.
bool RestorePlayerUnit(int32_t player) {
  BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  BattleDataBlock* block = GetBattleDataBlock();
  if (players == nullptr || block == nullptr || player < 0 || player >= kBattlePlayerCount) return false;
  BattlePlayerRecord& record = players->players[player];
  BattleUnitRecord* unit = GetUnitRecord(record.unit);
  if (unit == nullptr) return false;
  unit->strength = unit->maximumStrength;
  BattleArmyRecord* army = GetArmyRecord(record.army);
  if (army != nullptr && record.army < kSetupArmies) {
    SideSetupEntry& entry = block->sideSetup[record.army];
    const int64_t cost = TuningParameter(kRetryCostParameter) / 1000;
    // The pool is computed in 64 bits and then held between 0 and its maximum, so a pool of 300
    // with a cost of 500 ends at 0. A pool too small for the cost does not prevent the retry.
    int64_t pool = static_cast<int64_t>(entry.pool) - cost;
    if (pool > entry.poolMax) pool = entry.poolMax;
    if (pool < 0) pool = 0;
    entry.pool = static_cast<int32_t>(pool);
    // With the follow-up at -1 the army no longer meets the tests for 0 in IsStillToCome and
    // SideHasWaitingEntryArmy. The army record below holds a follow-up of its own and is set
    // alike.
    entry.followUp = -1;
  }
  if (army != nullptr) army->followUp = -1;
  record.flagWord = static_cast<uint16_t>(record.flagWord | kPlayerRetried);
  return true;
}

int32_t RestorePlayerUnitForRetry(int32_t player) { return RestorePlayerUnit(player) ? kRetryAnswer : 0; }

// ---------------------------------------------------------- stratagem casts

int32_t CreatePlayerStratagemInstance(int32_t player, int32_t stratagem, const float point[4]) {
  // Creates the stratagem for the player's unit, aimed at the given point, or at the player's
  // actor when there is no point, or at the origin when the actor has no position either. A player
  // who is not taking part or has no unit gets -1.
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  if (record == nullptr || GetUnitRecord(record->unit) == nullptr) return -1;
  float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  if (point != nullptr) {
    for (int32_t i = 0; i < 4; ++i) at[i] = point[i];
  } else if (!GetBattlePlayerActorPosition(player, at)) {
    // The failed lookup may have written part of the array, so the whole point is set again.
    at[0] = at[1] = at[2] = 0.0f;
    at[3] = 1.0f;
  }
  const hxgl::S_VECTOR4 aim{at[0], at[1], at[2], at[3]};
  return CreateStratagemInstanceForUnit(GetStratagemBoard(), stratagem, record->unit, &aim);
}

// ------------------------------------------------------------ announcements

namespace {

// The grid cell of a world point, or none (-1) for a point outside.
void PointCell(const float* point, int32_t* x, int32_t* z) {
  *x = *z = -1;
  if (point == nullptr || !IsInsideBattleWorld(point)) return;
  *x = BattleGridIndexOf(point[0]);
  *z = BattleGridIndexOf(point[2]);
}

}  // namespace

namespace {

const BattleBaseRecord* PlayersMainBase() {
  const BattleSideRecord* side = GetSideRecord(PlayersSide());
  return side != nullptr ? GetBaseRecord(side->homeBase) : nullptr;
}

}  // namespace

// Battle kinds 1, 3, 5, 7 and 9 have their own text, and this is decided first, even in a
// two-player game. Otherwise the two-player text needs both the mode flag and a real side from the
// scene service. The last answer equals the plain code of announcement kind 3.
int32_t SceneKindAnnouncementText() {
  const int32_t kind = GetBattleSetupKind();
  if (kind >= 1 && kind <= 9 && kind % 2 == 1) return kSceneKindOddText;
  const auto sideByte = GetBattleSceneServices().sceneSideByte;
  const int32_t byte = sideByte != nullptr ? sideByte() : -1;
  if (TestGameModeFlags(kModeTwoPlayers, 0) && IsSide(byte)) return kSceneKindTwoPlayerText;
  return kAnnouncementFirstText + 3;
}

// Chooses the text, tag and map cell for an announcement kind and passes them to the overload that
// posts it. Kinds tied to a place answer false when their base or army is missing, and kinds not
// in the switch, such as 5, also give false. A place outside the world is still announced, with
// cells of -1.
bool PostBattleAnnouncement(int32_t kind) {
  constexpr int32_t kModeTag = 8;
  constexpr int32_t kPlainTag = 10;
  BattleEventSystem* system = GetBattleEventSystem();
  const BattleDataBlock* block = GetBattleDataBlock();
  if (system == nullptr || block == nullptr) return false;
  const int32_t code = kAnnouncementFirstText + kind;
  int32_t cellX = -1;
  int32_t cellZ = -1;
  switch (kind) {
    case 0:
    case 1:
      return PostBattleAnnouncement(system, kBattleNoSide, code, kModeTag,
                                    GetGameModeState()->situation.load(std::memory_order_relaxed), -1, -1);
    case 2:
    case 8:
    case 9:
      return PostBattleAnnouncement(system, kBattleNoSide, code, kPlainTag, 0, -1, -1);
    case 3: {
      const BattleBaseRecord* base = PlayersMainBase();
      if (base == nullptr) return false;
      PointCell(base->position, &cellX, &cellZ);
      return PostBattleAnnouncement(system, kBattleNoSide, SceneKindAnnouncementText(), kPlainTag, 0, cellX, cellZ);
    }
    case 4:
    case 6: {
      // Kind 4 names the battle's key base, kind 6 the players' own.
      const BattleBaseRecord* base = kind == 4 ? GetBaseRecord(block->keyBase) : PlayersMainBase();
      if (base == nullptr) return false;
      PointCell(base->position, &cellX, &cellZ);
      return PostBattleAnnouncement(system, kBattleNoSide, code, 0, 0, cellX, cellZ);
    }
    case 7: {
      const BattlePlayerRecord* player = Player(0);
      const BattleArmyRecord* army = player != nullptr ? GetArmyRecord(player->army) : nullptr;
      if (army == nullptr) return false;
      PointCell(army->position, &cellX, &cellZ);
      // The only case that names a side, that of the first player's army; the others post with
      // kBattleNoSide.
      return PostBattleAnnouncement(system, army->side, code, 0, 0, cellX, cellZ);
    }
    default:
      return false;
  }
}

// ---------------------------------------------------------- game-mode tests

bool IsModeOutcomeFlagSet() { return GetGameModeState()->outcomeFlag.load(std::memory_order_relaxed) != 0; }

// True during the first 60 frames of the mode clock, counters 0 to 59.
bool IsBattleClockStarting() { return GetModeFrameCounter() < static_cast<uint32_t>(kFramesPerSecond); }

bool BattleModeHasPlacedBase() {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr) return false;
  // Only these situations can answer true; the listed cases share one break and continue to the
  // base search below. A single valid base with a start side other than -1 is then enough.
  switch (GetGameModeState()->situation.load(std::memory_order_relaxed)) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 12:
    case 18:
    case 20:
      break;
    default:
      return false;
  }
  for (const BattleBaseRecord& base : block->bases) {
    if (IsBaseValid(base) && base.startSide != -1) return true;
  }
  return false;
}

// Gives in percent how far an item slot of a set-up army has come from its use frame to its ready
// frame. Used at frame 600 and ready at 1200, it gives 50 at frame 900. Bad indexes answer 100,
// the same as a slot that is ready.
int32_t BaseCaptureProgress(int32_t entry, int32_t slot) {
  constexpr int64_t kFull = 100;
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || entry < 0 || entry >= kSetupArmies || slot < 0 || slot >= kSideSetupItemSlots) {
    return static_cast<int32_t>(kFull);
  }
  const SideSetupEntry::ItemSlotState& state = block->sideSetup[entry].itemStates[slot];
  const int64_t start = state.useFrame;
  const int64_t end = state.readyFrame;
  // A use frame of 0 means the slot was not used, and equal frames would divide by zero; both
  // count as complete.
  if (start == 0 || start == end) return static_cast<int32_t>(kFull);
  const int64_t progress = (static_cast<int64_t>(GetModeFrameCounter()) - start) * kFull / (end - start);
  // Anything outside 0 to 100 reads as complete, which covers a ready frame already passed and
  // also a use frame that lies ahead of the clock.
  return progress >= 0 && progress <= kFull ? static_cast<int32_t>(progress) : static_cast<int32_t>(kFull);
}

// ------------------------------------------------------------ maximum words

namespace {

// Added in 64 bits and held at the largest int32, so a late clock cannot wrap the sum to a
// negative number that would lose each comparison with a stored maximum.
int32_t ClockStampedValue(int32_t value) {
  const int64_t sum = static_cast<int64_t>(value) + static_cast<int64_t>(GetModeFrameCounter());
  return sum > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(sum);
}

}  // namespace

// Turns a duration into a frame number by adding the clock and keeps the latest one in the side's
// record. At frame 1000 a value of 300 gives 1300; if 1500 is stored it stays, yet 1300 is
// returned. An invalid side changes nothing but still gets the sum.
int32_t SideMaxValue(int32_t side, int32_t value) {
  const int32_t sum = ClockStampedValue(value);
  BattleDataBlock* block = GetBattleDataBlock();
  if (block != nullptr && IsSide(side) && block->sides[side].maximumWord < sum) block->sides[side].maximumWord = sum;
  return sum;
}

// The same rule as SideMaxValue, kept for each army. The bound is kBattleArmies, so armies beyond
// the set-up ones have a maximum too.
int32_t ArmyMaxValue(int32_t army, int32_t value) {
  const int32_t sum = ClockStampedValue(value);
  BattleDataBlock* block = GetBattleDataBlock();
  if (block != nullptr && army >= 0 && army < kBattleArmies && block->armies[army].maximumWord < sum) {
    block->armies[army].maximumWord = sum;
  }
  return sum;
}

// ------------------------------------------------------------ field objects

namespace {

constexpr int32_t kFieldObjectFramesPerRate = 60;

// The first rate of type `type`'s settings entry; 0 for a type outside
// the table.
float FieldObjectRate(const FieldObjectSettings* settings, int32_t type) {
  // The type indexes the settings table, so this check lets both callers pass unknown types. The
  // settings pointer itself must have been checked by then.
  if (type < 0 || type >= kFieldObjectTypes) return 0.0f;
  return settings->types[type].rates[0];
}

// A rate turned into whole units of the value it moves; a rate that is
// negative, or not a number, moves nothing, and a huge one is held.
int32_t WholeUnits(double amount) {
  // Written as a negated comparison because a value that is not a number fails every comparison
  // and so ends here as 0. The upper test is needed as well, since converting a double too large
  // for int32 is undefined.
  if (!(amount > 0.0)) return 0;
  if (amount >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(amount);
}

// The addition is done in 64 bits and held at both ends of int32, so repeated effects stop at the
// limit instead of wrapping round.
int32_t SaturatedAdd(int32_t value, int32_t amount) {
  const int64_t sum = static_cast<int64_t>(value) + amount;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

}  // namespace

// Lowers values[1] for objects of type 4 or 5 that act on a different side. True means the input
// was usable, not that a value changed: other types and the object's own side also answer true.
// These return before the random draw.
bool ApplyFieldObjectRate(const FieldObjectSettings* settings, int32_t type, int32_t objectSide, int32_t side,
                          int32_t values[kFieldObjectValues]) {
  if (type == kFieldObjectNoType || settings == nullptr || values == nullptr) return false;
  if ((type != 4 && type != 5) || side == objectSide) return true;
  const int32_t scaled = WholeUnits(static_cast<double>(FieldObjectRate(settings, type)) * kFieldObjectFramesPerRate);
  // The quotient is the certain loss and the remainder the chance of losing one more, so the
  // average over many calls matches the rate. A rate of 2.5 is scaled to 150 first, and that 150
  // is split by kFieldObjectRateDivisor.
  int32_t drop = scaled / kFieldObjectRateDivisor;
  const int32_t chance = scaled % kFieldObjectRateDivisor;
  // The draw is taken for every wearing object, also without a chance,
  // so the generator moves the same way whatever the rate.
  if (static_cast<int32_t>(RandomInt(kFieldObjectRateDivisor)) < chance) ++drop;
  values[1] = SaturatedAdd(values[1], -drop);
  return true;
}

// Types 0 and 1 raise values[0] for the object's own side, types 2 and 3 lower it for others
// unless they are exempt, and type 6 raises values[2] for any side. Amounts for the first four are
// a share of values[1]. Results are limited only by int32, not by 0 or values[1]; callers must
// apply such bounds.
bool ApplyFieldObjectEffect(const FieldObjectSettings* settings, int32_t type, int32_t objectSide,
                            int32_t values[kFieldObjectValues], int32_t side, bool exempt) {
  if (type == kFieldObjectNoType || settings == nullptr || values == nullptr) return false;
  const double rate = FieldObjectRate(settings, type);
  switch (type) {
    case 0:
    case 1:
      // values[1] is read as it stands, so after ApplyFieldObjectRate has lowered it the share
      // becomes smaller too. A negative product counts as 0 in WholeUnits and moves nothing.
      if (side == objectSide) values[0] = SaturatedAdd(values[0], WholeUnits(rate * values[1] / kFieldObjectRateDivisor));
      break;
    case 2:
    case 3:
      if (side != objectSide && !exempt) {
        values[0] = SaturatedAdd(values[0], -WholeUnits(rate * values[1] / kFieldObjectRateDivisor));
      }
      break;
    case 6:
      values[2] = SaturatedAdd(values[2], WholeUnits(rate));
      break;
    default:
      break;
  }
  return true;
}

// ------------------------------------------------------------ target marks

bool ClearArmyTargetMark(int32_t* army) {
  // The caller's index is copied and then replaced by none before the other checks, so it is
  // forgotten even when the answer is false. The mark on the army itself is removed only if its
  // character row carries the flag for it, and only then is the answer true.
  if (army == nullptr) return false;
  const int32_t index = *army;
  *army = kBattleNoArmy;
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || index < 0 || index >= kBattleArmies) return false;
  BattleArmyRecord& record = block->armies[index];
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), record.masterRow);
  if (row == nullptr || (row->flags & kRowFlagClearsTargetMark) == 0) return false;
  record.flagsB &= ~kArmyTargetMark;
  return true;
}
