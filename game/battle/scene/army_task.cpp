/*
 * Steps one battle army at a time: its groups first, then its shown position, base damage, player
 * encounters, reserve, timers and alerts, and last the units of a held army. ArmyTask drives the
 * pass and GroupTask regroups each group through StepArmyGroup. The steps share the battle data
 * block and change its army, group and base records in place, so a later step sees what an earlier
 * one did. The army's runtime record is reached through the BattleTaskOps hooks. Releasing a group
 * can withdraw the army midway, so flags are read again after such calls.
 */
#include "game/battle/scene/army_task.h"

#include <algorithm>
#include <cmath>

#include "engine/core/shared_random.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/base_capture.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_task_ops.h"
#include "game/battle/scene/unit_defeat.h"
#include "game/battle/sim/base_strength.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/stratagem/stratagem_choice.h"
#include "game/data/state/battle_setup.h"

// Sections: helpers, the army task, deadlines and disbanding, the groups'
// regrouping, the army's map position, bases and players, the reserve,
// the entry timer, timers and event slot, alerts, releases.

namespace {

constexpr uint32_t kArmyFlagsAway = kArmyFlagOut | kArmyFlagWithdrawn;
constexpr int32_t kFirstGuardArmy = 120;
constexpr int32_t kLastGuardArmy = 139;
constexpr int32_t kFirstEscortArmy = 222;
constexpr int32_t kLastEscortArmy = 241;
constexpr int32_t kFirstReinforcementArmy = 242;
constexpr int32_t kLastReinforcementArmy = 249;
constexpr uint32_t kArmyLeaderReleaseA = 0x4;
constexpr uint32_t kArmyLeaderReleaseB = kArmyGarrison;
constexpr int32_t kMostReleasedUnits = 30;
constexpr uint32_t kBaseTakenByArmies = 0x2;
// Army runtime flag bits read here.
constexpr uint32_t kRuntimeReleased = 0x200;
constexpr uint32_t kRuntimeJoinable = 0x2000;
constexpr uint32_t kRuntimeNeutralArea = 0x40000;
// The army event kinds claimed and posted.
constexpr int32_t kArmyEventKindFlagged = 3;
// Kinds 3 and 4 are keys for ClaimArmyEventSlot, while the event numbers below go to the posting
// hooks; kArmyEventCall serves as both.
constexpr int32_t kArmyEventKindMeet = 4;
constexpr int32_t kArmyEventCall = 5;
constexpr int32_t kArmyEventPlain = 0;
constexpr int32_t kArmyEventApproach = 1;
constexpr int32_t kArmyEventLeader = 2;
constexpr int32_t kArmyEventOfficer = 4;
constexpr int32_t kArmyEventFlaggedOfficer = 18;
constexpr int32_t kArmyEventKeyArmy = 28;
constexpr int32_t kTimedEventMilliseconds = 1000;
constexpr int32_t kFirstTaskOnlyArmy = kArmiesWithSetupEntry;
constexpr float kRegroupReach = 3000.0f;
constexpr int32_t kMostPartnerCandidates = 6;
constexpr int32_t kMostMasterRow = 2359;
constexpr int32_t kLastTimer = kArmyTimers - 1;

bool IsArmy(int32_t army) { return army >= 0 && army < kBattleArmies; }
bool IsGroup(int32_t group) { return group >= 0 && group < kBattleGroups; }

// The army's task's own rules pause with the game-mode flag 0x4.
bool TasksPaused() { return TestGameModeFlags(kModeTasksPaused, 0); }

// The stored count is clamped because callers index groupList with it and copy that many entries
// into arrays of the same capacity.
int32_t ListCount(const BattleArmyRecord& army) { return std::clamp(army.groupCount, 0, kArmyGroupListCapacity); }

// A group that holds only reserve soldiers: occupied slots, none bound.
bool HoldsOnlyReserve(const BattleGroupRecord& group) { return group.occupiedMask != 0 && group.boundMask == 0; }

float GroundDistance(const float* a, const float* b) {
  const float dx = a[0] - b[0];
  const float dz = a[2] - b[2];
  return std::sqrt(dx * dx + dz * dz);
}

// A share of the group's pool per slot: maximum / (size - 1), 0 for a
// group of one slot or none (a leader alone has no share to divide).
int32_t SlotShare(const BattleGroupRecord& group) { return group.size > 1 ? group.strengthMax / (group.size - 1) : 0; }

// max(n, n x share x scale cut toward zero), computed wide so a large pool
// cannot overflow.
int64_t MovedStrength(int32_t n, int32_t share, float scale) {
  const double moved = std::trunc(static_cast<double>(n) * static_cast<double>(share) * static_cast<double>(scale));
  // The clamp keeps the double inside int64_t before the cast, which would be undefined beyond it.
  // The floor of n means each moved soldier carries at least one point: 3 soldiers at share 0
  // still move 3.
  return std::max<int64_t>(n, static_cast<int64_t>(std::clamp(moved, -1.0e15, 1.0e15)));
}

// groupPosition is an index into groupList, not a group number. A position outside the counted
// entries gives kBattleNoGroup, so callers test the result with IsGroup.
int32_t ActiveGroup(const BattleArmyRecord& army) {
  const int32_t position = army.groupPosition;
  return position >= 0 && position < ListCount(army) ? army.groupList[position] : kBattleNoGroup;
}

const BattleTaskOps& Ops() { return GetBattleTaskOps(); }

// Groups pair up only with groups whose weapon class has the same open
// flag; without the weapon table every class is alike.
bool WeaponOpen(int32_t weaponClass) { return TaskOpHolds(GetBattleTaskOps().weaponOpen, weaponClass); }

int32_t Constant(BattleTaskConstant_ID id) { return TaskOpValueOr<int32_t>(0, Ops().constant, id); }

int32_t NowSecond() { return static_cast<int32_t>(GetModeFrameSeconds()); }

// The army's master row names an officer: a character row with an
// officer id.
bool HasOfficerRow(const BattleArmyRecord& army) {
  return army.masterRow >= 0 && army.masterRow <= kMostMasterRow && army.officer >= 0;
}

// Events about the unique officers (ids below 100) are never held back.
bool LowOfficer(const BattleArmyRecord& army) { return army.officer >= 0 && army.officer < 100; }

bool IsPlayerSide(int32_t side) {
  const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  if (players == nullptr) return false;
  for (int32_t p = 0; p < std::clamp(players->playerCount, 0, kBattlePlayerCount); ++p) {
    if (players->players[p].side == side) return true;
  }
  return false;
}

// The route node under the army's active group (128 none).
int32_t ArmyNode(const BattleDataBlock& block, const BattleArmyRecord& army) {
  // A missing active group and a node number out of range both come back as kBattleNoRouteNode, so
  // a caller needs only that one test before it indexes routeNodes.
  const int32_t active = ActiveGroup(army);
  const int32_t node = IsGroup(active) ? block.groups[active].node : kBattleNoRouteNode;
  return node >= 0 && node < kBattleRouteNodes ? node : kBattleNoRouteNode;
}

// Releases the unit assignments of up to `most` units of the group.
void ReleaseAssignedUnits(const BattleDataBlock& block, int32_t group, int32_t most) {
  int32_t released = 0;
  for (int32_t unit = 0; unit < kBattleUnits && released < most; ++unit) {
    if (block.units[unit].group != group || block.units[unit].index != unit) continue;
    if (ReleaseBattleUnit(unit)) ++released;
  }
}

// Every group of the army, unless it holds only reserve soldiers, has its
// units' assignments released and is re-evaluated, until the army is
// withdrawn (a re-evaluation may withdraw it).
void ReleaseArmyGroups(BattleDataBlock* block, int32_t army) {
  BattleArmyRecord& record = block->armies[army];
  int32_t groups[kArmyGroupListCapacity];
  const int32_t count = ListCount(record);
  // The loop walks a copy because a re-evaluation can withdraw the army, and a change to the live
  // list must not shift entries under it.
  std::copy(record.groupList, record.groupList + count, groups);
  for (int32_t i = 0; i < count; ++i) {
    if ((record.flags & kArmyFlagWithdrawn) != 0) break;
    if (!IsGroup(groups[i]) || HoldsOnlyReserve(block->groups[groups[i]])) continue;
    ReleaseAssignedUnits(*block, groups[i], kBattleUnits);
    RunTaskOp(Ops().reevaluateGroup, groups[i]);
  }
}

// The player whose army the engaged army's runtime targets, when that army
// stands within 2,000 units, faces within 30 degrees of this army's
// heading and has this army within 60 degrees of its facing: the first
// ally near both that may engage it makes this army wait to attack with
// it.
void SeekJointAttack(BattleDataBlock* block, int32_t army) {
  constexpr float kJointReach = 2000.0f;
  constexpr float kJointFacing = 0.5235988f;
  constexpr float kJointBearing = 1.0471976f;
  constexpr int32_t kMostJointWait = 60;
  constexpr int32_t kMostAllies = kBattleArmies;
  const BattleTaskOps& ops = Ops();
  const BattleArmyRecord& record = block->armies[army];
  const int32_t target = TaskOpValueOr<int32_t>(kBattleNoArmy, ops.runtimeTarget, army);
  const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  if (!IsArmy(target) || players == nullptr) return;
  bool faced = false;
  for (int32_t p = 0; p < std::clamp(players->playerCount, 0, kBattlePlayerCount) && !faced; ++p) {
    if (players->players[p].army != target) continue;
    const BattleArmyRecord& player = block->armies[target];
    if (GroundDistance(player.position, record.position) > kJointReach) continue;
    if (AngleDifference(player.angle, record.angle) > kJointFacing) continue;
    // The bearing is atan2(x, z), so 0 points along +z: an army straight along +x from the player
    // lies at about 1.57. The player's angle has to follow the same convention for the difference
    // to be of use.
    const float bearing = std::atan2(record.position[0] - player.position[0], record.position[2] - player.position[2]);
    faced = AngleDifference(player.angle, bearing) <= kJointBearing;
  }
  if (!faced || ops.gatherAllies == nullptr) return;
  int32_t allies[kMostAllies];
  const int32_t count = std::clamp(ops.gatherAllies(army, target, allies, kMostAllies), 0, kMostAllies);
  for (int32_t i = 0; i < count; ++i) {
    if (!IsArmy(allies[i]) || allies[i] == army) continue;
    const BattleArmyRecord& ally = block->armies[allies[i]];
    if ((ally.flagsB & kArmyExcluded) != 0 || !HasOfficerRow(ally) || ally.gradeShown < 2) continue;
    if (!TaskOpHolds(ops.canEngage, allies[i], target)) continue;
    // The wait is the army's own limit, but at most 60: a limit of 90 gives 60, one of 45 gives
    // 45. While jointWait reads nonzero, EngagePlayers seeks no ally and ReinforceFromReserve does
    // nothing.
    RunTaskOp(ops.setJointWait, army, std::min(TaskOpValueOr<int32_t>(0, ops.jointWaitLimit, army), kMostJointWait));
    return;
  }
}

}  // namespace

