/*
 * Applies one battle item to one unit in two stages. The entry point checks the item record, the
 * unit number and the refusal flag, then a switch on the effect kind does the work and reports
 * whether the item was taken. A refused item returns before registration, the hook and the tally,
 * so those see only taken items.
 */
#include "game/data/state/battle_item_effects.h"

#include "game/data/state/battle_data_hook.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/item_record.h"

namespace {

constexpr float kItemStrengthBoost = 1000.0f;
constexpr int32_t kFirstWeaponGrantItem = 29;
constexpr int32_t kLastWeaponGrantItem = 48;
constexpr int32_t kFirstDlcItem = 53;
constexpr int32_t kLastDlcItem = 82;
constexpr int32_t kLastWeapon = 4943;

// The effect proper; true when the item is taken.
bool RunEffect(const ItemRecord& record, int32_t item, int32_t unit, int32_t side) {
  // A negative side means the unit leads neither side, so kinds that need a side test this before
  // any side call.
  const bool leader = side >= 0;
  switch (GetItemEffectKind(&record)) {
    case 0: {
      const float factor = leader ? GetBattleSideItemFactor(side) : 1.0f;
      return AddBattleUnitStrength(unit, static_cast<float>(GetItemAmount(&record)) * factor);
    }
    case 1:
      return leader && RunBattleSideGauge(side, 1);
    case 2:
      return leader && RefillBattleSideGauge(side);
    case 3: {
      // The gauge is checked first so that a leader's item either does
      // both parts or neither.
      if (leader) {
        BattleSideGauge gauge{};
        if (!ReadBattleSideGauge(side, &gauge)) return false;
      }
      if (!AddBattleUnitStrength(unit, kItemStrengthBoost)) return false;
      return !leader || RefillBattleSideGauge(side);
    }
    case 4: case 5: case 6: case 7: case 8:
    case 14: case 15: case 16: case 17: case 18:
      return true;
    case 9: case 10: {
      // Tested before the leader and weapon checks: with the flag set, a non-leader's item is
      // taken too, and no weapon is granted.
      if (HasGameModeFlags(kGameModeWeaponItemsFree, 0)) return true;
      if (!leader) return false;
      const int32_t weapon = record.weapon;
      // Comes before the item range test, so item 50 with weapon -1 is refused, while with weapon
      // 10 it is taken without a grant.
      if (weapon < 0 || weapon > kLastWeapon) return false;
      if (item < kFirstWeaponGrantItem || item > kLastWeaponGrantItem) return true;
      return GrantBattleWeapon(side, weapon);
    }
    default:
      return false;
  }
}

}  // namespace

bool ApplyItemEffect(int32_t item, int32_t unit) {
  const ItemRecord* record = GetItemRecord(GetItemTable(), item);
  if (record == nullptr || unit < 0 || unit >= kBattleUnitCount) return false;

  const int32_t side = GetBattleUnitSide(unit);
  if (side == 1 && HasGameModeFlags(kGameModeEnemyItemsRefused, 0)) return false;
  // An amount of 0 is a taken item that changes nothing at all.
  if (GetItemEffectKind(record) == 0 && GetItemAmount(record) == 0) return true;
  if (!RunEffect(*record, item, unit, side)) return false;

  if (side >= 0) RegisterBattleItemEffect(side, item, unit);
  // Not tied to a side, so a unit that leads none still runs the hook.
  if (item >= kFirstDlcItem && item <= kLastDlcItem) RunBattleDlcItemHook(item, unit);
  if (HasGameModeFlags(kGameModeItemTally, 0) && GetBattleTallyIndex() == kItemTallyIndex) {
    IncrementBattleTally();
  }
  return true;
}
