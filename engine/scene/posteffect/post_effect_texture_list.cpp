/*
 * Keeps an effect's textures in a fixed number of entries and looks them up by id or semantic
 * hash. Construct sets up the list and its entries in a block the caller provides; Set fills
 * entries from the front, so used_ is both their count and the index of the next free one. Put
 * swaps in another texture, and FindTextureById hands one out without adding a reference.
 */
#include "engine/scene/posteffect/post_effect_texture_list.h"

#include <new>

#include "engine/gfx/dx9_texture.h"
#include "engine/scene/posteffect/hash_name.h"

namespace hxgl {

CPostEffectTextureList* CPostEffectTextureList::Construct(void* memory, uint32_t capacity) {
  if (memory == nullptr) return nullptr;
  auto* list = new (memory) CPostEffectTextureList(capacity);
  S_ENTRY* entries = list->Entries();
  // The defaults mark each entry unused with a null texture, which lets Destroy walk the full
  // capacity.
  for (uint32_t i = 0; i < capacity; ++i) new (&entries[i]) S_ENTRY();
  list->AddRef();
  return list;
}

void CPostEffectTextureList::Destroy() {
  S_ENTRY* entries = Entries();
  for (uint32_t i = 0; i < capacity_; ++i) ReleaseAndClear(&entries[i].texture);
  this->~CPostEffectTextureList();
}

bool CPostEffectTextureList::Set(uint32_t id, const char* name, CDX9Texture* texture,
                                 const char* semantic) {
  S_ENTRY* entry = Find(id);
  if (entry == nullptr) {
    if (used_ >= capacity_) return false;
    entry = &Entries()[used_++];
    entry->id = id;
  }
  entry->name = name;
  entry->semantic = semantic;
  entry->nameHash = HashName(name);
  entry->semanticHash = HashName(semantic);
  // The new reference comes first: setting the texture an entry already holds must not drop its
  // last one.
  if (texture != nullptr) texture->AddRef();
  ReleaseAndClear(&entry->texture);
  entry->texture = texture;
  return true;
}

CDX9Texture* CPostEffectTextureList::Put(uint32_t id, CDX9Texture* texture) {
  S_ENTRY* entry = Find(id);
  if (entry == nullptr) return nullptr;
  if (texture != nullptr) texture->AddRef();
  CDX9Texture* previous = entry->texture;
  entry->texture = texture;
  return previous;
}

CPostEffectTextureList::S_ENTRY* CPostEffectTextureList::Find(uint32_t id) {
  S_ENTRY* entries = Entries();
  for (uint32_t i = 0; i < capacity_; ++i) {
    // Unused entries carry kUnusedId, so without the second test a search for it would return the
    // first free one.
    if (entries[i].id == id && id != kUnusedId) return &entries[i];
  }
  return nullptr;
}

CPostEffectTextureList::S_ENTRY* CPostEffectTextureList::FindBySemantic(uint32_t semanticHash) {
  S_ENTRY* entries = Entries();
  for (uint32_t i = 0; i < used_; ++i) {
    if (entries[i].semanticHash == semanticHash && semanticHash != 0) return &entries[i];
  }
  return nullptr;
}

CDX9Texture* FindTextureById(CPostEffectTextureList* list, uint32_t id) {
  if (list == nullptr) return nullptr;
  const CPostEffectTextureList::S_ENTRY* entry = list->Find(id);
  return entry != nullptr ? entry->texture : nullptr;
}

}  // namespace hxgl
