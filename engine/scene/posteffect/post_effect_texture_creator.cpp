/*
 * Hands out textures by kind, either from slots that keep them for reuse or newly made. The slot
 * array starts with the fixed slots, which are indexed directly by kind, and the pool follows. A
 * slot owns one reference to its texture, and GetTexture adds another for the caller. GetTexture
 * marks a pool slot as in use so that later requests pass it over, until BeginFrame clears the
 * marks and the textures can be given out again.
 */
#include "engine/scene/posteffect/post_effect_texture_creator.h"

#include <new>

#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"

namespace hxgl {

namespace {

// Size, format and the render-target option kept with the texture's first
// surface (textures without surfaces count as option 0).
bool Matches(const CDX9Texture* texture, uint32_t width, uint32_t height, uint32_t formatCode,
             bool targetOption) {
  if (texture == nullptr) return false;
  const CDX9Surface* surface = texture->LevelSurface(0);
  const bool option = surface != nullptr && surface->srgbTarget != 0;
  return texture->slot.width == width && texture->slot.height == height &&
         texture->slot.FormatCode() == formatCode && option == targetOption;
}

}  // namespace

CPostEffectTextureCreator* CPostEffectTextureCreator::Create(IMemoryAllocator* allocator,
                                                             CDX9GraphicsDevice* device) {
  if (allocator == nullptr) allocator = GetSystemAllocator();
  if (allocator == nullptr || device == nullptr) return nullptr;
  void* memory = allocator->Alloc(sizeof(CPostEffectTextureCreator),
                                  AllocTag{ALLOC_KIND_POST_EFFECT, 0});
  if (memory == nullptr) return nullptr;
  auto* creator = new (memory) CPostEffectTextureCreator(allocator, device);
  device->AddRef();
  creator->AddRef();
  return creator;
}

void CPostEffectTextureCreator::Destroy() {
  // Textures are let go before the device that made them. The allocator is copied out below
  // because the member is gone after the destructor.
  for (S_SLOT& slot : slots_) ReleaseAndClear(&slot.texture);
  ReleaseAndClear(&device_);
  IMemoryAllocator* allocator = allocator_;
  this->~CPostEffectTextureCreator();
  allocator->Free(this);
}

void CPostEffectTextureCreator::BeginFrame() {
  // Only the marks are cleared and the textures stay, so matching requests reuse them. References
  // held elsewhere are not looked at: such a texture can be handed out again.
  for (S_SLOT& slot : slots_) slot.flags &= ~uint32_t{SLOT_IN_USE};
}

CDX9Texture* CPostEffectTextureCreator::CreateTarget(uint32_t width, uint32_t height,
                                                     uint32_t formatCode, bool targetOption) {
  return device_->CreateSurfaceTexture(width, height, 1, formatCode, 0, targetOption ? 1 : 0);
}

// Takes over the caller's reference without adding one. The old texture is released first, so the
// new one must not be the texture already in the slot.
void CPostEffectTextureCreator::Store(S_SLOT* slot, CDX9Texture* texture) {
  ReleaseAndClear(&slot->texture);
  slot->texture = texture;
  slot->flags |= SLOT_IN_USE;
}

CDX9Texture* CPostEffectTextureCreator::GetTexture(uint32_t width, uint32_t height,
                                                   uint32_t formatCode, bool targetOption,
                                                   bool targetFlag, uint32_t plainOption,
                                                   uint32_t kind) {
  if (kind >= kPostEffectFixedSlots &&
      (width == 0 || height == 0 || width > kPostEffectMaxTextureSide ||
       height > kPostEffectMaxTextureSide)) {
    return nullptr;
  }
  if (kind < kPostEffectFixedSlots) {
    S_SLOT& slot = slots_[kind];
    // Only fixed slot 0 honours the option. A request for kind 1 with the option on is matched and
    // created with it off.
    if (kind != 0) targetOption = false;
    // A slot without SLOT_MANAGED returns whatever SetFixedSlot put there, even null or a texture
    // of another size. A managed slot is reused on a match and otherwise gets a new texture, which
    // also covers an empty slot.
    if ((slot.flags & SLOT_MANAGED) == 0 ||
        Matches(slot.texture, width, height, formatCode, targetOption)) {
      if (slot.texture != nullptr) slot.texture->AddRef();
      return slot.texture;
    }
    CDX9Texture* texture = CreateTarget(width, height, formatCode, targetOption);
    if (texture == nullptr) return nullptr;
    Store(&slot, texture);
    texture->AddRef();
    return texture;
  }
  if (kind == kPostEffectPoolKind) {
    S_SLOT* const pool = slots_ + kPostEffectFixedSlots;
    S_SLOT* empty = nullptr;
    // The search goes on past an empty slot because a match may follow. With slot 0 in use, slot 1
    // empty and slot 2 free and matching, slot 2 is returned and nothing is created. Slot 1 is
    // filled only when no slot matches.
    for (uint32_t i = 0; i < poolSize_; ++i) {
      if (pool[i].texture == nullptr) {
        if (empty == nullptr) empty = &pool[i];
        continue;
      }
      if ((pool[i].flags & SLOT_IN_USE) == 0 &&
          Matches(pool[i].texture, width, height, formatCode, targetOption)) {
        pool[i].flags |= SLOT_IN_USE;
        pool[i].texture->AddRef();
        return pool[i].texture;
      }
    }
    CDX9Texture* texture = CreateTarget(width, height, formatCode, targetOption);
    if (texture == nullptr) return nullptr;
    // A full pool gives up its first slot; whoever holds that texture keeps
    // their own reference.
    Store(empty != nullptr ? empty : &pool[0], texture);
    texture->AddRef();
    return texture;
  }
  // These textures are not stored in a slot, so the creation reference goes straight to the
  // caller. This is the only kind that reads targetFlag and plainOption.
  if (kind == kPostEffectNewKind) {
    return targetFlag ? CreateTarget(width, height, formatCode, targetOption)
                      : device_->CreateTexture(width, height, formatCode, plainOption);
  }
  return nullptr;
}

CDX9Texture* CPostEffectTextureCreator::FindTexture(uint32_t width, uint32_t height,
                                                    uint32_t formatCode, bool targetOption) {
  for (uint32_t i = 0; i < poolSize_; ++i) {
    const S_SLOT& slot = slots_[kPostEffectFixedSlots + i];
    if ((slot.flags & SLOT_IN_USE) == 0 &&
        Matches(slot.texture, width, height, formatCode, targetOption)) {
      // Unlike GetTexture, this adds no reference and does not mark the slot, so the pointer is
      // borrowed and a later GetTexture may hand out the same texture.
      return slot.texture;
    }
  }
  return nullptr;
}

bool CPostEffectTextureCreator::SetFixedSlot(uint32_t index, CDX9Texture* texture, bool managed) {
  if (index >= kPostEffectFixedSlots) return false;
  // The reference is taken before the old texture is released, so setting the same texture again
  // is harmless.
  if (texture != nullptr) texture->AddRef();
  ReleaseAndClear(&slots_[index].texture);
  slots_[index].texture = texture;
  // The flags are replaced, not merged, so an earlier SLOT_IN_USE is dropped along with the old
  // managed state.
  slots_[index].flags = managed ? uint32_t{SLOT_MANAGED} : 0u;
  return true;
}

const CPostEffectTextureCreator::S_SLOT* CPostEffectTextureCreator::Slot(uint32_t index) const {
  return index < kPostEffectFixedSlots + kPostEffectPoolSize ? &slots_[index] : nullptr;
}

CDX9Texture* GetPooledTargetLike(IPostEffectTextureCreator* creator, uint32_t width,
                                 uint32_t height, const CDX9Texture* like) {
  if (creator == nullptr || like == nullptr) return nullptr;
  // Only the format and the target option come from `like`; the size is the caller's. The result
  // carries a reference that the caller must release.
  const CDX9Surface* surface = like->LevelSurface(0);
  const bool option = surface != nullptr && surface->srgbTarget != 0;
  return creator->GetTexture(width, height, like->slot.FormatCode(), option, false, 0,
                             kPostEffectPoolKind);
}

}  // namespace hxgl
