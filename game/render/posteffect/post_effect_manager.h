#pragma once
// CPostEffectManager: the game's full-screen post-processing of the one or
// two views of a 3D scene. It owns the engine post-effect system (through
// the embedded CHXGLPfxManager), a private 200 KB work heap, the tone-map
// accessory and the tone-map parameter in force. Before a view is drawn
// SetupViewPass redirects drawing into the scene target; after the view
// RenderTechnique runs the view's active technique onto the back buffer.
//
// Sections:
//   1. CHXGLPfxManager: the system, the techniques, the targets
//   2. CPostEffectManager and its global
//   3. PostEffectMgr: set-up, release, rebuild, the per-view passes
//   4. The device-loss pair

#include <cstdint>

#include "engine/core/memory/memory_allocator.h"

namespace hxgl {
class CDX9GraphicsDevice;
class CDX9TexContext;
class CDX9Texture;
class CPostEffect;
class CPostEffectParamContainer;
class CPostEffectSystem;
class CPostEffectTextureCreator;
class CToneMapAccessory;
class CToneMapParameter;
class IMemoryAllocator;
}  // namespace hxgl

inline constexpr uint32_t kPostEffectViews = 2;
inline constexpr uint32_t kPostEffectTechniqueKinds = 3;
// Archive files: the technique files of kinds 0, 1, 2 and the texture
// container whose first texture is the light-shaft blur weights.
inline constexpr int32_t kPostEffectTechniqueFile = 1915;
inline constexpr int32_t kPostEffectTextureFile = 1918;
inline constexpr uint32_t kPostEffectWorkBlockBytes = 204832;
inline constexpr uint32_t kPostEffectWorkHeapBytes = 204800;
inline constexpr uint32_t kLuminanceTargetWidth = 4;
inline constexpr uint32_t kLuminanceTargetHeight = 3;

// ------------------------------------------------------ 1. CHXGLPfxManager ---

// The HDR values one view's techniques take (hdr_params.h: the setters,
// their clamps and the build's writing of them). Fourteen words in this
// order, each with the shader parameter it feeds.
struct PfxViewParams {
  float middleGrey = 0.18f;     // "fMiddleGray"
  float exposureMin = 0.1f;     // "vExposureRange" (x)
  float exposureMax = 4.0f;     // "vExposureRange" (y)
  float adaptedRate = 0.025f;   // "fAdaptedRate"
  float threshold = 0.85f;      // "fThreshold" at a build, "fBloomThreshold" from its setter
  float bloomWeight = 1.0f;     // "fBloomWeight"
  int32_t starLines = 4;        // "nStarLines"
  float starLength = 0.7f;      // "fStarLength"
  float attenuation = 0.95f;    // "fAttenuation"
  float inclination = 10.0f;    // "fInclination"
  float starWeight = 1.0f;      // "fStarWeight"
  float gamma = 2.2f / 2.2f;    // "fGamma": 2.2 over the gamma asked for
  float flareSlot = 0.15f;      // view 0 uses the manager's flareWeight instead
  float maxLuminance = 4.2f;    // "fMaxLum"; "fToneMapParam" = 1 / maxLuminance^2
};
static_assert(sizeof(PfxViewParams) == 14 * 4);

class CHXGLPfxManager {
 public:
  CHXGLPfxManager();
  virtual ~CHXGLPfxManager();
  CHXGLPfxManager(const CHXGLPfxManager&) = delete;
  CHXGLPfxManager& operator=(const CHXGLPfxManager&) = delete;

  // Drops every reference the manager holds and clears each pointer.
  void ReleaseAll();
  // Drops the reference on the scene target (the screen's shared render
  // target the build borrowed) and clears it and its held byte. A 3D
  // scene's unload lets go of it, so the target can be made again before
  // the next set-up takes it; until then no view draws into the post
  // effects (SetupViewPass finds no target and pushes nothing).
  void ReleaseSceneTarget();
  // ReleaseAll, then the system, the texture creator, the scene target, the
  // techniques of files 1915..1917 for both views, the texture container of
  // file 1918 and the 4 x 3 luminance target, all through `allocator`
  // (null: the engine's default one). False, with enabled cleared, when
  // the system, the creator, the screen's scene target or a technique is
// missing.
  bool Build();
  // Kind k from file 1915 + k, one technique and container per view.
  bool LoadTechniques();
  // The texture container of file 1918 (a missing file leaves none).
  bool LoadPostEffectTextures();
  bool CreateLuminanceTarget();
  // "INPUT_SCENE" of all six containers becomes the scene target.
  void BindInputScene();

