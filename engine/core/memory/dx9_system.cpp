// hxgl::CDX9System
//
// Sections: parameters and hooks, the global, creation, initialisation,
// destruction.

#include "engine/core/memory/dx9_system.h"

#include <atomic>
#include <cstring>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/system_call_back.h"
#include "pf/os/path.h"
#include "pf/os/time.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

constexpr int32_t kDefaultFlags = 0x20007;
constexpr int32_t kDefaultFileRecords = 5;
constexpr int32_t kDefaultThreadPriority = 1;
constexpr uint32_t kCurrentDirectoryBytes = 260;
// The object is placed at the top of the system arena on this boundary.
constexpr uintptr_t kSystemObjectAlignment = 64;

std::atomic<hxgl::CDX9System*> g_system{nullptr};

pf::os::CCriticalSection& StandInResourceLock() {
  static pf::os::CCriticalSection lock;
  return lock;
}

pf::os::CCriticalSection& StandInAllocatorLock() {
  static pf::os::CCriticalSection lock;
  return lock;
}

}  // namespace

// -------------------------------------------------- parameters and hooks ---

void CopySystemParams(SystemParams* out, const FileDeviceConfig* config) {
  *out = SystemParams{};
  out->config.flags = kDefaultFlags;
  out->config.fileRecords = kDefaultFileRecords;
  out->config.threadPriority = kDefaultThreadPriority;
  // A given config replaces the defaults as a whole, not field by field: flags of 0 stay 0, and
  // Initialise then makes no file device. The hooks are not copied here, so both creators set
  // fileDevice themselves.
  if (config != nullptr) out->config = *config;
  out->shared = nullptr;
}


// ------------------------------------------------------------ the global ---

namespace hxgl {

// The acquire load pairs with the release stores below, so a thread that sees the pointer also
// sees the constructed object. No reference is added for the caller.
CDX9System* GetGlobalSystem() { return g_system.load(std::memory_order_acquire); }

pf::os::CCriticalSection& GetGlobalResourceLock() {
  CDX9System* system = GetGlobalSystem();
  return system != nullptr ? system->GetResourceLock() : StandInResourceLock();
}

pf::os::CCriticalSection& GetAllocatorLock() {
  CDX9System* system = GetGlobalSystem();
  return system != nullptr ? system->GetAllocatorLock() : StandInAllocatorLock();
}

IMemoryAllocator* GetSystemAllocator() {
  CDX9System* system = GetGlobalSystem();
  return system != nullptr ? system->GetAllocator() : nullptr;
}

// Starts on the embedded allocator. Destroy later compares allocator_ with &embedded_ to tell
// whether the object's own memory must be given back.
CDX9System::CDX9System() : allocator_(&embedded_) {}

}  // namespace hxgl

// -------------------------------------------------------------- creation ---

namespace {

// Each sharing creator gets a reference of its own and must release it. The params of the later
// call, apart from `shared`, have no effect.
hxgl::CDX9System* ShareExisting(hxgl::CDX9System* system) {
  g_system.store(system, std::memory_order_release);
  system->AddRef();
  return system;
}

}  // namespace

// A system passed in `shared` wins here over one already published, and becomes the global.
// CreateSystemInAllocator tests in the opposite order and keeps the published one.
hxgl::CDX9System* CreateSystem(const SystemParams* params, void* arena) {
  if (params != nullptr && params->shared != nullptr) return ShareExisting(params->shared);
  if (hxgl::CDX9System* existing = hxgl::GetGlobalSystem()) return ShareExisting(existing);
  if (arena == nullptr) return nullptr;

  SystemParams used;
  CopySystemParams(&used, params != nullptr ? &params->config : nullptr);
  if (params != nullptr) used.fileDevice = params->fileDevice;
  uint8_t* const base = static_cast<uint8_t*>(arena);
  // The object sits at the top of the arena it manages. Masking rounds its address down, for
  // instance from 0x12345 to 0x12340, so its end cannot pass the arena's end. The bytes from base
  // up to `place` are what the embedded allocator receives, so the heap stops where the object
  // begins.
  const uintptr_t top = reinterpret_cast<uintptr_t>(base + kSystemArenaSize - sizeof(hxgl::CDX9System));
  uint8_t* const place = base + ((top & ~(kSystemObjectAlignment - 1)) - reinterpret_cast<uintptr_t>(base));
  hxgl::CDX9System* system = new (place) hxgl::CDX9System();
  g_system.store(system, std::memory_order_release);
  // On failure Initialise has already dropped the only reference, so `system` is destroyed and
  // must not be touched here.
  if (!system->Initialise(used, arena, static_cast<uint32_t>(place - base))) return nullptr;
  return system;
}

