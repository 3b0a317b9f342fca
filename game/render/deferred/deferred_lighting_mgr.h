#pragma once
// CDeferredLightingMgr: the light pre-pass renderer's one object. It owns
// the geometry and light targets, borrows three screen targets of the 2D
// layer's table, keeps the four light-volume figures and the 107-slot
// deferred shader set (shaders 100 and 103 are the light-pass and rain
// classes of light_pass_shaders.h), and drops and rebuilds its targets
// around a device reset. The light pass is in deferred_light_pass.cpp; the
// material pass's render-context switch is not made here.
//
// Sections:
//   1. Constants and the shader tables
//   2. CDeferredRenderingBase and CDeferredLightingMgr
//   3. Process-wide entry points

#include <cstdint>

namespace hxgl {
class CDX9TexContext;
class CDX9Texture;
class CFigureBox;
class CFigurePlane;
class CFigureSphere;
class CShader;
}  // namespace hxgl
class CFigureSpot;
class CLightPassShader;
class CRainShader;

// ------------------------------------------------ 1. constants and tables ---

inline constexpr uint32_t kDeferredShaderCount = 107;
inline constexpr uint32_t kDeferredMaterialKinds = 139;
// A table value above the last shader index: the kind keeps its entry.
inline constexpr uint32_t kDeferredNoShader = 0xFF;
inline constexpr uint32_t kDeferredLightPassShader = 100;
inline constexpr uint32_t kDeferredRainShader = 103;
// Archive files: the effect textures and the two shader libraries (8-bit
// and 16-bit float light buffers).
inline constexpr int32_t kDeferredEffectTextureFile = 44;
inline constexpr int32_t kDeferredShaderFile8Bit = 42;
inline constexpr int32_t kDeferredShaderFileFloat = 43;
// Bind-by-id texture ids.
inline constexpr uint32_t kDeferredIdDepth = 128;
inline constexpr uint32_t kDeferredIdGeometry = 129;
// The stage-sampler number the light-pass and overlay shaders get with
// their depth input.
inline constexpr uint32_t kDeferredStageSamplerNumber = 103;
// Engine surface format codes of the targets.
inline constexpr uint32_t kDeferredFormat8Bit = 1;
inline constexpr uint32_t kDeferredFormatFloat16 = 3;
// The 2D layer's table entries the manager borrows.
inline constexpr int32_t kDeferredDepthTableEntry = 0;
inline constexpr int32_t kDeferredSpareTableEntry = 1;
inline constexpr int32_t kDeferredOverlayTableEntry = 4;
// Entries of the G-buffer option table while the manager is set up.
inline constexpr uint32_t kDeferredGBufferShaderTypes = 3;
// The game-mode flag under which material shaders get no overlay input.
inline constexpr uint32_t kGameModeFlagNoOverlay = 0x1000;

// {geometry shader, material shader} of each material kind.
struct DeferredMaterialEntry {
  uint8_t geometry;
  uint8_t material;
};
const DeferredMaterialEntry& DeferredMaterialTable(uint32_t kind);
// The write-depth shader (104 or 105) the depth pass uses for a kind, or
// kDeferredNoShader.
uint32_t DeferredDepthPassShader(uint32_t kind);
// Shaders 47-99 and 102 read the light buffer.
constexpr bool IsDeferredMaterialShader(uint32_t index) { return (index >= 47 && index <= 99) || index == 102; }

