#pragma once
// ModelPartBlock: the designer's records of each model part: a 134-byte
// part record and a 22-byte body record per model-part number. Additional
// content copies the records of the model parts it brings into it.

#include <cstdint>
#include <span>

// One record pair per model index 0..238, the range a character's model
// word takes.
inline constexpr int32_t kModelPartRecordCount = 239;
inline constexpr uint32_t kModelPartRecordBytes = 134;
inline constexpr uint32_t kModelPartBodyBytes = 22;
// Copied body bytes land this far into the body record; its first four
// bytes are the designer's own.
inline constexpr uint32_t kModelPartBodyOffset = 4;

struct ModelPartBlock {
  uint8_t records[kModelPartRecordCount][kModelPartRecordBytes];
  uint8_t bodies[kModelPartRecordCount][kModelPartBodyBytes];
};

// The process's block, all zero at start; it lives until the program ends.
ModelPartBlock& GetModelPartBlock();

// Copies `record` (at most 134 bytes) into part record n and `body` (at
// most the 18 bytes after the body record's first four) into body record
// n; longer sources are cut. False for a null block or n outside
// 0..238, which store nothing.
bool CopyModelPartData(int32_t n, std::span<const uint8_t> record, std::span<const uint8_t> body,
                       ModelPartBlock* block);
