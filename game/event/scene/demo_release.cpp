// The release of a demo's resources and the demo's 2D step.
//
// Sections: helpers, the demo system, the realm-event request, the event
// scene, the tables, the 2D step.

#include "game/event/scene/demo_release.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/resource.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/event/demo/demo_correction.h"
#include "game/event/demo/demo_entry_release.h"
#include "game/event/demo/demo_cue_tables.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_fade.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_resource_registry.h"
#include "game/event/demo/demo_step_helpers.h"
#include "game/event/realm/realm_event_faces.h"
#include "game/event/realm/realm_event_files.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/realm/realm_event_record.h"
#include "game/event/scene/demo_heap.h"
#include "game/event/scene/demo_loading.h"
#include "game/event/scene/demo_system.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/message_window.h"
#include "game/ui/prim_sprt.h"

namespace {

// --------------------------------------------------------------- helpers ---

// The realm player's talk states, in which the message window shows.
bool IsRealmEventTalking(const DemoRequest* request) {
  return request != nullptr && (request->state == 7 || request->state == 8 || request->state == 10);
}

template <class T>
void FreeTo(hxgl::IMemoryAllocator* allocator, T** block) {
  if (*block != nullptr && allocator != nullptr) allocator->Free(*block);
  *block = nullptr;
}

// A table's block back to the demo heap; the heap over it forgotten.
template <class Table>
void ReturnTableBlock(Table* table) {
  table->arena.Detach();
  if (table->block != nullptr) {
    if (hxgl::IMemoryAllocator* heap = DemoHeapAllocator(gDemoHeap)) heap->Free(table->block);
  }
  table->block = nullptr;
}

template <class T, size_t N>
void ClearList(T* (&list)[N]) {
  std::fill(list, list + N, nullptr);
}

}  // namespace

// ----------------------------------------------------------- the demo system

void DemoSystem::Release() {
  ReleaseRealmEventFiles(gDemoRequest);
  FreeRealmEventRequest(gDemoRequest);
  FreeDemoEntries(gDemoEventScene);
  ReleaseDemoEventScene(gDemoEventScene);
  ReleaseDemoWorkTable(DemoSceneEventObjects());
  ReleaseDemoPropTable(DemoScenePropTable());
  ReleaseDemoActorTable(DemoSceneActorTable());
  ReleaseDemoHeap(gDemoHeap);
}

void DemoSystem::Draw2D() {
  if (IsRealmEventTalking(gDemoRequest)) {
    if (CMessageWindow* window = GetMessageWindow()) window->Draw();
  }
  if (gDemoEventScene != nullptr && gDemoEventScene->state == kDemoScenePlaying) DemoSystem::QueueDemoSubtitle();
  if (gDemoFade != nullptr) DrawDemoFade(gDemoFade);
}

// --------------------------------------------------- the realm-event request

void ReleaseRealmEventFiles(DemoRequest* request) {
  if (request == nullptr) return;
  hxgl::IMemoryAllocator* heap = request->heap.IsSetUp() ? &request->heap : nullptr;
  FreeTo(heap, &request->cameraFile);
  FreeTo(heap, &request->choiceFile);
  FreeTo(heap, &request->common.props);
  FreeTo(heap, &request->common.cast);
  request->common.propCount = 0;
  request->common.castCount = 0;
  request->common.castCapacity = 0;
  request->common.allocator = nullptr;
  bool anySlot = false;
  for (RealmEventRecord* slot : request->slots) {
    if (slot == nullptr) continue;
    ReleaseRealmEventSlot(slot);
    anySlot = true;
  }
  // The talks of the events were shown in the one message window.
  if (anySlot && GetMessageWindow() != nullptr) ReleaseMessageWindow();
  if (request->table != nullptr) ReleaseRealmEventValueRows(request->table);
  request->loaded = 0;
  GetGameModeState()->flagsA.fetch_and(~kModeDemoEntriesLoaded);
}

void ReleaseRealmEventSlot(RealmEventRecord* record) {
  if (record == nullptr) return;
  FreeTo(record->allocator, &record->props);
  FreeTo(record->allocator, &record->cast);
  record->pack.Release();
  FreeTo(record->allocator, &record->fileBuffer);
  record->propCount = 0;
  record->castCount = 0;
  record->castCapacity = 0;
  record->header = nullptr;
  record->slot = -1;
}

