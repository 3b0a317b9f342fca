#pragma once
// hxgl::CClothObject: a mass-spring cloth patch (one per 120-byte cloth descriptor).
// Its solver comes with its own work; until then Create makes nothing and
// a set leaves the entry empty.

#include "engine/physics/cloth/cloth_base_object.h"
#include "engine/scene/model_data.h"

namespace hxgl {

class CClothObject : public CClothBaseObject {
 public:
  // Null when the object cannot be made; the set then keeps a null entry.
  static CClothObject* Create(ClothSet* set, const S_MODEL_CLOTH_RECORD* descriptor, CModelData* data,
                      IModelAttachment* owner, CModelData* subData);

 protected:
  using CClothBaseObject::CClothBaseObject;
};

}  // namespace hxgl
