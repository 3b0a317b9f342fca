/*
 * Decides which armies an army AI record may fight, follow or escort, which base or army is
 * nearest, and where it may stand, and sets policies and attacks on battle objects. Small lookups
 * turn missing armies, nodes and bases into none values, on which the larger tests build. Searches
 * among bases and nodes compare route distances from a table, while nearness between two armies is
 * a horizontal distance in world units. BreakOffRoll and AnnounceBaseMarch draw from the shared
 * random sequence, so calling them more often or in another order changes later draws.
 */
#include "game/battle/ai/army_ai_queries.h"

#include <algorithm>

#include "engine/core/shared_random.h"
#include "game/battle/ai/army_ai_goals.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/ai/group_ai_targets.h"
#include "game/battle/ai/group_results_movement.h"
#include "game/battle/ai/vision_map_set.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/army_placement.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_node_cells.h"
#include "game/battle/sim/route_node_steps.h"
#include "game/battle/sim/route_table_build.h"

// Sections: the records and relations, the routes, the tests, the
// searches, the setters and posts.

namespace {

// ------------------------------------------------ records and relations ---

// The army battle record's first flag word: 0x8 marks a retreat.
constexpr uint32_t kArmyRetreating = 0x8u;
// The group flag byte: any of these keeps the group out of play.
constexpr uint8_t kGroupOutOfPlay = kGroupOut | kGroupLeaderless | kGroupEmpty;
// Officer rows name an officer up to this index.
constexpr int32_t kLastOfficerRow = 2102;
// Armies below this index are the sides' regular armies.
constexpr int32_t kRegularArmies = 100;
constexpr int32_t kPlayers = 2;
constexpr int32_t kLeaderSlots = 5;
// Escort record r belongs to army 100 + r; kind 2 is a running escort,
// which has finished at progress 100.
constexpr int32_t kEscortRunning = 2;
constexpr int32_t kEscortFinished = 100;
// Battle base flag word: silent.
constexpr uint32_t kBaseSilent = 0x20u;
// The side record's flag byte: the side may press on while weakened.
constexpr uint8_t kSideMayPressOn = 0x2u;
// A retreat-node table entry's first byte names no node from here on.
constexpr uint8_t kRetreatEntryNone = 0x80u;
// A route node whose area value is below this limit belongs to a special slot; NearestOrdinaryNode
// skips such nodes.
constexpr int32_t kSpecialSlots = 24;
constexpr int32_t kUnusableRouteState = 6;

// World units, of which a grid cell measures 1000 a side: arrival means within half a cell, and
// near means within two cells.
constexpr float kArrivedDistance = 500.0f;
constexpr float kAllyNearDistance = 2000.0f;
constexpr float kStrongRatio = 0.6f;
constexpr float kWeakRatio = 0.2f;
constexpr int32_t kBackToStrengthGroups = 2;
// A minute of battle before an army counts as the players' friend.
constexpr uint32_t kFriendTicks = 3600;
// A remainder of 0 is the hit, so about one draw in 300 succeeds.
constexpr uint32_t kBreakOffDraw = 300;
// Game-mode flag 2: the players' armies are steered by the AI.
constexpr uint32_t kModePlayersSteered = 0x2;
// Index of the tuning parameter that holds the reach around a base, in thousandths of a world
// unit.
constexpr int32_t kSpecialReachEntry = 84;
constexpr int32_t kFrontLimit = 85;
// A way through 128 nodes without repeats has at most 127 hops, so this bound ends a walk that a
// route table would send in circles.
constexpr int32_t kMostHops = 128;

bool IsActive(const ArmyAiRecord& record) { return (record.flags & kArmyAiActive) != 0; }

const BattleArmyRecord* ArmyOf(const ArmyAiRecord& record) { return GetArmyRecord(record.army); }

// A missing army record gives the none side. Callers that compare owners test for it first, so
// that two none values do not count as a match.
int32_t SideOf(const ArmyAiRecord& record) {
  const BattleArmyRecord* army = ArmyOf(record);
  return army != nullptr ? army->side : kBattleNoSide;
}

// Whether side `side`'s hostility mask holds side `other`.
bool SideHolds(int32_t side, int32_t other) {
  const BattleSideRecord* record = GetSideRecord(side);
  // The shift below is defined only for 0 to 31, so other values, the none side included if it
  // lies outside, are refused first.
  if (record == nullptr || other < 0 || other >= 32) return false;
  // The shift binds tighter than the mask: with relationMask 0b10, other 1 gives 1 and other 0
  // gives 0. The mask read is that of `side`, so swapping the arguments can change the answer.
  return (record->relationMask >> other & 1u) != 0;
}

// `other`'s side is in the hostility mask of `record`'s side.
bool IsHostileTo(const ArmyAiRecord& record, const ArmyAiRecord& other) {
  return SideHolds(SideOf(record), SideOf(other));
}

bool IsTargetable(const ArmyAiRecord& other) {
  if ((other.flags & kArmyAiNotTargetable) != 0) return false;
  const BattleArmyRecord* army = ArmyOf(other);
  // An army without a battle record still counts as targetable, since only a known retreat rules
  // it out.
  return army == nullptr || (army->flags & kArmyRetreating) == 0;
}

bool HasValidOfficer(const BattleArmyRecord* army) {
  return army != nullptr && army->officer >= 0 && army->officer <= kLastOfficerRow;
}

bool IsNode(int32_t node) { return node >= 0 && node < kBattleRouteNodes; }

// The army's groups that are on the field.
int32_t GroupsInPlay(const BattleArmyRecord& army) {
  int32_t count = 0;
  // A negative count reads as no groups and a count beyond the list is cut to its capacity, so the
  // loop stays inside groupList.
  const int32_t listed = army.groupCount < 0 ? 0 : std::min(army.groupCount, kArmyGroupListCapacity);
  for (int32_t i = 0; i < listed; ++i) {
    const BattleGroupRecord* group = GetGroupRecord(army.groupList[i]);
    if (group != nullptr && (group->flags & kGroupOutOfPlay) == 0) ++count;
  }
  return count;
}

// Fewer than 2 groups in play while some of its groups are out.
bool IsShortOfGroups(const BattleArmyRecord& army) {
  const int32_t inPlay = GroupsInPlay(army);
  // One group in play out of three is short; one out of one is not, because nothing is missing;
  // two out of five is not, because two are enough.
  return inPlay < kBackToStrengthGroups && inPlay < army.groupCount;
}

// The output is preset to none values before the service is asked.
bool ReadPlayer(int32_t player, AiPlayerRecord* out) {
  *out = AiPlayerRecord{kBattleNoArmy, kBattleNoSide, kBattleNoUnit};
  return GetBattleAiServices().playerRecord(player, out);
}

bool IsPlayerArmy(int32_t army) {
  // This keeps the none value 250 from matching a player who has no army.
  if (army < 0 || army >= kBattleArmies) return false;
  for (int32_t p = 0; p < kPlayers; ++p) {
    AiPlayerRecord player;
    if (ReadPlayer(p, &player) && player.army == army) return true;
  }
  return false;
}

// A node outside the range reads the record of node 0, so BaseOfNode of such a node answers with
// the base of node 0. Callers that must tell the two apart test IsNode first.
const BattleRouteNodeRecord* NodeRecord(int32_t node) { return GetRouteNodeRecord(IsNode(node) ? node : 0); }

// The base byte of the node's record; 20 none.
int32_t BaseOfNode(int32_t node) {
  const BattleRouteNodeRecord* record = NodeRecord(node);
  return record != nullptr && record->base < kBattleBases ? record->base : kBattleNoBase;
}

// A missing base reads as owned by the none side.
int32_t OwnerOfBase(int32_t base) {
  const BattleBaseRecord* record = GetBaseRecord(base);
  return record != nullptr ? record->owner : kBattleNoSide;
}

// ------------------------------------------------------------- routes ---

RouteBuildState* RouteState() { return GetBattleSimServices().routeTableState(); }

int32_t NextHop(int32_t from, int32_t to, int32_t table) {
  return NextAreaToward(GetBattleDataBlock(), RouteState(), from, to, table, false);
}

// Whether the base holds a map slot (a gate or a tower): its first
// entrance names one of the 64 slots.
bool HasMapSlot(const BattleBaseRecord& base) {
  // Entrances can be negative, so both ends of the range are tested.
  return base.entrances[0] >= 0 && base.entrances[0] < kBattleMapSlots;
}

// The node of the base's retreat slot (0..23 of the retreat-node table);
// 128 when the base has none.
int32_t RetreatNodeOf(const BattleBaseRecord& base) {
  const BattleAreaEntry* entry = GetRetreatNodeEntry(base.area);
  if (entry == nullptr) return kBattleNoRouteNode;
  // The masked bit is the top bit of the byte, so a code that passes lies in 0 to 127.
  return (entry->code & kRetreatEntryNone) != 0 ? kBattleNoRouteNode : entry->code;
}

// The group AI's engage test of group `group`; false for no group.
bool CanGroupOfArmyEngage(int32_t group) {
  GroupAiRecord* record = GetGroupAiRecord(group);
  if (record == nullptr) return false;
  // The group test takes a context, so a temporary one is built from the group's AI record and the
  // current route table state.
  GroupAiContext context{record, RouteState()};
  return CanGroupAiEngage(context);
}

uint32_t SimTick() {
  const BattleSimBlock* block = GetBattleSimBlock();
  // Without a simulation block the tick reads 0, which IsPlayersFriend takes as too early.
  return block != nullptr ? block->tick : 0;
}

}  // namespace

