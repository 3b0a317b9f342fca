#pragma once
// ArmyAiRecord: the battle AI's working record of one army (one per army
// index in the simulation block), and its reset.
//
// The army AI steers an army on three levels (policy, order, state), each
// with its own goal point, goal node and targets; the move goal is what
// the army's groups march to. The main-thread simulation writes the
// position, current node and heading; the AI thread writes the rest.

#include <cstdint>

#include "engine/core/math/vector4.h"

inline constexpr int32_t kArmyAiNoPolicy = 10;

// The three levels' values, as the record's int32_t fields hold them. The
// AiStateTable keeps one handler per value; names ending in B or C are
// second and third entries under an earlier one's name. They run its rule,
// except orders 18 and 19: PursueArmyB clears its order when the target is
// lost and pursues in state 12, MoveToPointB marches in state 13.
//
// The policy: the army's standing role. kArmyAiNoPolicy (10) and above is
// no policy; 8 has no handler.
enum ArmyAiPolicy : int32_t {
  kArmyAiPolicyPlayerAuto = 0,
  kArmyAiPolicyAttack = 1,
  kArmyAiPolicySupport = 2,
  kArmyAiPolicyDefend = 3,
  kArmyAiPolicyMove = 4,
  kArmyAiPolicyGarrison = 5,
  kArmyAiPolicyEscort = 6,
  kArmyAiPolicyFormation = 7,
  kArmyAiPolicyUnused = 8,
  kArmyAiPolicyAttackB = 9,
};
// The order: the current task; 0 is none, 22..33 have no handler.
enum ArmyAiOrder : int32_t {
  kArmyAiOrderNone = 0,
  kArmyAiOrderTakeBase = 1,
  kArmyAiOrderGoToPoint = 2,
  kArmyAiOrderAttackArmy = 3,
  kArmyAiOrderCaptureBase = 4,
  kArmyAiOrderMoveToPoint = 5,
  kArmyAiOrderDefendBase = 6,
  kArmyAiOrderFollowAlly = 7,
  kArmyAiOrderWithdrawToBase = 8,
  kArmyAiOrderRetreat = 9,
  kArmyAiOrderGuardBase = 10,
  kArmyAiOrderAccompany = 11,
  kArmyAiOrderMapSlotPoint = 12,
  kArmyAiOrderPursueArmy = 13,
  kArmyAiOrderGoToBaseNode = 14,
  kArmyAiOrderHoldPoint = 15,
  kArmyAiOrderFacePoint = 16,
  kArmyAiOrderFacePointB = 17,
  kArmyAiOrderPursueArmyB = 18,
  kArmyAiOrderMoveToPointB = 19,
  kArmyAiOrderTakePosition = 20,
  kArmyAiOrderMoveFacing = 21,
  kArmyAiOrderMoveToNode = 34,
  kArmyAiOrderCastStratagem = 35,
  kArmyAiOrderAttackObject = 36,
  kArmyAiOrderCastStratagemB = 37,
  kArmyAiOrderCastStratagemC = 38,
  kArmyAiOrderRetakeBase = 39,
};
// The state: the current step of the task; 0 is idle, 22 and 24..28 have
// no handler.
enum ArmyAiState : int32_t {
  kArmyAiStateStandby = 0,
  kArmyAiStateMoveDirect = 1,
  kArmyAiStateRecover = 2,
  kArmyAiStateHoldForBase = 3,
  kArmyAiStateMoveToNode = 4,
  kArmyAiStateRouteMarch = 5,
  kArmyAiStatePursue = 6,
  kArmyAiStatePursueMobile = 7,
  kArmyAiStateFollowAlly = 8,
  kArmyAiStateGuardBase = 9,
  kArmyAiStateAccompany = 10,
  kArmyAiStateMapSlotPoint = 11,
  kArmyAiStatePursueB = 12,
  kArmyAiStateRouteMarchB = 13,
  kArmyAiStateWaitOffRoute = 14,
  kArmyAiStateHoldApproach = 15,
  kArmyAiStateAdvanceOnBase = 16,
  kArmyAiStateHoldFacing = 17,
  kArmyAiStateTransient = 18,
  kArmyAiStateTransientB = 19,
  kArmyAiStateTransientC = 20,
  kArmyAiStateJoinArmy = 21,
  kArmyAiStateStayWithArmy = 23,
  kArmyAiStateAttackObject = 29,
  kArmyAiStateApproachEnemyBase = 30,
  kArmyAiStateBaseStandoff = 31,
  kArmyAiStateStratagemPointNearGroup = 32,
  kArmyAiStateStratagemPointNearBase = 33,
};
inline constexpr int32_t kArmyAiNoBattleObject = 40;
inline constexpr int32_t kArmyAiNoRetreatSlot = 24;
// Handler steps come every this many driver calls.
inline constexpr int32_t kArmyAiStepPeriod = 12;
inline constexpr int32_t kArmyAiPhasePeriod = 600;

