#pragma once
// Writer of stage object data files ("DJBO"; the known part of the layout
// is described in game/stage/stage_object_data.h): test fixtures and fuzz
// seeds.
//
//   datawriters::StageObjectDataFile file;
//   datawriters::StageObjectGroupRecord group;
//   group.subEntries[0] = {1, 300};  // kind 1, map bit 300
//   file.groups.push_back(group);
//   std::vector<uint8_t> bytes = datawriters::BuildStageObjectDataFile(file);
//
// Only the header, the block headers and the group records' sub-entries
// have known meanings; the entry data and blocks 3 and 4 are written as
// the bytes given. Broken files: the magic, version and group count word
// can be overridden, and the result is a plain vector to shorten.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace datawriters {

// A 512-byte group record: the eight sub-entries' first two 16-bit words
// (kind, map bit); every other byte zero.
struct StageObjectGroupRecord {
  std::array<std::array<uint16_t, 2>, 8> subEntries{};
};

struct StageObjectDataFile {
  std::vector<StageObjectGroupRecord> groups;
  std::vector<uint8_t> entryBlock;  // block 1
  std::vector<uint8_t> block3;
  std::vector<uint8_t> block4;
  uint16_t headerWord6 = 0;
  uint16_t headerWord10 = 0;
  uint16_t keyCount = 0;
  std::optional<uint32_t> magic;
  std::optional<uint16_t> version;
  std::optional<uint16_t> groupCountWord;
};

std::vector<uint8_t> BuildStageObjectDataFile(const StageObjectDataFile& file);

}  // namespace datawriters
