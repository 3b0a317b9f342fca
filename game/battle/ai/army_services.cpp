/*
 * Moves army state between the battle records and the AI records, gives armies their orders, and
 * answers questions about a unit's or group's army. Placement writes the army and its groups first
 * and then rebuilds the AI record from them, so the battle records are the source and the AI
 * record follows. Orders pass one gate, CanOrderArmy, before they touch the AI record or the
 * army's order word; the follow order is stored as a request instead. Unit queries walk from unit
 * to group to army and fall back to a fixed answer when a link is missing. The spawn spot lookups
 * and ticket queues work on spots the caller passes in.
 */
#include "game/battle/ai/army_services.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/shared_random.h"
#include "game/battle/ai/army_ai_goals.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/ai/group_ai.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/script/battle_table_readers.h"
#include "game/battle/sim/army_act_check.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/army_placement.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/base_choice.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/sim_constants.h"
#include "game/data/state/character_record.h"

namespace {

// Highest node number a group record is given by placement; kBattleNoRouteNode itself means no
// node, so it must not be stored there.
constexpr int32_t kLastStoredNode = kBattleNoRouteNode - 1;
constexpr uint32_t kArmyOutFlag = 0x1u;
// Wider than kArmyOutFlag by bit 2. PlaceArmy clears bit 0 alone, so an army with bit 2 set stays
// off the field for OnField even after placement.
constexpr uint32_t kArmyOffFieldFlags = 0x5u;  // bits 0 and 2
constexpr uint32_t kArmyRemovedFlagB = 0x100u;  // second flag bit 8
constexpr int32_t kEscortDone = 100;
// The policies whose goal is resolved onto a free point on a sync.
constexpr int32_t kPolicyMarchToBase = 3;
// Shared by the second base order, the hold order and one outcome of the random base order.
// CopyArmyToAi does not send it through ResolveAiGoal.
constexpr int32_t kPolicyRandomBaseA = 1;
constexpr int32_t kOrderToBase = 6;
constexpr int32_t kOrderToBaseB = 4;
constexpr int32_t kOrderHold = 3;
constexpr int32_t kSyncedGroups = 6;
constexpr int32_t kOfficerArmies = 100;
// Differs from kBattleNoSide, so callers of FindArmyOfOfficer must test for 3 and not for the
// usual no-side value.
constexpr int32_t kNoOfficerArmySide = 3;
constexpr int32_t kLastOfficerRow = 2102;

// Looser than the test behind CanOrderArmy: first flag bit 1 is not looked at. An army with that
// bit can therefore get an active AI record from CopyArmyToAi and still be refused orders.
bool OnField(const BattleArmyRecord& army) {
  return (army.side == 0 || army.side == 1) && (army.flags & kArmyOffFieldFlags) == 0;
}

// The unit index is range-checked here, before the record lookup, and each later link is tested
// for null. Callers can pass any index and need to test just the final pointer.
const BattleArmyRecord* UnitArmy(int32_t unit) {
  const BattleUnitRecord* record = unit >= 0 && unit < kBattleUnits ? GetUnitRecord(unit) : nullptr;
  const BattleGroupRecord* group = record != nullptr ? GetGroupRecord(record->group) : nullptr;
  return group != nullptr ? GetArmyRecord(group->army) : nullptr;
}

// No army reads as no flags set, so each bit test built on this answers false, or its default, for
// an invalid unit.
uint32_t UnitArmyFlagsB(int32_t unit) {
  const BattleArmyRecord* army = UnitArmy(unit);
  return army != nullptr ? army->flagsB : 0u;
}

const BattleArmyRecord* GroupAiArmy(const GroupAiRecord& record) {
  const BattleGroupRecord* group = GetGroupRecord(record.group);
  return group != nullptr ? GetArmyRecord(group->army) : nullptr;
}

// The order of the info menu on `army`'s AI record, or null when the army
// refuses orders.
ArmyAiRecord* OrderableRecord(int32_t army) { return CanOrderArmy(army) ? GetArmyAiRecord(army) : nullptr; }

// Common path of the three base orders. All refusals come before the first write, so a false
// return leaves the army untouched. The gate has already proved that the army record exists, which
// is why the order word is written without a null test.
bool OrderToBase(int32_t army, int32_t base, int32_t policy, int32_t order, int32_t orderWord) {
  ArmyAiRecord* record = OrderableRecord(army);
  if (record == nullptr || base < 0 || base >= kBattleBases) return false;
  record->policy = policy;
  // The range test above makes the narrowing to a byte lossless.
  record->policyTargetBase = static_cast<uint8_t>(base);
  SetArmyOrderAtBase(order, record, base);
  // The new order is stepped at the army's next driver call.
  record->stepCountdown = 0;
  GetArmyRecord(army)->orderWords[0] = orderWord;
  return true;
}

// How a spot's last byte takes part in a lookup: it must be non-zero, is ignored, or must be zero.
enum class SpotFlag { kFlagged, kAny, kUnflagged };

// Several spots may name the same stage object. A spot that is live but has the wrong flag does
// not end the search; the scan goes on and the first full match in array order wins.
const SpawnSpot* FindLiveSpot(const SpawnSpot* entries, int32_t key, SpotFlag flag) {
  if (entries == nullptr || key < 0 || key >= kSimSpawnSpots) return nullptr;
  for (int32_t i = 0; i < kSimSpawnSpots; ++i) {
    const SpawnSpot& spot = entries[i];
    if (spot.stageObject != key || !IsEntryObjectLive(spot)) continue;
    if (flag == SpotFlag::kFlagged && spot.lastByte == 0) continue;
    if (flag == SpotFlag::kUnflagged && spot.lastByte != 0) continue;
    return &spot;
  }
  return nullptr;
}

}  // namespace

