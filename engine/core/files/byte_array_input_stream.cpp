/*
 * Serves reads from a caller's memory block by moving a position through it. A request is cut to
 * the bytes left, so the position never passes the size and `size_ - position_` cannot wrap.
 */
#include "engine/core/files/byte_array_input_stream.h"

#include <algorithm>
#include <cstring>

namespace hxgl {

bool CByteArrayInputStream::Open(const void* data, uint32_t size) {
  if (data == nullptr) return false;
  data_ = static_cast<const uint8_t*>(data);
  size_ = size;
  position_ = 0;
  return true;
}

void CByteArrayInputStream::Close() {
  data_ = nullptr;
  size_ = 0;
  position_ = 0;
}

uint32_t CByteArrayInputStream::Skip(uint32_t count) {
  // With size 10 and position 8, a count of 5 becomes 2.
  const uint32_t n = std::min(count, size_ - position_);
  position_ += n;
  return n;
}

uint32_t CByteArrayInputStream::ReadByte(uint8_t* out) {
  if (out == nullptr || position_ >= size_) return 0;
  *out = data_[position_++];
  return 1;
}

uint32_t CByteArrayInputStream::Read(void* buffer, uint32_t offset, uint32_t count) {
  const uint32_t n = std::min(count, size_ - position_);
  if (n == 0) return 0;
  // A caller without a buffer gets nothing rather than losing the bytes.
  if (buffer == nullptr) return 0;
  // `offset` shifts the destination only.
  std::memcpy(static_cast<uint8_t*>(buffer) + offset, data_ + position_, n);
  position_ += n;
  return n;
}

}  // namespace hxgl
