/*
 * Adapts a file device handle to the input stream interface. Each operation looks up the global
 * device afresh, and the position lives there, so Skip and Read advance the same cursor.
 */
#include "engine/core/files/simple_file_input_stream.h"

#include "engine/core/files/file_device.h"

namespace hxgl {

void CSimpleFileInputStream::Close() {
  if (handle_ == 0) return;
  if (CFileDevice* device = GetGlobalFileDevice()) device->Close(&handle_);
  // Cleared even when there is no device, so a second Close returns early.
  handle_ = 0;
}

uint32_t CSimpleFileInputStream::Skip(uint32_t count) {
  CFileDevice* device = GetGlobalFileDevice();
  if (device == nullptr || handle_ == 0) return 0;
  const uint64_t before = device->Tell(handle_);
  uint64_t after = 0;
  // With 10 bytes left at position 90, a skip of 50 ends at 100 and returns 10.
  if (device->Seek(handle_, count, kSeekCurrent, &after) != kFileOk) return 0;
  // The device clamps at the end of the file, never before the start, so
  // the distance fits the request.
  return after > before ? static_cast<uint32_t>(after - before) : 0;
}

uint32_t CSimpleFileInputStream::ReadByte(uint8_t* out) {
  if (out == nullptr) return 0;
  return Read(out, 0, 1);
}

uint32_t CSimpleFileInputStream::Read(void* buffer, uint32_t offset, uint32_t count) {
  CFileDevice* device = GetGlobalFileDevice();
  if (device == nullptr || handle_ == 0 || buffer == nullptr) return 0;
  uint64_t done = 0;
  // The offset shifts the destination inside the buffer, not the file position.
  if (device->Read(handle_, static_cast<uint8_t*>(buffer) + offset, count, &done) != kFileOk) {
    return 0;
  }
  return static_cast<uint32_t>(done);
}

}  // namespace hxgl