  hxgl::CPostEffectSystem* system = nullptr;
  hxgl::CPostEffectTextureCreator* textureCreator = nullptr;
  hxgl::CPostEffect* techniques[kPostEffectViews][kPostEffectTechniqueKinds] = {};
  hxgl::CPostEffectParamContainer* containers[kPostEffectViews][kPostEffectTechniqueKinds] = {};
  hxgl::CDX9Texture* sceneTarget = nullptr;
  hxgl::CDX9TexContext* blurWeightTextures = nullptr;
  hxgl::CDX9Texture* luminanceTarget = nullptr;
  uint8_t sceneTargetHeld = 0;
  hxgl::IMemoryAllocator* allocator = nullptr;
  PfxViewParams viewParams[kPostEffectViews];
  float flareWeight = 0.15f;  // "fFlareWeight" of view 0's active technique
  // "fExposure" of each view's active technique, written every frame.
  float exposure[kPostEffectViews] = {1.0f, 1.0f};
  // A focus distance the camera code asks for the next drawn frame; a
  // positive value replaces the eye-to-target distance once and is then
  // put back to -1.0 (view_camera_params.h).
  float focusOverride[kPostEffectViews] = {-1.0f, -1.0f};
  // The filmic curve's white level; view 0's feeds the tone curve.
  float whiteLevel[kPostEffectViews] = {4.2f, 4.2f};
  uint32_t activeTechnique[kPostEffectViews] = {};
  uint32_t techniqueVariant[kPostEffectViews][kPostEffectTechniqueKinds] = {};
  // The post-effect path is usable: set before a build, cleared by every
  // failing set-up or build.
  uint8_t enabled = 0;
  float accessoryExposure[kPostEffectViews] = {0.01f, 0.01f};
  // SetupViewPass pushed the scene target for the view; RenderTechnique
  // pops it, and only then.
  uint8_t viewPushed[kPostEffectViews] = {};
};

// ---------------------------------------------------- 2. CPostEffectManager ---

class CPostEffectManager {
 public:
  CPostEffectManager();
  virtual ~CPostEffectManager();
  CPostEffectManager(const CPostEffectManager&) = delete;
  CPostEffectManager& operator=(const CPostEffectManager&) = delete;

  CHXGLPfxManager pfx;
  hxgl::CMemoryAllocator workHeap;  // over 204,800 bytes of workBlock
  void* workBlock = nullptr;        // program heap
  void* accessoryMemory = nullptr;             // from the work heap
  hxgl::CToneMapAccessory* toneMapAccessory = nullptr;
  hxgl::CToneMapParameter* toneMapParameter = nullptr;
  uint8_t built = 0;  // the last Setup succeeded
};

// The manager, or null.
CPostEffectManager* GetPostEffectManager();
// Allocates and constructs the manager on the program heap and stores it in
// the global (null, and nothing allocated, when the heap is short). An
// existing manager is kept and returned.
CPostEffectManager* CreatePostEffectManager();
// Releases everything, destroys the manager and clears the global.
void DestroyPostEffectManager();

// ------------------------------------------------------------ 3. PostEffectMgr ---

namespace PostEffectMgr {

// (Re)creates the work heap, the tone-map parameter and accessory, and
// builds the post-effect path; the outcome shows in enabled and built.
void Setup(CPostEffectManager* manager);
// Releases everything Setup created; enabled is left as it is.
void Release(CPostEffectManager* manager);
// CHXGLPfxManager::Build with `allocator` (null: the engine's default).
bool Rebuild(CPostEffectManager* manager, hxgl::IMemoryAllocator* allocator);
// The same with the manager's work heap.
bool RebuildInPlace(CPostEffectManager* manager);
// Before view `view` is drawn: drawing goes into the scene target (or,
// while the path is not enabled, the current target is cleared).
bool SetupViewPass(CHXGLPfxManager* pfx, uint32_t view);
// After view `view`: the active technique onto the back buffer.
bool RenderTechnique(uint32_t view, CHXGLPfxManager* pfx);
bool SetupViewPassIfEnabled(CPostEffectManager* manager, uint32_t view);
bool RenderTechniqueIfEnabled(CPostEffectManager* manager, uint32_t view);
// While the path is not enabled the tone-map parameter's white level and
// manual exposure become 1.0.
void ResetToneMapParameter(CPostEffectManager* manager);

}  // namespace PostEffectMgr

// ----------------------------------------------------- 4. device loss ---

// Before a device reset: the manager drops its system, techniques and
// targets, whatever a failed Setup left too, and the path is disabled until
// the rebuild (nothing without a manager).
void ReleasePostEffectTargets();
// After the reset: rebuilt over the engine's default allocator. False when
// the rebuild failed (the path then stays disabled and the scene is drawn
// straight to the back buffer); true when there was nothing to rebuild.
bool RecreatePostEffectTargets();
