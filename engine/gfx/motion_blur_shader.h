#pragma once
// hxgl::CMotionBlurShader: per-object motion blur. The object's previous
// skinning palette (rows of 48 bytes) and three matrices feed the vertex
// shader; the pass blends over the frame, so Begin switches alpha blending
// on and End puts the device's blend state back.
//
// Own registers: 0 'mMBPalette' (384 float4 rows, 128 bones), 1 'mMBPrevL2P',
// 2 'mMBCurL2P', 3 'mMBW2P'.

#include <cstdint>

#include "engine/gfx/shader.h"

namespace hxgl {

class CDX9Texture;
class CDX9GraphicsDevice;

inline constexpr uint32_t kMotionBlurBones = 128;

class CMotionBlurShader : public CShader {
 public:
  static const S_SHADER_REG_NAME_NODE* ParameterNames();

  void Destroy() override;
  uint32_t Begin() override;
  void End() override;
  void CommitChanges() override;
  bool ValidateMaterial() override;
  // The draw key: the first word of the variant blocks.
  bool MatchVariant(const void* block, const void* key) override;

  // The texture bound to stage 0 at every commit (a reference is taken, the
  // previous one released); null unbinds.
  void SetTexture(CDX9Texture* texture);

  // --- fields, in order ---
  alignas(16) float palette[kMotionBlurBones * 12] = {};  // 6,144 bytes
  alignas(16) float matrices[3][16] = {};
  CDX9Texture* texture = nullptr;  // referenced
  // The blend word the pass draws with, and what Begin found on the device.
  uint32_t blendWord = 0x554400u;
  uint32_t savedBlendWord = 0;
  uint8_t savedAlphaBlend = 0;
};

// Binds register 0 to `count` rows of 48 bytes of the caller's (kept by the
// caller until the draw) and marks all 3 x count float4 rows dirty. Nothing
// for a null shader or a count above 128.
void SetMotionBlurMatrices(CMotionBlurShader* shader, uint32_t count, const float* rows);

// A decorated motion-blur shader from a library held in memory, or null.
CShader* CreateMotionBlurShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll);

}  // namespace hxgl
