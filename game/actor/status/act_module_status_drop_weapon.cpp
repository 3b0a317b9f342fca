#include "game/actor/status/act_module_status_drop_weapon.h"

#include "game/actor/core/actor_services.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/data/state/item_record.h"
#include "game/data/state/weapon_record.h"

namespace {

constexpr int32_t kWeaponModelVariants = 8;
constexpr int32_t kWeaponTypes = 125;

// Kinds 123 and 125 read the variant table's first column, 124 and 126
// its fourth.
int32_t VariantColumnOfKind(int32_t kind) { return kind == 123 || kind == 125 ? 0 : 3; }

}  // namespace

// The destructor out of line keeps the class's virtual table in this file.
CActModuleStatusDropWeapon::~CActModuleStatusDropWeapon() = default;

void CActModuleStatusDropWeapon::Setup() {
  CActModuleStatusItem::Setup();
  const int32_t weapon = GetItemWeapon(GetItemRecord(GetItemTable(), itemId));
  const WeaponRecord* record = weapon >= 0 ? GetWeaponRecord(GetWeaponTable(), weapon) : nullptr;
  const int32_t type = record != nullptr && record->type >= 0 && record->type < kWeaponTypes ? record->type : -1;
  const int32_t variant = type >= 0 ? GetActorServices().weaponTypeVariant(type, VariantColumnOfKind(kind)) : -1;
  weaponModelId = GetWeaponModelOfVariant(weapon, variant);
  // Without a loaded drop slot for the weapon the actor is parked: it stays
  // in the table, out of play and not drawn; nothing here unparks it.
  if (!FindCharaRscDropWeaponSlot(weapon)) SetFlags(kStatusInactiveSet, 0);
}

int32_t CActModuleStatusDropWeapon::Reset() {
  weaponModelId = -1;
  return CActModuleStatusItem::Reset();
}

int32_t GetWeaponModelOfVariant(int32_t weapon, int32_t variant) {
  if (weapon < 0 || weapon >= kWeaponIdCount || variant < 0 || variant >= kWeaponModelVariants) return -1;
  const ActorRscTables* tables = GetActorRscTables();
  if (tables == nullptr) return -1;
  return ReadActorRscTableValue(tables, WeaponRscRowTable, weapon * kWeaponModelVariants + variant);
}
