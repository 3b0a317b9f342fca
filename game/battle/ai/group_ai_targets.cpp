/*
 * Chooses what a group fights, which is a hostile group, failing that a battle object, failing
 * that nothing, and stores the choice in the group's AI record. UpdateGroupTargets drives this for
 * a group that is due: it asks FindGroupToEngage first and FindObjectToAttack second. Candidate
 * groups go through filters on state, side and route, then a distance test picked by the army's
 * orders and state, and the lowest GroupEngageCost wins. Cost and distance tests read the
 * engagedGroup of the previous pass, so it has to stay in place until the group search returns.
 * UpdatePlayerGroupTarget skips the searches and copies the target of the player's unit.
 */
#include "game/battle/ai/group_ai_targets.h"

// Sections: small tests; the engagement tests; the searches; the upkeep; a
// player's group.

#include "engine/core/shared_random.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/ai/group_ai.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_node_steps.h"
#include "game/battle/sim/route_table_build.h"
#include "game/battle/sim/unit_target_queries.h"

namespace {

// Two bits in one mask: either of them set is enough to rule an army out.
constexpr uint32_t kArmyHidden = 0x300u;
constexpr uint32_t kArmyNotTargetable = 0x8000000u;
constexpr uint32_t kArmyOutOfFight = 0x2000000u;
constexpr uint32_t kArmyMarchingToOrderNode = 0x80u;
constexpr uint32_t kArmyStationaryPost = 0x1000u;
constexpr uint32_t kArmyRecordNotTargetable = 0x8u;
constexpr uint8_t kGroupFortified = 0x20u;
constexpr float kFortifiedReach = 2000.0f;
constexpr float kFollowReach = 2000.0f;
constexpr float kPostReach = 1000.0f;
constexpr float kHeldBackReach = 4000.0f;
// Added once for each drawback GroupEngageCost finds, in the same unit as the distances, so one
// drawback weighs as much as 3000 of extra distance.
constexpr float kCostPenalty = 3000.0f;
constexpr float kObjectSearchReach = 3000.0f;
constexpr uint32_t kRollEndsSearch = 95;
// The side's army lists the wide search walks.
constexpr int32_t kWideSearchSides = 2;

bool IsNodeIndex(int32_t node) { return node >= 0 && node < kBattleRouteNodes; }

bool IsEngagedWith(const GroupAiRecord& group, const GroupAiRecord& candidate) {
  return group.engagedGroup == &candidate;
}

bool IsFortified(const GroupAiRecord& record) {
  const BattleGroupRecord* battle = GroupBattleRecord(record);
  return battle != nullptr && (battle->flags & kGroupFortified) != 0;
}

// A group whose slots hold only pool soldiers (present, none arriving)
// and one whose soldiers are all units (present equal to arriving) do not
// fight each other, either way round.
bool AreSlotsMismatched(const GroupAiRecord& own, const GroupAiRecord& other) {
  // Without both battle records nothing can be compared, and the pair counts as matched. An empty
  // group has equal masks (0 and 0), so it falls on the all-units side. Example: occupied 0x0F
  // with bound 0 against occupied 0x07 with bound 0x07 is a mismatch, while two empty groups are
  // not, since a pool-only group needs a non-zero occupied mask.
  const BattleGroupRecord* a = GroupBattleRecord(own);
  const BattleGroupRecord* b = GroupBattleRecord(other);
  if (a == nullptr || b == nullptr) return false;
  const bool aPoolOnly = a->occupiedMask != 0 && a->boundMask == 0;
  const bool bPoolOnly = b->occupiedMask != 0 && b->boundMask == 0;
  return (aPoolOnly && b->occupiedMask == b->boundMask) || (a->occupiedMask == a->boundMask && bPoolOnly);
}

}  // namespace

// ---------------------------------------------------------------- small tests

