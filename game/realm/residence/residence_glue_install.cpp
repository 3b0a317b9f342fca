#include "game/realm/residence/residence_glue_install.h"

#include "game/data/state/state_services.h"
#include "game/realm/realm_screen_glue.h"
#include "game/realm/realm_services.h"
#include "game/realm/weapon_index.h"

namespace {

RealmServices g_glue;
StateServices g_state;

}  // namespace

void InstallResidenceGlue() {
  g_glue = GetRealmServices();
  g_glue.officerAffinity = &GetOfficerAffinity;
  g_glue.commandCategoryOpen = &IsCommandCategoryOpen;
  InstallRealmServices(&g_glue);
  g_state = GetStateServices();
  g_state.weaponIdLookup = &LookUpIndexedWeapon;
  InstallStateServices(&g_state);
}

void PrepareResidenceWeaponIndex() {
  CreateWeaponIndex();
  WeaponIndexBlock* index = GetWeaponIndex();
  if (index == nullptr || !BuildWeaponIndex(index)) return;
  MarkSideWeaponTypes(index);
  BuildCommandSets(index);
}

void ReleaseResidenceWeaponIndex() { DestroyWeaponIndex(); }
