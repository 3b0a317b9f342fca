#include "game/battle/scene/army_task.h"

#include <algorithm>
#include <cmath>

#include "engine/core/shared_random.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/stratagem/stratagem_choice.h"

// Sections: helpers, the army task, deadlines and disbanding, the groups'
// regrouping, the army's map position, timers and event slot.

namespace {

constexpr uint32_t kArmyFlagsAway = kArmyFlagOut | kArmyFlagWithdrawn;
constexpr int32_t kFirstGuardArmy = 120;
constexpr int32_t kLastGuardArmy = 139;
constexpr int32_t kFirstTaskOnlyArmy = kArmiesWithSetupEntry;
constexpr float kRegroupReach = 3000.0f;
constexpr int32_t kMostPartnerCandidates = 6;
constexpr int32_t kMostMasterRow = 2359;
constexpr int32_t kLastTimer = kArmyTimers - 1;

bool IsArmy(int32_t army) { return army >= 0 && army < kBattleArmies; }
bool IsGroup(int32_t group) { return group >= 0 && group < kBattleGroups; }

// The army's task's own rules pause with the game-mode flag 0x4.
bool TasksPaused() { return TestGameModeFlags(kModeTasksPaused, 0); }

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
  return std::max<int64_t>(n, static_cast<int64_t>(std::clamp(moved, -1.0e15, 1.0e15)));
}

int32_t ActiveGroup(const BattleArmyRecord& army) {
  const int32_t position = army.groupPosition;
  return position >= 0 && position < ListCount(army) ? army.groupList[position] : kBattleNoGroup;
}

}  // namespace

// ---------------------------------------------------------------- the army task

void ArmyTask(uint32_t value) {
  BattleDataBlock* block = GetBattleDataBlock();
  const int32_t army = value < static_cast<uint32_t>(kBattleArmies) ? static_cast<int32_t>(value) : -1;
  if (block == nullptr || army < 0) return;
  BattleArmyRecord& record = block->armies[army];
  if (record.side < 0 || record.side >= kBattleNoSide) return;
  if (army >= kFirstTaskOnlyArmy && (record.flags & kArmyFlagWithdrawn) != 0) {
    if ((record.flags & kArmyFlagDisbanded) == 0) DisbandArmy(block, army, false);
    return;
  }
  if (!TasksPaused()) CheckArmyDeadline(block, army);
  if ((record.flags & kArmyFlagsAway) != 0) return;
  ForEachArmyGroup(army, GroupTask, block);
  if (!TasksPaused()) {
    // In this order, each where it is built: the unit-queue step, the
    // shown position, the damage to enemy bases, the engagements of the
    // players, the reserve regroup, the runtime step, the entry timer,
    // the queue refill, the timers, the player alert, the AI army step and
    // the flagged releases.
    UpdateArmyShownPosition(block, army);
    // The army's runtime step: a set-up army's stratagem decision.
    ChooseArmyStratagem(army);
    ExpireArmyTimers(block, army);
    ReleaseFlaggedGroups(block, army);
  }
  // The held army's unit checks follow here.
}

void GroupTask(int32_t group, void* data) {
  auto* block = static_cast<BattleDataBlock*>(data);
  if (block == nullptr || !IsGroup(group)) return;
  const BattleGroupRecord& record = block->groups[group];
  if ((record.flags & (kGroupOut | kGroupEmpty)) != 0 || !IsArmy(record.army)) return;
  const BattleArmyRecord& army = block->armies[record.army];
  if ((army.flags & kArmyFlagHeld) != 0 || TasksPaused()) return;
  // An army that keeps assignments (flagsB bit 25) has the group's
  // assignments refreshed first (unless it holds only reserve soldiers),
  // and the group's unit step follows the regrouping; both belong to the
  // battle simulation.
  StepArmyGroup(block, group);
}

// ---------------------------------------------------- deadlines and disbanding

void CheckArmyDeadline(BattleDataBlock* block, int32_t army) {
  if (block == nullptr || army < 0 || army >= kArmiesWithSetupEntry) return;
  SideSetupEntry& entry = block->sideSetup[army];
  if (entry.deadline == -1 || static_cast<int64_t>(GetModeFrameCounter()) < entry.deadline) return;
  // The entry's extension test, which would move the deadline on instead,
  // and the release of the groups' unit assignments belong to the battle
  // simulation; the entry is marked past its deadline, which stays set.
  if (entry.state != 1 && entry.state != 2) entry.state = 1;
}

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
  if (army >= kFirstGuardArmy && army <= kLastGuardArmy) {
    for (BattleBaseRecord& base : block->bases) {
      if (base.guardArmy == army) base.guardArmy = kBattleNoArmy;
    }
  }
}

void WithdrawArmy(BattleDataBlock* block, int32_t army, bool forced) {
  if (block == nullptr || !IsArmy(army)) return;
  if (!forced && (block->armies[army].flags & kArmyFlagsAway) != 0) return;
  // The groups' unit assignments are released here (the battle
  // simulation).
  if (forced) DisbandArmy(block, army, true);
}

// ------------------------------------------------------- the groups' regrouping