// The shader set's kind table: which creator makes shader i, and whether it
// takes the stage's pattern map and the stage texture.
enum DEFERRED_SHADER_KIND_ID : uint32_t {
  DEFERRED_KIND_DECORATED = 0,
  DEFERRED_KIND_DECORATED_C = 1,
  DEFERRED_KIND_TREE = 2,
  DEFERRED_KIND_GRASS = 3,
  DEFERRED_KIND_DECORATED_B = 4,
  DEFERRED_KIND_LIGHT_PASS = 5,
  DEFERRED_KIND_RAIN = 6,
  DEFERRED_KIND_PB_STANDARD = 7,
  DEFERRED_KIND_PB_ANISOTROPIC = 8,
  DEFERRED_KIND_DECORATED_9 = 9,
  DEFERRED_KIND_DECORATED_10 = 10,
  DEFERRED_KIND_PB_TREE = 11,
  DEFERRED_KIND_PB_GRASS = 12,
  DEFERRED_KIND_WRITE_DEPTH = 17,
  DEFERRED_KIND_OCEAN = 18,
};
struct DeferredShaderKind {
  uint32_t kind;
  bool pattern;
  bool stageTexture;
};
DeferredShaderKind DeferredShaderKindOf(uint32_t index);
// Makes a shader of `kind` from one library blob; null when the kind has no
// creator or the blob is refused.
hxgl::CShader* CreateDeferredShader(uint32_t kind, const void* bytes, uint32_t size);

// One blob of the shader file: from byte 4 on, one (offset from the file's
// start, byte count) pair per shader.
struct DeferredShaderBlob {
  uint32_t offset;
  uint32_t size;
};
// The file's table, each blob checked to lie inside the file; false for a
// file too short for the table or a blob that reaches past its end.
bool ReadDeferredShaderIndex(const uint8_t* file, uint32_t size, DeferredShaderBlob out[kDeferredShaderCount]);

// ------------------------------------------------------ 2. the classes ---

class CDeferredRenderingBase {
 public:
  CDeferredRenderingBase();
  virtual ~CDeferredRenderingBase();
  CDeferredRenderingBase(const CDeferredRenderingBase&) = delete;
  CDeferredRenderingBase& operator=(const CDeferredRenderingBase&) = delete;

  // Release, then the four figures and the targets. False when a figure or
  // an owned target could not be made (what was made stays until Release).
  virtual bool Setup();
  // Shaders, figures, the borrowed targets (forgotten) and the owned ones.
  virtual void Release();
  virtual void ReleaseShaders();
  // The effect textures of file 44; false when the file is missing or
  // unreadable.
  virtual bool LoadShaders();
  // "fOccScaler" 0.7 on a shader with the ambient-occlusion accessory.
  void SetOcclusionScale(hxgl::CShader* shader);
  // "fPtn" := frame on every shader that takes the pattern map.
  void SetPatternFrame(float frame);
  virtual void SetSnowCoverParams(const void*) {}
  // The light pass of view `view` (deferred_light_pass.h); the base has
  // none.
  virtual void DrawLights(uint32_t) {}
  virtual void SetRimColour(hxgl::CShader*, const float*) {}
  virtual hxgl::CDX9Texture* GetGeometryTarget() { return geometryTarget; }
  virtual bool GetGeometryTargetFlag() { return false; }
  virtual bool UseFloatGeometryTarget() { return false; }

  // The owned targets of width x height and the borrowed ones. False when
  // an owned target cannot be made.
  bool CreateTargets(int32_t width, int32_t height);
  // Drops the owned targets and forgets the borrowed ones.
  void DropTargets();

  hxgl::CFigurePlane* plane = nullptr;
  hxgl::CFigureSphere* sphere = nullptr;
  CFigureSpot* cone = nullptr;
  hxgl::CFigureBox* box = nullptr;
  hxgl::CDX9Texture* geometryTarget = nullptr;  // owned
  hxgl::CDX9Texture* depthTarget = nullptr;     // borrowed
  hxgl::CDX9Texture* spareTarget = nullptr;     // borrowed
  hxgl::CDX9Texture* lightTarget = nullptr;     // owned
  hxgl::CDX9Texture* overlayTarget = nullptr;   // borrowed
  hxgl::CDX9TexContext* effectTextures = nullptr;
  hxgl::CShader* shaders[kDeferredShaderCount] = {};
};

