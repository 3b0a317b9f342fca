#pragma once
// Writer of stage object data files ("DJBO"; the layout is described in
// game/stage/stage_object_data.h): test fixtures and fuzz seeds.
//
//   datawriters::StageObjectDataFile file;
//   datawriters::StageObjectPartRecord part;
//   part.lodClass = 3; part.effectSlots = 2; part.firstPlacement = 0;
//   file.parts.push_back(part);
//   file.placements.push_back({{0, 100, 0, 1}, {0, 0, 0, 1}});
//   datawriters::StageObjectGroupRecord group;
//   group.partCount = 1; group.gimmickKind = 0;
//   file.groups.push_back(group);
//   std::vector<uint8_t> bytes = datawriters::BuildStageObjectDataFile(file);
//
// Broken files: the magic, version and group count word can be overridden,
// any field takes any value, and the result is a plain vector to shorten.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace datawriters {

using Float4 = std::array<float, 4>;

struct StageObjectPartRecord {
  Float4 position{0, 0, 0, 1};
  Float4 rotation{0, 0, 0, 1};
  std::array<float, 3> localMin{};
  std::array<float, 3> localMax{};
  int8_t collisionOption = 0;
  uint8_t material = 0;
  int8_t lodClass = 3;
  uint8_t debrisClass = 0;
  uint32_t debrisFlags = 0;
  uint8_t obstacle = 0;
  uint8_t deployMark = 0;
  uint8_t kind = 0;
  int8_t countByte = 0;
  uint16_t flags = 0;
  uint8_t effectSlots = 0;
  uint8_t farCollision = 0;
  uint32_t firstPlacement = 0xFFFFFFFFu;  // none: every slot at the origin
  uint16_t shapeCount = 0;
  uint16_t boxCount = 0;
  uint32_t firstShape = 0;
  uint32_t firstBox = 0;
};

struct StageObjectGroupRecord {
  Float4 position{0, 0, 0, 1};
  Float4 rotation{0, 0, 0, 1};
  Float4 referencePoint{0, 0, 0, 1};
  uint32_t firstPart = 0;
  uint16_t partCount = 0;
  int16_t gimmickKind = -1;
  int8_t durabilityClass = 0;
  int8_t targetSide = -1;
  uint8_t hitFilter = 0;
  int8_t pointMode = 0;
  uint8_t flags = 0;
  int16_t parameterNumber = -1;
  int16_t linkId = -1;
  int8_t param1 = -1;
  uint8_t param2 = 0;
  int32_t placementIndex = -1;
  int32_t battleWord = -1;
  // The eight sub-entries' first two 16-bit words (kind, map bit).
  std::array<std::array<uint16_t, 2>, 8> subEntries{};
};

// A collision record: a shape (offset, template kind and index) or a box
// (centre, size); both are two four-float halves.
struct StageObjectCollisionRecord {
  Float4 first{0, 0, 0, 1};
  Float4 second{};
};
StageObjectCollisionRecord StageObjectShape(Float4 offset, int32_t templateKind, int32_t templateIndex);

struct StageObjectDataFile {
  std::vector<StageObjectGroupRecord> groups;
  std::vector<StageObjectPartRecord> parts;
  std::vector<std::array<Float4, 2>> placements;  // position, rotation
  std::vector<StageObjectCollisionRecord> collisions;
  uint16_t headerWord6 = 0;
  uint16_t headerWord10 = 0;
  uint16_t keyCount = 0;
  std::optional<uint32_t> magic;
  std::optional<uint16_t> version;
  std::optional<uint16_t> groupCountWord;
  // Bytes appended to the part block (a block that is not whole records).
  uint32_t partBlockPadding = 0;
};

std::vector<uint8_t> BuildStageObjectDataFile(const StageObjectDataFile& file);

}  // namespace datawriters
