#pragma once
// hxgl::CHXGLEffectShaderBase and hxgl::CHXGLEffectShader: the programmable
// effect shader. An engine shader loaded from a shader library of type 137
// with one technique per shading mode (group-0 entry m is mode m's
// technique; its light counts are the lights the technique takes); the game
// passes it to the display list's Draw for its effect frames.
//
// Besides textured particles it draws soft particles (depth decoded from
// the lighting source texture), distortion (the source texture, the scene
// colour the game provides), lit particles (the scene's lights through the
// state manager's light arrays), environment-mapped particles and
// instanced mesh particles.
//
// Samplers: the command's texture always goes to sampler 0; the others
// are the technique's, found by the pixel kind of its pass samplers
// (kEffectSampler*).
//
// Sections:
//   1. The light descriptor and the scene record
//   2. The base: lights, camera, technique selection, parameters
//   3. The effect shader: textures and the per-mode draws
//   4. Creation

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/effect/i_effect_shader.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/scene/camera.h"

namespace hxgl {

class CDX9Texture;
class CDX9TexContext;
class CEffectMeshContainer;
class IInputStream;
struct FrameDrawCommand;
struct S_EFFECT_MESH_ENTRY;
struct S_DX9_GD_TEX_SLOT;

// --- 1. The light descriptor and the scene record ---

// The display list's shader argument: after three words not read here, the
// light records (32, 64, 96 and 48 bytes per light of the four kinds, one
// kind after the other), the layout word (how many records of each kind
// the array holds: bits 0-3, 4-7, 8-11, 12-14) and the count word (how many
// of them are lit, same fields). Bit 15 of the count word: the ambient
// colour (four floats) follows the records.
struct EffectLightDescriptor {
  uint32_t unread[3];
  const float* records;
  uint32_t layout;
  uint32_t count;
};

// Bytes of one light record of each kind.
inline constexpr uint32_t kEffectLightBytes[4] = {32, 64, 96, 48};
// Most lights of each kind a scene record names.
inline constexpr uint32_t kEffectLightMax[4] = {15, 15, 15, 7};

// The shader's own scene parameter record: what the state manager reads
// when it sets up a frame's registers. Its light word is the scene's
// `lightTextures` (the object that holds the scene's light textures, or
// null).
struct EffectSceneRecord {
  S_SHADER_SCENE scene;
};

// The extra parameters in declaration order (own-block entries).
enum EFFECT_SHADER_PARAM_ID : int32_t {
  EFFECT_mV2W,
  EFFECT_envscale,
  EFFECT_vDDot,
  EFFECT_zbias,
  EFFECT_vDPort,
  EFFECT_vSPort,
  EFFECT_fxdof,
  EFFECT_bShadingCorrection,
  EFFECT_PARAM_COUNT
};

// Parameter codes: type << 8 | stage mask (1 vertex, 2 pixel).
inline constexpr uint16_t kEffectParamCodes[EFFECT_PARAM_COUNT] = {0x702, 0x102, 0x402, 0x101,
                                                                   0x401, 0x403, 0x202, 0x603};

// Pixel sampler kinds of the effect techniques.
inline constexpr uint32_t kEffectSamplerSecond = 1;       // modes 9-16, 46-49
inline constexpr uint32_t kEffectSamplerScreen = 2;       // distortion and soft modes
inline constexpr uint32_t kEffectSamplerEnvironment = 3;
// Light sampler i is pixel kind kEffectSamplerLight + i: a technique takes
// as many light textures as it names kinds from the first on (at most
// LightTextureSet::kMaxTextures); the light set's further texture goes to
// the sampler of kind kEffectSamplerLightFurther when the technique names
// one.
inline constexpr uint32_t kEffectSamplerLight = 4;
inline constexpr uint32_t kEffectSamplerLightFurther = 12;

// One technique per mode.
inline constexpr uint32_t kEffectShaderTechniques = 58;

// Texture resource kind that becomes the environment texture.
inline constexpr uint32_t kEffectEnvironmentResource = 6;

// --- 2. The base ---

class CHXGLEffectShaderBase : public IEffectShader, public CShader {
 public:
  static const S_SHADER_REG_NAME_NODE* ParameterNames();

