#pragma once
// DemoSceneEntry: one loaded demo of an event scene, its curve table and
// track tables, with the rules every keyed track shares and the small
// finders over the tables.
//
// Sections: the entry, set-up and release, the load request flag, the key
// window and channels, the finders.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/memory/alloc_tag.h"
#include "game/data/state/curve_table.h"
#include "game/event/demo/demo_track_records.h"

namespace hxgl {
class CDX9CriticalSection;
class IMemoryAllocator;
}  // namespace hxgl

// Every demo allocation carries this tag.
inline constexpr AllocTag kDemoAllocTag = MakeAllocTag(ALLOC_KIND_GAME_WORK);

// The curve table of an entry: owner, rows, row count.
using DemoCurveTable = CurveTable;

// --------------------------------------------------------- the entry ---

struct DemoSceneEntry {
  hxgl::IMemoryAllocator* allocator = nullptr;
  hxgl::S_MATRIX44 placement;     // the scene's rotation and position
  hxgl::S_MATRIX44 secondMatrix;  // a copy of the placement
  // Track counts.
  uint32_t viewPlacementCount = 0;
  uint32_t cameraMotionCount = 0;
  uint32_t actorCount = 0;
  uint32_t actorResourceCount = 0;
  uint32_t objectCount = 0;
  uint32_t secondObjectCount = 0;
  uint32_t effectCount = 0;
  uint32_t lightingCount = 0;
  uint32_t cameraCount = 0;
  uint32_t voiceCount = 0;
  uint32_t bgmCount = 0;
  uint32_t gimmickCount = 0;
  uint32_t distanceCount = 0;
  float length = 0.0f;  // frames, from the scene header
  DemoCurveTable curves;
  // Track tables.
  DemoViewPlacementList* viewPlacements = nullptr;
  DemoActorTrack* actors = nullptr;
  DemoActorResourceTrack* actorResources = nullptr;
  DemoCameraMotionTrack* cameraMotions = nullptr;
  DemoEffectTrack* effects = nullptr;
  DemoLightingTrack* lighting = nullptr;
  DemoCameraTrack* cameras = nullptr;
  DemoVoiceTrack* voices = nullptr;
  DemoObjectTrack* objects = nullptr;
  DemoObjectTrack* secondObjects = nullptr;
  DemoBgmTrack* bgms = nullptr;
  DemoGimmickTrack* gimmicks = nullptr;
  DemoDistanceTrack* distances = nullptr;
  // The light file, kept whole (its first 608 bytes are the views' light
  // settings); null when the file is missing or unreadable.
  uint8_t* lightBlock = nullptr;
  uint32_t lightBlockSize = 0;
  void* cameraMotion = nullptr;  // a reference is held
  float motionValueA = 64.0f;
  float motionValueB = 80000.0f;
  float cameraValue = 0.0f;  // channel 0 of the last evaluated camera record
  float currentPosition = 0.0f;
  float endPosition = 0.0f;
  float endFade = 1.0f;
  hxgl::CDX9CriticalSection* lock = nullptr;
  int32_t voiceCounter = 0;
  uint8_t firstByte = 0;
  uint8_t loadRequest = 0;  // only under `lock`
  uint8_t specialActor = 0;
  uint8_t spareBytes[3] = {};
};

// ------------------------------------------------- set-up and release ---

// The entry to its initial values, its tables owned by `allocator`; motion
// value B is 80,000 x `renderScale`. Any lock the entry held is kept.
// Nothing for a null entry.
void ResetDemoSceneEntry(DemoSceneEntry* entry, hxgl::IMemoryAllocator* allocator, float renderScale);
// Gives the entry a new lock (one reference) when it has none; false when
// no lock could be made (the global resource lock then serves the flag).
bool CreateDemoSceneEntryLock(DemoSceneEntry* entry);
// Drops the entry's reference to its lock and clears the load request.
void ReleaseDemoSceneEntryLock(DemoSceneEntry* entry);
// Returns every table, key array, the curve rows and the light block to
// the entry's allocator and empties the tables; the lock and the values of
// the entry are kept.
void FreeDemoSceneTables(DemoSceneEntry* entry);

// ------------------------------------------------ the load request flag ---

// Sets the flag under the entry's lock.
void SetDemoEntryLoadRequest(DemoSceneEntry* entry);
// Takes and clears the flag under the entry's lock; true when it was set.
bool TakeDemoEntryLoadRequest(DemoSceneEntry* entry);

// ---------------------------------------------- key window and channels ---

// Degrees to radians as the tracks convert them.
// Track distances are curve values times this.
inline constexpr float kDemoDistanceScale = 100.0f;

// `position` lies in the step [t, t + s): a key starts in the step when
// its start does.
bool IsFrameInStep(float t, float s, float position);
// start <= t < end, or the whole key inside the step (t <= start and
// end < t + s).
bool IsInKeyWindow(float start, float end, float t, float s);

// Scans keys 0..count-1 by the shared window rule: calls `evaluate(i)` for
// every starting or active key in order, stops after a starting key, and
// returns the index of the last evaluated key (-1 when none was).
template <class KeyAt, class Evaluate>
int32_t ScanDemoKeys(uint32_t count, float t, float s, KeyAt keyAt, Evaluate evaluate) {
  int32_t last = -1;
  for (uint32_t i = 0; i < count; ++i) {
    float start;
    float end;
    keyAt(i, &start, &end);
    const bool starting = IsFrameInStep(t, s, start);
    if (!starting && !IsInKeyWindow(start, end, t, s)) continue;
    evaluate(i);
    last = static_cast<int32_t>(i);
    if (starting) break;
  }
  return last;
}

// The row count a track sees: 0 in preview mode.
uint32_t DemoRowCount(const DemoCurveTable* curves, int32_t previewFlag);
// Row `row` at `time` when it lies below `rowCount`, else `unset`.
float DemoChannel(const DemoCurveTable* curves, uint32_t rowCount, uint16_t row, float time, float unset = -1.0f);
// A channel scaled by `scale`; an unset channel reads `unset`, not scaled.
float DemoScaledChannel(const DemoCurveTable* curves, uint32_t rowCount, uint16_t row, float time, float scale,
                        float unset = -1.0f);
// A row evaluated without the row-count test: 0 in preview mode.
float EvalDemoCurve(const DemoCurveTable* curves, int32_t previewFlag, uint16_t row, float time);

// ---------------------------------------------------------- the finders ---

// The actor index of the first actor track with slot (key A) respectively
// pair flag (key B) `key`, taken from the actor manager's demo index ring
// on the track's first use; -1 when no track matches.
int32_t FindDemoActorIndexByKeyA(DemoSceneEntry* entry, int32_t key);
int32_t FindDemoActorIndexByKeyB(DemoSceneEntry* entry, int32_t key);
// Gives every actor track its index in order, then the shown byte of the
// first track holding `actorIndex`; false when none does.
bool IsDemoActorShown(DemoSceneEntry* entry, int32_t actorIndex);
// The held object of the actor-resource track whose link code is the
// actor key of actor track `actorCode` - 300; null when none matches.
void* FindDemoActorResource(int32_t actorCode, const DemoSceneEntry* entry);