// The searches below start from kRouteUnreachable and accept only smaller distances, so an
// unreachable place is never chosen.
uint16_t ArmyRouteDistance(int32_t a, int32_t b) {
  return GetRouteNodeTableEntry(GetBattleDataBlock(), RouteState(), a, b);
}

// ------------------------------------------------------------------ tests

bool CanTargetArmy(const ArmyAiRecord* other, const ArmyAiRecord& record) {
  return other != nullptr && IsActive(*other) && IsTargetable(*other) && IsHostileTo(record, *other);
}

bool IsTargetLost(const ArmyAiRecord& record) {
  // An order without a target army counts as lost. After this the conditions are those of
  // CanTargetArmy turned round, so a change to one belongs in the other.
  if (record.orderTargetArmy < 0 || record.orderTargetArmy >= kBattleNoArmy) return true;
  const ArmyAiRecord* target = GetArmyAiRecord(record.orderTargetArmy);
  return target == nullptr || !IsActive(*target) || !IsTargetable(*target) || !IsHostileTo(record, *target);
}

bool IsEscortable(const ArmyAiRecord* other, const ArmyAiRecord& record) {
  // Only hostility of this army's side rules the other out, so a side that is merely not hostile
  // can be escorted.
  if (other == nullptr || !IsActive(*other) || IsHostileTo(record, *other)) return false;
  if (!HasValidOfficer(ArmyOf(*other))) return false;
  const BattleSimBlock* block = GetBattleSimBlock();
  // Army 103 gives record 3. Armies before the first escort army give a negative index and are
  // refused below.
  const int32_t index = other->army - kSimEscortFirstArmy;
  if (block == nullptr || index < 0 || index >= kSimEscortRecords) return false;
  const EscortRecord& escort = block->escorts.records[index];
  // Kind 0 stands for a record without an escort.
  if (escort.kind == 0) return false;
  if (escort.kind == kEscortRunning) {
    const int32_t followed = GetEscortFollowedArmy(&block->escorts, index);
    // A running escort is open to the army it already follows, or to any army while it follows
    // none. Other kinds skip this test.
    if (followed != record.army && followed < kBattleNoArmy) return false;
  }
  return escort.progress < kEscortFinished;
}

