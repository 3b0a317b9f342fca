#include "sound/front_end/sound_device.h"

#include <new>

#include "engine/core/memory/align_up.h"
#include "engine/core/memory/dx9_system.h"
#include "pf/os/interlocked.h"
#include "pf/os/sync.h"

namespace hxgl {

namespace {

// Read by the frame step on either stepping thread; written at start-up
// and shutdown.
CSoundDevice* g_currentDevice = nullptr;

constexpr uint32_t kCoreAlignment = 16;

// Serialises CreateSoundDevice: taken before any other lock.
pf::os::CCriticalSection& DeviceCreationLock() {
  static pf::os::CCriticalSection lock;
  return lock;
}

// The core lies behind the object on a 16-byte boundary.
uint32_t ObjectBytes() { return static_cast<uint32_t>(RoundUp16(sizeof(CSoundDevice))); }

}  // namespace

CSoundDevice* GetCurrentSoundDevice() { return pf::os::Load(g_currentDevice); }

CSoundDevice* AcquireCurrentSoundDevice() {
  pf::os::CScopedLock guard(GetGlobalResourceLock());
  CSoundDevice* current = pf::os::Load(g_currentDevice);
  if (current == nullptr || current->GetRefCount() <= 0) return nullptr;
  current->AddRef();
  return current;
}

void CSoundDevice::Destroy() {
  // The slot empties before the core stops, so nobody takes up a device
  // that is going.
  {
    pf::os::CScopedLock guard(GetGlobalResourceLock());
    if (pf::os::Load(g_currentDevice) == this) pf::os::Store(g_currentDevice, static_cast<CSoundDevice*>(nullptr));
  }
  if (ownsCore_ != 0 && core_ != nullptr) {
    core_->Stop();
    hxsl::DestroyDeviceCore(core_);
  }
  core_ = nullptr;
  IMemoryAllocator* allocator = allocator_;
  this->~CSoundDevice();
  allocator->Free(this);
}

CSoundDevice* CreateSoundDevice(const SoundDeviceCreateParam* param, IMemoryAllocator* allocator) {
  if (param == nullptr) return nullptr;
  // One creation at a time. The resource lock is held only around the
  // counts and the slot: a stream's first use takes it under the library's
  // locks, so the core's start (which takes them) runs outside it.
  pf::os::CScopedLock creating(DeviceCreationLock());
  {
    pf::os::CScopedLock guard(GetGlobalResourceLock());
    if (param->existingDevice != nullptr) {
      pf::os::Store(g_currentDevice, param->existingDevice);
      param->existingDevice->AddRef();
      return param->existingDevice;
    }
    // A device whose count reached 0 is being destroyed: a new one is made.
    CSoundDevice* current = pf::os::Load(g_currentDevice);
    if (current != nullptr && current->GetRefCount() > 0) {
      current->AddRef();
      return current;
    }
  }
  if (allocator == nullptr) allocator = GetSystemAllocator();
  if (allocator == nullptr || !allocator->IsThreadSafe()) return nullptr;
  hxsl::DeviceSettings settings;
  settings.flags = param->flags;
  settings.deviceIndex = param->deviceIndex;
  settings.channelCount = param->channelCount;
  settings.groupCount = param->groupCount;
  const bool ownCore = param->externalCore == nullptr;
  const uint64_t coreBytes =
      ownCore ? sizeof(hxsl::CHxslDeviceCore) + static_cast<uint64_t>(hxsl::GetEffectMemorySize(settings)) : 0;
  const uint64_t total = ObjectBytes() + coreBytes;
  if (total > 0xFFFFFFFFu) return nullptr;
  void* block = allocator->AllocAlignedZeroed(static_cast<uint32_t>(total), kCoreAlignment, kSoundFrontEndTag);
  if (block == nullptr) return nullptr;
  CSoundDevice* device = new (block) CSoundDevice();
  device->allocator_ = allocator;
  if (ownCore) {
    void* coreMemory = static_cast<uint8_t*>(block) + ObjectBytes();
    hxsl::CHxslDeviceCore* core = nullptr;
    if (hxsl::CreateDeviceCore(&settings, coreMemory, static_cast<uint32_t>(coreBytes), &core) != hxsl::kHxslOk) {
      device->Destroy();
      return nullptr;
    }
    device->core_ = core;
    device->ownsCore_ = 1;
  } else {
    device->core_ = param->externalCore;
    device->ownsCore_ = 0;
  }
  device->streamSettings_ = SoundStreamSettings{};
  device->memoryStreamSettings_ = SoundMemoryStreamSettings{};
  device->SetRefCount(1);
  pf::os::CScopedLock guard(GetGlobalResourceLock());
  pf::os::Store(g_currentDevice, device);
  return device;
}

}  // namespace hxgl
