#pragma once
// hxgl::CPfFileBackend: the file device's operating-system calls over
// pf::os::CFile and the pf virtual drives.

#include "engine/core/files/file_backend.h"

namespace hxgl {

class CPfFileBackend : public IFileBackend {
 public:
  Handle Open(const char* name, uint32_t access, uint32_t share,
              pf::os::Disposition disposition) override;
  bool Close(Handle file) override;
  bool ReadAt(Handle file, uint64_t offset, void* buffer, uint32_t bytes, uint32_t* done) override;
  bool WriteAt(Handle file, uint64_t offset, const void* buffer, uint32_t bytes,
               uint32_t* done) override;
  bool Size(Handle file, uint64_t* size) override;
  bool Times(Handle file, pf::os::FileTime* creation, pf::os::FileTime* lastAccess,
             pf::os::FileTime* lastWrite) override;
  uint32_t GetDriveType(const char* root) override;
};

// The process-wide instance every device starts with.
IFileBackend* GetDefaultFileBackend();

}  // namespace hxgl