float ArmyStrengthRatio(const ArmyAiRecord& record) {
  const BattleArmyRecord* army = ArmyOf(record);
  if (army == nullptr) return 0.0f;
  int32_t index = GetArmyCurrentGroup(*army);
  if (index >= kBattleNoGroup) index = 0;
  const BattleGroupRecord* group = GetGroupRecord(index);
  if (group == nullptr) return 0.0f;
  // A group led by a unit (bit 0 of both member masks, its leading unit
  // below 150) is as strong as that unit.
  const BattleUnitRecord* leader = IsGroupLedByUnit(index) ? GetUnitRecord(group->unit) : nullptr;
  if (leader != nullptr) {
    // A maximum of 0 gives ratio 0 instead of a division by zero.
    return leader->maximumStrength > 0.0f ? leader->strength / leader->maximumStrength : 0.0f;
  }
  // leaderFactor counts thousandths: 600 gives 0.6, which just meets kStrongRatio.
  return static_cast<float>(static_cast<uint32_t>(group->leaderFactor)) / 1000.0f;
}

bool IsBackToStrength(const ArmyAiRecord& record) {
  const BattleArmyRecord* army = ArmyOf(record);
  if (army == nullptr || ArmyStrengthRatio(record) < kStrongRatio) return false;
  const int32_t inPlay = GroupsInPlay(*army);
  // The exact opposite of IsShortOfGroups, so the two must change together.
  return inPlay >= kBackToStrengthGroups || inPlay >= army->groupCount;
}

// Either output may be null when the caller needs just one. Both read 128 when the army maps to no
// base.
void GetBaseOfGarrisonArmy(int32_t army, int32_t* retreatNode, int32_t* baseNode) {
  int32_t retreat = kBattleNoRouteNode;
  int32_t own = kBattleNoRouteNode;
  const BattleBaseRecord* base = GetBaseRecord(BaseIndexFromArmy(army));
  if (base != nullptr) {
    retreat = RetreatNodeOf(*base);
    own = IsNode(base->routeNode) ? base->routeNode : kBattleNoRouteNode;
  }
  if (retreatNode != nullptr) *retreatNode = retreat;
  if (baseNode != nullptr) *baseNode = own;
}

bool IsAtHoldingPoint(const ArmyAiRecord& record, int32_t node) {
  // A node outside the nodes is no retreat node: 128 is also what a base
  // without a retreat slot or a node of its own reads as.
  if (IsNode(node)) {
    int32_t retreat = kBattleNoRouteNode;
    int32_t own = kBattleNoRouteNode;
    GetBaseOfGarrisonArmy(record.army, &retreat, &own);
    // The army's own two nodes count whatever the state of its base, even when the base is under
    // attack or has changed owner.
    if (node == retreat || node == own) return true;
  }
  const BattleBaseRecord* base = GetBaseRecord(BaseOfNode(node));
  const int32_t side = SideOf(record);
  // At any other node, the node's base must be valid, owned by the army's side and not under
  // attack. The side is tested against none first, because an ownerless base would otherwise match
  // a sideless army.
  return base != nullptr && IsBaseValid(*base) && side < kBattleNoSide && base->owner == side &&
         (base->baseFlags & kBaseFlagUnderAttack) == 0;
}

bool MayBreakOff(const ArmyAiRecord& record) {
  if (record.army < 0 || record.army >= kRegularArmies) return false;
  // Only armies under policy 1 or 2 may leave their task.
  if (record.policy != 1 && record.policy != 2) return false;
  switch (record.order) {
    // An army under one of these orders keeps to it, whatever the tests below would say.
    case 7:
    case 13:
    case 14:
    case 15:
    case 16:
    case 21:
      return false;
    default:
      break;
  }
  if (IsPlayerArmy(record.army)) return false;
  const BattleArmyRecord* army = ArmyOf(record);
  if (!HasValidOfficer(army)) return false;
  const BattleSideRecord* side = GetSideRecord(army->side);
  // Without a side record there are no key armies to exclude, so the army may go.
  if (side == nullptr) return true;
  for (int32_t leader : side->keyArmies) {
    // The side's key armies never break off.
    if (leader == record.army) return false;
  }
  return true;
}

bool BreakOffRoll(const ArmyAiRecord& record) {
  const int32_t side = SideOf(record);
  bool playersSide = false;
  for (int32_t p = 0; p < kPlayers; ++p) {
    AiPlayerRecord player;
    if (ReadPlayer(p, &player) && player.side == side) playersSide = true;
  }
  // An army on a player's side goes for the players unless it is fighting;
  // while it fights it breaks off only when nearly beaten, and then by
  // chance like every other army.
  bool draw = true;
  if (playersSide) {
    if ((record.flags & kArmyAiEngaged) == 0) {
      // An idle army on a player's side skips the chance test and depends only on the place and
      // distance tests below.
      draw = false;
    } else if (ArmyStrengthRatio(record) > kWeakRatio) {
      // A ratio of 0.3 stops here; 0.2 or less goes on to the draw.
      return false;
    }
  }
  // The random number is taken only when `draw` is set. Moving the call in front of that test
  // would use up numbers and shift the shared sequence.
  if (draw && NextRandom() % kBreakOffDraw != 0) return false;
  const int32_t owner = OwnerOfBase(BaseOfNode(record.node));
  // On the ground of a base owned by side 0 or 1, the army stays unless the owner's mask holds its
  // side. Bases of other owners, or no base, do not hold it back.
  if ((owner == 0 || owner == 1) && !SideHolds(owner, side)) return false;
  for (int32_t p = 0; p < kPlayers; ++p) {
    AiPlayerRecord player;
    if (!ReadPlayer(p, &player) || player.army < 0 || player.army >= kBattleNoArmy) continue;
    // One player is enough, either as an enemy the army can engage or as an ally close by.
    if (CanEngageArmy(record, player.army) || IsAllyArmyNear(record, player.army)) return true;
  }
  return false;
}

