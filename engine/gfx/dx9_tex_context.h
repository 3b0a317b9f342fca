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

// The textures of one loaded container: a node of the device's
// texture-context list, holding the texture slots and, behind them in the
// same block, the container's extra data (attribute records). Its count
// changes under the global resource lock; Destroy releases every slot's
// Direct3D texture and leaves the device's list under the device lock.
struct S_DX9_GD_TEX_CTX_LIST : public CSafeResource {
  void Destroy() override;

  S_DX9_GD_TEX_CTX_LIST* prev = nullptr;
  S_DX9_GD_TEX_CTX_LIST* next = nullptr;
  uint32_t textureCount = 0;
  S_DX9_GD_TEX_SLOT* slots = nullptr;  // textureCount slots
  uint8_t* extra = nullptr;            // extraBytes bytes
  uint32_t extraBytes = 0;
  IMemoryAllocator* allocator = nullptr;  // the block's

  // For the device, which creates nodes with a count of 1.
  void InitCount() { SetRefCount(1); }
};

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

  // Releases the texture list node, runs the destructor and frees the block
  // to its allocator.
  void Destroy() override;

  // The node that owns the textures, or null. The context takes over the
  // caller's reference.
  S_DX9_GD_TEX_CTX_LIST* GetListNode() const { return listNode_; }
  void SetListNode(S_DX9_GD_TEX_CTX_LIST* node) { listNode_ = node; }
  // Aims slot i at the node's i-th texture slot, for every slot below both
  // counts; returns how many were aimed (0 without a node).
  uint32_t ResolveEntries();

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
  S_DX9_GD_TEX_CTX_LIST* listNode_ = nullptr;  // owns the textures
};

// Points *held at `context` with a reference of its own (may be null) and
// drops the reference on the context held before, destroying it when that
// was the last.
void HoldTexContext(CDX9TexContext** held, CDX9TexContext* context);
// The same, but *held takes over the reference the caller holds on
// `context` (a context just made or read) instead of taking its own.
void AdoptTexContext(CDX9TexContext** held, CDX9TexContext* context);

// Builds a context from a "GT1G" container image through the process-wide
// graphics device. The image is measured first (header, offsets, extra
// data and every texture's level data must lie inside `size`), so a cut or
// corrupt image creates nothing. Null for a bad image, without a device,
// or when a texture cannot be created.
CDX9TexContext* LoadTexContextFromMemory(const void* data, uint32_t size);

// Re-creates texture `index` of a loaded context from texture `source` of
// a "GT1G" container image held whole in memory, through the process-wide
// graphics device: a new texture is made and filled, the old one released,
// and the context's slot `index` aimed at its own node's slot again (a slot
// borrowed from another context is left to that one). The slot keeps its
// attribute records. No flag is defined: `flags` must be 0. False, the
// context untouched, for a bad or cut image, an index past the context's
// own textures, a source past the image's, a source of an unknown kind,
// without a device, or when the texture cannot be made.
bool RecreateTextureInSet(CDX9TexContext* set, const void* data, uint32_t size, uint32_t index,
                          uint32_t flags, uint32_t source);

// True when the whole container lies inside `size` bytes: a known header,
// a header size not below the fixed header, the offset table, the extra
// data, and each texture's words, extension and level data. Textures of
// an unknown kind count no level data.
bool MeasureTexContainer(const void* data, uint32_t size);

// True when `data` opens with a complete "GT1G" header of a known version.
bool IsTexContainerHeader(const void* data, uint32_t size);

}  // namespace hxgl
