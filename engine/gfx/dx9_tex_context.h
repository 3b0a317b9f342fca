#pragma once
// hxgl::CDX9TexContext: a reference-counted set of texture slots, the object
// every loader of a "GT1G" texture container hands out and every user binds
// textures from by index.
//
// Sections: the context object (creation, counting, slots), loading from a
// container image.
//
// The slot pointers lie right behind the object in the block it was
// allocated in, so one allocation holds a context of any slot count, and
// Destroy returns that block to the allocator it came from.

#include <cstdint>

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/resource.h"

namespace hxgl {

// One texture of a loaded container (Direct3D texture and sampler
// description); owned by the device's texture list node, never by a context.
struct S_DX9_GD_TEX_SLOT;

class CDX9TexContext : public CResource {
 public:
  // More slots than any container can name (its count is a 32-bit word, but
  // the block size must stay within 32 bits).
  static constexpr uint32_t kMaxSlots = 0x1000000u;

  // A context of `slotCount` empty slots with a count of 1, allocated from
  // `allocator` with the graphics resource tag. Null without an allocator,
  // for a slot count above kMaxSlots or when the allocator has no room.
  static CDX9TexContext* Create(IMemoryAllocator* allocator, uint32_t slotCount);

  // Both work on the count without the global resource lock: a context is
  // shared only by the thread that loaded it and the screens it serves.
  int32_t AddRef();
  // Lowers the count and returns the count it had before; the caller runs
  // Destroy when that was 1.
  int32_t DropRef();

  // Runs the destructor and frees the block to its allocator.
  void Destroy() override;

  uint32_t GetSlotCount() const { return slotCount_; }
  // Null for an empty slot or an index past the slot count.
  S_DX9_GD_TEX_SLOT* GetSlot(uint32_t index) const;
  // Ignored for an index past the slot count.
  void SetSlot(uint32_t index, S_DX9_GD_TEX_SLOT* slot);

 private:
  CDX9TexContext(IMemoryAllocator* allocator, uint32_t slotCount);
  ~CDX9TexContext() override = default;

  S_DX9_GD_TEX_SLOT** Slots() const;

  IMemoryAllocator* allocator_;
  uint32_t slotCount_;
  // The device's node that owns the textures; the graphics device sets it.
  [[maybe_unused]] void* listNode_ = nullptr;
};

// Builds a context from a "GT1G" container image. The header is checked
// (magic, one of the six versions, the fixed header complete); the textures
// themselves are created by the graphics device, and until graphics
// start-up has made one every load returns null, exactly as a load whose
// texture creation failed.
CDX9TexContext* LoadTexContextFromMemory(const void* data, uint32_t size);

// True when `data` opens with a complete "GT1G" header of a known version.
bool IsTexContainerHeader(const void* data, uint32_t size);

}  // namespace hxgl
