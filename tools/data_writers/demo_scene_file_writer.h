#pragma once
// Builds demo scene files (and the curve tables inside them) for tests,
// fuzz seeds and tools.
//
//   datawriters::DemoSceneSpec scene;
//   scene.header.length = 300.0f;
//   scene.curves = {0.5f, 2.0f};            // two rows of constant value
//   scene.cameras.push_back({{0.0f, 60.0f, {0, 1}}});
//   std::vector<uint8_t> file = datawriters::BuildDemoSceneFile(scene);
//
// Layout written: a container (u32 count, then u32 offset and u32 size per
// sub-file) of fifteen sub-files: the 36-byte header, the item lists of
// sub-files 1..7 and 9..13 (the same container shape, offsets from the
// sub-file), record blobs (entry 0 parameter block, entry 1 key list),
// the lighting blob of eleven entries as sub-file 8, and the curve table
// as sub-file 14 (empty when there are no rows). Little-endian throughout.
// Broken files are made by editing the result (see the tests).

#include <array>
#include <cstdint>
#include <vector>

namespace datawriters {

struct DemoSceneHeaderSpec {
  float position[3] = {};
  float angle1 = 0.0f;  // degrees, at offset 16
  float angle2 = 0.0f;
  float angle3 = 0.0f;
  float length = 0.0f;
};

struct DemoFloatKeySpec {
  float start = 0.0f;
  float length = 0.0f;
};

struct DemoViewKeySpec {
  uint16_t start = 0;
  uint16_t length = 0;
  std::array<uint16_t, 6> values{};
};

struct DemoCameraMotionKeySpec {
  float start = 0.0f;
  float length = 0.0f;
  int32_t motionId = -1;
  uint16_t valueRow = 0xFFFF;
  uint16_t secondValue = 0;
};

struct DemoActorKeySpec {
  float start = 0.0f;
  float length = 0.0f;
  int32_t motionId = -1;
  std::array<uint16_t, 10> words{};
};

struct DemoActorSpec {
  float position[3] = {};
  float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // quaternion x, y, z, w
  int32_t code = -1;
  int32_t key = -1;
  int32_t costume = -1;
  std::vector<DemoActorKeySpec> keys;
};

struct DemoActorResourceSpec {
  int32_t slot = 0;
  std::vector<DemoFloatKeySpec> keys;
};

struct DemoObjectKeySpec {
  float start = 0.0f;
  float length = 0.0f;
  int32_t motionId = -1;
  std::array<uint16_t, 7> words{};
};

struct DemoObjectSpec {
  float position[3] = {};
  float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  int32_t modelOrCharacter = -1;  // model id (first table), character code (second)
  int32_t modelRow = -1;
  int32_t attachCode = -1;
  int16_t attach = 0;  // point + 110 x group
  int16_t actorKey = -1;
  std::vector<DemoObjectKeySpec> keys;
};

struct DemoEffectSpec {
  float position[3] = {};
  float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float scale[3] = {1.0f, 1.0f, 1.0f};
  int32_t number = 0;
  int32_t valueA = 0;
  int32_t valueB = 0;
  int32_t attachCode = -1;
  int32_t modelId = -1;
  int32_t characterCode = -1;
  std::array<int16_t, 4> words{-1, -1, -1, -1};
  int16_t attach = 0;
  std::vector<DemoFloatKeySpec> keys;
};

// A lighting key: 16-bit start and length, then its words (padded with
// zeros to the key size of its list).
struct DemoShortKeySpec {
  int16_t start = 0;
  int16_t length = 0;
  std::vector<uint16_t> words;
};

struct DemoPointLightSpec {
  float colour[3] = {1.0f, 1.0f, 1.0f};
  float position[3] = {};
  float scale = 1.0f;
  float falloff = 0.0f;
  float range = 1000.0f;
  std::vector<DemoShortKeySpec> keys;
};

struct DemoSpotLightSpec {
  float scale = 1.0f;
  float falloff = 0.0f;
  float range = 1000.0f;
  float inner = 30.0f;
  float outer = 60.0f;
  float third = 0.0f;
  std::vector<DemoShortKeySpec> keys;
};

struct DemoLightingSpec {
  // Keys of sub-tracks 0..8 (tint, directional 1-4, vector E, channels,
  // vector F, the last one).
  std::array<std::vector<DemoShortKeySpec>, 9> subTracks;
  std::vector<DemoPointLightSpec> points;
  std::vector<DemoSpotLightSpec> spots;
  uint32_t entryCount = 11;  // 9 or 10 leave the later sub-tracks out
};

struct DemoCameraKeySpec {
  float start = 0.0f;
  float length = 0.0f;
  std::array<uint16_t, 17> rows{};
  uint16_t fadeFlag = 1;  // 0: a fade-out cue
  uint16_t fadeKind = 0;  // 1: fade in over the key
};

struct DemoVoiceSpec {
  int32_t number = 0;
  int32_t channel = 0;
  int32_t slot = 0;
  std::vector<DemoFloatKeySpec> keys;
};

struct DemoBgmKeySpec {
  float start = 0.0f;
  float length = 0.0f;
  uint32_t value1 = 0;
  float time1 = 0.0f;  // from the key's start
  uint32_t value2 = 0;
  float time2 = 0.0f;
};

struct DemoBgmSpec {
  int32_t valueA = 0;
  int32_t valueB = 0;
  float timeA = 0.0f;
  float timeB = 0.0f;
  std::vector<DemoBgmKeySpec> keys;
};

struct DemoGimmickKeySpec {
  float start = 0.0f;
  float length = 0.0f;
  uint16_t rowA = 0xFFFF;
  uint16_t wordsA[2] = {};
  uint16_t rowB = 0xFFFF;
  uint16_t wordsB[2] = {};
};

struct DemoGimmickSpec {
  int32_t stageObjectIndex = -1;
  int32_t kind = 0;
  std::vector<DemoGimmickKeySpec> keys;
};

struct DemoDistanceKeySpec {
  float start = 0.0f;
  float length = 0.0f;
  std::array<uint16_t, 6> rows{};
};

struct DemoSceneSpec {
  DemoSceneHeaderSpec header;
  std::vector<std::vector<DemoViewKeySpec>> viewLists;
  std::vector<DemoCameraMotionKeySpec> cameraMotion;
  std::vector<DemoActorSpec> actors;
  std::vector<DemoActorResourceSpec> actorResources;
  std::vector<DemoObjectSpec> objects;
  std::vector<DemoObjectSpec> secondObjects;
  std::vector<DemoEffectSpec> effects;
  DemoLightingSpec lighting;
  std::vector<std::vector<DemoCameraKeySpec>> cameras;
  std::vector<DemoVoiceSpec> voices;
  std::vector<DemoBgmSpec> bgms;
  std::vector<DemoGimmickSpec> gimmicks;
  std::vector<std::vector<DemoDistanceKeySpec>> distances;
  // One keyless row per value: the row reads that value at every time.
  std::vector<float> curves;
  // Bytes appended to every key list, so a list is not a whole number of
  // keys.
  uint32_t keyListTail = 0;
};

// A curve table of keyless rows, row r of constant value constants[r].
std::vector<uint8_t> BuildDemoCurveTable(const std::vector<float>& constants);
std::vector<uint8_t> BuildDemoSceneFile(const DemoSceneSpec& scene);

}  // namespace datawriters
