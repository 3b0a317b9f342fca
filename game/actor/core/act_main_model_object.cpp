/*
 * Keeps an actor model object's per-frame draw values and manages its pool block, dirt source and
 * cloth set. An object is built in a block popped from the pool; each frame the slots of the block
 * being built are cleared before new values are published, while drawing reads the copy of the
 * frame it is given. ReleaseOwnedParts ends the cycle by giving up dirt source and cloth and
 * resetting the slots of every frame.
 */
#include "game/actor/core/act_main_model_object.h"

#include <cstring>
#include <new>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/physics/cloth/cloth_model_object.h"
#include "engine/physics/cloth/cloth_set.h"
#include "game/actor/core/actor_shader_entries.h"
#include "game/render/frame/render_queue.h"

// ---------------------------------------------------------------- frame blocks

uint32_t RenderFrameBeingBuilt() {
  const RenderQueue* queue = GetRenderQueue();
  return queue != nullptr ? queue->GetWriteIndex() : 0;
}

uint32_t RenderFrameBeingDrawn() {
  const RenderQueue* queue = GetRenderQueue();
  return queue != nullptr ? queue->GetReadIndex() : 0;
}

// -------------------------------------------------------------- the main object

void CActMainModelObject::ResetFrameSlots() {
  for (int32_t f = 0; f < kActorFrameBuffers; ++f) {
    // Reset here because ClearSlotsOfFrame leaves the tag alone; 0 is its starting value, not a
    // none marker.
    stencilTag[f] = 0;
    ClearSlotsOfFrame(static_cast<uint32_t>(f));
  }
}

void CActMainModelObject::ClearSlotsOfFrame(uint32_t f) {
  rimSlot[f] = kNoActorParamRow;
  shadeSlot[f] = kNoActorParamRow;
  colourIndex[f] = kNoColourIndex;
  blendSlot[f] = kNoActorParamRow;
  controllerSlot[f] = kNoActorParamRow;
}

void CActMainModelObject::ClearBuiltSlots() { ClearSlotsOfFrame(RenderFrameBeingBuilt() % kActorFrameBuffers); }

void CActMainModelObject::ReleaseOwnedParts() {
  // Virtual: a dirt object drops its texture reference here, a main object does nothing.
  SetDirtSource(nullptr);
  // The release queue dropped the set's references on its cloth objects
  // before the engine resources went; the set itself is still this
  // object's to free.
  hxgl::ClothSet* set = cloth;
  // Cleared first, so the object never points at a set being destroyed.
  cloth = nullptr;
  hxgl::DestroyClothSet(set);
  ResetFrameSlots();
}

// -------------------------------------------------------------- the dirt object

CActDirtModelObject::~CActDirtModelObject() { hxgl::HoldTexContext(&dirtSource, nullptr); }

void CActDirtModelObject::ClearBuiltSlots() {
  CActMainModelObject::ClearBuiltSlots();
  dirtSlot[RenderFrameBeingBuilt() % kActorFrameBuffers] = kNoActorParamRow;
}

void CActDirtModelObject::SetDirtSource(hxgl::CDX9TexContext* list) { hxgl::HoldTexContext(&dirtSource, list); }

void CActDirtModelObject::ApplyDrawParams(ActorDrawSet* set, hxgl::CShader* shader, const PrimMesh*,
                                          uint32_t frame) {
  const uint32_t f = frame % kActorFrameBuffers;
  // GetSlot answers null past the list's end, so a list of four textures
  // or fewer gives no tile, an empty dirt source no mask.
  const hxgl::S_DX9_GD_TEX_SLOT* tile = textureSet != nullptr ? textureSet->GetSlot(kDirtTileTextureIndex) : nullptr;
  const hxgl::S_DX9_GD_TEX_SLOT* mask = dirtSource != nullptr ? dirtSource->GetSlot(0) : nullptr;
  ApplyDirtParameters(set, shader, dirtSlot[f], f, tile, mask, this);
}

// ------------------------------------------------------------ pool and cloth

CActMainModelObject* TakeRenderObject(ModelObjectReleaseQueue* pool, bool dirt) {
  if (pool == nullptr || pool->freeList == nullptr) return nullptr;
  void* block = pool->freeList;
  void* next = nullptr;
  // A free block holds the pointer to the next one in its first bytes, so it must be read before
  // the constructor overwrites them.
  std::memcpy(&next, block, sizeof(void*));
  pool->freeList = next;
  if (dirt) return new (block) CActDirtModelObject();
  return new (block) CActMainModelObject();
}

void AttachClothInstance(CActMainModelObject* object, hxgl::ClothSet* cloth) {
  if (object == nullptr) return;
  // Giving the same set again must not destroy it; only the hand-over below is repeated.
  if (object->cloth != cloth) {
    hxgl::ClothSet* old = object->cloth;
    object->cloth = nullptr;
    hxgl::DestroyClothSet(old);
    object->cloth = cloth;
  }
  if (cloth != nullptr) cloth->HandOver(object, object);
}
