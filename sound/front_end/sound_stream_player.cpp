/*
 * Builds a stream player inside a single allocation and tears it down again. Create lays out the
 * stream buffer, this object and the library player in that order, then has the library construct
 * its player in the last part. Release leads to Destroy at zero, which stops the stream before the
 * memory under it goes away.
 */
#include "sound/front_end/sound_stream_player.h"

#include <new>

#include "engine/core/memory/align_up.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "sound/front_end/sound_device.h"

namespace hxgl {

CSoundStreamPlayer* CSoundStreamPlayer::Create(CSoundDevice* device) {
  if (device == nullptr || device->GetCore() == nullptr || device->GetAllocator() == nullptr) return nullptr;
  SoundStreamSettings& settings = device->StreamSettings();
  // Each part is rounded up to 16 bytes so that the next one starts aligned: a buffer of 1,000
  // bytes takes 1,008.
  const uint64_t bufferBytes = RoundUp16(settings.bufferSize);
  const uint64_t objectBytes = RoundUp16(sizeof(CSoundStreamPlayer));
  const uint64_t playerBytes = RoundUp16(sizeof(hxsl::CHxslStreamPlayer));
  const uint64_t total = bufferBytes + objectBytes + playerBytes;
  // The sum is kept in 64 bits, so an oversized buffer setting is refused here and not cut short
  // by the 32-bit cast below.
  if (bufferBytes == 0 || total > 0xFFFFFFFFu) return nullptr;
  IMemoryAllocator* allocator = device->GetAllocator();
  auto* block = static_cast<uint8_t*>(allocator->AllocAligned(static_cast<uint32_t>(total), 16, kSoundFrontEndTag));
  if (block == nullptr) return nullptr;
  settings.buffer = block;
  auto* object = new (block + bufferBytes) CSoundStreamPlayer();
  object->device_ = device;
  object->allocator_ = allocator;
  object->block_ = block;
  hxsl::StreamSettings library;
  library.buffer = block;
  library.bufferSize = static_cast<uint32_t>(bufferBytes);
  library.defaultRoute = static_cast<uint8_t>(settings.routeKind);
  hxsl::CHxslStreamPlayer* stream = nullptr;
  if (hxsl::StreamCreatePlayer(device->GetCore(), block + bufferBytes + objectBytes, &stream, &library,
                               static_cast<uint32_t>(playerBytes)) != hxsl::kHxslOk) {
    // stream_ is still null, so this only ends the object and frees the block.
    object->Destroy();
    return nullptr;
  }
  object->stream_ = stream;
  object->refCount_ = 1;
  return object;
}

void CSoundStreamPlayer::Destroy() {
  if (stream_ != nullptr) {
    hxsl::StreamStop(stream_, 0, 0);
    hxsl::StreamDestroyPlayer(stream_);
    stream_ = nullptr;
  }
  // Copied to locals because the object lies inside the block and its members are gone after the
  // destructor.
  IMemoryAllocator* allocator = allocator_;
  void* block = block_;
  this->~CSoundStreamPlayer();
  if (allocator != nullptr) allocator->Free(block);
}

int32_t CSoundStreamPlayer::Release() {
  const int32_t count = --refCount_;
  if (count == 0) Destroy();
  return count;
}

}  // namespace hxgl
