/*
 * Decides when an army must break away from its current task and gives it a new order in exchange.
 * The tests take the army's AI record as const and answer yes or no; the reactions write an order,
 * its target and sometimes a flag into that record. A test and its reaction share a condition,
 * such as a safe own base or an engaged army that is a player's, and the reaction checks it again.
 * A reaction that returns false has left the record as it was. Break-off rolls and base scores
 * draw from one shared generator, so moving an early exit changes later random results.
 */
#include "game/battle/ai/army_reactions.h"


#include "engine/core/shared_random.h"
#include "game/battle/ai/army_ai_driver.h"
#include "game/battle/ai/army_ai_goals.h"
#include "game/battle/ai/army_ai_queries.h"
#include "game/battle/ai/army_states.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/sim/base_choice.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_node_steps.h"
#include "game/battle/sim/route_table_build.h"
#include "game/data/state/battle_setup.h"

// Sections: records and routes, the situation tests, the reactions,
// helpers.

namespace {

// ------------------------------------------------------ records and routes

// The army battle record's first flag word: held back, retreating; its
// second: may withdraw to recover.
constexpr uint32_t kArmyHeldBack = 0x2u;
constexpr uint32_t kArmyRetreating = 0x8u;
constexpr uint32_t kArmyMayWithdraw = 0x20u;
// The side record's flag byte: the side presses on while weakened.
constexpr uint8_t kSidePressesOn = 0x2u;
// Group AI record flag: withdrawn from the fight.
constexpr uint32_t kGroupAiWithdrawnFlag = 0x80u;

// Upper bound of the scan for armies already attacking a player; armies numbered 100 and up are
// not looked at.
constexpr int32_t kRegularArmies = 100;
constexpr int32_t kPlayers = 2;

// Serves two tests: the army's own ratio counts as weak at exactly 0.4, while the pooled ratio of
// its other groups must be below it.
constexpr float kRecoverRatio = 0.4f;
// An army between 0.4 and 0.7 is neither weak by its ratio nor strong enough to start a chase.
constexpr float kChaseRatio = 0.7f;
// Apart farther than this, an army that may engage a player calls him.
constexpr float kCallDistance = 1500.0f;

// The army's own way home is walked over the open links (mode 0, table A).
bool IsRouteBlockedFor(int32_t side, int32_t from, int32_t to) {
  constexpr int32_t kOpenLinksMode = 0;
  return IsRouteBlocked(GetBattleDataBlock(), GetBattleSimServices().routeTableState(), side, from, to,
                        kOpenLinksMode);
}

// The army's own base to fall back to: the nearest by route, when it is
// not under attack and the way there is open; 20 otherwise.
int32_t SafeOwnBase(const ArmyAiRecord& record) {
  // Only the single nearest base is considered. When it is under attack or the way to it is
  // blocked, the answer is none, even if a farther own base could be reached.
  const int32_t side = ArmyAiSideOf(record);
  const int32_t base = FindNearestOwnBase(record.node, side);
  const BattleBaseRecord* baseRecord = GetBaseRecord(base);
  if (baseRecord == nullptr || (baseRecord->baseFlags & kBaseFlagUnderAttack) != 0) return kBattleNoBase;
  if (IsRouteBlockedFor(side, record.node, baseRecord->routeNode)) return kBattleNoBase;
  return base;
}

// With one group short, the army still recovers when its other groups in
// play (of its first six, the current one excluded, their AI records
// active and not withdrawn) hold less than 0.4 of their full strength.
bool AreOtherGroupsWeak(const BattleArmyRecord& army) {
  const int32_t current = GetArmyCurrentGroup(army);
  // The count is capped at the list's capacity so that a larger group count cannot read past the
  // end of groupList.
  const int32_t count = army.groupCount < kArmyGroupListCapacity ? army.groupCount : kArmyGroupListCapacity;
  int64_t remaining = 0;
  int64_t full = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t index = army.groupList[i];
    if (index == current) continue;
    const BattleGroupRecord* group = GetGroupRecord(index);
    const GroupAiRecord* ai = GetGroupAiRecord(index);
    if (group == nullptr || ai == nullptr || (group->flags & (kGroupOut | kGroupLeaderless | kGroupEmpty)) != 0) {
      continue;
    }
    if ((ai->flags & kGroupAiActive) == 0 || (ai->flags & kGroupAiWithdrawnFlag) != 0) continue;
    // Strengths are pooled, so large groups weigh more than small ones. Groups at 300 of 1000 and
    // 400 of 1000 give 700 / 2000 = 0.35, which is weak; 500 in place of 400 gives exactly 0.4,
    // which is not.
    remaining += group->strength;
    full += group->strengthMax;
  }
  // Without another usable group there is nothing to measure: the army does not count as weak, and
  // the division by zero is avoided.
  if (full <= 0) return false;
  return static_cast<float>(remaining) / static_cast<float>(full) < kRecoverRatio;
}

