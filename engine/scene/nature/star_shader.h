#pragma once
// hxgl::CStarShader: draws a star field as point sprites on a sphere
// centred on the viewer, with a twinkle table and the atmosphere-shell
// terms of the sky.
//
// Own registers (the layout the star libraries are built with):
//   0 'starMatrix'   world x view-projection, rows x, y and w (bound)
//   1 'starParam'    (0, 1, brightness, 0.0005)
//   2 'starSize'     (size bias, 16, 3, size scale)
//   3 'starTwinkle'  16 rows of the twinkle table (bound)
//   4 'starShell'    (-c, c^2, 2ce + e^2, 0), as the sky plane's

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/gfx/shader.h"

namespace hxgl {

class CDX9GraphicsDevice;
struct S_CAMERA;
struct StarField;

enum STAR_PARAM_ID : int32_t { STAR_MATRIX, STAR_PARAM, STAR_SIZE, STAR_TWINKLE, STAR_SHELL, STAR_PARAM_COUNT };

class CStarShader : public CShader {
 public:
  static const S_SHADER_REG_NAME_NODE* ParameterNames();

  // Slot 27: binds the star matrix and the twinkle table and builds the
  // table.
  bool ValidateMaterial() override;

  // The shader and its pass 0 begin; point sprites go on. False when the
  // render states cannot be applied or the pass cannot begin.
  bool BeginStars();
  // Draws the field around the camera's eye (nothing for a field of no
  // stars or no brightness).
  void DrawStars(const StarField& field, const S_CAMERA& camera);
  // Point sprites off and the per-draw textures dropped, once per begin.
  void EndStars();

  // --- fields, in order ---
  alignas(16) float starMatrix[12] = {};
  S_MATRIX44 previousViewProjection{};
  S_MATRIX44 currentViewProjection{};
  alignas(16) float twinkleRows[16 * 4] = {};
  float planetRadius = 0.0f;
  float atmosphereThickness = 0.0f;
  int32_t passState = -1;
};

// `planetRadius` and `atmosphereThickness` shape the shell the stars fade
// through (the sky plane's planet by default).
CShader* CreateStarShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll,
                          float planetRadius, float atmosphereThickness);

}  // namespace hxgl
