#include "engine/physics/cloth/ponytail_object.h"

namespace hxgl {

CPonytailObject* CPonytailObject::Create(ClothSet*, const S_MODEL_PONYTAIL_RECORD*, CModelData*,
                                         IModelAttachment*, CModelData*) {
  return nullptr;
}

}  // namespace hxgl
