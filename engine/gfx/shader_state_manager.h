#pragma once
// hxgl::CShaderStateManager: the one owner of the engine's system shader
// parameters (transforms, material colours, lighting, camera, per-object
// switches, light records) and of the current shader. Shaders bind their
// pass objects through it and call Commit before each draw, which sends the
// dirty, bound registers of the six system blocks, the shader's own block
// and its four accessory blocks.
//
// Sections:
//   1. The scene record the frame is fed from
//   2. Entry indices of the system blocks
//   3. The manager

#include <cstdint>

#include "engine/core/memory/resource.h"
#include "engine/gfx/shader_register_block.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CShader;
class CShaderRegisterTable;
class IMemoryAllocator;
class ISceneShadowObject;
class LightTextureSet;
struct S_MATRIX44;

// --- 1. The scene record ---

struct S_SHADER_SCENE_CAMERA {
  float eye[4];
  float worldToView[16];
  float worldToProjection[16];
  float nearDistance;
  float farDistance;
  // Read by the accessories that face the camera.
  float target[4];
  float viewToProjection[16];
};

// Fog parameters: colour (0-3), kind (4: 0 none, 1 linear, 2 exponential,
// 3 squared exponential, as an integer), start (5), end (6), sky-light
// scale (7), Rayleigh (8-10), sun intensity (11), Mie (12-14), g (15).
struct S_SHADER_FOG {
  float colour[4];
  int32_t kind;
  float start, end, skyScale;
  float rayleigh[3];
  float sunIntensity;
  float mie[3];
  float g;
};
static_assert(sizeof(S_SHADER_FOG) == 64);

// Light types in list order.
enum SHADER_LIGHT_TYPE_ID : uint32_t {
  SHADER_LIGHT_DIRECTIONAL = 0,
  SHADER_LIGHT_POINT = 1,
  SHADER_LIGHT_SPOT = 2,
  SHADER_LIGHT_HEMISPHERE = 3,
};
// float4 rows per light of each type: 2, 4, 6, 3.
inline constexpr uint32_t kShaderLightRows[4] = {2, 4, 6, 3};

// What the scene context sets before SetupFrame: the four light counts and
// lists (rows of float4), ambient colour, fog block, camera, shadow object.
// Directional: direction, colour (second colour in the light's w row when
// present); rows are read as: direction/position first, colour, second
// colour, attenuation and cone after it by type.
struct S_SHADER_SCENE {
  uint32_t lightCounts[4];
  const float* lights[4];
  float ambient[4];
  S_SHADER_FOG fog;
  const S_SHADER_SCENE_CAMERA* camera;
  // The scene's shadow object, or null while nothing casts shadows.
  ISceneShadowObject* shadow;
  // The light word: the scene's light textures, or null.
  const LightTextureSet* lightTextures = nullptr;
};

// --- 2. Entry indices ---

enum SHADER_TRANSFORM_ID : int32_t { SHADER_mL2W, SHADER_mW2P, SHADER_mW2S, SHADER_mP2S };
enum SHADER_MATERIAL_ID : int32_t {
  SHADER_cDiff, SHADER_cAmb, SHADER_cSpec, SHADER_cEmis, SHADER_vDiffSrc, SHADER_vMatSrc, SHADER_bSpec
};
enum SHADER_LIGHTING_ID : int32_t {
  SHADER_ambLit, SHADER_fog, SHADER_cFog, SHADER_litDir, SHADER_litPos, SHADER_litCol, SHADER_litAmb,
  SHADER_litAtt, SHADER_litCos
};
enum SHADER_CAMERA_ID : int32_t { SHADER_vEye, SHADER_vCamD };
enum SHADER_OBJECT_ID : int32_t {
  SHADER_mL2P, SHADER_mL2WT, SHADER_bSkin, SHADER_nBLoop, SHADER_wmask, SHADER_nStageNum,
  SHADER_texIdx, SHADER_texBlend, SHADER_vSpMap, SHADER_vSAMap, SHADER_bSM, SHADER_bMatIdx,
  SHADER_bNN, SHADER_vCtrl, SHADER_txTrs01, SHADER_txTrs23, SHADER_txTrs45, SHADER_txTrs67,
  SHADER_vDithAlp, SHADER_nDirLit, SHADER_nPtLit, SHADER_nSpotLit, SHADER_nHemiLit, SHADER_nSSLoop,
  SHADER_jitter, SHADER_Scat, SHADER_sdplane, SHADER_scSM, SHADER_scSM2, SHADER_vLPlane,
  SHADER_vTimer, SHADER_vS2VZ, SHADER_vSMDF, SHADER_vSMOf, SHADER_vCbW2S, SHADER_mWV,
  SHADER_vATest, SHADER_vS2LZ, SHADER_fLSize, SHADER_scSMD, SHADER_scSM2D, SHADER_nSFilter,
  SHADER_OBJECT_ENTRIES
};
enum SHADER_LIGHT_RECORD_ID : int32_t {
  SHADER_DirLit, SHADER_PointLit, SHADER_SpotLit, SHADER_HemiLit, SHADER_MainLit
};

