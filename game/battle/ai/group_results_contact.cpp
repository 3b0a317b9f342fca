/*
 * Resolves contact for groups whose members are not on the field: on its phase of a 60-tick cycle
 * a group hits its engaged group, hits a battle object or registers its members with an escort.
 * Damage to a group is split between the leader factor and the troop strength, and the losses
 * there are turned into cleared member slots and lower counts. Once the unit count reaches zero
 * the group is marked spent, and when no listed group of the army is left the army retires. The
 * counts must be lowered before StepGroupAfterLoss runs, since it judges the group by them.
 */
#include "game/battle/ai/group_results_contact.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "engine/core/shared_random.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/ai/group_ai.h"
#include "game/battle/ai/group_ai_targets.h"
#include "game/battle/ai/group_combat_values.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/script/battle_table_readers.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/army_act_check.h"
#include "game/battle/sim/army_group_queries.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/data/state/character_record.h"

namespace {

constexpr int32_t kContactPhasePeriod = 60;
// The group record's flag byte: bit 2 spent, bit 3 the leader's floor.
constexpr uint8_t kGroupSpent = kGroupEmpty;
constexpr uint8_t kGroupStrengthFloor = 0x8;
// The army record's first flag word: 0x2 held back, 0x4 no group on the
// field.
constexpr uint32_t kArmyHeldBack = 0x2u;
constexpr uint32_t kArmyRetired = 0x4u;
// Its second flag word.
constexpr uint32_t kArmyKeepsSpentGroups = 0x100u;
constexpr uint32_t kArmyNeverEmptied = 0x8000u;
constexpr uint32_t kArmyNoLeaderFloor = 1u << 24;
// The army AI record's flags.
constexpr uint32_t kArmyAiDropsAbsent = 0x2000000u;
constexpr uint32_t kArmyAiUnfightable = 0x100u | 0x200u | 0x8000000u;
constexpr uint32_t kGameModeNoRetire = 0x4u;
// The leader's floor of a leading army's current group, by the side's
// share of the strength (percent).
constexpr int32_t kLeaderFloorHigh = 500;
constexpr int32_t kLeaderFloorLow = 200;
// DefenderFactor reads the leader factor as tenths of a percent, so on that scale this floor is
// 66.6 percent and the two above are 50 and 20.
constexpr int32_t kLeaderFloorGuarded = 666;
constexpr int32_t kMostLeaderFactor = kGroupMostLeaderFactor;
constexpr int32_t kCharacterTypeNoLeaderLoss = 8;
constexpr int32_t kMaskSlots = 32;
constexpr float kEscortReach = 200.0f;
constexpr int32_t kEscortMemberSlots = 4;

// Any of the three may be null, and the army is null whenever the group is, so callers test what
// they use.
struct ContactRecords {
  GroupAiRecord* ai;
  BattleGroupRecord* group;
  BattleArmyRecord* army;
};

ContactRecords RecordsOf(int32_t group) {
  ContactRecords records{GetGroupAiRecord(group), GetGroupRecord(group), nullptr};
  if (records.group != nullptr) records.army = GetArmyRecord(records.group->army);
  return records;
}

// Clears the slot in both masks but leaves unitCount and reserveCount alone; the callers lower
// those themselves. The slot must be 0..31 for the shift to be valid.
void RemoveMember(BattleGroupRecord* group, int32_t slot) {
  const uint32_t bit = 1u << slot;
  group->occupiedMask &= ~bit;
  group->boundMask &= ~bit;
}

// The clamp to 32 keeps slot loops inside the width of the masks, whatever size the record holds.
int32_t SlotCount(const BattleGroupRecord& group) { return std::clamp(group.size, 0, kMaskSlots); }

const GroupTypeRow* TypeRow(const BattleGroupRecord& group) {
  if (group.weaponClass < 0 || group.weaponClass >= kGroupTypeRows) return nullptr;
  return &GetBattleTables().groupTypes[group.weaponClass];
}

// The leader factor after a leader damage of `damage`.
int32_t LeaderAfterDamage(int32_t group, const BattleGroupRecord& record, const BattleArmyRecord* army,
                          int64_t damage) {
  // 64-bit, because a damage can be as large as the biggest unsigned 32-bit value and the
  // subtraction must not wrap.
  const int64_t v = record.leaderFactor;
  if ((record.flags & kGroupStrengthFloor) != 0) {
    // The floor stops a fall but does not lift: 700 less 100 gives 666, while a factor of 600
    // stays at 600 and takes no damage.
    return static_cast<int32_t>(v > kLeaderFloorGuarded ? std::max<int64_t>(kLeaderFloorGuarded, v - damage) : v);
  }
  const GroupAiRecord* ai = GetGroupAiRecord(group);
  const bool current = ai != nullptr && IsArmysCurrentGroup(*ai);
  const BattleSideRecord* side = army != nullptr ? GetSideRecord(army->side) : nullptr;
  // This floor covers just the current group of a key army of side 0, and army flag bit 24
  // switches it off.
  if (current && army != nullptr && army->side == 0 && side != nullptr && IsSideKeyArmy(*side, army->index) &&
      (army->flagsB & kArmyNoLeaderFloor) == 0) {
    const BattleDataBlock* block = GetBattleDataBlock();
    const uint64_t w = side->troops;
    const uint64_t w0 = block != nullptr ? block->referenceStrength : 0;
    // The side's percentage of its own troops plus the reference strength; testing for zero troops
    // first avoids a division by zero. With 300 troops against 700 the share is 30, which gives
    // the floor of 200; from 50 up it is 500, below 20 there is none.
    const uint64_t p = w == 0 ? 0 : w * 100 / (w + w0);
    const int64_t floor = p >= 50 ? kLeaderFloorHigh : p >= 20 ? kLeaderFloorLow : 0;
    return static_cast<int32_t>(v > floor ? std::max<int64_t>(floor, v - damage) : v);
  }
  const CharacterRecord* row =
      GetCharacterRecord(static_cast<const CharacterTable*>(GetCharacterTable()), record.masterRow);
  // Reached only when neither floor applied, so a leader of this type under a floor can still lose
  // down to that floor.
  if (row != nullptr && row->typeCode == kCharacterTypeNoLeaderLoss) return static_cast<int32_t>(v);
  return static_cast<int32_t>(std::max<int64_t>(0, v - damage));
}

}  // namespace

