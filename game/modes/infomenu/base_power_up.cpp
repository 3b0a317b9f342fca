/*
 * Prices and checks power-ups for side 0's bases and carries them out. The cost and permission
 * checks only read the parameter table, the battle request and the paying purse; ApplyBasePowerUp
 * is the step that changes a base and takes the money. It does not test funds or the count limit
 * itself, so the caller has to ask CanAffordPowerUp and IsPowerUpCountAllowed beforehand. The
 * selected base is kept in one file-wide variable, which the list filter at the end reads back.
 */
#include "game/modes/infomenu/base_power_up.h"

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/scene/battle_layout_loading.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/opening_deployment.h"
#include "game/battle/script/battle_tables.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"

namespace {

constexpr int32_t kBaseKindRows = 6;
constexpr int32_t kConversionCostValue = 4;
constexpr int32_t kConversionKindsValue = 8;
constexpr int32_t kUnavailableCost = 0xFFFF;
constexpr int32_t kMoneyLimit = 999999;
constexpr int32_t kFirstConvertedKind = 3;

int32_t g_selectedBase = kNoSelectedBase;

// The player officer's position pays from the influence's funds while it
// is 0 or 1 (the ruler and the one next to it).
bool PaysFromInfluence() {
  const int32_t position = GetOfficerPosition(GetPlayerOfficerIndex());
  return position == 0 || position == 1;
}

const int32_t* PowerUpRow(int32_t baseKind) {
  if (baseKind < 0 || baseKind >= kBaseKindRows) return nullptr;
  return GetBattleTables().parameters.table6x9[baseKind];
}

}  // namespace

int32_t GetSelectedEditBase() { return g_selectedBase; }

// A number outside the base range is stored as kNoSelectedBase, so readers need to test for one
// "none" value only.
void SetSelectedEditBase(int32_t base) { g_selectedBase = base >= 0 && base < kBattleBases ? base : kNoSelectedBase; }

int32_t PowerUpTargetKind(int32_t item) {
  return item >= EDIT_BASE_TO_KIND3 && item <= EDIT_BASE_TO_KIND5 ? item + 2 : -1;
}

int32_t GetPowerUpCost(int32_t baseKind, int32_t item, int32_t level) {
  const int32_t* row = PowerUpRow(baseKind);
  if (row == nullptr || level < 0) return -1;
  int32_t value = -1;
  if (item == EDIT_BASE_LEVEL_UP) {
    // The bound keeps the read out of the conversion costs: level 2 reads row[3], while level 3
    // would read row[4], which is the conversion cost from level 0.
    if (level + 1 <= kBaseEditTopLevel) value = row[level + 1];
  } else if (PowerUpTargetKind(item) >= 0) {
    if (level <= kBaseEditTopLevel) value = row[kConversionCostValue + level];
  }
  return value == kUnavailableCost ? -1 : value;
}

bool ArePowerUpsPossible() {
  const BattleRequest* request = GetBattleRequest();
  return request != nullptr && request->requestKind == 0;
}

CounterBlock* GetPowerUpPayer() {
  if (PaysFromInfluence()) return GetInfluencePurse(GetPlayerOfficerValue());
  return GetPlayerPurse();
}

int32_t GetPowerUpFunds() {
  if (!ArePowerUpsPossible()) return 0;
  const CounterBlock* payer = GetPowerUpPayer();
  return payer != nullptr ? payer->counter0 : 0;
}

bool IsPowerUpCountAllowed(int32_t item) {
  if (!ArePowerUpsPossible()) return false;
  if (item == EDIT_BASE_LEVEL_UP) return true;
  const int32_t kind = PowerUpTargetKind(item);
  if (kind < 0) return false;
  const BattleSideRecord* side = GetSideRecord(0);
  // The counts start at kind 3, so kind 5 is found at index 2.
  return side != nullptr && side->baseKindCounts[kind - kFirstConvertedKind] < kBaseKindLimit;
}

