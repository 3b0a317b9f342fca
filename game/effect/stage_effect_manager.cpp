// The stage effect manager's requests, starts, releases and per-update
// step, and the look-ups of the stage effect kinds.

#include "game/effect/stage_effect_manager.h"

#include <cmath>

#include "engine/core/frame_timer.h"
#include "engine/core/math/matrix_product.h"
#include "game/effect/effect_handles.h"
#include "game/effect/effect_operations.h"
#include "game/effect/effect_play.h"
#include "game/effect/effect_resources.h"
#include "game/effect/effect_root.h"
#include "game/effect/effect_services.h"
#include "game/effect/normal_effect_object.h"

// Sections: kind look-ups, requests, start and release, the update.

namespace Effect {

namespace {

constexpr uint8_t kNoSound = 255;
// A stored handle whose id half-word is above this names no effect (a
// destroyed object's reads -1).
constexpr uint32_t kHandleIdLimit = 2681;
// The largest finite float. It replaces a view distance that is not finite, so the point compares
// as farther away than a measured one.
constexpr float kNoViewDistance = 3.4028235e38f;

const SEffectResources* Resources() { return g_pEffectRoot != nullptr ? &g_pEffectRoot->resources : nullptr; }

// The `bytes`-byte record of `kind` in the set at `records`, null when the
// table holds none for it.
const uint8_t* RecordIn(const uint8_t* records, uint32_t bytes, int32_t kind) {
  // The kind is checked before the address is formed, and both ends of the record must then lie
  // inside the table block. Null covers a missing root, an unloaded table and an out-of-range kind
  // alike, so callers test just the one result.
  const SEffectResources* r = Resources();
  if (r == nullptr || kind < 0 || kind >= kStageKindLimit || records == nullptr ||
      r->StageEffectTableBlock == nullptr) {
    return nullptr;
  }
  const uint8_t* record = records + static_cast<uint32_t>(kind) * bytes;
  // The loader keeps only tables with both sets whole; a table put in
  // place otherwise may still be short.
  if (record < r->StageEffectTableBlock || record + bytes > r->StageEffectTableBlock + r->StageEffectTableBytes) {
    return nullptr;
  }
  return record;
}

// Null and -1 both fail here: -1 has the id half-word 65535, which is above 2681. This tests the
// id's range and does not look the object up, so FollowStageObject still handles a null from
// FindEffectObject.
bool ReadsEffect(const uint32_t* handleRef) { return handleRef != nullptr && HandleId(*handleRef) <= kHandleIdLimit; }

hxgl::S_VECTOR4 Vec(const float v[4]) { return hxgl::S_VECTOR4{v[0], v[1], v[2], v[3]}; }

hxgl::S_MATRIX44 RotationOf(const StageEffectEntry& entry) {
  const hxgl::S_VECTOR4 angles = Vec(entry.orientation);
  hxgl::S_MATRIX44 m{};
  MakeEulerRotationMatrix(&m, &angles);
  return m;
}

uint32_t ViewCount() { return GetEffectServices().splitViewActive() ? 2u : 1u; }

// Plays the kind's sound at the point and keeps its handle (0 when none
// plays).
void PlaySound(StageEffectEntry* entry, int32_t sound, const hxgl::S_VECTOR4& at) {
  // A 0 kept here counts as not playing in KeepSound. An entry that has an effect therefore tries
  // its sound again, while a sound-only entry is freed.
  uint32_t handle = 0;
  entry->soundHandle = GetEffectServices().playPositionalSe(sound, at, &handle) ? handle : 0;
}

}  // namespace

// ------------------------------------------------------------ kind look-ups ---

const uint8_t* GetStageKindRecord(int32_t kind) {
  const SEffectResources* r = Resources();
  return r != nullptr ? RecordIn(r->StageEffectRecords, kStageEffectRecordBytes, kind) : nullptr;
}

// Bytes 0 and 1 hold a signed little-endian offset from kStageFirstEffectId. Bytes 05 00 give that
// id plus 5, and FF FF give -1, meaning no effect. Other negative offsets are accepted as long as
// the sum stays within 0..kMaxEffectId.
int32_t GetStageKindEffectId(int32_t kind) {
  const uint8_t* record = GetStageKindRecord(kind);
  if (record == nullptr) return -1;
  const int16_t offset = static_cast<int16_t>(record[0] | (record[1] << 8));
  const int32_t id = offset + kStageFirstEffectId;
  return offset == -1 || id < 0 || id > kMaxEffectId ? -1 : id;
}

// Byte 2 is an unsigned offset, so 0..254 name sounds counted from kStageFirstSoundId and 255
// means silent.
int32_t GetStageKindSoundId(int32_t kind) {
  const uint8_t* record = GetStageKindRecord(kind);
  return record == nullptr || record[2] == kNoSound ? -1 : record[2] + kStageFirstSoundId;
}

StageLightRecord GetStageKindLightRecord(int32_t kind) {
  const SEffectResources* r = Resources();
  const uint8_t* record = r != nullptr ? RecordIn(r->StageLightRecords, kStageLightRecordBytes, kind) : nullptr;
  if (record == nullptr) return StageLightRecord{};
  // The bytes are read as signed, so a stored FF becomes -1, not 255.
  return StageLightRecord{static_cast<int8_t>(record[0]), static_cast<int8_t>(record[1]),
                          static_cast<int8_t>(record[2])};
}

bool IsStageKindSingleInstance(int32_t kind) {
  const int32_t id = GetStageKindEffectId(kind);
  // The root needs no null test of its own: an id of 0 or more can come only from a table reached
  // through the root.
  return id >= 0 && g_pEffectRoot->IsSingleInstanceEffect(id);
}

bool StageKindHasBit1(int32_t kind) {
  const int32_t id = GetStageKindEffectId(kind);
  return id >= 0 && g_pEffectRoot->resources.HasAttributeBit1(id);
}

// The radius that FollowStageObject hands to UpdateVisibility. Kinds 67 to 86 and 129 have values
// of their own; the others use 750.
float GetStageKindRadius(int32_t kind) {
  switch (kind) {
    case 67: return 600.0f;
    case 68: return 350.0f;
    case 69:
    case 74: return 150.0f;
    case 70:
    case 73:
    case 75:
    case 77:
    case 81: return 200.0f;
    case 71:
    case 72: return 300.0f;
    case 76: return 400.0f;
    case 78:
    case 82: return 1000.0f;
    case 79:
    case 85:
    case 86: return 2000.0f;
    case 80: return 100.0f;
    case 83:
    case 84: return 500.0f;
    case 129: return 50.0f;
    default: return 750.0f;
  }
}

float GetNearestViewDistance(const hxgl::S_VECTOR4& point) {
  const float d = GetEffectServices().nearestViewDistance(point);
  return std::isfinite(d) ? d : kNoViewDistance;
}

// ----------------------------------------------------------------- requests ---

StageEffectEntry* CStageEffectManager::FindEntry(int32_t index) {
  // Matches the index stored in the entry and skips free ones, so an index whose entry has been
  // released finds nothing until that entry is taken again.
  for (StageEffectEntry& entry : entries_) {
    if (!entry.IsFree() && entry.index == index) return &entry;
  }
  return nullptr;
}

StageEffectEntry* CStageEffectManager::FindFreeEntry() {
  for (StageEffectEntry& entry : entries_) {
    if (entry.IsFree()) return &entry;
  }
  return nullptr;
}

// Only files the request: the effect, light and sound start in a later Update. The fields not
// written here (started, light, the handles) must already be in their reset state, because
// StartEntry and ReleaseEntry act on them.
int32_t CStageEffectManager::AddEntry(const hxgl::S_VECTOR4& orientation, const hxgl::S_VECTOR4& position,
                                      int32_t kind, int32_t stageObject) {
  if (!IsSceneFrameCurrent() || kind < 0 || kind >= kStageKindLimit) return -1;
  StageEffectEntry* entry = FindFreeEntry();
  if (entry == nullptr) return -1;
  entry->kind = kind;
  const float p[4] = {position.x, position.y, position.z, position.w};
  const float o[4] = {orientation.x, orientation.y, orientation.z, orientation.w};
  for (int i = 0; i < 4; ++i) {
    entry->position[i] = p[i];
    entry->orientation[i] = o[i];
  }
  entry->state = kStageStartRequested;
  entry->stageObject = stageObject;
  // Here -1 does not mean refused: the request is filed and will play. Such an entry frees itself
  // in the update that starts it, so the caller gets no index to stop it with.
  if (IsStageKindSingleInstance(kind) && !StageKindHasBit1(kind)) return -1;
  return entry->index;
}

// Only marks the entry; ReleaseEntry does the work in the next update. A stop overwrites a start
// that is still waiting, so that effect never plays.
bool CStageEffectManager::StopEntry(int32_t index) {
  if (!IsSceneFrameCurrent() || index < 0 || index >= kEntryCount) return false;
  StageEffectEntry* entry = FindEntry(index);
  if (entry == nullptr) return false;
  entry->state = kStageStopRequested;
  return true;
}

// ---------------------------------------------------------- start and release ---

bool CStageEffectManager::WorldPlacement(const StageEffectEntry& entry, hxgl::S_VECTOR4* position,
                                         hxgl::S_MATRIX44* object) {
  *position = Vec(entry.position);
  // With no stage object the stored position is already the world position, and `object` is left
  // unwritten.
  if (entry.stageObject == -1) return true;
  // On false `position` holds the stored, untransformed value. FollowStageObject gives up then,
  // while StartEntry and KeepSound go on with that value.
  if (!GetEffectServices().stageObjectMatrix(entry.stageObject, object)) return false;
  // Copied first because `position` is also the output of the transform.
  const hxgl::S_VECTOR4 local = *position;
  hxgl::Vec4Transform(position, object, &local);
  return true;
}

bool CStageEffectManager::StartEntry(StageEffectEntry* entry) {
  // At most two effects are created per update. With two made, startsThisUpdate is 2 and further
  // entries of every kind, sound-only ones included, keep their start request for a later update.
  // Low memory holds them back in the same way.
  if (lowMemory != 0 || startsThisUpdate > 1) return false;
  const EffectServices& services = GetEffectServices();
  hxgl::S_VECTOR4 world{};
  hxgl::S_MATRIX44 object{};
  WorldPlacement(*entry, &world, &object);
  const int32_t id = GetStageKindEffectId(entry->kind);
  // Single-instance kinds get no handle and leave `started` alone; UpdateEntries spawns them
  // through SpawnAmbientEffects once the state is 0.
  if (id >= 0 && !g_pEffectRoot->IsSingleInstanceEffect(id)) {
    // An entry on a stage object is put onto it by the entries' pass of
    // this same update.
    hxgl::S_MATRIX44 matrix = RotationOf(*entry);
    matrix.m[3][0] = entry->position[0];
    matrix.m[3][1] = entry->position[1];
    matrix.m[3][2] = entry->position[2];
    const StageLightRecord light = GetStageKindLightRecord(entry->kind);
    // The light is added before `started` becomes 0, which keeps a second light from being added
    // for the same entry.
    if (entry->started == -1 && light.HasLight()) {
      entry->light = static_cast<int32_t>(services.addDynamicLight(
          static_cast<uint32_t>(light.lightClass), static_cast<uint32_t>(light.lightSet), light.parameter, world));
    }
    entry->handleRef = g_pEffectRoot->CreateAndPlayAt(id, matrix, 1.0f);
    // Set and counted even if no handle came back; later uses go through ReadsEffect, which
    // rejects a null reference.
    entry->started = 0;
    ++startsThisUpdate;
  }
  const int32_t sound = GetStageKindSoundId(entry->kind);
  if (sound >= 0) PlaySound(entry, sound, world);
  // State 0 marks the first update after the start. UpdateEntries relies on it for the
  // single-instance light and first spawn, then adds ticks to it.
  entry->state = 0;
  return true;
}

bool CStageEffectManager::ReleaseEntry(StageEffectEntry* entry) {
  const EffectServices& services = GetEffectServices();
  // `started` is 0 only when StartEntry created an effect for this entry. The stop fades, so the
  // effect may outlive the entry, which drops its reference at once.
  if (ReadsEffect(entry->handleRef) && entry->started == 0) StopEffectByHandle(*entry->handleRef, true);
  entry->handleRef = nullptr;
  if (entry->soundHandle != 0 && services.isSePlaying(entry->soundHandle)) services.stopSe(entry->soundHandle);
  // Negative values and those from kStageNoLight up name no light and must not reach the service.
  if (entry->light >= 0 && entry->light < static_cast<int32_t>(kStageNoLight)) {
    services.releaseDynamicLight(static_cast<uint32_t>(entry->light));
  }
  // The entry's own index is passed back in so that it keeps its number for the next request.
  ResetEntry(entry, entry->index);
  return true;
}

// --------------------------------------------------------------- the update ---

void CStageEffectManager::Update(bool lowMemoryNow, bool plenty) {
  (void)plenty;
  if (!IsSceneFrameCurrent() || g_pEffectRoot == nullptr) return;
  // The counter and the memory flag must be set before either pass, since StartEntry reads both.
  // Requests run before the entries' pass, so an effect started now is put onto its stage object
  // in the same update.
  startsThisUpdate = 0;
  lowMemory = lowMemoryNow ? 1 : 0;
  ProcessRequests();
  UpdateEntries();
}

void CStageEffectManager::ProcessRequests() {
  for (StageEffectEntry& entry : entries_) {
    if (entry.IsFree()) continue;
    if (entry.state == kStageStartRequested) StartEntry(&entry);
    if (entry.state == kStageStopRequested) ReleaseEntry(&entry);
  }
}

void CStageEffectManager::FollowStageObject(StageEffectEntry* entry, uint32_t views) {
  hxgl::S_VECTOR4 world{};
  hxgl::S_MATRIX44 object{};
  // A stage object that has gone leaves the effect and its light where
  // they were.
  if (!WorldPlacement(*entry, &world, &object)) return;
  const hxgl::S_MATRIX44 matrix = hxgl::MatrixProductOf(RotationOf(*entry), object);
  // Stored before the handle test, so the distance stays current even when the entry has no
  // effect.
  entry->distance = GetNearestViewDistance(world);
  if (!ReadsEffect(entry->handleRef)) return;
  if (CNormalEffectObject* effect = FindEffectObject(*entry->handleRef)) {
    SetEffectObjectMatrix(effect, matrix);
    effect->UpdateVisibility(views, world, GetStageKindRadius(entry->kind), entry->distance);
  }
  if (GetStageKindLightRecord(entry->kind).HasLight() && entry->light >= 0 &&
      entry->light < static_cast<int32_t>(kStageNoLight)) {
    GetEffectServices().moveDynamicLight(static_cast<uint32_t>(entry->light), world);
  }
}

// False means the entry has just been freed and the caller must not touch it further. Otherwise a
// sound that has ended is started again at the entry's present place, which keeps it going for as
// long as the entry lives.
bool CStageEffectManager::KeepSound(StageEffectEntry* entry) {
  const int32_t sound = GetStageKindSoundId(entry->kind);
  if (sound < 0) return true;
  const EffectServices& services = GetEffectServices();
  const bool playing = entry->soundHandle != 0 && services.isSePlaying(entry->soundHandle);
  if (playing) return true;
  if (GetStageKindEffectId(entry->kind) < 0) {
    // A sound-only entry ends with its sound.
    ResetEntry(entry, entry->index);
    return false;
  }
  hxgl::S_VECTOR4 world{};
  hxgl::S_MATRIX44 object{};
  WorldPlacement(*entry, &world, &object);
  PlaySound(entry, sound, world);
  return true;
}

void CStageEffectManager::UpdateEntries() {
  const uint32_t views = ViewCount();
  const int32_t ticks = GetCurrentTicksPerFrame();
  for (StageEffectEntry& entry : entries_) {
    if (entry.IsFree()) continue;
    // A start refused in ProcessRequests is refused here too, as the counter and memory flag still
    // stand. Skipping the entry leaves its request for the next update.
    if (entry.state == kStageStartRequested && !StartEntry(&entry)) continue;
    if (entry.state == kStageStopRequested) {
      ReleaseEntry(&entry);
      continue;
    }
    const bool single = IsStageKindSingleInstance(entry.kind);
    const bool keeps = StageKindHasBit1(entry.kind);
    if (single) {
      const hxgl::S_VECTOR4 local = Vec(entry.position);
      // With 2 ticks per frame the state passed on runs 0, 2, 4. The light is added at 0 only;
      // kinds with bit 1 spawn again on every update, the others just this once.
      if (entry.state == 0) {
        const StageLightRecord light = GetStageKindLightRecord(entry.kind);
        if (light.HasLight()) {
          entry.light = static_cast<int32_t>(GetEffectServices().addDynamicLight(
              static_cast<uint32_t>(light.lightClass), static_cast<uint32_t>(light.lightSet), light.parameter,
              local));
        }
        SpawnAmbientEffects(entry.kind, local, Vec(entry.orientation), entry.state);
      } else if (keeps) {
        SpawnAmbientEffects(entry.kind, local, Vec(entry.orientation), entry.state);
      }
    } else if (entry.stageObject != -1 && entry.started == 0) {
      // Reached only by entries whose effect StartEntry created. A sound-only entry on a stage
      // object does not follow it; its place is worked out when its sound is played.
      FollowStageObject(&entry, views);
    }
    // Without this skip the ticks would be added to the state of an entry that KeepSound has just
    // reset.
    if (!KeepSound(&entry)) continue;
    entry.state += ticks;
    // One-shot kinds last one update after their start.
    if (single && !keeps) ResetEntry(&entry, entry.index);
  }
}

// ------------------------------------------------------ on the global root ---

int32_t AddStageEffect(const hxgl::S_VECTOR4& orientation, const hxgl::S_VECTOR4& position, int32_t kind,
                       int32_t stageObject) {
  return g_pEffectRoot != nullptr ? g_pEffectRoot->stageManager.AddEntry(orientation, position, kind, stageObject)
                                  : -1;
}

bool StopStageEffect(int32_t index) {
  return g_pEffectRoot != nullptr && g_pEffectRoot->stageManager.StopEntry(index);
}

}  // namespace Effect
