#include "engine/physics/cloth/skinned_cloth_object.h"

namespace hxgl {

CSkinnedClothObject* CSkinnedClothObject::Create(ClothSet*, const S_MODEL_SKINNED_CLOTH_RECORD*, CModelData*, IModelAttachment*, CModelData*) {
  return nullptr;
}

}  // namespace hxgl