enum SHADER_SYSTEM_BLOCK_ID : uint32_t {
  SHADER_BLOCK_TRANSFORM,
  SHADER_BLOCK_MATERIAL,
  SHADER_BLOCK_LIGHTING,
  SHADER_BLOCK_CAMERA,
  SHADER_BLOCK_OBJECT,
  SHADER_BLOCK_LIGHT_RECORDS,
  SHADER_SYSTEM_BLOCKS
};

// Element-wise equality of two 4x4 matrices.
bool IsEqualMatrix(const float* a, const float* b);

// --- 3. The manager ---

class CShaderStateManager : public CSafeResource {
 public:
  // The process-wide manager with one more reference, built on first use
  // from `allocator` (null: the system allocator); null when it cannot be.
  static CShaderStateManager* GetOrCreate(CDX9GraphicsDevice* device, IMemoryAllocator* allocator);
  // The process-wide manager without a reference, or null.
  static CShaderStateManager* Current();

  void Destroy() override;

  ShaderRegisterBlock* Block(SHADER_SYSTEM_BLOCK_ID id) { return blocks_[id]; }
  CShader* CurrentShader() const { return shader_; }

  // Scene record of the frame (owned by the scene context).
  void SetScene(const S_SHADER_SCENE* scene) { scene_ = scene; }
  bool SetupFrame();
  void SetWorldToProjection(const float* matrix);
  const float* WorldToProjection() const { return worldToProjection_; }
  // The shadow texture matrices of up to four cascades ('mW2S'), each also
  // kept multiplied by the inverse of the scene camera's view ('mP2S').
  void SetShadowMatrices(const float* matrices, uint32_t count);
  // The shadow texture matrix of cascade 0 as last set ('mW2S' row 0).
  const float* ShadowMatrix() const { return worldToScreen_; }
  // The two shadow-cascade distances the shadow maps are split at (2,000
  // and 6,000 until set).
  void SetCascadeDistances(float nearDistance, float farDistance) {
    cascadeNear_ = nearDistance;
    cascadeFar_ = farDistance;
  }
  float CascadeNear() const { return cascadeNear_; }
  float CascadeFar() const { return cascadeFar_; }
  // The scene camera's world-to-view matrix, kept transposed for the
  // world-view rows of the object block.
  void SetWorldViewSource(const float* matrix);
  void SetCurrentShader(CShader* shader);
  void SetVertexPassObject(S_SHADER_PASS_OBJECT* pass);
  void SetPixelPassObject(S_SHADER_PASS_OBJECT* pass);
  // Installs a register table as the explicit pass layout (null removes
  // it): false, with the previous layout kept, when the table was made for
  // another system-parameter set or, for a valid stage, another binding
  // count. The blocks are bound to the table's registers of each valid
  // stage at once and stay there across pass changes; an invalid stage
  // keeps following each pass's own placement. Dropped when another shader
  // becomes current.
  bool SetPassLayout(CShaderRegisterTable* layout);
  CShaderRegisterTable* PassLayout() const { return layout_; }
  void Commit();
  // Register masks (one per system block, bit i = entry i) a shader's
  // technique reads: the next commit sends those entries whole even when
  // nothing changed them, for registers other programs may have written
  // since. Entries not bound to the current passes are left out.
  void AddUploadRanges(const uint64_t masks[SHADER_SYSTEM_BLOCKS]);
  void UploadAllVertex();
  void UploadAllPixel();

