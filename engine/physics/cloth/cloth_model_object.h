#pragma once
// hxgl::CClothModelObject: a model object with the cloth set of its model
// data; and AttachClothToModel, which gives a model new data and the
// matching set.

#include "engine/scene/model_object.h"

namespace hxgl {

struct ClothSet;

class CClothModelObject : public CModelObject {
 public:
  ~CClothModelObject() override = default;
  // Slot 6: releases the cloth set (freed through its allocator), then the
  // model object's resources.
  void ReleaseResources() override;

  ClothSet* clothSet = nullptr;  // null: the model has no cloth
};

// With the model's current data only SetModelData runs, and the set stays;
// otherwise the old set goes, the data is set and a new set is made from
// `allocator` (null: the system's), null when the data has no cloth.
void AttachClothToModel(CClothModelObject* model, IMemoryAllocator* allocator, CModelData* data);

// Releases a set and frees it through its allocator; null is ignored.
void DestroyClothSet(ClothSet* set);

}  // namespace hxgl
