/*
 * Keeps one last-error number per thread and maps errno values to Win32 numbers; the mapping
 * stores nothing, so callers pass its result to SetLastError.
 */
#include "pf/os/error.h"

#include <cerrno>

namespace pf::os {

namespace {
thread_local uint32_t t_lastError = kErrorSuccess;
}

uint32_t GetLastError() { return t_lastError; }
void SetLastError(uint32_t error) { t_lastError = error; }

uint32_t Win32FromErrno(int err) {
  switch (err) {
    case 0: return kErrorSuccess;
    // No path is known here, so a missing folder gives this too; internal::ErrorFromErrno tells
    // the two apart.
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kErrorAccessDenied;
    case EBADF: return kErrorInvalidHandle;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EBUSY:
    case ETXTBSY: return kErrorSharingViolation;
    case EEXIST: return kErrorAlreadyExists;
    case EINVAL: return kErrorInvalidParameter;
    case ENAMETOOLONG: return kErrorFilenameExcedRange;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    case ENOSPC: return 112;  // ERROR_DISK_FULL
    // Any errno not listed, EIO for example, collapses into this one number.
    default: return 31;       // ERROR_GEN_FAILURE
  }
}

}  // namespace pf::os