bool IsAllyArmyNear(const ArmyAiRecord& record, int32_t army) {
  if (!IsActive(record) || record.army == army) return false;
  const ArmyAiRecord* other = GetArmyAiRecord(army);
  // Armies whose nodes are not linked do not count as near, however short the straight distance
  // is.
  if (other == nullptr || !AreAreasLinked(record.node, other->node)) return false;
  // Ally here means only that the record's side is not hostile to the other; no common side is
  // required.
  if (!IsActive(*other) || IsHostileTo(record, *other)) return false;
  if (HorizontalDistance(record.position, other->position) > kAllyNearDistance) return false;
  // An ally counts only while its group on the field could take up a fight.
  const BattleArmyRecord* battleArmy = GetArmyRecord(army);
  if (battleArmy == nullptr) return false;
  const int32_t current = GetArmyCurrentGroup(*battleArmy);
  return current < kBattleNoGroup && CanGroupOfArmyEngage(current);
}

bool CanEngageArmy(const ArmyAiRecord& record, int32_t army) {
  if (!IsActive(record) || record.army == army) return false;
  const ArmyAiRecord* other = GetArmyAiRecord(army);
  if (other == nullptr || !AreAreasLinked(record.node, other->node)) return false;
  if (!CanTargetArmy(other, record)) return false;
  // The ally distance limits enemies as well, so changing that constant moves both tests.
  if (HorizontalDistance(record.position, other->position) > kAllyNearDistance) return false;
  const BattleArmyRecord* battleArmy = GetArmyRecord(army);
  // The enemy is judged by its active group, whereas IsAllyArmyNear asks for the current group. An
  // index without a group AI record gives false.
  return battleArmy != nullptr && CanGroupOfArmyEngage(GetArmyActiveGroupId(*battleArmy));
}

bool IsPlayersFriend(const ArmyAiRecord& record) {
  if (SimTick() < kFriendTicks) return false;
  if (record.army < 0 || record.army >= kRegularArmies) return false;
  const BattleArmyRecord* army = ArmyOf(record);
  if (!HasValidOfficer(army)) return false;
  for (int32_t p = 0; p < kPlayers; ++p) {
    AiPlayerRecord player;
    // The mask read is that of the army's own side, and a single hostile player is enough to
    // refuse. Players that cannot be read are skipped, so with none readable the army passes.
    if (ReadPlayer(p, &player) && SideHolds(army->side, player.side)) return false;
  }
  return true;
}

bool MayHoldBase(const BaseAiRecord* base, const ArmyAiRecord& record) {
  // Node 0 is refused along with everything outside the range.
  if (base == nullptr || base->node < 1 || base->node >= kBattleRouteNodes) return false;
  const int32_t side = SideOf(record);
  // The none test comes first so that an ownerless base is not held by an army without a side.
  return side < kBattleNoSide && base->owner == side;
}

bool IsPlayerArmyRecord(const ArmyAiRecord& record) { return IsPlayerArmy(record.army); }

bool ArrivedAtStateGoal(const ArmyAiRecord& record) {
  // Both conditions are needed: a goal 400 units away can still belong to another node, and the
  // right node can reach much further than 500 units.
  return record.node == record.stateGoalNode && HorizontalDistance(record.position, record.stateGoal) <= kArrivedDistance;
}

bool ArrivedAtPolicyGoal(const ArmyAiRecord& record) {
  // The same test against the policy goal, which SetArmyPolicyAtPoint may have moved to the
  // position of an ordinary node.
  return record.node == record.policyGoalNode && HorizontalDistance(record.position, record.policyGoal) <= kArrivedDistance;
}

bool IsGateOfSideOnLink(int32_t a, int32_t b, int32_t side) {
  if (!IsNode(a) || !IsNode(b) || a == b) return false;
  const BattleRouteNodeRecord* record = GetRouteNodeRecord(a);
  if (record == nullptr) return false;
  for (const uint8_t* link : record->links) {
    // The first link to `b` settles the answer. Only links stored at `a` are read, so the
    // direction of the question matters.
    if (link[kRouteLinkNodeByte] != b) continue;
    // A gate closed both ways; its map slot names the gate's base.
    if (link[kRouteLinkOpenByte] != 1 || link[kRouteLinkKindByte] != 1) return false;
    const BattleMapSlotRecord* slot = GetMapSlotRecord(link[kRouteLinkSlotByte]);
    // The gate belongs to whoever owns its base at this moment, so the answer changes when the
    // base is taken.
    return slot != nullptr && OwnerOfBase(slot->base) == side;
  }
  return false;
}

bool IsNodeInReach(int32_t a, int32_t b) {
  // Node 0 is never in reach, not even from itself.
  if (a == 0 || b == 0 || !IsNode(a) || !IsNode(b)) return false;
  int32_t current = a;
  for (int32_t hop = 0; hop < kMostHops; ++hop) {
    if (current == b) return true;
    const int32_t next = NextHop(current, b, kRouteTableA);
    // A hop that leaves the node range or stays in place means that the table has no way on.
    if (!IsNode(next) || next == current) return false;
    current = next;
  }
  // The last hop of the loop is taken after that round's comparison, so its result is tested here.
  return current == b;
}

