/*
 * Drives one army's AI record per call: it refreshes targets and flags, finds the enemy army it is
 * fighting, picks the most pressing situation and runs the handler of the army's state. The
 * situation travels in the shared context, from ClassifyArmySituation through the state and order
 * handlers to ChooseArmyReaction, which answers it or falls back on the army's policy. A situation
 * other than none first puts state and order back to 0. An army led by a player gets only the
 * refresh and its engagement, unless the game mode hands players' armies to the AI.
 */
#include "game/battle/ai/army_ai_driver.h"

#include <cmath>

#include "game/battle/ai/ai_state_table.h"
#include "game/battle/ai/army_ai_goals.h"
#include "game/battle/ai/army_ai_queries.h"
#include "game/battle/ai/army_ai_requests.h"
#include "game/battle/ai/army_reactions.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_table_build.h"
#include "game/battle/sim/sim_constants.h"

namespace {

// Game-mode flag 2 (first word): the players' armies are steered by the AI.
constexpr uint32_t kPlayersSteeredByAi = 0x2u;

// The army battle record's first flag word.
constexpr uint32_t kArmyNoGroupOnField = 0x4u;
constexpr uint32_t kArmyRetreating = 0x8u;

// Group AI record flags.
constexpr uint32_t kGroupEngaged = 0x2u;
constexpr uint32_t kGroupWithdrawn = 0x80u;
// Engaged with a group, or attacking a battle object.
constexpr uint32_t kGroupFighting = 0x2u | 0x40000u;

// UpdateArmyAiFlags sets kArmyAiWeakSide from this countWord upward, not below it.
constexpr int32_t kWeakSideCount = 4;
constexpr uint8_t kMostStepsSinceCombat = 255;
// The side value of a side that takes part (its commander army's slot).
constexpr int32_t kMostSideValue = 48;
constexpr int32_t kLeaderSlots = 5;

bool PlayersSteeredByAi() { return TestGameModeFlags(kPlayersSteeredByAi, 0); }

bool IsPlayerArmy(int32_t army) { return FindArmyPlayer(army) >= 0; }

// A node outside 0..127 (an army between nodes) has no route: the tables
// would answer for node 0 instead.
uint16_t RouteDistance(int32_t from, int32_t to) {
  if (from < 0 || from >= kSimRouteNodes || to < 0 || to >= kSimRouteNodes) return kRouteUnreachable;
  return ArmyRouteDistance(from, to);
}

const GroupAiRecord* CurrentGroupAiOf(const ArmyAiRecord& record) {
  const BattleArmyRecord* army = GetArmyRecord(record.army);
  return army == nullptr ? nullptr : GetGroupAiRecord(GetArmyCurrentGroup(*army));
}

// The army a group fights, when it is engaged with a group of an army
// that `record`'s army may target: an ally or an army that has left the
// field is no enemy to steer by.
ArmyAiRecord* OpponentArmyOf(const GroupAiRecord& group, const ArmyAiRecord& record) {
  if ((group.flags & kGroupEngaged) == 0 || group.engagedGroup == nullptr) return nullptr;
  ArmyAiRecord* opponent = group.engagedGroup->army;
  return CanTargetArmy(opponent, record) ? opponent : nullptr;
}

// Order and state back to 0 with no targets.
void ResetArmyTask(ArmyAiRecord* record) {
  SetArmyOrder(0, record);
  EnterArmyState(0, record);
}

// The cut-off test: the state goal's node cannot be reached from the
// army's node by the complete route tables.
bool IsStateGoalCutOff(const ArmyAiRecord& record) {
  // These orders, and states 6 to 8 below, are exempt: an army in one of them keeps its task even
  // when the goal's node has no route.
  const int32_t order = record.order;
  if (order == 7 || (order >= 13 && order <= 17) || (order >= 21 && order <= 33)) return false;
  if (record.state >= 6 && record.state <= 8) return false;
  if (record.stateGoalNode >= kSimRouteNodes || record.node >= kSimRouteNodes) return false;
  // While the tables are still being built, an unreachable answer proves nothing, so the goal
  // counts as reachable and the army keeps its task.
  if (!IsRouteTableBuildComplete(GetBattleSimServices().routeTableState())) return false;
  return RouteDistance(record.node, record.stateGoalNode) == kRouteUnreachable;
}

}  // namespace

// ------------------------------------------------------------------ helpers

int32_t FindArmyPlayer(int32_t army) {
  if (army < 0 || army >= kSimArmies) return -1;
  const BattleSimServices& services = GetBattleSimServices();
  for (int32_t player = 0; player < 2; ++player) {
    if (services.playerArmy(player) == army) return player;
  }
  return -1;
}