bool IsGroupTargetable(const GroupAiRecord& record) {
  // Looks at the candidate alone: side, route and distance are left to the callers. The army
  // pointer is tested here because the lines below read through it. A missing battle record does
  // not rule the group out; it just skips the flag test on that record.
  if (!IsGroupAiActive(&record) || record.army == nullptr) return false;
  const ArmyAiRecord* army = record.army;
  if ((army->flags & (kArmyHidden | kArmyNotTargetable | kArmyOutOfFight)) != 0 || army->state == 17) return false;
  const BattleArmyRecord* battle = GroupArmyRecord(record);
  if (battle != nullptr && (battle->flags & kArmyRecordNotTargetable) != 0) return false;
  return !IsInNarrowCell(record.position, record.node);
}

// The mask read is that of the first argument's side, so the order of the arguments matters
// wherever two sides' masks differ. With a mask of 0x2, a candidate of side 1 gives 0x2 & (1 <<
// 1), which is non-zero, so it is hostile. Both sides are checked before the shift, so a group
// without a side is hostile to no one.
bool IsGroupHostile(const GroupAiRecord& group, const GroupAiRecord& candidate) {
  const int32_t side = GroupSide(group);
  const int32_t other = GroupSide(candidate);
  if (side == kBattleNoSide || other == kBattleNoSide) return false;
  return (GetSideHostileMask(side) & (1u << other)) != 0;
}

bool IsCellBlocked(const hxgl::S_VECTOR4& point) {
  const BattleSimBlock* sim = GetBattleSimBlock();
  if (sim == nullptr) return false;
  int32_t xz[2];
  GroupCellOf(point, xz);
  // The pair goes in with its second element first, the reverse of the order GroupCellOf fills it.
  // Without a sim block the function has already answered "not blocked".
  return TestVisibilityBit(xz[1], xz[0], *sim);
}

// True means no objection, so a group outside a garrison army passes at once. A garrison group
// passes when the group it is engaged with stands on one of the two route nodes listed for the
// grid cell under the garrison group itself.
bool IsEngagedInGarrisonArea(const GroupAiRecord& record) {
  if (record.army == nullptr || !IsGarrisonArmy(record.army->army)) return true;
  const GroupAiRecord* engaged = record.engagedGroup;
  const BattleGridCell* cell = GetGridCellAt(&record.position.x);
  if (engaged == nullptr || cell == nullptr) return false;
  // The range check comes first so that an engaged group without a node cannot match a cell entry
  // that holds the same "no node" value.
  return engaged->node < kBattleNoRouteNode &&
         (cell->routeNodes[0] == engaged->node || cell->routeNodes[1] == engaged->node);
}

// ---------------------------------------------------------- engagement tests

bool EngageTestPursuit(const GroupAiRecord& candidate, const GroupAiRecord& group) {
  // Without a usable target army the ordinary engage radius decides. With one,
  // kEngageRadiusTargeted applies to groups of that army and also to the group already engaged,
  // whichever army it belongs to; other candidates are measured against kEngageRadius.
  const int32_t target = group.army != nullptr ? group.army->stateTargetArmy : kBattleNoArmy;
  if (target < 0 || target >= kBattleNoArmy) return IsWithinEngageRadius(candidate, group);
  const bool own = (candidate.army != nullptr && candidate.army->army == target) || IsEngagedWith(group, candidate);
  return HorizontalDistance(candidate.position, group.position) <= (own ? kEngageRadiusTargeted : kEngageRadius);
}

bool EngageTestFollow(const GroupAiRecord& candidate, const GroupAiRecord& group) {
  const int32_t target = group.army != nullptr ? group.army->stateTargetArmy : kBattleNoArmy;
  const ArmyAiRecord* followed = GetArmyAiRecord(target);
  if (target >= kBattleNoArmy || followed == nullptr || (followed->flags & kArmyAiActive) == 0) {
    return IsWithinEngageRadius(candidate, group);
  }
  // Measured from the followed army's position and not from the group's, so a group that has
  // strayed still picks fights around the army it accompanies. When that army is missing or
  // inactive, the test above falls back to the group's own radius.
  return HorizontalDistance(candidate.position, followed->position) <= kFollowReach;
}