bool IsBaseApproachDone(const BaseAiRecord* base, const ArmyAiRecord& record) {
  if (base == nullptr) return false;
  // While the mode has the players' armies steered by the AI, they skip every further condition.
  if (TestGameModeFlags(kModePlayersSteered, 0) && IsPlayerArmy(record.army)) return true;
  const BattleArmyRecord* army = ArmyOf(record);
  if (army == nullptr) return false;
  // An owned base needs no approach; the none side is excluded so that it cannot match an
  // ownerless base.
  if (army->side < kBattleNoSide && base->owner == army->side) return true;
  if (record.node == base->node) return true;
  const BattleSideRecord* side = GetSideRecord(army->side);
  const bool mayPressOn = side != nullptr && (side->turnFlag & kSideMayPressOn) != 0;
  // Below 0.6 the army goes on only if its side carries the press-on flag.
  if (ArmyStrengthRatio(record) < kStrongRatio && !mayPressOn) return false;
  if (!IsNodeNear(GetBattleDataBlock(), RouteState(), base->node, record.node)) return false;
  if (!IsShortOfGroups(*army)) return true;
  // From here the army is short of groups and needs support: either both army lists of the base
  // are occupied, or a player's army is near as an ally.
  if (base->firstArmies.Size() > 0 && base->secondArmies.Size() > 0) return true;
  for (int32_t p = 0; p < kPlayers; ++p) {
    AiPlayerRecord player;
    if (ReadPlayer(p, &player) && IsAllyArmyNear(record, player.army)) return true;
  }
  return false;
}

// --------------------------------------------------------------- searches

int32_t FindNearestOwnBase(int32_t node, int32_t side) {
  int32_t nearest = kBattleNoBase;
  uint16_t best = kRouteUnreachable;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    const BattleBaseRecord* base = GetBaseRecord(b);
    if (base == nullptr || !IsBaseValid(*base) || base->owner != side) continue;
    const uint16_t distance = ArmyRouteDistance(node, base->routeNode);
    // Strictly smaller, so of two equally distant bases the one with the lower index stays.
    if (distance < best) {
      best = distance;
      nearest = b;
    }
  }
  return nearest;
}

int32_t FindWaypointBase(int32_t from, int32_t to) {
  const BattleSimBlock* block = GetBattleSimBlock();
  if (block == nullptr) return kBattleNoBase;
  // Held as a signed value, because the band test below needs its negative.
  const int32_t direct = ArmyRouteDistance(from, to);
  int32_t chosen = kBattleNoBase;
  int32_t bestFrom = 0;
  for (const BaseAiRecord& base : block->bases) {
    if (base.base >= kBattleBases || base.node < 1 || base.node >= kBattleRouteNodes) continue;
    const int32_t f = ArmyRouteDistance(from, base.node);
    const int32_t g = ArmyRouteDistance(base.node, to);
    // Two equal nodes: only a base on that very node lies on the way.
    if (direct == 0) {
      // Start and destination at distance 0 leave no way between them, so the first base at
      // distance 0 from both is returned at once.
      if (f == 0 && g == 0) return base.base;
      continue;
    }
    // The two legs must differ by less than the direct way. With a direct way of 100, legs of 30
    // and 90 pass, while 50 and 150 mark a base behind the start and fail.
    if (!(-direct < f - g && f - g < direct)) continue;
    // Within twice the direct way, the base nearest to the start.
    if (static_cast<float>(f + g) / static_cast<float>(direct) > 2.0f) continue;
    // Equal distances from the start keep the base met first.
    if (chosen == kBattleNoBase || f < bestFrom) {
      chosen = base.base;
      bestFrom = f;
    }
  }
  return chosen;
}

ArmyAiRecord* FindNearestHostileLeader(const ArmyAiRecord& record) {
  const int32_t side = SideOf(record);
  ArmyAiRecord* nearest = nullptr;
  uint16_t best = kRouteUnreachable;
  for (int32_t s = 0; s < kBattleDataSides; ++s) {
    const BattleSideRecord* sideRecord = GetSideRecord(s);
    // Hostility is read from the other side's mask: the sides that hold this army's side are
    // searched, the reverse of IsHostileTo.
    if (sideRecord == nullptr || !SideHolds(s, side)) continue;
    for (int32_t slot = 0; slot < kLeaderSlots; ++slot) {
      const int32_t army = sideRecord->keyArmies[slot];
      ArmyAiRecord* leader = GetArmyAiRecord(army);
      const BattleArmyRecord* battleArmy = GetArmyRecord(army);
      if (leader == nullptr || battleArmy == nullptr || !IsActive(*leader)) continue;
      // Key armies that currently belong to any other side than 0 or 1 are passed over.
      if (battleArmy->side != 0 && battleArmy->side != 1) continue;
      if ((battleArmy->flags & kArmyOutOfPlay) != 0) continue;
      const uint16_t distance = ArmyRouteDistance(record.node, leader->node);
      if (distance < best) {
        best = distance;
        nearest = leader;
      }
    }
  }
  return nearest;
}

