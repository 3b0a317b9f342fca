#pragma once
// hxgl::CCloudPlaneShader: turns a cloud plane into shader parameters and
// draws its grid. The programs bend the grid over the radius and
// curvature terms and scroll the layers' textures.
//
// Own registers (the layout the cloud libraries are built with):
//   0 'cldGrid'    (scale x x columns, scale y x rows, offset x, offset y)
//   1 'cldLayers'  two rows: scale u, v of layers 0 and 1, then their
//                  offsets u, v (bound)
//   2 'cldShape'   (1 / R^2, opacity, curvature term 2, curvature term 1)
//   3 'cldColour'  the plane's colour
//   4 'cldParam4', 5 'cldParam5'  the plane's two further parameters

#include <cstdint>

#include "engine/gfx/shader.h"

namespace hxgl {

class CCloudPlane;
class CDX9GraphicsDevice;

enum CLOUD_PARAM_ID : int32_t {
  CLOUD_GRID,
  CLOUD_LAYERS,
  CLOUD_SHAPE,
  CLOUD_COLOUR,
  CLOUD_PARAM4,
  CLOUD_PARAM5,
  CLOUD_PARAM_COUNT
};

class CCloudPlaneShader : public CShader {
 public:
  static const S_SHADER_REG_NAME_NODE* ParameterNames();

  // Slot 27: the colour entry, the layer block and its binding, option
  // word 0 set to 1.
  bool ValidateMaterial() override;
  // Slot 30: keys of two words match when both words are equal.
  bool MatchVariant(const void* block, const void* key) override;

  // Slot 38: the shader and its pass 0 begin; false when either cannot.
  bool BeginPlanes();
  // Slot 39: the pass ends when it began, then the shader.
  void EndPlanes();
  // Slot 40: the plane's parameters, layers and layer textures, then the
  // commit.
  void SetPlane(const CCloudPlane& plane);
  // A visible plane with a texture set is set and drawn as one strip.
  void DrawPlane(const CCloudPlane& plane);

  // --- fields, in order ---
  alignas(16) float layerRows[8] = {};  // scales u, v of layers 0, 1; then offsets
  int32_t passState = -1;
};

CShader* CreateCloudPlaneShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll);

}  // namespace hxgl
