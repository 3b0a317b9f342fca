#pragma once
// FileInfo and PackedTime: what the file device reports about a file or a
// folder.

#include <cstddef>
#include <cstdint>

#include "pf/os/time.h"

namespace hxgl {

// Local time, 8 bytes.
struct PackedTime {
  uint16_t year;
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint8_t zero;
};
static_assert(sizeof(PackedTime) == 8);
static_assert(offsetof(PackedTime, second) == 6);

// Entry kinds and drive kinds of FileInfo.
inline constexpr int32_t kEntryFile = 1;
inline constexpr int32_t kEntryDirectory = 2;
inline constexpr int32_t kDriveKindOptical = 4;
inline constexpr int32_t kDriveKindLocal = 2;
inline constexpr int32_t kDriveKindNetwork = 0;

struct FileInfo {
  int32_t entryKind;
  int32_t driveKind;
  uint64_t size;
  PackedTime creation;
  PackedTime lastWrite;
  PackedTime lastAccess;
  char path[1024];
};
static_assert(sizeof(FileInfo) == 1064);
static_assert(offsetof(FileInfo, size) == 8);
static_assert(offsetof(FileInfo, creation) == 16);
static_assert(offsetof(FileInfo, path) == 40);

// A UTC FILETIME as local PackedTime; all zero when it cannot be converted.
PackedTime ToPackedTime(pf::os::FileTime utc);

}  // namespace hxgl