bool EngageTestPost(const GroupAiRecord& candidate, const GroupAiRecord& group) {
  // The post is resolved in order of preference: the base the army's policy targets, then the
  // policy's goal point, then the spot where the group stands. Position and node are replaced
  // together, because the node test and the distance test below must describe the same place.
  hxgl::S_VECTOR4 post = group.position;
  int32_t node = group.node;
  const ArmyAiRecord* army = group.army;
  const BattleSimBlock* sim = GetBattleSimBlock();
  const BattleBaseRecord* base = army != nullptr ? GetBaseRecord(army->policyTargetBase) : nullptr;
  if (base != nullptr && sim != nullptr) {
    // GetBaseRecord returning a record is what vouches for policyTargetBase before it is used as
    // an index into the sim's bases.
    post = hxgl::S_VECTOR4{base->position[0], base->position[1], base->position[2], 1.0f};
    node = sim->bases[army->policyTargetBase].node;
  } else if (army != nullptr && IsNodeIndex(army->policyGoalNode)) {
    post = army->policyGoal;
    node = army->policyGoalNode;
  }
  bool inPost = candidate.node == node;
  if (!inPost) {
    // A candidate on another node still counts as in the post when a route link joins the two
    // nodes and its byte at index 2 equals 2. The 1000 reach is then measured from the post, so
    // both conditions have to hold.
    const uint8_t* link = FindGroupRouteLink(candidate.node, node);
    inPost = link != nullptr && link[2] == 2;
  }
  return inPost && HorizontalDistance(candidate.position, post) <= kPostReach;
}

bool EngageTestHold(GroupAiContext& context, const GroupAiRecord& candidate, const GroupAiRecord& group) {
  // A group barred from rejoining its formation is judged from where it stands, before the
  // held-back and formation rules get a say.
  if ((group.flags & kGroupAiRejoinBlocked) != 0) return IsWithinEngageRadius(candidate, group);
  const int32_t order = group.army != nullptr ? group.army->order : 0;
  if ((group.flags & kGroupAiHeldBack) != 0) {
    if (order == 15) return false;
    const uint16_t toGroup = GroupRouteCost(context.routes, kRouteTableA, group.formationNode, group.node);
    const uint16_t toCandidate = GroupRouteCost(context.routes, kRouteTableA, group.formationNode, candidate.node);
    // A held-back group turns down candidates that lie farther from its formation node, by route
    // cost, than it does itself, so a fight does not draw it further out. With a cost of 300 to
    // the group and 400 to the candidate the answer is no; with 400 and 300, or equal costs, the
    // straight distance decides.
    if (toGroup < toCandidate) return false;
    return HorizontalDistance(candidate.position, group.position) <= kHeldBackReach;
  }
  const bool own = IsEngagedWith(group, candidate);
  // The radius is settled in steps, later ones overriding: first by whether the candidate is
  // already engaged, then order 15 forces kEngageRadius, and otherwise a flagged group type uses
  // its own pair. It is applied around the formation goal, not around the group.
  float radius = own ? kEngageRadius : kHeldBackReach;
  if (order == 15) {
    radius = kEngageRadius;
  } else if (IsGroupTypeFlagged(group)) {
    radius = own ? kEngageRadiusTargeted : kEngageRadius;
  }
  return HorizontalDistance(candidate.position, group.formationGoal) <= radius;
}

