#pragma once
// Effect::CStageEffectManager: the stage's placed effects (fires, smoke,
// water), one entry each with an optional looping positional sound and an
// optional dynamic light. The stage asks for an effect of a stage effect
// kind (0..511) at a position with Euler angles, in the world or on a
// stage object; the effect update starts it (at most two a frame, none
// while the block allocator runs low), keeps it on its stage object, sets
// how visible it is, plays its sound again when it ends and stops it on
// request. The kinds' records come from the stage effect table that the
// resources load; the stage objects, lights and sounds are reached
// through the effect services.
//
// Entry states: free (kind -1 or above 511) -> start requested (-2) ->
// running (ticks of 1/60 s since the start) -> stop requested (-1) ->
// free. A sound-only entry frees itself when its sound ends, a one-shot
// single-instance kind one update after its start.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

namespace Effect {

inline constexpr int32_t kStageKindLimit = 512;
inline constexpr int32_t kStageFirstEffectId = 1420;
inline constexpr int32_t kStageFirstSoundId = 573;
inline constexpr uint32_t kStageNoLight = 256;
inline constexpr int32_t kStageStartRequested = -2;
inline constexpr int32_t kStageStopRequested = -1;

// One stage entry (its fields in the order of the table the stage reads).
struct StageEffectEntry {
  int32_t kind = -1;  // 0..511 in use; -1 or above 511 free
  float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float orientation[4] = {};
  const uint32_t* handleRef = nullptr;  // stored-handle reference, null = none
  uint32_t soundHandle = 0;
  int32_t index = 0;         // fixed: names the entry to callers
  int32_t state = 0;         // -2 start requested, -1 stop requested, else ticks running
  int32_t stageObject = -1;  // -1: placed in the world
  int32_t light = kStageNoLight;
  float distance = 0.0f;
  int32_t started = -1;

  bool IsFree() const { return kind < 0 || kind >= kStageKindLimit; }
};

// A kind's light record: attenuation preset, colour preset (both 0..16 for
// a light) and light class.
struct StageLightRecord {
  int8_t lightClass = -1;
  int8_t lightSet = -1;
  int8_t parameter = -1;

  bool HasLight() const { return lightClass >= 0 && lightClass <= 16 && lightSet >= 0 && lightSet <= 16; }
};

// --- kind look-ups on the global root's stage effect table. A kind past
// 511, a negative one or a missing table has no effect, sound or light.
// The kind's 8-byte record (effect-id offset, sound number, spawn
// interval and chance), null without one.
const uint8_t* GetStageKindRecord(int32_t kind);
// The effect id (offset + 1420) or -1 when the kind has none or it lies
// above 2680.
int32_t GetStageKindEffectId(int32_t kind);
// The sound effect id (number + 573) or -1 (number 255).
int32_t GetStageKindSoundId(int32_t kind);
StageLightRecord GetStageKindLightRecord(int32_t kind);
// The kind's effect is valid and single-instance.
bool IsStageKindSingleInstance(int32_t kind);
// The kind's effect is valid and has attribute bit 1 (a single-instance
// kind with it keeps running its spawner; without it it is a one-shot).
bool StageKindHasBit1(int32_t kind);
// The radius of the sphere the visibility test uses.
float GetStageKindRadius(int32_t kind);
// The smallest distance from the point to an active view's camera;
// 3.4028235e38 with no view.
float GetNearestViewDistance(const hxgl::S_VECTOR4& point);

class CStageEffectManager {
 public:
  static constexpr int32_t kEntryCount = 255;

  CStageEffectManager() { ResetEntries(); }
  virtual ~CStageEffectManager() = default;
  CStageEffectManager(const CStageEffectManager&) = delete;
  CStageEffectManager& operator=(const CStageEffectManager&) = delete;

  // A start request of `kind` in the first free entry: its index, or -1
  // outside a 3D scene frame, for a kind outside 0..511, with every entry
  // in use, and for a one-shot single-instance kind (it plays once and
  // frees itself, so there is nothing to name). `stageObject` -1 places it
  // in the world, else on that stage object (position and angles local).
  int32_t AddEntry(const hxgl::S_VECTOR4& orientation, const hxgl::S_VECTOR4& position, int32_t kind,
                   int32_t stageObject);
  // A stop request of the entry in use with `index`; false outside a 3D
  // scene frame, for an index past 254 or a free entry.
  bool StopEntry(int32_t index);

  // The per-update step (nothing outside a 3D scene frame): the starts
  // counter 0, the low-memory flag, the requests, then every entry.
  // `plenty` (more than 10 free blocks) changes nothing here.
  void Update(bool lowMemoryNow, bool plenty);
  void ProcessRequests();
  // False (the request kept) with low memory or two starts done in this
  // update.
  bool StartEntry(StageEffectEntry* entry);
  // Stops the effect (with fade) and the sound, returns the light and
  // frees the entry. True.
  bool ReleaseEntry(StageEffectEntry* entry);
  void UpdateEntries();

  // Every entry to its defaults, keeping its index.
  void ResetEntries();
  static void ResetEntry(StageEffectEntry* entry, int32_t index);
  // Unless the application is busy: both byte counters 0, then every entry
  // reset. A busy application (loading) keeps what the stage asked for.
  void ClearWhenIdle(bool applicationBusy);

  StageEffectEntry* GetEntry(int32_t i) { return i >= 0 && i < kEntryCount ? &entries_[i] : nullptr; }
  // The entry in use with that index, or null.
  StageEffectEntry* FindEntry(int32_t index);
  StageEffectEntry* FindFreeEntry();

  uint8_t startsThisUpdate = 0;
  uint8_t lowMemory = 0;

 private:
  // The entry's world position; with a stage object also its world matrix
  // (false, position local, when the object is not there).
  static bool WorldPlacement(const StageEffectEntry& entry, hxgl::S_VECTOR4* position, hxgl::S_MATRIX44* object);
  void FollowStageObject(StageEffectEntry* entry, uint32_t views);
  // False when the entry was freed (a sound-only entry whose sound ended).
  bool KeepSound(StageEffectEntry* entry);

  StageEffectEntry entries_[kEntryCount];
};

// On the global root: -1 / false without one.
int32_t AddStageEffect(const hxgl::S_VECTOR4& orientation, const hxgl::S_VECTOR4& position, int32_t kind,
                       int32_t stageObject);
bool StopStageEffect(int32_t index);

}  // namespace Effect
