#pragma once
// DemoEventScene: the one event scene, a sequence of up to five demos, and
// the requested demo id. The fields here are the ones the entry finders
// read; the scene's state machine keeps the rest of its state beside them.

#include <atomic>
#include <cstdint>

#include "engine/core/math/vector4.h"
#include "engine/core/memory/memory_allocator.h"
#include "game/event/demo/demo_correction.h"
#include "game/event/demo/demo_event_table.h"

class CDemoCorrection;
class CSubtitle;
namespace hxgl {
class CDX9CriticalSection;
class IMemoryAllocator;
}  // namespace hxgl
struct DemoActorTable;
struct DemoEventTable;
struct DemoEventObjectList;
struct DemoPropTable;
struct DemoSceneEntry;

// Demo ids index every per-demo table; ids above this one (and -1,
// compared unsigned) have no per-demo data.
inline constexpr int32_t kLastDemoId = 39;
inline constexpr int32_t kDemoSceneEntries = 5;
inline constexpr int32_t kDemoCastSlots = 9;
inline constexpr int32_t kLastOfficerId = 2102;
// DemoSceneState, the event scene's play state; no other value is stored.
// "No scene" is both -1 (never set up, or released) and 13 (event scenes
// off: no event-scene mode at the load, or its data failed).
inline constexpr int32_t kDemoSceneNotSetUp = -1;
inline constexpr int32_t kDemoSceneIdle = 0;           // a pending request is picked up
inline constexpr int32_t kDemoSceneRequested = 1;      // the entry's resource load is about to begin
inline constexpr int32_t kDemoScenePreparing = 2;      // the entry's resources load; the start delay runs
inline constexpr int32_t kDemoSceneReady = 3;          // waits for the switch to 30 frames a second
inline constexpr int32_t kDemoSceneStarting = 4;
inline constexpr int32_t kDemoScenePlaying = 6;
inline constexpr int32_t kDemoSceneSkipQuestion = 7;   // the skip question is open
inline constexpr int32_t kDemoSceneEntryEnded = 8;
inline constexpr int32_t kDemoSceneRestoreRate = 9;    // waits for the frame rate to go back
inline constexpr int32_t kDemoSceneWaitJob = 10;       // waits for the resource job to leave the reader
inline constexpr int32_t kDemoSceneCountdown = 11;     // a short countdown after the entry
inline constexpr int32_t kDemoSceneEnd = 12;           // resources released, back to idle
inline constexpr int32_t kDemoSceneStateNone = 13;

