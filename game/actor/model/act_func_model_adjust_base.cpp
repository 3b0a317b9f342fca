/*
 * Guards access to a model's node matrices and refreshes the skin palette once they have been
 * moved.
 */
#include "game/actor/model/act_func_model_adjust_base.h"

#include "engine/scene/model_object.h"
#include "engine/scene/skeleton.h"
#include "engine/scene/skin_palette.h"
#include "game/actor/core/model_object_release_queue.h"

hxgl::S_MATRIX44* AdjustNodeMatrix(CActModelObjectBase* object, int32_t node) {
  const hxgl::S_MODEL_SKELETON* skeleton = object != nullptr ? object->GetSkeleton() : nullptr;
  if (skeleton == nullptr || skeleton->nodeMap == nullptr || node < 0 || node >= skeleton->mapLength) return nullptr;
  // An entry at or above the bone count marks a node without a bone: with 60 bones, 59 passes and
  // 60 gives null.
  if (skeleton->nodeMap[node] >= skeleton->boneCount) return nullptr;
  return object->NodeMatrixAddress(static_cast<uint32_t>(node));
}

void RebuildAdjustedPalette(CActModelObjectBase* object) {
  if (object != nullptr && !object->GetPaletteBuffer().empty()) hxgl::BuildSkinPalette(object);
}
