#pragma once
// BattleTaskOps: the steps of other owners that the army and side tasks
// run in their fixed order (the unit queues, the army runtime records, the
// AI army and pair steps, the event postings, the battle constants). A
// null member is a step not built yet: that step is not done, a null test
// never holds and a null value reads as written at the member. The battle
// scene installs its set at start-up (InstallBattleScene,
// battle_scene_install.h): the reinforcement table's removal, the AI's
// engage test, the act test of the side alerts, the side territory test of
// a held army's units, the players' leading set-up slots, the side's key
// armies and the army's runtime step (its leader's recovery,
// army_health.h). The side task's counter, strength, level, income and timer
// steps stay null: their side_steps.h forms run every frame from the
// battle's update (StepBattleSides), and a second run here would count
// twice. Every other member waits for its owner. Tests install fakes
// through InstallBattleTaskOps.
//
// Threads: the thread that steps the scene, inside the battle task
// schedule.

#include <cstdint>

// The battle constants the tasks read (thousandths where a rule divides
// them).
enum BattleTaskConstant_ID : int32_t {
  kTaskConstantBaseDamageByArmy,    // a base's loss a second to an army
  kTaskConstantBaseDamageByPlayer,  // the same where a player stands
  kTaskConstantEntryPenaltyLimit,   // the entry penalty that starts a retreat
  kTaskConstantAlertStrength,       // the entry strength of alert level 3
  kTaskConstantDeadlineSeconds,     // the seconds a deadline moves on
};

struct BattleTaskOps {
  // ---- the battle constants (null: 0)
  int32_t (*constant)(BattleTaskConstant_ID id) = nullptr;

  // ---- the army task's steps, each run where the task's order puts it
  void (*unitQueueStep)(int32_t army) = nullptr;
  void (*runtimeStep)(int32_t army) = nullptr;
  void (*queueRefill)(int32_t army) = nullptr;
  void (*aiArmyStep)(int32_t army) = nullptr;
  void (*sideTimerStep)(int32_t army) = nullptr;
  bool (*sideTimerSet)(int32_t side) = nullptr;
  // The held army's further group checks.
  void (*heldGroupChecks)(int32_t army) = nullptr;
  // The deadline's extension test of an entry (null: never extended).
  bool (*deadlineExtends)(int32_t army) = nullptr;
  // The announcement that a base's claim ended.
  void (*claimEnded)(int32_t base, int32_t army) = nullptr;

  // ---- the groups
  void (*refreshAssignments)(int32_t group) = nullptr;
  void (*reevaluateGroup)(int32_t group) = nullptr;
  void (*groupUnitStep)(int32_t group) = nullptr;
  void (*linkGroups)(int32_t group, int32_t partner) = nullptr;
  void (*formPair)(int32_t group, int32_t partner) = nullptr;
  bool (*groupAiMarked)(int32_t group) = nullptr;
  void (*refreshGroupAi)(int32_t group) = nullptr;
  void (*leaderStep)(int32_t group) = nullptr;
  void (*cleanupStep)(int32_t group) = nullptr;
  // Whether the group's open weapon flag is set (null: all alike).
  bool (*weaponOpen)(int32_t weaponClass) = nullptr;
  // Whether the group has room for a regroup (null: no room).
  bool (*groupHasRoom)(int32_t group) = nullptr;

  // ---- the army runtime records (null: state 0, flags 0, not busy)
  int32_t (*runtimeState)(int32_t army) = nullptr;
  uint32_t (*runtimeFlags)(int32_t army) = nullptr;
  void (*clearRuntimeFlags)(int32_t army, uint32_t bits) = nullptr;
  bool (*runtimeBusy)(int32_t army) = nullptr;
  bool (*runtimeHeld)(int32_t army) = nullptr;
  int32_t (*runtimeOrder)(int32_t army) = nullptr;
  // The army's alert level (0..3) and alert counter, its pending call and
  // joint wait (null: 0).
  int32_t (*alertLevel)(int32_t army) = nullptr;
  void (*setAlertLevel)(int32_t army, int32_t level) = nullptr;
  int32_t (*alertCounter)(int32_t army) = nullptr;
  void (*resetAlertCounter)(int32_t army) = nullptr;
  int32_t (*alertSecond)(int32_t army) = nullptr;  // null: never alerted
  void (*setAlertSecond)(int32_t army, int32_t second) = nullptr;
  int32_t (*pendingCall)(int32_t army) = nullptr;
  int32_t (*jointWait)(int32_t army) = nullptr;
  void (*setCallSecond)(int32_t army, int32_t second) = nullptr;
  // The joint attack of an engaged army (EngagePlayers): the army's group
  // test, its runtime's target army (null: 250 none), the allied armies
  // within 4,000 units of it and 2,000 of the player's army (written to
  // `out`, at most `most`; their count), its wait limit and the joint
  // wait it is given.
  bool (*groupTest)(int32_t army) = nullptr;
  int32_t (*runtimeTarget)(int32_t army) = nullptr;
  int32_t (*gatherAllies)(int32_t army, int32_t playerArmy, int32_t* out, int32_t most) = nullptr;
  int32_t (*jointWaitLimit)(int32_t army) = nullptr;
  void (*setJointWait)(int32_t army, int32_t wait) = nullptr;
  // The active group's leader unit lives; its scaled strength value.
  bool (*leaderAlive)(int32_t army) = nullptr;
  float (*activeGroupValue)(int32_t army) = nullptr;
  // The army's entry strength and the entry timer's words.
  int32_t (*entryStrength)(int32_t army) = nullptr;
  bool (*entryMayAdvance)(int32_t army) = nullptr;
  bool (*sideTest)(int32_t side) = nullptr;
  void (*recomputePenalty)(int32_t army) = nullptr;
  uint32_t (*startFrame)(int32_t army) = nullptr;
  int32_t (*retreatTime)(int32_t army) = nullptr;
  int32_t (*retreatLimit)(int32_t army) = nullptr;
  void (*setRetreatTime)(int32_t army, int32_t seconds) = nullptr;