// ------------------------------------------------------- placement and sync

void PlaceArmy(int32_t army, const float* position, float heading, int32_t escortFlag) {
  BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr) return;
  // Must come before the AI sync below: CopyArmyToAi leaves the record reset and inactive while
  // this bit is set.
  record->flags &= ~kArmyOutFlag;
  if (position != nullptr) {
    for (int32_t i = 0; i < 3; ++i) record->position[i] = position[i];
    record->position[3] = 1.0f;
    record->angle = heading;
  }
  // Taken after the new position is stored, so it is the node of the destination. It serves as the
  // starting node for each group's own search and as the fallback when that search fails.
  const int32_t r = RouteNodeAtPoint(record->position);
  const bool movingGround = IsRouteNodeState5(r);
  const int32_t count = std::clamp(record->groupCount, 0, kArmyGroupListCapacity);
  for (int32_t i = 0; i < count; ++i) {
    BattleGroupRecord* group = GetGroupRecord(record->groupList[i]);
    if (group == nullptr) continue;
    group->flags = static_cast<uint8_t>(group->flags & ~kGroupOut);
    // Without a position the groups are only put back in play; their places, headings and nodes
    // stay as they were.
    if (position == nullptr) continue;
    float point[4] = {record->position[0], record->position[1], record->position[2], 1.0f};
    if (!movingGround) {
      float offset[4];
      GetArmyFormationOffset(record->formation, i, heading, offset);
      for (int32_t k = 0; k < 3; ++k) point[k] += offset[k];
    }
    // On moving ground the point is still the army's own, because the formation offset was
    // skipped.
    int32_t node = ChooseRouteNodeAt(point, r);
    // The point is put back together with the node, so position and node stay a matching pair.
    // Keeping the offset point with the army's node would leave the group off that node.
    if (node >= kBattleNoRouteNode) {
      for (int32_t k = 0; k < 3; ++k) point[k] = record->position[k];
      node = r;
    }
    for (int32_t k = 0; k < 4; ++k) group->position[k] = point[k];
    group->heading = heading;
    // The fallback node can itself be kBattleNoRouteNode when the army stands on no node; the
    // clamp then stores 127 rather than the no-node value.
    group->node = std::clamp(node, 0, kLastStoredNode);
  }
  // Done after the group loop because the sync reads the current group's node from its battle
  // record.
  if (ArmyAiRecord* ai = GetArmyAiRecord(army)) {
    // The sync resets the AI record, so the policy and the kept flag are saved first and written
    // back after it.
    const int32_t policy = ai->policy;
    const uint32_t kept = ai->flags & kArmyAiKeptOnPlacement;
    SyncArmyAiFromRecord(ai);
    ai->policy = policy;
    // The hold-base policy survives but its base does not: the byte becomes the no-base value, for
    // which GetBaseRecordByByte gives null.
    if (policy == kPolicyHoldsBase) ai->policyTargetBase = static_cast<uint8_t>(kBattleNoBase);
    ai->flags |= kept;
  }
  record->state = kArmyStatePlaced;
  // The escort test's start flag is 0 for an escort that may start here.
  BattleSimBlock* sim = GetBattleSimBlock();
  if ((record->flagsB & kArmyUnrouted) != 0 && sim != nullptr) {
    CheckArmyEscort(army, &sim->escorts, escortFlag != 0 ? 0 : 1);
  }
}

