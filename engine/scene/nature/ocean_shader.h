#pragma once
// The sea's shaders: hxgl::COceanShader turns an ocean's settings and the
// camera into the registers, projective texture matrices and samplers of
// the sea's programs; hxgl::CStatisticalOceanShaderCommon adds the
// statistics texture and the fade and scroll registers of the statistical
// ocean; hxgl::CDX9StatisticalOceanShader encodes depth for 8-bit maps.
//
// Own registers (the layout the sea libraries are built with; three-float
// entries are marked):
//   0 'ocEye' (3)        camera eye
//   1 'ocColourA' (3)    water colour A x the light factor
//   2 'ocColourB' (3)    water colour B x the light factor
//   3 'ocColourC' (3)    water colour C
//   4 'ocNormal' (3)     sin, cos of the wind heading, 1 / normal-map distance
//   5 'ocReflMatrix'     reflection texture matrix, rows x, y, w (bound)
//   6 'ocFresnel' (3)    scale, ((n - 1) / (n + 1))^2, bias
//   7 'ocRefrMatrix'     refraction texture matrix (bound)
//   8 'ocRefraction'     1 / n, |n - 1|, 8 x fade distance, -1 / fade distance
//   9 'ocDepth'          depth-encoding factors
//  10 'ocThirdMatrix'    third texture matrix (bound)
//  11 'ocRefrEye'        eye of the refraction camera
//  12 'ocRefrDir'        unit view direction of the refraction camera
//  13 'ocAnimation'      1 / scale x, 1 / scale y, offset x, offset y
//  14 'ocFoam'           foam colour, w: foam scalar
//  15 'ocShallow'        shallow colour
//  16 'ocView'           unit horizontal view direction x, z, 1 / the sea's far
//                        distance, sea level
//  17 'ocWrap'           1 / wrap x, 1 / wrap z, Lx / wrap x, Lz / wrap z
//  18 'ocScroll' (2)     scroll offsets over the wraps
//  19 'ocStatScale'      statistics texture scale
//  20 'ocStatHeight' (2) statistics height scale x 100 / wave height (0 for
//                        a calm sea), 0

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "engine/gfx/shader.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9TexContext;
class CDX9Texture;
class COcean;
struct S_CAMERA;
struct S_SHADER_SCENE;

enum OCEAN_PARAM_ID : int32_t {
  OCEAN_EYE,
  OCEAN_COLOUR_A,
  OCEAN_COLOUR_B,
  OCEAN_COLOUR_C,
  OCEAN_NORMAL_MAP,
  OCEAN_REFLECTION_MATRIX,
  OCEAN_FRESNEL,
  OCEAN_REFRACTION_MATRIX,
  OCEAN_REFRACTION,
  OCEAN_DEPTH_FACTORS,
  OCEAN_THIRD_MATRIX,
  OCEAN_REFRACTION_EYE,
  OCEAN_REFRACTION_DIRECTION,
  OCEAN_ANIMATION,
  OCEAN_FOAM,
  OCEAN_SHALLOW,
  OCEAN_VIEW,
  OCEAN_WRAP,
  OCEAN_SCROLL,
  OCEAN_STATISTICS_SCALE,
  OCEAN_STATISTICS_HEIGHT,
  OCEAN_PARAM_COUNT
};

// Sampler slots of the sea's passes: the stages "sStage0".."sStage7".
enum OCEAN_SAMPLER_ID : uint32_t {
  OCEAN_SAMPLER_NORMAL_MAP,
  OCEAN_SAMPLER_REFLECTION,
  OCEAN_SAMPLER_REFRACTION,
  OCEAN_SAMPLER_DEPTH,
  OCEAN_SAMPLER_EXTRA,
  OCEAN_SAMPLER_THIRD,
  OCEAN_SAMPLER_ANIMATED,
  OCEAN_SAMPLER_STATISTICS,
};

// What the generic model path hands the sea's shader for one mesh: the
// skinning words option group 2 matches, the colour-source word group 3
// matches, and the mesh colour (entry 15).
struct S_OCEAN_MESH_RECORD {
  uint32_t influences;
  uint32_t streams;
  uint32_t skinningKind;
  uint32_t colourWord;
  float colour[4];
};