// ---------------------------------------------------------------- the army task

void ArmyTask(uint32_t value) {
  BattleDataBlock* block = GetBattleDataBlock();
  // The comparison is unsigned, so a task value past the last army becomes -1 here and never
  // reaches the array as an index.
  const int32_t army = value < static_cast<uint32_t>(kBattleArmies) ? static_cast<int32_t>(value) : -1;
  if (block == nullptr || army < 0) return;
  BattleArmyRecord& record = block->armies[army];
  if (record.side < 0 || record.side >= kBattleNoSide) return;
  // Unforced, DisbandArmy leaves a listed army alone until orderWords[0] is set, and does not mark
  // it disbanded, so this is tried again on each pass until it goes through.
  if (army >= kFirstTaskOnlyArmy && (record.flags & kArmyFlagWithdrawn) != 0) {
    if ((record.flags & kArmyFlagDisbanded) == 0) DisbandArmy(block, army, false);
    return;
  }
  // Comes before the away test: the deadline may withdraw the army, which then ends the pass
  // below, and an army already away still gets its entry state set.
  if (!TasksPaused()) CheckArmyDeadline(block, army);
  if ((record.flags & kArmyFlagsAway) != 0) return;
  ForEachArmyGroup(army, GroupTask, block);
  if (!TasksPaused()) {
    const BattleTaskOps& ops = Ops();
    RunTaskOp(ops.unitQueueStep, army);
    UpdateArmyShownPosition(block, army);
    DamageEnemyBase(block, army);
    EngagePlayers(block, army);
    ReinforceFromReserve(block, army);
    // The army's runtime step: a set-up army's stratagem decision, then
    // the rest of its runtime record.
    ChooseArmyStratagem(army);
    RunTaskOp(ops.runtimeStep, army);
    UpdateEntryTimer(block, army);
    RunTaskOp(ops.queueRefill, army);
    ExpireArmyTimers(block, army);
    CheckPlayerArmyAlert(block, army);
    RunTaskOp(ops.aiArmyStep, army);
    ReleaseFlaggedGroups(block, army);
  }
  // Stands outside the pause test, so the units of a held army are checked even while the tasks
  // are paused.
  CheckHeldArmyUnits(block, army);
}

