#pragma once
// hxgl::CSoundDevice: the engine's sound device, one per process. It owns
// the sound library's device core (built in the same block, behind the
// object) unless the creator hands it an existing core, and carries the
// settings the stream players made from it will use. The application shell
// creates it at start-up and releases it at shutdown; later creations
// reference the current device.
//
// The other sound resources of the front end (the sound-effect manager,
// bank files, stream players, in-memory stream players, streamsets) join
// with the library managers they wrap.

#include <cstdint>

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/resource.h"
#include "sound/hxsl/hxsl_device_core.h"

namespace hxgl {

class CSoundDevice;

// The creation record.
struct SoundDeviceCreateParam {
  hxsl::CHxslDeviceCore* externalCore = nullptr;  // null: the device makes its own
  uint32_t flags = 0;
  uint32_t deviceIndex = 0;
  uint32_t channelCount = 2;
  uint8_t groupCount = 0;
  CSoundDevice* existingDevice = nullptr;  // becomes the current device
};

struct SoundStreamSettings {
  uint32_t reserved = 0;
  uint32_t bufferSize = 0x80000;
  void* buffer = nullptr;
  uint32_t routeKind = 1;
};

struct SoundMemoryStreamSettings {
  uint32_t reserved0 = 0;
  uint32_t playerCount = 4;
  uint32_t bufferSize = 0;  // 0 = 0x20000
  uint32_t reserved1 = 0;
  uint32_t routeKind = 1;
};

class CSoundDevice : public CSafeResource {
 public:
  // Stops and destroys an owned core, clears the current-device slot when
  // it holds this device, and frees the object.
  void Destroy() override;

  hxsl::CHxslDeviceCore* GetCore() const { return core_; }
  IMemoryAllocator* GetAllocator() const { return allocator_; }
  bool OwnsCore() const { return ownsCore_ != 0; }
  SoundStreamSettings& StreamSettings() { return streamSettings_; }
  SoundMemoryStreamSettings& MemoryStreamSettings() { return memoryStreamSettings_; }

 private:
  friend CSoundDevice* CreateSoundDevice(const SoundDeviceCreateParam*, IMemoryAllocator*);
  CSoundDevice() = default;
  ~CSoundDevice() override = default;

  IMemoryAllocator* allocator_ = nullptr;
  hxsl::CHxslDeviceCore* core_ = nullptr;
  uint8_t ownsCore_ = 0;
  SoundStreamSettings streamSettings_;
  SoundMemoryStreamSettings memoryStreamSettings_;
};

// The allocation tag of every front-end block: {15, 0}.
inline constexpr AllocTag kSoundFrontEndTag = MakeAllocTag(ALLOC_KIND_SOUND_FRONT_END);

// Under the global resource lock: an existing device named by the record
// becomes the current device and gains a reference; else the current device
// gains one; else a new device is made over `allocator` (null: the system
// allocator), which must be thread-safe. Null on any failure, with nothing
// left allocated.
CSoundDevice* CreateSoundDevice(const SoundDeviceCreateParam* param, IMemoryAllocator* allocator);

// The current device (no reference added), or null.
CSoundDevice* GetCurrentSoundDevice();
// The current device with a reference the caller releases, or null (also
// while the current device is being destroyed). For callers on other
// threads than the one that releases the device.
CSoundDevice* AcquireCurrentSoundDevice();

}  // namespace hxgl
