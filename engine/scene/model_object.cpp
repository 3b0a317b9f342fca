/*
 * Turns node ids into bone matrices for a model object and manages the references the object
 * holds. An id goes through ResolveBone, which picks the object or its parent and looks the bone
 * up in the skeleton of the shown mesh group. The matrix getters then read the per-frame block
 * through NodeMatrixAddress, while GetNodeState composes the transforms stored in the skeleton and
 * needs no such block. SetModelData releases everything from the former model before it takes the
 * new one.
 */
#include "engine/scene/model_object.h"

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/core/math/matrix_product.h"
#include "engine/scene/model_instance_context.h"

namespace hxgl {

namespace {

constexpr uint32_t kNodeIndexMask = 0x7FFFFFFFu;

std::span<const S_MATRIX44> BindTable(const CModelData* data) {
  if (data == nullptr || data->bindMatrices == nullptr) return {};
  return {data->bindMatrices->entries, data->bindMatrices->count};
}


}  // namespace

const S_MESH_GROUP* CModelObject::GetMeshGroup() const {
  return modelData == nullptr ? nullptr : modelData->GetGroup(meshGroup);
}

const S_MODEL_SKELETON* CModelObject::GetSkeleton() const {
  const S_MESH_GROUP* group = GetMeshGroup();
  return group == nullptr ? nullptr : group->skeleton;
}

// Sets the owner even when the answer is -1, so callers can use it unchecked. The parent is
// followed one level only, and the id is then looked up in the parent's own node map, where 0xFFFF
// marks a node without a bone.
int32_t CModelObject::ResolveBone(uint32_t node, const CModelObject** owner) const {
  *owner = this;
  if ((node & kModelBaseBit) != 0) {
    // Without a parent the id names nothing: the object's own root.
    if (parent_ == nullptr) return -1;
    *owner = parent_;
  }
  const S_MODEL_SKELETON* skeleton = (*owner)->GetSkeleton();
  const uint32_t index = node & kNodeIndexMask;
  if (skeleton == nullptr || index >= skeleton->mapLength) return -1;
  const uint16_t bone = skeleton->nodeMap[index];
  return bone == 0xFFFF ? -1 : bone;
}

S_MATRIX44* CModelObject::NodeMatrixAddress(uint32_t node) const {
  const CModelObject* owner = nullptr;
  const int32_t bone = ResolveBone(node, &owner);
  // Slot 0 is the root and bone b sits at slot b + 1, so an unresolved bone of -1 lands on the
  // root without a test of its own. A bone past the placed count reads the root too, and an object
  // without a block gives null.
  if (owner->rootThenBones_ == nullptr || bone >= owner->boneCount_) return owner->rootThenBones_;
  return owner->rootThenBones_ + 1 + bone;
}

// Leaves the output as it was when the owner has no matrix block, so the caller should fill in a
// default first.
void CModelObject::GetNodeMatrix(uint32_t node, S_MATRIX44* out) const {
  const S_MATRIX44* m = NodeMatrixAddress(node);
  if (m != nullptr) *out = *m;
}

void CModelObject::GetNodeInverseMatrix(uint32_t node, S_MATRIX44* out) const {
  const S_MATRIX44* m = NodeMatrixAddress(node);
  if (m != nullptr) MatrixInverseAffine(m, out);
}

void CModelObject::MultiplyByNodeMatrix(uint32_t node, S_MATRIX44* out, const S_MATRIX44* m) const {
  const S_MATRIX44* world = NodeMatrixAddress(node);
  if (world != nullptr) MatrixProduct(out, m, world);
}

S_MATRIX44* CModelObject::GetNodeMatrixPointer(uint32_t node) { return NodeMatrixAddress(node); }

// Starts from the bone's local matrix and multiplies each ancestor's local matrix on the right. A
// bone outside the skeleton gives identity at once, with no parent object applied.
void CModelObject::BoneState(int32_t bone, S_MATRIX44* out, uint32_t depth) const {
  static const S_MATRIX44 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  const S_MODEL_SKELETON* skeleton = GetSkeleton();
  *out = kIdentity;
  if (skeleton == nullptr || bone < 0 || bone >= skeleton->boneCount) return;
  // Without this bit the bones' scale fields are ignored.
  const bool scaled = (skeleton->word & 1u) != 0;
  auto local = [&](int32_t b, S_MATRIX44* m) {
    const S_MODEL_BONE& r = skeleton->bones[b];
    const S_VECTOR4 q = {r.rotation[0], r.rotation[1], r.rotation[2], r.rotation[3]};
    const S_VECTOR4 t = {r.translation[0], r.translation[1], r.translation[2], r.translation[3]};
    if (scaled) {
      const S_VECTOR4 s = {r.scale[0], r.scale[1], r.scale[2], 1.0f};
      MatrixFromScaleQuatTrans(m, &s, &q, &t);
    } else {
      MatrixFromQuatTrans(m, &q, &t);
    }
  };
  local(bone, out);
  int32_t current = bone;
  // A parent chain longer than the skeleton is a loop in the file's data.
  for (uint32_t steps = 0; steps < skeleton->boneCount; ++steps) {
    const int32_t p = skeleton->bones[current].parent;
    // A layer root's word names a node of the parent object.
    if (p < 0 || p >= skeleton->boneCount) break;
    S_MATRIX44 parentLocal;
    local(p, &parentLocal);
    MatrixProduct(out, out, &parentLocal);
    current = p;
  }
  // Depth starts at 0, so at most nine objects are visited and a loop of parent objects still
  // ends.
  if (parent_ != nullptr && depth < 8) {
    S_MATRIX44 above;
    parent_->BoneState(current, &above, depth + 1);
    MatrixProduct(out, out, &above);
  }
}

void CModelObject::GetNodeState(uint32_t node, S_MATRIX44* out) const {
  const CModelObject* owner = nullptr;
  const int32_t bone = ResolveBone(node, &owner);
  owner->BoneState(bone, out, 0);
}

std::span<const S_MATRIX44> CModelObject::GetBindMatrices() const { return BindTable(modelData); }

std::span<const S_MATRIX44> CModelObject::GetBaseBindMatrices() const {
  return parent_ == nullptr ? std::span<const S_MATRIX44>() : BindTable(parent_->modelData);
}

void CModelObject::ReleaseResources() {
  ReleaseAndClear(&modelData);
  HoldTexContext(&textureSet, nullptr);
  ReleaseAndClear(&derivedRef);
  ReleaseAndClear(&instanceContext);
  if (streamSet != nullptr) {
    for (uint32_t i = 0; i < streamSet->count; ++i) ReleaseAndClear(&streamSet->entries[i].stream);
    // The buffer came from the owning resource's allocator.
    if (streamSetAllocator != nullptr) streamSetAllocator->Free(streamSet);
    streamSet = nullptr;
    streamSetAllocator = nullptr;
  }
  // Released only after the stream set is freed, since that buffer came from this owner's
  // allocator.
  ReleaseAndClear(&streamSetOwner);
  // The object holds no reference to its root matrix or parent, so both are just cleared.
  rootMatrix = nullptr;
  parent_ = nullptr;
  // Sized for the model just let go: a larger one would run past them.
  SetBoneMatrices(nullptr, 0);
  SetPaletteBuffer({});
  stretchWeights = nullptr;
  paletteHistory = 0;
}

// Clears the parent, root matrix and instance context as well, so set those after this call. The
// caller needs its own reference to the data, because the old one is released before the new one
// is added.
void CModelObject::SetModelData(CModelData* data) {
  // Everything the object held goes, then it holds the new data.
  ReleaseResources();
  modelData = data;
  if (data != nullptr) data->AddRef();
}

}  // namespace hxgl
