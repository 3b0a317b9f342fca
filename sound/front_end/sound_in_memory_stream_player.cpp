/*
 * Creates and owns the library's manager of in-memory streams, which sits in the same zeroed block
 * behind the object. Create copies the device's settings into the library's form and asks for the
 * memory size before allocating. Playback goes through the manager handed out by
 * GetLibraryManager, and the last Release stops the streams and frees everything.
 */
#include "sound/front_end/sound_in_memory_stream_player.h"

#include <new>

#include "engine/core/memory/align_up.h"
#include "pf/os/interlocked.h"
#include "sound/front_end/sound_device.h"

namespace hxgl {

namespace {

// Every stream of a mask: the library's masks name players by bit.
constexpr uint32_t kAllPlayers = 15;

uint32_t ObjectBytes() { return static_cast<uint32_t>(RoundUp16(sizeof(CSoundInMemoryStreamPlayer))); }

}  // namespace

CSoundInMemoryStreamPlayer* CSoundInMemoryStreamPlayer::Create(CSoundDevice* device) {
  if (device == nullptr || device->GetCore() == nullptr || device->GetAllocator() == nullptr) return nullptr;
  SoundMemoryStreamSettings& own = device->MemoryStreamSettings();
  // This changes the device's own settings through the reference, so a player count set there
  // earlier is lost.
  own.playerCount = kInMemoryStreamPlayerCount;
  hxsl::MemoryStreamSettings settings;
  settings.playerCount = own.playerCount;
  settings.bufferSize = own.bufferSize;
  settings.defaultRoute = static_cast<uint8_t>(own.routeKind);
  const uint32_t managerBytes = hxsl::GetMemoryStreamManagerSize(&settings);
  const uint64_t total = uint64_t{ObjectBytes()} + managerBytes;
  // A size of 0 ends creation before anything is allocated.
  if (managerBytes == 0 || total > 0xFFFFFFFFu) return nullptr;
  IMemoryAllocator* allocator = device->GetAllocator();
  void* block = allocator->AllocAlignedZeroed(static_cast<uint32_t>(total), 16, kSoundFrontEndTag);
  if (block == nullptr) return nullptr;
  auto* object = new (block) CSoundInMemoryStreamPlayer();
  object->device_ = device;
  object->allocator_ = allocator;
  hxsl::CHxslMemoryStreamManager* manager = nullptr;
  if (hxsl::MemStreamCreateManager(device->GetCore(), static_cast<uint8_t*>(block) + ObjectBytes(), &manager,
                                   &settings, managerBytes) != hxsl::kHxslOk) {
    // With manager_ still null, Destroy skips the stop and the shutdown and only frees the block.
    object->Destroy();
    return nullptr;
  }
  object->manager_ = manager;
  object->refCount_ = 1;
  return object;
}

void CSoundInMemoryStreamPlayer::Destroy() {
  if (manager_ != nullptr) {
    // The mask 15 sets bits 0 to 3, which covers both players made here. The stop needs the
    // manager, so it precedes the shutdown.
    hxsl::MemStreamStop(manager_, kAllPlayers, 0);
    hxsl::MemStreamDestroyManager(manager_);
    manager_ = nullptr;
  }
  IMemoryAllocator* allocator = allocator_;
  this->~CSoundInMemoryStreamPlayer();
  allocator->Free(this);
}

int32_t CSoundInMemoryStreamPlayer::AddRef() { return pf::os::InterlockedIncrement(&refCount_); }

int32_t CSoundInMemoryStreamPlayer::Release() {
  const int32_t count = pf::os::InterlockedDecrement(&refCount_);
  if (count == 0) Destroy();
  return count;
}

}  // namespace hxgl