void FreeRealmEventRequest(DemoRequest* request) {
  if (request == nullptr) return;
  ClearRealmEventCameraAnchors(request->cameraAnchors);
  ClearEventChoices(request->choiceRecords);
  for (EventChoiceEntry*& choice : request->choices) choice = nullptr;
  // The player's record pointers lead into the slots about to go.
  request->current = nullptr;
  request->previousCast = nullptr;
  for (RealmEventRecord*& slot : request->slots) {
    DeleteOnProgramHeap(slot);
    slot = nullptr;
  }
  DeleteOnProgramHeap(request->table);
  request->table = nullptr;
  request->scenes = nullptr;
  // The faces were made from the request's heap, about to go: they are
  // let go in any case, the holder itself with the realm events.
  DropRealmEventFaces(gRealmEventFaceHolder);
  if (TestGameModeFlags(kModeRealmEventPlayer, 0)) DropRealmEventFaceHolder();
  request->heap.Detach();
  if (request->arena != nullptr && request->arenaSource != nullptr) request->arenaSource->Free(request->arena);
  request->arena = nullptr;
  request->arenaSource = nullptr;
}

// ---------------------------------------------------------- the event scene

void ReleaseDemoEventScene(DemoEventScene* scene) {
  if (scene == nullptr) return;
  // The lock destroys itself with its last reference.
  ReleaseAndClear(&scene->lock);
  scene->loadRequest = 0;
  if (scene->setUp == 0) return;
  if (scene->correction != nullptr) ReleaseDemoCueTables(&scene->correction->cues);
  // The registry's buffers come from the scene's arena: it goes first.
  FreeDemoResourceRegistry();
  scene->timedLists = nullptr;
  scene->arenaHeap.Detach();
  if (scene->arena != nullptr) {
    if (hxgl::IMemoryAllocator* heap = DemoHeapAllocator(gDemoHeap)) heap->Free(scene->arena);
  }
  scene->arena = nullptr;
  scene->allocator = nullptr;
  if (scene->correction != nullptr) scene->correction->cues.allocator = nullptr;
  scene->state = -1;
  scene->setUp = 0;
}

// ---------------------------------------------------------------- the tables

void ReleaseDemoWorkTable(DemoEventObjectList* table) {
  if (table == nullptr) return;
  ClearList(table->objects);
  ClearList(table->all);
  ClearList(table->timed);
  ClearList(table->running);
  ReturnTableBlock(table);
}

void ReleaseDemoPropTable(DemoPropTable* table) {
  if (table == nullptr) return;
  // The references lead into the entry tables that are gone too.
  ClearList(table->byCode);
  ClearList(table->list);
  ReturnTableBlock(table);
}

void ReleaseDemoActorTable(DemoActorTable* table) {
  if (table == nullptr) return;
  ClearList(table->byIndex);
  table->player = nullptr;
  ClearList(table->lists[0]);
  ClearList(table->lists[1]);
  ReturnTableBlock(table);
}

// ----------------------------------------------------------------- 2D step

void DrawDemoFade(DemoFade* fade) {
  if (fade == nullptr) return;
  CPrimSprt& black = fade->sprites[0];
  CPrimSprt& veil = fade->sprites[1];
  bool drawVeil = false;
  bool drawBlack = false;
  if (fade->timerState != 0) {
    int32_t alpha = 128;
    const int32_t target = static_cast<int32_t>(fade->timerTarget);
    // A timer without a target has nothing to measure progress by: it
    // shows the full veil rather than divide by zero.
    if (target > 0 && (fade->timerState == 1 || fade->timerState == 2)) {
      const int32_t m = std::min(static_cast<int32_t>(fade->timerCount), target);
      alpha = fade->timerState == 1 ? m * 128 / target : 128 - m * 128 / target;
    }
    SetSpriteAlpha(&veil, 1, static_cast<uint8_t>(alpha));
    drawVeil = true;
  }
  if (fade->shown != 0) {
    const uint32_t n = static_cast<uint32_t>(std::max<int32_t>(fade->frameCount, 1));
    const uint32_t f = std::min(fade->framesLeft, n);
    const uint32_t v = f * 255u / n;
    SetSpriteAlpha(&black, 1, static_cast<uint8_t>(fade->direction == kDemoFadeIn ? v : 255u - v));
    drawBlack = true;
  }
  Set2DLayerOverride(kDemoFadeLayer);
  if (drawVeil) PushDrawEntry(&veil, &veil + 1, kDemoFadeLayer);
  if (drawBlack) PushDrawEntry(&black, &black + 1, kDemoFadeLayer);
  Set2DLayerOverride(kDrawLayerAll);
}
