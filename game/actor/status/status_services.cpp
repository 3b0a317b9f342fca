#include "game/actor/status/status_services.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/status/act_module_status_drop_weapon.h"
#include "game/data/state/item_record.h"

namespace {

constexpr int32_t kDropRecordCount = kItemCount;

}  // namespace

int32_t DropRecordOfActor(CActDataBase* actor) {
  if (actor == nullptr) return -1;
  // A plain item (kind 122) keeps an item record number in the same field,
  // which names no drop record.
  const auto* status = dynamic_cast<const CActModuleStatusDropWeapon*>(actor->GetStatus());
  if (status == nullptr) return -1;
  const int32_t record = status->itemId;
  return record >= 0 && record < kDropRecordCount ? record : -1;
}

int32_t DropRecordWeapon(int32_t record) {
  // Record access and the weapon getter both answer out-of-range input
  // with none.
  return GetItemWeapon(GetItemRecord(GetItemTable(), record));
}

void InstallActorStatusServices(ActorServices* services) {
  if (services == nullptr) return;
  services->actorDropRecord = &DropRecordOfActor;
  services->dropWeaponRecordWeapon = &DropRecordWeapon;
}
