#pragma once
// hxgl::CWaterShaderBase and hxgl::CStreamWaterShader: water surfaces and
// flowing water.
//
// Own registers (the layout the engine's water libraries are built with):
//   0 'wtCol0'  absorption per channel (base 2), w: extinction (base 2)
//   1 'wtCol1'  light colour sum x (1 - F), w: F, the Fresnel reflectance
//               at the main light's angle
//   2 'wtCol2'  ambient colour x 0.8267001
//   3 'wtCol3'  main light direction
//   4 'wtCol4'  fog colour
//   5 'wtCol5'  depth scale, fog density (clamped), 0, 0
//   6 'wtSpRf'  r x specular colour, w: 3 / (n_r + n_g + n_b) (1 unlit)
//   7 'wtSpTr'  (1 - r) x specular colour, w: the complement (0 unlit)
//   8 'wtPrm0'  parameter block 0 (three rows): row 0 the refractive
//               indices and the depth scale, row 1 the specular colour,
//               row 2 x the fog density
//   9 'wtPrm1'  parameter block 1 (three rows): row 0 tiling u, v and the
//               scroll speeds u, v
//  10 'wtNrmSc' 11 'wtResFac' 12 'wtConst' 13 'wtRefSc' 14 'wtRfCol'
//  stream water: 15 'wtScroll' (tiling u, v, offset u, v), 16 'wtScroll2'

#include <cstdint>

#include "engine/gfx/shader.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9TexContext;
struct S_DX9_GD_TEX_SLOT;

// Resource kind of the water's material resource.
inline constexpr uint32_t kWaterResourceKind = 6;

class CWaterShaderBase : public CShader {
 public:
  static const S_SHADER_REG_NAME_NODE* ParameterNames();
  CWaterShaderBase();
  ~CWaterShaderBase() override;

  void ReleaseRenderStates() override;
  void CommitChanges() override;
  // Kind 6: the texture slot and its context (referenced, the old one
  // released); the resource factor becomes the slot's intensity (its first
  // attribute record flagged with one, 1.0 when none or for no slot).
  // Other kinds go to SetResource.
  void SetResourceEx(uint32_t kind, void* a, void* b) override;
  bool ValidateMaterial() override;
  // The draw key: four words of the variant blocks.
  bool MatchVariant(const void* block, const void* key) override;

  // The factor register's value (1.0: none); a change re-sends the own
  // block at the next commit.
  void SetResourceFactor(float factor);
  // Texture i (0 or 1) sampled at `sampler` (16 or above: not used).
  void SetWaterTexture(uint32_t i, S_DX9_GD_TEX_SLOT* texture, uint32_t sampler);

  // --- fields, in order ---
  alignas(16) float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  alignas(16) float blocks[2][12] = {};
  S_DX9_GD_TEX_SLOT* textures[2] = {};
  uint32_t samplers[2] = {16, 16};
  CDX9TexContext* resourceContext = nullptr;  // referenced
  S_DX9_GD_TEX_SLOT* resource = nullptr;
  float resourceFactor = 1.0f;
  uint8_t factorChanged = 0;
  uint8_t attachPending = 0;

 protected:
  void WriteFresnel();
  void WriteScattering();
};

class CStreamWaterShader : public CWaterShaderBase {
 public:
  static const S_SHADER_REG_NAME_NODE* ParameterNames();
  ~CStreamWaterShader() override = default;
  void CommitChanges() override;
  bool ValidateMaterial() override;

  // The scroll follows the scene clock (the object block's "vTimer"), so
  // every water surface of the scene flows in step with the scene's other
  // animated shaders.
  S_DX9_GD_TEX_SLOT* normalMaps[2] = {};
  uint32_t normalSamplers[2] = {16, 16};
};

// Reflectance at normal incidence of a medium of refractive index n.
float NormalReflectance(float n);
// The exact unpolarised Fresnel reflectance for the cosine c of the angle
// of incidence and the squared relative index n2.
float FresnelReflectance(float c, float n2);

CShader* CreateWaterShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll);
CShader* CreateStreamWaterShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll);

}  // namespace hxgl
