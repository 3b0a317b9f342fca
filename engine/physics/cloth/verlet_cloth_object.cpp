#include "engine/physics/cloth/verlet_cloth_object.h"

namespace hxgl {

CVerletClothObject* CVerletClothObject::Create(ClothSet*, const S_MODEL_VERLET_RECORD*, CModelData*, IModelAttachment*, CModelData*) {
  return nullptr;
}

}  // namespace hxgl
