// The demo loading sequence.
//
// Sections: helpers, the load entry, the event scene, one entry, resource
// requests.

#include "game/event/scene/demo_loading.h"

#include <cstdint>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/resource.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_requests.h"
#include "game/app/edit_table_access.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/script/battle_tables.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/character_record.h"
#include "game/data/state/content_availability.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/event/demo/demo_actor_queries.h"
#include "game/event/demo/demo_correction.h"
#include "game/event/demo/demo_cue_tables.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_event_table.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_resource_registry.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_scene_file.h"
#include "game/event/demo/demo_step_helpers.h"
#include "game/event/realm/realm_event_loader.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/scene/demo_heap.h"
#include "game/event/scene/demo_release.h"
#include "game/render/frame/render_frame_services.h"
#include "game/ui/subtitle.h"
#include "pf/os/sync.h"
#include "sound/managers/voice_manager.h"

DemoObjectTrack* DemoCharacterObjects[kDemoCharacterObjectCodes] = {};
int32_t DemoCharacterObjectCount = 0;

namespace {

// --------------------------------------------------------------- helpers ---

constexpr int32_t kSubtitleSourceScenes = 1;
// Character rows whose resources a demo may ask for.
constexpr int32_t kLastCharacterRow = kDemoCharacterRowCount - 1;

// Model kinds (the row's type code) without resources of their own.
bool IsSharedModelKind(int32_t kind) { return (kind >= 198 && kind <= 204) || (kind >= 208 && kind <= 217); }

template <class T>
void FreeTo(hxgl::IMemoryAllocator* allocator, T** block) {
  if (*block != nullptr && allocator != nullptr) allocator->Free(*block);
  *block = nullptr;
}

// Set directly, as the entries' release clears it directly.
void RaiseDemoLoadedFlag() { GetGameModeState()->flagsA.fetch_or(kModeDemoEntriesLoaded); }

// The light handle arrays of entry slot `slot` given back.
void FreeLightHandles(DemoEventScene* scene, int32_t slot) {
  FreeTo(scene->allocator, &scene->pointLightHandles[slot]);
  FreeTo(scene->allocator, &scene->spotLightHandles[slot]);
}

// A new array of entry-count entries; one the scene still holds is given
// back first, so a reload or restart never strands tables or locks.
bool TakeEntryArray(DemoEventScene* scene) {
  ReleaseDemoSceneEntries(scene);
  if (scene->allocator == nullptr || scene->entryCount <= 0 || scene->entryCount > kDemoSceneEntries) return false;
  const uint32_t count = static_cast<uint32_t>(scene->entryCount);
  void* block = scene->allocator->AllocAligned(count * static_cast<uint32_t>(sizeof(DemoSceneEntry)), 16, kDemoAllocTag);
  if (block == nullptr) return false;
  auto* entries = static_cast<DemoSceneEntry*>(block);
  for (uint32_t i = 0; i < count; ++i) new (&entries[i]) DemoSceneEntry();
  scene->entries = entries;
  return true;
}

// One light handle word per light of the entry's lighting record.
uint16_t* TakeHandles(hxgl::IMemoryAllocator* allocator, uint32_t lights) {
  if (allocator == nullptr || lights == 0) return nullptr;
  return static_cast<uint16_t*>(allocator->AllocAligned(lights * sizeof(uint16_t), 16, kDemoAllocTag));
}

// Reads entry `slot` of the scene for `demoId`: the scene and light files,
// the light handle arrays, the subtitle table. A missing scene file leaves
// the entry as InitDemoSceneEntry made it.
void LoadEntry(DemoEventScene* scene, int32_t slot, int32_t demoId) {
  DemoSceneEntry* entry = scene->entries != nullptr ? &scene->entries[slot] : nullptr;
  if (entry != nullptr) InitDemoSceneEntry(scene->allocator, entry);
  FreeLightHandles(scene, slot);
  if (entry != nullptr && LoadDemoSceneFile(entry, demoId) && entry->lighting != nullptr &&
      entry->lightingCount != 0) {
    scene->pointLightHandles[slot] = TakeHandles(scene->allocator, entry->lighting[0].pointLightCount);
    scene->spotLightHandles[slot] = TakeHandles(scene->allocator, entry->lighting[0].spotLightCount);
  }
  if (CSubtitle* subtitle = scene->subtitles[slot]) {
    subtitle->BindAllocator(scene->allocator);
    // Only the first 19 demos have subtitles; the others load none.
    subtitle->LoadTable(kSubtitleSourceScenes, demoId);
  }
}

// A slot the scene's entry count and its five slots both hold.
bool IsLoadableSlot(const DemoEventScene* scene, int32_t slot) {
  return slot >= 0 && slot < scene->entryCount && slot < kDemoSceneEntries;
}

// What a load of entry 0 leaves: state 1 with the start delay, the frame
// held, the message owner kept.
void MarkEntryLoaded(DemoEventScene* scene) {
  scene->state = 1;
  scene->startDelay = kDemoStartDelay;
  RaiseDemoLoadedFlag();
  scene->keepOwner = 1;
}

// ---------------------------------------------------- the timed lists ---

// The block registered with the registry: the count of every list, then
// the items of every list back to back.
struct TimedListBuilder {
  uint32_t lists = 0;
  uint32_t items = 0;
  uint32_t* counts = nullptr;
  DemoTimedItem* next = nullptr;
};

// The registry's slots that point into the block are emptied, then the
// block goes back to the scene's allocator.
void DropTimedLists(DemoEventScene* scene, DemoResourceRegistry* registry) {
  if (scene->timedLists == nullptr) return;
  if (registry != nullptr) {
    const auto* begin = static_cast<const uint8_t*>(scene->timedLists);
    const uint32_t size = scene->allocator != nullptr ? scene->allocator->GetBlockSize(scene->timedLists) : 0;
    auto inside = [&](const void* p) {
      const auto* b = static_cast<const uint8_t*>(p);
      return p != nullptr && b >= begin && b < begin + size;
    };
    pf::os::CScopedLock hold(registry->lock);
    for (uint32_t i = 0; i < kDemoListASlots; ++i) {
      if (inside(registry->timedA[i]) || inside(registry->timedCountA[i])) {
        registry->timedA[i] = nullptr;
        registry->timedCountA[i] = nullptr;
      }
    }
    for (uint32_t i = 0; i < kDemoListBSlots; ++i) {
      if (inside(registry->timedB[i]) || inside(registry->timedCountB[i])) {
        registry->timedB[i] = nullptr;
        registry->timedCountB[i] = nullptr;
      }
    }
  }
  FreeTo(scene->allocator, &scene->timedLists);
}

template <class Key>
void CountList(TimedListBuilder* b, uint32_t keys) {
  ++b->lists;
  b->items += keys;
}

// Copies one key list into items (time = key start) and registers it.
template <class Key, class IdOf>
void AddList(TimedListBuilder* b, DemoResourceRegistry* registry, bool listA, const Key* keys, uint32_t keyCount,
             IdOf idOf) {
  DemoTimedItem* items = b->next;
  for (uint32_t k = 0; k < keyCount; ++k) {
    items[k] = DemoTimedItem{};
    items[k].time = keys[k].start;
    items[k].id = idOf(keys[k]);
  }
  b->next += keyCount;
  uint32_t* count = b->counts++;
  *count = keyCount;
  if (listA) {
    AddDemoTimedListA(registry, items, count);
  } else {
    AddDemoTimedListB(registry, items, count);
  }
}

bool IsRequestedActor(const DemoActorTrack& actor) {
  return actor.head.characterRow >= 0 && actor.head.characterRow <= kLastCharacterRow;
}

// Registers the entry's key lists as timed lists: list A the camera
// motions, the actors with a character and the objects not attached to an
// actor; list B the actor resources.
void RegisterTimedLists(DemoEventScene* scene, DemoSceneEntry* e, DemoResourceRegistry* registry) {
  DropTimedLists(scene, registry);
  if (registry == nullptr || scene->allocator == nullptr) return;
  TimedListBuilder b;
  for (uint32_t i = 0; e->cameraMotions != nullptr && i < e->cameraMotionCount; ++i) {
    CountList<DemoCameraMotionKey>(&b, e->cameraMotions[i].keyCount);
  }
  for (uint32_t i = 0; e->actors != nullptr && i < e->actorCount; ++i) {
    if (IsRequestedActor(e->actors[i]) && e->actors[i].keyHeads != nullptr) {
      CountList<DemoActorKeyHead>(&b, e->actors[i].keyCount);
    }
  }
  DemoObjectTrack* objectTables[2] = {e->objects, e->secondObjects};
  const uint32_t objectCounts[2] = {e->objectCount, e->secondObjectCount};
  for (int32_t t = 0; t < 2; ++t) {
    for (uint32_t i = 0; objectTables[t] != nullptr && i < objectCounts[t]; ++i) {
      const DemoObjectTrack& o = objectTables[t][i];
      if (o.attached == 0 && o.keyHeads != nullptr) CountList<DemoObjectKeyHead>(&b, o.keyCount);
    }
  }
  for (uint32_t i = 0; e->actorResources != nullptr && i < e->actorResourceCount; ++i) {
    CountList<DemoActorResourceKey>(&b, e->actorResources[i].keyCount);
  }
  if (b.lists == 0) return;

  const uint32_t countBytes = (b.lists * static_cast<uint32_t>(sizeof(uint32_t)) + 15u) & ~15u;
  const uint64_t bytes = countBytes + static_cast<uint64_t>(b.items) * sizeof(DemoTimedItem);
  if (bytes > 0xFFFFFFFFu) return;
  void* block = scene->allocator->AllocAligned(static_cast<uint32_t>(bytes), 16, kDemoAllocTag);
  if (block == nullptr) return;
  scene->timedLists = block;
  b.counts = static_cast<uint32_t*>(block);
  b.next = reinterpret_cast<DemoTimedItem*>(static_cast<uint8_t*>(block) + countBytes);

  auto motionOf = [](const auto& key) { return key.motionId; };
  for (uint32_t i = 0; e->cameraMotions != nullptr && i < e->cameraMotionCount; ++i) {
    AddList(&b, registry, true, e->cameraMotions[i].keys, e->cameraMotions[i].keyCount, motionOf);
  }
  for (uint32_t i = 0; e->actors != nullptr && i < e->actorCount; ++i) {
    const DemoActorTrack& a = e->actors[i];
    if (IsRequestedActor(a) && a.keyHeads != nullptr) AddList(&b, registry, true, a.keyHeads, a.keyCount, motionOf);
  }
  for (int32_t t = 0; t < 2; ++t) {
    for (uint32_t i = 0; objectTables[t] != nullptr && i < objectCounts[t]; ++i) {
      const DemoObjectTrack& o = objectTables[t][i];
      if (o.attached == 0 && o.keyHeads != nullptr) AddList(&b, registry, true, o.keyHeads, o.keyCount, motionOf);
    }
  }
  for (uint32_t i = 0; e->actorResources != nullptr && i < e->actorResourceCount; ++i) {
    const DemoActorResourceTrack& r = e->actorResources[i];
    // The resource number is the list-B id (group x 211 + number); the
    // second id of a timed item stays unused.
    AddList(&b, registry, false, r.keys, r.keyCount,
            [](const DemoActorResourceKey& key) { return key.resourceNumber; });
  }
}

// The second object table's records by character code, the first of each.
void ListCharacterObjects(DemoSceneEntry* e) {
  for (uint32_t i = 0; e->secondObjects != nullptr && i < e->secondObjectCount; ++i) {
    DemoObjectTrack* o = &e->secondObjects[i];
    if (o->characterCode < 0 || o->characterCode >= kDemoCharacterObjectCodes) continue;
    bool listed = false;
    for (int32_t k = 0; k < DemoCharacterObjectCount; ++k) {
      listed = listed || DemoCharacterObjects[k]->characterCode == o->characterCode;
    }
    if (!listed && DemoCharacterObjectCount < kDemoCharacterObjectCodes) {
      DemoCharacterObjects[DemoCharacterObjectCount++] = o;
    }
  }
}

// ------------------------------------------------------------ voices ---

// The model index and pitch class whose voices officer `officer` speaks;
// false for no officer or no model. An edit officer's lines play with the
// voice he was given in the editor, as his lines in battle do: his voice
// parameter goes to `playParameter`, which other officers leave as it is.
bool OfficerVoice(int32_t officer, int32_t* model, int32_t* pitch, float* playParameter) {
  *pitch = 0;
  if (officer >= kFirstCreatedOfficer && officer <= kLastCreatedOfficer) {
    const EditOfficerRecord* record = GetEditOfficerRecord(GetEditDataBlock(), officer - kFirstCreatedOfficer);
    if (record == nullptr) return false;
    *model = record->appearance.model;
    *pitch = GetEditOfficerBuildClass(officer);
    *playParameter = GetEditOfficerVoiceValue(officer - kFirstCreatedOfficer, false);
    return true;
  }
  *model = ResolveDlcModelIndex(GetCharacterRecord(GetCharacterTable(), GetRootOfficerCharacter(officer)));
  return *model >= 0;
}

void LoadEntryVoices(DemoSceneEntry* e) {
  CVoiceManager* voices = GetVoiceManager();
  for (uint32_t i = 0; e->voices != nullptr && i < e->voiceCount; ++i) {
    DemoVoiceTrack& v = e->voices[i];
    const int32_t officer = GetDemoCastOfficer(v.slot);
    if (officer < 0 || officer > kLastOfficerId) continue;
    int32_t model = -1;
    int32_t pitch = 0;
    if (!OfficerVoice(officer, &model, &pitch, &v.playParameter)) continue;
    const int32_t bank =
        v.voiceNumber >= 0 && v.voiceNumber < kDemoVoiceNumbers ? GetDemoVoiceBank(model, v.voiceNumber) : -1;
    if (voices != nullptr && bank >= 0) voices->LoadVoice(v.voiceChannel, bank, pitch);
  }
}

}  // namespace