// The first matching rule wins, so the order of the tests is a priority: a stationary post
// outranks a hold order, which outranks the army states 8, 12 and 13. Anything else gets the plain
// engage radius. A group without an army never passes.
bool PassesEngageDistance(GroupAiContext& context, const GroupAiRecord& candidate, const GroupAiRecord& group) {
  const ArmyAiRecord* army = group.army;
  if (army == nullptr) return false;
  if ((army->flags & kArmyStationaryPost) != 0) return EngageTestPost(candidate, group);
  if (IsGroupHoldOrder(army->order)) return EngageTestHold(context, candidate, group);
  if (army->state == 8) return EngageTestFollow(candidate, group);
  if (army->state == 12 || army->state == 13) return EngageTestPursuit(candidate, group);
  return IsWithinEngageRadius(candidate, group);
}

// The full filter for a single candidate. It accepts null, so callers can hand over the result of
// a record lookup unchecked.
bool CanGroupEngage(GroupAiContext& context, const GroupAiRecord* candidate, const GroupAiRecord& group) {
  if (candidate == nullptr || !IsGroupTargetable(*candidate) || !IsGroupAiActive(&group)) return false;
  if (!IsGroupHostile(*candidate, group)) return false;
  // A candidate of a flagged group type is exempt from the joined-node test, and further down a
  // flagged group is exempt from the route tests. The two exemptions are separate: one looks at
  // the candidate, the other at the group that searches.
  if (!IsGroupTypeFlagged(*candidate) && !AreNodesJoined(candidate->node, group.node)) return false;
  if (!IsFortified(group) && AreSlotsMismatched(*candidate, group)) return false;
  // A fortified candidate within 2000 is accepted here, ahead of the route tests and the
  // order-based distance test. Beyond 2000 it is not refused but goes through the remaining tests
  // like others.
  if (IsFortified(*candidate) && HorizontalDistance(candidate->position, group.position) <= kFortifiedReach) return true;
  // The base check of an army whose target is another army is left out:
  // the battle grid's base check it needs (with the point it returns) is
  // not built.
  if (!IsGroupTypeFlagged(group)) {
    if (IsRouteNodeState3Or4(candidate->node)) return false;
    // The first hop from the group towards the candidate must exist and must not be a node in
    // state 3 or 4, even when the candidate's own node passes that test.
    const int32_t next = NextGroupRouteHop(context.routes, group.node, candidate->node);
    if (next >= kBattleNoRouteNode || IsRouteNodeState3Or4(next)) return false;
    if (!IsNodeNear(GetBattleDataBlock(), context.routes, candidate->node, group.node)) return false;
  }
  return PassesEngageDistance(context, *candidate, group);
}

// The wide search's filter. It does not test hostility, because FindEngageGroupWide walks just the
// sides in the hostile mask; a new caller has to make that check itself. Unlike in CanGroupEngage,
// the fortified shortcut comes after the route tests, so a fortified candidate must still be
// reachable here unless the group's type is flagged.
bool CanEngageWide(GroupAiContext& context, const GroupAiRecord& candidate, const GroupAiRecord& group) {
  if (!IsGroupAiActive(&candidate) || IsInNarrowCell(candidate.position, candidate.node)) return false;
  if (!IsGroupTypeFlagged(group)) {
    if (!AreNodesJoined(group.node, candidate.node) || IsRouteNodeState3Or4(candidate.node)) return false;
    const int32_t next = NextGroupRouteHop(context.routes, group.node, candidate.node);
    if (next >= kBattleNoRouteNode || IsRouteNodeState3Or4(next)) return false;
    if (!IsNodeNear(GetBattleDataBlock(), context.routes, candidate.node, group.node)) return false;
  }
  if (IsFortified(candidate) && HorizontalDistance(candidate.position, group.position) <= kFortifiedReach) return true;
  return PassesEngageDistance(context, candidate, group);
}

bool CanFollowGroup(GroupAiContext& context, const GroupAiRecord& group, const GroupAiRecord* candidate) {
  if (candidate == nullptr || IsGroupHostile(group, *candidate)) return false;
  // Only a group whose army's officer leads (bit 3 of the master row's flag
  // byte) is followed.
  if (candidate->army == nullptr || !ArmyOfficerRowHasFlag3(candidate->army->army)) return false;
  if (IsRouteNodeState3Or4(candidate->node)) return false;
  // A candidate with no route from the group's node is refused, since the next hop then lies at or
  // above kBattleNoRouteNode.
  return NextGroupRouteHop(context.routes, group.node, candidate->node) < kBattleNoRouteNode;
}