// A member is unfielded when its slot is occupied but not bound: with occupied bits 0111 and bound
// bits 0010, slots 0 and 2 qualify. A slot outside 0..31 answers false.
bool IsMemberUnfielded(const BattleGroupRecord& group, int32_t slot) {
  if (slot < 0 || slot >= kMaskSlots) return false;
  const uint32_t bit = 1u << slot;
  return (group.occupiedMask & bit) != 0 && (group.boundMask & bit) == 0;
}

int32_t CountUnfieldedMembers(const BattleGroupRecord& group) { return GroupLostCountAdjusted(&group); }

// Spreads the groups over the cycle by index modulo 60, so they don't all resolve in one tick. At
// tick 130 with 4 ticks per frame the window starts at 10, so groups 10 to 13, 70 to 73 and so on
// act. A tick count below 1 is taken as 1.
bool IsGroupContactStep(uint32_t tick, int32_t group, int32_t ticksPerFrame) {
  if (group < 0) return false;
  const uint32_t first = tick % kContactPhasePeriod;
  const uint32_t wanted = static_cast<uint32_t>(group % kContactPhasePeriod);
  const uint32_t ticks = static_cast<uint32_t>(std::max(1, ticksPerFrame));
  return wanted >= first && wanted - first < ticks;
}

// Answers 1 when the chosen action reports that it acted; dropping absent members does not count
// towards that.
uint8_t ResolveGroupContact(int32_t group, int32_t ticksPerFrame) {
  const ContactRecords r = RecordsOf(group);
  const BattleSimBlock* block = GetBattleSimBlock();
  if (!IsGroupAiActive(r.ai) || r.group == nullptr || r.army == nullptr || block == nullptr) return 0;
  if (IsPlayerGroupRecord(*r.ai) || IsArmyFlag2Pair(r.group)) return 0;
  if (!IsGroupContactStep(block->tick, group, ticksPerFrame)) return 0;
  bool acted = false;
  switch (r.ai->contactCode) {
    case kGroupContactEngaged:
      acted = FightEngagedGroup(group);
      break;
    case kGroupContactObject:
      acted = AttackTargetObject(group);
      break;
    case kGroupContactArrived:
      acted = CheckEscortArrival(group);
      break;
    default:
      break;
  }
  // Done after the action, so a group of such an army still uses its unfielded members in this
  // step before losing them.
  const bool dropsAbsent = (r.army->flags & kArmyHeldBack) != 0 ||
                           (r.ai->army != nullptr && (r.ai->army->flags & kArmyAiDropsAbsent) != 0);
  if (dropsAbsent) DropAbsentMembersQuiet(group);
  return acted ? 1 : 0;
}