void SyncArmyAiFromRecord(ArmyAiRecord* record) {
  if (record == nullptr) return;
  const int32_t army = record->army;
  CopyArmyToAi(army, record);
  const BattleArmyRecord* battle = GetArmyRecord(army);
  if (battle == nullptr) return;
  // Goes over six list places whatever the army's group count is; places that hold no valid group
  // index are passed over by the range test.
  for (int32_t i = 0; i < kSyncedGroups; ++i) {
    const int32_t group = battle->groupList[i];
    if (group >= 0 && group < kBattleGroups) ResetGroupAiRecord(group);
  }
}

void CopyArmyToAi(int32_t army, ArmyAiRecord* record) {
  const BattleArmyRecord* battle = GetArmyRecord(army);
  if (record == nullptr || battle == nullptr) return;
  // Read before the reset, since the choice of goal below depends on it. It is not written back
  // here; a caller that wants to keep the policy must restore it, as PlaceArmy does.
  const int32_t policy = record->policy;
  ResetArmyAiRecord(record, army);
  // An army off the field ends here with a freshly reset record that lacks the active flag and has
  // no goals set.
  if (!OnField(*battle)) return;
  record->flags |= kArmyAiActive;
  const BattleGroupRecord* current = GetGroupRecord(GetArmyCurrentGroup(*battle));
  // A missing current group gives kBattleNoRouteNode. The upper bound keeps that value, unlike the
  // bound used for group records, so the AI record can say that it has no node.
  const int32_t node = current != nullptr ? std::clamp(current->node, 0, kBattleNoRouteNode) : kBattleNoRouteNode;
  record->node = static_cast<uint8_t>(node);
  record->position = {battle->position[0], battle->position[1], battle->position[2], 1.0f};
  // Has to be set before the goals: ResolveAiGoal takes the heading from the record, not from an
  // argument.
  record->heading = battle->angle;
  if (policy == kPolicyMarchToBase || policy == kPolicyHoldsBase) {
    ResolveAiGoal(node, record->position, record);
  } else {
    SetArmyMoveGoal(record->position, record, node, record->heading);
  }
  // The state and order goals are copied from the stored move goal, not from the army's position,
  // so the move goal must be set first and all three start out equal.
  SetArmyStateGoal(record->moveGoal, record, record->moveGoalNode);
  SetArmyOrderGoal(record->moveGoal, record, record->moveGoalNode);
}