void GroupTask(int32_t group, void* data) {
  auto* block = static_cast<BattleDataBlock*>(data);
  if (block == nullptr || !IsGroup(group)) return;
  const BattleGroupRecord& record = block->groups[group];
  if ((record.flags & (kGroupOut | kGroupEmpty)) != 0 || !IsArmy(record.army)) return;
  const BattleArmyRecord& army = block->armies[record.army];
  if ((army.flags & kArmyFlagHeld) != 0 || TasksPaused()) return;
  if ((army.flagsB & kArmyKeepsAssignments) != 0 && !HoldsOnlyReserve(record)) {
    RunTaskOp(Ops().refreshAssignments, group);
  }
  StepArmyGroup(block, group);
  // The flags are read again through the reference because StepArmyGroup may have emptied the
  // group. A leaderless group is let through to the regrouping above, but not to the unit step.
  if ((record.flags & (kGroupOut | kGroupLeaderless | kGroupEmpty)) == 0) RunTaskOp(Ops().groupUnitStep, group);
}

// ---------------------------------------------------- deadlines and disbanding

void CheckArmyDeadline(BattleDataBlock* block, int32_t army) {
  // Deadlines are counted in mode frames, and -1 means none. A passed deadline is not cleared, so
  // each later call acts again: it extends the deadline, or releases the groups while the army is
  // not withdrawn.
  if (block == nullptr || army < 0 || army >= kArmiesWithSetupEntry) return;
  SideSetupEntry& entry = block->sideSetup[army];
  if (entry.deadline == -1 || static_cast<int64_t>(GetModeFrameCounter()) < entry.deadline) return;
  if (TaskOpHolds(Ops().deadlineExtends, army)) {
    const int64_t seconds = Constant(kTaskConstantDeadlineSeconds);
    // The extension counts from the old deadline, not from now: 3600 with a constant of 30 becomes
    // 3600 + 60 x 30 = 5400. If that has passed too, the next call may extend it again.
    const int64_t next = static_cast<int64_t>(entry.deadline) + 60 * seconds;
    // The lower bound of 0 keeps the sum from landing on -1, which would switch the deadline off;
    // the upper bound keeps it within 32 bits.
    entry.deadline = static_cast<int32_t>(std::clamp<int64_t>(next, 0, INT32_MAX));
    return;
  }
  if ((block->armies[army].flags & kArmyFlagWithdrawn) == 0) ReleaseArmyGroups(block, army);
  if (entry.state != 1 && entry.state != 2) entry.state = 1;
}

// Gives the army's groups back to freeGroups, empties its list, then undoes the ties that depend
// on its flags or its number. The list is emptied only after the loop that reads it, and a second
// call then finds no group to push twice.
void DisbandArmy(BattleDataBlock* block, int32_t army, bool forced) {
  if (block == nullptr || !IsArmy(army)) return;
  BattleArmyRecord& record = block->armies[army];
  const bool listed = (record.flagsB & (kArmyListRegular | kArmyListSpecial)) != 0;
  // A listed army keeps its groups until an order for it is pending.
  if (!forced && listed && record.orderWords[0] == 0) return;
  record.flags |= kArmyFlagDisbanded;
  for (int32_t i = 0; i < ListCount(record); ++i) {
    const int32_t group = record.groupList[i];
    if (!IsGroup(group)) continue;
    SetupBattleGroupRecord(&block->groups[group], group);
    block->freeGroups.Push(group);
  }
  for (int32_t& group : record.groupList) group = kBattleNoGroup;
  record.groupCount = 0;
  record.groupPosition = 0;
  const BattleTaskOps& ops = Ops();
  if ((record.flagsB & kArmyLeaderReleaseB) != 0) RunTaskOp(ops.leaderRelease, army, kArmyLeaderReleaseB);
  if ((record.flagsB & kArmyLeaderReleaseA) != 0) RunTaskOp(ops.leaderRelease, army, kArmyLeaderReleaseA);
  if (army >= kFirstEscortArmy && army <= kLastEscortArmy) RunTaskOp(ops.escortRelease, army);
  if (army >= kFirstGuardArmy && army <= kLastGuardArmy) {
    for (BattleBaseRecord& base : block->bases) {
      if (base.guardArmy == army) base.guardArmy = kBattleNoArmy;
    }
  }
  if (army >= kFirstReinforcementArmy && army <= kLastReinforcementArmy) RunTaskOp(ops.removeReinforcement, army);
}

// Unforced, this only releases the groups, and the army is withdrawn if their re-evaluation does
// so; an army already away is left alone. Forced, it is also disbanded at once, even if listed and
// without a pending order.
void WithdrawArmy(BattleDataBlock* block, int32_t army, bool forced) {
  if (block == nullptr || !IsArmy(army)) return;
  if (!forced && (block->armies[army].flags & kArmyFlagsAway) != 0) return;
  ReleaseArmyGroups(block, army);
  if (forced) DisbandArmy(block, army, true);
}

// ------------------------------------------------------- the groups' regrouping

