// The pose's model-node transfers and single-bone edits (declared with
// hxgl::CPose in engine/core/math/pose.h).
//
//   1. Model access.
//   2. Import and export.
//   3. Re-parenting.
//   4. Single-bone edits.

#include <cmath>

#include "engine/core/math/pose.h"
#include "engine/physics/ik/ik_scratch_region.h"
#include "engine/physics/ik/ik_vector_ops.h"
#include "engine/scene/skeleton.h"

namespace hxgl {
namespace {

// --- 1. Model access ---

// The model's skeleton when it has a node for each of n bones, else null.
const S_MODEL_SKELETON* SkeletonFor(const S_POSE_BUFFER* model, int32_t n) {
  if (model == nullptr || n < 1 || PoseBoneCount(model) < static_cast<uint32_t>(n)) return nullptr;
  return model->object->GetSkeleton();
}

}  // namespace

// --- 2. Import and export ---

void CPose::SetLocalTransforms(const S_BONE_TRANSFORM* transforms, const int32_t* parents) {
  if (transforms == nullptr) return;
  for (int32_t i = 0; i < boneCount_; ++i) {
    local_[i] = transforms[i];
    worldDirty_[i] = 1;
    localDirty_[i] = 0;
    if (parents != nullptr) parent_[i] = parents[i];
  }
}

bool CPose::ImportModelNodes(IkScratchRegion* scratch, const S_POSE_BUFFER* model, S_VECTOR4* out) {
  const int32_t n = boneCount_;
  const S_MODEL_SKELETON* skeleton = SkeletonFor(model, n);
  if (scratch == nullptr || skeleton == nullptr) return false;
  const uint32_t count = static_cast<uint32_t>(n);
  auto* transforms = static_cast<S_BONE_TRANSFORM*>(scratch->Take(count * sizeof(S_BONE_TRANSFORM)));
  if (transforms == nullptr) return false;
  auto* parents = static_cast<int32_t*>(scratch->Take((count * 4u + 15u) & ~15u));
  if (parents == nullptr) return false;
  for (int32_t i = 0; i < n; ++i) {
    S_POSE_RECORD& node = model->records[i];
    const float length = std::sqrt(Vec4Dot(&node.rotation, &node.rotation));
    // A zero rotation has no direction to keep; it reads as no rotation.
    node.rotation = length > 0.0f ? S_VECTOR4{node.rotation.x / length, node.rotation.y / length,
                                              node.rotation.z / length, node.rotation.w / length}
                                  : S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    NodeToTransform(&transforms[i], &node.rotation, &node.translation, &node.scale);
    parents[i] = skeleton->bones[i].parent;
  }
  if (out != nullptr) Vec4Zero(out);
  SetLocalTransforms(transforms, parents);
  return true;
}

bool CPose::ExportModelNodes(const S_POSE_BUFFER* model) {
  if (SkeletonFor(model, boneCount_) == nullptr) return false;
  for (int32_t i = 0; i < boneCount_; ++i) {
    UpdateLocalTransform(i);
    S_POSE_RECORD& node = model->records[i];
    const S_BONE_TRANSFORM& local = local_[i];
    node.rotation = local.rotation;
    node.translation = local.translation;
    node.scale.x = local.scale.x;
    node.scale.y = local.scale.y;
    node.scale.z = local.scale.z;
  }
  return true;
}

// --- 3. Re-parenting ---

bool CPose::ReparentUnder(int32_t a, int32_t b) {
  // Parents must stay in front of their children: a bone is never put
  // under itself, a later bone or one of its own descendants.
  if (!IsBone(a) || !IsBone(b) || b >= a) return false;
  int32_t k = ParentOf(b);
  while (k > a) k = ParentOf(k);
  if (k == a) return false;
  UpdateWorldTransform(a);
  parent_[a] = b;
  localDirty_[a] = 1;
  return true;
}

int32_t CPose::ImportAndReparent(IkScratchRegion* scratch, const S_POSE_BUFFER* model,
                                 S_VECTOR4* out, int32_t a, int32_t b) {
  if (!ImportModelNodes(scratch, model, out)) return -1;
  if (!IsBone(a)) return -1;
  const int32_t old = parent_[a];
  ReparentUnder(a, b);
  return old;
}

bool CPose::SetParentIfEarlier(int32_t a, int32_t b, const S_POSE_BUFFER* model) {
  if (!IsBone(a) || SkeletonFor(model, boneCount_) == nullptr) return false;
  const int32_t old = parent_[a];
  ReparentUnder(a, b);
  ExportModelNodes(model);
  if (parent_[a] != old) {
    // Back under the old parent, keeping the world transform: the old
    // parent precedes a, so it can be neither a nor a's descendant.
    UpdateWorldTransform(a);
    parent_[a] = old;
    localDirty_[a] = 1;
  }
  return true;
}

// --- 4. Single-bone edits ---

void CPose::SetLocalTransform(int32_t k, const S_BONE_TRANSFORM* transform) {
  if (!IsBone(k) || transform == nullptr) return;
  const S_BONE_TRANSFORM placed = *transform;
  FlushDescendantLocals(k);
  local_[k] = placed;
  localDirty_[k] = 0;
  worldDirty_[k] = 1;
  MarkDescendantsWorldDirty(k);
}

void CPose::SetWorldRotation(int32_t k, const S_VECTOR4* q) {
  if (!IsBone(k) || q == nullptr) return;
  UpdateWorldTransform(k);
  S_BONE_TRANSFORM placed = world_[k];
  Vec4SafeNormalize(q, &placed);
  SetWorldTransform(k, &placed);
}

}  // namespace hxgl