  // Rows to mark dirty on the scene's lists of each type.
  void SetDirLights(uint32_t rows);
  void SetPointLights(uint32_t rows);
  void SetSpotLights(uint32_t rows);
  void SetHemiLights(uint32_t rows);
  // Lights added to the scene's for the current object.
  void SetExtraDirLights(uint32_t count, const float* records);
  void SetExtraPointLights(uint32_t count, const float* records);
  void SetExtraSpotLights(uint32_t count, const float* records);
  void SetExtraHemiLights(uint32_t count, const float* records);
  // Per type the smaller of the requested count and scene + extra count.
  void FindLightCaps(const uint32_t requested[4], uint32_t out[4]) const;
  void UploadLights(const uint32_t requested[4]);
  void UploadLightsTransformed(const uint32_t requested[4], const float rotation[9]);
  // The six light arrays ('litDir' .. 'litCos', array 0 .. 5) the light
  // uploads build their rows in. Each has a size, at most its default (the
  // entry's element count), that cuts every upload; a shader that takes
  // fewer lights may shrink them while it is begun and must put the
  // defaults back when it ends.
  static constexpr uint32_t kLightArrays = 6;
  static constexpr uint16_t kLightArrayDefaultRows[kLightArrays] = {24, 16, 32, 24, 16, 8};
  void SetLightArrayRows(uint32_t array, uint32_t rows);
  // Sizes for shaders taking `capacity` lights of each type: directions of
  // directional, spot and hemisphere lights; positions of point and spot
  // lights; colours and second colours of all; attenuation of point and
  // spot lights; cone terms of spot lights.
  void SizeLightArraysFor(const uint32_t capacity[4]);
  void RestoreLightArraySizes();
  uint32_t LightArrayRows(uint32_t array) const { return array < kLightArrays ? lightArrayRows_[array] : 0; }
  const float* LightArray(uint32_t array) const;
  const uint8_t* UsedLightCounts() const { return usedLights_; }

  // The main light kind (0 none, 1-4 its type); the previous type's count
  // register takes the scene's full count again.
  void SetMainLightKind(uint32_t kind);
  uint32_t MainLightKind() const { return mainLight_; }
  void SetFogMode(uint32_t mode, uint32_t variant) {
    fogMode_ = mode;
    fogVariant_ = variant;
  }
  uint32_t FogMode() const { return fogMode_; }
  uint32_t FogVariant() const { return fogVariant_; }
  const S_SHADER_SCENE* Scene() const { return scene_; }
  // The next shader change treats the own block as new (marks it dirty).
  void ForgetCachedOwnBlock() { cachedOwn_ = nullptr; }
  // Stage pairs (a, b) of stages 1..7 last sent as texture blend rows.
  int16_t* BlendPairCache() { return blendPairs_; }
  void SetFog(const S_SHADER_FOG* fog);
  void SetScattering();
  // 'sdplane', in view space: the world plane (-axis, axis . eye - far) /
  // (far - near), with axis the camera's view axis (third column of the
  // world-to-view matrix) and near, far the shadow object's fade range. For
  // a rigid view it is (0, 0, -1, -far) / (far - near): a point at view
  // depth d gives -(d + far) / (far - near), so -(near + far) / (far - near)
  // at near and -2 far / (far - near) at far. (0, 0, 0, 1) moved alike when the range is empty or there is
  // no shadow object, and (0, 0, 0, 1) itself when the view matrix has no
  // inverse; nothing without a scene camera.
  void SetShadowPlane();
  // The filter registers of the stored filter kind ('bSM', and 'nSSLoop'
  // and 'jitter' z for the kinds with bit 2).
  void SetShadowFilter();
  // A new filter kind: stored, the sample loop count goes to 'nSSLoop', then
  // the filter registers are written for it. The same kind does nothing.
  void SetShadowFilterKind(uint32_t kind);
  uint32_t ShadowFilterKind() const { return shadowFilter_; }
  void ApplyColourSources(uint32_t word, const float colours[16]);
  // A new colour scale rescales 'cDiff' and 'cAmb': each becomes the scale
  // times the material colour it was last built from (1s where the vertex
  // colour is the source). The same scale does nothing.
  void SetColourScale(const float scale[4]);
  const float* ColourScale() const { return colourScale_; }
  void SetSkinningKind(uint32_t kind);
  void SetMatrixIndexFlag(bool flag);
  // The per-mesh option and the blend mode (the low four bits of a drawn
  // node's flag word) the game's draw runs hand over per entry. Only stored:
  // no shader reads them yet. They wait for the shader family that selects
  // its variant by them (the state manager's own shader-side work).
  void SetMeshOption(uint8_t option) { meshOption_ = option; }
  uint8_t MeshOption() const { return meshOption_; }
  void SetBlendMode(uint32_t mode) { blendMode_ = mode & 0xFu; }
  uint32_t BlendMode() const { return blendMode_; }

  // Buffers bound to system entries.
  float* BoneRows() { return boneRows_; }
  // `world` (row vectors) as the first three local-to-world rows: row r is
  // column r of the matrix; the three rows are marked dirty.
  void SetLocalToWorld(const S_MATRIX44& world);