void ResolveAiGoal(int32_t node, const hxgl::S_VECTOR4& position, ArmyAiRecord* record) {
  if (record == nullptr) return;
  // Both branches store the goal as given until the work area's free-point
  // search exists: an army with second flag bit 1 always does, any other
  // does when the search finds nothing.
  const hxgl::S_VECTOR4 goal{position.x, position.y, position.z, 1.0f};
  SetArmyMoveGoal(goal, record, node, record->heading);
}

// ------------------------------------------------------------------- orders

bool CanOrderArmy(int32_t army) {
  // The AI record is tested as well as the battle record, so OrderableRecord returns a usable
  // pointer whenever this answers true.
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || GetArmyAiRecord(army) == nullptr) return false;
  return IsArmyOnField(*record);
}

bool OrderArmyToBase(int32_t army, int32_t base) {
  return OrderToBase(army, base, kPolicyMarchToBase, kOrderToBase, 3);
}

bool OrderArmyToBaseB(int32_t army, int32_t base) {
  return OrderToBase(army, base, kPolicyRandomBaseA, kOrderToBaseB, 2);
}

// Writes neither policyTargetBase nor stepCountdown itself, unlike the base orders, which set both
// in OrderToBase.
bool OrderArmyHold(int32_t army, int32_t value) {
  ArmyAiRecord* record = OrderableRecord(army);
  if (record == nullptr) return false;
  record->policy = kPolicyRandomBaseA;
  SetArmyOrderOnArmy(kOrderHold, record, value);
  GetArmyRecord(army)->orderWords[0] = 1;
  return true;
}

bool OrderArmyToRandomBase(int32_t army) {
  ArmyAiRecord* record = OrderableRecord(army);
  if (record == nullptr) return false;
  BaseChoiceQuery query;
  // The side is drawn, not taken from the army, so the chosen base may be looked up for either
  // side.
  query.side = static_cast<int32_t>(NextRandom() & 1u);
  query.point = record->position;
  const int32_t base = ChooseBaseNearPosition(GetBattleSimServices().routeTableState(), query, nullptr);
  // A failed choice returns before the second draw, so the shared random sequence advances by one
  // draw less here than on success. Adding or moving a draw changes what later users of the
  // sequence get.
  if (base < 0 || base >= kBattleBases) return false;
  const bool toBase = (NextRandom() & 1u) != 0;
  return OrderToBase(army, base, toBase ? kPolicyMarchToBase : kPolicyRandomBaseA,
                     toBase ? kOrderToBase : kOrderToBaseB, 4);
}

// -------------------------------------------------------------------- speed

namespace {

// `refresh` is false for the readers that run beside each other (the
// actor pass's workers): they only count a change still running.
int32_t ArmySpeedPercent(ArmyAiRecord* record, bool refresh) {
  // An army without an AI record, or a unit without an army, marches at the normal 100.
  if (record == nullptr) return 100;
  // The hold byte wins over everything else: base speed, stratagem change and the slow state are
  // not looked at.
  if (record->holdByte != 0) return kArmySlowestPercent;
  int32_t percent = record->byte100;
  // Zero means no change is set. It has to be excluded, because the sum below would otherwise take
  // 100 off the speed. The unit is percent around 100, so 130 adds 30 and 70 takes 30 away.
  if (record->stratagemStrengthBonus != 0) {
    const uint32_t now = GetModeFrameCounter();
    // The end frame itself already counts as expired: with an end frame of 500 the change counts
    // at frame 499 and no longer at 500. The test after the refresh reads both fields again, since
    // the refresh may have altered them.
    if (refresh && record->stratagemBonusEndFrame <= now) {
      GetBattleAiServices().refreshArmyStratagemBonus(record->army);
    }
    // A change the refresh left expired (or could not refresh) no longer
    // counts.
    if (record->stratagemStrengthBonus != 0 && record->stratagemBonusEndFrame > now) {
      percent += static_cast<int32_t>(record->stratagemStrengthBonus) - 100;
    }
  }
  if (record->state == kArmyStateSlowMarch) percent -= 20;
  // Clamped once, after all parts are added. A base of 100 with a change of 130 in the slow state
  // gives 100 + 30 - 20 = 110, while a base of 60 with a change of 70 gives 30 and is raised to
  // 50.
  return std::clamp(percent, kArmySlowestPercent, kArmyFastestPercent);
}

ArmyAiRecord* UnitArmyAiRecord(int32_t unit) {
  const BattleArmyRecord* army = UnitArmy(unit);
  return army != nullptr ? GetArmyAiRecord(army->index) : nullptr;
}

}  // namespace

