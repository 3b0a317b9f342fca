#pragma once
// The two shader classes of actor models and the creators that make the
// actor shader pack's entries of types 1, 4 and 5 (the standard, twinkle-eye
// and physically based standard creators are the game renderer's, in
// game/render/frame/shader_from_bytes.h).
//
// CActOcShader: the rim-lit occlusion shader. Own parameters "ParamVs",
// "ParamRimDir", "ParamRimColor" (four floats each) and "ParamScale" (two).
// CActDirtShaderTmpl<X>: X with a dirt parameter "dirtRate" and two dirt
// textures bound to the pass's "dirtTile" and "dirtMask" samplers at Begin
// and again at every commit.

#include <cstdint>

#include "engine/gfx/shader.h"
#include "engine/gfx/shader_family.h"

namespace hxgl {
struct S_DX9_GD_TEX_SLOT;
}

enum ACT_OC_PARAM_ID : int32_t {
  ACT_OC_VIEW = 0,    // "ParamVs"
  ACT_OC_RIM_DIR,     // "ParamRimDir"
  ACT_OC_RIM_COLOUR,  // "ParamRimColor"
  ACT_OC_SCALE,       // "ParamScale"
  ACT_OC_PARAM_COUNT,
};

class CActOcShader : public hxgl::CShader {
 public:
  static const hxgl::S_SHADER_REG_NAME_NODE* ParameterNames();
  // (1, 1, 0, 0), (0, 0, 1, 0), (0, 0, 0, 0) and (1, 1).
  bool ValidateMaterial() override;
};

template <typename X>
class CActDirtShaderTmpl : public X {
 public:
  static const hxgl::S_SHADER_REG_NAME_NODE* ParameterNames();
  // The dirt parameters (0, 0, 0, 0); both textures none.
  bool ValidateMaterial() override;
  // Binds the two dirt textures at their samplers' stages, then X's Begin.
  uint32_t Begin() override;
  // The same before X's commit: a material sent since Begin cleared every
  // stage, and the actor drawn now set its textures after Begin.
  void CommitChanges() override;
  // Lets both textures go: the lists they come from live only as long as
  // the objects drawn, and a later run may draw none that sets them.
  void End() override;

  const hxgl::S_DX9_GD_TEX_SLOT* dirtTileTexture = nullptr;
  const hxgl::S_DX9_GD_TEX_SLOT* dirtMaskTexture = nullptr;

 private:
  void RouteDirtTextures();
};

using CActDirtShader = CActDirtShaderTmpl<hxgl::CStandardShader>;
extern template class CActDirtShaderTmpl<hxgl::CStandardShader>;

// Null for no bytes or any failed step (nothing left alive); else count 1.
// The occlusion shader always makes its pass objects.
hxgl::CShader* CreateOcShaderFromBytes(const void* bytes, uint32_t size);
hxgl::CShader* CreatePbAnisotropicShaderFromBytes(const void* bytes, uint32_t size, bool update);
hxgl::CShader* CreateDecoratedShaderFromBytesC(const void* bytes, uint32_t size, bool update);  // dirt