bool CanAffordPowerUp(int32_t baseKind, int32_t item, int32_t level) {
  if (!ArePowerUpsPossible()) return false;
  const int32_t cost = GetPowerUpCost(baseKind, item, level);
  const CounterBlock* payer = GetPowerUpPayer();
  const int32_t funds = payer != nullptr ? payer->counter0 : 0;
  // An influence's money may run below 0; read as an unsigned number it
  // would pay for anything, so a purse in debt affords nothing.
  if (funds < 0) return false;
  // An unavailable cost of -1 becomes 4,294,967,295 here, more than funds can hold, so the
  // comparison fails without a test of its own.
  return static_cast<uint32_t>(cost) <= static_cast<uint32_t>(funds);
}

bool IsPowerUpListed(const BattleBaseRecord& base, int32_t item) {
  if (item == EDIT_BASE_LEVEL_UP) return base.level < kBaseEditTopLevel;
  const int32_t kind = PowerUpTargetKind(item);
  const int32_t* row = PowerUpRow(base.state);
  if (kind < 0 || row == nullptr) return false;
  // The shift is done before the mask. A kinds value of 0x18 has bits 3 and 4 set, so kinds 3 and
  // 4 are offered and kind 5 is not.
  return (static_cast<uint32_t>(row[kConversionKindsValue]) >> kind & 1u) != 0;
}

int32_t BaseGarrisonAtLevel(int32_t nameKind, int32_t level) {
  const BattleSceneServices& services = GetBattleSceneServices();
  const BaseKindRow* rows = services.baseKindRows != nullptr ? services.baseKindRows() : nullptr;
  if (rows == nullptr || nameKind < 0 || nameKind >= kBaseKinds) return -1;
  return rows[nameKind].strengthBase + kBaseKindMultipliers[nameKind] * level;
}

bool ApplyBasePowerUp(BattleBaseRecord* base, int32_t item) {
  if (base == nullptr) return false;
  // The cost has to be read before the base changes: after the level or the state has moved on,
  // the same lookup would price the next step.
  const int32_t cost = GetPowerUpCost(base->state, item, base->level);
  // An unavailable cost never passes the list's decide; refused here too,
  // so that nothing is given away for free.
  if (cost <= 0) return false;
  if (item == EDIT_BASE_LEVEL_UP) {
    if (base->level < kBaseEditTopLevel) {
      ++base->level;
      const int32_t garrison = BaseGarrisonAtLevel(base->kind, base->level);
      // A level gained also refills the base, as current and maximum strength are set alike.
      // Without a garrison figure (-1) both keep their old values.
      if (garrison >= 0) base->strength = base->strengthMax = garrison;
    }
  } else {
    const int32_t kind = PowerUpTargetKind(item);
    if (kind < 0) return false;
    // A conversion changes the base kind only; level and strength stay as they are.
    base->state = kind;
  }
  if (PaysFromInfluence()) {
    CounterBlock* funds = GetInfluencePurse(GetPlayerOfficerValue());
    if (funds != nullptr) {
      // Widened to 64 bits so that the difference cannot overflow before the range test. Funds of
      // -999,900 less a cost of 200 give -1,000,100, which is out of range, so the purse is left
      // as it was.
      const int64_t left = int64_t{funds->counter0} - cost;
      if (left >= -kMoneyLimit && left <= kMoneyLimit) funds->counter0 = static_cast<int32_t>(left);
    }
  } else {
    AddPlayerGold(-cost);
  }
  // IsPowerUpCountAllowed reads these counts, so they must be renewed after a conversion, before
  // the list is asked again.
  CountSideBaseKinds(GetBattleDataBlock(), 0);
  return true;
}

namespace UiFilteringFunc::EditBase {

bool IsEnablePowerUp(int32_t item, int32_t) {
  const int32_t selected = GetSelectedEditBase();
  if (selected < 0 || selected >= kBattleBases) return false;
  const BattleBaseRecord* base = GetBaseRecord(selected);
  return base != nullptr && IsPowerUpListed(*base, item);
}

}  // namespace UiFilteringFunc::EditBase