int32_t GetArmySpeedPercent(ArmyAiRecord* record) { return ArmySpeedPercent(record, true); }

int32_t GetUnitArmySpeed(int32_t unit) { return ArmySpeedPercent(UnitArmyAiRecord(unit), true); }

int32_t ReadUnitArmySpeed(int32_t unit) { return ArmySpeedPercent(UnitArmyAiRecord(unit), false); }

// ------------------------------------------------------------------ queries

float GetGroupTypeScore(const GroupAiRecord& record) {
  const GroupTypeRow* type = GroupTypeOf(record);
  return type != nullptr ? 100.0f * static_cast<float>(type->words[kGroupTypeValueC]) : 0.0f;
}

int32_t GetGroupTypeValue(const GroupAiRecord& record) {
  const GroupTypeRow* type = GroupTypeOf(record);
  return type != nullptr ? type->words[kGroupTypeValueD] : 0;
}

int32_t GetGroupAiArmySide(const GroupAiRecord& record) {
  const BattleArmyRecord* army = GroupAiArmy(record);
  // A missing army must not read as 0, which is a real side.
  return army != nullptr ? army->side : kBattleNoSide;
}

int32_t GetSideLeaderIndex(const ArmyAiRecord& record) {
  constexpr uint32_t kNoLeaderWord = 200;
  constexpr int32_t kLeaderIndexBase = 30;
  const BattleArmyRecord* army = GetArmyRecord(record.army);
  const BattleSideRecord* side = army != nullptr ? GetSideRecord(army->side) : nullptr;
  if (side == nullptr) return -1;
  // Read as unsigned so that a word of -1 becomes 65535 and falls under the no-leader test. A word
  // of 12 gives 42.
  const uint32_t leader = static_cast<uint16_t>(side->commanderArmy);
  return leader >= kNoLeaderWord ? -1 : kLeaderIndexBase + static_cast<int32_t>(leader);
}

bool IsUnitArmyFlag18And1(int32_t unit) {
  constexpr uint32_t kBits = 0x40000u | 0x2u;
  // Both bits are needed: 0x40002 passes, 0x40000 alone does not.
  return (UnitArmyFlagsB(unit) & kBits) == kBits;
}

bool IsArmyFlag18And1(const GroupAiRecord& record) {
  constexpr uint32_t kBits = 0x40000u | 0x2u;
  const BattleArmyRecord* army = GroupAiArmy(record);
  return army != nullptr && (army->flagsB & kBits) == kBits;
}

int32_t GetUnitMoveMode(int32_t unit) { return (UnitArmyFlagsB(unit) & 0x200000u) != 0 ? 8 : 4; }

// Either of the two bits is enough, in contrast to the bit 18 and bit 1 queries, which need both.
bool HasArmyBonusFlag(int32_t unit) { return (UnitArmyFlagsB(unit) & 0x30000u) != 0; }

bool IsArmyFlagBit3(int32_t unit) { return (UnitArmyFlagsB(unit) & 0x8u) != 0; }

bool IsArmyWithdrawnBit(int32_t unit) {
  const BattleArmyRecord* army = UnitArmy(unit);
  return army != nullptr && (army->flags & 0x2u) != 0;
}

