/*
 * Keeps one process-wide block of part records and overwrites the front of a part's pair with
 * caller bytes.
 */
#include "game/data/appearance/model_part_block.h"

#include <algorithm>
#include <cstring>

ModelPartBlock& GetModelPartBlock() {
  static ModelPartBlock block{};
  return block;
}

bool CopyModelPartData(int32_t n, std::span<const uint8_t> record, std::span<const uint8_t> body,
                       ModelPartBlock* block) {
  if (block == nullptr || n < 0 || n >= kModelPartRecordCount) return false;
  const size_t recordBytes = std::min<size_t>(record.size(), kModelPartRecordBytes);
  // An empty span may have a null pointer, which memcpy must not get. Bytes past a short source
  // keep their values.
  if (recordBytes != 0) std::memcpy(block->records[n], record.data(), recordBytes);
  const size_t bodyBytes = std::min<size_t>(body.size(), kModelPartBodyBytes - kModelPartBodyOffset);
  if (bodyBytes != 0) std::memcpy(block->bodies[n] + kModelPartBodyOffset, body.data(), bodyBytes);
  return true;
}
