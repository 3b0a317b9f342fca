#pragma once
// hxgl::CPostEffectTextureList: the textures of one effect by id (the
// texture record index), with their names and semantics. It lives in its
// effect's allocation, its entries right behind it; Release destroys it in
// place and frees nothing.

#include <cstddef>
#include <cstdint>

#include "engine/core/memory/resource.h"

namespace hxgl {

class CDX9Texture;

class CPostEffectTextureList : public CResource {
 public:
  static constexpr uint32_t kUnusedId = 0x7FFFFFFF;

  struct S_ENTRY {
    uint32_t id = kUnusedId;
    const char* name = nullptr;      // in the effect's shader tables
    const char* semantic = nullptr;
    uint32_t nameHash = 0;
    uint32_t semanticHash = 0;
    CDX9Texture* texture = nullptr;  // a reference is held
  };

  // Bytes a list of `capacity` entries takes, entries included.
  static size_t SizeFor(uint32_t capacity) {
    return sizeof(CPostEffectTextureList) + size_t{capacity} * sizeof(S_ENTRY);
  }
  // Builds an empty list with one reference in `memory` (SizeFor bytes,
  // aligned for pointers).
  static CPostEffectTextureList* Construct(void* memory, uint32_t capacity);

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }
  // Slot 2: drops every entry's texture and destroys the list in place.
  void Destroy() override;

  // Replaces name, semantic and texture (a new reference taken, the old
  // dropped) of the entry with `id`, or fills the next unused entry; false
  // when the list is full.
  bool Set(uint32_t id, const char* name, CDX9Texture* texture, const char* semantic);
  // Puts `texture` (a new reference) into the entry with `id` and hands
  // the previous texture to the caller with the list's reference, who
  // holds it until it puts it back. Null, and nothing changed, when no
  // entry has the id.
  CDX9Texture* Put(uint32_t id, CDX9Texture* texture);
  // The entry with `id` (or the first of `semanticHash`), null when none.
  S_ENTRY* Find(uint32_t id);
  S_ENTRY* FindBySemantic(uint32_t semanticHash);
  // Entry `index` of the used ones, in the order they were filled.
  S_ENTRY* Entry(uint32_t index) { return index < used_ ? &Entries()[index] : nullptr; }
  uint32_t Capacity() const { return capacity_; }
  uint32_t Used() const { return used_; }

 private:
  explicit CPostEffectTextureList(uint32_t capacity) : capacity_(capacity) {}
  ~CPostEffectTextureList() override = default;
  S_ENTRY* Entries() { return reinterpret_cast<S_ENTRY*>(this + 1); }

  uint32_t capacity_;
  uint32_t used_ = 0;
};
static_assert(sizeof(CPostEffectTextureList) % alignof(CPostEffectTextureList::S_ENTRY) == 0);

// The texture of the entry with `id`, or null.
CDX9Texture* FindTextureById(CPostEffectTextureList* list, uint32_t id);

}  // namespace hxgl