bool IsUnitInReserveArmy(int32_t unit) {
  constexpr int32_t kFirstSlotArmy = 100;
  const BattleArmyRecord* army = UnitArmy(unit);
  const BattleSimBlock* block = GetBattleSimBlock();
  // True is the default here, so it does not prove that the unit has an army; callers that need
  // one must check separately.
  if (army == nullptr || block == nullptr) return true;
  // Unsigned subtraction lets one comparison reject both ends. Army 120 gives slot 20, while army
  // 99 wraps to a huge number and fails the bound below.
  const uint32_t slot = static_cast<uint32_t>(army->index) - static_cast<uint32_t>(kFirstSlotArmy);
  if (slot >= static_cast<uint32_t>(kSimEscortRecords)) return true;
  const EscortRecord& record = block->escorts.records[slot];
  return record.kind == 0 || record.progress >= kEscortDone;
}

int32_t GetArmyBaseWord(int32_t unit) {
  const BattleArmyRecord* army = UnitArmy(unit);
  return army != nullptr ? army->currentBase : kBattleNoBase;
}

// The return value can be larger than the number of entries written. With a capacity of 2 and five
// matches, two are stored and 5 is returned, so a caller must limit its reading of `out` to the
// capacity.
int32_t CountAliveArmiesOfSide(int32_t army, int32_t* out, int32_t capacity) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  const BattleSideRecord* side = record != nullptr ? GetSideRecord(record->side) : nullptr;
  if (side == nullptr) return 0;
  int32_t count = 0;
  for (int32_t i = 0; i < side->regularArmies.Size(); ++i) {
    const int32_t other = side->regularArmies.entries[i];
    const BattleArmyRecord* candidate = GetArmyRecord(other);
    // The army itself is skipped before the costlier tests, so the result is the number of other
    // armies on its side.
    if (other == army || candidate == nullptr) continue;
    if ((candidate->flagsB & kArmyRemovedFlagB) != 0 || (candidate->flags & kArmyOutOfPlay) != 0) continue;
    // A blocked army or one busy with a task of its own does not count.
    if (!CanArmyAct(other, true, true)) continue;
    if (out != nullptr && count < capacity) out[count] = other;
    ++count;
  }
  return count;
}

int32_t FindArmyOfOfficer(int32_t row) {
  for (int32_t army = 0; army < kOfficerArmies; ++army) {
    const BattleArmyRecord* record = GetArmyRecord(army);
    // A missing record ends the whole search instead of being skipped.
    if (record == nullptr) return kNoOfficerArmySide;
    if (record->side != 0 && record->side != 1) continue;
    // Armies that are out are passed over, so a later army under the same master row can still be
    // found. Bits 1 and 2 of the first flag word do not matter here.
    if ((record->flags & kArmyOutFlag) != 0 || record->masterRow != row) continue;
    return record->side;
  }
  return kNoOfficerArmySide;
}

int32_t FindFreeSideEntry() {
  const BattleSideRecord* side = GetSideRecord(1);
  if (side == nullptr) return kBattleNoArmy;
  int32_t found = kBattleNoArmy;
  // Runs to the end of the list without stopping at a match, so each match replaces the one
  // before. If armies 5 and 12 both qualify in that order, the answer is 12.
  for (int32_t i = 0; i < side->regularArmies.Size(); ++i) {
    const int32_t army = side->regularArmies.entries[i];
    const BattleArmyRecord* record = GetArmyRecord(army);
    if (record == nullptr || (record->side != 0 && record->side != 1)) continue;
    // The index bound keeps the result usable as a side set-up entry number.
    if ((record->flags & kArmyOutOfPlay) != 0 || army >= kBattleSideSetupEntries) continue;
    if (IsSideKeyArmy(*side, army)) continue;
    const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), record->masterRow);
    // A master row whose officer number lies outside 0..2102 does not count as an officer.
    if (row == nullptr || row->officer < 0 || row->officer > kLastOfficerRow) continue;
    found = army;
  }
  return found;
}

