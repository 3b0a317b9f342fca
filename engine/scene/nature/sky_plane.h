#pragma once
// hxgl::CSkyPlane: the sky as one screen-filling quad. The shader's
// programs trace, per pixel, the view ray through an atmosphere shell
// around a planet; the plane loads the ray's matrix and the shell's
// coefficients and draws the quad with two sky textures.
//
// Own registers (the layout the sky libraries are built with):
//   0 'skyMatrix'  screen position to world direction (4 x 4, bound)
//   1 'skyParam1'  (0, 0, 0, 0)
//   2 'skyShell'   (-c, c^2, 2ce + e^2, 0), c = R + eye y, e = H - eye y
//   3 'skyParam3'  (1, 1, 1, 1)
//   4 'skyParam4'  (0, 0, 0, 0)
//   5 'skyParam5'  (-0.2, 1.0), two floats

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/gfx/shader.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9TexContext;
class CDX9VertexDeclaration;
class CDX9VertexStream;
struct S_CAMERA;
struct S_DX9_GD_TEX_SLOT;

enum SKY_PARAM_ID : int32_t {
  SKY_MATRIX,
  SKY_PARAM1,
  SKY_SHELL,
  SKY_PARAM3,
  SKY_PARAM4,
  SKY_PARAM5,
  SKY_PARAM_COUNT
};

class CSkyPlane : public CShader {
 public:
  static const S_SHADER_REG_NAME_NODE* ParameterNames();

  // Slot 2: the quad's buffers and both textures go before the shader.
  void Destroy() override;
  // Slot 27: the planet, the quad's buffers (false when one cannot be
  // made), the matrix binding and the constant entries.
  bool ValidateMaterial() override;
  // Slot 30: keys of two words match when, word by word, both are zero or
  // both are not.
  bool MatchVariant(const void* block, const void* key) override;

  // Texture `index` of `textures` (referenced) as texture A (sampled at
  // stage 1) or B (stage 0); a null context clears it.
  void SetTextureA(CDX9TexContext* textures, uint32_t index);
  void SetTextureB(CDX9TexContext* textures, uint32_t index);

  // Draws the sky for the camera of the view being drawn; false when the
  // shader's render states cannot be applied.
  bool Draw(const S_CAMERA& camera);

  // --- fields, in order ---
  alignas(16) S_MATRIX44 skyMatrix{};
  CDX9VertexDeclaration* declaration = nullptr;
  CDX9VertexStream* quad = nullptr;
  float planetRadius = 0.0f;
  float atmosphereThickness = 0.0f;
  CDX9TexContext* textureA = nullptr;  // referenced
  S_DX9_GD_TEX_SLOT* deviceTextureA = nullptr;
  CDX9TexContext* textureB = nullptr;  // referenced
  S_DX9_GD_TEX_SLOT* deviceTextureB = nullptr;

 private:
  void ReleaseBuffers();
};

CShader* CreateSkyPlane(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll);

}  // namespace hxgl