// Whether the army is weak enough to leave the field and recover.
bool IsWeakEnoughToRecover(const ArmyAiRecord& record, const BattleArmyRecord& army) {
  if (ArmyStrengthRatio(record) <= kRecoverRatio) return true;
  // Past the strength ratio, group losses decide. Three or more groups in play are enough to fight
  // on. With two in play, an army of four has lost two and recovers, an army of three asks how its
  // other groups stand, and an army of two has lost none and stays.
  const int32_t inPlay = CountArmyGroupsInPlay(army);
  if (inPlay > 2) return false;
  const int32_t missing = army.groupCount - inPlay;
  if (missing >= 2) return true;
  if (missing <= 0) return false;
  return AreOtherGroupsWeak(army);
}


}  // namespace

// ------------------------------------------------------------------ helpers

bool IsCampaignBattle() {
  const BattleSetup* setup = GetBattleSetup();
  return setup != nullptr && IsBattleTypeBelow12(setup);
}

int32_t FindPlayerOfArmy(int32_t army, AiPlayerRecord* out) {
  // An army number out of range ends here, before the player records are asked for. On every -1
  // result `out` stays untouched, so callers must check the result before reading it.
  if (army < 0 || army >= kBattleArmies) return -1;
  for (int32_t p = 0; p < kPlayers; ++p) {
    // Set afresh for each player, so nothing from the previous player's record carries over.
    AiPlayerRecord player{kBattleNoArmy, kBattleNoSide, kBattleNoUnit};
    if (!GetBattleAiServices().playerRecord(p, &player) || player.army != army) continue;
    if (out != nullptr) *out = player;
    return p;
  }
  return -1;
}

bool HasOtherSideNeighbourInPlay(const BattleBaseRecord& base, int32_t side) {
  // An empty neighbour slot is skipped here and the rest of the list is still read, whereas
  // IsOrderBaseCutOff stops at the first one.
  for (const uint8_t n : base.neighbours) {
    const BattleBaseRecord* neighbour = GetBaseRecord(n);
    if (neighbour != nullptr && IsSide(neighbour->owner) && neighbour->owner != side && neighbour->connected != 0) {
      return true;
    }
  }
  return false;
}

int32_t ChooseScoredBase(int32_t side, int32_t from, int32_t referenceBase) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || !IsSide(side)) return kBattleNoBase;
  const int32_t mainBase = block->sides[side].homeBase;
  const BattleBaseRecord* reference = GetBaseRecord(referenceBase);
  int32_t chosen = kBattleNoBase;
  int32_t bestScore = 0;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    const BattleBaseRecord& base = block->bases[b];
    if (base.owner != side || base.connected == 0 || (base.baseFlags & kBaseFlagClosed) != 0) continue;
    const uint16_t distance = ArmyRouteDistance(from, base.routeNode);
    if (distance == kRouteUnreachable) continue;
    int32_t d = distance;
    // A main base at the front draws armies to it.
    if (b == mainBase && HasOtherSideNeighbourInPlay(base, side)) d /= 2;
    const int32_t c = reference != nullptr ? ArmyRouteDistance(reference->routeNode, base.routeNode) : 0;
    const int32_t r = static_cast<int32_t>(NextRandom() % 50u);
    // A high score wins: far from the reference, near to the army. With c = 1000, d = 600 and r =
    // 20 the score is 500 - 70 * 600 / 100 = 80; a main base at the front has d halved to 300 and
    // scores 500 - 210 = 290.
    const int32_t score = c / 2 - (50 + r) * d / 100;
    // The first candidate is taken whatever its score, because scores can be negative and would
    // otherwise lose to the initial 0. Without a reference, a base at d = 400 with r = 0 scores
    // -200 and beats one at d = 300 with r = 49, which scores -297.
    if (chosen == kBattleNoBase || score > bestScore) {
      chosen = b;
      bestScore = score;
    }
  }
  return chosen;
}

