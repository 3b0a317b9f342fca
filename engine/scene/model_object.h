#pragma once
// hxgl::CModelObject as far as the skinning palettes need it: the bone
// matrix array (world matrices after the world stage, the root matrix
// stored just before bone 0), the parent object, the palette buffer with
// the skinning form, and the bone palettes of the shown mesh group's parts
// with the bind matrix tables they index.
//
// The model data that normally supplies the part palettes and bind
// matrices is not part of this library yet, so the object carries views of
// them that its owner fills.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/math/matrix44.h"
#include "engine/scene/model_data.h"

namespace hxgl {

struct S_BONE_PALETTE {
  std::span<const S_BONE_PALETTE_ENTRY> entries;
};

enum SKINNING_MODE_ID : uint8_t {
  SKINNING_MODE_MATRICES = 0,
  SKINNING_MODE_DUAL_QUATERNIONS = 1,
};

class CModelObject {
 public:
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

  void SetParent(const CModelObject* parent) { parent_ = parent; }
  const CModelObject* GetParent() const { return parent_; }

  void SetPaletteBuffer(std::span<float> buffer) { palette_ = buffer; }
  std::span<float> GetPaletteBuffer() const { return palette_; }

  void SetSkinning(uint8_t mode, uint8_t scaleFlag) {
    skinningMode_ = mode;
    scaleFlag_ = scaleFlag;
  }
  uint8_t GetSkinningMode() const { return skinningMode_; }
  uint8_t GetScaleFlag() const { return scaleFlag_; }

  // The bone palette of every mesh part of the shown group, in drawing
  // order (named meshes in order, parts of each in order).
  void SetPartPalettes(std::span<const S_BONE_PALETTE* const> palettes) { parts_ = palettes; }
  std::span<const S_BONE_PALETTE* const> GetPartPalettes() const { return parts_; }

  // The own model's bind matrices and the base model's (the model of the
  // object this one hangs from).
  void SetBindMatrices(std::span<const S_MATRIX44> own, std::span<const S_MATRIX44> base) {
    bind_ = own;
    baseBind_ = base;
  }
  std::span<const S_MATRIX44> GetBindMatrices() const { return bind_; }
  std::span<const S_MATRIX44> GetBaseBindMatrices() const { return baseBind_; }

 private:
  S_MATRIX44* rootThenBones_ = nullptr;
  int32_t boneCount_ = 0;
  const CModelObject* parent_ = nullptr;
  std::span<float> palette_;
  uint8_t skinningMode_ = SKINNING_MODE_MATRICES;
  uint8_t scaleFlag_ = 0;
  std::span<const S_BONE_PALETTE* const> parts_;
  std::span<const S_MATRIX44> bind_;
  std::span<const S_MATRIX44> baseBind_;
};

}  // namespace hxgl
