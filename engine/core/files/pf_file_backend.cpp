/*
 * Passes file calls on to pf::os::CFile objects, whose pointers travel as opaque handles. Open
 * hands out the object, the transfer and query calls cast the handle back, and Close deletes it.
 * Only Close checks for null, so the others need a live handle from Open.
 */
#include "engine/core/files/pf_file_backend.h"

#include "pf/os/error.h"
#include "pf/os/path.h"

namespace hxgl {

namespace {

pf::os::CFile* AsFile(IFileBackend::Handle file) { return static_cast<pf::os::CFile*>(file); }

}  // namespace

IFileBackend::Handle CPfFileBackend::Open(const char* name, uint32_t access, uint32_t share,
                                          pf::os::Disposition disposition) {
  return pf::os::CFile::Open(name, access, share, disposition);
}

bool CPfFileBackend::Close(Handle file) {
  // A null handle fails with the reason left in the last error.
  if (file == nullptr) {
    pf::os::SetLastError(pf::os::kErrorInvalidHandle);
    return false;
  }
  // Every copy of the handle dangles after this.
  delete AsFile(file);
  return true;
}

bool CPfFileBackend::ReadAt(Handle file, uint64_t offset, void* buffer, uint32_t bytes, uint32_t* done) {
  return AsFile(file)->ReadAt(offset, buffer, bytes, done);
}

bool CPfFileBackend::WriteAt(Handle file, uint64_t offset, const void* buffer, uint32_t bytes,
                             uint32_t* done) {
  return AsFile(file)->WriteAt(offset, buffer, bytes, done);
}

bool CPfFileBackend::Size(Handle file, uint64_t* size) { return AsFile(file)->Size(size); }

bool CPfFileBackend::Times(Handle file, pf::os::FileTime* creation, pf::os::FileTime* lastAccess,
                           pf::os::FileTime* lastWrite) {
  return AsFile(file)->Times(creation, lastAccess, lastWrite);
}

uint32_t CPfFileBackend::GetDriveType(const char* root) { return pf::os::GetDriveType(root); }

IFileBackend* GetDefaultFileBackend() {
  // Built on the first call and shared by all callers, who must not delete it.
  static CPfFileBackend backend;
  return &backend;
}

}  // namespace hxgl
