#pragma once
// hxgl::CPostEffectParamContainer: the per-user block of parameter values
// of one effect. A caller fills it by name, semantic or entry position;
// the shader copies the changed values in when a functor applies it to a
// pass. Entries are packed in the storage behind the object, in parameter
// order and then the caller-set textures; the render-texture table (the
// targets each container owns) sits at the end of the same block.

#include <cstddef>
#include <cstdint>

#include "engine/core/memory/resource.h"

namespace hxgl {

class CDX9Texture;
class CPostEffect;
class IMemoryAllocator;
struct S_DX9_GD_TEX_SLOT;

// One entry of a container: the header, then `valueSize` value bytes. The
// link is a byte offset in the storage so that an entry takes the same
// room on every build (ComputeContainerSize counts on it).
struct S_PE_CONTAINER_ENTRY {
  uint32_t nameHash;
  uint32_t semanticHash;
  uint32_t index;         // parameter or texture record index
  uint32_t typeCode;      // 85 for a texture
  uint32_t elementCount;
  uint8_t changed;
  uint8_t padding[3];
  uint32_t next;          // storage offset of the next entry, kNoEntry at the end

  static constexpr uint32_t kNoEntry = 0xFFFFFFFF;
  uint8_t* Value() { return reinterpret_cast<uint8_t*>(this + 1); }
  const uint8_t* Value() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};
static_assert(sizeof(S_PE_CONTAINER_ENTRY) == 28);

class CPostEffectParamContainer : public CResource {
 public:
  // One texture record of kind 4 with the target this container owns for
  // it (a reference held). Names are read from the effect's tables.
  struct S_RENDER_TEXTURE {
    uint32_t index;
    CDX9Texture* texture;
  };
  static_assert(sizeof(S_RENDER_TEXTURE) == 16);

  // A container of `storage` bytes (ComputeContainerSize of the effect)
  // filled with the effect's defaults, holding a reference on the effect,
  // or null. A null allocator is the engine's default one.
  static CPostEffectParamContainer* Create(IMemoryAllocator* allocator, CPostEffect* effect,
                                           uint32_t storage);

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }
  // Slot 2: drops the effect and the render textures and frees the block.
  void Destroy() override;

  // Position (0-based, in entry order) of the first entry named `name`,
  // -1 when none.
  int32_t FindParam(const char* name) const;
  // Writes `size` bytes into the first entry named `name`; the size must be
  // the parameter's exactly.
  bool SetParam(const char* name, const void* value, uint32_t size);
  // Writes 4 bytes into the entry at `position` (its low byte; -1 none).
  bool SetParamByIndex(int32_t position, const void* value);
  // Stores `texture` in the caller-set texture entry at `position`.
  bool SetTexture(int32_t position, S_DX9_GD_TEX_SLOT* texture);
  // The address of `entry`'s value, with its type code, element count and
  // byte size when asked.
  uint8_t* GetEntryValue(S_PE_CONTAINER_ENTRY* entry, uint32_t* typeCode = nullptr,
                         uint32_t* elementCount = nullptr, uint32_t* size = nullptr) const;

  // Entry walks and lookups by hash; null when none.
  S_PE_CONTAINER_ENTRY* FirstEntry() const { return EntryAt(first_); }
  S_PE_CONTAINER_ENTRY* NextEntry(const S_PE_CONTAINER_ENTRY* entry) const {
    return EntryAt(entry->next);
  }
  S_PE_CONTAINER_ENTRY* EntryAtPosition(int32_t position) const;
  S_PE_CONTAINER_ENTRY* FindByName(uint32_t nameHash) const;
  S_PE_CONTAINER_ENTRY* FindBySemantic(uint32_t semanticHash) const;
  // Copies `size` bytes into `entry` when its parameter describes exactly
  // that size, and marks it changed.
  bool SetEntryValue(S_PE_CONTAINER_ENTRY* entry, const void* value, uint32_t size);
  // The byte size of an entry's value.
  uint32_t EntryValueSize(const S_PE_CONTAINER_ENTRY* entry) const;

  uint32_t EntryCount() const { return entryCount_; }
  uint32_t RenderTextureCount() const { return renderTextureCount_; }
  S_RENDER_TEXTURE* RenderTexture(uint32_t i) {
    return i < renderTextureCount_ ? &renderTextures_[i] : nullptr;
  }
  CPostEffect* Effect() const { return effect_; }

 private:
  CPostEffectParamContainer() = default;
  ~CPostEffectParamContainer() override = default;

  S_PE_CONTAINER_ENTRY* EntryAt(uint32_t offset) const {
    return offset == S_PE_CONTAINER_ENTRY::kNoEntry
               ? nullptr
               : reinterpret_cast<S_PE_CONTAINER_ENTRY*>(storage_ + offset);
  }
  // Appends a zero-filled entry of `size` value bytes; null when it does
  // not fit.
  S_PE_CONTAINER_ENTRY* AddEntry(uint32_t nameHash, uint32_t semanticHash, uint32_t index,
                                 uint32_t typeCode, uint32_t elementCount, uint32_t size);
  bool Populate();

  IMemoryAllocator* allocator_ = nullptr;
  uint8_t* storage_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t used_ = 0;
  uint32_t entryCount_ = 0;
  uint32_t first_ = S_PE_CONTAINER_ENTRY::kNoEntry;
  uint32_t last_ = S_PE_CONTAINER_ENTRY::kNoEntry;
  S_RENDER_TEXTURE* renderTextures_ = nullptr;
  uint32_t renderTextureCount_ = 0;
  CPostEffect* effect_ = nullptr;
};

}  // namespace hxgl