// `side` is the side whose regular armies are searched, not the side that asks.
int32_t FindEnemyArmyAtBase(int32_t base, int32_t side) {
  const BattleBaseRecord* baseRecord = GetBaseRecord(base);
  const BattleSideRecord* sideRecord = GetSideRecord(side);
  if (baseRecord == nullptr || sideRecord == nullptr) return kBattleNoArmy;
  // Without the tuning table no reach is known: only an army inside the
  // base's area is found.
  int32_t reachThousandths = 0;
  const bool hasReach = GetBattleAiServices().tuningParameter(kSpecialReachEntry, &reachThousandths);
  // The nearest distance starts at the reach itself, so one comparison serves as both limit and
  // minimum. A table value of 3000000 gives 3000 units.
  float best = hasReach ? static_cast<float>(reachThousandths) / 1000.0f : 0.0f;
  const float basePoint[4] = {baseRecord->position[0], baseRecord->position[1], baseRecord->position[2], 1.0f};
  int32_t nearest = kBattleNoArmy;
  for (int32_t i = 0; i < sideRecord->regularArmies.Size(); ++i) {
    const int32_t army = sideRecord->regularArmies.entries[i];
    const BattleArmyRecord* record = GetArmyRecord(army);
    if (record == nullptr) continue;
    int32_t group = GetArmyCurrentGroup(*record);
    if (group >= kBattleNoGroup) group = 0;
    const BattleGroupRecord* groupRecord = GetGroupRecord(group);
    if (groupRecord == nullptr) continue;
    const int32_t node = groupRecord->node;
    // An army inside the base's area ends the search at once, even when an earlier one was already
    // noted as nearest.
    if (BaseOfNode(node) == base) return army;
    const int32_t front = NodeRecord(node) != nullptr ? NodeRecord(node)->front : 0;
    // The front value is negated for side 0, so one limit serves both directions: -90 on side 0
    // and 90 on side 1 both count as 90 and are skipped.
    if ((side == 0 ? -front : front) >= kFrontLimit || !hasReach) continue;
    const float distance = HorizontalDistance(record->position, basePoint);
    if (distance < best) {
      best = distance;
      nearest = army;
    }
  }
  return nearest;
}

int32_t FindEnemyObjectAtBase(int32_t base, int32_t side) {
  // The number of battle objects, which also serves as the none value of the result.
  constexpr int32_t kNoObject = 40;
  const BattleBaseRecord* baseRecord = GetBaseRecord(base);
  if (baseRecord == nullptr || side < 0 || side >= kBattleDataSides) return kNoObject;
  const hxgl::S_VECTOR4 at{baseRecord->position[0], baseRecord->position[1], baseRecord->position[2], 1.0f};
  const VisionMapSet* vision = GetVisionMapSet();
  // Bit k: battle object k covers the base's cell.
  const uint64_t covering = vision != nullptr ? ReadGridCell64(&vision->objectLayer, at) : 0;
  const BattleAiServices& services = GetBattleAiServices();
  int32_t nearest = kNoObject;
  float best = kBattleRecordWorldExtent;
  for (int32_t i = 0; i < kNoObject; ++i) {
    const int32_t object = services.sideBattleObject(side, i);
    // The side's object list ends at its first invalid entry, so later positions are not read.
    if (object < 0 || object >= kNoObject) break;
    hxgl::S_VECTOR4 point;
    if (!services.battleObjectPoint(object, &point)) continue;
    const int32_t node = GetGridCellInfluence(point);
    // Inside the base's area neither coverage nor front is asked.
    if (BaseOfNode(node) == base) return object;
    // The object is below 40, so the shift stays within 64 bits. Without a vision map no bit is
    // set, and only objects inside the area can be found.
    if ((covering >> object & 1u) == 0) continue;
    const BattleRouteNodeRecord* record = IsNode(node) ? GetRouteNodeRecord(node) : nullptr;
    const int32_t front = record != nullptr ? record->front : 0;
    if ((side == 0 ? -front : front) >= kFrontLimit) continue;
    const float distance = HorizontalDistance(point, at);
    if (distance < best) {
      best = distance;
      nearest = object;
    }
  }
  return nearest;
}

int32_t FindBaseOnRoute(int32_t from, int32_t to, int32_t side) {
  if (from == 0 || to == 0 || from == to || !IsNode(from) || !IsNode(to)) return kBattleNoBase;
  int32_t current = from;
  for (int32_t hop = 0; hop < kMostHops; ++hop) {
    const int32_t next = NextHop(current, to, kRouteTableA);
    const BattleRouteNodeRecord* record = GetRouteNodeRecord(current);
    bool neighbour = false;
    if (record != nullptr && IsNode(next)) {
      // The table's next node must also be a real neighbour in the link list. The flag stays set
      // once a link matches.
      for (const uint8_t* link : record->links) neighbour = neighbour || link[kRouteLinkNodeByte] == next;
    }
    if (!neighbour) return kBattleNoBase;
    const int32_t base = BaseOfNode(next);
    // The start node's own base is never tested, but the destination's is, because this stands
    // before the end test.
    if (base < kBattleBases && OwnerOfBase(base) == side) return base;
    if (next == to) return kBattleNoBase;
    current = next;
  }
  return kBattleNoBase;
}

int32_t GetBaseApproachNode(int32_t army, const BaseAiRecord* base) {
  // The answer for no approach is node 0, not 128, so callers have to compare with 0.
  if (base == nullptr || base->node < 1 || base->node >= kBattleRouteNodes) return 0;
  const ArmyAiRecord* record = GetArmyAiRecord(army);
  const BattleBaseRecord* baseRecord = GetBaseRecord(base->base);
  BattleDataBlock* block = GetBattleDataBlock();
  if (record == nullptr || baseRecord == nullptr || block == nullptr) return 0;
  const int32_t target = baseRecord->routeNode;
  if (!IsNode(target)) return 0;
  RouteBuildState* state = RouteState();
  const BattleRouteNodeRecord* from = NodeRecord(record->node);
  // A target that the second route table cannot reach from the army's node gives no approach.
  if (ReadSecondRouteTableEntry(block, state, target, from, true) == kRouteUnreachable) return 0;
  // For side 0 the opponent is 1; for every other side it is 0.
  const int32_t otherSide = SideOf(*record) == 0 ? 1 : 0;
  // Only a base with a map slot that the opponent owns is refused over its route; elsewhere the
  // open link does not matter.
  if (HasMapSlot(*baseRecord) && baseRecord->owner == otherSide &&
      RouteCrossesOpenLink(block, state, record->node, target, kRouteTableB)) {
    return 0;
  }
  return target;
}