void StepArmyGroup(BattleDataBlock* block, int32_t group) {
  // Joins a group with a partner from its own army. The lead group has a fixed partner,
  // secondGroup; another group looks for one only when it is leaderless. The two are linked first,
  // then paired or merged, and last their flags and leader are brought in line with the new
  // counts.
  if (block == nullptr || !IsGroup(group)) return;
  BattleGroupRecord& self = block->groups[group];
  if (!IsArmy(self.army)) return;
  BattleArmyRecord& army = block->armies[self.army];
  int32_t partner = kBattleNoGroup;
  const bool lead = group == army.group;
  if (lead) {
    partner = army.secondGroup;
    if (!IsGroup(partner)) return;
    const BattleGroupRecord& second = block->groups[partner];
    // With an empty second group the lead group is measured against the army: it must share the
    // active group's node or be within 3,000 units of the army's position. Otherwise the two
    // groups are measured against each other.
    if ((second.flags & kGroupEmpty) != 0) {
      const int32_t active = ActiveGroup(army);
      const bool sameNode = IsGroup(active) && block->groups[active].node == self.node;
      if (!sameNode && GroundDistance(self.position, army.position) > kRegroupReach) return;
    } else if (second.node != self.node && GroundDistance(self.position, second.position) > kRegroupReach) {
      return;
    }
  } else {
    if ((self.flags & kGroupLeaderless) == 0 || (self.flags & (kGroupOut | kGroupEmpty)) != 0) return;
    // Candidates must be led, in play, of a like weapon class, within reach and short of full.
    // Only the first six found enter the random draw, so groups late in a long list may not be
    // considered.
    int32_t candidates[kMostPartnerCandidates];
    int32_t count = 0;
    for (int32_t i = 0; i < ListCount(army) && count < kMostPartnerCandidates; ++i) {
      const int32_t other = army.groupList[i];
      if (!IsGroup(other) || other == group || other == army.secondGroup || other == army.group) continue;
      const BattleGroupRecord& record = block->groups[other];
      if ((record.flags & (kGroupOut | kGroupLeaderless | kGroupEmpty)) != 0) continue;
      if (WeaponOpen(record.weaponClass) != WeaponOpen(self.weaponClass)) continue;
      if (GroundDistance(record.position, self.position) > kRegroupReach || record.unitCount >= record.size) continue;
      candidates[count++] = other;
    }
    if (count == 0) return;
    partner = candidates[RandomInt(static_cast<uint32_t>(count))];
  }
  BattleGroupRecord& other = block->groups[partner];
  const BattleTaskOps& ops = Ops();
  RunTaskOp(ops.linkGroups, group, partner);
  // Pairing is for a partner that holds only reserve soldiers, or one marked empty whose slot 0 is
  // free. With another partner only the lead group does more than link.
  const bool pairs = HoldsOnlyReserve(other) || ((other.flags & kGroupEmpty) != 0 && (other.occupiedMask & 1u) == 0);
  if (pairs) {
    RunTaskOp(ops.formPair, group, partner);
  } else if (lead) {
    // The arguments run destination, then source: units go out of the lead group into its second
    // group.
    MergeGroupUnits(block, partner, group);
  }
  // The partner may just have gained units, so the empty mark goes as soon as the count
  // contradicts it; GroupTask and ReleaseGroupUnits skip a group that still carries it.
  if ((other.flags & kGroupEmpty) != 0 && other.unitCount > 0) {
    other.flags &= static_cast<uint8_t>(~kGroupEmpty);
    if (!TaskOpHolds(ops.groupAiMarked, partner)) RunTaskOp(ops.refreshGroupAi, partner);
  }
  if ((self.flags & kGroupLeaderless) == 0 && (self.occupiedMask & 1u) == 0) RunTaskOp(ops.leaderStep, group);
  if ((self.flags & kGroupEmpty) == 0 && self.unitCount == 0) {
    RunTaskOp(ops.cleanupStep, group);
    // A lead group so emptied leaves the army without a lead pair.
    if (lead) {
      army.group = kBattleNoGroup;
      army.secondGroup = kBattleNoGroup;
    }
  }
}

// Moves units from group b into group a: first b's leader, if slot 0 is occupied but not bound to
// a battle unit, then as many reserve soldiers as fit. Masks and counts have to change together,
// because HoldsOnlyReserve reads the masks while the tests for room and emptiness read the counts.
void MergeGroupUnits(BattleDataBlock* block, int32_t a, int32_t b) {
  if (block == nullptr || !IsGroup(a) || !IsGroup(b) || a == b) return;
  BattleGroupRecord& to = block->groups[a];
  BattleGroupRecord& from = block->groups[b];
  if ((from.flags & kGroupLeaderless) == 0 && (from.occupiedMask & 1u) != 0 && (from.boundMask & 1u) == 0) {
    to.occupiedMask |= 1u;
    to.boundMask &= ~1u;
    to.unitCount = std::min(to.unitCount + 1, to.size);
    from.occupiedMask &= ~1u;
    from.boundMask &= ~1u;
    from.unitCount = std::max(from.unitCount - 1, 0);
    to.masterRow = std::min(from.masterRow, kMostMasterRow);
    to.leaderFactor = std::min(from.leaderFactor, kGroupMostLeaderFactor);
    to.flags &= static_cast<uint8_t>(~kGroupLeaderless);
  }
  // One place is held back for a leader while slot 0 is free: size 11 with 4 units and no leader
  // leaves 11 - 4 - 1 = 6. A full group gives 0 or less, which the next line turns into no move.
  const int32_t free = to.size - to.unitCount - ((to.occupiedMask & 1u) == 0 ? 1 : 0);
  const int32_t n = std::max(0, std::min(from.reserveCount, free));
  if (n > 0) {
    const float scale = GroupStrengthScale(from);
    // The share comes from the giving group: a maximum of 1000 over size 11 makes 1000 / 10 = 100
    // a slot, so 3 soldiers at scale 0.5 bring 150.
    const int64_t gained = static_cast<int64_t>(to.strength) + MovedStrength(n, SlotShare(from), scale);
    to.strength = static_cast<int32_t>(std::clamp<int64_t>(gained, 0, std::max(to.strengthMax, 0)));
    to.unitCount = std::min(to.unitCount + n, to.size);
    to.reserveCount = std::min(to.reserveCount + n, kGroupMostReserve);
    int32_t placed = 0;
    // Slot 0 stays reserved for the leader, so the soldiers take the lowest free slots from 1 up.
    // A cleared bound bit marks a slot as occupied without a battle unit.
    for (int32_t slot = 1; slot < 32 && placed < n; ++slot) {
      const uint32_t bit = 1u << slot;
      if ((to.occupiedMask & bit) != 0) continue;
      to.occupiedMask |= bit;
      to.boundMask &= ~bit;
      ++placed;
    }
    from.unitCount = std::max(from.unitCount - n, 0);
    from.reserveCount = std::clamp(from.reserveCount - n, 0, kGroupMostReserve);
    const int64_t factor = static_cast<int64_t>(from.leaderFactor) - MovedStrength(n, SlotShare(to), scale);
    from.leaderFactor = static_cast<int32_t>(std::clamp<int64_t>(factor, 0, kGroupMostLeaderFactor));
    int32_t cleared = 0;
    // Slots are given up from the top down. Bound ones are skipped because they belong to battle
    // units, and only reserve soldiers were moved.
    for (int32_t slot = 31; slot >= 0 && cleared < n; --slot) {
      const uint32_t bit = 1u << slot;
      if ((from.occupiedMask & bit) == 0 || (from.boundMask & bit) != 0) continue;
      from.occupiedMask &= ~bit;
      ++cleared;
    }
  }
  ReleaseGroupUnits(block, b);
}

// ------------------------------------------------------- the army's map position