int32_t CountArmyGroupsInPlay(const BattleArmyRecord& army) {
  // groupCount may exceed the list's capacity; the clamp keeps the loop inside groupList.
  const int32_t count = army.groupCount < kArmyGroupListCapacity ? army.groupCount : kArmyGroupListCapacity;
  int32_t inPlay = 0;
  for (int32_t i = 0; i < count; ++i) {
    const BattleGroupRecord* group = GetGroupRecord(army.groupList[i]);
    if (group != nullptr && (group->flags & (kGroupOut | kGroupLeaderless | kGroupEmpty)) == 0) ++inPlay;
  }
  return inPlay;
}

// ------------------------------------------------------------- the driver

void UpdateArmyAi(ArmyAiContext* context, ArmyAiRecord* record) {
  if (context == nullptr || record == nullptr) return;
  // One context serves the armies in turn, so the record and the claimed request are set anew
  // before any test; a request left from the previous army would otherwise be emptied on this
  // one's behalf.
  context->record = record;
  context->claimedRequest = nullptr;
  if ((record->flags & kArmyAiActive) == 0) return;

  const int32_t player = FindArmyPlayer(record->army);
  if (player >= 0 && !PlayersSteeredByAi()) {
    // This path skips the countdown, so a player's army is refreshed on each call. No situation is
    // classified and no state handler runs.
    RefreshArmyTargets(record, true);
    UpdateArmyAiFlags(record);
    UpdatePlayerEngagement(record, player);
    return;
  }

  // Runs ahead of the countdown, so a due reset does not wait for the army's next full step.
  ApplyTimedArmyReset(record);
  // A countdown of 3 returns on the calls that bring it to 2 and 1, and the call that brings it to
  // 0 goes on to the full step. A countdown already at 0 goes straight on.
  if (record->stepCountdown > 0) {
    --record->stepCountdown;
    if (record->stepCountdown > 0) return;
  }

  RefreshArmyTargets(record, player >= 0);
  UpdateArmyAiFlags(record);
  UpdateArmyEngagement(record);
  ClassifyArmySituation(*context);
  // The state is read after the classification, because a situation found there has just put it
  // back to 0.
  GetArmyStateHandler(record->state)(*context);

  // The request is emptied only once the handler has returned, so its contents are still there
  // while the reaction is applied.
  if (context->claimedRequest != nullptr) {
    ResetAiRequest(context->claimedRequest);
    context->claimedRequest = nullptr;
  }
  record->stepCountdown = kArmyAiStepPeriod;
}

// ---------------------------------------------------------- per-step parts

void ApplyTimedArmyReset(ArmyAiRecord* record) {
  if (record == nullptr) return;
  // This timer runs down on its own and does not decide the reset below, which compares resetTime
  // with the mode's frame counter.
  if (record->stepTimer != 0) --record->stepTimer;
  if ((record->flags & kArmyAiTimedResetPending) == 0 || GetModeFrameCounter() < record->resetTime) return;
  EnterArmyState(0, record);
  SetArmyOrder(0, record);
  // The goal becomes the army's own position, node and heading, so it stays where it is instead of
  // following the goal of the dropped task.
  SetArmyMoveGoal(record->position, record, record->node, record->heading);
  record->flags &= ~kArmyAiTimedResetPending;
}

void RefreshArmyTargets(ArmyAiRecord* record, bool playerArmy) {
  if (record == nullptr) return;
  if (playerArmy) {
    // Policy 0 (PlayerAuto) is what steers a player's army once game-mode
    // flag 2 hands it to the AI.
    record->policy = 0;
    // The army's own position serves as the goal until something later in the step sets another.
    SetArmyMoveGoal(record->position, record, record->node, record->heading);
  }
  ReaimArmyOrderAndState(record);
}

void UpdateArmyAiFlags(ArmyAiRecord* record) {
  if (record == nullptr) return;
  if ((record->flags & kArmyAiHoldFlag) != 0 && record->holdByte == 0) record->flags &= ~kArmyAiHoldFlag;
  const BattleArmyRecord* army = GetArmyRecord(record->army);
  const BattleSideRecord* side = army == nullptr ? nullptr : GetSideRecord(army->side);
  // With countWord 5, an army with three groups in play gets the flag and one with a single group
  // loses it. An army with no group in play passes the test too, since only a count of exactly 1
  // is excluded.
  if (army != nullptr && side != nullptr && CountArmyGroupsInPlay(*army) != 1 &&
      side->countWord >= kWeakSideCount) {
    record->flags |= kArmyAiWeakSide;
  } else {
    record->flags &= ~kArmyAiWeakSide;
  }
}