hxgl::CDX9System* CreateSystemInAllocator(hxgl::IMemoryAllocator* allocator,
                                          const SystemParams* params) {
  if (hxgl::CDX9System* existing = hxgl::GetGlobalSystem()) return ShareExisting(existing);
  if (params != nullptr && params->shared != nullptr) return ShareExisting(params->shared);
  // Refused unless thread-safe, as this allocator then serves everyone who calls
  // GetSystemAllocator.
  if (allocator == nullptr || !allocator->IsThreadSafe()) return nullptr;
  void* memory = allocator->Alloc(sizeof(hxgl::CDX9System), kSystemObjectTag);
  if (memory == nullptr) return nullptr;

  SystemParams used;
  CopySystemParams(&used, params != nullptr ? &params->config : nullptr);
  if (params != nullptr) used.fileDevice = params->fileDevice;
  hxgl::CDX9System* system = new (memory) hxgl::CDX9System();
  // Must be set before Initialise, which takes the file device's block from allocator_. It also
  // makes Destroy return this object's memory, so the failure path below must not free it again.
  system->allocator_ = allocator;
  g_system.store(system, std::memory_order_release);
  if (!system->Initialise(used, nullptr, 0)) return nullptr;
  return system;
}

// -------------------------------------------------------- initialisation ---