int32_t ArmySetupHomeBase(int32_t army) {
  const SideSetupEntry* entry = GetSideSetupEntry(army);
  if (entry == nullptr) return kBattleNoBase;
  const uint8_t base = entry->homeBase;
  return base < kBattleBases ? base : kBattleNoBase;
}

// ------------------------------------------------------ the situation tests

bool NeedsArmyRecovery(const ArmyAiRecord& record) {
  const BattleArmyRecord* army = GetArmyRecord(record.army);
  if (army == nullptr || (army->flags & kArmyHeldBack) != 0 || (army->flagsB & kArmyMayWithdraw) == 0) return false;
  const BattleSideRecord* side = GetSideRecord(army->side);
  if (side != nullptr && (side->turnFlag & kSidePressesOn) != 0) return false;
  // An army already withdrawing is not sent again. These checks and the weakness test stand before
  // the roll, so an army that fails them draws no random number.
  if (record.order == kArmyAiOrderWithdrawToBase || !MayBreakOff(record)) return false;
  if (!IsWeakEnoughToRecover(record, *army)) return false;
  // The roll comes first so that it draws whatever the state.
  if (!BreakOffRoll(record) && record.state != 0) return false;
  return SafeOwnBase(record) != kBattleNoBase;
}

bool ShouldChasePlayer(const ArmyAiRecord& record) {
  if (!MayBreakOff(record) || ArmyStrengthRatio(record) < kChaseRatio) return false;
  if (record.engagedArmy == nullptr) return false;
  AiPlayerRecord player{};
  const int32_t playerArmy = record.engagedArmy->army;
  if (FindPlayerOfArmy(playerArmy, &player) < 0) return false;
  // One attacker per player army is enough. The scan does not leave out this army itself, so an
  // attack order it already has on that player also answers no.
  for (int32_t a = 0; a < kRegularArmies; ++a) {
    const ArmyAiRecord* other = GetArmyAiRecord(a);
    if (other != nullptr && (other->flags & kArmyAiActive) != 0 && other->order == kArmyAiOrderAttackArmy &&
        other->orderTargetArmy == playerArmy) {
      return false;
    }
  }
  return player.unit >= 0 && player.unit < kBattleUnits;
}

bool IsOrderBaseCutOff(const ArmyAiRecord& record) {
  if (!IsCampaignBattle()) return false;
  if (record.order != kArmyAiOrderCaptureBase && record.order != kArmyAiOrderRetakeBase) return false;
  const BattleBaseRecord* base = GetBaseRecord(record.orderTargetBase);
  const int32_t side = ArmyAiSideOf(record);
  const BattleSideRecord* sideRecord = GetSideRecord(side);
  // The side's own main base is never given up as cut off, and an order without a valid base is
  // not judged at all.
  if (base == nullptr || (sideRecord != nullptr && sideRecord->homeBase == record.orderTargetBase)) return false;
  for (const uint8_t n : base->neighbours) {
    const BattleBaseRecord* neighbour = GetBaseRecord(n);
    // The first empty slot ends the list. A base whose first slot is empty has no friendly
    // neighbour and therefore counts as cut off.
    if (neighbour == nullptr) break;
    if (neighbour->owner == side && neighbour->connected != 0) return false;
  }
  return true;
}

// ------------------------------------------------------------ the reactions

bool ReactWithRetreat(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  const BattleArmyRecord* army = GetArmyRecord(record->army);
  if (army == nullptr || (army->flags & kArmyRetreating) == 0) return false;
  // The army's retreat slot takes precedence, and only a retreat taken from it gets the table
  // flag. If the slot has no entry, or its node no record, the search near the army's position
  // below supplies both point and node.
  if (const BattleAreaEntry* entry = GetRetreatNodeEntry(record->retreatSlot); entry != nullptr) {
    const int32_t node = entry->code;
    if (const BattleRouteNodeRecord* route = GetRouteNodeRecord(node); route != nullptr) {
      const float* p = route->position;
      SetArmyOrderAtPoint(kArmyAiOrderRetreat, record, node, hxgl::S_VECTOR4{p[0], p[1], p[2], 1.0f}, 0.0f);
      record->flags |= kArmyAiRetreatFromTable;
      return true;
    }
  }
  hxgl::S_VECTOR4 point;
  int32_t node;
  ChooseRetreatNode(GetBattleDataBlock(), GetBattleSimServices().routeTableState(), army->side, record->position,
                    record->node, &point, &node);
  SetArmyOrderAtPoint(kArmyAiOrderRetreat, record, node, point, 0.0f);
  return true;
}