class CDeferredLightingMgr final : public CDeferredRenderingBase {
 public:
  CDeferredLightingMgr() = default;
  ~CDeferredLightingMgr() override;

  // Unbinds the light inputs of the material shaders, then releases the
  // shaders and the effect textures.
  void ReleaseShaders() override;
  // The effect textures, then the 107 shaders of file 43 (16-bit float
  // light buffer) or 42, each by the creator of its kind. False when a
  // file is missing or damaged or a shader cannot be made; the set is made whole
  // before it replaces the current one, so a failure keeps the old set.
  bool LoadShaders() override;
  // The shader set from the bytes of a shader file.
  bool LoadShadersFromFile(const uint8_t* file, uint32_t size);
  // The 92-byte snow-cover block over the engine's settings, when any
  // shader of the set has the snow-cover accessory.
  void SetSnowCoverParams(const void* block) override;
  // "cRim" := `colour` (4 floats) on a shader with the rim accessory.
  void SetRimColour(hxgl::CShader* shader, const float* colour) override;
  // The light pass: the light target pushed (view 0 clears it; only the
  // first directional light keeps its alpha writes), each light of the
  // view's lists in the frame block being drawn given its stencil and cull
  // states and drawn through the render manager's render context, the
  // view's light set to the renderer, the rain overlay target pushed,
  // cleared and rained on, and the device states put back at the end
  // (deferred_light_pass.h).
  void DrawLights(uint32_t view) override;
  // The rain overlay's values into the rain shader: the four floats its
  // colour, the two values its two words. Nothing without shader 103.
  void SetOverlayParams(const float values[4], uint32_t firstWord, uint32_t secondWord);

  // Shaders 100 and 103 as their classes; null when not loaded.
  CLightPassShader* GetLightPassShader() const;
  CRainShader* GetRainShader() const;
  // The stage's material binding, run by a scene's start, and its undoing,
  // run by the scene's unload, the shader set's release and a lost device.
  // Bound: the overlay shader's depth target as id 128 with the
  // stage-sampler number, its geometry target as id 129 and the effect
  // textures to step through; undone: ids 128..131, then sampler 6. Nothing
  // without shader 103. The stage set's texture context and pattern record
  // that the other shaders take here (and the render context's shader
  // entries the undoing empties) are not built: those shaders get no stage
  // textures, pattern maps or ambient-specular maps yet.
  void BindStageMaterials();
  void UnbindStageMaterials();
  // The light target as id 135 and, unless game-mode flag 0x1000 is set,
  // the overlay target as id 134; a null target binds nothing.
  void BindLightInputs(hxgl::CShader* shader);
  // Binds the light pass's depth and geometry inputs and every material
  // shader's light inputs.
  void BindTargetInputs();
  // Undoes what BindTargetInputs bound (the unbound-only ids 130/131
  // stay as they are).
  void UnbindTargetInputs();
  // Device lost: the stage's material binding and the shader bindings of
  // the targets are undone, the borrowed targets forgotten and the owned
  // ones released.
  void ReleaseTargets();
  // After the reset: the targets at the current render size, bound again
  // as at load, and the stage's materials bound again. False when an owned
  // target cannot be made.
  bool RecreateTargets();
  // The depth pass of view `view`, drawn over the material pass's stage:
  // the device states saved, depth-writing states set (z test less-or-equal
  // without z write, alpha test greater than 100, no blending, stencil and
  // scissor off, solid Gouraud fill, clockwise culling), the write-depth
  // shaders (104 or 105 by DeferredDepthPassShader) put into the scene's
  // entries of their kinds, the depth target pushed alone (no clear); when
  // the render context attaches to the view's camera of the block being
  // drawn, the view's viewport set, the stage's depth objects drawn
  // (RenderFrameServices::drawStageDepthObjects) and the translucent
  // entries of the view's display lists 4, 2, 5, 0, 3 and 1 drawn (list 5,
  // the stage objects', with the stage objects' runs); then the
  // context detached and the target popped. The entries it filled are
  // emptied and the saved states put back whatever failed.
  void DrawDepthPass(uint32_t view);
  // Only on shaders 53, 60 and 75 of the set (three of its six dirt
  // shaders; the actors' dirt of shader mode 1 comes here, through
  // ActorServices::deferredDirtHook): "dirtRate" := `values` (4
  // floats) and the two dirt textures (tile, mask; null none). Any other
  // shader, including the set's other dirt shaders, is left as it is.
  void SetType1ShaderParams(hxgl::CShader* shader, const float values[4], const void* tileTexture,
                            const void* maskTexture);
  // The geometry pass of view `view`: opaque states, every geometry
  // shader's rim colour white, the geometry target cleared (view 0 only),
  // the depth target cleared to white, then both pushed over the current
  // depth-stencil surface with depth and stencil cleared. True when the
  // targets are pushed (the caller draws and pops them); false outside a
  // scene or when a push fails, with nothing left for the caller to pop.
  // The geometry shaders are not put into the render context here.
  bool BeginGeometryPass(uint32_t view);
  // Before the material pass: alpha test and blending off, z write off,
  // z test on, and the pre-light rectangle taken from the current
  // viewport. The material shaders are not put into the render context.
  void ResetPendingRenderStates();
  // The current viewport as a fraction of the geometry target; with
  // `halfTexel` half a texel is added to the origin. False (nothing
  // written) without a geometry target or device.
  bool GetTargetUVRect(float out[4], bool halfTexel) const;
};

