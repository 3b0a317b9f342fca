#pragma once
// StageLightGroupSet: the stage's light groups, the rows of lights its
// objects carry (a lantern, a brazier): up to 40 groups read from the
// stage's "0600" light-group block, each with the colour and fall-off its
// lights take and the number of lights its row holds. While the objects
// are built each light is queued on its group's row and registered with
// the light manager as a stage point light of range 1000, keyed by the
// object part it belongs to.
//
// The light-group block (all integers and floats little-endian):
//   bytes 0..3    the group count (more than 40 are read as 40)
//   bytes 4..7    the version, the four characters "0600"
//   bytes 8..15   zero
//   then one 32-byte record per group:
//     0..15   colour: red, green, blue, intensity (floats)
//     16..19  fall-off scale (float, above 0, and large enough that
//             1 / (1000 x scale)^2 is a finite number)
//     20..23  exponent (float, 0 or more)
//     24..27  the row's capacity (0..32 lights)
//     28..31  zero
//
// Written while a set loads, on the stepping thread (which owns the light
// manager); no lock.
//
// Sections: the records, reading the block, the rows.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct StageObjectEntry;

inline constexpr int32_t kStageLightGroups = 40;
inline constexpr int32_t kStageLightGroupCapacity = 32;
inline constexpr uint32_t kStageLightGroupHeaderBytes = 16;
inline constexpr uint32_t kStageLightGroupRecordBytes = 32;
// The reach of an object's light.
inline constexpr float kStageObjectLightRange = 1000.0f;
// The light index an object light keeps while the light manager holds none
// for it (the light manager's full-pool answer).
inline constexpr uint32_t kStageObjectLightNone = 256;

// ------------------------------------------------------------- records ---

// One queued light: where it stands, its colour, the object part it
// belongs to and its light manager index (kStageObjectLightNone: none).
struct StageObjectLight {
  hxgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
  float colour[4] = {};
  const StageObjectEntry* owner = nullptr;
  uint32_t light = kStageObjectLightNone;
};

struct StageLightGroup {
  float colour[4] = {};
  float falloffScale = 1.0f;
  float exponent = 1.0f;
  int32_t capacity = 0;
  int32_t count = 0;
  StageObjectLight lights[kStageLightGroupCapacity] = {};
};

struct StageLightGroupSet {
  int32_t groupCount = 0;
  StageLightGroup groups[kStageLightGroups] = {};
};

// ------------------------------------------------------- reading the block

// Why a block was refused.
enum STAGE_LIGHT_GROUP_RESULT : int32_t {
  STAGE_LIGHT_GROUP_OK = 0,
  STAGE_LIGHT_GROUP_SHORT = -1,        // no block, or shorter than its header
  STAGE_LIGHT_GROUP_BAD_VERSION = -2,  // the version is not "0600"
  STAGE_LIGHT_GROUP_CUT = -3,          // a counted group record lies beyond the block
  STAGE_LIGHT_GROUP_BAD_GROUP = -4,    // a capacity above 32, or a colour or fall-off that is no
                                       // number, infinite, or out of range
};

// The block read into the set: its first `count` (at most 40) group
// records, each with an empty row. The lights the set held are released
// first (ReleaseStageLightGroups). A block that fails leaves the set as it
// was, lights and all.
STAGE_LIGHT_GROUP_RESULT ReadStageLightGroups(const uint8_t* block, uint32_t size, StageLightGroupSet* set);
// The same as a yes or no; false also for a null set.
bool CheckStageLightGroupFile(const uint8_t* block, uint32_t size, StageLightGroupSet* set);

// ----------------------------------------------------------------- rows ---

// Appends the part's light to row `row` (0..groupCount-1) while the row is
// below its capacity: at the part's centre, in the group's colour, owned
// by the part, and registered with the light manager as a stage point
// light of range kStageObjectLightRange with the group's fall-off (the
// part as its region). The light's index is kStageObjectLightNone without
// a light manager or when its pool is full; the light is queued either
// way. False, nothing queued, for another row, a full row, or a null part
// or set.
bool QueueObjectLight(int32_t row, const StageObjectEntry* entry, StageLightGroupSet* set);
// Every queued light handed back to the light manager (freed at once) and
// every row emptied; the groups stay. A light the manager no longer holds
// for its part (freed by a clear of the manager, its index perhaps handed
// out again) is only forgotten. Nothing for a null set.
void ReleaseStageLightGroups(StageLightGroupSet* set);
