#pragma once
// hxgl::CSoundStreamFile: the engine's stream file, read through the
// engine's file device (its I/O threads serialise the requests) instead of
// the platform's files. A memory-resident stream reads as in the library's
// base. Stream readers reach it only through the stream file operations.
//
// Results as the library's stream files: 0; -3 not open; -4 no file device;
// -5 bad argument; -6 no handle; -8 already open; -9 open failed (the file
// device's error, mapped to Win32, in the out error); -10 read failed.

#include <cstdint>

#include "sound/hxsl/hxsl_str_file.h"

namespace hxgl {

class CFileDevice;

// The file device's result as a Win32 error code.
uint32_t FileDeviceErrorToWin32(int32_t result);

class CSoundStreamFile : public hxsl::CHxslStrFile {
 public:
  // `device` null: the system object's file device, looked up at each open.
  explicit CSoundStreamFile(CFileDevice* device = nullptr) : device_(device) {}
  ~CSoundStreamFile() override;

  int32_t OpenByName(const char* name, uint32_t* error) override;
  int32_t Close() override;
  int32_t Read(void* buffer, uint32_t size, uint64_t offset, uint32_t* error) override;
  bool IsOpen() const override;
  int32_t GetDeviceState() override;
  int32_t SetDeviceOption(uint32_t option) override;

  // The device's open with its flags and priority ("mode").
  int32_t OpenDevice(const char* name, int32_t flags, int32_t mode, uint32_t* error);
  // The device's range open inside an open file: `size` bytes at `offset`.
  int32_t OpenDeviceEx(uint64_t parent, uint64_t offset, uint64_t size, int32_t flags, int32_t mode,
                       uint32_t* error);

  uint64_t DeviceHandle() const { return deviceHandle_; }

 protected:
  CFileDevice* Device() const;

  uint64_t deviceHandle_ = 0;
  uint8_t flag_ = 0;
  CFileDevice* device_;

 private:
  int32_t FinishOpen(CFileDevice* device, int32_t result, uint32_t* error);
};

}  // namespace hxgl
