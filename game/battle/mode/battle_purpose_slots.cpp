/*
 * Clears and hands out the purpose records in the battle data block, and picks targets for them
 * from side 1's armies and bases. The slot getters return pointers into the block itself, so
 * writes through them change the stored purposes. Both army queries share one walk over side 1's
 * regular list and one eligibility test, so the count and the chosen target agree on which armies
 * qualify.
 */
#include "game/battle/mode/battle_purpose_slots.h"

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_values.h"
#include "game/data/state/officer_record.h"

namespace {

bool IsSide1OfficerArmy(const BattleArmyRecord* army) {
  return army != nullptr && IsArmyOnField(*army) && army->officer >= 0 && army->officer <= kLastOfficer;
}

// Side 1's regular armies in list order; the count is clamped, so a bad
// count never reads past the list.
template <class Visit>
void ForSide1Armies(Visit visit) {
  const BattleSideRecord* side = GetSideRecord(1);
  if (side == nullptr) return;
  const auto& list = side->regularArmies;
  // The byte size equals the number of entries only while an entry is one byte wide.
  const int32_t capacity = static_cast<int32_t>(sizeof(list.entries));
  const int32_t count = list.count < 0 ? 0 : (list.count > capacity ? capacity : list.count);
  for (int32_t i = 0; i < count; ++i) {
    // The visitor returns false to end the walk early.
    if (!visit(static_cast<int32_t>(list.entries[i]))) return;
  }
}

}  // namespace

void ClearBattlePurpose(int32_t* purpose) {
  if (purpose == nullptr) return;
  // The kind word becomes -1 here, which is what makes IsBattlePurposeSet answer false for a
  // cleared purpose.
  for (int32_t w = 0; w < kSlotSettingValues; ++w) purpose[w] = -1;
  purpose[kPurposeWordZero] = 0;
}

bool IsBattlePurposeSet(const int32_t* purpose) {
  return purpose != nullptr && purpose[kPurposeWordKind] >= 0 && purpose[kPurposeWordKind] < kPurposeKinds;
}

void ClearBattlePurposeSlots(BattlePurposeSlots* slots) {
  if (slots == nullptr) return;
  for (auto& purpose : slots->own) ClearBattlePurpose(purpose);
  for (auto& purpose : slots->candidates) ClearBattlePurpose(purpose);
}

BattlePurposeSlots* GetBattlePurposeSlots() {
  BattleDataBlock* block = GetBattleDataBlock();
  return block != nullptr ? &block->purposes : nullptr;
}

int32_t* GetOwnBattlePurpose(int32_t slot) {
  BattlePurposeSlots* slots = GetBattlePurposeSlots();
  return slots != nullptr && slot >= 0 && slot < kOwnPurposes ? slots->own[slot] : nullptr;
}

int32_t* GetCandidateBattlePurpose(int32_t slot) {
  BattlePurposeSlots* slots = GetBattlePurposeSlots();
  return slots != nullptr && slot >= 0 && slot < kCandidatePurposes ? slots->candidates[slot] : nullptr;
}

int32_t CountSide1OfficerArmies() {
  int32_t count = 0;
  ForSide1Armies([&count](int32_t army) {
    if (IsSide1OfficerArmy(GetArmyRecord(army))) ++count;
    return true;
  });
  return count;
}

int32_t FindPurposeTargetArmy() {
  // This value is the answer when no army qualifies, so callers must compare with it before using
  // the result as an index.
  int32_t found = kBattleNoArmy;
  ForSide1Armies([&found](int32_t army) {
    if (!IsSide1OfficerArmy(GetArmyRecord(army))) return true;
    found = army;
    return false;
  });
  return found;
}

int32_t FindPurposeTargetBase() {
  const BattleSideRecord* side = GetSideRecord(1);
  if (side == nullptr) return kBattleBases;
  // The home base is range-checked before the lookup; a side without one gives kBattleBases, which
  // is one past the last base index.
  const BattleBaseRecord* home = side->homeBase >= 0 && side->homeBase < kBattleBases ? GetBaseRecord(side->homeBase)
                                                                                         : nullptr;
  if (home == nullptr) return kBattleBases;
  for (const uint8_t neighbour : home->neighbours) {
    // Neighbour entries outside the base range are skipped, and the first valid one in stored
    // order wins.
    const BattleBaseRecord* base = neighbour < kBattleBases ? GetBaseRecord(neighbour) : nullptr;
    if (base != nullptr && IsBaseValid(*base)) return neighbour;
  }
  // The fallback returns the home base without the validity test that the neighbours had to pass.
  return side->homeBase;
}