// ------------------------------------------------------- 3. entry points ---

// The manager, or null.
CDeferredLightingMgr* GetDeferredLightingMgr();
// Constructs the manager on the program heap (null, nothing allocated, when
// the heap is short) and stores it in the global pointer; an existing
// manager is kept and returned.
CDeferredLightingMgr* CreateDeferredLightingMgr();
// Destroys any manager, creates a new one and sets it up; the manager or
// null.
CDeferredLightingMgr* CreateAndSetupDeferredLightingMgr();
// Release, delete, pointer null.
void DestroyDeferredLightingMgr();
// The device-loss pair over the global manager (nothing without one;
// the restore answers true then).
void ReleaseDeferredLightingTargets();
bool RecreateDeferredLightingTargets();
// GetTargetUVRect of the global manager; false without one.
bool GetDeferredTargetUVRect(float out[4], bool halfTexel);
hxgl::CDX9Texture* GetDeferredDepthTarget();
// Forwarders to the global manager: nothing, null or false without one.
bool DeferredLoadShaders();
void DeferredReleaseShaders();
void DeferredBindStageMaterials();
void DeferredUnbindStageMaterials();
void DeferredSetPatternFrame(float frame);
void DeferredSetSnowCoverParams(const void* block);
void DeferredSetOverlayParams(const float values[4], uint32_t firstWord, uint32_t secondWord);
bool DeferredBeginGeometryPass(uint32_t view);
void DeferredDrawLights(uint32_t view);
hxgl::CDX9Texture* DeferredGetGeometryTarget();
void DeferredSetRimColour(hxgl::CShader* shader, const float* colour);
void DeferredResetPendingRenderStates();
void DeferredBindLightInputs(hxgl::CShader* shader);
void DeferredDrawDepthPass(uint32_t view);
void DeferredSetType1ShaderParams(hxgl::CShader* shader, const float values[4], const void* tileTexture,
                                  const void* maskTexture);
// Shaders 106 (the ocean), 102 (grass, material pass) and 101 (grass,
// geometry pass) without a reference of the caller's; null without them.
hxgl::CShader* GetDeferredOceanShader();
hxgl::CShader* GetDeferredGrassMaterialShader();
hxgl::CShader* GetDeferredGrassGeometryShader();
// The pre-light accessories' screen rectangle := the manager's target
// rectangle with the half-texel offset (unchanged without a manager).
void UpdatePreLightTargetUVRect();