namespace {

// Free in both cell sets of the work area (bit z * 128 + x of each).
bool IsApproachCellFree(const BattleSimBlock& work, int32_t x, int32_t z) {
  // The cell must lie inside the grid, which callers ensure. Cell x 5, z 2 gives bit 261, which is
  // byte 32, bit 5.
  const int32_t bit = z * kBattleGridSide + x;
  for (const auto& set : work.cellSets) {
    if ((set[bit / 8] >> (bit % 8) & 1u) != 0) return false;
  }
  return true;
}

int32_t GridAxis(float v) {
  // Written as a negated range so that a coordinate that is not a number also ends in cell 0. A
  // value of 12500 gives cell 12.
  if (!(v >= 0.0f && v < kBattleRecordWorldExtent)) return 0;
  return static_cast<int32_t>(v) / 1000;
}

int32_t NodeAtPoint(const hxgl::S_VECTOR4& point) {
  const float p[4] = {point.x, point.y, point.z, point.w};
  return RouteNodeAtPoint(p);
}

}  // namespace

bool FindApproachPoint(const BattleSimBlock& work, const ArmyAiRecord& target, hxgl::S_VECTOR4* outPoint,
                       int32_t* outNode) {
  const BattleDataBlock* block = GetBattleDataBlock();
  // The target's own position is the default, so the outputs are filled even when nothing is
  // found.
  hxgl::S_VECTOR4 point = target.position;
  bool found = false;
  if (block != nullptr) {
    const int32_t x = GridAxis(target.position.x);
    const int32_t z = GridAxis(target.position.z);
    const BattleGridCell& own = block->grid[z * kBattleGridSide + x];
    // The target's own cell serves only if it lists the target's node, that node is not in state 3
    // or 4, and both cell sets leave the cell free.
    if (!IsRouteNodeState3Or4(target.node) && (own.routeNodes[0] == target.node || own.routeNodes[1] == target.node) &&
        IsApproachCellFree(work, x, z)) {
      found = true;
    }
    // The cells around the target, nearest rings first.
    for (int32_t i = 0; !found && i < kGridCellSpiralLength; ++i) {
      // Each table row is an offset in x and z from the target's cell; near the edge of the map
      // some fall outside and are skipped.
      const int32_t cx = x + kGridCellSpiral[i][0];
      const int32_t cz = z + kGridCellSpiral[i][1];
      if (cx < 0 || cx >= kBattleGridSide || cz < 0 || cz >= kBattleGridSide) continue;
      if (!IsApproachCellFree(work, cx, cz)) continue;
      const BattleGridCell& cell = block->grid[cz * kBattleGridSide + cx];
      if (IsRouteNodeState3Or4(cell.routeNodes[1]) || IsRouteNodeState3Or4(cell.routeNodes[0])) continue;
      // The middle of the cell at height 0: cell 12 gives 12500.
      point = hxgl::S_VECTOR4{static_cast<float>(cx) * 1000.0f + 500.0f, 0.0f,
                              static_cast<float>(cz) * 1000.0f + 500.0f, 1.0f};
      found = true;
    }
  }
  if (outPoint != nullptr) *outPoint = point;
  // The node is looked up from the point chosen, not copied from the target, since a neighbouring
  // cell can belong to another node.
  if (outNode != nullptr) *outNode = NodeAtPoint(point);
  return found;
}

// -------------------------------------------------------- setters and posts

namespace {

void ClearPolicy(ArmyAiRecord* record, int32_t policy, int32_t base) {
  record->policy = policy;
  record->policyTargetArmy = kBattleNoArmy;
  record->policyGoalNode = kBattleNoRouteNode;
  record->policyGoal = kSimOrigin;
  // The flag goes together with the target army, so it cannot outlast the target it refers to.
  record->flags &= ~kArmyAiPolicyTargetSet;
  record->policyTargetBase = static_cast<uint8_t>(base >= 0 && base < kBattleBases ? base : kBattleNoBase);
}

// The ordinary node (1..127, usable, no special slot) nearest to `node`
// by route; 128 when none is reachable.
int32_t NearestOrdinaryNode(int32_t node) {
  int32_t nearest = kBattleNoRouteNode;
  uint16_t best = kRouteUnreachable;
  // Node 0 is left out, as it stands for no place in the other searches too.
  for (int32_t n = 1; n < kBattleRouteNodes; ++n) {
    const BattleRouteNodeRecord* record = GetRouteNodeRecord(n);
    if (record == nullptr || record->state >= kUnusableRouteState || record->area < kSpecialSlots) continue;
    const uint16_t distance = ArmyRouteDistance(node, n);
    if (distance < best) {
      best = distance;
      nearest = n;
    }
  }
  return nearest;
}

}  // namespace

void SetArmyPolicyAtBase(ArmyAiRecord* record, int32_t policy, int32_t base) {
  if (record == nullptr) return;
  // The goal is not placed at the base: its node stays 128 and its point at the origin, and only
  // policyTargetBase tells where to go.
  ClearPolicy(record, policy, base);
}

