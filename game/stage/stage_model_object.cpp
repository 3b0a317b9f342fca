/*
 * Runs the life cycle of the objects that stage models are drawn through: fixed pools are built
 * and torn down, objects are bound to model data, given draw settings and buffers, and released.
 * CreateStageObjectSetPools makes both pools for an object set and ReleaseStageObjectSetPools
 * undoes it, even when only one pool was made. The pointers an object gets from
 * BindStageModelObject are borrowed, so the stage's release forgets them instead of dropping
 * references. Draw buffers come from a linear arena, while instance contexts sit in a separate
 * table that holds references and has its own release functions.
 */
#include "game/stage/stage_model_object.h"

#include <cstring>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/scene/model_instance_context.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_object_submit.h"

namespace {

constexpr uint32_t kPoolAlignment = 16;

void ResetColour(float* colour, int32_t n) {
  for (int32_t i = 0; i < n; ++i) colour[i] = 1.0f;
}

// The block carries no element count, so DestroyPool has to be given the same count. Null means
// nothing is held, whether the allocator was missing or had no room.
template <typename T>
T* CreatePool(hxgl::IMemoryAllocator* allocator, int32_t count) {
  if (allocator == nullptr) return nullptr;
  void* block = allocator->AllocAligned(static_cast<uint32_t>(sizeof(T) * count), kPoolAlignment, kGameWorkTag);
  if (block == nullptr) return nullptr;
  T* pool = static_cast<T*>(block);
  for (int32_t i = 0; i < count; ++i) new (pool + i) T();
  return pool;
}

template <typename T>
void DestroyPool(T* pool, hxgl::IMemoryAllocator* allocator, int32_t count) {
  if (pool == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    // Slot 6 runs while the object is still whole. Once ~T has finished the derived part, a
    // virtual call made from an engine base destructor would reach the engine's version instead of
    // the stage's override.
    pool[i].ReleaseResources();
    pool[i].~T();
  }
  if (allocator != nullptr) allocator->Free(pool);
}

}  // namespace

// ------------------------------------------------------------- the classes

CStageModelObject::CStageModelObject() = default;

// Colours, stencil and the override list stay as they are here; ResetStageModelObject is what puts
// those back.
void CStageModelObject::ReleaseResources() {
  // The stage model set holds the references of what the object shows; the
  // engine's slot 6 would drop them a second time.
  modelData = nullptr;
  instanceContext = nullptr;
  textureSet = nullptr;
  modelValue = nullptr;
  textureRequestId = kStageTextureRequestNone;
  textureRequestSlot = kStageTextureRequestNone;
  // The bone matrices and palette were sized for the model let go; a
  // larger model bound next would read past them.
  SetBoneMatrices(nullptr, 0);
  SetPaletteBuffer({});
  rootMatrix = nullptr;
}

CStageClothModelObject::CStageClothModelObject() = default;

void CStageClothModelObject::ReleaseResources() { ReleaseStageClothObject(this); }

// ---------------------------------------------------------------- the pools

CStageModelObject* CreateStageModelObjectPool(hxgl::IMemoryAllocator* allocator) {
  return CreatePool<CStageModelObject>(allocator, kStageModelObjectCount);
}

CStageClothModelObject* CreateStageClothObjectPool(hxgl::IMemoryAllocator* allocator) {
  return CreatePool<CStageClothModelObject>(allocator, kStageClothObjectCount);
}

void DestroyStageModelObjectPool(CStageModelObject* pool, hxgl::IMemoryAllocator* allocator) {
  DestroyPool(pool, allocator, kStageModelObjectCount);
}

void DestroyStageClothObjectPool(CStageClothModelObject* pool, hxgl::IMemoryAllocator* allocator) {
  DestroyPool(pool, allocator, kStageClothObjectCount);
}

bool CreateStageObjectSetPools(StageObjectSet* set) {
  if (set == nullptr) return false;
  ReleaseStageObjectSetPools(set);
  hxgl::IMemoryAllocator* allocator = set->allocator;
  if (allocator == nullptr) return false;
  void* memory = allocator->AllocAlignedZeroed(static_cast<uint32_t>(sizeof(StageModelObjectPools)), 16, kGameWorkTag);
  if (memory == nullptr) return false;
  auto* pools = new (memory) StageModelObjectPools();
  pools->models = CreateStageModelObjectPool(allocator);
  pools->cloths = CreateStageClothObjectPool(allocator);
  // The record goes onto the set before the null check so that ReleaseStageObjectSetPools can undo
  // a half-made pair: the pool that failed is null and DestroyPool skips it.
  set->modelObjects = pools;
  if (pools->models == nullptr || pools->cloths == nullptr) {
    ReleaseStageObjectSetPools(set);
    return false;
  }
  return true;
}

