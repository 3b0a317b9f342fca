#pragma once
// hxgl::CSoundInMemoryStreamPlayer: the engine's in-memory stream player
// over the sound library's manager of short streams held whole in memory
// (hxsl::CHxslMemoryStreamManager). One block from the device's allocator:
// the object, then the library manager and its players, buffers and
// entries on a 16-byte boundary. The game's voice channels play through
// one of these.

#include <cstdint>

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/resource.h"
#include "sound/hxsl/hxsl_memory_stream_manager.h"

namespace hxgl {

class CSoundDevice;

// The players the game's voice channels use (one per channel).
inline constexpr uint32_t kInMemoryStreamPlayerCount = 2;

class CSoundInMemoryStreamPlayer : public CResource {
 public:
  // Sets the device's in-memory player count to 2 and makes the manager
  // with the device's in-memory settings. Null when the device has no core
  // or allocator, the library refuses the settings or the allocation fails
  // (nothing is left allocated).
  static CSoundInMemoryStreamPlayer* Create(CSoundDevice* device);
  // Stops every stream at once, shuts the library manager down and frees
  // the block.
  void Destroy() override;
  int32_t AddRef();
  // Destroys the object at 0; returns the new count.
  int32_t Release();

  hxsl::CHxslMemoryStreamManager* GetLibraryManager() const { return manager_; }
  CSoundDevice* GetDevice() const { return device_; }

 private:
  CSoundInMemoryStreamPlayer() = default;
  ~CSoundInMemoryStreamPlayer() override = default;

  CSoundDevice* device_ = nullptr;
  IMemoryAllocator* allocator_ = nullptr;
  hxsl::CHxslMemoryStreamManager* manager_ = nullptr;
};

}  // namespace hxgl