// The blow goes one way: the attacker loses nothing here, and is hit back only when the other
// group has a contact step of its own.
bool FightEngagedGroup(int32_t group) {
  const ContactRecords r = RecordsOf(group);
  if (r.ai == nullptr || r.ai->engagedGroup == nullptr) return false;
  const int32_t engaged = r.ai->engagedGroup->group;
  if (!CanFightGroup(group, engaged)) return false;
  ApplyGroupDamage(group, engaged, EvaluateGroupMatchup(group, engaged));
  // CanFightGroup has already required the engaged group's AI record, which is why it is read
  // below without a null test.
  const ContactRecords e = RecordsOf(engaged);
  if (r.ai->army != nullptr && e.ai->army != nullptr && r.ai->army->army < 100 && e.ai->army->army < 100 &&
      e.army != nullptr && r.army != nullptr) {
    // Keeps the highest fight level met so far, and only between armies numbered below 100.
    e.army->highestOpponent = std::max(e.army->highestOpponent, r.army->fightLevel);
  }
  return true;
}

// The test is directional: engaging rights, the relation mask and the reach are all read from `a`,
// so `a` may be able to fight `b` while the reverse fails.
bool CanFightGroup(int32_t a, int32_t b) {
  const ContactRecords ra = RecordsOf(a);
  const ContactRecords rb = RecordsOf(b);
  if (!IsGroupAiActive(ra.ai) || !IsGroupAiActive(rb.ai) || ra.group == nullptr || rb.group == nullptr) return false;
  if (ra.army == nullptr || rb.army == nullptr || rb.ai->army == nullptr) return false;
  BattleSimBlock* block = GetBattleSimBlock();
  GroupAiContext context{ra.ai, block != nullptr ? block->groupContext.routes : nullptr};
  if (!CanGroupAiEngage(context)) return false;
  // One of these flags is enough to rule the defender out.
  if ((rb.ai->army->flags & kArmyAiUnfightable) != 0) return false;
  if (CountUnfieldedMembers(*ra.group) == 0 || CountUnfieldedMembers(*rb.group) == 0) return false;
  const BattleSideRecord* side = GetSideRecord(ra.army->side);
  // The range test must come before the shift below, as the side number becomes a bit position.
  if (side == nullptr || rb.army->side < 0 || rb.army->side >= kBattleDataSides) return false;
  if ((side->relationMask & (1u << rb.army->side)) == 0) return false;
  return HorizontalDistance(rb.group->position, ra.group->position) <= GroupReach(*ra.ai);
}