// Only the player's own group counts here, and the opponent is taken without the CanTargetArmy
// test that FindEngagedEnemyArmy applies. The flag and the pointer are cleared first and set
// together, so the flag is never left on with a null army.
void UpdatePlayerEngagement(ArmyAiRecord* record, int32_t player) {
  if (record == nullptr) return;
  record->flags &= ~kArmyAiEngaged;
  record->engagedArmy = nullptr;
  if (player < 0) return;
  const GroupAiRecord* group = GetGroupAiRecord(GetBattleSimServices().playerGroup(player));
  if (group == nullptr || (group->flags & kGroupEngaged) == 0 || group->engagedGroup == nullptr) return;
  record->engagedArmy = group->engagedGroup->army;
  if (record->engagedArmy != nullptr) record->flags |= kArmyAiEngaged;
}

// The current group's opponent takes precedence; the other groups are asked in list order and the
// first valid opponent wins. Null when no group fights an army this one may target.
ArmyAiRecord* FindEngagedEnemyArmy(const ArmyAiRecord* record) {
  if (record == nullptr) return nullptr;
  const BattleArmyRecord* army = GetArmyRecord(record->army);
  if (army == nullptr || (army->flags & kArmyNoGroupOnField) != 0) return nullptr;
  if (const GroupAiRecord* current = GetGroupAiRecord(GetArmyCurrentGroup(*army)); current != nullptr) {
    if (ArmyAiRecord* opponent = OpponentArmyOf(*current, *record); opponent != nullptr) return opponent;
  }
  const int32_t count = army->groupCount < kArmyGroupListCapacity ? army->groupCount : kArmyGroupListCapacity;
  for (int32_t i = 0; i < count; ++i) {
    const GroupAiRecord* group = GetGroupAiRecord(army->groupList[i]);
    if (group == nullptr || (group->flags & kGroupAiActive) == 0 || (group->flags & kGroupWithdrawn) != 0) continue;
    if (ArmyAiRecord* opponent = OpponentArmyOf(*group, *record); opponent != nullptr) return opponent;
  }
  return nullptr;
}

void UpdateArmyEngagement(ArmyAiRecord* record) {
  if (record == nullptr) return;
  record->engagedArmy = FindEngagedEnemyArmy(record);
  if (record->engagedArmy != nullptr) {
    record->flags |= kArmyAiEngaged;
  } else {
    record->flags &= ~kArmyAiEngaged;
  }

  // The chase marks survive as long as either the engaged army or the target of an attack order is
  // a player's. They are tested after engagedArmy is renewed, so they follow this step's opponent.
  if ((record->flags & kArmyAiChasingPlayer) != 0 &&
      (record->engagedArmy == nullptr || !IsPlayerArmy(record->engagedArmy->army)) &&
      !(record->order == kArmyAiOrderAttackArmy && IsPlayerArmy(record->orderTargetArmy))) {
    record->flags &= ~(kArmyAiChasingPlayer | kArmyAiNearPlayer);
  }

  const GroupAiRecord* current = CurrentGroupAiOf(*record);
  // Only the current group resets the count; another group's fight can set engagedArmy while
  // stepsSinceCombat goes on rising, up to 255, where it stops instead of wrapping to 0.
  if (current != nullptr && (current->flags & kGroupAiActive) != 0 && (current->flags & kGroupFighting) != 0) {
    record->stepsSinceCombat = 0;
  } else if (record->stepsSinceCombat < kMostStepsSinceCombat) {
    ++record->stepsSinceCombat;
  }
  record->flags &= ~kArmyAiStepFlag;
}

// ------------------------------------------------------------ the situation

void ClassifyArmySituation(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  const BattleArmyRecord* army = GetArmyRecord(record->army);

  if ((army != nullptr && (army->flags & kArmyRetreating) != 0) || record->order == kArmyAiOrderRetreat) {
    ResetArmyTask(record);
    context.situation = kArmySituationRetreat;
    return;
  }
  // A player's army steered by the AI skips its own requests but may still claim a general one
  // below.
  if (!(PlayersSteeredByAi() && IsPlayerArmy(record->army)) && FindArmyOwnRequest(context)) {
    ResetArmyTask(record);
    context.situation = kArmySituationOwnRequest;
    return;
  }
  // Asked only after the retreat and the own request have failed, so an army busy with either does
  // not claim a request.
  if (ClaimAiRequest(context)) {
    ResetArmyTask(record);
    context.situation = kArmySituationAiRequest;
    return;
  }
  struct SituationTest {
    bool (*holds)(const ArmyAiRecord&);
    int32_t code;
  };
  // The order is the priority: the first test that holds ends the search. If none holds, state and
  // order stay as they were and the army carries on with its task.
  static constexpr SituationTest kLaterTests[] = {
      {&IsStateGoalCutOff, kArmySituationCutOff},
      {&NeedsArmyRecovery, kArmySituationRecover},
      {&ShouldChasePlayer, kArmySituationChasePlayer},
      {&IsOrderBaseCutOff, kArmySituationBaseCutOff},
  };
  for (const SituationTest& test : kLaterTests) {
    if (!test.holds(*record)) continue;
    ResetArmyTask(record);
    context.situation = test.code;
    return;
  }
  context.situation = kArmySituationNone;
}

