#pragma once
// The "GBuffer" accessory: registers its shader type's G-buffer options in
// the process-wide table and keeps the inverse-transpose world-to-view
// matrix ("mITW2V") of the current camera; "mShdID" is only declared, the
// shader's users write it.

#include <cstdint>

#include "engine/gfx/accessory_support.h"
#include "engine/gfx/shader_accessory.h"

namespace hxgl {

class CGBufferAccessory final : public CNodeAccessory {
 public:
  enum PARAM_ID : int32_t { mITW2V, mShdID, kParams };

  CGBufferAccessory();
  // With the entry in use: the new matrix, when it differs from the one
  // kept, goes to the entry's storage (the kept matrix itself unless the
  // entry was bound elsewhere) and raises the entry's dirty bit.
  void Apply(CShader* shader) override;

  alignas(16) float matrix[16] = {};  // the last value written
};

class CGBufferAccessoryCreator final : public CFixedAccessoryCreator<CGBufferAccessory> {
 public:
  explicit CGBufferAccessoryCreator(const char* name) : CFixedAccessoryCreator(name) {}
  // "ShaderType" (default 0; negative fails), "DepthInMRT" and "MRTNum"
  // (default 0) go to the option table; a type already there keeps its
  // first entry. Null when the table has no room.
  CShaderAccessory* Create(void* memory, const S_LHSQ_ACCESSORY_DECL* decl) const override;
};

}  // namespace hxgl