struct DemoEventScene {
  hxgl::IMemoryAllocator* allocator = nullptr;  // the scene's arena
  DemoSceneEntry* entries = nullptr;            // kDemoSceneEntries of them
  CSubtitle* subtitles[kDemoSceneEntries] = {};  // one window per entry
  const DemoEventTable* eventTable = nullptr;   // the per-demo tables of file 30179
  // The height and link correction, whose current height other layers
  // read; null while it does not exist.
  CDemoCorrection* correction = nullptr;
  // Where each view's bound actor stood and faced when the entry began,
  // put back when it ends.
  hxgl::S_VECTOR4 savedViewPositions[2] = {};
  float savedViewDirections[2] = {};
  int32_t entryDemoIds[kDemoSceneEntries] = {-1, -1, -1, -1, -1};
  int32_t pendingDemoId = -1;
  // The nine officers copied from the battle request at load (cast slots).
  int32_t castOfficers[kDemoCastSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t loadIndex = -1;     // entry whose resources load next; -1 none
  int32_t currentEntry = -1;  // negative: none
  int32_t state = -1;         // DemoSceneState; 13 or -1: no scene
  int32_t entryCount = 0;
  float playPosition = 0.0f;  // 1/30-second frames from the entry's start
  float playStep = 0.0f;      // game ticks per frame; half of it per update
  int32_t savedTickDivisor = 0;
  int32_t lightRecordIndex = -1;
  // Per entry, the handles of its registered point and spot lights.
  uint16_t* pointLightHandles[kDemoSceneEntries] = {};
  uint16_t* spotLightHandles[kDemoSceneEntries] = {};
  float startDelay = 0.0f;
  int32_t endCountdown = 0;
  hxgl::CDX9CriticalSection* lock = nullptr;
  uint8_t setUp = 0;        // 1 after the scene's set-up
  uint8_t keepOwner = 0;    // the frame's message owner is kept during an entry
  uint8_t replayEnded = 0;  // an entry ended during a gallery replay
  uint8_t skipOff = 1;      // skipping is not offered
  uint8_t loadRequest = 0;  // only under `lock`: the scene reload job is wanted
  // The tables of the demo's actors, props and event effects; null while
  // they do not exist.
  DemoActorTable* actorTable = nullptr;
  DemoPropTable* propTable = nullptr;
  DemoEventObjectList* eventObjects = nullptr;
  // The loading's own part. The event-scene arena from the demo heap with
  // the heap laid over it that `allocator` names while it is set up.
  void* arena = nullptr;
  hxgl::CMemoryAllocator arenaHeap;
  // What the load reads file 30179 into (`eventTable` then points here),
  // and the correction the cue file fills when no owner gave `correction`.
  DemoEventTable loadedEventTable;
  CDemoCorrection loadedCorrection;
  // The block of the timed lists the current entry registered with the
  // resource registry (from `allocator`); null when none are registered.
  void* timedLists = nullptr;
};

// The process's event scene; null while none exists.
extern DemoEventScene* gDemoEventScene;
// The requested demo id, -1 none; per-demo data exists for 0..39 only.
extern int32_t DemoRequestedDemoId;
// The scene reload job's phase: -1 after set-up, 0 after a first load and
// when the scene ends, 1 while the job is queued or running, 2 when it has
// finished.
extern int32_t DemoReloadPhase;
// 1 while a run function has a demo frame running (a gallery replay).
extern uint8_t DemoGalleryReplay;
// How far the current entry's resources are: 0 none requested; the
// loading thread writes it, the stepping thread reads it.
extern std::atomic<int32_t> DemoResourcesRequested;
// Set to 1 whenever the scene step hands due resource work over (and at
// each resource request); the resource load job clears it.
extern std::atomic<uint8_t> DemoResourcesWanted;

// True when `demoId` indexes the per-demo tables (0..39; -1 does not).
inline bool IsPerDemoId(int32_t demoId) { return static_cast<uint32_t>(demoId) <= static_cast<uint32_t>(kLastDemoId); }
// True when `scene` exists and runs: its DemoSceneState is neither 13 nor -1.
inline bool IsDemoSceneRunning(const DemoEventScene* scene) {
  return scene != nullptr && scene->state != kDemoSceneNotSetUp && scene->state != kDemoSceneStateNone;
}

// The current entry of the event scene; null without a scene, a current
// entry or entries.
DemoSceneEntry* GetDemoCurrentEntry();
// The same for any scene (null scene: null).
DemoSceneEntry* DemoSceneCurrentEntry(DemoEventScene* scene);
// FindDemoActorResource on the current entry; null without one or when
// DemoRequestedDemoId is above 39.
void* GetDemoActorResource(int32_t actorCode);
// The demo id of the current entry; -1 without a scene or current entry.
int32_t GetDemoCurEntryDemoId();
// The same for any scene (null scene: -1).
int32_t DemoSceneCurrentDemoId(const DemoEventScene* scene);
// The current entry's actor-resource track count, read under the entry's
// lock; 0 without a current entry or when DemoRequestedDemoId is above 39.
uint32_t GetDemoCurEntryActorResourceCount();
// The officer of cast slot `slot`; -1 for slots outside 0..8 or without a
// scene.
int32_t GetDemoCastOfficer(int32_t slot);
// Stores `officer` (0..2102 or -1) in cast slot `slot` (0..8); anything
// else is ignored.
void SetDemoCastOfficer(int32_t officer, int32_t slot);