void UpdateArmyShownPosition(BattleDataBlock* block, int32_t army) {
  constexpr float kNear = 1000.0f;
  constexpr float kLagging = 1500.0f;
  constexpr float kFar = 5000.0f;
  constexpr uint8_t kAlerted = 20;
  if (block == nullptr || !IsArmy(army)) return;
  BattleArmyRecord& record = block->armies[army];
  const uint32_t second = GetModeFrameSeconds();
  // The map shows an army where it was at the last tenth second, not
  // where it is now: between those seconds nothing moves.
  if (second % 10 != 0) return;
  if (army < kArmiesWithSetupEntry && RandomInt(18) == 0) block->sideSetup[army].alert = kAlerted;
  float* shown = record.shownPosition;
  const float* target = record.position;
  const float delta[3] = {shown[0] - target[0], shown[1] - target[1], shown[2] - target[2]};
  const float d = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
  if (d >= kLagging) record.lastFarSecond = static_cast<int32_t>(second);
  float keep = 0.0f;  // the share of the old offset from the target that stays
  // Up to 1,000 units, and from 1,500 to 5,000, the shown point jumps onto the army. In between it
  // trails by 1,000: at distance 1,250 the share kept is 0.8. Beyond 5,000 it closes the excess,
  // at most 5,000 a step: from 7,000 it moves 2,000, from 12,000 it moves 5,000 and 7,000 remain.
  if (d > kNear && d < kLagging) {
    keep = kNear / d;
  } else if (d > kFar) {
    keep = (d - std::min(d - kFar, kFar)) / d;
  }
  for (int32_t i = 0; i < 3; ++i) shown[i] = target[i] + delta[i] * keep;
}

// ---------------------------------------------------------- bases and players

void DamageEnemyBase(BattleDataBlock* block, int32_t army) {
  // Wears down the enemy base on the route node of the army's active group. The side must be 0 or
  // 1, because the enemy's number is worked out as 1 - side.
  if (block == nullptr || !IsArmy(army)) return;
  const BattleArmyRecord& record = block->armies[army];
  if (!HasOfficerRow(record) || (record.flagsB & kArmyExcluded) != 0) return;
  if ((record.flags & kArmyFlagSpecialState) != 0 || record.side < 0 || record.side > 1) return;
  const int32_t node = ArmyNode(*block, record);
  if (node == kBattleNoRouteNode) return;
  const int32_t b = block->routeNodes[node].base;
  if (b >= kBattleBases) return;
  const BattleBaseRecord& base = block->bases[b];
  if (!IsBaseValid(base) || (base.baseFlags & kBaseTakenByArmies) == 0 || base.owner != 1 - record.side) return;
  bool playersBase = false;
  if (const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock()) {
    for (int32_t p = 0; p < std::clamp(players->playerCount, 0, kBattlePlayerCount); ++p) {
      playersBase = playersBase || TaskOpValueOr<int32_t>(kBattleNoBase, Ops().playerBase, p) == b;
    }
  }
  const BattleTaskConstant_ID id = playersBase ? kTaskConstantBaseDamageByPlayer : kTaskConstantBaseDamageByArmy;
  // A negative constant would heal the base and roll a chance of billions
  // in a hundred; it counts as no damage.
  const int32_t d = std::max(Constant(id) / 1000, 0);
  // Whole points come from the division and the rest becomes a chance of one more: d = 250 costs
  // 2, or 3 half of the time, so the average loss is d / 100.
  const int32_t loss = d / 100 + (RandomPercent(static_cast<uint32_t>(d % 100)) ? 1 : 0);
  // Through the durability's own bounds, like every other wear on a base.
  AddBaseDurability(b, -loss);
}

// Decides what the army does about the players, by whether its side's relationMask holds the first
// player's side. If it does and they have not met, the army engages or approaches a player; if it
// does not, a highly alerted army calls one. An army that has met them may seek a joint attack.
void EngagePlayers(BattleDataBlock* block, int32_t army) {
  if (block == nullptr || !IsArmy(army)) return;
  BattleArmyRecord& record = block->armies[army];
  if ((record.flags & (kArmyFlagOut | kArmyFlagSpecialState | kArmyFlagWithdrawn)) != 0) return;
  if ((record.flagsB & kArmyExcluded) != 0 || (record.flagsB & kArmyListRegular) == 0) return;
  if (!HasOfficerRow(record) || record.side < 0 || record.side >= kBattleDataSides) return;
  const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  const int32_t playerCount = players != nullptr ? std::clamp(players->playerCount, 0, kBattlePlayerCount) : 0;
  if (playerCount == 0) return;
  const BattleTaskOps& ops = Ops();
  const int32_t firstSide = players->players[0].side;
  const uint32_t hostile = block->sides[record.side].relationMask;
  const bool related = firstSide >= 0 && firstSide < 32 && (hostile >> firstSide & 1u) != 0;
  if (related && (record.flags & kArmyFlagMetPlayer) == 0) {
    for (int32_t p = 0; p < playerCount; ++p) {
      if (!TaskOpHolds(ops.canEngage, army, players->players[p].army)) continue;
      // Marked even when the event is withheld for a busy army or refused by the event slot, so
      // this branch is not taken again while the flag stands.
      record.flags |= kArmyFlagMetPlayer;
      if (!TaskOpHolds(ops.runtimeBusy, army)) PostPlayerEncounterEvent(block, p, army);
      return;
    }
    if (TaskOpValueOr<int32_t>(0, ops.alertLevel, army) != 0) return;
    for (int32_t p = 0; p < playerCount; ++p) {
      int32_t words[2] = {0, 0};
      if (!TaskOpHolds(ops.pendingWords, p, words) || words[0] != words[1]) continue;
      if (!TaskOpHolds(ops.canApproach, army, players->players[p].army)) continue;
      if (!TaskOpHolds(ops.runtimeBusy, army)) PostPlayerMeetEvent(block, p, army);
      record.flags |= kArmyFlagMetPlayer;
      RunTaskOp(ops.clearPendingWords, p);
      return;
    }
    return;
  }
  if (!related) {
    // A call needs level 3, the highest that UpdateArmyAlert works out. kArmyFlagEngaging then
    // blocks a second call until it is cleared, as UpdateArmyAlert does when the alert ends.
    if ((record.flags & kArmyFlagEngaging) != 0 || TaskOpValueOr<int32_t>(0, ops.alertLevel, army) < 3) return;
    if (TaskOpHolds(ops.runtimeHeld, army)) return;
    for (int32_t p = 0; p < playerCount; ++p) {
      const int32_t target = players->players[p].army;
      if (!TaskOpHolds(ops.playerArmyFree, p) || !TaskOpHolds(ops.canApproach, army, target)) continue;
      // The claim must come last: it writes the slot when it succeeds, so testing it before the
      // others could use up the slot without a call going out.
      if (TaskOpHolds(ops.leaderAlive, army) && !TaskOpHolds(ops.runtimeBusy, army) &&
          ClaimArmyEventSlot(block, army, kArmyEventCall, false)) {
        RunTaskOp(ops.postArmyEvent, kArmyEventCall, army, target);
        record.flags |= kArmyFlagEngaging;
        RunTaskOp(ops.setCallSecond, army, NowSecond());
      }
      return;
    }
    return;
  }
  // An army that has met the players waits for its allies to join an
  // attack on a player who faces it.
  if (TaskOpValueOr<int32_t>(0, ops.runtimeState, army) == 3 &&
      (TaskOpValueOr<uint32_t>(0, ops.runtimeFlags, army) & kRuntimeJoinable) != 0 &&
      TaskOpValueOr<int32_t>(0, ops.jointWait, army) == 0 && TaskOpHolds(ops.groupTest, army)) {
    SeekJointAttack(block, army);
  }
}

