#pragma once
// Unit behaviour kinds: the 137 kinds a unit runtime record steps through,
// their four ranges, and the eight handler tables that give every kind a
// transition handler (which kind comes next) and an action handler (one
// step of the kind on the unit's virtual pad).
//
// Sections: kinds, ranges, handler types and tables, shared unit tests.
//
// A handler sees its unit only through the range pointer of the behaviour
// context (BehaviourContext::rangeRecords): the dispatch stores the current
// record there and passes the pointer's address, so the four handler
// families never share a view of the record.
//
// The idle decision and the target engagement decisions are in
// idle_decision.h and engagement_decisions.h. Every kind has both of its
// handlers.

#include <cstdint>

#include "game/battle/sim/unit_behaviour_states.h"

struct UnitRuntimeRecord;
struct ArmyAiRecord;
struct BattleArmyRecord;

// ---------------------------------------------------------------------- kinds

enum class BehaviourKind : int32_t {
  Idle = 0,
  HaltArmy = 1,
  HoldAction9 = 2,
  HoldAction25 = 3,
  HoldAction7Facing = 4,
  HoldAction37 = 5,
  RetreatWithArmy = 6,
  LeaveClosedArea = 7,
  LeaveBlockedCell = 8,
  MoveWithGroup = 9,
  TimedAction5Or41 = 10,
  FaceFocusStaggered = 11,
  FaceFocusTimed = 12,
  HoldAction15 = 13,
  GimmickUnflaggedGo = 14,
  GimmickUnflaggedUse = 15,
  GimmickUnflaggedEnd = 16,
  GimmickWithTargetGo = 17,
  GimmickWithTargetUse = 18,
  GimmickWithTargetEnd = 19,
  GimmickFromClosedAreaGo = 20,
  GimmickFromClosedAreaUse = 21,
  GimmickFromClosedAreaEnd = 22,
  Stop = 23,
  RejoinGroup = 24,
  EscapeBlockedCell = 25,
  TurnAwayFromPlayer = 26,
  StopOnce = 27,
  StopRole13 = 28,
  DodgeRival = 29,
  StepAwayFromUnit = 30,
  FaceCloseTarget = 31,
  StrikePause = 32,
  Action15Move = 33,
  Action15RandomTurn = 34,
  ChallengeUnit = 35,
  WaitArmyHalted = 36,
  AccompanyUnit = 37,
  WaitEscortProgress = 38,
  ArmyBaseTask = 39,
  GimmickFlaggedGo = 40,
  GimmickFlaggedUse = 41,
  GimmickFlaggedEnd = 42,
  FaceOrderGoal = 43,
  ShootAtOrderGoal = 44,
  ArmyLeavesField = 45,
  HoldAction10Or9 = 46,
  FollowPlayerRoute = 47,
  UseCarriedItem = 48,
  UseItemKind49 = 49,
  UseItemKind50 = 50,
  UseItemKind51 = 51,
  WarpToPlayer = 52,
  ArmyRouteTask = 53,
  TakeOrderPosition = 54,
  HoldOrderPosition = 55,
  HoldRequest = 56,
  FindFormationSlot = 57,
  MoveToFormationSlot = 58,
  ShootFromFormation = 59,
  ArmyFlag25Hold = 60,
  MoveToLinkedArea = 61,
  SupportRole25A = 62,
  SupportRole25B = 63,
  ChangeRoleByActor = 64,
  PromoteCategory14 = 65,
  FollowPlayerClose = 66,
  SupportRole26A = 67,
  SupportRole26B = 68,
  HoldAction2 = 69,
  ShootAtEnemyGroup = 70,
  EngageTarget = 71,
  EngageWalk = 72,
  CloseInAndStrike = 73,
  CircleTarget = 74,
  ApproachAttack = 75,
  ApproachAttackKeepDistance = 76,
  ApproachTurnAttack = 77,
  MeleeCombo = 78,
  OfficerCharge = 79,
  OfficerSpecialAttack = 80,
  AttackRequest2000004 = 81,
  PursuePlayerAndGrab = 82,
  HoldGuard = 83,
  HoldGuardWatch = 84,
  RushTarget = 85,
  ProtectAlly = 86,
  FormationAttack = 87,
  AimedShotClass15 = 88,
  TeamCheckRequest = 89,
  FacePlayerUnit = 90,
  ReturnToGroup = 91,
  PairWithAlly = 92,
  StandAndStrike = 93,
  MeleeExchange = 94,
  CircleTargetB = 95,
  AimedShot = 96,
  Standoff = 97,
  FormationStep = 98,
  HoldFormationSlot = 99,
  WalkAroundTarget = 100,
  FaceAndReact = 101,
  KeepClassRadius = 102,
  TimedAttack = 103,
  SideApproach = 104,
  OfficerSideAttack = 105,
  OfficerFacingAttack = 106,
  HoldGuardB = 107,
  HoldGuardUntilAction21 = 108,
  PursueTimed = 109,
  FormationSlotApproach = 110,
  FormationMemberFace = 111,
  ApproachSameLayerStrike = 112,
  FaceTargetReact = 113,
  StopTarget = 114,
  ApproachSameLayerStrikeB = 115,
  FaceStrikeTurn = 116,
  WaitReaction117 = 117,
  GrabHold = 118,
  WaitReaction119 = 119,
  GrabThrow = 120,
  WaitReaction121 = 121,
  GrabCarry = 122,
  PostAction5 = 123,
  WaitReaction124 = 124,
  UpdateTimedEntries = 125,
  EngagePoint = 126,
  EngagePointWalk = 127,
  AttackTowardPoint = 128,
  MeleeAtPoint = 129,
  FacePointReact = 130,
  AimedShotAtPoint = 131,
  StandoffAtPoint = 132,
  WaitReactionAtPoint = 133,
  GrabCarryAtPoint = 134,
  StandBy = 135,
  FollowPlayer = 136,
  None = 137,
};

