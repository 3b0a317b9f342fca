#pragma once
// The debris table: 16 records shared by every gimmick of the stage, each
// the physics boxes (up to 32) that one broken part was thrown as. The
// stage steps and frees the records; the table has its own lock, since
// the stage's drawing reads them while the stepping thread throws more.

#include <cstdint>
#include <mutex>

#include "engine/core/math/vector4.h"
#include "game/stage/stage_object_set.h"

inline constexpr int32_t kGimmickDebrisRecords = 16;
inline constexpr int32_t kGimmickDebrisBodies = 32;
// A record is free while its serial is above this.
inline constexpr uint32_t kGimmickDebrisSerialMask = 0xFFFF;
inline constexpr uint32_t kGimmickDebrisFree = 0x10000;
// No half extent of a debris box is below this.
inline constexpr float kGimmickDebrisMinHalfExtent = 5.0f;

struct GimmickDebrisBody {
  int32_t body = -1;
  hxgl::S_VECTOR4 offset{};  // the box centre less the part's position
};

struct GimmickDebrisRecord {
  hxgl::S_VECTOR4 position{};
  hxgl::S_VECTOR4 rotation{0.0f, 0.0f, 0.0f, 1.0f};
  const StagePartDefinition* definition = nullptr;
  uint32_t serial = kGimmickDebrisFree;
  // The definition's debris class byte (the stage's debris step reads its
  // timing by it).
  int32_t debrisClass = 0;
  int32_t state = 0;
  GimmickDebrisBody bodies[kGimmickDebrisBodies];
  int32_t bodyCount = 0;

  bool IsFree() const { return serial > kGimmickDebrisSerialMask; }
};

struct GimmickDebrisTable {
  std::mutex lock;
  GimmickDebrisRecord records[kGimmickDebrisRecords];
  uint32_t nextSerial = 0;
};

// The stage's debris table (process-wide, like the stage root).
GimmickDebrisTable& GetGimmickDebrisTable();

// Throws a part as debris (under the table's lock): a part with a debris
// flag word takes the first free record and gets one dynamic box per
// collision box of its model (half extents at least 5, the mask of
// collision group 5, woken, the material's density and coefficients),
// each pushed by the part's impulse x mass x physics rate at the part's
// position when the impulse is not zero. The record's index, or -1 (no
// definition or debris flag word, the table full, or not one body made;
// the record is then free again).
int32_t SpawnPartDebris(StageObjectPart* part);

// Frees record i (the stage's debris step, when its bodies are gone); the
// bodies themselves are the caller's to release first.
void FreeGimmickDebris(int32_t i);
// Every record free and the serial counter back to 0 (a new stage).
void ClearGimmickDebris();