// -------------------------------------------------------------- the load entry

bool LoadDemoScenes() {
  // Whatever an earlier demo still holds lives in the demo heap, which is
  // about to be rebuilt: it is given back while that is still safe.
  if (gDemoHeap != nullptr && gDemoHeap->block != nullptr) DemoSystem::Release();
  InitDemoHeap(gDemoHeap);
  InitDemoArena(DemoSceneActorTable());
  if (TestGameModeFlags(kModeRealmEventPlayer, 0)) {
    // The realm stage's switches: its three stage object tables, nothing
    // pending.
    LoadRealmStageObjectGroups(&GetBattleTables().stageObjects);
    if (gDemoRequest == nullptr) return false;
    SetUpRealmEventRequest(gDemoRequest, DemoHeapAllocator(gDemoHeap));
    return LoadRealmEventData(gDemoRequest);
  }
  InitDemoArena(DemoScenePropTable());
  InitDemoArena(DemoSceneEventObjects());
  if (TestGameModeFlags(kModeNoDemo, 0)) return true;
  // The request's influence word carries the demo id of a demo battle.
  const int32_t demoId = GetBattleRequest()->influenceIndex;
  DemoEventScene* scene = gDemoEventScene;
  if (scene == nullptr) return false;
  SetUpDemoEventScene(scene);
  LoadDemoSceneEntries(scene, demoId);
  return scene->state != kDemoSceneStateNone;
}

