#pragma once
// The actor's render objects: CActMainModelObject, the model object every
// actor model is drawn through, and CActDirtModelObject, the one of actors
// that can get dirty; the pool take that makes them in the work memory's
// model-object blocks, and the cloth binding.
//
// Sections: frame blocks, the main object, the dirt object, pool and cloth.
//
// Every per-frame value exists three times, one per render-queue block:
// the stepping thread writes the block it builds (W), the drawing thread
// reads the block it draws (R), so neither touches the other's copy.

#include <cstdint>

#include "game/actor/core/actor_draw_set.h"
#include "game/actor/core/model_object_release_queue.h"

namespace hxgl {
class CDX9TexContext;
class CShader;
struct ClothSet;
}  // namespace hxgl

// -------------------------------------------------------------- frame blocks

// The colour index selects a row of a 900-row table, so 255 is a real row;
// "none" is -1 there.
inline constexpr int16_t kNoColourIndex = -1;

// The render queue's block being built (W) and being drawn (R); 0 without
// a queue.
uint32_t RenderFrameBeingBuilt();
uint32_t RenderFrameBeingDrawn();

// ------------------------------------------------------------ the main object

class CActMainModelObject : public CActModelObjectBase {
 public:
  CActMainModelObject() = default;
  ~CActMainModelObject() override = default;

  // Slot 9, after the engine resources went: the dirt source and the cloth
  // set are given up and every slot is back to none, so a block taken again
  // starts as a new object.
  void ReleaseOwnedParts() override;
  // The dirt operations answer nothing here: only the dirt object has dirt.
  virtual void SetDirtSlot(uint8_t) {}
  virtual void SetDirtSource(hxgl::CDX9TexContext*) {}
  virtual bool HasDirt() const { return false; }
  // Called with the shader about to draw the object, frame block `frame`
  // being drawn.
  virtual void ApplyDrawParams(ActorDrawSet*, hxgl::CShader*, const PrimMesh*, uint32_t /*frame*/) {}

  // The setters write the copy of the block being built.
  void SetStencilTag(uint8_t tag) { stencilTag[RenderFrameBeingBuilt()] = tag; }
  void SetRimSlot(uint8_t slot) { rimSlot[RenderFrameBeingBuilt()] = slot; }
  void SetShadeSlot(uint8_t slot) { shadeSlot[RenderFrameBeingBuilt()] = slot; }
  void SetColourIndex(int16_t index) { colourIndex[RenderFrameBeingBuilt()] = index; }
  void SetBlendSlot(uint8_t slot) { blendSlot[RenderFrameBeingBuilt()] = slot; }
  void SetControllerSlot(uint8_t slot) { controllerSlot[RenderFrameBeingBuilt()] = slot; }
  // Every row slot of the block being built back to none (the stencil tag
  // stays): called before the frame's publishing, so a value not published
  // this frame does not point at a row another actor now fills.
  void ClearBuiltSlots() override;

  uint8_t stencilTag[kActorFrameBuffers] = {0, 0, 0};  // stencil reference written while drawn
  uint8_t rimSlot[kActorFrameBuffers] = {kNoActorParamRow, kNoActorParamRow, kNoActorParamRow};
  uint8_t shadeSlot[kActorFrameBuffers] = {kNoActorParamRow, kNoActorParamRow, kNoActorParamRow};
  int16_t colourIndex[kActorFrameBuffers] = {kNoColourIndex, kNoColourIndex, kNoColourIndex};
  uint8_t blendSlot[kActorFrameBuffers] = {kNoActorParamRow, kNoActorParamRow, kNoActorParamRow};
  uint8_t controllerSlot[kActorFrameBuffers] = {kNoActorParamRow, kNoActorParamRow, kNoActorParamRow};

 protected:
  void ResetFrameSlots();
  // The parameter rows and colour of frame buffer `f` (below the buffer count).
  void ClearSlotsOfFrame(uint32_t f);
};

// ------------------------------------------------------------ the dirt object

class CActDirtModelObject final : public CActMainModelObject {
 public:
  CActDirtModelObject() = default;
  ~CActDirtModelObject() override;

  void SetDirtSlot(uint8_t slot) override { dirtSlot[RenderFrameBeingBuilt()] = slot; }
  void ClearBuiltSlots() override;
  // Holds a reference on the list (null lets it go).
  void SetDirtSource(hxgl::CDX9TexContext* list) override;
  bool HasDirt() const override { return true; }
  // The dirt row of the drawn block, with the model's fifth texture as the
  // dirt tile and the dirt source's first as the mask; either is none when
  // its list is too short.
  void ApplyDrawParams(ActorDrawSet* set, hxgl::CShader* shader, const PrimMesh* mesh, uint32_t frame) override;

  hxgl::CDX9TexContext* dirtSource = nullptr;  // referenced
  uint8_t dirtSlot[kActorFrameBuffers] = {kNoActorParamRow, kNoActorParamRow, kNoActorParamRow};
};

// The model's texture that dirt shaders tile over the body.
inline constexpr uint32_t kDirtTileTextureIndex = 4;

// ----------------------------------------------------------- pool and cloth

// The size the work memory's model-object blocks must have.
inline constexpr uint32_t kLargestRenderObjectSize =
    sizeof(CActDirtModelObject) > sizeof(CActMainModelObject) ? sizeof(CActDirtModelObject)
                                                              : sizeof(CActMainModelObject);

// Pops the pool's first free block and makes a dirt object in it (`dirt`)
// or a main object; null when the pool is empty (the actor draws nothing).
CActMainModelObject* TakeRenderObject(ModelObjectReleaseQueue* pool, bool dirt);

// Gives the object `cloth` (null: none): a previous set of another owner is
// destroyed, and the new set's cloth objects take the object as their owner
// and rebuild around it.
void AttachClothInstance(CActMainModelObject* object, hxgl::ClothSet* cloth);
