#include "game/actor/model/model_instance_mode.h"

#include "engine/core/math/matrix_product.h"
#include "game/actor/model/act_module_model_common.h"
#include "game/render/frame/frame_arena.h"

hxgl::S_MATRIX44* TakeInstanceNodeBlock(FrameArena* arena) {
  if (arena == nullptr) return nullptr;
  return static_cast<hxgl::S_MATRIX44*>(arena->Alloc(sizeof(hxgl::S_MATRIX44)));
}

const hxgl::S_MATRIX44* PlaceInstanceNode(CActModuleModelCommon* model, const hxgl::S_MATRIX44* own,
                                          hxgl::S_MATRIX44* block) {
  const hxgl::S_MATRIX44* parent =
      model->master != nullptr ? model->master->GetNodeMatrix(model->masterNode) : model->GetWorldMatrix();
  if (parent == nullptr) parent = &CActModuleModelBase::kIdentity;
  // Node matrices are never null to their callers (the common module reads
  // a missing one as identity): without this frame's block the instance
  // answers where it hangs.
  if (block == nullptr) return parent;
  if (own == nullptr) own = &CActModuleModelBase::kIdentity;
  hxgl::MatrixProduct(block, own, parent);
  return block;
}

void HangInstanceObject(CActModuleModelCommon* model, CActModelObjectBase* object) {
  if (object == nullptr) return;
  if (model->master == nullptr) {
    object->SetParent(nullptr);
    object->attachNode = -1;
    object->rootMatrix = &model->worldMatrix;
    return;
  }
  HangModelObject(object, model->master, model->masterNode);
}