// ------------------------------------------------------------- the event scene

void SetUpDemoEventScene(DemoEventScene* scene) {
  if (scene == nullptr) return;
  // Anything still pointing into the old arena belonged to a demo heap
  // that is gone: forgotten, not freed.
  scene->entries = nullptr;
  scene->timedLists = nullptr;
  for (int32_t i = 0; i < kDemoSceneEntries; ++i) {
    scene->pointLightHandles[i] = nullptr;
    scene->spotLightHandles[i] = nullptr;
  }
  scene->arenaHeap.Detach();
  scene->arena = nullptr;
  scene->allocator = nullptr;
  const uint32_t bytes = TestGameModeFlags(kModeEventScene | kModeEventSceneB, 0) ? kDemoSceneArenaBytes : kDemoSceneIdleArenaBytes;
  if (hxgl::IMemoryAllocator* heap = DemoHeapAllocator(gDemoHeap)) {
    void* arena = heap->AllocAligned(bytes, 16, kDemoAllocTag);
    if (arena != nullptr && scene->arenaHeap.InitOver(arena, bytes)) {
      scene->arena = arena;
      scene->allocator = &scene->arenaHeap;
    } else if (arena != nullptr) {
      heap->Free(arena);
    }
  }

  if (scene->correction == nullptr) scene->correction = &scene->loadedCorrection;
  scene->correction->cues = DemoCueTables{};
  scene->correction->cues.allocator = scene->allocator;
  scene->loadedEventTable = DemoEventTable{};
  scene->eventTable = &scene->loadedEventTable;
  PrepareDemoResourceRegistry(CreateDemoResourceRegistry(scene->allocator), scene->allocator);

  for (int32_t i = 0; i < kDemoSceneEntries; ++i) {
    if (scene->subtitles[i] != nullptr) scene->subtitles[i]->BindAllocator(scene->allocator);
    scene->entryDemoIds[i] = -1;
  }
  scene->pendingDemoId = -1;
  for (int32_t& officer : scene->castOfficers) officer = -1;
  for (int32_t v = 0; v < 2; ++v) {
    scene->savedViewPositions[v] = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    scene->savedViewDirections[v] = 0.0f;
  }
  scene->playPosition = 0.0f;
  scene->startDelay = 0.0f;
  scene->endCountdown = 0;
  EnsureLock(&scene->lock);
  DemoReloadPhase = -1;
  scene->setUp = 1;
  scene->keepOwner = 0;
  scene->replayEnded = 0;
  scene->skipOff = 1;
  scene->lightRecordIndex = 0;
}

