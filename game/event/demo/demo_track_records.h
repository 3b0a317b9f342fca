#pragma once
// The track records of a demo scene entry, as the scene file reader fills
// them and the entry playback evaluates them.
//
// Sections: keys and records of the scene-level tracks (view placement,
// camera motion), actors and their resources, objects and effects, the
// lighting record, camera, voice, BGM, gimmick and distance tracks.
//
// Every record begins with its evaluation state, then its key list. Every
// key begins with its start and its end frame; the file stores a length,
// the reader stores start + length. A "row" is a 16-bit row of the entry's
// curve table. These records live in memory only (they hold pointers); the
// file layouts they are read from are in demo_scene_file.cpp.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

namespace hxgl {
class IMemoryAllocator;
}

// ------------------------------------------- scene-level tracks --------

struct DemoViewPlacementKey {
  uint16_t start;
  uint16_t end;  // start + length, kept 16-bit
  uint16_t values[6];
};
static_assert(sizeof(DemoViewPlacementKey) == 16);

struct DemoViewPlacementList {
  float position = 0.0f;
  uint32_t keyCount = 0;
  DemoViewPlacementKey* keys = nullptr;
};

struct DemoCameraMotionKey {
  float start;
  float end;
  int32_t motionId;  // -1 = none
  uint16_t valueRow;
  uint16_t secondValue;
};

struct DemoCameraMotionTrack {
  int32_t currentKey = 0;
  uint32_t keyCount = 0;
  DemoCameraMotionKey* keys = nullptr;
  hxgl::IMemoryAllocator* owner = nullptr;
  const hxgl::S_MATRIX44* parentMatrix = nullptr;
  int32_t spare = 0;
  void* heldMotion = nullptr;
  int32_t previewFlag = 0;
  int32_t currentMotionId = -1;
  int32_t previousMotionId = -1;
  int32_t releaseMotionId = -1;
  int32_t changeCounter = 0;
  float value = 64.0f;
  float valueB = 0.0f;
  uint8_t releasePending = 0;
};

// ----------------------------------------- actors and their resources --

// The whole converted actor key (the second key array).
struct DemoActorKey {
  float start;
  float end;
  int32_t motionId;  // -1 = none
  uint16_t valueRow;
  uint16_t positionRows[3];
  uint16_t angleRows[3];  // degrees
  uint16_t words[3];
};
static_assert(sizeof(DemoActorKey) == 32);

// The first key array: start, end and the motion id of each key.
struct DemoActorKeyHead {
  float start;
  float end;
  int32_t motionId;
};

inline constexpr int32_t kDemoActorMotionSlots = 8;
inline constexpr int32_t kDemoCharacterRowCount = 2360;

// The actor head that the realm event cast shares with the demo actor
// track: who the actor is, which index it took, what it holds.
struct DemoActorHead {
  int32_t characterRow = -1;  // 0..2359 plays; any other row is skipped
  int32_t secondId = -1;
  int32_t costume = -1;  // 0..12 when set
  int32_t listKind = 0;  // 0: owned by the event scene
  int32_t actorIndex = -1;
  int32_t order = 0;  // place among the kept actor tracks
  int32_t motionCount = 0;
  int32_t unitBinding = -1;
  // 2 while the actor modules play the entry, 3 once they stopped it.
  int32_t playWord = 0;
  int32_t motionIds[kDemoActorMotionSlots];
  int32_t motionLinks[kDemoActorMotionSlots];
  int32_t motionParams[kDemoActorMotionSlots];
  int32_t reserved[kDemoActorMotionSlots];
  hxgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 rotation{};
  hxgl::S_VECTOR4 vectorB{};
  hxgl::S_VECTOR4 vectorC{};
  hxgl::IMemoryAllocator* allocator = nullptr;
  void* heldMotion = nullptr;
  int32_t boundUnitIndex = -1;
  float scale = 0.0f;
  float value = -1.0f;
  uint8_t present = 0;
  uint8_t indexAssigned = 0;
  uint8_t slotActor = 0;
  uint8_t shown = 0;

  DemoActorHead() {
    for (int32_t i = 0; i < kDemoActorMotionSlots; ++i) {
      motionIds[i] = motionLinks[i] = motionParams[i] = reserved[i] = -1;
    }
  }
};