void ReleaseStageObjectSetPools(StageObjectSet* set) {
  if (set == nullptr || set->modelObjects == nullptr) return;
  StageModelObjectPools* pools = set->modelObjects;
  set->modelObjects = nullptr;
  DestroyStageClothObjectPool(pools->cloths, set->allocator);
  DestroyStageModelObjectPool(pools->models, set->allocator);
  pools->~StageModelObjectPools();
  if (set->allocator != nullptr) set->allocator->Free(pools);
}

// ------------------------------------------------------ binding and settings

void ResetStageModelObject(CStageModelObject* object) {
  if (object == nullptr) return;
  // The stage's slot 6 forgets the model without dropping the model set's
  // reference; SetModelData then holds "no model".
  object->SetModelData(nullptr);
  ResetColour(object->materialColour, 4);
  ResetColour(object->controllerColour, 8);
  object->emissionA = 0.0f;
  object->emissionB = 0.0f;
  object->emissionEnable = 0;
  object->stencilValue = kStageStencilNone;
  object->overrideList = nullptr;
  object->overrideIndex = 0;
  object->textureRequestId = kStageTextureRequestNone;
  object->textureRequestSlot = kStageTextureRequestNone;
}

void BindStageModelObject(CStageModelObject* object, hxgl::CModelData* data, hxgl::CDX9TexContext* textures,
                          const void* modelValue) {
  if (object == nullptr) return;
  // The reset has to come before the assignments: it takes the model away from the object, so run
  // afterwards it would undo the binding.
  ResetStageModelObject(object);
  object->modelData = data;
  object->textureSet = textures;
  object->modelValue = modelValue;
  object->instanceContext = nullptr;
}

void SetStageModelStencil(CStageModelObject* object, uint8_t value) {
  if (object == nullptr) return;
  object->stencilValue = value;
  object->stencilEnable = 1;
}

void SetStageClothStencilOne(CStageClothModelObject* object) {
  if (object == nullptr) return;
  object->stencilValue = 1;
  object->stencilEnable = 1;
}

void SetStageModelTextureOverride(CStageModelObject* object, hxgl::CDX9TexContext* context) {
  if (object == nullptr) return;
  object->overrideList = context;
  object->overrideIndex = 0;
}

// ------------------------------------------------------------ the draw arena

void* StageDrawArena::Take(uint32_t bytes) {
  if (base == nullptr) return nullptr;
  // Widened to 64 bits so that neither the rounding nor the capacity check can wrap. With used =
  // 20 the start is 32, and a take of 64 bytes moves used to 96. Only the offset is rounded, so
  // the address is 16-aligned only when base is.
  const uint64_t start = (uint64_t{used} + 15u) & ~uint64_t{15};
  if (start + bytes > capacity) return nullptr;
  used = static_cast<uint32_t>(start + bytes);
  return base + start;
}

// Nothing goes back to the arena on failure: if the records do not fit, the bytes already taken
// for the material state stay counted in used.
bool AllocateModelDrawBuffers(StageDrawArena* arena, CStageModelObject* object,
                              const hxgl::S_MODEL_RECORD64* state) {
  if (arena == nullptr || object == nullptr) return false;
  const hxgl::S_MESH_GROUP* group = object->modelData != nullptr ? object->modelData->GetGroup(0) : nullptr;
  // The group's two counts are added: c1 = 3 and c2 = 2 ask for five records. An object without
  // model data or without a group 0 asks for none and counts as not skinned.
  const uint32_t materials = group != nullptr ? group->c1 + group->c2 : 0;
  const bool skinned = group != nullptr && group->skeleton != nullptr;
  object->materialState = static_cast<hxgl::S_MODEL_RECORD64*>(arena->Take(sizeof(hxgl::S_MODEL_RECORD64)));
  object->materialRecords = nullptr;
  object->materialRecordCount = 0;
  if (materials != 0) {
    object->materialRecords =
        static_cast<hxgl::S_MODEL_RECORD64*>(arena->Take(materials * sizeof(hxgl::S_MODEL_RECORD64)));
    if (object->materialRecords != nullptr) {
      std::memset(static_cast<void*>(object->materialRecords), 0, materials * sizeof(hxgl::S_MODEL_RECORD64));
      object->materialRecordCount = materials;
    }
  }
  object->secondMaterialState = nullptr;
  object->secondStateIndex = -1;
  if (skinned) {
    object->secondMaterialState =
        static_cast<hxgl::S_MODEL_RECORD64*>(arena->Take(sizeof(hxgl::S_MODEL_RECORD64)));
    // For a skinned object the caller's state moves to the second buffer and the first gets the
    // arena's default. Each copy checks its own buffer, since either take may have failed.
    if (object->secondMaterialState != nullptr && state != nullptr) *object->secondMaterialState = *state;
    if (object->materialState != nullptr) *object->materialState = arena->defaultState;
  } else if (object->materialState != nullptr && state != nullptr) {
    *object->materialState = *state;
  }
  // Only the record array decides the answer. A true result can still come with materialState or
  // secondMaterialState null, so code that uses those must check them.
  return materials == 0 || object->materialRecords != nullptr;
}