// --------------------------------------------------- the level-0 handlers

void RunIdleArmyState(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  // Set before the order handler runs, so a goal chosen by the order replaces this standing one.
  SetArmyMoveGoal(record->position, record, record->node, GetIdleFacing(context));
  GetArmyOrderHandler(record->order)(context);
}

void RunNoOrder(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  ChooseArmyReaction(context);
  // An order just given by the reaction or policy starts in this same step. The test for 0 keeps
  // the lookup from coming back to the no-order handler.
  if (record->order != 0) GetArmyOrderHandler(record->order)(context);
}

void ChooseArmyReaction(ArmyAiContext& context) {
  ArmyAiRecord* record = context.record;
  if (record == nullptr) return;
  bool acted = false;
  switch (context.situation) {
    case kArmySituationRetreat:
      acted = ReactWithRetreat(context);
      break;
    case kArmySituationOwnRequest:
    case kArmySituationAiRequest:
      ApplyAiRequest(context);
      // The classification put the order at 0, so a nonzero order here means the request produced
      // one.
      acted = record->order != 0;
      break;
    case kArmySituationRecover:
      acted = ReactWithWithdrawal(context);
      break;
    case kArmySituationChasePlayer:
      acted = ReactWithPlayerChase(context);
      break;
    case kArmySituationBaseCutOff:
      acted = ReactWithRetake(context);
      break;
    // The cut-off situation lands here as well: its reset has already dropped the unreachable
    // goal, and the policy picks what comes next.
    default:
      break;
  }
  if (acted) return;
  if (ArmyStateHandler policy = GetArmyPolicyHandler(record->policy); policy != nullptr) policy(context);
}

// ----------------------------------------------------------- the idle heading

float GetIdleFacing(const ArmyAiContext& context) {
  const ArmyAiRecord* record = context.record;
  if (record == nullptr) return 0.0f;
  if (record->order == kArmyAiOrderTakePosition || record->order == kArmyAiOrderMoveFacing) return record->orderHeading;

  const BattleArmyRecord* army = GetArmyRecord(record->army);
  // Side 1 gives bit value 2. A side out of range gives 0, which skips the search and avoids an
  // invalid shift; the army then keeps its heading.
  const uint32_t sideBit = army != nullptr && army->side >= 0 && army->side < kBattleDataSides ? 1u << army->side : 0u;
  const ArmyAiRecord* leader = nullptr;
  // The search ends at the first side that yields a leader, so distances are compared within one
  // side and not between the two.
  for (int32_t s = 0; s < kBattleDataSides && leader == nullptr && sideBit != 0; ++s) {
    const BattleSideRecord* side = GetSideRecord(s);
    if (side == nullptr || side->commanderArmy < 0 || side->commanderArmy > kMostSideValue ||
        (side->relationMask & sideBit) == 0) {
      continue;
    }
    // Starting from the unreachable value with a strict comparison leaves out candidates without a
    // route, and on equal distances the earlier slot stays.
    uint16_t best = kRouteUnreachable;
    for (int32_t slot = 0; slot < kLeaderSlots; ++slot) {
      const ArmyAiRecord* candidate = GetArmyAiRecord(side->keyArmies[slot]);
      if (candidate == nullptr || (candidate->flags & kArmyAiActive) == 0) continue;
      const uint16_t distance = RouteDistance(record->node, candidate->node);
      if (distance < best) {
        best = distance;
        leader = candidate;
      }
    }
  }
  if (leader == nullptr) return record->heading;
  const float dx = leader->position.x - record->position.x;
  const float dz = leader->position.z - record->position.z;
  if (dx == 0.0f && dz == 0.0f) return 0.0f;
  // With x as the first argument, heading 0 points along +z: dx 100 and dz 0 give about 1.57, a
  // quarter turn towards +x.
  return std::atan2(dx, dz);
}