// The slot is claimed before the words are read, so true means that the claim succeeded, not that
// an event was posted. For a low officer the claim is forced.
bool PostPlayerMeetEvent(BattleDataBlock* block, int32_t player, int32_t army) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  if (block == nullptr || !IsArmy(army) || record == nullptr) return false;
  if (!ClaimArmyEventSlot(block, army, kArmyEventKindMeet, LowOfficer(block->armies[army]))) return false;
  int32_t words[2] = {0, 0};
  const BattleTaskOps& ops = Ops();
  if (TaskOpHolds(ops.pendingWords, player, words) && words[0] != words[1]) {
    RunTaskOp(ops.postArmyEvent, kArmyEventApproach, army, record->army);
  }
  return true;
}

// The first case that fits picks the event: a key army in setup kinds 6 and 7, a named officer
// above level 7, an officer flagged for the player, then the ordinary meeting. A refused claim
// returns false at once and does not fall through to a later case.
bool PostPlayerEncounterEvent(BattleDataBlock* block, int32_t player, int32_t army) {
  const BattlePlayerRecord* playerRecord = GetTakingPartPlayerRecord(player);
  if (block == nullptr || !IsArmy(army) || playerRecord == nullptr) return false;
  const BattleArmyRecord& record = block->armies[army];
  const BattleTaskOps& ops = Ops();
  const bool low = LowOfficer(record);
  const int32_t target = playerRecord->army;
  bool keyArmy = false;
  if (army < 100 && record.side >= 0 && record.side < kBattleDataSides) {
    for (int32_t key : block->sides[record.side].keyArmies) keyArmy = keyArmy || key == army;
  }
  const int32_t kind = GetBattleSetupKind();
  if (keyArmy && (kind == 6 || kind == 7)) {
    if (!ClaimArmyEventSlot(block, army, kArmyEventKindMeet, low)) return false;
    RunTaskOp(ops.postTimedArmyEvent, kArmyEventKeyArmy, kTimedEventMilliseconds, army);
    return true;
  }
  const int32_t officer = record.officer;
  const bool named = (officer >= 0 && officer < 100) || (officer >= 850 && officer <= 2049);
  if (named && TaskOpValueOr<int32_t>(0, ops.officerLevel, officer) > 7) {
    if (!ClaimArmyEventSlot(block, army, kArmyEventKindMeet, record.masterRow < 100)) return false;
    RunTaskOp(ops.postArmyEvent, kArmyEventOfficer, army, target);
    return true;
  }
  if (TaskOpHolds(ops.officerFlagged, player, officer)) {
    // Claimed under a kind of its own, so an ordinary meeting a moment ago does not hold it back.
    if (!ClaimArmyEventSlot(block, army, kArmyEventKindFlagged, low)) return false;
    RunTaskOp(ops.postTimedArmyEvent, kArmyEventFlaggedOfficer, kTimedEventMilliseconds, army);
    return true;
  }
  if (!ClaimArmyEventSlot(block, army, kArmyEventKindMeet, low)) return false;
  RunTaskOp(ops.postArmyEvent, TaskOpHolds(ops.inFiveSlots, army) ? kArmyEventLeader : kArmyEventPlain, army, target);
  return true;
}

// ------------------------------------------------------------------- the reserve

void ReinforceFromReserve(BattleDataBlock* block, int32_t army) {
  // Passes one group of the army, together with the last group of its list, to the regroup hook.
  // Pending calls, a joint wait or the side's turnFlag hold it back, and it acts only on seconds
  // the period divides.
  constexpr uint32_t kModeNoReinforcement = 0x800000;
  constexpr int32_t kLastSetUpKind = 11;
  if (block == nullptr || !IsArmy(army)) return;
  const int32_t kind = GetBattleSetupKind();
  if (kind < 0 || kind > kLastSetUpKind || TestGameModeFlags(kModeNoReinforcement, 0)) return;
  const BattleArmyRecord& record = block->armies[army];
  if ((record.flags & (kArmyFlagOut | kArmyFlagHeld | kArmyFlagSpecialState)) != 0) return;
  if ((record.flagsB & kArmyRegroups) == 0 || record.side < 0 || record.side >= kBattleDataSides) return;
  const BattleTaskOps& ops = Ops();
  if (block->sides[record.side].turnFlag != 0) return;
  if (TaskOpValueOr<int32_t>(0, ops.pendingCall, army) != 0) return;
  if (TaskOpValueOr<int32_t>(0, ops.jointWait, army) != 0) return;
  // Armies far on either side's ground bring up their reserve sooner.
  int32_t period = 10;
  if ((record.flagsB & (kArmyReserveFixed | kArmyGarrison)) == 0) {
    const int32_t node = ArmyNode(*block, record);
    const int32_t v = node != kBattleNoRouteNode ? block->routeNodes[node].control : 0;
    // Each 14 points of control either way takes a second off, down to 3: control -84 gives 10 - 6
    // = 4, and 98 or more gives 3. For a side that sidePlayerTest holds for, only negative control
    // shortens the period.
    if (!TaskOpHolds(ops.sidePlayerTest, record.side) || v < 0) period = std::max(3, 10 - std::abs(v) / 14);
  }
  if (NowSecond() % period != 0) return;
  const int32_t count = ListCount(record);
  if (count < 2) return;
  const int32_t last = record.groupList[count - 1];
  // The last list entry takes the reserve's part and must be out or empty. The count test above
  // leaves at least one other group to choose from.
  if (!IsGroup(last) || (block->groups[last].flags & (kGroupOut | kGroupEmpty)) == 0) return;
  const bool garrison = (record.flagsB & kArmyGarrison) != 0;
  int32_t chosen = kBattleNoGroup;
  if (garrison) {
    for (int32_t i = 0; i < count - 1 && chosen == kBattleNoGroup; ++i) {
      const int32_t g = record.groupList[i];
      // A garrison takes the first leaderless group that holds a guard slot, in list order; other
      // armies draw at random from all but the last.
      const bool leaderless = IsGroup(g) && (block->groups[g].flags & kGroupLeaderless) != 0;
      if (leaderless && TaskOpHolds(ops.holdsGuardSlot, g)) chosen = g;
    }
  } else {
    chosen = record.groupList[RandomInt(static_cast<uint32_t>(count - 1))];
  }
  if (!IsGroup(chosen)) return;
  const BattleGroupRecord& group = block->groups[chosen];
  if (group.unitCount >= group.size || !TaskOpHolds(ops.groupHasRoom, chosen)) return;
  if (garrison && !TaskOpHolds(ops.baseAiSlotFree, army) &&
      TaskOpValueOr<int32_t>(kBattleNoRouteNode, ops.sideRouteCheck, record.side, army) == kBattleNoRouteNode) {
    return;
  }
  if (ops.regroup == nullptr) return;
  const int32_t result = ops.regroup(chosen, last);
  if (garrison) RunTaskOp(ops.handToBaseAi, army, result);
}

