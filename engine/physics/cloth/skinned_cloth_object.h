#pragma once
// hxgl::CSkinnedClothObject: a cloth sheet made of skeleton strands (one per 224-byte skinned descriptor).
// Its solver comes with its own work; until then Create makes nothing and
// a set leaves the entry empty.

#include "engine/physics/cloth/cloth_base_object.h"
#include "engine/scene/model_data.h"

namespace hxgl {

class CSkinnedClothObject : public CClothBaseObject {
 public:
  // Null when the object cannot be made; the set then keeps a null entry.
  static CSkinnedClothObject* Create(ClothSet* set, const S_MODEL_SKINNED_CLOTH_RECORD* descriptor, CModelData* data,
                      IModelAttachment* owner, CModelData* subData);

 protected:
  using CClothBaseObject::CClothBaseObject;
};

}  // namespace hxgl