void GetSetupEntryOfBase(ArmyAiRecord* record) {
  const SideSetupEntry* entry = record != nullptr ? GetSideSetupEntry(record->army) : nullptr;
  if (entry == nullptr) return;
  for (int32_t slot = 0; slot < kSideSetupItemSlots; ++slot) {
    const int32_t stratagem = entry->itemSlots[slot];
    // Out-of-range values mark a slot without a stratagem. When all slots are like that, the
    // record's item slot keeps its old value.
    if (stratagem < 0 || stratagem > kSideSetupLastStratagem) continue;
    record->itemSlot = static_cast<int8_t>(slot);
    return;
  }
}

void CycleUnitFormation(int32_t player, int32_t unit) {
  // Entry [d][idx]: 0 where class d is the one after idx in the cycle.
  static constexpr int32_t kFormationTable[3][3] = {{1, 0, 2}, {2, 1, 0}, {0, 2, 1}};
  BattleUnitRecord* record = unit >= 0 && unit < kBattleUnits ? GetUnitRecord(unit) : nullptr;
  const BattleGroupRecord* group = record != nullptr ? GetGroupRecord(record->group) : nullptr;
  BattleArmyRecord* army = group != nullptr ? GetArmyRecord(group->army) : nullptr;
  if (army == nullptr) return;
  // The clamp keeps the table column valid for whatever the service returns.
  const int32_t idx = std::clamp(GetBattleSimServices().playerWeaponAffinity(player), 0, 2);
  // The result depends on the player's affinity alone; the unit's present formation is not read.
  int32_t d = (idx + 1) % 3;
  // Each column holds exactly one 0, so the search stops on it. For idx 0 it starts at class 1,
  // finds 2 there, moves on and stops at class 2; idx 1 ends at class 0 and idx 2 at class 1.
  for (int32_t tries = 0; tries < 3 && kFormationTable[d][idx] != 0; ++tries) d = (d + 1) % 3;
  record->formation = static_cast<uint8_t>(d > 2 ? 255 : d);
  army->formation = d;
}

BattleBaseRecord* GetBaseRecordByByte(const uint8_t* byte) {
  // The byte is unsigned, so one upper bound is enough, and the no-base value is turned into null.
  return byte != nullptr && *byte < kBattleBases ? GetBaseRecord(*byte) : nullptr;
}

// Both output pointers are written on each path, so neither may be null; `pair` may be. A valid
// base with a value of 0 still gives the origin and no node.
void GetBasePointOfPair(const uint8_t pair[2], hxgl::S_VECTOR4* outPoint, int32_t* outValue) {
  const BattleBaseRecord* base = pair != nullptr ? GetBaseRecordByByte(&pair[0]) : nullptr;
  const int32_t value = pair != nullptr ? pair[1] : 0;
  if (base != nullptr && value >= 1 && value <= kLastStoredNode) {
    *outPoint = {base->position[0], base->position[1], base->position[2], 1.0f};
    *outValue = value;
    return;
  }
  *outPoint = kSimOrigin;
  *outValue = kBattleNoRouteNode;
}

// ---------------------------------------------------------- reserve entries

void InitReserveEntry(AiRequestRecord* entry) { ResetAiRequest(entry); }

// A keyed request is stored without a look at the status of the entry it replaces, so it succeeds
// and overwrites that army's earlier request. For army 7, policy 12 goes to secondSecondary[7] and
// policy 9 to firstSecondary[7]. Other army numbers share the open entries, and only there can a
// full table make the call fail.
bool StoreReserveEntry(const AiRequestRecord& entry, AiRequestArea* table) {
  if (table == nullptr) return false;
  if (entry.army >= 0 && entry.army < kReserveKeyedArmies) {
    AiRequestRecord* keyed =
        entry.policy > 9 ? &table->secondSecondary[entry.army] : &table->firstSecondary[entry.army];
    *keyed = entry;
    return true;
  }
  for (AiRequestRecord& open : table->requests) {
    if (open.status != kAiRequestEmpty) continue;
    InitReserveEntry(&open);
    open = entry;
    return true;
  }
  return false;
}

