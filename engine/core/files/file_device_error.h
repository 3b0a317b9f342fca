#pragma once
// Result codes of the file device and its path functions, and the mapping
// of the platform's Win32 error numbers onto them.

#include <cstdint>

#include "pf/os/error.h"

namespace hxgl {

enum FileDeviceResult : int32_t {
  kFileOk = 0,
  kFileBadArgument = -1,
  kFileDeviceExists = -2,
  kFileInUse = -3,
  kFileNoMountEntry = -4,
  kFileNoRecord = -5,
  kFileUnresolvable = -6,
  kFileMountNameInUse = -7,
  kFileBusy = -8,
  kFileNoThread = -10,
  kFileAlreadyReady = -11,
  kFileDeviceNotOpen = -12,
  kFileIoFailure = -14,
  kFileNameTooLong = -15,
  kFileStaleHandle = -16,
  kFileThreadNotCreated = -17,
  kFileWrongState = -18,
  kFileStreamNotOpen = -19,
  kFileCancelled = -20,
  kFileShortRead = -21,
  kFileAccessMode = -22,
  kFileWriteNotAllowed = -23,
  kFileNoMoreFiles = -24,
  kFileOsError = -28,
  kFileAlreadyExists = -34,
};

// Only these three Win32 numbers keep a meaning of their own; every other
// failure is "some operating-system error".
constexpr int32_t MapOsError(uint32_t win32) {
  switch (win32) {
    case pf::os::kErrorSuccess: return kFileOk;
    case pf::os::kErrorNoMoreFiles: return kFileNoMoreFiles;
    case pf::os::kErrorBadArguments: return kFileBadArgument;
    case pf::os::kErrorAlreadyExists: return kFileAlreadyExists;
    default: return kFileOsError;
  }
}

}  // namespace hxgl
