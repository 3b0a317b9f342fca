#pragma once
// hxgl::CHeightFogShader: a full-screen fog that thickens below a height.
//
// Own registers: 0 'hfogStart' (the fog factor of the camera's position),
// 1 'vProjInfo' (depth terms of the projection and the half-tangents),
// 2 'mV2W' (inverse view), 3 'vHFogScale' (scale, offset), 4 'vHFogParam'
// (two rows), 5 'vHFogParam2' (four rows), 6 'vViewInfo' (half a texel of
// the render target).

#include <cstdint>

#include "engine/gfx/shader.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9Texture;

class CHeightFogShader : public CShader {
 public:
  static const S_SHADER_REG_NAME_NODE* ParameterNames();

  void Destroy() override;
  void CommitChanges() override;
  bool ValidateMaterial() override;
  // The draw key: the 28-byte variant blocks, byte for byte.
  bool MatchVariant(const void* block, const void* key) override;

  // Texture i (0 or 1) sampled at `sampler` (16 or above: not used). The
  // shader takes a reference of its own and releases the texture it held:
  // the depth target it samples may be dropped by its owner between the
  // set-up and the draw. Null clears the texture.
  void SetFogTexture(uint32_t i, CDX9Texture* texture, uint32_t sampler);
  // Puts the two fog textures' slots into their sampler entries (an absent
  // texture as null; a sampler of 16 or above is skipped).
  void BindFogTextures();

  // --- fields, in order ---
  CDX9Texture* textures[2] = {};  // referenced
  uint32_t samplers[2] = {16, 16};
  float fogHeight = 0.0f;
  alignas(16) float matrices[2][16] = {};
  float fogScale = 1.0f;
  float fogOffset = 0.0f;
  alignas(16) float parameters[4][4] = {};
  alignas(16) float parameters2[4][4] = {};
  uint8_t attachPending = 0;  // the next commit re-sends the own block
  uint8_t rangeSet = 0;
};

// Fog height := start; scale and offset map start..end to 0..1 (scale 1,
// offset 0 when the range is empty or reversed).
void SetHeightFogRange(CHeightFogShader* shader, float start, float end);

CShader* CreateHeightFogShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll);

}  // namespace hxgl
