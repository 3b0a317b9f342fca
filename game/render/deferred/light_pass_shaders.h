#pragma once
// The deferred lighting's two shader classes of its own: CLightPassShader
// (shader 100 of the manager's set) draws the light volumes of the light
// pass, CRainShader (shader 103) the rain overlay. What they add to the
// engine shader: texture slots bound by id (128..135 and 128..131), their
// reset on validation and release, the light option words the light draws
// set, and the parameters each works out before every draw from the camera
// of the scene it draws with.
//
// Own registers of CLightPassShader, in order: 0 'mL2V' (world-view, only
// for light volumes), 1 'mV2P' (projection, only for light volumes),
// 2 'mV2W' (inverse view), 3 'vTgtRect' (the geometry target's rectangle
// of the viewport, half a texel in), 4 'vDepthInfo' (depth terms and the
// scale words' ramp), 5 'vProjInfo' (half-tangents, full-screen lights
// only), 6 'mV2Stage' (inverse view x the stage's light projection),
// 7 'vStageScroll' (its scroll, both components equal), 8 'fIntensity'.
//
// Own registers of CRainShader: 0 'vViewInfo' (half a texel of the render
// target), 1 'vProjInfo' (half-tangents and depth terms), 2 'mV2W' (inverse
// view), 3 'vRainScroll' (scroll u, v and the range ramp), 4 'cRain'
// (colour), 5 'vRainArea'.
//
// Sections: 1. CLightPassShader  2. CRainShader  3. technique choice
// 4. creators

#include <cstdint>

#include "engine/gfx/shader.h"

namespace hxgl {
class CDX9TexContext;
class CDX9Texture;
struct S_DX9_GD_TEX_SLOT;
}  // namespace hxgl

// A texture bound by id: the record the sampler table takes, the owner that
// keeps it alive (a render-target texture or a texture context; one of the
// two, referenced) and the sampler the pass gives the id.
struct LightShaderTextureSlot {
  hxgl::S_DX9_GD_TEX_SLOT* record = nullptr;
  hxgl::CDX9Texture* texture = nullptr;
  hxgl::CDX9TexContext* context = nullptr;
  uint32_t sampler = 16;  // 16: none
};

inline constexpr uint32_t kLightShaderFirstId = 128;
inline constexpr uint32_t kLightPassTextureSlots = 8;  // ids 128..135
inline constexpr uint32_t kRainTextureSlots = 4;       // ids 128..131
inline constexpr uint32_t kRainDirectId = 24;
inline constexpr uint32_t kRainDirectId2 = 130;
inline constexpr uint32_t kRainAnimatedId = 131;
// Scroll positions wrap past this.
inline constexpr float kRainScrollWrap = 5000.0f;

// ------------------------------------------------------ 1. CLightPassShader ---

class CLightPassShader : public hxgl::CShader {
 public:
  enum PARAM_ID : int32_t {
    kWorldView, kProjection, kViewToWorld, kTargetRect, kDepthInfo, kProjInfo, kStageProjection, kStageScroll,
    kIntensity
  };
  static const hxgl::S_SHADER_REG_NAME_NODE* ParameterNames();

  void Destroy() override;                                     // 2: reset first
  void CommitChanges() override;                               // 16: the parameters
  void SetResource(uint32_t id, void* record, void* texture) override;  // 25
  bool ValidateMaterial() override;                            // 27: reset
  void BindSamplers(hxgl::S_SHADER_SAMPLER_TABLE* table) override;      // 28
  // 30: equal when option words 0, 1, 3 and 4 are.
  bool MatchVariant(const void* block, const void* key) override;

  // The light option words (each change asks for the technique again).
  void SetLightKind(uint32_t kind);
  void ClearOptionWord1();
  void SetShadowed(uint8_t flag);
  void SetIntensityOn(uint8_t flag, float intensity);
  void SetFirstWord(uint32_t value) { words[0] = value; }
  // Binds texture i of `context` as id 135 (none for i out of range).
  // Not called yet: the stage's material binding (BindStageMaterials) binds
  // the stage's light texture here once the stage set's pattern record
  // exists.
  void BindContextTexture(uint32_t id, hxgl::CDX9TexContext* context, uint32_t i);
  // Binds `texture` as id 128 and sets the stage-sampler number.
  void BindStageTexture(hxgl::CDX9Texture* texture, uint32_t number);
  // The projection and world x view of the scene's camera into the
  // parameters; false without a camera.
  bool CopyCameraProjection();
  bool SetWorldView(const float world[16]);
  // Option word n of the requested option record (0 without one).
  uint32_t OptionWord(uint32_t n) const;

