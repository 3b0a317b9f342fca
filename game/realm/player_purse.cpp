/*
 * Finds the purse the player spends from and does the adding, price checks and reward grants
 * around it. GetPlayerPurse is looked up afresh by each function that adds or compares money, so a
 * change of the player's position or influence takes effect on the next call. Costs and start
 * amounts come from the realm parameters, and nothing here subtracts an action's cost:
 * CanAffordAction only compares.
 */
#include "game/realm/player_purse.h"

#include <cstdint>
#include <initializer_list>
#include <iterator>

#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"

namespace {

constexpr int32_t kPositionWithoutInfluence = 9;
constexpr int32_t kMostGold = 999999;

}  // namespace

CounterBlock* GetInfluencePurse(int32_t influence) {
  if (influence < 0 || influence >= kInfluenceCount) return nullptr;
  InfluenceRecord* record = GetInfluenceRecord(GetInfluenceTable(), influence);
  return record != nullptr ? GetInfluenceResources(record) : nullptr;
}

CounterBlock* GetPlayerPurse() {
  if (GetRealmPlayerRecord() == nullptr) return nullptr;
  const int32_t officer = GetPlayerOfficerIndex();
  if (officer < 0 || officer > kLastOfficer) return nullptr;
  // Position 9 is tested before the influence is asked for, because such an officer pays from the
  // counters in its own state block.
  if (GetOfficerPosition(officer) == kPositionWithoutInfluence) {
    OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), officer);
    return record != nullptr ? GetOfficerCounters(GetOfficerStateBlock(record)) : nullptr;
  }
  // GetPlayerOfficerValue is -1 without a person or an influence 0..39.
  return GetInfluencePurse(GetPlayerOfficerValue());
}

namespace {

// The amount moved by its clamped adder, then kept within 0..999,999: the
// player's purse never ends below 0.
void AddToPlayerAmount(int32_t (*add)(CounterBlock*, int32_t), int32_t CounterBlock::*field, int32_t amount) {
  // The adder and the field must name the same amount: the adder's result decides the correction,
  // but the correction is written through the field. A result already in range needs no second
  // write.
  CounterBlock* purse = GetPlayerPurse();
  if (purse == nullptr) return;
  const int32_t result = add(purse, amount);
  if (result < 0) {
    purse->*field = 0;
  } else if (result > kMostGold) {
    purse->*field = kMostGold;
  }
}

}  // namespace

void AddPlayerGold(int32_t amount) { AddToPlayerAmount(&AddClampedCounterFirst, &CounterBlock::counter0, amount); }

void AddToPlayerPurseThird(int32_t amount) {
  AddToPlayerAmount(&AddClampedCounterThird, &CounterBlock::counter2, amount);
}

void AddRewardToPlayerPurse(const CounterBlock* reward) {
  CounterBlock* purse = GetPlayerPurse();
  if (purse == nullptr || reward == nullptr) return;
  AddWithHistory(purse, reward);
  // All three amounts are corrected, even those the reward left alone, so a negative amount
  // already in the purse becomes 0 here too.
  for (int32_t CounterBlock::*field : {&CounterBlock::counter0, &CounterBlock::counter1, &CounterBlock::counter2}) {
    if (purse->*field < 0) purse->*field = 0;
    if (purse->*field > kMostGold) purse->*field = kMostGold;
  }
}

void GrantPlayerWeapon(int32_t weapon) {
  if (RealmPlayerRecord* record = GetRealmPlayerRecord()) SetWeaponFlag(weapon, record, true);
}

void GrantPlayerEquipItem(int32_t item) {
  if (RealmPlayerRecord* record = GetRealmPlayerRecord()) SetEquipmentItemFlag(item, record, true);
}

void GrantPlayerStratagem(int32_t stratagem) {
  constexpr int32_t kStratagems = 128;
  if (stratagem < 0 || stratagem >= kStratagems || GetRealmPlayerRecord() == nullptr) return;
  // The stratagem is stored with the officer the player currently is, whereas weapons and
  // equipment items go into the player record.
  if (OfficerRecord* officer = GetRealmOfficer(GetPlayerOfficerIndex())) {
    SetOfficerFlag128(&officer->live, stratagem, true);
  }
}

// ------------------------------------------------------------ action costs

namespace {

// Indexed by action type together with kActionCostAmount. GetActionCost checks the type against
// this table's size only, so both must keep the same length.
constexpr int32_t kActionCostRows[] = {46, 47, 48, 49};
// The amount each action type costs in; type 3 costs in all three.
constexpr int32_t kActionCostAmount[] = {0, 2, 1, -1};
constexpr int32_t kPurseAmounts = 3;
constexpr int32_t kFirstKindRow = 54;
constexpr int32_t kLastKind = 11;
constexpr int32_t kMostPurseAmount = 999999;

bool IsPurseAmount(int32_t value) { return value >= -kMostPurseAmount && value <= kMostPurseAmount; }

}  // namespace

int32_t GetActionCost(int32_t actionType, int32_t amountIndex) {
  if (actionType < 0 || actionType >= static_cast<int32_t>(std::size(kActionCostRows))) return 0;
  if (amountIndex < 0 || amountIndex >= kPurseAmounts) return 0;
  const int32_t amount = kActionCostAmount[actionType];
  // The -1 of type 3 skips this test and so matches every amount. Type 1 has 2 in the table: asked
  // for amount 2 it reads row 47, asked for amount 0 it costs 0.
  if (amount >= 0 && amount != amountIndex) return 0;
  return GetParameterAInt(kActionCostRows[actionType]);
}

bool CanAffordAction(int32_t actionType) {
  const CounterBlock* purse = GetPlayerPurse();
  if (purse == nullptr) return false;
  CounterBlock cost{0, 0, 0};
  // Maps the amount index to the purse field, in the same order that kActionCostAmount counts in.
  int32_t* amounts[kPurseAmounts] = {&cost.counter0, &cost.counter1, &cost.counter2};
  for (int32_t i = 0; i < kPurseAmounts; ++i) {
    const int32_t value = GetActionCost(actionType, i);
    if (IsPurseAmount(value)) *amounts[i] = value;
  }
  return !IsPurseShortOf(purse, &cost);
}

bool ReadNewInfluencePurse(int32_t thousandths[3]) {
  constexpr int32_t kFirstStartPurseRow = 162;
  if (thousandths == nullptr || !AreFixedTables47And49Loaded()) return false;
  for (int32_t type = 0; type < kPurseAmounts; ++type) {
    // The index is the resource type, not the purse amount, so a caller has to reorder the values
    // before storing them in a CounterBlock.
    thousandths[type] = GetParameterAThousandths(kFirstStartPurseRow + type);
  }
  return true;
}

int32_t GetKindRowValue(int32_t kind) {
  if (kind < 0 || kind > kLastKind) return 0;
  // Kinds 0..3 share the first row; after them every two kinds share one.
  const int32_t row = kind < 4 ? kFirstKindRow : kFirstKindRow + kind / 2 - 1;
  return GetParameterAInt(row);
}
