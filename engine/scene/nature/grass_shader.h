#pragma once
// hxgl::CGrassShader and hxgl::CPhysicallyBasedGrassShader: the shaders the
// grass blocks are drawn with. Own entries 0 to 14 are the grass parameters;
// SetWind feeds the frame's wind and keeps the derived entries 13 and 14
// (the wind cache) in step.
//
// The stage renderer, before drawing the grass of a view, calls SetWind and
// sets entry 2 to the eye, 3 to 0.8 x the grass view distance, 4 to that
// distance and 5 to 64.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_family.h"

namespace hxgl {

class CDX9GraphicsDevice;

enum GRASS_PARAM_ID : int32_t {
  GRASS_WIND_DIR = 0,
  GRASS_WIND_POWER,
  GRASS_EYE_POSITION,
  GRASS_FAR_CLIP_BEGIN,
  GRASS_FAR_CLIP_END,
  GRASS_NEAR_CLIP,
  GRASS_FAR_SCALE_BEGIN,
  GRASS_FAR_SCALE_END,
  GRASS_WIDTH_SCALE,
  GRASS_HEIGHT_SCALE,
  GRASS_PHASE,
  GRASS_OSC_PHASE,
  GRASS_ATTRIBUTE,
  GRASS_ATT_CACHE0,
  GRASS_ATT_CACHE1,
  GRASS_PARAM_COUNT,
};

// The frame's grass wind as the renderer hands it over.
struct S_GRASS_WIND_VALUES {
  float power;
  S_VECTOR4 direction;
  S_VECTOR4 attribute;
  float phase;
};

class CGrassShader : public CShader {
 public:
  static const S_SHADER_REG_NAME_NODE* ParameterNames();
  ~CGrassShader() override;

  // The fifteen defaults and the "fDummy" block.
  bool ValidateMaterial() override;

  // Power, cache, direction, cache, attribute, cache, then the phase into
  // entries 10 and 11; an entry changes only when its value does.
  static void SetWind(const S_GRASS_WIND_VALUES& wind, CGrassShader* shader);

  // --- fields, in order ---
  ShaderRegisterBlock* dummyBlock = nullptr;  // referenced

 private:
  void UpdateWindCache();
};

// The default of entry 13 ((7, 0, 60, 0), made once for the process).
const float* GrassWindCacheDefault();

class CPhysicallyBasedGrassShader : public CPhysicallyBasedShaderBase<CGrassShader> {
 public:
  // The grass entries, then the physically based ones at 15.
  static const S_SHADER_REG_NAME_NODE* ParameterNames();
  CPhysicallyBasedGrassShader() { blockIndex = GRASS_PARAM_COUNT; }
  // The first two words of the variant blocks.
  bool MatchVariant(const void* block, const void* key) override;
};

CShader* CreateGrassShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll);
CShader* CreatePhysicallyBasedGrassShader(const void* data, uint32_t size, CDX9GraphicsDevice* device,
                                          bool prepareAll);

}  // namespace hxgl