 private:
  CShaderStateManager() = default;
  ~CShaderStateManager() override = default;
  void Build();
  void ApplySystemMask(uint64_t mask);
  void BindBlocks(S_SHADER_PASS_OBJECT* pass, bool vertex, bool force);
  void SetPassObject(S_SHADER_PASS_OBJECT* pass, bool vertex);
  void SetLightCountRegisters();
  void MarkLightRecords(uint32_t type, uint32_t rows);
  void SetExtraLights(uint32_t type, uint32_t count, const float* records);
  // The current shader's own block and its four accessory blocks.
  void ShaderBlocks(ShaderRegisterBlock* out[5]) const;
  uint32_t BindingCount(bool vertex) const;
  void DropPassLayout();
  void UploadAll(void (*upload)(ShaderRegisterBlock*, CDX9GraphicsDevice*, uint64_t));
  void UploadLightRows(const uint32_t requested[4], const float* rotation);
  bool EntryBound(SHADER_SYSTEM_BLOCK_ID block, int32_t i) const;

  CDX9GraphicsDevice* device_ = nullptr;  // referenced
  IMemoryAllocator* allocator_ = nullptr;
  CShader* shader_ = nullptr;
  S_SHADER_PASS_OBJECT* vertexPass_ = nullptr;
  S_SHADER_PASS_OBJECT* pixelPass_ = nullptr;
  CShaderRegisterTable* layout_ = nullptr;  // referenced
  const S_SHADER_SCENE* scene_ = nullptr;
  ShaderRegisterBlock* blocks_[SHADER_SYSTEM_BLOCKS] = {};
  ShaderRegisterBlock* cachedOwn_ = nullptr;
  ShaderRegisterBlock* cachedAccessory_[4] = {};
  uint32_t mainLight_ = 0;
  uint32_t shadowFilter_ = 0;
  // The 'nSSLoop' a new filter kind starts from.
  int32_t shadowLoopCount_ = 32;
  uint32_t extraCounts_[4] = {};
  const float* extraLights_[4] = {};
  uint8_t fogRegisters_ = 1;
  uint8_t scatteringPending_ = 0;
  uint8_t skyFromLights_ = 1;
  uint8_t forceVertex_ = 1;
  uint8_t forcePixel_ = 1;
  uint32_t fogMode_ = 0;
  uint32_t fogVariant_ = 1;
  float cascadeNear_ = 2000.0f;
  float cascadeFar_ = 6000.0f;
  S_SHADER_FOG fog_{};
  uint32_t colourWord_ = 0xFFFFFFFFu;
  int32_t skinningKind_ = -1;
  uint8_t meshOption_ = 0;
  uint32_t blendMode_ = 0;
  uint8_t usedLights_[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  int16_t blendPairs_[14] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  S_SHADER_ACTIVE_ENTRIES active_{};

  // Arrays bound to system entries, and the scene area.
  alignas(16) float boneRows_[384 * 4] = {};
  alignas(16) float worldToProjection_[16] = {};
  alignas(16) float worldToScreen_[64] = {};
  alignas(16) float projectionToScreen_[64] = {};
  alignas(16) float localToProjection_[16] = {};
  alignas(16) float localToWorldInverse_[16] = {};
  alignas(16) float worldView_[16] = {};
  alignas(16) float texIdx_[8] = {};
  alignas(16) float texBlend_[84] = {};
  alignas(16) float scattering_[16] = {};
  alignas(16) float wmask_[8] = {};
  // The colour scale, then the material diffuse and ambient colours the
  // scaled 'cDiff' and 'cAmb' were last built from.
  alignas(16) float colourScale_[4] = {1, 1, 1, 1};
  alignas(16) float diffuseBase_[4] = {1, 1, 1, 1};
  alignas(16) float ambientBase_[4] = {1, 1, 1, 1};
  // The light arrays one after the other at their default sizes.
  alignas(16) float lightArrays_[(24 + 16 + 32 + 24 + 16 + 8) * 4] = {};
  uint16_t lightArrayRows_[kLightArrays] = {24, 16, 32, 24, 16, 8};
  // The six blocks, embedded.
  alignas(16) uint8_t blockStorage_[6][sizeof(ShaderRegisterBlock) + 42 * sizeof(S_SHADER_REG_ENTRY)] = {};
};

// The colour scale of `manager` (CShaderStateManager::SetColourScale).
void SetShaderColourScale(CShaderStateManager* manager, const float colour[4]);
// One palette entry of the bone rows: the first three columns of a 4 x 4
// row-vector matrix as three rows (its fourth column is implied).
void PutPaletteRows(float out[12], const float matrix[16]);
// The shadow filter kind of `manager` (CShaderStateManager::SetShadowFilterKind).
void SetStateSlot23(CShaderStateManager* manager, uint32_t kind);

}  // namespace hxgl
