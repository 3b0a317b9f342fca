/*
 * Picks a weapon actor's model at set-up and clears it at reset, reaching either model form
 * through virtual calls.
 */
#include "game/actor/status/act_module_status_weapon_tmpl.h"

#include "game/actor/core/status_kind_sets.h"
#include "game/actor/status/act_module_status_drop_weapon.h"

void CActModuleStatusWeaponCommon::Setup() {
  const int32_t model = GetWeaponModelOfVariant(weaponId, modelVariant);
  // Tested first, so a main-set kind shows even model 3593 as its part 0, without the
  // substitution.
  if (IsStatusKindInMainSet(this)) {
    SetWeaponPartId(0, model);
    SetWeaponPartVariant(0, 0);
  } else if (model == kArmyWeaponModel && TestStatusFlags(this, 0, kStatusSecondEditData)) {
    SetWeaponModelId(kEditDataWeaponModel);
    costumeId = 0;
  } else {
    SetWeaponModelId(model);
  }
}

int32_t CActModuleStatusWeaponCommon::Reset() {
  ResetWeaponModel();
  weaponId = -1;
  modelVariant = -1;
  holder = nullptr;
  attribute = -1;
  costumeId = 0;
  return CActModuleStatusBase::Reset();
}
