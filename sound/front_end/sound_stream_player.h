#pragma once
// hxgl::CSoundStreamPlayer: one library stream player (one stream at a time,
// with its channel thread) made over the sound device. One allocation holds
// the stream buffer (the device's current stream buffer size, rounded up to
// 16 bytes), the object and the library player. Counted without a lock: its
// owner (a stream engine) holds it alone.

#include <cstdint>

#include "engine/core/memory/resource.h"
#include "sound/hxsl/hxsl_stream_player.h"

namespace hxgl {

class CSoundDevice;
class IMemoryAllocator;

class CSoundStreamPlayer : public CResource {
 public:
  // Null when the device has no core or allocator, the memory is short or
  // the library refuses the player; nothing stays allocated then. The
  // buffer's address becomes the device's stream buffer pointer.
  static CSoundStreamPlayer* Create(CSoundDevice* device);

  // Stops the stream at once, destroys the library player and frees the
  // allocation.
  void Destroy() override;

  void AddRef() { ++refCount_; }
  // Destroys the player at 0; returns the new count.
  int32_t Release();

  hxsl::CHxslStreamPlayer* GetStream() const { return stream_; }
  CSoundDevice* GetDevice() const { return device_; }

 private:
  CSoundStreamPlayer() = default;
  ~CSoundStreamPlayer() override = default;

  CSoundDevice* device_ = nullptr;
  IMemoryAllocator* allocator_ = nullptr;
  hxsl::CHxslStreamPlayer* stream_ = nullptr;
  void* block_ = nullptr;
};

}  // namespace hxgl
