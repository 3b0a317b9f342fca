#pragma once
// hxgl::CSimpleFileInputStream: an input stream over a file open on the
// system object's file device. The stream holds only the handle: its owner
// opens the file with CFileDevice::Open straight into GetHandleSlot(), and
// destroying the stream leaves the file open.
//
// Every operation reads at the device stream's own position. Without a
// system object, a device or an open handle every count is 0.

#include <cstdint>

#include "engine/core/files/input_stream.h"

namespace hxgl {

class CSimpleFileInputStream : public IInputStream {
 public:
  CSimpleFileInputStream() = default;

  // Closes the handle on the device (its result is of no use to a reader)
  // and forgets it.
  void Close() override;
  // Seeks forward from the current position; the device stops at the end of
  // the file, so this is the distance actually moved. 0 when the seek fails.
  uint32_t Skip(uint32_t count) override;
  // 1, or 0 at the end of the file or on failure.
  uint32_t ReadByte(uint8_t* out) override;
  // The count read (cut at the end of the file), 0 on failure.
  uint32_t Read(void* buffer, uint32_t offset, uint32_t count) override;

  uint64_t GetHandle() const { return handle_; }
  // Where CFileDevice::Open stores the handle.
  uint64_t* GetHandleSlot() { return &handle_; }

 private:
  uint64_t handle_ = 0;  // 0 when closed
};

}  // namespace hxgl
