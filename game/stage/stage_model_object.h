#pragma once
// The stage's model objects: every static or animated model placed on a
// stage (buildings, props, banners, gimmick parts) is drawn through a
// CStageModelObject, an engine model object with the stage's own draw
// settings (material colour, colour-controller colour, emission, texture
// override, texture request, stencil tag); models with cloth use a
// CStageClothModelObject, the same settings on the engine's cloth model
// object. The material shading (stage_material_shading.h) reads the
// settings when an object is drawn.
//
// Sections: the two classes, their pools, binding and settings, the draw
// arena, cloth release, the instance-context tables, motion binding.
//
// The objects come in two fixed pools made with the object set (1,024
// model objects, 64 cloth objects). They are bound on the stepping thread
// when the model set loads and released with the stage; the drawing thread
// only reads them through the display lists.

#include <cstdint>

#include "engine/physics/cloth/cloth_model_object.h"
#include "engine/scene/model_data.h"
#include "engine/scene/model_object.h"

namespace hxgl {
class CDX9TexContext;
class CModelInstanceContext;
class IMemoryAllocator;
}  // namespace hxgl
struct StageObjectSet;
struct StageObjectEntry;

// ------------------------------------------------------------- the classes

inline constexpr int32_t kStageTextureRequestNone = -1;
inline constexpr uint8_t kStageStencilNone = 255;
// Bit 3 of an object's flag byte: its motion frame is bound.
inline constexpr uint8_t kStageModelMotionBound = 0x8;

// hxgl::CModelObject already is the hxgl::IModelAttachment the stage hangs
// effects and cameras from, so the engine part carries both bases; slot 6
// is overridden to forget what the stage model set owns without releasing
// it.
class CStageModelObject : public hxgl::CModelObject {
 public:
  CStageModelObject();
  ~CStageModelObject() override = default;

  // Slot 6: forgets the model data, the instance context, the texture
  // context and the model value (the stage model set holds their
  // references), clears the texture request, and lets go of the bone
  // matrices and palette (sized for the model it held).
  void ReleaseResources() override;

  // ---- draw settings (after the engine part)
  float materialColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // The colour-controller colour (the first three) and five more floats.
  float controllerColour[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  float emissionA = 0.0f;
  float emissionB = 0.0f;
  int32_t emissionEnable = 0;
  uint32_t word = 0;
  hxgl::CDX9TexContext* overrideList = nullptr;  // not referenced: the model set's
  int32_t overrideIndex = 0;
  int32_t textureRequestId = kStageTextureRequestNone;
  int32_t textureRequestSlot = kStageTextureRequestNone;
  uint8_t stencilValue = kStageStencilNone;
  uint8_t stencilEnable = 0;

  // ---- what the engine part holds for the stage
  const void* modelValue = nullptr;  // the stage model record's value word
  uint8_t flagByte = 0;
  int32_t motionFrame = 0;
  // The draw buffers AllocateModelDrawBuffers takes from the draw arena:
  // the material state, one record per material of the first mesh group,
  // and, for a skinned object, the second material state with its index.
  hxgl::S_MODEL_RECORD64* materialState = nullptr;
  hxgl::S_MODEL_RECORD64* materialRecords = nullptr;
  uint32_t materialRecordCount = 0;
  hxgl::S_MODEL_RECORD64* secondMaterialState = nullptr;
  int32_t secondStateIndex = -1;
};

class CStageClothModelObject : public hxgl::CClothModelObject {
 public:
  CStageClothModelObject();
  ~CStageClothModelObject() override = default;

  // Slot 6: the cloth release (ReleaseStageClothObject).
  void ReleaseResources() override;