void SetArmyPolicyAtPoint(int32_t policy, int32_t node, ArmyAiRecord* record, const hxgl::S_VECTOR4& point) {
  if (record == nullptr) return;
  // Cleared first, because this also wipes the goal that the next step stores.
  ClearPolicy(record, policy, kBattleNoBase);
  // The policy goal is a place to stand: w 1 whatever the caller's point.
  SetArmyPolicyGoal(hxgl::S_VECTOR4{point.x, point.y, point.z, 1.0f}, record, node);
  // The stored node is read back, because the free-point search may have chosen another node than
  // the one asked for.
  const int32_t stored = record->policyGoalNode;
  const BattleRouteNodeRecord* goal = IsNode(stored) ? GetRouteNodeRecord(stored) : nullptr;
  // A goal without a node, or on an ordinary node, stays as it was stored.
  if (goal == nullptr || goal->area >= kSpecialSlots) return;
  // A special node (a gate's or a stage object's) is no place to stand.
  const int32_t ordinary = NearestOrdinaryNode(stored);
  const BattleRouteNodeRecord* replacement = GetRouteNodeRecord(ordinary);
  if (replacement == nullptr) return;
  // Written directly, without a new free-point search, so armies moved to the same ordinary node
  // share its exact position.
  record->policyGoalNode = static_cast<uint8_t>(ordinary);
  record->policyGoal =
      hxgl::S_VECTOR4{replacement->position[0], replacement->position[1], replacement->position[2], 1.0f};
}

namespace {

// The fields of one steering level (state or order) that an attack on a
// battle object sets.
struct AttackObjectFields {
  int32_t ArmyAiRecord::*level;
  // The state or order code itself, not a pointer to a member, because the two levels use
  // different codes for the same attack.
  int32_t value;
  hxgl::S_VECTOR4 ArmyAiRecord::*goal;
  uint8_t ArmyAiRecord::*goalNode;
  int32_t ArmyAiRecord::*targetArmy;
  float ArmyAiRecord::*heading;
  uint8_t ArmyAiRecord::*targetBase;
  uint8_t ArmyAiRecord::*object;
};

// The order of the initialisers must match AttackObjectFields; several members share a type, so a
// swap would compile unnoticed.
constexpr AttackObjectFields kStateAttack{&ArmyAiRecord::state,           kArmyAiStateAttackObject,
                                          &ArmyAiRecord::stateGoal,       &ArmyAiRecord::stateGoalNode,
                                          &ArmyAiRecord::stateTargetArmy, &ArmyAiRecord::stateHeading,
                                          &ArmyAiRecord::stateTargetBase, &ArmyAiRecord::stateBattleObject};
constexpr AttackObjectFields kOrderAttack{&ArmyAiRecord::order,           kArmyAiOrderAttackObject,
                                          &ArmyAiRecord::orderGoal,       &ArmyAiRecord::orderGoalNode,
                                          &ArmyAiRecord::orderTargetArmy, &ArmyAiRecord::orderHeading,
                                          &ArmyAiRecord::orderTargetBase, &ArmyAiRecord::orderBattleObject};

// The level's goal starts at the army's own place, then moves onto the
// object with the node of its cell.
void AimAtObject(ArmyAiRecord* record, int32_t object, const AttackObjectFields& fields) {
  hxgl::S_VECTOR4 point;
  // When the service has no point for the object, the level keeps everything it had.
  if (record == nullptr || !GetBattleAiServices().battleObjectPoint(object, &point)) return;
  record->*fields.level = fields.value;
  record->*fields.goal = record->position;
  record->*fields.goalNode = record->node;
  record->*fields.targetArmy = kBattleNoArmy;
  record->*fields.heading = 0.0f;
  record->*fields.targetBase = kBattleNoBase;
  record->*fields.object = static_cast<uint8_t>(object);
  // The object's point is stored as it is, without the free-point search that StoreGoal makes,
  // because the object itself is the target.
  record->*fields.goal = hxgl::S_VECTOR4{point.x, point.y, point.z, 1.0f};
  record->*fields.goalNode = static_cast<uint8_t>(NodeAtPoint(point));
}

}  // namespace

void EnterAttackObject(ArmyAiRecord* record, int32_t object) { AimAtObject(record, object, kStateAttack); }

void SetOrderAttackObject(ArmyAiRecord* record, int32_t object) { AimAtObject(record, object, kOrderAttack); }

void AnnounceBaseMarch(const ArmyAiContext& context) {
  const ArmyAiRecord* record = context.record;
  if (record == nullptr || !IsPlayersFriend(*record)) return;
  const BattleBaseRecord* base = GetBaseRecord(record->orderTargetBase);
  // An army already on the base's node has no march to announce.
  if (base == nullptr || base->routeNode == record->node) return;
  const ArmyAiRecord* nearest = nullptr;
  float best = 0.0f;
  for (int32_t p = 0; p < kPlayers; ++p) {
    AiPlayerRecord player;
    if (!ReadPlayer(p, &player) || !IsAllyArmyNear(*record, player.army)) continue;
    // IsAllyArmyNear has just found this record, so it is not null here.
    const ArmyAiRecord* ally = GetArmyAiRecord(player.army);
    const float distance = HorizontalDistance(record->position, ally->position);
    if (nearest == nullptr || distance < best) {
      nearest = ally;
      best = distance;
    }
  }
  // These tests come before the draw, so a silent base or a player already at the base uses no
  // random number.
  if (nearest == nullptr || nearest->node == base->routeNode || (base->baseFlags & kBaseSilent) != 0) return;
  // Remainders 0 and 1 go on, about two draws in three. The number is used even when the base
  // turns out to be under attack, since that is tested after it.
  if (NextRandom() % 3 >= 2 || (base->baseFlags & kBaseFlagUnderAttack) != 0) return;
  GetBattleAiServices().postArmyEvent(kArmyEventBaseMarch, record->army, kBattleNoArmy);
}