// ------------------------------------------------------- spawn spot lookups

bool IsEntryObjectLive(const SpawnSpot& entry) {
  // The stage object is range-checked before the service is asked, so the service sees only
  // indices in 0..63.
  if (entry.area >= kSimNoNode || entry.stageObject < 0 || entry.stageObject >= kSimSpawnSpots) return false;
  return GetBattleSimServices().isStageObjectLive(entry.stageObject);
}

const SpawnSpot* FindLiveEntryByIndex(const SpawnSpot* entries, int32_t key) {
  return FindLiveSpot(entries, key, SpotFlag::kFlagged);
}

const SpawnSpot* FindLiveEntryByIndexB(const SpawnSpot* entries, int32_t key) {
  return FindLiveSpot(entries, key, SpotFlag::kAny);
}

const SpawnSpot* FindLiveEntryByIndexC(const SpawnSpot* entries, int32_t key) {
  return FindLiveSpot(entries, key, SpotFlag::kUnflagged);
}

namespace {

int32_t PopQueueTicket(SpawnSpot* entry, uint32_t now, int32_t* count, int32_t* next) {
  // Stamped before the count is tested, so asking an empty queue also updates the spot's tick.
  entry->workWord = static_cast<int32_t>(now);
  if (*count <= 0) return -1;
  // Tickets are consecutive numbers. With a count of 2 and next ticket 7, the first call returns 7
  // and leaves count 1 and next 8; the second returns 8 and leaves count 0 and next -1.
  --*count;
  const int32_t ticket = *next;
  *next = *count == 0 ? -1 : ticket + 1;
  return ticket;
}

}  // namespace

int32_t PopTimedIndexA(SpawnSpot* entry, uint32_t now) {
  if (entry == nullptr) return -1;
  return PopQueueTicket(entry, now, &entry->firstRequestCount, &entry->firstRequestValue);
}

int32_t PopTimedIndexB(SpawnSpot* entry, uint32_t now) {
  if (entry == nullptr) return -1;
  return PopQueueTicket(entry, now, &entry->secondRequestCount, &entry->secondRequestValue);
}

// The answer is the same with or without a spot, so it does not tell whether a stamp was made.
int32_t StampTick(SpawnSpot* entry, uint32_t now) {
  constexpr int32_t kStampWait = 50;
  if (entry != nullptr) entry->workWord = static_cast<int32_t>(now);
  return kStampWait;
}

// ------------------------------------------------------ the follow order

bool OrderArmyFollow(int32_t army, int32_t target) {
  constexpr int32_t kFollowLifetime = 18000;
  constexpr int32_t kRequestOpen = 0;
  // An army following itself, or a target no army record has, would leave
  // the request's driver chasing nothing.
  if (OrderableRecord(army) == nullptr || target == army || GetArmyRecord(target) == nullptr) return false;
  BattleSimBlock* sim = GetBattleSimBlock();
  if (sim == nullptr) return false;
  AiRequestRecord request;
  // The reset must come before the fields are filled in, since it would wipe them.
  InitReserveEntry(&request);
  request.army = army;
  request.order = kAiOrderFollow;
  request.targetArmy = target;
  // The reset leaves the status at the free value. Stored like that, an open entry would look
  // unused and the next request could overwrite it.
  request.status = kRequestOpen;
  request.lifetime = kFollowLifetime;
  if (!StoreReserveEntry(request, &sim->requests)) return false;
  // Written only after the request is stored, so the order word does not change when no entry is
  // free.
  GetArmyRecord(army)->orderWords[0] = 0;
  return true;
}
