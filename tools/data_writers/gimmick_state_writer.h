#pragma once
// Writer of gimmick state blocks ("SGTS", the stage gimmicks' part of the
// save data) for test fixtures and fuzz seeds:
//
//   datawriters::GimmickStateBlock block;
//   block.count = 3;                              // the set's gimmick count
//   block.records.push_back({19, 0, {2}});        // lever record 0: state 2
//   std::vector<uint8_t> bytes = datawriters::BuildGimmickStateBlock(block);
//
// A 16-byte header (magic, version, size, count) and the 31 category
// regions at their fixed places (the writer keeps its own copy of the
// layout, so a slip in the reader's table shows). Bytes no record names are
// `fill`. Broken blocks: magic, version and size can be overridden, and the
// result is a plain vector to shorten or patch.

#include <array>
#include <cstdint>
#include <vector>

namespace datawriters {

inline constexpr uint32_t kGimmickStateBytes = 37024;

struct GimmickStateRecord {
  int32_t category = 0;
  int32_t index = 0;            // the record within the category
  std::vector<int32_t> words;   // at most the record's width
};

struct GimmickStateBlock {
  std::array<char, 4> magic = {'S', 'G', 'T', 'S'};
  int32_t version = 2;
  uint32_t size = kGimmickStateBytes;
  int32_t count = 0;
  uint8_t fill = 0;
  std::vector<GimmickStateRecord> records;
};

// The byte offset of record `index` of a category 0..30 (no range check
// of the index); 0 for another category.
uint32_t GimmickStateRecordOffset(int32_t category, int32_t index);
// The width in bytes of a category's records; 0 for another category.
uint32_t GimmickStateRecordBytes(int32_t category);

// The block; a record of an unknown category or with more words than its
// width is left out.
std::vector<uint8_t> BuildGimmickStateBlock(const GimmickStateBlock& block);

}  // namespace datawriters