// ------------------------------------------------------------- cloth release

void ReleaseStageClothObject(CStageClothModelObject* object) {
  if (object == nullptr) return;
  if (object->clothSet != nullptr) {
    hxgl::DestroyClothSet(object->clothSet);
    object->clothSet = nullptr;
  }
  // The qualified name bypasses virtual dispatch. A plain call would come back through
  // CStageClothModelObject::ReleaseResources into this function and recurse without end.
  object->hxgl::CModelObject::ReleaseResources();
  object->meshGroup = 0;
  object->textureIndexOffset = 0;
  object->attachNode = -1;
  object->word = -1;
  ResetColour(object->materialColour, 4);
  object->skinning = 1;
  object->stencilValue = kStageStencilNone;
}

void ReleaseEntryClothObject(StageObjectSet* set, StageObjectEntry* entry) {
  if (entry == nullptr || entry->clothObject == -1) return;
  const int32_t index = entry->clothObject;
  StageModelObjectPools* pools = set != nullptr ? set->modelObjects : nullptr;
  if (pools != nullptr && pools->cloths != nullptr && index >= 0 && index < kStageClothObjectCount) {
    CStageClothModelObject* object = &pools->cloths[index];
    if (object->modelData != nullptr || object->clothSet != nullptr) ReleaseStageClothObject(object);
  }
  entry->clothObject = -1;
  // The object is free for another part now: the part's draw state lets go
  // of it too, and the part binds a free one when it is drawn next.
  if (entry->draw != nullptr) entry->draw->cloth = nullptr;
}

// ---------------------------------------------------- instance-context tables

bool CreateInstanceContextTable(int32_t frames, StageInstanceContextTable* table,
                                const StageModelMotionSource* model, hxgl::IMemoryAllocator* allocator) {
  // A table that still holds contexts must go through ReleaseInstanceContextTable first: the
  // assignment below overwrites the pointers without releasing them.
  if (table == nullptr) return false;
  *table = StageInstanceContextTable{};
  if (model == nullptr || model->motionIndex == -1) return true;
  // A motion of a single frame has no frame steps to spread the contexts
  // over (the division below would be by zero): the table stays empty.
  const int32_t last = model->frameCount - 1;
  if (last <= 0 || frames < 0) return true;
  table->frames = frames;
  table->lastFrame = last;
  // Integer division plus one: 60 frames over a motion with last = 30 give 3 contexts per row, and
  // 150 frames give 6, which is cut to 5 below.
  int32_t perRow = frames / last + 1;
  // The rows hold five contexts; more would run past them.
  if (perRow > kInstanceTableColumns) perRow = kInstanceTableColumns;
  for (int32_t g = 0; g < kInstanceTableGroups; ++g) {
    for (int32_t r = 0; r < kInstanceTableRows; ++r) {
      for (int32_t c = 0; c < perRow; ++c) {
        hxgl::CModelInstanceContext* context = hxgl::CModelInstanceContext::Create(allocator, model->data);
        if (context == nullptr) return false;
        table->contexts[g][r][c] = context;
      }
    }
  }
  return true;
}

void ReleaseInstanceContextRow(StageInstanceContextTable* table, int32_t group, int32_t row) {
  if (table == nullptr || group < 0 || group >= kInstanceTableGroups || row < 0 || row >= kInstanceTableRows) return;
  // Taken by reference so that the null lands in the table itself; a second release of the same
  // row then finds nothing to drop.
  for (hxgl::CModelInstanceContext*& context : table->contexts[group][row]) {
    if (context != nullptr) context->Release();
    context = nullptr;
  }
}

void ReleaseInstanceContextTable(StageInstanceContextTable* table) {
  if (table == nullptr) return;
  for (int32_t g = 0; g < kInstanceTableGroups; ++g) {
    for (int32_t r = 0; r < kInstanceTableRows; ++r) ReleaseInstanceContextRow(table, g, r);
  }
  table->frames = 0;
  table->lastFrame = 0;
}

// -------------------------------------------------------------- the motion

bool BindStageModelMotion(CStageModelObject* object, const StageModelMotionSource* model, int32_t frame) {
  if (object == nullptr) return false;
  // The first successful bind wins: while the bit is set, a call with another frame answers true
  // and leaves motionFrame alone.
  if ((object->flagByte & kStageModelMotionBound) != 0) return true;
  if (model == nullptr || object->modelData == nullptr || frame == 0) return false;
  int32_t last = model->frameCount - 1;
  if (last < 0) last = 0;
  // With frameCount = 31 a frame of 50 becomes 30. A frameCount of 0 gives last = 0, so any
  // positive frame becomes 0.
  object->motionFrame = frame > last ? last : frame;
  object->flagByte = static_cast<uint8_t>(object->flagByte | kStageModelMotionBound);
  return true;
}
