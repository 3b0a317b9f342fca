#include "game/realm/player_purse.h"

#include <cstdint>

#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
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