  using CShader::Begin;
  using CShader::End;

  // Lights from `argument` (an EffectLightDescriptor; null keeps the
  // current record's lights), the fog record and camera block copied, the
  // own record made current and the frame's registers set from it, the
  // technique begun. False when the shader cannot begin.
  bool Begin(EffectRenderContext* context, const void* cameraBlock, const void* fogRecord, const void* argument,
             uint32_t lightWord, uint32_t stencilMask) override;
  void End(EffectRenderContext* context) override;
  int32_t AddRef() override { return CShader::AddRef(); }
  int32_t Release() override { return CShader::Release(); }
  // The destructor, then the block (which starts at the whole object, not
  // at the shader part) back to its allocator.
  void Destroy() override;

  // Mode m's technique (group-0 entry m) with its first pass begun; false
  // when the library has no such technique or its pass cannot be bound.
  bool SelectTechnique(uint32_t index);
  // The lights of `descriptor` into the own record (see EffectLightDescriptor).
  void SetLights(const EffectLightDescriptor* descriptor);
  // The register masks derived for technique `index` (one per system
  // block), or null before they are.
  const uint64_t* RegisterMasks(uint32_t index) const;

  // The own block's value of parameter i (inline entries), for readers.
  const float* ParameterValue(int32_t i) const;

  // --- fields, in order ---
  EffectSceneRecord sceneRecord{};
  const S_SHADER_SCENE* previousScene = nullptr;
  S_CAMERA camera{};                       // the copy the record points to
  S_SHADER_SCENE_CAMERA sceneCamera{};     // the state manager's view of it
  alignas(16) S_MATRIX44 viewToWorld{};    // "mV2W"'s buffer
  uint32_t flags = 0;
  uint32_t techniqueIndex = 0;
  bool begun = false;
  // Lights each kind the current technique takes; the state manager's
  // light arrays are sized for them while the shader is begun.
  uint32_t lightCaps[4] = {};
  // The lights or the technique changed: the light samplers take the
  // light textures again at the next commit.
  bool lightsChanged = false;
  // Per technique: the system-block entries its pass reads, derived when
  // it is first selected, and again after flag bit 4 asks for it (set at
  // creation and by each variant selection; bit t of masksDerived:
  // technique t's are).
  uint64_t registerMasks[kEffectShaderTechniques][SHADER_SYSTEM_BLOCKS] = {};
  uint64_t masksDerived = 0;

 protected:
  CHXGLEffectShaderBase() = default;
  ~CHXGLEffectShaderBase() override = default;

  bool ValidateMaterial() override;
  // The two variant selections (the lighting option and the variant):
  // each asks for the register masks to be derived again.
  bool SetOption0(uint32_t i) override;
  bool SetVariant(uint32_t i) override;
  // Flag bit 4 forgets every technique's masks; the current technique's
  // are then taken from what its bound pass reads, unless already held.
  void DeriveRegisterMasks();
  // The light capacities of the current technique: the manager's light
  // arrays sized for them and marked for rebuilding.
  void TakeTechniqueLights(bool force);
};

// Flag bit 4: the game asks for the register masks to be derived.
inline constexpr uint32_t kEffectShaderDeriveMasks = 1u << 4;

// --- 3. The effect shader ---

class CHXGLEffectShader : public CHXGLEffectShaderBase {
 public:
  CHXGLEffectShader() = default;

  bool Begin(EffectRenderContext* context, const void* cameraBlock, const void* fogRecord, const void* argument,
             uint32_t lightWord, uint32_t stencilMask) override;
  void End(EffectRenderContext* context) override;
  void BeginMode(EffectRenderContext* context, uint32_t mode) override;
  void EndMode(EffectRenderContext* context) override;
  void Destroy() override;