// Does nothing when the defender has no record or no valid type row. Two random draws are made
// before the leader and troop branches, so their number does not depend on which branch runs.
void ApplyGroupDamage(int32_t attacker, int32_t defender, uint32_t damage) {
  BattleGroupRecord* b = GetGroupRecord(defender);
  const GroupTypeRow* type = b != nullptr ? TypeRow(*b) : nullptr;
  if (b == nullptr || type == nullptr) return;
  // The leader weighs 1000 against the type's troop value. With a value of 3000 and a damage of
  // 400, the leader takes 100 and the troops 300. If slot 0 is not unfielded the troops still take
  // 300 and the leader's 100 is lost.
  const double s = type->words[kGroupTypeValueA];
  double leaderShare = 0.0;
  double troopShare = s / (s + 1000.0);
  if (IsMemberUnfielded(*b, 0)) {
    leaderShare = 1000.0 / (s + 1000.0);
    troopShare = 1.0 - leaderShare;
  }
  // Adding 0.0 to 0.9 before truncating rounds at random, so fractions count on average: 2.5
  // becomes 3 in five of ten draws and 2 otherwise.
  const uint32_t r1 = NextRandom() % 10u;
  const uint32_t r2 = NextRandom() % 10u;
  const auto leaderDamage = static_cast<int64_t>(std::trunc(r1 / 10.0 + damage * leaderShare));
  const auto troopDamage = static_cast<int64_t>(std::trunc(r2 / 10.0 + damage * troopShare));
  // A factor of zero means the leader is already lost; skipping it keeps the defeat from being
  // handled again on later blows.
  if (b->leaderFactor != 0) {
    BattleArmyRecord* army = GetArmyRecord(b->army);
    int32_t v = LeaderAfterDamage(defender, *b, army, leaderDamage);
    const GroupAiRecord* ai = GetGroupAiRecord(defender);
    const bool current = ai != nullptr && IsArmysCurrentGroup(*ai);
    // A running stratagem of effect 3 keeps the current group's leader in
    // the field.
    if (current && army != nullptr && CanArmyAssist(army->index, 3) && v == 0) {
      // One is the lowest value that ResolveLeaderLoss does not take as a loss.
      v = 1;
    } else {
      v = std::min(v, kMostLeaderFactor);
    }
    // Must be stored before the next call, which fetches the record again and acts only on a
    // factor of zero.
    b->leaderFactor = v;
    ResolveLeaderLoss(defender, attacker);
  }
  if (b->reserveCount > 0) {
    const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(b->strength) - troopDamage);
    b->strength = static_cast<int32_t>(std::min<int64_t>(left, b->strengthMax));
    // The strength is already lowered here; the function reads the new value and uses the damage
    // just to size this blow's losses.
    RemoveMembersByStrength(defender, static_cast<int32_t>(std::min<int64_t>(troopDamage, INT32_MAX)));
  }
}

void ResolveLeaderLoss(int32_t group, int32_t attacker) {
  BattleGroupRecord* b = GetGroupRecord(group);
  if (b == nullptr || b->leaderFactor != 0) return;
  // The upper bound is kept at zero or more because std::clamp needs its low bound not to exceed
  // its high one.
  b->unitCount = std::clamp(b->unitCount - 1, 0, std::max(0, b->size));
  RemoveMember(b, 0);
  GetBattleAiServices().handleGroupDefeat(group, attacker, true);
  StepGroupAfterLoss(group);
}

void RemoveMembersByStrength(int32_t group, int32_t troopDamage) {
  BattleGroupRecord* b = GetGroupRecord(group);
  const GroupTypeRow* type = b != nullptr ? TypeRow(*b) : nullptr;
  // A type of fewer than two members has no troops to lose.
  if (type == nullptr || type->words[kGroupTypeLevel] < 2 || b->reserveCount <= 0) return;
  // Strength per troop member; one is subtracted because the leader's slot is not part of the
  // troops. A value of 3000 with a level of 11 gives 300.
  const int64_t per = type->words[kGroupTypeValueA] / (type->words[kGroupTypeLevel] - 1);
  const int64_t c = b->reserveCount;
  const int64_t remaining = b->strength;
  const int64_t missing = per * c - remaining;
  // Nobody falls until at least one member's worth of strength is missing in total.
  if (missing < per) return;
  // The largest of three counts is taken: all when no strength is left, the whole members this
  // blow covers, or one when the average shortfall passes (60 - c) percent of a member. With 300
  // per member, 10 members and 2500 left after a blow of 400, the second gives 1 and the third 0
  // (50 against 150). At 1400 left the third gives 1 even for a tiny blow (160 against 150).
  const int64_t k0 = remaining == 0 ? c : 0;
  const int64_t k1 = per > 0 ? troopDamage / per : 0;
  const int64_t k2 = static_cast<double>(missing / c) > (static_cast<double>(60 - c) / 100.0) * per ? 1 : 0;
  const auto k = static_cast<int32_t>(std::min(std::max({k0, k1, k2}), c));
  b->unitCount = std::max(0, std::min(b->unitCount - k, b->size));
  b->reserveCount = std::clamp(b->reserveCount - k, 0, kGroupMostReserve);
  // The first pass may leave some of the count over, and the random pass then takes those from the
  // slots still unfielded.
  const int32_t left = RemoveTopMembers(group, k);
  if (left != 0) RemoveRandomMembers(group, left);
  if (k != 0) StepGroupAfterLoss(group);
}

