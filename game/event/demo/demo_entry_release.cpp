/*
 * Takes a demo entry down in stages: stopping its play, letting go of loaded resources, and
 * freeing its memory. StopDemoEntry works through the entry's track tables but leaves them
 * allocated, so the entry can start again. FreeDemoEntries tears down a whole scene, running
 * FreeDemoEntryData and then ReleaseDemoEntry on an entry before the array that holds it is freed.
 * Effects are ended through their tracks, so that step has to come before the tables go.
 */
#include "game/event/demo/demo_entry_release.h"

#include <cstdint>

#include "engine/core/engine_core_services.h"
#include "engine/core/frame_timer.h"
#include "engine/core/math/scalar_math.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/event/demo/demo_entry_host.h"
#include "game/event/demo/demo_entry_play.h"
#include "game/event/demo/demo_entry_start.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_resource_registry.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_services.h"
#include "game/event/demo/demo_step_helpers.h"
#include "game/event/demo/demo_tracks.h"
#include "game/event/demo/demo_wrappers.h"
#include "game/ui/subtitle.h"
#include "sound/managers/voice_manager.h"

namespace {

constexpr int32_t kDemoVoiceChannels = 3;
// A gimmick turned further than this from rest refreshes its battle record.
constexpr float kRestAngleTolerance = 0.000011920929f;
constexpr int32_t kBattleGimmickRecords = 64;

// An effect ended on the way out: slot 2681 names no effect of the track
// and a handle whose object is gone is dropped rather than ending another
// effect that took its slot.
void EndEntryEffect(DemoEffectTrack* track) {
  // The slot sits in the low 16 bits of the handle, so the upper bits are masked off before the
  // compare. A handle of -1 masks to 65535, does not match, and goes on to EndDemoEffect.
  if ((static_cast<uint32_t>(track->effectHandle) & 0xFFFFu) == static_cast<uint32_t>(kDemoEffectSlotLast)) {
    track->effectHandle = -1;
    return;
  }
  EndDemoEffect(track, false);
}

// Every effect track's effect, by the rule above.
void EndEntryEffects(DemoSceneEntry* entry) {
  // Testing the pointer in the loop condition makes a null table count as empty, whatever its
  // count says.
  for (uint32_t i = 0; entry->effects != nullptr && i < entry->effectCount; ++i) EndEntryEffect(&entry->effects[i]);
}

// Takes the address of the caller's pointer so that it can null it: a second call on the same
// pointer then frees nothing.
template <class T>
void FreeToScene(hxgl::IMemoryAllocator* allocator, T** block) {
  if (*block != nullptr && allocator != nullptr) allocator->Free(*block);
  *block = nullptr;
}

// A gimmick the entry drove goes back to rest; the battle's record of a
// turned gimmick (0..63) follows it.
void RestDemoGimmick(DemoGimmickTrack* track, IDemoEntryHost* host) {
  if (track->enabled == 0) return;
  // Cleared before the index test, so a repeated stop sends the host no second rest request.
  track->enabled = 0;
  const int32_t index = track->stageObjectIndex;
  if (index < 0) return;
  if (track->kind == 1) {
    host->RestStageHeightObjects(index);
  } else if (track->kind == 0) {
    host->RestStageGimmick(index);
    // Kind 1 has no such step. Index 63 turned past the tolerance refreshes its record; index 64
    // is put at rest without one.
    if (IsOutOfRange(track->lastAngle, kRestAngleTolerance) && index < kBattleGimmickRecords) {
      GetDemoServices().refreshBattleGimmick(index);
    }
  }
}

void StopDemoVoices() {
  CVoiceManager* voices = GetVoiceManager();
  if (voices == nullptr) return;
  for (int32_t channel = 0; channel < kDemoVoiceChannels; ++channel) voices->StopChannel(channel, 0);
}

}  // namespace

void StopDemoEntry(DemoSceneEntry* entry, IDemoEntryHost* host) {
  if (entry == nullptr || host == nullptr) return;
  for (uint32_t i = 0; entry->gimmicks != nullptr && i < entry->gimmickCount; ++i) {
    RestDemoGimmick(&entry->gimmicks[i], host);
  }
  EndEntryEffects(entry);
  // The lists hold pointers to effect tracks, so they are emptied once those effects have been
  // told to end.
  if (DemoEventObjectList* objects = DemoSceneEventObjects()) objects->Clear();
  DemoPropTable* props = DemoScenePropTable();
  for (uint32_t i = 0; entry->secondObjects != nullptr && i < entry->secondObjectCount; ++i) {
    ReturnDemoObjectActor(&entry->secondObjects[i], &entry->curves, props, host);
  }
  for (uint32_t i = 0; entry->objects != nullptr && i < entry->objectCount; ++i) {
    DemoObjectTrack* track = &entry->objects[i];
    // StartObjectTrack enters no prop for an attached track of this table, so there is none to
    // remove and rewinding is enough.
    if (track->attached != 0) {
      ResetDemoObjectTrack(track, &entry->curves, host);
    } else {
      ReturnDemoObjectActor(track, &entry->curves, props, host);
    }
  }
  DemoActorTable* actors = DemoSceneActorTable();
  for (uint32_t i = 0; entry->actors != nullptr && i < entry->actorCount; ++i) {
    DemoActorTrack* track = &entry->actors[i];
    ReleaseDemoActorMotions(track, host);
    const int32_t index = AssignDemoActorIndex(track, host);
    // An index still negative after the assignment names no actor, and without a table there is
    // nothing to hand it back through.
    if (actors != nullptr && index >= 0) ReleaseDemoActor(actors, track->head.listKind, index, host);
  }
  for (uint32_t i = 0; entry->cameraMotions != nullptr && i < entry->cameraMotionCount; ++i) {
    entry->cameraMotions[i].currentKey = 0;
    entry->cameraMotions[i].currentMotionId = -1;
  }
  RestoreDemoPostEffectQuality();
}