void LoadDemoSceneEntries(DemoEventScene* scene, int32_t demoId) {
  if (scene == nullptr) return;
  scene->entryCount = 0;
  scene->currentEntry = -1;
  if (!TestGameModeFlags(kModeEventScene | kModeEventSceneB, 0)) {
    scene->state = kDemoSceneStateNone;
    return;
  }
  scene->loadedEventTable = DemoEventTable{};
  scene->eventTable = &scene->loadedEventTable;
  if (scene->correction == nullptr || !LoadDemoEventTable(&scene->loadedEventTable) ||
      !LoadDemoCueTables(&scene->correction->cues)) {
    scene->state = kDemoSceneStateNone;
    return;
  }
  scene->entryCount = 1;
  DemoReloadPhase = 0;
  if (!IsPerDemoId(demoId)) {
    scene->state = 0;
    return;
  }
  scene->currentEntry = 0;
  scene->loadIndex = 0;
  const BattleRequest* request = GetBattleRequest();
  for (int32_t s = 0; s < kDemoCastSlots; ++s) scene->castOfficers[s] = request->entryOfficers[s];

  TakeEntryArray(scene);
  scene->entryDemoIds[0] = demoId;
  LoadEntry(scene, 0, demoId);
  MarkEntryLoaded(scene);
  RequestDemoSceneResources(scene);
}