// ------------------------------------------------------------------ searches

float GroupEngageCost(const GroupAiRecord& group, const GroupAiRecord& candidate) {
  float cost = HorizontalDistance(group.position, candidate.position);
  if (group.army != nullptr) cost += HorizontalDistance(candidate.position, group.army->moveGoal);
  if ((candidate.flags & kGroupAiUnrouted) != 0) cost += kCostPenalty;
  // A candidate already fighting some other group costs more, which spreads groups over the
  // available enemies. One at 500 from the group and 700 from the move goal costs 1200 when free
  // and 4200 when taken.
  if (candidate.engagedGroup != nullptr && candidate.engagedGroup != &group) cost += kCostPenalty;
  // Makes the group stick to its present opponent: if that one costs 2500, a newcomer at 1200 is
  // raised to 4200 and loses. This works because UpdateGroupTargets leaves the old engagedGroup
  // set during the search.
  if (group.engagedGroup != nullptr && group.engagedGroup != &candidate) cost += kCostPenalty;
  return cost;
}

GroupAiRecord* FindEngageGroupOfArmy(GroupAiContext& context, int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || (record->side != 0 && record->side != 1)) return nullptr;
  const GroupAiRecord& group = *context.record;
  GroupAiRecord* best = nullptr;
  float bestCost = 0.0f;
  for (int32_t i = 0; i < kArmyGroupListCapacity; ++i) {
    const int32_t index = record->groupList[i];
    // The first index out of range ends the list; later entries are not looked at.
    if (index < 0 || index >= kBattleNoGroup) break;
    GroupAiRecord* candidate = GetGroupAiRecord(index);
    if (!CanGroupEngage(context, candidate, group)) continue;
    const float cost = GroupEngageCost(group, *candidate);
    // The null test on best lets the first accepted candidate in whatever its cost, so the initial
    // 0 in bestCost is never compared. On a tie the earlier list entry stays.
    if (best == nullptr || cost < bestCost) {
      best = candidate;
      bestCost = cost;
    }
  }
  return best;
}

namespace {

// The army's node is reachable from `from` over table A; while the build
// runs, the army node's column is built at once and the table itself read
// (entry `node` of node `from`'s row, as every route reader reads it).
bool IsArmyReachable(GroupAiContext& context, int32_t from, int32_t node) {
  BattleDataBlock* block = GetBattleDataBlock();
  // Both indices are checked before either is used, because `from` addresses the block's node
  // array directly below.
  if (block == nullptr || !IsNodeIndex(from) || !IsNodeIndex(node)) return false;
  if (context.routes != nullptr && !IsRouteTableBuildComplete(context.routes)) {
    return ReadFirstRouteTableEntry(block, context.routes, &block->routeNodes[from], node, true) != kRouteUnreachable;
  }
  return GroupRouteCost(context.routes, kRouteTableA, from, node) != kRouteUnreachable;
}

// Best and bestCost belong to the caller and carry over from army to army, so the result is the
// cheapest group over the whole sweep and not one per army.
void ScoreWideArmy(GroupAiContext& context, int32_t army, GroupAiRecord** best, float* bestCost) {
  const ArmyAiRecord* record = GetArmyAiRecord(army);
  const BattleArmyRecord* battle = GetArmyRecord(army);
  if (record == nullptr || battle == nullptr || (record->flags & kArmyAiActive) == 0) return;
  if ((record->flags & (kArmyHidden | kArmyNotTargetable)) != 0 || (battle->flags & kArmyRecordNotTargetable) != 0) return;
  const GroupAiRecord& group = *context.record;
  // One reachability test for the army's node spares the per-group tests below for an army that
  // cannot be reached at all.
  if (!IsArmyReachable(context, group.node, record->node)) return;
  // The stored count is capped at the list's capacity, so the loop cannot run past the array.
  // Entries without an AI record are skipped here and do not end the walk.
  const int32_t count = battle->groupCount < kArmyGroupListCapacity ? battle->groupCount : kArmyGroupListCapacity;
  for (int32_t i = 0; i < count; ++i) {
    GroupAiRecord* candidate = GetGroupAiRecord(battle->groupList[i]);
    if (candidate == nullptr || !CanEngageWide(context, *candidate, group)) continue;
    const float cost = GroupEngageCost(group, *candidate);
    if (*best == nullptr || cost < *bestCost) {
      *best = candidate;
      *bestCost = cost;
    }
  }
}

}  // namespace