struct DemoActorTrack {
  int32_t word = 0;
  DemoActorHead head;
  hxgl::S_VECTOR4 localPosition{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 localAngles{};
  uint32_t keyCount = 0;
  int32_t currentKey = 0;
  DemoActorKey* keys = nullptr;          // the whole keys
  DemoActorKeyHead* keyHeads = nullptr;  // start, end, motion id
  const hxgl::S_MATRIX44* parentMatrix = nullptr;
  int32_t currentMotionId = -1;
  int32_t previousMotionId = -1;
  int32_t releaseMotionId = -1;
  int32_t actorKey = -1;  // the link code actor-resource and object records match
  int32_t slot = -1;      // key A: the officer slot 0..8
  int32_t pairFlag = -1;  // key B
  int32_t variant = -1;
  int32_t actorCode = -1;
  // Set when the file's position is the origin: the keys' curves place the
  // actor under the entry's placement matrix.
  uint8_t placed = 0;
  uint8_t changed = 0;
  uint8_t spareBytes[2] = {};
};

struct DemoActorResourceKey {
  float start;
  float end;
  int32_t resourceNumber;  // an id of the resource registry's second list
  int16_t slot;
};

struct DemoActorResourceTrack {
  int32_t word = 0;
  int32_t currentKey = 0;
  uint32_t keyCount = 0;
  DemoActorResourceKey* keys = nullptr;
  hxgl::IMemoryAllocator* owner = nullptr;
  int32_t spare = -1;
  void* heldObject = nullptr;
  int32_t currentId = -1;
  int32_t previousId = -1;
  int32_t releaseId = -1;
  int32_t group = -1;     // group of the registry's second list: the slot
  int32_t linkCode = -1;  // the actor key of the actor of the same slot
  uint8_t releasePending = 0;
};

// ------------------------------------------------ objects and effects --

struct DemoObjectKey {
  float start;
  float end;
  int32_t motionId;  // -1 = none
  uint16_t valueRow;
  uint16_t positionRows[3];
  uint16_t angleRows[3];  // y, x, z in that order, degrees
};

struct DemoObjectKeyHead {
  float start;
  float end;
  int32_t motionId;
};

struct DemoObjectTrack {
  hxgl::S_VECTOR4 localPosition{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 localAngles{};
  hxgl::S_VECTOR4 worldPosition{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 worldAngles{};
  int32_t currentKey = 0;
  uint32_t keyCount = 0;
  DemoObjectKeyHead* keyHeads = nullptr;
  DemoObjectKey* keys = nullptr;
  // Load-time fields. The model id is the first table's field; the second
  // table's records carry a character code in its place.
  int32_t modelId = -1;
  int32_t characterCode = -1;
  int32_t modelRow = -1;
  int32_t actorCode = -1;  // the attach code
  int32_t attachPoint = -1;
  int32_t attachGroup = -1;
  int32_t actorKey = -1;
  int32_t type = 0;  // 0 first table, 1 second table
  hxgl::IMemoryAllocator* allocator = nullptr;
  void* heldMotion = nullptr;
  const hxgl::S_MATRIX44* parentMatrix = nullptr;
  int32_t currentMotionId = -1;
  int32_t previousMotionId = -1;
  int32_t releaseMotionId = -1;
  float value = -1.0f;
  uint8_t placementFromCurves = 0;  // the stored position was the origin
  uint8_t visible = 0;
  uint8_t attached = 0;
  uint8_t allValuesNegative = 1;
  uint8_t changed = 0;
};

struct DemoEffectKey {
  float start;  // its whole part made even, toward zero
  float end;
};

struct DemoEffectTrack {
  hxgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 angles{};
  hxgl::S_VECTOR4 scale{1.0f, 1.0f, 1.0f, 1.0f};
  const hxgl::S_MATRIX44* parentMatrix = nullptr;
  int32_t effectNumber = 0;  // the effect id is 1964 + this number
  int32_t valueA = 0;
  int32_t valueB = 0;
  int32_t attachCode = -1;  // Q
  int32_t modelId = -1;     // R
  int32_t characterCode = -1;  // S
  int16_t words[4] = {};       // the fourth is U
  int32_t attachPoint = 0;
  int32_t attachGroup = 0;
  int32_t kind = 0;  // 0..5, from Q, R, S and U
  int32_t currentKey = 0;
  uint32_t keyCount = 0;
  DemoEffectKey* keys = nullptr;
  // Evaluation state.
  float advanceFrames = 0.0f;
  int32_t targetIndex = -1;
  int32_t state = 0;
  float duration = 0.0f;
  uint8_t ended = 0;
  int32_t effectHandle = -1;  // 16-bit effect slot, 16-bit serial; -1 none
  hxgl::IMemoryAllocator* allocator = nullptr;
};

// ------------------------------------------------- the lighting record --

// Keys of the lighting sub-tracks: 16-bit frames, then curve rows.
struct DemoLightTintKey {
  int16_t start;
  int16_t end;
  uint16_t rows[3];  // x, y, z
  uint16_t mode;     // 2: the override weight falls over the key
};
static_assert(sizeof(DemoLightTintKey) == 12);

struct DemoDirectionalLightKey {
  int16_t start;
  int16_t end;
  uint16_t colourRows[3];
  uint16_t angleRows[2];
  uint16_t spare;
};
static_assert(sizeof(DemoDirectionalLightKey) == 16);

// Sub-tracks 5 and 7.
struct DemoLightVectorKey {
  int16_t start;
  int16_t end;
  uint16_t rows[3];
  uint16_t spare;
};
static_assert(sizeof(DemoLightVectorKey) == 12);

struct DemoLightChannelKey {
  int16_t start;
  int16_t end;
  uint16_t rowA;
  uint16_t rowB;
};
static_assert(sizeof(DemoLightChannelKey) == 8);

struct DemoLightFogKey {
  int16_t start;
  int16_t end;
  uint16_t rows[11];
  uint16_t spare[3];
};
static_assert(sizeof(DemoLightFogKey) == 32);

struct DemoPointLightKey {
  int16_t start;
  int16_t end;
  uint16_t colourRows[3];
  uint16_t positionRows[3];
};
static_assert(sizeof(DemoPointLightKey) == 16);

struct DemoSpotLightKey {
  int16_t start;
  int16_t end;
  uint16_t positionRows[3];
  uint16_t colourRows[3];
  uint16_t yawRow;
  uint16_t pitchRow;
  uint16_t spare;
};

template <class Key>
struct DemoLightSubTrack {
  int32_t currentKey = 0;
  uint32_t keyCount = 0;
  Key* keys = nullptr;
  int32_t spare = 0;
};

struct DemoPointLightDefinition {
  float colour[3];
  float spareA;
  float position[3];
  float spareB;
  float scale;    // 0.5 when stored as 0
  float falloff;
  float range;    // 1000.0 when stored as 0
  float spareC[2];
  uint32_t keyCount;
  DemoPointLightKey* keys;
  int32_t spareD;
};

struct DemoPointLightState {
  hxgl::S_VECTOR4 colour;
  hxgl::S_VECTOR4 position;
  hxgl::S_VECTOR4 zero;
  float attenuation[4];  // 1/(range x scale)^2, falloff + 1, 1.0, range^2
};

struct DemoSpotLightDefinition {
  float scale;
  float falloff;
  float range;
  float spareA;
  float innerAngle;  // degrees
  float outerAngle;  // degrees
  float thirdValue;
  float spareB[2];
  uint32_t keyCount;
  DemoSpotLightKey* keys;
  int32_t spareC;
};

struct DemoSpotLightState {
  hxgl::S_VECTOR4 colour;
  hxgl::S_VECTOR4 direction;
  hxgl::S_VECTOR4 position;
  hxgl::S_VECTOR4 zero;
  float attenuation[4];
  float cone[4];  // cos(outer / 2) x k, inner and outer in radians, k
};

struct DemoDirectionalLight {
  hxgl::S_VECTOR4 direction{};
  hxgl::S_VECTOR4 colour{-1.0f, -1.0f, -1.0f, 1.0f};
};

struct DemoLightingTrack {
  // Evaluated state.
  hxgl::S_VECTOR4 tint{-1.0f, -1.0f, -1.0f, 1.0f};
  DemoDirectionalLight directional[4];
  int32_t words[8] = {};
  float channelA = -1.0f;
  hxgl::S_VECTOR4 vectorE{-1.0f, -1.0f, -1.0f, 1.0f};
  hxgl::S_VECTOR4 vectorF{-1.0f, -1.0f, -1.0f, 1.0f};
  hxgl::S_VECTOR4 vectorC{-1.0f, -1.0f, -1.0f, 1.0f};
  hxgl::S_VECTOR4 vectorD{-1.0f, -1.0f, -1.0f, 1.0f};
  float distance1 = -100.0f;
  float distance2 = -100.0f;
  float values[3] = {-1.0f, -1.0f, -1.0f};  // values 3, 4 and 5
  DemoPointLightState* pointStates = nullptr;
  DemoSpotLightState* spotStates = nullptr;
  hxgl::IMemoryAllocator* allocator = nullptr;
  // The nine sub-tracks in their order 0..8.
  DemoLightSubTrack<DemoLightTintKey> tintTrack;
  DemoLightSubTrack<DemoDirectionalLightKey> directionalTracks[4];
  DemoLightSubTrack<DemoLightVectorKey> vectorETrack;
  DemoLightSubTrack<DemoLightChannelKey> channelTrack;
  DemoLightSubTrack<DemoLightVectorKey> vectorFTrack;
  DemoLightSubTrack<DemoLightFogKey> fogTrack;
  DemoPointLightDefinition* pointLights = nullptr;
  DemoSpotLightDefinition* spotLights = nullptr;
  int32_t previewFlag = 0;
  uint32_t pointLightCount = 0;
  uint32_t spotLightCount = 0;
  float overrideWeight = 1.0f;
  float channelB = -1.0f;
  uint8_t* pointLightOverride = nullptr;  // one byte per point light; set: not evaluated
  uint8_t overrideByte = 0;
};

// ------------------- camera, voice, BGM, gimmick and distance tracks --

inline constexpr int32_t kDemoCameraChannels = 17;

struct DemoCameraKey {
  float start;
  float end;
  // Rows of channels 0, 1, 6, 7, 8, 2, 3, 4, 5, 15, 16, 13, 14, 9, 10, 11,
  // 12 in that order (the order of the file).
  uint16_t rows[kDemoCameraChannels];
  uint16_t fadeFlag;  // 0: the key is a fade-out cue
  uint16_t fadeKind;  // 1: fade in over the key
  uint16_t spare;
};
static_assert(sizeof(DemoCameraKey) == 48);

struct DemoCameraTrack {
  int32_t currentKey = 0;
  uint32_t keyCount = 0;
  DemoCameraKey* keys = nullptr;
  int32_t word = 0;
  hxgl::IMemoryAllocator* allocator = nullptr;
  int32_t previewFlag = 0;
  float channels[kDemoCameraChannels] = {1.0f, 1.0f};
  int32_t spare = 0;
};

struct DemoVoiceKey {
  float start;
  float end;
};

struct DemoVoiceTrack {
  int32_t currentKey = 0;
  uint32_t keyCount = 0;
  DemoVoiceKey* keys = nullptr;
  hxgl::IMemoryAllocator* owner = nullptr;
  int32_t spare = 0;
  uint8_t fired = 0;
  int32_t word = 0;
  int32_t voiceNumber = 0;  // 0..24; plays when the entry's voice counter reaches it
  int32_t voiceChannel = 0;  // stored, not read by the evaluation
  int32_t slot = 0;          // stored, not read by the evaluation
  float playParameter = 0.0f;
};

struct DemoBgmKey {
  float start;
  float fadeOutTime;  // the key's end
  uint32_t switchOffsetA;
  float switchTimeA;  // absolute
  uint32_t switchOffsetB;
  float switchTimeB;  // absolute
};

struct DemoBgmTrack {
  int32_t currentKey = 0;
  uint32_t keyCount = 0;
  DemoBgmKey* keys = nullptr;
  hxgl::IMemoryAllocator* owner = nullptr;
  int32_t bgmCode = 0;      // value A of the file
  int32_t baseNumber = 0;   // value B of the file
  float fadeInFrames = 0.0f;   // time A, never negative
  float fadeOutFrames = 0.0f;  // time B, at least time A
  uint8_t fadeOutPending = 0;
  uint8_t startedThisStep = 0;
  uint8_t secondTrackStop = 0;
};

struct DemoGimmickKey {
  float start;
  float end;
  uint16_t rowA;
  uint16_t wordsA[2];
  uint16_t rowB;
  uint16_t wordsB[2];
};

struct DemoGimmickTrack {
  int32_t word = 0;
  uint32_t keyCount = 0;
  DemoGimmickKey* keys = nullptr;
  hxgl::IMemoryAllocator* owner = nullptr;
  int32_t words[5] = {};
  int32_t stageObjectIndex = -1;
  int32_t previewFlag = 0;
  int32_t kind = 0;  // 0 or 1
  float lastAngle = 0.0f;
  uint8_t enabled = 0;
};

struct DemoDistanceKey {
  float start;
  float end;
  uint16_t rows[6];
};

struct DemoDistanceTrack {
  int32_t currentKey = 0;
  uint32_t keyCount = 0;
  DemoDistanceKey* keys = nullptr;
  hxgl::IMemoryAllocator* owner = nullptr;
  int32_t spare = 0;
  int32_t previewFlag = 0;
  // near 1, far 1, far 2, density, near 2, limit
  float channels[6] = {};
};
