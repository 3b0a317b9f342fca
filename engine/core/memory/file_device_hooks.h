#pragma once
// The file device as the system object sees it.
//
// The file device is built on this library (its locks and memory come from
// here), so the system object cannot call it directly: whoever creates the
// system object hands it the device's entry points in its creation
// parameters (SystemParams::fileDevice; the file device's library gives
// them as GetFileDeviceEntryPoints). A system object asked for a device
// without them fails to be created.

#include <cstddef>
#include <cstdint>

namespace hxgl {
class CFileDevice;
}

// The device configuration, six signed words.
struct FileDeviceConfig {
  int32_t flags;            // 0x1 optical, 0x2 local, 0x4 network I/O thread; 0x20000 mount the current drive
  int32_t fileRecords;      // files that can be open at once; > 0
  int32_t mountEntries;     // further mount entries
  int32_t threadPriority;   // Windows priority of the I/O threads, -2..2
  int32_t blockCacheBytes;  // option 0x80000 only
  int32_t cacheFileRecords; // option 0x100000 only
};
static_assert(sizeof(FileDeviceConfig) == 24);
static_assert(offsetof(FileDeviceConfig, threadPriority) == 12);

inline constexpr int32_t kFileDeviceMountCurrentDrive = 0x20000;
inline constexpr int32_t kFileDeviceSlashNaming = 0x10000;

struct FileDeviceHooks {
  // Bytes the device needs for its pools.
  uint32_t (*getRequiredSize)(const FileDeviceConfig& config);
  // Builds the device in `memory`; 0 or the device's negative code.
  int32_t (*create)(void* memory, uint32_t size, const FileDeviceConfig& config,
                    hxgl::CFileDevice** device);
  // Closes everything; -12 when not open.
  int32_t (*shutdown)(hxgl::CFileDevice* device);
  void (*deleteLock)(hxgl::CFileDevice* device);
  int32_t (*setCurrentDirectory)(hxgl::CFileDevice* device, const char* path);
};
