#pragma once
// hxgl::CModelObject: one mesh group of a model data placed in the world,
// with the world matrices of the group's bones and, optionally, the model
// object it hangs from. The game's model objects derive from it, keep
// slots 1 to 5 and extend slot 6 (calling this one).
//
// Node ids: bit 31 selects the parent object, bits 0-30 index the node
// map of the selected object's group skeleton. An index past the map, a
// map entry 0xFFFF, or bit 31 on an object without a parent, resolve to
// bone -1: the root matrix the owner of the bone array keeps just before
// bone 0.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/math/matrix44.h"
#include "engine/scene/model_attachment.h"
#include "engine/scene/model_data.h"

namespace hxgl {

class CDX9TexContext;
class IMemoryAllocator;
class CModelInstanceContext;

enum SKINNING_MODE_ID : uint8_t {
  SKINNING_MODE_MATRICES = 0,
  SKINNING_MODE_DUAL_QUATERNIONS = 1,
};

// A per-object stream set: a count, then entries whose third word is a
// vertex stream reference. The buffer belongs to the allocator of its
// owning resource.
struct S_MODEL_STREAM_ENTRY {
  uint32_t words[2];
  CDX9VertexStream* stream;
};
struct S_MODEL_STREAM_SET {
  uint32_t count;
  S_MODEL_STREAM_ENTRY entries[1];  // count entries
};

// Where and when a palette buffer was laid out, as the frame-block
// reservation records it: the frame it was taken for and a word naming its
// layout (the shown group and the skinning form). Layout 0: not known (a
// palette set any other way), never taken as last frame's.
struct S_PALETTE_PLACEMENT {
  uint32_t frame = 0;
  uint32_t layout = 0;
};

class CModelObject : public IModelAttachment {
 public:
  CModelObject() = default;
  // Owners release through slot 6 first; the destructor takes nothing.
  ~CModelObject() override = default;

  // Slots 1-5 (see IModelAttachment).
  void GetNodeMatrix(uint32_t node, S_MATRIX44* out) const override;
  void GetNodeInverseMatrix(uint32_t node, S_MATRIX44* out) const override;
  void MultiplyByNodeMatrix(uint32_t node, S_MATRIX44* out, const S_MATRIX44* m) const override;
  // The node's bind matrix in model space: its bone's local bind matrix
  // times its ancestors', continued through the parent object at the root.
  void GetNodeState(uint32_t node, S_MATRIX44* out) const override;
  S_MATRIX44* GetNodeMatrixPointer(uint32_t node) override;
  // Slot 6: drops the model data, texture set, derived reference and
  // instance context, releases the stream set, clears root and parent, and
  // lets go of the bone matrices, palette and stretch weights (sized for
  // the model it held).
  virtual void ReleaseResources();

  // Runs slot 6, then holds `data` (one more reference) and drops the
  // derived reference, texture set and instance context.
  void SetModelData(CModelData* data);

  // The address of a node's world matrix (slot 5's rule); null without a
  // bone array.
  S_MATRIX44* NodeMatrixAddress(uint32_t node) const;
  // The shown group and its skeleton, or null.
  const S_MESH_GROUP* GetMeshGroup() const;
  const S_MODEL_SKELETON* GetSkeleton() const;

  // bones[-1] is the root matrix, so the array handed in starts there and
  // holds boneCount + 1 matrices.
  void SetBoneMatrices(S_MATRIX44* rootThenBones, int32_t boneCount) {
    rootThenBones_ = rootThenBones;
    boneCount_ = rootThenBones == nullptr || boneCount < 0 ? 0 : boneCount;
  }
  S_MATRIX44* GetRootMatrix() const { return rootThenBones_; }
  S_MATRIX44* GetBoneMatrices() const {
    return rootThenBones_ == nullptr ? nullptr : rootThenBones_ + 1;
  }
  int32_t GetBoneCount() const { return boneCount_; }

  void SetParent(CModelObject* parent) { parent_ = parent; }
  CModelObject* GetParent() const { return parent_; }

  void SetPaletteBuffer(std::span<float> buffer, const S_PALETTE_PLACEMENT& placement = {}) {
    palette_ = buffer;
    paletteFrame_ = placement.frame;
    paletteLayout_ = placement.layout;
  }
  std::span<float> GetPaletteBuffer() const { return palette_; }
  S_PALETTE_PLACEMENT GetPalettePlacement() const { return {paletteFrame_, paletteLayout_}; }

  void SetSkinning(uint8_t mode, uint8_t scale) {
    skinningMode = mode;
    scaleFlag = scale;
  }
  uint8_t GetSkinningMode() const { return skinningMode; }
  uint8_t GetScaleFlag() const { return scaleFlag; }

  // The own model's bind matrices and the base model's (the model data of
  // the parent object); empty without them.
  std::span<const S_MATRIX44> GetBindMatrices() const;
  std::span<const S_MATRIX44> GetBaseBindMatrices() const;

  uint32_t meshGroup = 0;
  uint32_t textureIndexOffset = 0;   // added to material texture indices
  CModelData* modelData = nullptr;   // referenced
  CSafeResource* derivedRef = nullptr;  // kept for the derived class
  CDX9TexContext* textureSet = nullptr;  // referenced
  CModelInstanceContext* instanceContext = nullptr;  // referenced; null: not instanced
  S_VECTOR4* stretchWeights = nullptr;  // one per extra node record, or null
  CSafeResource* streamSetOwner = nullptr;  // referenced
  S_MODEL_STREAM_SET* streamSet = nullptr;
  IMemoryAllocator* streamSetAllocator = nullptr;  // the owning resource's, which made streamSet
  uint8_t skinningMode = SKINNING_MODE_MATRICES;
  uint8_t scaleFlag = 0;
  // Set by the owner when this frame's palette block should also carry last
  // frame's palette (motion blur); the frame-block reservation sets
  // paletteHistory when it did, so the palette buffer is followed directly
  // by a copy of last frame's palette of the same size.
  uint8_t keepLastPalette = 0;
  uint8_t paletteHistory = 0;
  int32_t attachNode = -1;            // parent node of layer 0, or negative
  S_MATRIX44* rootMatrix = nullptr;   // where the skeleton is rooted without a parent
  uint32_t unusedWord = 0;

 private:
  // The bone a node id selects on `owner` (which it may switch to the
  // parent); -1 for the root.
  int32_t ResolveBone(uint32_t node, const CModelObject** owner) const;
  void BoneState(int32_t bone, S_MATRIX44* out, uint32_t depth) const;

  // The 32-bit members pair up, so the palette's placement takes no room
  // beyond what alignment leaves.
  uint32_t paletteLayout_ = 0;
  S_MATRIX44* rootThenBones_ = nullptr;
  int32_t boneCount_ = 0;
  uint32_t paletteFrame_ = 0;
  CModelObject* parent_ = nullptr;
  std::span<float> palette_;
};

}  // namespace hxgl
