#pragma once
// FileRecord: one open file, shared by the streams over it (the whole-file
// stream and its ranges).

#include <cstdint>

#include "engine/core/files/file_backend.h"
#include "engine/core/files/file_info.h"
#include "engine/core/files/path_functions.h"
#include "pf/os/sync.h"

namespace hxgl {

struct MountEntry;

struct FileRecord {
  pf::os::CCriticalSection lock;
  int32_t state = 0;  // 0 free, 1 in use
  int32_t flags = 0;
  // Null when the file is not open, or after a failed transfer closed it.
  IFileBackend::Handle osHandle = nullptr;
  char path[kPathBytes] = {};  // inside the mount
  PackedTime creation = {};
  PackedTime lastWrite = {};
  PackedTime lastAccess = {};
  uint64_t size = 0;
  int32_t driveKind = 0;
  MountEntry* mount = nullptr;
  // Streams sharing the record; free at 0 or below. Accessed through
  // pf::os::Load and Store, since the free-record scan reads it unlocked.
  int32_t users = -1;
};

}  // namespace hxgl
