#pragma once
// hxgl::CDX9System: the engine's process-wide services in one object, reached
// through a global pointer: the global resource lock, the allocator lock,
// the system allocator, the timer capabilities and the file device.
//
// Sections: creation parameters, the system object, creation and the global.

#include <cstdint>

#include "engine/core/memory/file_device_hooks.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/resource.h"
#include "engine/core/memory/safe_memory_allocator.h"
#include "pf/os/sync.h"

namespace hxgl {
class CDX9System;
class CSystemCallBack;
class IMemoryAllocator;
}
struct SystemParams;

// The global system object with one more reference when there is one (or
// the shared object of `params`); else a new one built at the top of the
// 0x5100000-byte `arena`, its allocator over the rest. Null when `arena` is
// null or the configured file device cannot be made.
hxgl::CDX9System* CreateSystem(const SystemParams* params, void* arena);

// As CreateSystem, but the object is taken from `allocator`, which then
// serves as the system allocator; it must be thread safe.
hxgl::CDX9System* CreateSystemInAllocator(hxgl::IMemoryAllocator* allocator,
                                          const SystemParams* params);

// -------------------------------------------------- creation parameters ---

// The device configuration followed by an existing system object to share
// (null normally), and the entry points of the file device the
// configuration asks for (null: no device can be made).
struct SystemParams {
  FileDeviceConfig config;
  hxgl::CDX9System* shared;
  const FileDeviceHooks* fileDevice;
};

// Allocated beyond the device's own requirement for the device block.
inline constexpr uint32_t kFileDeviceExtraBytes = 192;
// Timer frequency when there is no high-resolution counter.
inline constexpr int64_t kFallbackTimerFrequency = 1000;

// Defaults (flags 0x20007, 5 file records, 0 mount entries, priority 1),
// then the caller's six configuration words when given; no shared object
// and no device entry points (the caller adds them).
void CopySystemParams(SystemParams* out, const FileDeviceConfig* config);

// ---------------------------------------------------- the system object ---

namespace hxgl {

class CDX9System : public CSafeResource {
 public:
  // Runs when the last reference goes: shuts the file device down, detaches
  // the embedded allocator, and returns the object to an outside allocator
  // when it came from one.
  void Destroy() override;

  IMemoryAllocator* GetAllocator() const { return allocator_; }
  CSafeMemoryAllocator* GetEmbeddedAllocator() { return &embedded_; }
  pf::os::CCriticalSection& GetResourceLock() { return resourceLock_; }
  pf::os::CCriticalSection& GetAllocatorLock() { return allocatorLock_; }
  bool HasCpuid() const { return cpuid_ != 0; }
  bool HasTimeStampCounter() const { return timeStampCounter_ != 0; }
  bool HasHighResolutionTimer() const { return highResolution_ != 0; }
  int64_t GetTimerFrequency() const { return frequency_; }
  CFileDevice* GetFileDevice() const { return fileDevice_; }

  // Libraries that build on the system's resources register a callback to
  // drop what they built when the system releases them. False for null, a
  // callback already registered, or a full list.
  static constexpr uint32_t kMaxCallBacks = 8;
  bool RegisterCallBack(CSystemCallBack* callback);
  // False when `callback` was not registered.
  bool UnregisterCallBack(CSystemCallBack* callback);
  uint32_t GetCallBackCount();
  // Calls OnRelease of every callback registered when it starts and still
  // registered when its turn comes, the last registered first. Each check
  // and call run under the (recursive) resource lock: a callback may
  // unregister itself or take the lock, and an owner that unregisters
  // under the lock before freeing its callback is never called after.
  // Destroy runs it before anything is torn down. Since OnRelease runs
  // under the resource lock, a callback must not wait on another thread
  // (a thread that takes the resource lock would never let it go).
  void RunReleaseCallBacks();

 private:
  friend CDX9System* ::CreateSystem(const SystemParams* params, void* arena);
  friend CDX9System* ::CreateSystemInAllocator(hxgl::IMemoryAllocator* allocator,
                                               const SystemParams* params);
  CDX9System();
  ~CDX9System() override = default;
  bool Initialise(const SystemParams& params, void* arena, uint32_t arenaSize);

  uint8_t cpuid_ = 0;
  uint8_t timeStampCounter_ = 0;
  uint8_t highResolution_ = 0;
  int64_t frequency_ = 0;
  IMemoryAllocator* allocator_;
  CSafeMemoryAllocator embedded_;
  pf::os::CCriticalSection resourceLock_;
  pf::os::CCriticalSection allocatorLock_;
  CFileDevice* fileDevice_ = nullptr;
  void* fileDeviceBlock_ = nullptr;
  const FileDeviceHooks* fileDeviceHooks_ = nullptr;
  CSystemCallBack* callBacks_[kMaxCallBacks] = {};  // under resourceLock_
  uint32_t callBackCount_ = 0;
};

// ------------------------------------------ creation and the global ---

// The global system object, or null.
CDX9System* GetGlobalSystem();
// The global system's locks. Without a system object a process-wide
// stand-in lock serves, so that a count or an allocator used before start-up
// or after shutdown is still serialised rather than crashing.
pf::os::CCriticalSection& GetGlobalResourceLock();
pf::os::CCriticalSection& GetAllocatorLock();
// The global system's allocator, or null.
IMemoryAllocator* GetSystemAllocator();

}  // namespace hxgl
