#include "game/realm/realm_table_values.h"

#include <cstdint>

#include "game/data/state/equip_item_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/weapon_record.h"

namespace {

constexpr int32_t kPriceWeapons = 4944;
constexpr int32_t kFirstDoubledKind = 7;
constexpr int32_t kLastDoubledKind = 9;

// A price word too large for the doubled price stops at the largest price.
int32_t ForKind(uint32_t price, int32_t kind) {
  const int64_t factor = kind >= kFirstDoubledKind && kind <= kLastDoubledKind ? 2 : 1;
  const int64_t value = static_cast<int64_t>(price) * factor;
  return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

}  // namespace

int32_t GetWeaponPrice(int32_t weapon, int32_t kind) {
  WeaponTable* table = GetWeaponTable();
  if (table == nullptr || weapon < 0 || weapon >= kPriceWeapons) return 0;
  const WeaponRecord* record = GetWeaponRecord(table, weapon);
  if (record == nullptr || record->type == 0) return 0;
  return ForKind(GetWeaponPrice(record), kind);
}

int32_t GetStratagemPrice(int32_t stratagem, int32_t kind) {
  const StratagemTable* table = GetStratagemTable();
  if (table == nullptr || stratagem < 0 || stratagem >= kStratagemRecordCount) return 0;
  return ForKind(table->records[stratagem].word0, kind);
}

int32_t GetEquipItemPrice(int32_t item, int32_t kind) {
  const EquipItemTable* table = GetEquipItemTable();
  if (table == nullptr || item < 0 || item >= kEquipItemRecordCount) return 0;
  return ForKind(table->records[item].word0, kind);
}
