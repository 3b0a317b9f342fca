/*
 * Lets direction scenes and talks answer for the layers below. Each service set in place is
 * copied, some of its function members are replaced by the small adapters here, and the copy is
 * installed over it. Members not replaced keep the answers they had when the copy was taken. The
 * scene adapters look the manager up at each call, so they follow whichever one is current then.
 */
#include "game/realm/direction/direction_install.h"

#include "engine/core/memory/program_heap.h"
#include "game/event/realm/realm_event_services.h"
#include "game/realm/direction/strategy_direction_mgr.h"
#include "game/realm/direction/talk_message.h"
#include "game/realm/realm_services.h"
#include "game/ui/message_window.h"

namespace {

// Kept in static storage because the installers receive the address of these sets.
RealmServices g_realm;
RealmEventServices g_realmEvent;

void PresentOfficerScene(int32_t scene, int32_t officer) {
  DirectionSceneRequest request{};
  ResetDirectionSceneRequest(&request);
  request.firstOfficer = officer;
  StartDirectionScene(GetStrategyDirectionMgr(), request, scene);
}

void StartSceneOnCurrentManager(const DirectionSceneRequest& request, int32_t scene) {
  StartDirectionScene(GetStrategyDirectionMgr(), request, scene);
}

CCtrlWindow* CreateResultDirectionManager() { return NewOnProgramHeap<CStrategyDirectionMgr>(); }

void ReleaseResultDirectionManager(CCtrlWindow* manager) {
  // The downcast is unchecked, so the window must be one that CreateResultDirectionManager made.
  DeleteOnProgramHeap(static_cast<CStrategyDirectionMgr*>(manager));
}

void ShowDirectionResources(int32_t first, int32_t second, int32_t third) {
  ResetResourceDisplay();
  ShowResourceChange(first, second, third);
}

bool PrepareEventTalk(int32_t character, int32_t message, int32_t talkKind) {
  return PrepareTalkMessage(GetMessageWindow(), character, message, talkKind);
}

}  // namespace

void InstallStrategyDirection() {
  g_realm = GetRealmServices();
  g_realm.presentOfficerScene = &PresentOfficerScene;
  g_realm.officerSceneBusy = &IsDirectionScenePlaying;
  g_realm.createDirectionManager = &CreateResultDirectionManager;
  g_realm.releaseDirectionManager = &ReleaseResultDirectionManager;
  g_realm.startDirectionScene = &StartSceneOnCurrentManager;
  g_realm.showDirectionResources = &ShowDirectionResources;
  InstallRealmServices(&g_realm);
  g_realmEvent = GetRealmEventServices();
  g_realmEvent.prepareTalkMessage = &PrepareEventTalk;
  InstallRealmEventServices(&g_realmEvent);
}
