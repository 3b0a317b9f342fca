#include "game/realm/direction/direction_install.h"

#include "game/realm/direction/strategy_direction_mgr.h"
#include "game/realm/realm_services.h"

namespace {

RealmServices g_realm;

void PresentOfficerScene(int32_t scene, int32_t officer) {
  DirectionSceneRequest request;
  request.SetOfficers(officer, -1);
  StartDirectionScene(GetStrategyDirectionMgr(), request, scene);
}

}  // namespace

void InstallDirectionOfficerScenes() {
  g_realm = GetRealmServices();
  g_realm.presentOfficerScene = &PresentOfficerScene;
  g_realm.officerSceneBusy = &IsDirectionScenePlaying;
  InstallRealmServices(&g_realm);
}
