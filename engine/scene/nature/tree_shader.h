#pragma once
// hxgl::CTreeShader and hxgl::CPhysicallyBasedTreeShader: the shaders trees
// are drawn with. Their techniques take the wind, phase and leaf-card
// parameters (own entries 0 to 9, see tree_shader_parameters.h) and the
// detail flags computed before each draw from the material's textures.

#include <cstdint>

#include "engine/gfx/shader.h"
#include "engine/gfx/shader_family.h"
#include "engine/gfx/tree_shader_parameters.h"

namespace hxgl {

class CDX9GraphicsDevice;

// Texture kinds of the detail maps: the detail map, then two that count only
// with it.
inline constexpr uint16_t kTreeDetailKind = 0x80;
inline constexpr uint16_t kTreeDetailKindB = 0x81;
inline constexpr uint16_t kTreeDetailKindC = 0x82;
// The oldest shader library version the tree techniques run from ("3000").
inline constexpr uint32_t kTreeLibraryVersion = 0x30303033;

class CTreeShader : public CShader {
 public:
  static const S_SHADER_REG_NAME_NODE* ParameterNames() { return TreeParameterNames(); }
  ~CTreeShader() override;

  // Detail flags into entry 9, then the core's commit.
  void CommitChanges() override;
  // False for a library older than "3000"; otherwise the defaults and the
  // "fDummy" block.
  bool ValidateMaterial() override;
  // Word 0 of the variant blocks.
  bool MatchVariant(const void* block, const void* key) override;

  // Entries 0 to 8 of the shader's own parameters (tree or tree
  // shadow-map shader).
  static void SetTreeParams(const S_TREE_PARAMS& params, CShader* shader);

  // --- fields, in order ---
  ShaderRegisterBlock* dummyBlock = nullptr;  // referenced
};

// (x, y, z, w): x = 1 with a texture of kind 0x80, y and z = 1 with 0x81 and
// 0x82 when x is 1; w = 0.
void ComputeTreeDetailFlags(const S_SHADER_MATERIAL_TEXTURES& material, float out[4]);

class CPhysicallyBasedTreeShader : public CPhysicallyBasedShaderBase<CTreeShader> {
 public:
  // The tree's entries, then the physically based ones at 10.
  static const S_SHADER_REG_NAME_NODE* ParameterNames();
  CPhysicallyBasedTreeShader() { blockIndex = TREE_PARAM_COUNT; }
  // The first three words of the variant blocks.
  bool MatchVariant(const void* block, const void* key) override;
};

CShader* CreateTreeShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll);
CShader* CreatePhysicallyBasedTreeShader(const void* data, uint32_t size, CDX9GraphicsDevice* device,
                                         bool prepareAll);

}  // namespace hxgl