inline constexpr int32_t kBehaviourKinds = 137;
// Returned or stored as pending: no kind.
inline constexpr int32_t kBehaviourNoKind = 137;

constexpr int32_t ToKind(BehaviourKind kind) { return static_cast<int32_t>(kind); }

// Flag word bits of the unit runtime record that the kinds share (the
// turning and keep-request bits come with the behaviour states).
inline constexpr uint32_t kBehaviourDone = 1u << 11;         // the kind has run its course
inline constexpr uint32_t kBehaviourPhase = 1u << 12;
inline constexpr uint32_t kBehaviourPhase2 = 1u << 13;
inline constexpr uint32_t kBehaviourNoNextArea = 1u << 23;
// Army AI record flag bits read by the transitions.
inline constexpr uint32_t kArmyAiNoCharge = 1u << 22;
inline constexpr uint32_t kArmyAiHoldGuard = 1u << 23;
inline constexpr uint32_t kArmyAiTurnInPlace = 1u << 25;
// The army orders the transitions test.
inline constexpr int32_t kArmyOrderRetreat = 9;

// --------------------------------------------------------------------- ranges

// Each range has its own pair of handler tables and its own pointer in the
// behaviour context, in this order.
enum BEHAVIOUR_RANGE_ID : int32_t {
  BEHAVIOUR_RANGE_OWN,           // kinds 0..70: the unit's own activities
  BEHAVIOUR_RANGE_TARGET_UNIT,   // kinds 71..125: against a target unit
  BEHAVIOUR_RANGE_TARGET_POINT,  // kinds 126..134: against a target point
  BEHAVIOUR_RANGE_ATTACHED,      // kinds 135..136: attached to a player
  BEHAVIOUR_RANGE_NONE,
};

inline constexpr int32_t kBehaviourOwnKinds = 71;
inline constexpr int32_t kBehaviourTargetUnitKinds = 55;
inline constexpr int32_t kBehaviourTargetPointKinds = 9;
inline constexpr int32_t kBehaviourAttachedKinds = 2;