// Walks from the highest slot down and never touches slot 0. The chance is 5 percent for each
// member still to remove: for 3 it starts at 15, then 10, then 5, and from 20 up a removal is
// certain. Returns how many were not removed.
int32_t RemoveTopMembers(int32_t group, int32_t count) {
  BattleGroupRecord* b = GetGroupRecord(group);
  if (b == nullptr || count <= 0) return std::max(0, count);
  int32_t chance = 5 * count;
  for (int32_t slot = SlotCount(*b) - 1; slot >= 1 && count > 0; --slot) {
    if (!IsMemberUnfielded(*b, slot)) continue;
    if (static_cast<int32_t>(NextRandom() % 100u) < chance) {
      RemoveMember(b, slot);
      chance -= 5;
      --count;
    }
  }
  return count;
}

// Picks evenly among the unfielded troop slots in one pass, taking a slot with the chance of those
// still wanted over those still left. For 2 of 5 the first goes with 2/5, then the next with 1/4
// if it went or 2/4 if not. A remainder comes back only when there are fewer such slots than asked
// for.
int32_t RemoveRandomMembers(int32_t group, int32_t count) {
  BattleGroupRecord* b = GetGroupRecord(group);
  if (b == nullptr || count <= 0) return std::max(0, count);
  const int32_t slots = SlotCount(*b);
  if (slots < 2) return count;
  uint32_t unfielded = 0;
  for (int32_t slot = 1; slot < slots; ++slot) unfielded += IsMemberUnfielded(*b, slot) ? 1u : 0u;
  for (int32_t slot = 1; slot < slots && count > 0; ++slot) {
    if (!IsMemberUnfielded(*b, slot)) continue;
    const uint32_t pick = unfielded >= 2 ? NextRandom() % unfielded : 0u;
    if (pick < static_cast<uint32_t>(count)) {
      RemoveMember(b, slot);
      --count;
    }
    // Lowered whether or not the slot was taken, since it counts the candidates still ahead.
    --unfielded;
  }
  return count;
}

// Removes the unfielded members, slot 0 included, without touching the leader factor or calling
// the group defeat service. Members on the field stay.
void DropAbsentMembersQuiet(int32_t group) {
  BattleGroupRecord* b = GetGroupRecord(group);
  if (b == nullptr) return;
  bool removed = false;
  const int32_t slots = SlotCount(*b);
  for (int32_t slot = 0; slot < slots; ++slot) {
    if (!IsMemberUnfielded(*b, slot)) continue;
    // The bound bit needs no clearing, as an unfielded slot does not have it.
    b->occupiedMask &= ~(1u << slot);
    b->unitCount = std::clamp(b->unitCount - 1, 0, std::max(0, b->size));
    // Slot 0 is the leader and is not part of the reserve count.
    if (slot >= 1) b->reserveCount = std::clamp(b->reserveCount - 1, 0, kGroupMostReserve);
    removed = true;
  }
  b->strength = 0;
  if (removed) StepGroupAfterLoss(group);
}

void StepGroupAfterLoss(int32_t group) {
  const ContactRecords r = RecordsOf(group);
  // A group already spent stops here, so a second loss cannot retire its army again.
  if (r.group == nullptr || (r.group->flags & kGroupSpent) != 0 || r.army == nullptr) return;
  if ((r.army->flagsB & kArmyKeepsSpentGroups) != 0 || r.group->unitCount != 0) return;
  // Set before the scan below, so that this group counts as spent in its own army's list.
  r.group->flags |= kGroupSpent;
  bool emptied = (r.army->flagsB & kArmyNeverEmptied) == 0;
  const int32_t count = std::clamp(r.army->groupCount, 0, kArmyGroupListCapacity);
  for (int32_t i = 0; i < count && emptied; ++i) {
    const BattleGroupRecord* listed = GetGroupRecord(r.army->groupList[i]);
    // A listed number without a record counts as gone and does not hold the army back.
    emptied = listed == nullptr || (listed->flags & kGroupSpent) != 0;
  }
  if (r.ai != nullptr) r.ai->flags &= ~kGroupAiActive;
  if (emptied) RetireArmy(r.army->index);
}