// Flag bits of ArmyAiRecord::flags.
inline constexpr uint32_t kArmyAiActive = 0x1u;
inline constexpr uint32_t kArmyAiEngaged = 0x2u;
// Cleared on every handler step.
inline constexpr uint32_t kArmyAiStepFlag = 0x4u;
// Cleared on a handler step while the hold byte is 0.
inline constexpr uint32_t kArmyAiHoldFlag = 0x8u;
inline constexpr uint32_t kArmyAiWeakSide = 0x10u;
inline constexpr uint32_t kArmyAiNearPlayer = 0x20u;
inline constexpr uint32_t kArmyAiTimedResetPending = 0x40u;
inline constexpr uint32_t kArmyAiMarchingToOrderNode = 0x80u;
inline constexpr uint32_t kArmyAiStationary = 0x1000u;
inline constexpr uint32_t kArmyAiChasingPlayer = 0x2000u;
inline constexpr uint32_t kArmyAiRetreatFromTable = 0x40000u;
// Cleared on every 72nd tick by the main thread's record sync.
inline constexpr uint32_t kArmyAiShortFlag = 0x4000u;
// The army's units leave the battle at their next step.
inline constexpr uint32_t kArmyAiRemoveUnits = 0x8000000u;

struct ArmyAiRecord {
  hxgl::S_VECTOR4 position;
  hxgl::S_VECTOR4 policyGoal;
  hxgl::S_VECTOR4 orderGoal;
  hxgl::S_VECTOR4 stateGoal;
  hxgl::S_VECTOR4 moveGoal;
  hxgl::S_VECTOR4 sixthPoint;  // not read by the army AI
  float heading;               // radians
  float moveGoalHeading;
  float orderHeading;  // kept in (-pi, pi]
  float stateHeading;  // kept in (-pi, pi]
  int32_t army;        // the army's battle record
  int32_t policyTargetArmy;  // 250 none
  int32_t orderTargetArmy;
  int32_t stateTargetArmy;
  int32_t policy;  // 0..9; 10 and above none
  int32_t order;   // 0..39; 0 none
  int32_t state;   // 0..33; 0 idle
  ArmyAiRecord* engagedArmy;
  uint32_t flags;
  int32_t stepCountdown;  // driver calls until the next handler step
  int32_t phaseCounter;
  uint32_t resetTime;  // mode frame counter value of a pending timed reset
  uint32_t stratagemBonusEndFrame;
  uint8_t policyTargetBase;  // 20 none
  uint8_t orderTargetBase;
  uint8_t stateTargetBase;
  uint8_t node;  // 128 none
  uint8_t policyGoalNode;
  uint8_t orderGoalNode;
  uint8_t stateGoalNode;
  uint8_t policyBattleObject;  // 40 none
  uint8_t orderBattleObject;
  uint8_t stateBattleObject;
  uint8_t moveGoalNode;
  uint8_t holdByte;
  uint8_t stepsSinceCombat;  // saturates at 255
  uint8_t byte100;           // 100 after a reset; not read by the army AI
  uint8_t stratagemStrengthBonus;  // percent 50..150; 0 none
  // The engagement timer: set by a group's engagement, lowered by one every
  // 60 ticks by the main thread's record sync while not 0.
  uint8_t minuteCountdown;
  int16_t retreatSlot;  // 0..23 of the retreat-node table; 24 none
  uint16_t stepTimer;   // lowered by one each tick while not 0
  int8_t itemSlot;      // 0..5; -1 none
};

// The values of a record that no army has taken yet, for army `index`.
void ResetArmyAiRecord(ArmyAiRecord* record, int32_t index);
// The policy level set to `policy` aimed at army `targetArmy` (250 none)
// only: no policy base (20), goal node 128, goal (0, 0, 0, 1.0), flag
// 0x40000 cleared. The other levels are kept. Nothing for null.
void InitAiRecordTargets(ArmyAiRecord* record, int32_t policy, int32_t targetArmy);
