/*
 * Lets a parts model run either as ordinary parts or as an instanced model, decided at each call
 * by IsInstancedModel(flags). An ordinary model passes every step on to the base. An instanced one
 * skips the skeleton, second-block and attach steps and takes one node block from the arena
 * instead. GetNodeMatrix uses that block, so AllocateFrameBlocks has to run before it.
 */
#include "game/actor/model/act_module_model_parts_instance.h"

#include "game/actor/model/model_instance_mode.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleModelPartsInstance::~CActModuleModelPartsInstance() = default;

void CActModuleModelPartsInstance::Setup() {
  CActModuleModelParts::Setup();
  // Follows the base's Setup, which puts detailIndex back to 0 for the kinds it handles.
  UpdateDetailLevel();
}

void CActModuleModelPartsInstance::Shutdown() {
  CActModuleModelParts::Shutdown();
  for (int32_t& word : instanceWords) word = 0;
  matrixBlock = nullptr;
}

void CActModuleModelPartsInstance::AllocateFrameBlocks(FrameArena* arena) {
  if (!IsInstancedModel(flags)) {
    CActModuleModelParts::AllocateFrameBlocks(arena);
    return;
  }
  matrixBlock = TakeInstanceNodeBlock(arena);
}

void CActModuleModelPartsInstance::BuildSkeletonCommands(ActorSkeletonContext* context, int32_t a, ActorScaleCache* cache) {
  if (!IsInstancedModel(flags)) CActModuleModelParts::BuildSkeletonCommands(context, a, cache);
}

void CActModuleModelPartsInstance::AllocateSecondFrameBlocks(FrameArena* arena) {
  if (!IsInstancedModel(flags)) CActModuleModelParts::AllocateSecondFrameBlocks(arena);
}

void CActModuleModelPartsInstance::BuildSecondSkeletonCommands(ActorSkeletonContext* context, int32_t a, ActorScaleCache* cache) {
  if (!IsInstancedModel(flags)) CActModuleModelParts::BuildSecondSkeletonCommands(context, a, cache);
}

void CActModuleModelPartsInstance::AttachModelTo(CActModuleModelBase* module, int32_t node) {
  if (!IsInstancedModel(flags)) CActModuleModelParts::AttachModelTo(module, node);
}

const hxgl::S_MATRIX44* CActModuleModelPartsInstance::GetNodeMatrix(int32_t node) {
  // Needed in both modes: it is the ordinary model's answer and the input for placing an instanced
  // node.
  const hxgl::S_MATRIX44* own = CActModuleModelParts::GetNodeMatrix(node);
  if (!IsInstancedModel(flags)) return own;
  return PlaceInstanceNode(this, own, matrixBlock);
}

void CActModuleModelPartsInstance::PrepareDraw(int32_t view) {
  CActModuleModelParts::PrepareDraw(view);
  if (!IsInstancedModel(flags)) return;
  // Visits every slot without reading the drawn bytes, as DrawnPartsInOrder does for instanced
  // models.
  for (CActModelObjectBase* part : partSlots) HangInstanceObject(this, part);
}