// The retired flag is set even when the army has no AI record; the escort start and the clearing
// of the active flag need one.
void RetireArmy(int32_t army) {
  BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr || TestGameModeFlags(kGameModeNoRetire, 0)) return;
  GetBattleAiServices().releaseArmyMarkers(army);
  record->flags |= kArmyRetired;
  ArmyAiRecord* ai = GetArmyAiRecord(army);
  if (ai == nullptr) return;
  BattleSimBlock* block = GetBattleSimBlock();
  const int32_t followed = ai->stateTargetArmy;
  // If the army was accompanying one of the escort armies, that army's escort record is started;
  // the range test keeps the rebased index inside the records.
  if (block != nullptr && ai->state == kArmyAiStateAccompany && followed >= kSimEscortFirstArmy &&
      followed < kSimEscortFirstArmy + kSimEscortRecords) {
    StartEscortRecord(&block->escorts, followed - kSimEscortFirstArmy);
  }
  ai->flags &= ~kArmyAiActive;
}

// A target is valid when its number is in range and it belongs to a side other than the group's
// own. Otherwise the target is dropped and the answer is false.
bool AttackTargetObject(int32_t group) {
  GroupAiRecord* ai = GetGroupAiRecord(group);
  if (ai == nullptr) return false;
  const BattleAiServices& services = GetBattleAiServices();
  const int32_t object = ai->targetBattleObject;
  const bool inUse = object >= 0 && object < kGroupAiNoBattleObject && services.battleObjectSide(object) != kBattleNoSide;
  if (inUse && services.battleObjectSide(object) != GroupSide(*ai)) {
    // Even a damage of 0 reaches the object: its gimmicks' previous hit
    // points then equal their present ones, so no stale hit shows.
    services.damageBattleObject(object, EvaluateObjectDamage(group, object));
    // The side is asked again because the damage may have left the object without one; the target
    // is then released, though the step still counts as an attack.
    if (services.battleObjectSide(object) == kBattleNoSide) {
      ai->flags &= ~kGroupAiAttackingObject;
      ai->targetBattleObject = kGroupAiNoBattleObject;
    }
    return true;
  }
  ai->flags &= ~kGroupAiAttackingObject;
  ai->targetBattleObject = kGroupAiNoBattleObject;
  return false;
}

bool CheckEscortArrival(int32_t group) {
  const GroupAiRecord* ai = GetGroupAiRecord(group);
  if (!IsGroupAiActive(ai) || ai->army == nullptr || ai->army->state != kArmyAiStateAccompany) return false;
  RegisterEscortMembers(group);
  // True even if the registration found the group too far away, so the answer does not prove that
  // a slot was filled.
  return true;
}

// Needs the followed army to be in the escort range and within 200 of the group. Slots 0 to 3 are
// offered, leader included, and are entered without a unit because those members are not on the
// field.
void RegisterEscortMembers(int32_t group) {
  const ContactRecords r = RecordsOf(group);
  BattleSimBlock* block = GetBattleSimBlock();
  if (r.ai == nullptr || r.ai->army == nullptr || r.group == nullptr || block == nullptr) return;
  const int32_t followed = r.ai->army->stateTargetArmy;
  const BattleArmyRecord* target = GetArmyRecord(followed);
  if (target == nullptr || followed < kSimEscortFirstArmy || followed >= kSimEscortFirstArmy + kSimEscortRecords) {
    return;
  }
  if (HorizontalDistance(target->position, r.group->position) > kEscortReach) return;
  EscortRecord* escort = &block->escorts.records[followed - kSimEscortFirstArmy];
  for (int32_t slot = 0; slot < kEscortMemberSlots; ++slot) {
    if (IsMemberUnfielded(*r.group, slot)) SetEscortSlot(escort, group, slot, kBattleNoUnit);
  }
}
