#include "game/event/scene/demo_objects.h"

#include <cstdint>

#include "engine/core/engine_core_services.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/event/demo/demo_entry_host.h"
#include "game/event/demo/demo_entry_release.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_fade.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_resource_registry.h"
#include "game/event/demo/demo_step_helpers.h"
#include "game/event/realm/realm_event_faces.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/scene/demo_heap.h"
#include "game/event/scene/demo_queries.h"
#include "game/event/scene/demo_release.h"
#include "game/ui/subtitle.h"

namespace {

// The event scene and its subtitle windows live in one block.
struct DemoSceneBlock {
  DemoEventScene scene;
  CSubtitle subtitles[kDemoSceneEntries];
};

DemoActorTable* g_actorTable = nullptr;
DemoPropTable* g_propTable = nullptr;
DemoEventObjectList* g_eventObjects = nullptr;
DemoSceneBlock* g_sceneBlock = nullptr;

template <typename T>
void Make(T*& object) {
  if (object == nullptr) object = NewOnProgramHeap<T>();
}

template <typename T>
void Destroy(T*& object) {
  DeleteOnProgramHeap(object);
  object = nullptr;
}

void ReleaseRealmActors() { ReleaseDemoActors(g_actorTable, GetDemoEntryHost()); }

void ReleaseRealmActor(int32_t listKind, int32_t actorIndex) {
  ReleaseDemoActor(g_actorTable, listKind, actorIndex, GetDemoEntryHost());
}

}  // namespace

void CreateDemoObjects() {
  Make(gDemoHeap);
  Make(g_actorTable);
  Make(g_propTable);
  Make(g_eventObjects);
  (void)CreateDemoFade();
  if (gDemoRequest == nullptr) {
    gDemoRequest = NewOnProgramHeap<DemoRequest>();
    if (gDemoRequest != nullptr) {
      gDemoRequest->ops.releaseDemoActors = &ReleaseRealmActors;
      gDemoRequest->ops.releaseDemoActor = &ReleaseRealmActor;
      gDemoRequest->ops.loadFaces = [](DemoRequest*) { LoadRealmEventFacesAndMark(gRealmEventFaceHolder); };
    }
  }
  if (g_sceneBlock == nullptr) {
    g_sceneBlock = NewOnProgramHeap<DemoSceneBlock>();
    if (g_sceneBlock != nullptr) {
      DemoEventScene& scene = g_sceneBlock->scene;
      for (int32_t i = 0; i < kDemoSceneEntries; ++i) scene.subtitles[i] = &g_sceneBlock->subtitles[i];
      scene.correction = &scene.loadedCorrection;
      // A scene that never switched the frame rate goes back to the
      // setting's.
      scene.savedTickDivisor = DemoFrameTicksAfter(GetEngineCoreServices().vsyncSetting());
      gDemoEventScene = &scene;
    }
  }
  // The tables are reached through the scene; a table made after the scene
  // (its block was short before) joins it here.
  if (gDemoEventScene != nullptr) {
    gDemoEventScene->actorTable = g_actorTable;
    gDemoEventScene->propTable = g_propTable;
    gDemoEventScene->eventObjects = g_eventObjects;
  }
}

void ReleaseDemoObjects() {
  // Destroying the objects while the demo still holds its heap and buffers
  // would lose them for good: the demo's release goes first (it does
  // nothing when the scene's own release already ran).
  DemoSystem::Release();
  if (g_sceneBlock != nullptr && gDemoEventScene == &g_sceneBlock->scene) gDemoEventScene = nullptr;
  Destroy(g_sceneBlock);
  Destroy(gDemoRequest);
  if (gDemoFade != nullptr) gDemoFade->Reset();
  DestroyDemoFade();
  Destroy(g_eventObjects);
  Destroy(g_propTable);
  Destroy(g_actorTable);
  Destroy(gDemoHeap);
}

void ResetDemoRegistryAndLoader() {
  DemoResourceRegistry* registry = gDemoResourceRegistry;
  if (registry != nullptr && registry->loaded != 0) ClearDemoResourceRegistry(registry);
  if (CharaRscLoader* loader = GetCharaRscLoader()) ClearCharaRscSlotFlags(loader, true);
}

void ResetDemoForSceneLoad() {
  if (IsDemoSceneRunning(gDemoEventScene)) ResetDemoRegistryAndLoader();
  if (TestGameModeFlags(kModeRealmEventPlayer, 0) && IsRealmEventActive()) ReleaseRealmEventLight(gDemoRequest);
  ReleaseDemoActors(g_actorTable, GetDemoEntryHost());
}