// The range of `kind`; BEHAVIOUR_RANGE_NONE outside 0..136.
BEHAVIOUR_RANGE_ID GetBehaviourRange(int32_t kind);
// The first kind of `range` (137 for BEHAVIOUR_RANGE_NONE).
int32_t GetBehaviourRangeFirstKind(BEHAVIOUR_RANGE_ID range);

// ------------------------------------------------- handler types and tables

// `range` is the address of the range pointer that holds the unit.
using BehaviourTransitionHandler = int32_t (*)(UnitRuntimeRecord* const* range);
using BehaviourActionHandler = void (*)(UnitRuntimeRecord* const* range);

// The eight tables in their static-data order. Every kind has its own entry
// in its range's two tables, also where kinds share a body.
struct BehaviourHandlerTables {
  BehaviourTransitionHandler ownTransitions[kBehaviourOwnKinds];
  BehaviourActionHandler ownActions[kBehaviourOwnKinds];
  BehaviourTransitionHandler pointTransitions[kBehaviourTargetPointKinds];
  BehaviourTransitionHandler targetTransitions[kBehaviourTargetUnitKinds];
  BehaviourActionHandler pointActions[kBehaviourTargetPointKinds];
  BehaviourActionHandler targetActions[kBehaviourTargetUnitKinds];
  BehaviourTransitionHandler attachedTransitions[kBehaviourAttachedKinds];
  BehaviourActionHandler attachedActions[kBehaviourAttachedKinds];
};

extern const BehaviourHandlerTables kBehaviourHandlers;

// The entries of `kind`; null outside 0..136.
BehaviourTransitionHandler GetBehaviourTransition(int32_t kind);
BehaviourActionHandler GetBehaviourAction(int32_t kind);

// ----------------------------------------------------------- shared unit tests

// The target is set and has its active bit.
bool HasLiveTarget(const UnitRuntimeRecord* record);
// The army AI record of the unit's group; null without a group or army.
ArmyAiRecord* GetUnitArmyAiRecord(const UnitRuntimeRecord* record);
// The state of the unit's army AI record; -1 without one.
int32_t GetUnitArmyAiState(const UnitRuntimeRecord* record);
// The order of the unit's army AI record, the task the unit rules test the
// army for (attack, retreat, halt, take position ...); -1 without one.
int32_t GetUnitArmyOrder(const UnitRuntimeRecord* record);
// The flags of the unit's army AI record; 0 without one.
uint32_t GetUnitArmyAiFlags(const UnitRuntimeRecord* record);
// The battle record of the unit's army; null without an army AI record or
// without a battle record for its army.
const BattleArmyRecord* GetUnitBattleArmy(const UnitRuntimeRecord* record);
// The side of battle unit `unit` as its battle unit record holds it; 2 (no
// side) without a record.
int32_t GetUnitRecordSide(int32_t unit);
// Ticks since the unit's kind was set (the tick counter wraps); 0 without a
// simulation block.
uint32_t GetKindElapsedTicks(const UnitRuntimeRecord* record);
// The officer check of the officer kinds: the officer id of the unit's
// master row (signed) is at most 99, or the row's officer flag (bit 7 of its
// byte 63) is set. False without a battle unit record or a row.
bool IsOfficerUnitRow(const UnitRuntimeRecord* record);
// Kind 32's follow-up by role: roles 0, 5, 8, 10, 11 give 72; roles 1 and 4
// give 93; roles 7 and 12 give 101; other roles, or no live target, give 0.
int32_t ChooseStrikeFollowUp(const UnitRuntimeRecord* record);
// The pad's turn dropped: turn limit none (2 pi), turn step 0, turning bit
// off; the request words stay as they are.
void DropBehaviourTurn(UnitRuntimeRecord* record);
// The pad turning to `angle` (turn step 0, turning bit on); the request
// words stay as they are.
void KeepBehaviourTurning(UnitRuntimeRecord* record, float angle);
// The pad's request and parameter words set, kept while the unit waits.
void PressBehaviourRequest(UnitRuntimeRecord* record, uint32_t request, uint32_t parameter);
