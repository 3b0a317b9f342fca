#pragma once
// hxgl::CBlendMapTerrainShader: the engine shader that draws blend-map
// terrains. Each strip picks a technique by id; the technique's kind bits
// decide which of the shader's ten texture slots reach which named
// sampler slot of the pass. hxgl::ITerrainRenderer marks shaders that a
// terrain may take.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_family.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9TexContext;
class CShaderRegisterTable;
struct S_DX9_GD_TEX_SLOT;
struct S_TERRAIN_LAYER;

class ITerrainRenderer {
 public:
  virtual ~ITerrainRenderer() = default;
};

// Texture slots of the shader, as the terrain's drawing fills them.
enum TERRAIN_TEXTURE_SLOT_ID : uint32_t {
  TERRAIN_TEX_LAYER0 = 0,
  TERRAIN_TEX_LAYER1 = 1,
  TERRAIN_TEX_LAYER2 = 2,
  TERRAIN_TEX_SECOND_LAYER0 = 3,
  TERRAIN_TEX_SECOND_LAYER1 = 4,
  TERRAIN_TEX_EXTRA_A = 5,
  TERRAIN_TEX_OBJECT_A = 6,
  TERRAIN_TEX_OBJECT_B = 7,
  TERRAIN_TEX_EXTRA_B = 8,
  TERRAIN_TEX_SECOND_CONTAINER = 9,
  TERRAIN_TEX_SLOTS = 10,
};

inline constexpr int32_t kTerrainNone = 0x7FFFFFFF;

// Own registers of the terrain shader (the layout the terrain libraries
// are built with).
enum TERRAIN_PARAM_ID : int32_t {
  TERRAIN_PARAM_PATCH,           // horizontal scale, height scale, horizontal scale, height offset
  TERRAIN_PARAM_MORPH,           // the patch's morph plane
  TERRAIN_PARAM_LAYER_PAIRS,     // pair 0 a, pair 0 b, pair 1 b, pair 1 a
  TERRAIN_PARAM_LAYER_PAIR2,     // pair 2 a, pair 2 b (two floats)
  TERRAIN_PARAM_MATERIAL_B,      // the material's second vector
  TERRAIN_PARAM_TEXEL,           // the colour target's texel offsets
  TERRAIN_PARAM_LAYER0,          // the first layer's vector
  TERRAIN_PARAM_LAYER1,          // the second layer's vector
  TERRAIN_PARAM_MATERIAL_A,      // the material's first vector
  TERRAIN_PARAM_VIEW_TO_TERRAIN, // three rows (bound)
  TERRAIN_PARAM_COUNT
};

class CBlendMapTerrainShader : public CShader, public ITerrainRenderer {
 public:
  static const S_SHADER_REG_NAME_NODE* ParameterNames();
  CBlendMapTerrainShader();

  void Destroy() override;
  // 10: the core's render states, then the device states the terrain's
  // passes change are saved.
  bool ApplyRenderStates() override;
  // 11: textures unbound, the saved device states back, the unbiased
  // view-projection back in place.
  void ReleaseRenderStates() override;
  void CommitChanges() override;     // 16
  bool ValidateMaterial() override;  // 27: OnLoaded
  // 30: two option keys match when their first words (the technique ids)
  // are equal.
  bool MatchVariant(const void* block, const void* key) override;

  // The unbiased view-projection becomes the shader state's current one;
  // the biased one is the camera's view times its projection with the z
  // translation pushed back by 2 bias far near / (far - near), or the
  // unbiased one for a bias not above 0.
  void SetDepthBias(float bias);

  // Merges the register places of every program that the techniques of
  // `passKind` can run (over every combination of option groups 1..4)
  // into `table`;
  // the first disagreement leaves the table invalid. Option 0 of every
  // group and the first technique are selected again at the end.
  bool BuildRegisterTable(CShaderRegisterTable* table, int32_t passKind);

  // The named sampler slots 1..8 of the current pass bound from the texture
  // slots by the current technique's id (commit step); exposed for tests.
  void BindTextureSlots();
  // The id of the current technique, 0xFFFFFFFF when there is none.
  uint32_t CurrentTechniqueId() const;
  // The stage of named sampler slot k of the current pass, 16 for none.
  uint32_t SamplerSlotStage(uint32_t k) const;

  // --- fields, in order ---
  const S_TERRAIN_LAYER* layers = nullptr;
  uint8_t inverseWorldComputed = 0;
  S_MATRIX44 inverseWorld{};
  S_MATRIX44 biasedViewProjection{};
  S_MATRIX44 unbiasedViewProjection{};
  uint8_t viewToTerrainComputed = 0;
  S_MATRIX44 viewToTerrain{};
  S_DX9_GD_TEX_SLOT* textures[TERRAIN_TEX_SLOTS] = {};
  CDX9TexContext* layerTextures = nullptr;  // referenced during a draw
  CDX9TexContext* extraTexturesA = nullptr;
  CDX9TexContext* extraTexturesB = nullptr;
  void* objectA = nullptr;
  void* objectB = nullptr;
  CDX9TexContext* secondTextures = nullptr;
  // Register layouts of pass kinds 0 and 1 (owned; null: none).
  CShaderRegisterTable* registerTables[2] = {};
  float layerPairs[3][2] = {};
  int32_t passKind = kTerrainNone;
  int32_t patchLevel = kTerrainNone;
  int32_t techniqueOverride = -1;
  uint8_t physicallyBased = 0;
  uint8_t rtt2 = 0;
  // Device states saved by ApplyRenderStates.
  uint32_t savedAlphaFunc = 0;
  uint32_t savedAlphaRef = 0;
  uint32_t savedBlend = 0;
  uint8_t savedAlphaTest = 0;
  uint8_t savedAlphaBlend = 0;
  uint8_t savedSecondAlphaBlend = 0;
  uint8_t savedDepthWrite = 0;
  uint8_t biasedActive = 0;

  // Own entry `k` as a float4 (stored only when it changes).
  void SetParameter(int32_t k, const float value[4]);
};

// The physically based variant: the ambient-specular maps of the physically
// based template over the terrain shader; its own parameters are the
// template's.
class CPhysicallyBasedBlendMapTerrainShader : public CPhysicallyBasedShaderBase<CBlendMapTerrainShader> {
 public:
  // The terrain's entries, then the physically based ones.
  static const S_SHADER_REG_NAME_NODE* ParameterNames();
  CPhysicallyBasedBlendMapTerrainShader() { blockIndex = TERRAIN_PARAM_COUNT; }
};

// A shader a blend-map terrain may take, and whether it is the physically
// based variant (decorated or not).
bool IsBlendMapTerrainShader(const CShader* shader);
bool IsPhysicallyBasedBlendMapTerrainShader(const CShader* shader);

CShader* CreateBlendMapTerrainShader(const void* data, uint32_t size, CDX9GraphicsDevice* device,
                                     bool prepareAll);
CShader* CreatePhysicallyBasedBlendMapTerrainShader(const void* data, uint32_t size, CDX9GraphicsDevice* device,
                                                    bool prepareAll);

}  // namespace hxgl
