#pragma once
// hxgl::IFileBackend: the operating-system file calls of the file device.
//
// The I/O threads open, read, write and close files only through this
// interface, and mounts ask it for drive types; the device uses the pf
// implementation (CPfFileBackend) unless given another one. Failures return
// false or null with the pf last error set, as the platform calls do.

#include <cstdint>

#include "pf/os/file.h"

namespace hxgl {

class IFileBackend {
 public:
  using Handle = void*;

  virtual ~IFileBackend() = default;
  // Null with the last error set.
  virtual Handle Open(const char* name, uint32_t access, uint32_t share,
                      pf::os::Disposition disposition) = 0;
  virtual bool Close(Handle file) = 0;
  virtual bool ReadAt(Handle file, uint64_t offset, void* buffer, uint32_t bytes, uint32_t* done) = 0;
  virtual bool WriteAt(Handle file, uint64_t offset, const void* buffer, uint32_t bytes,
                       uint32_t* done) = 0;
  virtual bool Size(Handle file, uint64_t* size) = 0;
  virtual bool Times(Handle file, pf::os::FileTime* creation, pf::os::FileTime* lastAccess,
                     pf::os::FileTime* lastWrite) = 0;
  // Win32 drive type of a root such as "G:\\".
  virtual uint32_t GetDriveType(const char* root) = 0;
};

}  // namespace hxgl