  // --- fields, in order ---
  LightShaderTextureSlot slots[kLightPassTextureSlots];
  uint32_t words[3] = {1, 0, 0};
  alignas(16) float worldView[16] = {};
  alignas(16) float projection[16] = {};
  uint32_t lightKind = 0;
  uint8_t flags[3] = {};  // option words 1, 3 (stage projection) and 4 (intensity upload)
  float scale0 = 0.0f;
  float scale1 = 1.0f;
  float intensity = 0.0f;
  uint32_t stageSamplerNumber = 0;
  // The register blocks of parameters 0, 1, 2 and 6 (what the shader
  // reads; the world-view and projection fields reach 0 and 1 only for
  // light volumes).
  alignas(16) float blocks[4][16] = {};

 private:
  void Reset();
  bool SetOptionWord(uint32_t n, uint32_t value);
};

// ----------------------------------------------------------- 2. CRainShader ---

class CRainShader : public hxgl::CShader {
 public:
  enum PARAM_ID : int32_t { kViewInfo, kProjInfo, kViewToWorld, kScroll, kColour, kArea };
  static const hxgl::S_SHADER_REG_NAME_NODE* ParameterNames();

  void Destroy() override;
  void CommitChanges() override;
  void SetResource(uint32_t id, void* record, void* texture) override;
  bool ValidateMaterial() override;
  void BindSamplers(hxgl::S_SHADER_SAMPLER_TABLE* table) override;

  // The four slots unbound, then sampler 6 left empty.
  void UnbindTextures();
  // The flip-book the overlay steps through (its own reference).
  void SetAnimatedTextures(hxgl::CDX9TexContext* context);
  // Binds `texture` as id 128 and sets the stage-sampler number.
  void BindStageTexture(hxgl::CDX9Texture* texture, uint32_t number);

  // --- fields, in order ---
  LightShaderTextureSlot slots[kRainTextureSlots];
  uint32_t firstWord = 1;
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float scrollU = 0.0f;
  float scrollV = 0.0f;
  uint32_t secondWord = 0;
  float speed[2] = {0.04f, 0.04f};
  float range0 = 3000.0f;
  float range1 = 6000.0f;
  alignas(16) float viewToWorld[16] = {};
  hxgl::CDX9TexContext* animated = nullptr;
  uint32_t stageSamplerNumber = 0;

 private:
  void Reset();
};

// ------------------------------------------------------ 3. technique choice ---

// The technique records (the library's option-group-0 entries): word 1, 2
// or 3 = usable for the directional region, point or spot list, word 5 =
// shadow variant, word 8 = key.
inline constexpr uint32_t kTechniqueWordShadow = 5;
inline constexpr uint32_t kTechniqueWordKey = 8;
// The first record usable for `list` (1, 2 or 3) with `key`, selected when
// it is not the current one; with `matchShadow` its shadow word must equal
// `shadow` too. False (the current technique kept) when none matches.
bool SelectLightTechnique(hxgl::CShader* shader, uint32_t list, int32_t key, bool matchShadow, bool shadow);
// The quality override of a keyed technique: among the records sharing the
// current record's words 1 and 5, the first whose key is `wantedKey`
// (negative: the quality settings ask for none, nothing changes).
bool SelectTechniqueOverride(hxgl::CShader* shader, int32_t wantedKey);

// --------------------------------------------------------------- 4. creators ---

// The two classes from one library blob, decorated when the library
// declares accessories; null for a refused blob.
hxgl::CShader* CreateLightPassShader(const void* bytes, uint32_t size, bool update);
hxgl::CShader* CreateRainShader(const void* bytes, uint32_t size, bool update);