bool ReactWithWithdrawal(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  // The order set below names no base, so this result only confirms that one can be reached.
  if (SafeOwnBase(*record) == kBattleNoBase) return false;
  SetArmyOrder(kArmyAiOrderWithdrawToBase, record);
  return true;
}

bool ReactWithPlayerChase(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  const ArmyAiRecord* engaged = record->engagedArmy;
  if (engaged == nullptr || FindPlayerOfArmy(engaged->army, nullptr) < 0) return false;
  SetArmyOrderOnArmy(kArmyAiOrderAttackArmy, record, engaged->army);
  record->flags |= kArmyAiChasingPlayer;
  // The player whose army this army may engage now is the one it calls.
  const ArmyAiRecord* called = engaged;
  for (int32_t p = 0; p < kPlayers; ++p) {
    AiPlayerRecord player{kBattleNoArmy, kBattleNoSide, kBattleNoUnit};
    if (!GetBattleAiServices().playerRecord(p, &player) || !CanEngageArmy(*record, player.army)) continue;
    record->flags |= kArmyAiCalledPlayer;
    called = GetArmyAiRecord(player.army);
    break;
  }
  // The flag is tested, not the loop's outcome. If it was already set on entry and no player's
  // army can be engaged now, the call goes to the engaged army.
  if ((record->flags & kArmyAiCalledPlayer) != 0) {
    // At 1500 or nearer nothing is posted and the flag stays set. Beyond that the event goes out,
    // the battle record is marked and the AI flag is cleared.
    if (HorizontalDistance(called->position, record->position) > kCallDistance) {
      GetBattleAiServices().postArmyEvent(kArmyEventChasePlayer, record->army, called->army);
      if (BattleArmyRecord* army = GetArmyRecord(record->army); army != nullptr) army->flags |= kArmyCalledByAi;
      record->flags &= ~kArmyAiCalledPlayer;
    }
  }
  return true;
}

bool ReactWithRetake(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (!IsCampaignBattle() || (record->flags & kArmyAiStationary) != 0) return false;
  const int32_t side = ArmyAiSideOf(*record);
  BaseChoiceQuery query;
  // The first choice is a base of the opposing side, picked near the army's position. The side's
  // lost main base comes second and one of its own bases last.
  query.side = side == 0 ? 1 : 0;
  query.allowNotInPlay = true;
  query.linkTest = true;
  query.referenceBase = ArmySetupHomeBase(record->army);
  query.linkedInPlay = true;
  query.point = record->position;
  if (const int32_t base = ChooseBaseNearPosition(GetBattleSimServices().routeTableState(), query, nullptr);
      base < kBattleBases) {
    SetArmyOrderAtBase(kArmyAiOrderRetakeBase, record, base);
    return true;
  }
  const BattleSideRecord* sideRecord = IsSide(side) ? GetSideRecord(side) : nullptr;
  if (sideRecord == nullptr) return false;
  const int32_t mainBase = sideRecord->homeBase;
  // Any owner other than the army's side counts as lost, including no side at all.
  if (const BattleBaseRecord* main = GetBaseRecord(mainBase); main != nullptr && main->owner != side) {
    SetArmyOrderAtBase(kArmyAiOrderRetakeBase, record, mainBase);
    return true;
  }
  // Else the own base in play that is nearest, give or take a random half.
  const int32_t chosen = ChooseScoredBase(side, GetGridCellInfluence(record->position), kBattleNoBase);
  if (chosen == kBattleNoBase) return false;
  // The base chosen here already belongs to the army's side, so code handling the retake order
  // must not assume a foreign owner.
  SetArmyOrderAtBase(kArmyAiOrderRetakeBase, record, chosen);
  return true;
}