void ReloadDemoSceneEntry(DemoEventScene* scene) {
  if (scene == nullptr) return;
  if (DemoReloadPhase != 1) {
    ReleaseDemoSceneEntries(scene);
    return;
  }
  TakeEntryArray(scene);
  const int32_t slot = scene->loadIndex;
  if (IsLoadableSlot(scene, slot) && IsPerDemoId(scene->entryDemoIds[slot])) {
    LoadEntry(scene, slot, scene->entryDemoIds[slot]);
  }
  RaiseDemoLoadedFlag();
  RequestDemoSceneResources(scene);
}

void ReloadDemoSceneJob() { ReloadDemoSceneEntry(gDemoEventScene); }

void RestartDemoScene(DemoEventScene* scene) {
  if (scene == nullptr) return;
  if (scene->keepOwner != 0) {
    HoldSoundsForDemo();
    return;
  }
  if (scene->entryCount == 0 || !IsPerDemoId(scene->entryDemoIds[0])) return;
  SetDemoSceneLoadRequest(scene, 0);
  scene->loadIndex = 0;
  scene->currentEntry = 0;
  TakeEntryArray(scene);
  LoadEntry(scene, 0, scene->entryDemoIds[0]);
  MarkEntryLoaded(scene);
  HoldSoundsForDemo();
  RequestDemoSceneResources(scene);
}