// ---------------------------------------------------------------- the entry timer

void UpdateEntryTimer(BattleDataBlock* block, int32_t army) {
  // Builds up the penalty of an entry that has not started or may not advance, and sets a retreat
  // time once the penalty reaches its limit. A nonzero retreat time ends the counting.
  if (block == nullptr || army < 0 || army >= kArmiesWithSetupEntry) return;
  const BattleTaskOps& ops = Ops();
  // The timer's words live in the army's runtime record; without it the
  // entry keeps its penalty.
  if (ops.retreatTime == nullptr || ops.retreatTime(army) != 0) return;
  SideSetupEntry& entry = block->sideSetup[army];
  const int32_t side = block->armies[army].side;
  const bool beforeStart = GetModeFrameCounter() < TaskOpValueOr<uint32_t>(0, ops.startFrame, army);
  if (beforeStart || !TaskOpHolds(ops.entryMayAdvance, army)) {
    entry.penalty = static_cast<int32_t>(
        std::min<int64_t>(int64_t{entry.penalty} + (TaskOpHolds(ops.sideTest, side) ? 13 : 10), INT32_MAX));
    if (entry.penalty >= Constant(kTaskConstantEntryPenaltyLimit)) {
      const int32_t limit = TaskOpValueOr<int32_t>(0, ops.retreatLimit, army);
      const int32_t strength = TaskOpValueOr<int32_t>(0, ops.entryStrength, army);
      // Strength 5000 gives 120 and each further 100 adds 1, so 8000 gives 150, unless the army's
      // retreat limit is lower.
      RunTaskOp(ops.setRetreatTime, army, std::min(limit, (strength - 5000) / 100 + 120));
    }
    return;
  }
  RunTaskOp(ops.recomputePenalty, army);
}

// ----------------------------------------------------------------------- alerts

int32_t FindArmyThreat(BattleDataBlock* block, int32_t army) {
  // Scans all armies for the nearest one of the other side, height ignored. `best` starts at the
  // reach, so an army beyond 3,000 units is never taken.
  constexpr float kThreatReach = 3000.0f;
  if (block == nullptr || !IsArmy(army)) return kBattleNoArmy;
  const BattleArmyRecord& record = block->armies[army];
  int32_t nearest = kBattleNoArmy;
  float best = kThreatReach;
  for (int32_t other = 0; other < kBattleArmies; ++other) {
    const BattleArmyRecord& o = block->armies[other];
    if (other == army || o.side < 0 || o.side > 1 || o.side == record.side || (o.flags & kArmyFlagsAway) != 0) continue;
    const float d = GroundDistance(o.position, record.position);
    // With <= an army at exactly the reach still counts, and of two equally near the higher number
    // wins.
    if (d <= best) {
      best = d;
      nearest = other;
    }
  }
  return nearest;
}

void CheckPlayerArmyAlert(BattleDataBlock* block, int32_t army) {
  if (block == nullptr || !IsArmy(army)) return;
  const BattleArmyRecord& record = block->armies[army];
  if ((record.flagsB & kArmyListRegular) == 0 || (record.flagsB & kArmyExcluded) != 0) return;
  if (IsPlayerSide(record.side)) UpdateArmyAlert(block, army);
}

// Grades the army's plight from 1 to 3 and posts an alert if an enemy is within reach and no
// player's army is within 5,000 units. A posted alert starts a quiet time of 120 seconds, in which
// only the counter is reset.
void UpdateArmyAlert(BattleDataBlock* block, int32_t army) {
  constexpr int32_t kAlertQuietSeconds = 120;
  constexpr float kPlayersAway = 5000.0f;
  if (block == nullptr || army < 0 || army >= kArmiesWithSetupEntry) return;
  BattleArmyRecord& record = block->armies[army];
  if ((record.flags & (kArmyFlagOut | kArmyFlagWithdrawn | kArmyFlagSpecialState)) != 0) return;
  const BattleTaskOps& ops = Ops();
  // The alert words live in the army's runtime record.
  if (ops.alertCounter == nullptr) return;
  const int32_t now = NowSecond();
  if (ops.alertSecond != nullptr && static_cast<int64_t>(now) - ops.alertSecond(army) < kAlertQuietSeconds) {
    RunTaskOp(ops.resetAlertCounter, army);
    return;
  }
  // A counter that has reached the shown grade, or a group value of 0.5 or more, ends the alert.
  // Clearing kArmyFlagEngaging lets EngagePlayers call for this army again.
  if (ops.alertCounter(army) >= record.gradeShown || TaskOpValueOr(0.0f, ops.activeGroupValue, army) >= 0.5f) {
    RunTaskOp(ops.setAlertLevel, army, 0);
    record.flags &= ~kArmyFlagEngaging;
    return;
  }
  const int64_t strength = TaskOpValueOr<int32_t>(0, ops.entryStrength, army);
  const int64_t constant = Constant(kTaskConstantAlertStrength);
  const int32_t node = ArmyNode(*block, record);
  const bool deep = node != kBattleNoRouteNode && block->routeNodes[node].control > 84;
  // With a constant of 4000, strength 3000 gives 3, 6000 gives 2 and 9000 gives 1; control above
  // 84 gives 3 whatever the strength.
  const int32_t level = strength < constant || deep ? 3 : strength < 2 * constant ? 2 : 1;
  if (level < TaskOpValueOr<int32_t>(0, ops.alertLevel, army) || TaskOpHolds(ops.armyEventRunning)) return;
  if (const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock()) {
    for (int32_t p = 0; p < std::clamp(players->playerCount, 0, kBattlePlayerCount); ++p) {
      const int32_t own = players->players[p].army;
      // A player's own army is at distance 0 from itself, so it never gets past this test to an
      // alert.
      if (IsArmy(own) && GroundDistance(block->armies[own].position, record.position) < kPlayersAway) return;
    }
  }
  if (FindArmyThreat(block, army) == kBattleNoArmy) return;
  RunTaskOp(ops.postAlertEvent, army, level);
  RunTaskOp(ops.setAlertSecond, army, now);
}