class COceanShader : public CShader {
 public:
  static const S_SHADER_REG_NAME_NODE* ParameterNames();
  COceanShader();
  ~COceanShader() override;

  // Slot 16: the samplers of the current pass (the normal-map frame from
  // the time), then the core's commit.
  void CommitChanges() override;
  // Slot 27: binds the three texture matrices; notes "EnvMap".
  bool ValidateMaterial() override;

  // Slot 38: the texture matrices of the maps that are present.
  virtual bool SetupProjections(COcean& ocean, const S_CAMERA& camera);
  // Slot 39: the registers from the ocean, the camera and the scene's light.
  virtual void SetOceanParameters(const COcean& ocean, const S_CAMERA& camera);
  // Slot 40: references to the ocean's seven textures and its index; notes
  // whether the depth map holds floats.
  virtual bool SetOcean(const COcean& ocean);
  // Slot 41: the record's option words matched (false when the library has
  // no entry for them) and kept; entry 15 from its colour.
  virtual bool SetMeshRecord(const S_OCEAN_MESH_RECORD& record);
  // Slot 42: entry 9 for a depth map drawn between `nearPlane` and
  // `farPlane`; false, with nothing written, when there is no such range.
  virtual bool ComputeDepthFactors(float* out, float nearPlane, float farPlane) = 0;

  // --- fields, in order ---
  alignas(16) float reflectionMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  alignas(16) float refractionMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  alignas(16) float thirdMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float normalMapFrameRate = 1.0f;
  uint8_t envMap = 0;
  uint8_t floatDepth = 0;
  CDX9TexContext* normalMaps = nullptr;  // the seven textures, referenced
  CDX9Texture* maps[5] = {};             // reflection, refraction, depth, extra, third
  CDX9TexContext* animatedTextures = nullptr;
  int32_t animatedIndex = -1;
  double time = 0.0;
  float reflectionFovScale = 1.0f;
  float refractionFovScale = 1.0f;
  float thirdFovScale = 1.0f;
  // The refraction camera of the last projections: eye, unit direction,
  // near and far (entries 9, 11 and 12).
  S_VECTOR4 refractionEye{};
  S_VECTOR4 refractionDirection{};
  float refractionNear = 0.0f;
  float refractionFar = 0.0f;
  S_OCEAN_MESH_RECORD meshRecord{};

 protected:
  // The textures of the current pass's samplers, before the core's commit.
  virtual void BindOceanSamplers();
  // Texture slot of sampler stage `k`; an absent texture binds nothing.
  void BindSampler(uint32_t k, const void* slot);
};

class CStatisticalOceanShaderCommon : public COceanShader {
 public:
  ~CStatisticalOceanShaderCommon() override;
  void SetOceanParameters(const COcean& ocean, const S_CAMERA& camera) override;
  // The statistics list and its index first, then the ocean's textures.
  bool SetOcean(const COcean& ocean) override;

  CDX9TexContext* statisticsTextures = nullptr;  // referenced
  int32_t statisticsIndex = -1;

 protected:
  void BindOceanSamplers() override;
};

class CDX9StatisticalOceanShader : public CStatisticalOceanShaderCommon {
 public:
  // The device's depth range c0..c1 spread over three 8-bit channels
  // unless the depth map holds floats.
  bool ComputeDepthFactors(float* out, float nearPlane, float farPlane) override;
};

// The sea's shader (the Direct3D 9 statistical one, decorated).
CShader* CreateOceanShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll);

// The texture matrix of a map of `width` x `height` projected from a
// camera's view-projection: columns scaled by (0.5, -0.5, 1, 1), moved by
// half a texel, transposed, the third row replaced by the fourth.
void BuildOceanTextureMatrix(const float* viewProjection, uint32_t width, uint32_t height, float* rows);

// The factor the main light gives the water colours: clamp(ambient +
// max(0, -d.y) x c, 0, 1) per component from the scene's first
// directional light, or the clamped ambient without one.
S_VECTOR4 OceanLightFactor(const S_SHADER_SCENE* scene);

}  // namespace hxgl
