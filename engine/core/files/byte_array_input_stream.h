#pragma once
// hxgl::CByteArrayInputStream: an input stream over a memory block the caller
// keeps alive, usually built as a local object around data already loaded.

#include <cstdint>

#include "engine/core/files/input_stream.h"

namespace hxgl {

class CByteArrayInputStream : public IInputStream {
 public:
  // Empty: no block, size 0, position 0.
  CByteArrayInputStream() = default;

  // Points the stream at `size` bytes at `data`, position 0. False for null
  // data, which leaves the stream as it was.
  bool Open(const void* data, uint32_t size);

  // Forgets the block.
  void Close() override;
  // Advances by min(count, bytes left); returns that.
  uint32_t Skip(uint32_t count) override;
  uint32_t ReadByte(uint8_t* out) override;
  // Copies min(count, bytes left) to buffer + offset.
  uint32_t Read(void* buffer, uint32_t offset, uint32_t count) override;

  uint32_t GetPosition() const { return position_; }
  uint32_t GetSize() const { return size_; }

 private:
  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t position_ = 0;  // never above size_
};

}  // namespace hxgl