GroupAiRecord* FindEngageGroupWide(GroupAiContext& context) {
  const int32_t side = GroupSide(*context.record);
  if (side == kBattleNoSide) return nullptr;
  const uint32_t hostile = GetSideHostileMask(side);
  GroupAiRecord* best = nullptr;
  float bestCost = 0.0f;
  for (int32_t s = 0; s < kWideSearchSides; ++s) {
    const BattleSideRecord* record = GetSideRecord(s);
    if ((hostile & (1u << s)) == 0 || record == nullptr) continue;
    // The side keeps two of its army lists so far: the regular armies,
    // then the special ones.
    for (int32_t i = 0; i < record->regularArmies.Size(); ++i) {
      ScoreWideArmy(context, record->regularArmies.entries[i], &best, &bestCost);
    }
    for (int32_t i = 0; i < record->specialArmies.Size(); ++i) {
      ScoreWideArmy(context, record->specialArmies.entries[i], &best, &bestCost);
    }
  }
  return best;
}

namespace {

// The group of the player nearer to `group` (players without a group in
// the field are passed over); null when no player has one.
GroupAiRecord* NearerPlayerGroup(const GroupAiRecord& group) {
  GroupAiRecord* best = nullptr;
  float bestDistance = 0.0f;
  for (int32_t player = 0; player < 2; ++player) {
    GroupAiRecord* candidate = GetGroupAiRecord(GetBattleSimServices().playerGroup(player));
    // Passing over a missing group lets the other player's group be chosen however far away it is.
    if (candidate == nullptr) continue;
    const float distance = HorizontalDistance(candidate->position, group.position);
    if (best == nullptr || distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

// Just the nearer player's group is tried. If it cannot be engaged the result is null, even when
// the other player's group would pass.
GroupAiRecord* EngageablePlayerGroup(GroupAiContext& context) {
  GroupAiRecord* player = NearerPlayerGroup(*context.record);
  return player != nullptr && CanGroupEngage(context, player, *context.record) ? player : nullptr;
}

// The group's side may fight at its node: a hostile side stands near it
// (the node's side mask, refilled by the tick).
bool MayFightAtNode(const GroupAiRecord& group) {
  const BattleSimBlock* sim = GetBattleSimBlock();
  const int32_t side = GroupSide(group);
  if (sim == nullptr || side == kBattleNoSide || !IsNodeIndex(group.node)) return false;
  return (sim->nodeSideMasks[group.node] & GetSideHostileMask(side)) != 0;
}

}  // namespace

// The sources are tried in a fixed order and the first that yields a group wins, so a costlier
// group of the target army beats a cheaper one from the wide search. Costs are compared within one
// source, not between them.
GroupAiRecord* FindGroupToEngage(GroupAiContext& context) {
  GroupAiRecord* group = context.record;
  // Cleared before the gate below, so a group that may not engage has still used up its turn and
  // waits until it is marked due again.
  group->flags &= ~kGroupAiDue;
  if (!CanGroupAiEngage(context)) return nullptr;
  const ArmyAiRecord* army = group->army;
  // CanGroupAiEngage has confirmed that the army exists, which is why it is read here without a
  // test.
  if (army->state == 6 || army->state == 7 || army->state == 15) {
    if (GroupAiRecord* found = FindEngageGroupOfArmy(context, army->stateTargetArmy)) return found;
  }
  // In state 7 the choice stops at the target army and the player's group; the engaged army and
  // the wide search are not consulted.
  if (army->state == 7) return EngageablePlayerGroup(context);
  if (army->order != 18 && army->order != 39 && army->engagedArmy != nullptr) {
    if (GroupAiRecord* found = FindEngageGroupOfArmy(context, army->engagedArmy->army)) return found;
  }
  if (GroupAiRecord* found = EngageablePlayerGroup(context)) return found;
  if (army->order == 39) return nullptr;
  // A group whose node has no hostile side in its mask goes on to the wide search just when the
  // roll fails. The roll is drawn only after the node test has failed, so swapping the two
  // operands would change how many shared random numbers are used.
  if (!MayFightAtNode(*group) && RandomPercent(kRollEndsSearch)) return nullptr;
  return FindEngageGroupWide(context);
}

int32_t FindObjectToAttack(GroupAiContext& context) {
  GroupAiRecord* group = context.record;
  group->flags &= ~kGroupAiDue;
  if (!CanGroupAiEngage(context)) return kGroupAiNoBattleObject;
  const ArmyAiRecord* army = group->army;
  if (army->state == 7 || army->order == 39) return kGroupAiNoBattleObject;
  const BattleGroupRecord* battle = GroupBattleRecord(*group);
  // A group without a battle record gets -1, which matches none of the excluded classes, so it may
  // still look for an object.
  const int32_t type = battle != nullptr ? battle->weaponClass : -1;
  if (type == 10 || type == 26 || type == 27 || type == 32) return kGroupAiNoBattleObject;
  const int32_t side = GroupSide(*group);
  if (side == kBattleNoSide) return kGroupAiNoBattleObject;
  // The first live object of the other side's list near the group, on a
  // node joined to the group's.
  const BattleAiServices& services = GetBattleAiServices();
  for (int32_t position = 0; position < kGroupAiNoBattleObject; ++position) {
    // The other side is 1 - side, which swaps 0 and 1. The list is read by position until the
    // service returns an index outside the valid range; an object that cannot be read is skipped
    // and the walk goes on.
    const int32_t object = services.sideBattleObject(1 - side, position);
    if (object < 0 || object >= kGroupAiNoBattleObject) break;
    hxgl::S_VECTOR4 point{};
    int32_t node = kBattleNoRouteNode;
    int32_t objectSide = kBattleNoSide;
    if (!GetGroupBattleObject(object, &point, &node, &objectSide)) continue;
    if (HorizontalDistance(point, group->position) > kObjectSearchReach) continue;
    // The first object that passes is returned, not the nearest, so the order of the side's list
    // decides between several in reach.
    if (AreNodesJoined(node, group->node)) return object;
  }
  return kGroupAiNoBattleObject;
}

// -------------------------------------------------------------------- upkeep

bool CanGroupSeek(GroupAiContext& context) {
  const GroupAiRecord* group = context.record;
  if (!IsGroupAiActive(group) || group->army == nullptr) return false;
  const ArmyAiRecord* army = group->army;
  if ((army->flags & (kArmyNotTargetable | kArmyOutOfFight)) != 0) return false;
  if (army->order == 9 || army->order == 16 || army->order == 17) return false;
  if (IsRouteNodeState3Or4(group->node)) return false;
  return !IsInNarrowCell(group->position, group->node);
}

bool CanGroupAiEngage(GroupAiContext& context) {
  if (!CanGroupSeek(context)) return false;
  const GroupAiRecord* group = context.record;
  const ArmyAiRecord* army = group->army;
  if ((army->flags & kArmyMarchingToOrderNode) != 0) return false;
  // The two army-kind tests of the battle data are not built: no army is
  // of a kind that keeps out of fights.
  return army->state != 4 || (group->flags & kGroupAiNoStateGoalRoute) != 0;
}

void UpdateGroupTargets(GroupAiContext& context) {
  GroupAiRecord* group = context.record;
  // This runs whether or not the group is due, so a target does not outlive the right to seek one.
  // The due flag is left alone here, and a group that was due searches on the first update after
  // it may seek again.
  if (!CanGroupSeek(context)) {
    group->flags &= ~(kGroupAiEngaged | kGroupAiAttackingObject | kGroupAiNothingToFight);
    group->engagedGroup = nullptr;
    group->targetBattleObject = kGroupAiNoBattleObject;
    group->missCounter = 0;
    return;
  }
  // Between searches the current target, flags and miss count stay as they are.
  if ((group->flags & kGroupAiDue) == 0) return;
  if (GroupAiRecord* found = FindGroupToEngage(context)) {
    group->flags &= ~(kGroupAiNothingToFight | kGroupAiAttackingObject);
    group->missCounter = 0;
    // Engaging a group and attacking an object exclude each other, so each outcome clears the
    // other's flag and target along with setting its own.
    group->targetBattleObject = kGroupAiNoBattleObject;
    group->engagedGroup = found;
    group->flags |= kGroupAiEngaged;
    return;
  }
  group->flags &= ~kGroupAiEngaged;
  // Cleared only now, after the group search has used the old value for its costs and radii.
  group->engagedGroup = nullptr;
  const int32_t object = FindObjectToAttack(context);
  if (object >= 0 && object < kGroupAiNoBattleObject) {
    group->flags &= ~kGroupAiNothingToFight;
    group->missCounter = 0;
    group->targetBattleObject = object;
    group->flags |= kGroupAiAttackingObject;
    return;
  }
  group->flags &= ~kGroupAiAttackingObject;
  group->targetBattleObject = kGroupAiNoBattleObject;
  const ArmyAiRecord* army = group->army;
  // With order 7 an empty search is not counted as a miss, so it cannot lead to the
  // nothing-to-fight flag here.
  if (army->order == 7 || (army->flags & kArmyNotTargetable) != 0) return;
  // The flag goes up on the miss after the counter has reached the limit: with a limit of 3,
  // counting from zero, that is the fourth miss in a row. The counter then stays put instead of
  // growing, and finding a group or an object resets it.
  if (group->missCounter >= kGroupAiMostMisses) {
    group->flags |= kGroupAiNothingToFight;
  } else {
    ++group->missCounter;
  }
}

// ---------------------------------------------------------- a player's group

void UpdatePlayerGroupTarget(GroupAiContext& context) {
  GroupAiRecord* group = context.record;
  group->flags &= ~kGroupAiEngaged;
  group->engagedGroup = nullptr;
  UnitRuntimeRecord* unit = nullptr;
  // The loop stops at the first player whose group this is and whose unit record exists.
  for (int32_t player = 0; player < 2 && unit == nullptr; ++player) {
    if (GetBattleSimServices().playerGroup(player) == group->group) {
      unit = GetUnitRuntimeRecord(GetBattleSimServices().playerUnit(player));
    }
  }
  if (unit == nullptr || unit->target == nullptr) return;
  const UnitRuntimeRecord* target = unit->target;
  if ((target->flags & kUnitRuntimeActive) == 0) {
    // The stale target is removed from the unit itself, so later updates do not meet the inactive
    // record again.
    unit->target = nullptr;
    return;
  }
  // A target that belongs to no group stays the unit's target but gives the group nothing to
  // engage.
  if (target->group == nullptr) return;
  group->engagedGroup = target->group;
  group->targetBattleObject = kGroupAiNoBattleObject;
  group->flags &= ~kGroupAiAttackingObject;
  group->flags |= kGroupAiEngaged;
}
