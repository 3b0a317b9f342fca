#pragma once
// hxgl::CShadowMapShader and hxgl::CTreeShadowMapShader: the shaders shadow
// casters are drawn with. The draw key (the first two words of the variant
// block) is whether alpha is on (alpha test, alpha blend or the forced flag)
// and the format class of the mapper whose map is being drawn, found in the
// engine's current-mapper cell.

#include <cstdint>

#include "engine/gfx/shader.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CShadowMapper;

class CShadowMapShader : public CShader {
 public:
  ~CShadowMapShader() override;

  bool ApplyRenderStates() override;
  uint32_t Begin() override;
  void CommitChanges() override;
  // Word 0 both zero or both not, word 1 equal.
  bool MatchVariant(const void* block, const void* key) override;

  // The mapper whose "sbias" block the shader reads (a reference is
  // taken; its block replaces the previous mapper's among the shared
  // blocks).
  void SetMapper(CShadowMapper* owner);

  // --- fields, in order ---
  CShadowMapper* mapper = nullptr;  // referenced
  uint8_t forcedAlpha = 0;

 private:
  bool SwapMapperBlock(ShaderRegisterBlock* from, ShaderRegisterBlock* to);
};

// The tree caster: a depth-only shadow-map shader (flag bit 1). Its own
// entries are the tree shader's parameters (TreeParameterNames), set up with
// their defaults when the shader is loaded.
class CTreeShadowMapShader : public CShadowMapShader {
 public:
  CTreeShadowMapShader() { stateFlags |= SHADER_FLAG_DEPTH_ONLY; }
  static const S_SHADER_REG_NAME_NODE* ParameterNames();
  bool ValidateMaterial() override;
};

// A decorated shadow-map shader of `owner` from a library held in memory, or
// null.
CShader* CreateShadowMapShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, CShadowMapper* owner,
                               bool prepareAll);
CShader* CreateTreeShadowMapShader(const void* data, uint32_t size, CDX9GraphicsDevice* device,
                                   CShadowMapper* owner, bool prepareAll);

}  // namespace hxgl
