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
}

void PrepareResidenceWeaponIndex() {
  // The shell's start-up builds the game data's services afresh, so the
  // lookup goes in here, once the set of the running game is in place.
  if (GetStateServices().weaponIdLookup != &LookUpIndexedWeapon) {
    g_glueState = GetStateServices();
    g_glueState.weaponIdLookup = &LookUpIndexedWeapon;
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
