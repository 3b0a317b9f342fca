/*
 * Supplies default Skip and Read as loops over the virtual ReadByte, the one method a derived
 * stream must implement.
 */
#include "engine/core/files/input_stream.h"

namespace hxgl {

void IInputStream::Close() {}

uint32_t IInputStream::Skip(uint32_t count) {
  uint32_t skipped = 0;
  uint8_t scratch = 0;
  while (skipped < count && ReadByte(&scratch) != 0) ++skipped;
  return skipped;
}

uint32_t IInputStream::Read(void* buffer, uint32_t offset, uint32_t count) {
  if (buffer == nullptr) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer) + offset;
  // The count is tested before ReadByte, so no byte past the request is consumed.
  uint32_t stored = 0;
  while (stored < count && ReadByte(out + stored) != 0) ++stored;
  return stored;
}

}  // namespace hxgl
