/*
 * Manages the tables of one loaded demo and answers questions about them for the current scene. An
 * entry is reset with an allocator, filled by the scene file reader, searched while the scene
 * plays and then emptied. The free must run before the next reset, since a reset drops the table
 * pointers without returning their blocks. The load request flag is reached through the entry's
 * lock, or the global one when the entry has none. The global getters start from the one event
 * scene pointer and answer null, -1 or 0 without it.
 */
#include "game/event/demo/demo_scene_entry.h"

#include <atomic>
#include <cstdint>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/resource.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "game/actor/core/actor_factory.h"
#include "game/event/demo/demo_entry_host.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_lighting_track.h"
#include "game/event/demo/demo_object_tables.h"

DemoEventScene* gDemoEventScene = nullptr;
int32_t DemoRequestedDemoId = -1;
uint8_t DemoGalleryReplay = 0;
int32_t DemoReloadPhase = -1;
std::atomic<int32_t> DemoResourcesRequested{0};
std::atomic<uint8_t> DemoResourcesWanted{0};

namespace {

hxgl::S_MATRIX44 Identity() {
  hxgl::S_MATRIX44 m{};
  for (int32_t i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

template <class T>
void FreeBlock(hxgl::IMemoryAllocator* allocator, T** block) {
  // The pointer is cleared on both paths, so a repeated call finds null and frees nothing.
  if (*block != nullptr && allocator != nullptr) allocator->Free(*block);
  *block = nullptr;
}

// Takes the track's actor index on its first use.
int32_t AssignActorIndex(DemoActorTrack* track) { return BindDemoActorIndex(&track->head, GetDemoEntryHost()); }

// The member pointer picks the field to compare, so both public finders share this loop. The
// lowest matching track wins when two carry the same key. The search is not read-only: the match
// is given its actor index if it has none yet.
int32_t FindByKey(DemoSceneEntry* entry, int32_t key, int32_t DemoActorTrack::*field) {
  if (entry == nullptr || entry->actors == nullptr) return -1;
  for (uint32_t i = 0; i < entry->actorCount; ++i) {
    DemoActorTrack* track = &entry->actors[i];
    if (track->*field == key) return AssignActorIndex(track);
  }
  return -1;
}

}  // namespace

// ------------------------------------------------- set-up and release ---

void ResetDemoSceneEntry(DemoSceneEntry* entry, hxgl::IMemoryAllocator* allocator, float renderScale) {
  if (entry == nullptr) return;
  // The assignment below overwrites the whole entry, so the lock pointer is carried across it;
  // otherwise the entry's reference to the lock would be lost.
  hxgl::CDX9CriticalSection* lock = entry->lock;
  *entry = DemoSceneEntry{};
  entry->allocator = allocator;
  // Both matrices stay identity until the scene header is read and writes the demo's own
  // placement.
  entry->placement = Identity();
  entry->secondMatrix = Identity();
  entry->curves.allocator = allocator;
  entry->motionValueB = 80000.0f * renderScale;
  entry->lock = lock;
}

bool CreateDemoSceneEntryLock(DemoSceneEntry* entry) {
  if (entry == nullptr) return false;
  return EnsureLock(&entry->lock);
}

void ReleaseDemoSceneEntryLock(DemoSceneEntry* entry) {
  if (entry == nullptr) return;
  {
    // The inner block ends the scope before the reference is dropped, so the lock is never left
    // through a pointer that has already been released.
    LockOrGlobalScope scope(entry->lock);
    entry->loadRequest = 0;
  }
  ReleaseAndClear(&entry->lock);
}

void FreeDemoSceneTables(DemoSceneEntry* entry) {
  if (entry == nullptr) return;
  hxgl::IMemoryAllocator* a = entry->allocator;
  // Each table is emptied from the inside out: the key arrays are reachable only through the track
  // records, so they go back before the table does. The counts bound these loops and are therefore
  // zeroed only at the end.
  if (entry->viewPlacements != nullptr) {
    for (uint32_t i = 0; i < entry->viewPlacementCount; ++i) FreeBlock(a, &entry->viewPlacements[i].keys);
  }
  FreeBlock(a, &entry->viewPlacements);
  if (entry->cameraMotions != nullptr) {
    for (uint32_t i = 0; i < entry->cameraMotionCount; ++i) FreeBlock(a, &entry->cameraMotions[i].keys);
  }
  FreeBlock(a, &entry->cameraMotions);
  if (entry->actors != nullptr) {
    for (uint32_t i = 0; i < entry->actorCount; ++i) {
      FreeBlock(a, &entry->actors[i].keys);
      FreeBlock(a, &entry->actors[i].keyHeads);
    }
  }
  FreeBlock(a, &entry->actors);
  if (entry->actorResources != nullptr) {
    for (uint32_t i = 0; i < entry->actorResourceCount; ++i) FreeBlock(a, &entry->actorResources[i].keys);
  }
  FreeBlock(a, &entry->actorResources);
  // Both object tables hold the same record type, so one loop serves them. The addresses of the
  // entry's pointers are kept, not copies, so that freeing also clears the entry's own fields.
  DemoObjectTrack** objectTables[2] = {&entry->objects, &entry->secondObjects};
  const uint32_t objectCounts[2] = {entry->objectCount, entry->secondObjectCount};
  for (int32_t t = 0; t < 2; ++t) {
    if (*objectTables[t] != nullptr) {
      for (uint32_t i = 0; i < objectCounts[t]; ++i) {
        FreeBlock(a, &(*objectTables[t])[i].keys);
        FreeBlock(a, &(*objectTables[t])[i].keyHeads);
      }
    }
    FreeBlock(a, objectTables[t]);
  }
  if (entry->effects != nullptr) {
    for (uint32_t i = 0; i < entry->effectCount; ++i) FreeBlock(a, &entry->effects[i].keys);
  }
  FreeBlock(a, &entry->effects);
  if (entry->lighting != nullptr) {
    for (uint32_t i = 0; i < entry->lightingCount; ++i) {
      // The record's buffers belong to the record's allocator.
      if (entry->lighting[i].allocator == nullptr) entry->lighting[i].allocator = a;
      ReleaseDemoLightingBuffers(&entry->lighting[i]);
    }
  }
  FreeBlock(a, &entry->lighting);
  if (entry->cameras != nullptr) {
    for (uint32_t i = 0; i < entry->cameraCount; ++i) FreeBlock(a, &entry->cameras[i].keys);
  }
  FreeBlock(a, &entry->cameras);
  if (entry->voices != nullptr) {
    for (uint32_t i = 0; i < entry->voiceCount; ++i) FreeBlock(a, &entry->voices[i].keys);
  }
  FreeBlock(a, &entry->voices);
  if (entry->bgms != nullptr) {
    for (uint32_t i = 0; i < entry->bgmCount; ++i) FreeBlock(a, &entry->bgms[i].keys);
  }
  FreeBlock(a, &entry->bgms);
  if (entry->gimmicks != nullptr) {
    for (uint32_t i = 0; i < entry->gimmickCount; ++i) FreeBlock(a, &entry->gimmicks[i].keys);
  }
  FreeBlock(a, &entry->gimmicks);
  if (entry->distances != nullptr) {
    for (uint32_t i = 0; i < entry->distanceCount; ++i) FreeBlock(a, &entry->distances[i].keys);
  }
  FreeBlock(a, &entry->distances);
  FreeBlock(a, &entry->lightBlock);
  entry->lightBlockSize = 0;
  ReleaseCurveTable(&entry->curves);
  entry->viewPlacementCount = entry->cameraMotionCount = entry->actorCount = 0;
  entry->actorResourceCount = entry->objectCount = entry->secondObjectCount = 0;
  entry->effectCount = entry->lightingCount = entry->cameraCount = entry->voiceCount = 0;
  entry->bgmCount = entry->gimmickCount = entry->distanceCount = 0;
}

// ------------------------------------------------ the load request flag ---

void SetDemoEntryLoadRequest(DemoSceneEntry* entry) {
  if (entry == nullptr) return;
  LockOrGlobalScope scope(entry->lock);
  entry->loadRequest = 1;
}

bool TakeDemoEntryLoadRequest(DemoSceneEntry* entry) {
  if (entry == nullptr) return false;
  LockOrGlobalScope scope(entry->lock);
  // The read and the clear share one hold of the lock. A request set by another thread falls
  // either before both, and is taken now, or after both, and waits for the next take.
  const bool requested = entry->loadRequest != 0;
  entry->loadRequest = 0;
  return requested;
}

// ---------------------------------------------- key window and channels ---

bool IsFrameInStep(float t, float s, float position) { return t <= position && position < t + s; }

bool IsInKeyWindow(float start, float end, float t, float s) {
  // With t = 10 and s = 1, a key 5..10 is out because its end is exclusive, and a short key
  // 10.2..10.5 is in through the second half. A key 10.2..11.5 fails both halves; the scan catches
  // it by its start instead.
  return (start <= t && t < end) || (t <= start && end < t + s);
}

uint32_t DemoRowCount(const DemoCurveTable* curves, int32_t previewFlag) {
  // A count of 0 makes every row fail the bound in the channel readers, so preview mode yields
  // their unset values without touching the curves.
  if (curves == nullptr || previewFlag != 0) return 0;
  return curves->rowCount;
}

float DemoChannel(const DemoCurveTable* curves, uint32_t rowCount, uint16_t row, float time, float unset) {
  if (row >= rowCount) return unset;
  return GetCurveValue(row, curves, time);
}

float DemoScaledChannel(const DemoCurveTable* curves, uint32_t rowCount, uint16_t row, float time, float scale,
                        float unset) {
  // The bound is tested before scaling, so an unset -1 stays -1 at scale 100 and does not turn
  // into -100.
  if (row >= rowCount) return unset;
  return GetCurveValue(row, curves, time) * scale;
}

float EvalDemoCurve(const DemoCurveTable* curves, int32_t previewFlag, uint16_t row, float time) {
  if (previewFlag != 0) return 0.0f;
  return GetCurveValue(row, curves, time);
}

// ---------------------------------------------------------- the finders ---

int32_t FindDemoActorIndexByKeyA(DemoSceneEntry* entry, int32_t key) {
  return FindByKey(entry, key, &DemoActorTrack::slot);
}

int32_t FindDemoActorIndexByKeyB(DemoSceneEntry* entry, int32_t key) {
  return FindByKey(entry, key, &DemoActorTrack::pairFlag);
}

bool IsDemoActorShown(DemoSceneEntry* entry, int32_t actorIndex) {
  if (entry == nullptr || entry->actors == nullptr) return false;
  // Every track takes its index before any comparison. This fixes the order of assignment to table
  // order and makes sure a track not used before can still match.
  for (uint32_t i = 0; i < entry->actorCount; ++i) AssignActorIndex(&entry->actors[i]);
  for (uint32_t i = 0; i < entry->actorCount; ++i) {
    if (entry->actors[i].head.actorIndex == actorIndex) return entry->actors[i].head.shown != 0;
  }
  return false;
}

void* FindDemoActorResource(int32_t actorCode, const DemoSceneEntry* entry) {
  if (entry == nullptr || entry->actorResources == nullptr || entry->actorResourceCount == 0) return nullptr;
  // Widened to 64 bits so that neither the subtraction from a very low code nor the comparison
  // with the unsigned count can wrap. Code 302 becomes track 2.
  const int64_t track = static_cast<int64_t>(actorCode) - kDemoActorIndexFirst;
  if (entry->actors == nullptr || track < 0 || track >= entry->actorCount) return nullptr;
  const int32_t link = entry->actors[track].actorKey;
  for (uint32_t i = 0; i < entry->actorResourceCount; ++i) {
    // The first track with the link decides, even if its held object is null.
    if (entry->actorResources[i].linkCode == link) return entry->actorResources[i].heldObject;
  }
  return nullptr;
}

// ------------------------------------------------- the event scene ---

DemoSceneEntry* DemoSceneCurrentEntry(DemoEventScene* scene) {
  if (scene == nullptr || scene->entries == nullptr) return nullptr;
  if (scene->currentEntry < 0 || scene->currentEntry >= kDemoSceneEntries) return nullptr;
  return &scene->entries[scene->currentEntry];
}

DemoSceneEntry* GetDemoCurrentEntry() { return DemoSceneCurrentEntry(gDemoEventScene); }

void* GetDemoActorResource(int32_t actorCode) {
  DemoSceneEntry* entry = GetDemoCurrentEntry();
  // The test is on the requested demo id, not on the id stored for the current entry.
  if (entry == nullptr || !IsPerDemoId(DemoRequestedDemoId)) return nullptr;
  return FindDemoActorResource(actorCode, entry);
}

int32_t DemoSceneCurrentDemoId(const DemoEventScene* scene) {
  if (scene == nullptr || scene->currentEntry < 0 || scene->currentEntry >= kDemoSceneEntries) return -1;
  return scene->entryDemoIds[scene->currentEntry];
}

int32_t GetDemoCurEntryDemoId() { return DemoSceneCurrentDemoId(gDemoEventScene); }

uint32_t GetDemoCurEntryActorResourceCount() {
  DemoSceneEntry* entry = GetDemoCurrentEntry();
  if (entry == nullptr || !IsPerDemoId(DemoRequestedDemoId)) return 0;
  // The load job's thread reads it while the scene step may be reading a
  // new entry.
  LockOrGlobalScope scope(entry->lock);
  return entry->actorResourceCount;
}

int32_t GetDemoCastOfficer(int32_t slot) {
  DemoEventScene* scene = gDemoEventScene;
  if (scene == nullptr || slot < 0 || slot >= kDemoCastSlots) return -1;
  return scene->castOfficers[slot];
}

void SetDemoCastOfficer(int32_t officer, int32_t slot) {
  DemoEventScene* scene = gDemoEventScene;
  if (scene == nullptr || slot < 0 || slot >= kDemoCastSlots) return;
  // -1 is accepted as well as the officer ids. A value outside that range leaves the slot as it
  // was.
  if (officer < -1 || officer > kLastOfficerId) return;
  scene->castOfficers[slot] = officer;
}