  float materialColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float controllerColour[3] = {1.0f, 1.0f, 1.0f};
  float moreColour[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  int32_t alphaReference = 0;
  int32_t word = -1;
  int32_t skinning = 1;
  int32_t textureRequestId = kStageTextureRequestNone;
  int32_t textureRequestSlot = kStageTextureRequestNone;
  uint8_t stencilValue = kStageStencilNone;
  uint8_t stencilEnable = 0;
};

// ---------------------------------------------------------------- the pools

inline constexpr int32_t kStageModelObjectCount = 1024;
inline constexpr int32_t kStageClothObjectCount = 64;

// 1,024 constructed objects in one block from the allocator (alignment 16,
// tag 41), or null (nothing held) when it has no room or there is none.
CStageModelObject* CreateStageModelObjectPool(hxgl::IMemoryAllocator* allocator);
CStageClothModelObject* CreateStageClothObjectPool(hxgl::IMemoryAllocator* allocator);
// Every object's slot 6, its destructor, then the block back to the
// allocator. Nothing for a null pool.
void DestroyStageModelObjectPool(CStageModelObject* pool, hxgl::IMemoryAllocator* allocator);
void DestroyStageClothObjectPool(CStageClothModelObject* pool, hxgl::IMemoryAllocator* allocator);

// The object set's two pools.
struct StageModelObjectPools {
  CStageModelObject* models = nullptr;      // kStageModelObjectCount
  CStageClothModelObject* cloths = nullptr;  // kStageClothObjectCount
};

// The set's pools record and both pools from the set's allocator (a set
// prepared earlier gives its pools back first). False, with nothing held,
// when the set has no allocator or it has no room.
bool CreateStageObjectSetPools(StageObjectSet* set);
// Both pools destroyed and the record freed through the set's allocator;
// the set's pointer cleared. Nothing for a set without pools.
void ReleaseStageObjectSetPools(StageObjectSet* set);

// ------------------------------------------------------ binding and settings

// SetModelData with no model (the instance goes), then the binding
// defaults: material colour 1 x 4, the controller colour and the five
// floats after it 1, emission 0 and off, stencil 255 (its switch kept),
// no override (index 0), no texture request.
void ResetStageModelObject(CStageModelObject* object);
// ResetStageModelObject, then the model data, texture context and model
// value (no references taken: the stage model set holds them) and no
// instance context.
void BindStageModelObject(CStageModelObject* object, hxgl::CModelData* data, hxgl::CDX9TexContext* textures,
                          const void* modelValue);
// Stencil value = value, stencil on.
void SetStageModelStencil(CStageModelObject* object, uint8_t value);
// A cloth object's stencil: value 1, on.
void SetStageClothStencilOne(CStageClothModelObject* object);
// The texture override: the context's first texture replaces the model's
// first texture when drawn.
void SetStageModelTextureOverride(CStageModelObject* object, hxgl::CDX9TexContext* context);

// ------------------------------------------------------------ the draw arena

// A linear arena of per-model draw buffers: every take starts 16-aligned
// from the base and fails (null, nothing taken) past the capacity.
struct StageDrawArena {
  uint8_t* base = nullptr;
  uint32_t used = 0;
  uint32_t capacity = 0;
  // What the first buffer of a skinned object receives.
  hxgl::S_MODEL_RECORD64 defaultState{};

  void* Take(uint32_t bytes);
};

// The object's draw buffers from the arena: the material state, one record
// per mesh of the model's first mesh group and, for a skinned object (its
// group has a skeleton), a second 64-byte state that receives `state`
// (index -1), the first then receiving the arena's default state; without
// skinning the first receives `state`. A buffer the arena cannot give stays
// null. True when the per-material buffer was obtained (a group without
// meshes needs none).
bool AllocateModelDrawBuffers(StageDrawArena* arena, CStageModelObject* object, const hxgl::S_MODEL_RECORD64* state);

// ------------------------------------------------------------- cloth release

// The cloth set released (its instance detaches), the engine part's
// resources released, then the stage words back to their defaults: word
// -1, material colour 1 x 4, skinning 1, stencil 255.
void ReleaseStageClothObject(CStageClothModelObject* object);
// The entry's cloth object (its pool index, -1 none) released when it is
// in use (it holds model data or a cloth set); the entry's index becomes
// -1 and its draw state names no cloth object. Nothing for an index of -1;
// an index out of the pool, or without pools, is only forgotten.
void ReleaseEntryClothObject(StageObjectSet* set, StageObjectEntry* entry);

// ---------------------------------------------------- instance-context tables

inline constexpr int32_t kInstanceTableGroups = 2;
inline constexpr int32_t kInstanceTableRows = 3;
inline constexpr int32_t kInstanceTableColumns = 5;

// The motion facts of a stage model an animated stage object is drawn
// with: its data, its motion (-1 none) and the motion's frame count.
struct StageModelMotionSource {
  hxgl::CModelData* data = nullptr;
  int32_t motionIndex = -1;
  int32_t frameCount = 0;
};

struct StageInstanceContextTable {
  hxgl::CModelInstanceContext* contexts[kInstanceTableGroups][kInstanceTableRows][kInstanceTableColumns] = {};
  int32_t frames = 0;
  int32_t lastFrame = 0;
};

// Clears the table; for a model with a motion and more than one frame,
// stores the frames and the last frame index (frame count - 1), then
// creates, for each of the 2 x 3 rows, frames / (frame count - 1) + 1
// instance contexts (at most 5) from the allocator. False as soon as one
// cannot be made (those made stay, for ReleaseInstanceContextTable); true
// for a model without a motion (nothing made).
bool CreateInstanceContextTable(int32_t frames, StageInstanceContextTable* table,
                                const StageModelMotionSource* model, hxgl::IMemoryAllocator* allocator);
// Every reference released, both counters 0.
void ReleaseInstanceContextTable(StageInstanceContextTable* table);
// The five contexts of one row released; nothing outside the table.
void ReleaseInstanceContextRow(StageInstanceContextTable* table, int32_t group, int32_t row);

// -------------------------------------------------------------- the motion

// True at once when the object's motion is bound; otherwise, with model
// data and a frame other than 0, the frame clamped to the model's last
// frame (frame count - 1, at least 0) becomes the object's, the bound flag
// is set and the answer is true; false otherwise.
bool BindStageModelMotion(CStageModelObject* object, const StageModelMotionSource* model, int32_t frame);