void RestoreDemoPostEffectQuality() {
  const DemoServices& services = GetDemoServices();
  if (!services.postEffectForced()) return;
  // The mode has to be read before it is zeroed, since 1 is the mark that the quality needs
  // putting back.
  if (services.postEffectMode() == 1) services.restorePostEffectQuality();
  services.setPostEffectMode(0);
}

void ReturnDemoObjectActor(DemoObjectTrack* track, const CurveTable* curves, DemoPropTable* props,
                           IDemoEntryHost* host) {
  // The -1 test must precede GetDemoObjectCode, which would otherwise take a fresh code for a
  // track that has none.
  if (track == nullptr || host == nullptr || track->actorCode == -1) return;
  ResetDemoObjectTrack(track, curves, host);
  RemoveDemoProp(props, GetDemoObjectCode(track, host), host);
}

void EndDemoEntryEffects(DemoSceneEntry* entry, IDemoEntryHost* host) {
  if (entry == nullptr || host == nullptr) return;
  EndEntryEffects(entry);
  DemoPropTable* props = DemoScenePropTable();
  for (uint32_t i = 0; entry->secondObjects != nullptr && i < entry->secondObjectCount; ++i) {
    ReturnDemoObjectActor(&entry->secondObjects[i], &entry->curves, props, host);
  }
}

void ReleaseDemoEntryResources() {
  StopDemoVoices();
  GetDemoServices().releaseEffectSet();
  if (gDemoResourceRegistry != nullptr) ClearDemoResourceRegistry(gDemoResourceRegistry);
  // The loader would otherwise stay in the watch mode the demo's request
  // put it in, keeping the cast's marks after the demo.
  ResetCharaRscLoaderForDemo();
  DemoResourcesRequested.store(0);
}

void FreeDemoEntryData(DemoSceneEntry* entry) {
  if (entry == nullptr) return;
  StopDemoVoices();
  // Unlike ReleaseDemoEntryResources, this clears the registry only if its loaded mark is set.
  if (gDemoResourceRegistry != nullptr && gDemoResourceRegistry->loaded != 0) {
    ClearDemoResourceRegistry(gDemoResourceRegistry);
  }
  // The tracks' effects end before their tables go: an entry freed while
  // it plays (the demo system's release) would otherwise leave its effects
  // running with no track to end them.
  EndEntryEffects(entry);
  GetDemoServices().releaseEffectSet();
  FreeDemoSceneTables(entry);
  entry->cameraMotion = nullptr;
  DemoResourcesRequested.store(-1);
}

void ReleaseDemoEntry(DemoSceneEntry* entry) {
  if (entry == nullptr) return;
  ReleaseDemoSceneEntryLock(entry);
  ReleaseCurveTable(&entry->curves);
}

void FreeDemoEntries(DemoEventScene* scene) {
  if (scene == nullptr) return;
  // Clamped to the size of the per-entry arrays: an entryCount of 7 gives 5, and a negative one
  // skips the loop.
  const int32_t count = scene->entryCount < kDemoSceneEntries ? scene->entryCount : kDemoSceneEntries;
  for (int32_t i = 0; i < count; ++i) {
    if (scene->subtitles[i] != nullptr) scene->subtitles[i]->ReleaseTable();
    FreeToScene(scene->allocator, &scene->pointLightHandles[i]);
    FreeToScene(scene->allocator, &scene->spotLightHandles[i]);
    if (scene->entries != nullptr) {
      FreeDemoEntryData(&scene->entries[i]);
      ReleaseDemoEntry(&scene->entries[i]);
    }
  }
  FreeToScene(scene->allocator, &scene->entries);
  // The complement mask clears this one flag atomically and keeps the other bits of flagsA.
  GetGameModeState()->flagsA.fetch_and(~kModeDemoEntriesLoaded);
  RestoreDemoFrameRate(GetEngineCoreServices().vsyncSetting());
}

int32_t DemoFrameTicksAfter(int32_t vsyncSetting) { return vsyncSetting == 2 ? 2 : 1; }

void RestoreDemoFrameRate(int32_t vsyncSetting) { SetFrameRate(DemoFrameTicksAfter(vsyncSetting)); }