void ReleaseDemoSceneEntries(DemoEventScene* scene) {
  if (scene == nullptr) return;
  for (int32_t i = 0; i < kDemoSceneEntries; ++i) {
    if (scene->subtitles[i] != nullptr) scene->subtitles[i]->ReleaseTable();
    FreeLightHandles(scene, i);
  }
  if (scene->entries == nullptr) return;
  DropTimedLists(scene, gDemoResourceRegistry);
  const int32_t count = scene->entryCount < kDemoSceneEntries ? scene->entryCount : kDemoSceneEntries;
  for (int32_t i = 0; i < count; ++i) {
    FreeDemoSceneTables(&scene->entries[i]);
    ReleaseDemoSceneEntryLock(&scene->entries[i]);
    scene->entries[i].~DemoSceneEntry();
  }
  FreeTo(scene->allocator, &scene->entries);
}

// ----------------------------------------------------------------- one entry

void InitDemoSceneEntry(hxgl::IMemoryAllocator* allocator, DemoSceneEntry* entry) {
  if (entry == nullptr) return;
  ResetDemoSceneEntry(entry, allocator, GetRenderFrameServices().resolutionScale());
  CreateDemoSceneEntryLock(entry);
  for (DemoObjectTrack*& object : DemoCharacterObjects) object = nullptr;
  DemoCharacterObjectCount = 0;
  DemoResourcesRequested.store(-1);
}

// ---------------------------------------------------------- resource requests

void RequestDemoSceneResources(DemoEventScene* scene) {
  if (scene == nullptr || (scene->state != 0 && scene->state != 1)) return;
  const int32_t slot = scene->loadIndex;
  if (!IsLoadableSlot(scene, slot)) return;
  DemoSceneEntry* entry = scene->entries != nullptr ? &scene->entries[slot] : nullptr;
  RequestDemoEntryResources(scene->entryDemoIds[slot], entry);
  scene->skipOff = 0;
  scene->loadIndex = -1;
  scene->state = kDemoScenePreparing;
}

void RequestDemoEntryResources(int32_t demoId, DemoSceneEntry* entry) {
  DemoRequestedDemoId = demoId;
  DemoResourcesWanted.store(1);
  if (DemoResourcesRequested.load() != 0) return;

  CharaRscLoader* loader = GetCharaRscLoader();
  DemoResourcesRequested.store(1);
  if (loader != nullptr) {
    if (loader->mode == 0) loader->pendingMode = 1;
    if (loader->mode == 4) loader->pendingMode = 5;
  }
  if (entry == nullptr) return;

  for (uint32_t i = 0; entry->actors != nullptr && i < entry->actorCount; ++i) {
    const DemoActorHead& head = entry->actors[i].head;
    if (!IsRequestedActor(entry->actors[i])) continue;
    const CharacterRecord* character = GetCharacterRecord(GetCharacterTable(), head.characterRow);
    if (character != nullptr && IsSharedModelKind(character->typeCode)) continue;
    // Demo 22 lets go of the officers' resources when it ends.
    const bool keep = !(demoId == kDemoWithoutKeptCast && head.characterRow <= kLastCreatedOfficer);
    RequestCharaRsc(0, head.characterRow, loader, head.costume, false, -1);
    MarkCharaRscDemand(head.costume, head.characterRow, loader, true, keep);
  }

  if (DemoResourceRegistry* registry = gDemoResourceRegistry) {
    {
      pf::os::CScopedLock hold(registry->lock);
      registry->endTime = entry->length;
    }
    if (gDemoEventScene != nullptr) RegisterTimedLists(gDemoEventScene, entry, registry);
  }
  ListCharacterObjects(entry);
  LoadEntryVoices(entry);
}

int32_t GetDemoVoiceBank(int32_t model, int32_t voice) {
  if (model < 0) return -1;
  if (model < 100) return 25 * model + voice + 13832;
  if (model <= 107) return 25 * model + voice + 13407;
  if (model >= 149 && model <= 188) return 25 * model + voice + 18462;
  if (model >= 189 && model <= 228) return 25 * model + voice + 24837;
  return -1;
}