void StepArmyGroup(BattleDataBlock* block, int32_t group) {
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
    if ((second.flags & kGroupEmpty) != 0) {
      const int32_t active = ActiveGroup(army);
      const bool sameNode = IsGroup(active) && block->groups[active].node == self.node;
      if (!sameNode && GroundDistance(self.position, army.position) > kRegroupReach) return;
    } else if (second.node != self.node && GroundDistance(self.position, second.position) > kRegroupReach) {
      return;
    }
  } else {
    if ((self.flags & kGroupLeaderless) == 0 || (self.flags & (kGroupOut | kGroupEmpty)) != 0) return;
    int32_t candidates[kMostPartnerCandidates];
    int32_t count = 0;
    for (int32_t i = 0; i < ListCount(army) && count < kMostPartnerCandidates; ++i) {
      const int32_t other = army.groupList[i];
      if (!IsGroup(other) || other == group || other == army.secondGroup || other == army.group) continue;
      const BattleGroupRecord& record = block->groups[other];
      if ((record.flags & (kGroupOut | kGroupLeaderless | kGroupEmpty)) != 0) continue;
      if (GroundDistance(record.position, self.position) > kRegroupReach || record.unitCount >= record.size) continue;
      candidates[count++] = other;
    }
    if (count == 0) return;
    partner = candidates[RandomInt(static_cast<uint32_t>(count))];
  }
  BattleGroupRecord& other = block->groups[partner];
  // The two groups are linked here, and a partner holding only reserve
  // soldiers (or empty with a free leader slot) forms a pair with this
  // group (the battle AI); a lead group otherwise hands soldiers over.
  const bool pairs = HoldsOnlyReserve(other) || ((other.flags & kGroupEmpty) != 0 && (other.occupiedMask & 1u) == 0);
  if (!pairs && lead) MergeGroupUnits(block, partner, group);
  if ((other.flags & kGroupEmpty) != 0 && other.unitCount > 0) other.flags &= static_cast<uint8_t>(~kGroupEmpty);
  // The leader step of a group with a free leader slot and the clean-up
  // of a group left without units run here (the battle rules); a lead
  // group so emptied leaves the army without a lead pair.
  if (lead && (self.flags & kGroupEmpty) == 0 && self.unitCount == 0) {
    army.group = kBattleNoGroup;
    army.secondGroup = kBattleNoGroup;
  }
}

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
  const int32_t free = to.size - to.unitCount - ((to.occupiedMask & 1u) == 0 ? 1 : 0);
  const int32_t n = std::max(0, std::min(from.reserveCount, free));
  if (n > 0) {
    const float scale = GroupStrengthScale(from);
    const int64_t gained = static_cast<int64_t>(to.strength) + MovedStrength(n, SlotShare(from), scale);
    to.strength = static_cast<int32_t>(std::clamp<int64_t>(gained, 0, std::max(to.strengthMax, 0)));
    to.unitCount = std::min(to.unitCount + n, to.size);
    to.reserveCount = std::min(to.reserveCount + n, kGroupMostReserve);
    int32_t placed = 0;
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
    for (int32_t slot = 31; slot >= 0 && cleared < n; --slot) {
      const uint32_t bit = 1u << slot;
      if ((from.occupiedMask & bit) == 0 || (from.boundMask & bit) != 0) continue;
      from.occupiedMask &= ~bit;
      ++cleared;
    }
  }
  // Group b's units then release their assignments (the battle
  // simulation).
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
  if (d > kNear && d < kLagging) {
    keep = kNear / d;
  } else if (d > kFar) {
    keep = (d - std::min(d - kFar, kFar)) / d;
  }
  for (int32_t i = 0; i < 3; ++i) shown[i] = target[i] + delta[i] * keep;
}

// --------------------------------------------------------- timers and event slot

bool ClaimArmyEventSlot(BattleDataBlock* block, int32_t army, int32_t kind, bool forced) {
  if (block == nullptr || !IsArmy(army)) return false;
  BattleArmyRecord& record = block->armies[army];
  const int32_t now = static_cast<int32_t>(GetModeFrameSeconds());
  if (!forced) {
    // The block's cool-down between two events of the same kind is the
    // battle AI's test; the army's own repeat wait is kept here.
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
    const int32_t claimer = base != nullptr ? base->resetWords[1] : kBattleNoArmy;
    if (base != nullptr && IsBaseValid(*base) && IsArmy(claimer) && claimer != army) {
      if (claimer < kArmiesWithSetupEntry && block->sideSetup[claimer].target == b) {
        block->sideSetup[claimer].target = kBattleNoBase;
      }
      base->resetWords[0] = -1;
      base->resetWords[1] = kBattleNoArmy;
      // The claim's end is announced here (the battle AI).
    }
  }
  // The side's timer step runs here when its timer word is set (the
  // battle rules).
  if (last.deadline != -1 && last.value <= 1 && last.deadline <= now) last = {-1, 0};
}

void ReleaseFlaggedGroups(BattleDataBlock* block, int32_t army) {
  if (block == nullptr || !IsArmy(army)) return;
  BattleArmyRecord& record = block->armies[army];
  if ((record.flags & kArmyFlagReleasePending) == 0) return;
  record.flags &= ~kArmyFlagReleasePending;
  // Unless the army is out, withdrawn or excluded, its runtime record's
  // bit 9 is cleared and its groups release their units (the battle
  // simulation).
}
