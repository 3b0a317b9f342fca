#include "engine/physics/cloth/cloth_object.h"

namespace hxgl {

CClothObject* CClothObject::Create(ClothSet*, const S_MODEL_CLOTH_RECORD*, CModelData*, IModelAttachment*, CModelData*) {
  return nullptr;
}

}  // namespace hxgl
