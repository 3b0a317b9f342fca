#include "engine/physics/cloth/cloth_model_object.h"

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/physics/cloth/cloth_set.h"

namespace hxgl {

void DestroyClothSet(ClothSet* set) {
  if (set == nullptr) return;
  // A worker may still step the set; it must finish before the objects go.
  set->WaitOutSteps();
  IMemoryAllocator* allocator = set->Release()->allocator;
  set->~ClothSet();
  if (allocator != nullptr) allocator->Free(set);
}

void CClothModelObject::ReleaseResources() {
  ClothSet* set = clothSet;
  clothSet = nullptr;
  DestroyClothSet(set);
  CModelObject::ReleaseResources();
}

void AttachClothToModel(CClothModelObject* model, IMemoryAllocator* allocator, CModelData* data) {
  if (model == nullptr) return;
  if (data == model->modelData) {
    // Slot 6 would take the set with it; the same data keeps its cloth.
    ClothSet* kept = model->clothSet;
    model->clothSet = nullptr;
    model->SetModelData(data);
    model->clothSet = kept;
    return;
  }
  ClothSet* old = model->clothSet;
  model->clothSet = nullptr;
  DestroyClothSet(old);
  model->SetModelData(data);
  model->clothSet = ClothSet::Create(allocator, model, model);
}

}  // namespace hxgl