namespace hxgl {

bool CDX9System::Initialise(const SystemParams& params, void* arena, uint32_t arenaSize) {
#if defined(__x86_64__) || defined(__i386__)
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  cpuid_ = __get_cpuid_max(0, nullptr) != 0 ? 1 : 0;
  // Bit 4 of EDX from CPUID leaf 1 reports the time stamp counter. Without it, or on other
  // processors where the field is not set here, the fallback frequency may be used.
  if (cpuid_ != 0 && __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) timeStampCounter_ = (edx >> 4) & 1;
#endif
  if (timeStampCounter_ != 0 && pf::os::HasQpc()) {
    frequency_ = pf::os::QpcFrequency();
    highResolution_ = 1;
  } else {
    frequency_ = kFallbackTimerFrequency;
    highResolution_ = 0;
  }

  // The creator has published this object already, so the embedded
  // allocator serialises itself on this object's allocator lock.
  if (arena != nullptr && arenaSize != 0) embedded_.InitOver(arena, arenaSize);
  // This is the creator's reference, the one the failure paths below release.
  AddRef();

  const FileDeviceConfig& config = params.config;
  if (config.flags == 0) return true;

  // A failure from here on releases the one reference, which destroys the
  // object and clears the global.
  const FileDeviceHooks* hooks = params.fileDevice;
  if (hooks == nullptr) {
    Release();
    return false;
  }
  // Added in 64 bits, since a required size just under 4 GiB would wrap in 32 bits to a tiny
  // block. A sum past 32 bits counts as a failed allocation.
  const uint64_t bytes = uint64_t{hooks->getRequiredSize(config)} + kFileDeviceExtraBytes;
  void* block = bytes > 0xFFFFFFFFu ? nullptr : allocator_->Alloc(static_cast<uint32_t>(bytes), kSystemObjectTag);
  if (block == nullptr) {
    Release();
    return false;
  }
  CFileDevice* device = nullptr;
  if (hooks->create(block, static_cast<uint32_t>(bytes), config, &device) != 0 || device == nullptr) {
    // The members are not set yet, so Destroy would not know of this block. It has to be freed
    // before Release, after which allocator_ is gone too.
    allocator_->Free(block);
    Release();
    return false;
  }
  fileDevice_ = device;
  fileDeviceBlock_ = block;
  fileDeviceHooks_ = hooks;

  if ((config.flags & kFileDeviceMountCurrentDrive) != 0) {
    char directory[kCurrentDirectoryBytes] = {};
    const uint32_t length = pf::os::GetCurrentDirectory(kCurrentDirectoryBytes, directory);
    // An empty or overlong directory is skipped without failing initialisation; the device then
    // gets no current directory from here.
    if (length != 0 && length < kCurrentDirectoryBytes) {
      if ((config.flags & kFileDeviceSlashNaming) != 0) {
        // "C:\x" becomes "/C\x": the drive name moves right over the colon.
        if (const char* colon = std::strchr(directory, ':')) {
          // For "C:\x" `before` is 1: the move gives "CC\x" and the slash then makes "/C\x". The
          // length stays the same, so the terminator needs no move.
          const size_t before = static_cast<size_t>(colon - directory);
          std::memmove(directory + 1, directory, before);
          directory[0] = '/';
        }
      }
      hooks->setCurrentDirectory(fileDevice_, directory);
    }
  }
  return true;
}

// ----------------------------------------------------------- destruction ---

bool CDX9System::RegisterCallBack(CSystemCallBack* callback) {
  if (callback == nullptr) return false;
  resourceLock_.Enter();
  bool known = false;
  // The whole table is scanned for a duplicate, so a callback is held at most once. False means
  // null, already registered or table full.
  for (uint32_t i = 0; i < callBackCount_; ++i) known = known || callBacks_[i] == callback;
  const bool added = !known && callBackCount_ < kMaxCallBacks;
  if (added) callBacks_[callBackCount_++] = callback;
  resourceLock_.Leave();
  return added;
}

bool CDX9System::UnregisterCallBack(CSystemCallBack* callback) {
  resourceLock_.Enter();
  bool found = false;
  for (uint32_t i = 0; i < callBackCount_; ++i) {
    if (callBacks_[i] != callback) continue;
    // Closes the gap in order, so {A, B, C} without A becomes {B, C, null}. Registration order
    // matters because release runs through it backwards.
    for (uint32_t k = i + 1; k < callBackCount_; ++k) callBacks_[k - 1] = callBacks_[k];
    callBacks_[--callBackCount_] = nullptr;
    found = true;
    break;
  }
  resourceLock_.Leave();
  return found;
}

uint32_t CDX9System::GetCallBackCount() {
  resourceLock_.Enter();
  const uint32_t count = callBackCount_;
  resourceLock_.Leave();
  return count;
}

// Works from a copy, since callbacks may change the table while it runs. The newest registration
// is called first, and one added during the run is not called.
void CDX9System::RunReleaseCallBacks() {
  CSystemCallBack* pending[kMaxCallBacks];
  resourceLock_.Enter();
  const uint32_t count = callBackCount_;
  for (uint32_t i = 0; i < count; ++i) pending[i] = callBacks_[i];
  resourceLock_.Leave();
  for (uint32_t i = count; i-- > 0;) {
    // One that an earlier callback, or another thread, unregistered (and
    // may have freed) is skipped. The lock stays held across the call: an
    // owner that unregisters its callback under this lock before freeing
    // it cannot free it between the check and the call. The lock is
    // recursive, so the callback may unregister itself or take it.
    resourceLock_.Enter();
    bool still = false;
    for (uint32_t k = 0; k < callBackCount_; ++k) still = still || callBacks_[k] == pending[i];
    if (still) pending[i]->OnRelease();
    resourceLock_.Leave();
  }
}

void CDX9System::Destroy() {
  RunReleaseCallBacks();
  callBackCount_ = 0;
  if (fileDevice_ != nullptr) {
    // Shut down twice, as the device expects: the second call finds it
    // closed and answers -12.
    fileDeviceHooks_->shutdown(fileDevice_);
    fileDeviceHooks_->shutdown(fileDevice_);
    fileDeviceHooks_->deleteLock(fileDevice_);
    // Freed after the last hook call on the device, and before Detach, because the block may have
    // come from the embedded allocator.
    allocator_->Free(fileDeviceBlock_);
    fileDevice_ = nullptr;
    fileDeviceBlock_ = nullptr;
  }
  // Detach runs under the lock the embedded allocator serialises on, so it cannot cut into an
  // allocation in progress.
  allocatorLock_.Enter();
  embedded_.Detach();
  allocatorLock_.Leave();

  // Read before the destructor ends the member's life. An object placed in an arena has no outside
  // allocator, and its memory stays with whoever supplied the arena.
  IMemoryAllocator* const outside = allocator_ != &embedded_ ? allocator_ : nullptr;
  CDX9System* expected = this;
  // Clears the global only if it still names this object, so a different system published since
  // stays in place.
  g_system.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
  this->~CDX9System();
  if (outside != nullptr) outside->Free(this);
}

}  // namespace hxgl