  // ---- the players
  // Whether the army can engage or approach the player's army; the
  // player's two pending words; the player's current base (20 none);
  // whether the player's army is free; whether the player's unit lies in
  // the side's area (null: inside).
  bool (*canEngage)(int32_t army, int32_t playerArmy) = nullptr;
  bool (*canApproach)(int32_t army, int32_t playerArmy) = nullptr;
  bool (*pendingWords)(int32_t player, int32_t words[2]) = nullptr;
  void (*clearPendingWords)(int32_t player) = nullptr;
  int32_t (*playerBase)(int32_t player) = nullptr;
  bool (*playerArmyFree)(int32_t player) = nullptr;
  bool (*unitInsideArea)(int32_t area, int32_t unit) = nullptr;
  // Whether the player's side flag for an officer is set; whether the
  // army is in its side's five-slot list; the officer's level.
  bool (*officerFlagged)(int32_t player, int32_t officer) = nullptr;
  bool (*inFiveSlots)(int32_t army) = nullptr;
  int32_t (*officerLevel)(int32_t officer) = nullptr;
  // The cool-down test between two army events of the same kind (null:
  // always cooled down).
  bool (*eventCooledDown)() = nullptr;

  // ---- the postings
  void (*postArmyEvent)(int32_t kind, int32_t army, int32_t target) = nullptr;
  void (*postTimedArmyEvent)(int32_t kind, int32_t milliseconds, int32_t army) = nullptr;
  bool (*armyEventRunning)() = nullptr;
  // The alert event of an army at `level` (1..3), which also raises the
  // army's alert level.
  void (*postAlertEvent)(int32_t army, int32_t level) = nullptr;

  // ---- the reserve regroup and the side steps
  int32_t (*regroup)(int32_t group, int32_t last) = nullptr;
  void (*handToBaseAi)(int32_t army, int32_t result) = nullptr;
  bool (*baseAiSlotFree)(int32_t army) = nullptr;
  int32_t (*sideRouteCheck)(int32_t side, int32_t army) = nullptr;  // null: 128
  bool (*holdsGuardSlot)(int32_t group) = nullptr;
  bool (*sidePlayerTest)(int32_t side) = nullptr;
  bool (*mayAct)(int32_t army) = nullptr;
  void (*retreatOrder)(int32_t army) = nullptr;
  void (*timedOrder)(int32_t army, int32_t kind, int32_t ticks) = nullptr;
  void (*ratingStep)(int32_t side, int32_t playerSide) = nullptr;
  void (*counterStep)(int32_t side) = nullptr;
  void (*strengthSteps)(int32_t side) = nullptr;
  void (*decayStep)(int32_t side) = nullptr;
  void (*incomeStep)(int32_t side) = nullptr;
  void (*resetArmyRecord)(int32_t army) = nullptr;
  bool (*leadingSlotFilled)() = nullptr;
  void (*placeAtStart)(int32_t army) = nullptr;

  // ---- the disbanding's releases
  void (*leaderRelease)(int32_t army, uint32_t flagBit) = nullptr;
  void (*escortRelease)(int32_t army) = nullptr;
  void (*removeReinforcement)(int32_t army) = nullptr;
};

// The set in place: the installed one, else the all-null defaults.
const BattleTaskOps& GetBattleTaskOps();
// Null puts the defaults back. The set must outlive its installation.
void InstallBattleTaskOps(const BattleTaskOps* ops);

// Calling a member that may be null: a null step is not done, a null test
// never holds and a null value reads as `absent`.
template <typename F, typename... A>
void RunTaskOp(F f, A... a) {
  if (f != nullptr) f(a...);
}
template <typename F, typename... A>
bool TaskOpHolds(F f, A... a) {
  return f != nullptr && f(a...);
}
template <typename R, typename F, typename... A>
R TaskOpValueOr(R absent, F f, A... a) {
  return f != nullptr ? f(a...) : absent;
}
