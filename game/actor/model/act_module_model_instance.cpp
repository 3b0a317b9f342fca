/*
 * Switches a model between ordinary and instanced behaviour by testing its flags at each call.
 * When instanced, the skeleton, second-object and attach steps do nothing, and AllocateFrameBlocks
 * takes only a node block, which GetNodeMatrix then uses to place the node. That allocation
 * therefore has to come before the frame's node queries.
 */
#include "game/actor/model/act_module_model_instance.h"

#include "game/actor/model/model_instance_mode.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleModelInstance::~CActModuleModelInstance() = default;

void CActModuleModelInstance::Setup() {
  CActModuleModel::Setup();
  UpdateDetailLevel();
}

void CActModuleModelInstance::Shutdown() {
  CActModuleModel::Shutdown();
  instanceWord = 0;
  // The block came from a frame arena, so the pointer is dropped and not freed.
  matrixBlock = nullptr;
}

void CActModuleModelInstance::AllocateFrameBlocks(FrameArena* arena) {
  if (!IsInstancedModel(flags)) {
    CActModuleModel::AllocateFrameBlocks(arena);
    return;
  }
  matrixBlock = TakeInstanceNodeBlock(arena);
}

void CActModuleModelInstance::BuildSkeletonCommands(ActorSkeletonContext* context, int32_t a, ActorScaleCache* cache) {
  if (!IsInstancedModel(flags)) CActModuleModel::BuildSkeletonCommands(context, a, cache);
}

void CActModuleModelInstance::AllocateSecondFrameBlocks(FrameArena* arena) {
  if (!IsInstancedModel(flags)) CActModuleModel::AllocateSecondFrameBlocks(arena);
}

void CActModuleModelInstance::BuildSecondSkeletonCommands(ActorSkeletonContext* context, int32_t a, ActorScaleCache* cache) {
  if (!IsInstancedModel(flags)) CActModuleModel::BuildSecondSkeletonCommands(context, a, cache);
}

void CActModuleModelInstance::AttachModelTo(CActModuleModelBase* module, int32_t node) {
  if (!IsInstancedModel(flags)) CActModuleModel::AttachModelTo(module, node);
}

const hxgl::S_MATRIX44* CActModuleModelInstance::GetNodeMatrix(int32_t node) {
  // The base is asked in both modes, because its matrix is also the input for the instanced
  // placement.
  const hxgl::S_MATRIX44* own = CActModuleModel::GetNodeMatrix(node);
  if (!IsInstancedModel(flags)) return own;
  return PlaceInstanceNode(this, own, matrixBlock);
}

void CActModuleModelInstance::PrepareDraw(int32_t view) {
  CActModuleModel::PrepareDraw(view);
  if (!IsInstancedModel(flags)) return;
  // Hanging the object follows the base's draw preparation, which runs in both modes.
  HangInstanceObject(this, GetDrawModelObject());
}
