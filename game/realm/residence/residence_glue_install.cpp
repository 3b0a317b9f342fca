#include "game/realm/residence/residence_glue_install.h"

#include "game/data/state/state_services.h"
#include "game/realm/realm_screen_glue.h"
#include "game/realm/realm_services.h"
#include "game/realm/weapon_index.h"

namespace {

RealmServices g_glue;
StateServices g_glueState;

}  // namespace

void InstallResidenceGlue() {
  g_glue = GetRealmServices();
  g_glue.officerAffinity = &GetOfficerAffinity;
  g_glue.commandCategoryOpen = &IsCommandCategoryOpen;
  g_glue.storeEventMessage = [](int32_t message, const int32_t* pairs) {
    (void)StorePresentationMessage(GetEventPresentation(), message, pairs);
  };
  g_glue.storeEventScene = [](const int32_t* words) { (void)StorePresentationScene(GetEventPresentation(), words); };
  InstallRealmServices(&g_glue);
  // The game data's weapon lookup goes in at start-up, before the shell
  // builds its state set, which keeps it: a copy installed later would
  // leave the shell editing a set no longer in place.
  g_glueState = GetStateServices();
  g_glueState.weaponIdLookup = &FindWeaponIdIfLoaded;
  InstallStateServices(&g_glueState);
}

void PrepareResidenceWeaponIndex() {
  // Only where no start-up put the lookup in.
  if (GetStateServices().weaponIdLookup != &FindWeaponIdIfLoaded) {
    g_glueState = GetStateServices();
    g_glueState.weaponIdLookup = &FindWeaponIdIfLoaded;
    InstallStateServices(&g_glueState);
  }
  CreateWeaponIndex();
  WeaponIndexBlock* index = GetWeaponIndex();
  if (index == nullptr) return;
  if (BuildWeaponIndex(index)) MarkSideWeaponTypes(index);
  // Taken even without weapon records: the command rules read the index's
  // command set as soon as the block exists.
  BuildCommandSets(index);
}

void ReleaseResidenceWeaponIndex() { DestroyWeaponIndex(); }
