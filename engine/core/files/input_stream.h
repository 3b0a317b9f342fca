#pragma once
// hxgl::IInputStream: the one reading interface of the engine's loaders, so
// that a parser runs unchanged over a memory block or an open file.
//
// Counts, offsets and results are unsigned 32-bit. A stream reports failure
// only through its counts: 0, or fewer bytes than asked. A stream owns
// nothing: destroying one releases nothing (a file stream's handle stays
// open until its owner closes it).

#include <cstdint>

namespace hxgl {

class IInputStream {
 public:
  // Slot 0.
  virtual ~IInputStream() = default;
  // Slot 1: does nothing here.
  virtual void Close();
  // Slot 2: the number of bytes skipped. The default reads byte by byte.
  virtual uint32_t Skip(uint32_t count);
  // Slot 3: 1 when a byte was stored at `out`, 0 at the end of the data, on
  // failure or when `out` is null.
  virtual uint32_t ReadByte(uint8_t* out) = 0;
  // Slot 4: stores up to `count` bytes at buffer + offset; the number stored.
  // The default reads byte by byte until a ReadByte returns 0.
  virtual uint32_t Read(void* buffer, uint32_t offset, uint32_t count);

  IInputStream(const IInputStream&) = delete;
  IInputStream& operator=(const IInputStream&) = delete;

 protected:
  IInputStream() = default;
};

}  // namespace hxgl