  // The engine shader's commit before each draw: pending textures, the
  // technique's screen and environment samplers, the registers.
  void CommitChanges() override;
  // Kind 6 becomes the environment texture (a texture slot and its
  // context, both held); other kinds are ignored.
  void SetResource(uint32_t kind, void* texture, void* context) override;

  // Hold `texture` (null: none) and take its size (1 x 1 without one) with
  // offset 0; the previous one is released.
  void SetLightingSource(CDX9Texture* texture);
  void SetSourceTexture(CDX9Texture* texture);

  // The draw functions (the context names the shader drawing).
  static void DrawQuads(EffectRenderContext* context, const void* command);
  static void DrawQuadsSecond(EffectRenderContext* context, const void* command);
  static void DrawQuadsSecondAfterAlpha(EffectRenderContext* context, const void* command);
  static void DrawPlain(EffectRenderContext* context, const void* command);
  static void DrawPlainTwice(EffectRenderContext* context, const void* command);
  static void DrawMesh(EffectRenderContext* context, const void* command);
  static void DrawMeshBlendAfter(EffectRenderContext* context, const void* command);
  static void DrawMeshSecond(EffectRenderContext* context, const void* command);
  static void DrawMeshNoBlend(EffectRenderContext* context, const void* command);

  struct HeldTexture {
    CDX9Texture* texture = nullptr;  // referenced
    int32_t width = 1, height = 1;
    int32_t offsetX = 0, offsetY = 0;
  };

  // --- fields, in order ---
  HeldTexture lightingSource;
  HeldTexture source;
  const S_DX9_GD_TEX_SLOT* environment = nullptr;
  CDX9TexContext* environmentContext = nullptr;  // referenced
  const S_EFFECT_MESH_ENTRY* lastMesh = nullptr;
  EffectRenderContext* drawing = nullptr;  // between Begin and End
  uint32_t mode = 0;
  uint32_t boundMask = 0;  // samplers whose pending texture is on the device

 private:
  void Hold(HeldTexture* held, CDX9Texture* texture);
  // The command's texture: its context's entry at its index, else white.
  const S_DX9_GD_TEX_SLOT* CommandTexture(const FrameDrawCommand* command, uint32_t offset) const;
  void SetPending(uint32_t sampler, const S_DX9_GD_TEX_SLOT* slot);
  // After a change of lights: the light set's textures pending on the
  // technique's light samplers.
  void PendLightTextures();
  // The stage a pixel sampler kind of the current pass is bound to, or 16.
  uint32_t SamplerStage(uint32_t kind) const;
  void Viewport(const HeldTexture& held, int32_t target[2], const int32_t viewport[4], float out[4]) const;
  void DrawQuad(const FrameDrawCommand* command, bool second, bool secondAfterAlpha);
  void DrawPlainCommand(const FrameDrawCommand* command);
  void DrawMeshCommand(const FrameDrawCommand* command, bool blend, bool blendAfter, bool second);
};

// The shader drawing `context`'s frame (set by Begin), or null.
CHXGLEffectShader* DrawingEffectShader(const EffectRenderContext* context);

// --- 4. Creation ---

inline constexpr uint16_t kEffectShaderLibraryKind = 137;

// The effect shader from a shader library held in memory, decorated with
// the library's accessories; null unless the blob is an "LHSQ" library of
// type 137, or when the shader cannot be made. Flag bit 4 is set.
CHXGLEffectShader* CreateEffectShader(const void* data, uint32_t size, CDX9GraphicsDevice* device,
                                      IMemoryAllocator* allocator);
// The same from a library read through `stream`, the shader made from
// `allocator` (null: the system object's) for `device`.
CHXGLEffectShader* CreateEffectShader(IInputStream* stream, IMemoryAllocator* allocator,
                                      CDX9GraphicsDevice* device);

}  // namespace hxgl