// --------------------------------------------------------- timers and event slot

bool ClaimArmyEventSlot(BattleDataBlock* block, int32_t army, int32_t kind, bool forced) {
  // Two records hold back repeats, one for the whole battle and one per army. Only a claim of the
  // same kind is refused; another kind passes at once and overwrites both, as a forced claim does.
  if (block == nullptr || !IsArmy(army)) return false;
  BattleArmyRecord& record = block->armies[army];
  const int32_t now = static_cast<int32_t>(GetModeFrameSeconds());
  if (!forced) {
    if (block->armyEventKind == kind && !TaskOpValueOr(true, Ops().eventCooledDown)) return false;
    if (record.eventKind == kind && now < record.eventSecond + kArmyEventRepeatSeconds) return false;
  }
  block->armyEventKind = record.eventKind = kind;
  block->armyEventSecond = record.eventSecond = now;
  return true;
}

void ExpireArmyTimers(BattleDataBlock* block, int32_t army) {
  if (block == nullptr || !IsArmy(army)) return;
  BattleArmyRecord& record = block->armies[army];
  const int64_t now = GetModeFrameCounter();
  for (BattleArmyTimer& timer : record.timers) {
    // A timer still stands on its deadline frame and goes on the next. The last timer is swept
    // here too, so the block below sees it only while it has not run out.
    if (timer.deadline != -1 && timer.deadline < now) timer = {-1, 0};
  }
  BattleArmyTimer& last = record.timers[kLastTimer];
  if (last.deadline != -1) {
    // While the last timer runs, a base under the army claimed by another
    // army loses that claim.
    const int32_t active = ActiveGroup(record);
    const int32_t node = IsGroup(active) ? block->groups[active].node : kBattleNoRouteNode;
    const int32_t b = node >= 0 && node < kBattleRouteNodes ? block->routeNodes[node].base : kBattleNoBase;
    BattleBaseRecord* base = b < kBattleBases ? &block->bases[b] : nullptr;
    // Copied before ReleaseBasePlacement, so the claimEnded hook gets the former claimer even if
    // the release changes the base record.
    const int32_t claimer = base != nullptr ? base->boundCaster : kBattleNoArmy;
    if (base != nullptr && IsBaseValid(*base) && IsArmy(claimer) && claimer != army) {
      ReleaseBasePlacement(*block, b);
      RunTaskOp(Ops().claimEnded, b, claimer);
    }
  }
  if (TaskOpHolds(Ops().sideTimerSet, record.side)) RunTaskOp(Ops().sideTimerStep, army);
  if (last.deadline != -1 && last.value <= 1 && last.deadline <= now) last = {-1, 0};
}

// The request is used up before the other tests, so one made for an army that is away or excluded
// is dropped, not kept for later.
void ReleaseFlaggedGroups(BattleDataBlock* block, int32_t army) {
  if (block == nullptr || !IsArmy(army)) return;
  BattleArmyRecord& record = block->armies[army];
  if ((record.flags & kArmyFlagReleasePending) == 0) return;
  record.flags &= ~kArmyFlagReleasePending;
  if ((record.flags & kArmyFlagsAway) != 0 || (record.flagsB & kArmyExcluded) != 0) return;
  RunTaskOp(Ops().clearRuntimeFlags, army, kRuntimeReleased);
  int32_t groups[kArmyGroupListCapacity];
  const int32_t count = ListCount(record);
  std::copy(record.groupList, record.groupList + count, groups);
  for (int32_t i = 0; i < count; ++i) {
    if (IsGroup(groups[i]) && (block->groups[groups[i]].flags & kGroupOut) == 0) ReleaseGroupUnits(block, groups[i]);
  }
}

// Releases at most 30 unit assignments and then re-evaluates the group. Unlike ReleaseArmyGroups,
// it also re-evaluates a group that holds only reserve soldiers, which has no bound unit to
// release.
void ReleaseGroupUnits(BattleDataBlock* block, int32_t group) {
  if (block == nullptr || !IsGroup(group)) return;
  const BattleGroupRecord& record = block->groups[group];
  if (!IsArmy(record.army) || (block->armies[record.army].flagsB & kArmyExcluded) != 0) return;
  if ((record.flags & (kGroupOut | kGroupEmpty)) != 0) return;
  if (!HoldsOnlyReserve(record)) ReleaseAssignedUnits(*block, group, kMostReleasedUnits);
  // Tested a second time through the reference, because the releases above may have emptied the
  // group.
  if ((record.flags & kGroupEmpty) == 0) RunTaskOp(Ops().reevaluateGroup, group);
}

void CheckHeldArmyUnits(BattleDataBlock* block, int32_t army) {
  if (block == nullptr || !IsArmy(army)) return;
  const BattleArmyRecord& record = block->armies[army];
  if ((record.flags & kArmyFlagHeld) == 0 || (record.flags & kArmyFlagOut) != 0) return;
  const BattleTaskOps& ops = Ops();
  const uint32_t runtime = TaskOpValueOr<uint32_t>(0, ops.runtimeFlags, army);
  // Areas 0 and 1 go by the army's side; the runtime flag replaces that with area 2.
  const int32_t area = (runtime & kRuntimeNeutralArea) != 0 ? 2 : record.side;
  if (ops.unitInsideArea != nullptr) {
    for (int32_t unit = 0; unit < kBattleUnits; ++unit) {
      const BattleUnitRecord& u = block->units[unit];
      // A unit names its group, not its army, so the army is looked up through the group; IsGroup
      // has to come first to keep that index in range.
      if (u.index != unit || !IsGroup(u.group) || block->groups[u.group].army != army) continue;
      if (ops.unitInsideArea(area, unit)) continue;
      if (ReleaseBattleUnit(unit)) RunTaskOp(ops.clearRuntimeFlags, army, kRuntimeReleased);
    }
  }
  // Runs for each held army in play, whether or not the area hook is there.
  RunTaskOp(ops.heldGroupChecks, army);
}
