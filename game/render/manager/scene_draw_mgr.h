#pragma once
// SceneDrawMgr: the shadow side of scene drawing, one process-wide object:
// a shadow camera, eight shadow scene coordinators (actor cloth casters and
// stage casters, two cascades per view), per-view shadow parameters and
// cascade distances, its own work area with a binned allocator, and the
// three shadow-map shaders of the render shader library (archive file 46).
// Its shadow pass draws the shadow-caster display lists of the frame block
// being drawn into that block's shadow mapper.
//
// The render system's set-up makes it and its draw resources and loads
// the shaders; its release takes them back (ReleaseShadowMapShaders,
// SceneDrawMgr::Release, SceneCoordinators::Destroy, the block). Set-up and
// release run on the main thread while nothing is drawn; the shadow pass
// runs on the drawing thread and reads only block R's data and its own
// per-view values; the per-block cascade distances let the stepping thread
// write block W's while block R is drawn.
//
// Every entry point tolerates the null object.

#include <atomic>
#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene.h"
#include "game/render/frame/display_list.h"

namespace hxgl {
class CDX9Texture;
class CMemoryAllocator;
class CShader;
class CShadowMapper;
struct S_TREE_PARAMS;
}  // namespace hxgl

inline constexpr uint32_t kShadowViews = 2;
inline constexpr uint32_t kShadowCascades = 2;
inline constexpr uint32_t kShadowFrameBlocks = 3;
inline constexpr uint32_t kShadowShaderCount = 3;
inline constexpr uint32_t kShadowTextureSetSize = 5;
inline constexpr uint32_t kShadowScratchBytes = 4096;
// The work area: the usable bytes of the allocator and room to align its
// first block. It holds the command buffer and the eight coordinators'
// blocks; with 64-bit entry and record pointers those take 852 KiB, more
// than a 0xc0000-byte area, so the area is 1 MiB.
inline constexpr uint32_t kShadowWorkUsableBytes = 0x100000;
inline constexpr uint32_t kShadowWorkAreaBytes = kShadowWorkUsableBytes + 0x20;
// The shadow command buffer: one leading word, then the buffer.
inline constexpr uint32_t kShadowCommandBytes = 393256;
inline constexpr float kDefaultCascadeNear = 2000.0f;
inline constexpr float kDefaultCascadeFar = 6000.0f;
// Shader indices of the three shadow-map shaders ("SHADOW", "SDCTH",
// "SMTRCP"); the last is the tree caster.
inline constexpr int32_t kShadowShaderIndices[kShadowShaderCount] = {99, 101, 103};
inline constexpr int32_t kTreeShadowShaderIndex = 103;
// The render shader library.
inline constexpr int32_t kRenderShaderFile = 46;
// Display-list slots of the shadow casters: actor cloth casters of cascade
// c at 9 + c, stage casters at 11 + c.
inline constexpr uint32_t kActorShadowListSlot = 9;
inline constexpr uint32_t kStageShadowListSlot = 11;
// The main object's flag bit that keeps the caster lists from being drawn.
inline constexpr uint32_t kSystemFlagNoShadowCasters = 0x40;

// One shadow-map shader: the shader (a reference held), its slot in the
// shader slot table and its shader index; empty: null, -1, -1.
struct ShadowShaderEntry {
  hxgl::CShader* shader = nullptr;
  int32_t slot = -1;
  int32_t index = -1;
};

struct ShadowShaderRecord {
  int32_t count = kShadowShaderCount;
  ShadowShaderEntry entries[kShadowShaderCount];
};

// The shadow coordinators: scene coordinators that start closed with the
// shadow kinds' cull bytes (translucent cull kept 0, opaque cull 1).
// DrawSets draws the coordinator's own sorted windows into a shadow map
// with alpha test and blending off: the opaque window culled clockwise
// while cullOpaque is set (else not at all), the translucent window
// culled clockwise unless keepCull keeps the mode the opaque window left;
// an empty window sets no state. The actor casters draw with the cloth
// kind's per-entry draw, the stage casters with the stage object kind's.
// The shadow pass itself draws block R's copies (display lists 9 + k and
// 11 + k); DrawSets is for a coordinator nothing refills while it draws.
class CActShadowSceneCoordinator : public CSceneCoordinatorTemplate, public hxgl::ISceneCoordinator {
 public:
  CActShadowSceneCoordinator();
  ~CActShadowSceneCoordinator() override = default;
  void DrawSets(hxgl::CScene* scene, hxgl::CDX9GraphicsDevice* device) override;
};
class CStgShadowSceneCoordinator : public CSceneCoordinatorTemplate, public hxgl::ISceneCoordinator {
 public:
  CStgShadowSceneCoordinator();
  ~CStgShadowSceneCoordinator() override = default;
  void DrawSets(hxgl::CScene* scene, hxgl::CDX9GraphicsDevice* device) override;
};

// The shadow frustum of a view in its camera's space: the two corners, the
// view's camera-to-world matrix and three words the channel fills.
struct ShadowFrustum {
  hxgl::S_VECTOR4 minimum{};
  hxgl::S_VECTOR4 maximum{};
  const hxgl::S_MATRIX44* matrix = nullptr;
  uint32_t words[3] = {};
};

struct SceneDrawMgr {
  // The camera, the coordinators, the per-view cascade pairs (2,000,
  // 6,000) and shadowFar 2,000.
  SceneDrawMgr();

  hxgl::CMemoryAllocator* allocator = nullptr;
  void* workArea = nullptr;
  ShadowShaderRecord* shadowShaders = nullptr;
  // The base (the block's second word), the used words and the capacity.
  uint32_t* commandBase = nullptr;
  uint32_t commandUsed = 0;
  uint32_t commandCapacity = 0;
  // Two sets of five texture references, each released fifth to first.
  hxgl::CDX9Texture* textureSets[2][kShadowTextureSetSize] = {};
  hxgl::CCamera shadowCamera;
  float shadowFar = kDefaultCascadeNear;
  hxgl::S_MATRIX44 cascadeMatrices[kShadowCascades]{};
  hxgl::S_MATRIX44 viewMatrices[kShadowViews]{};
  ShadowFrustum shadowFrustum;
  uint32_t drawCount = 0;
  CActShadowSceneCoordinator actorShadowCoordinators[kShadowViews * kShadowCascades];
  CStgShadowSceneCoordinator stageShadowCoordinators[kShadowViews * kShadowCascades];
  float viewCascade[kShadowViews][2];
  // Settings that hold across frames: the stepping thread sets them, the
  // drawer reads them at each pass.
  std::atomic<float> depthScale[kShadowViews] = {};
  std::atomic<float> depthBias[kShadowViews] = {};
  float shadowParam[kShadowViews] = {};
  int32_t shadowKind[kShadowViews] = {};
  float cascadeNear[kShadowViews][kShadowFrameBlocks] = {};
  float cascadeFar[kShadowViews][kShadowFrameBlocks] = {};
  uint8_t scratch[kShadowScratchBytes] = {};
  uint8_t shadowsOn = 0;
  uint8_t ownsStateManager = 0;
};

// ------------------------------------------------------------ the object

// The process-wide object, or null.
SceneDrawMgr* GetSceneDrawMgr();
// Makes it on the program heap (16-aligned) unless one exists; null, with
// no object, when the heap has no room.
SceneDrawMgr* CreateSceneDrawMgr();
// The release order of the render system: ReleaseShadowMapShaders,
// SceneDrawMgr::Release, SceneCoordinators::Destroy, the block back to the
// program heap, the pointer null.
void DestroySceneDrawMgr();

namespace SceneDrawMgrOps {

// The work area and its allocator, the shader state manager (made when
// none exists) with the cascade distances 2,000 and 6,000, the shadow view
// count, the command buffer and the coordinators, shadowFar and the
// frustum from camera slot 0, the per-view defaults, the shader record. A
// part that cannot be had stays null and the rest goes on.
void CreateDrawResources(SceneDrawMgr* manager);
// Shadow targets and texture sets, the shader record, the coordinators'
// blocks, the command buffer, the owned state manager, the scene's shadow
// mapper, the allocator object and the work area.
void Release(SceneDrawMgr* manager);

}  // namespace SceneDrawMgrOps

namespace SceneCoordinators {
// The eight coordinators' blocks (stage ones first, last to first), then
// both texture sets.
void Destroy(SceneDrawMgr* manager);
}  // namespace SceneCoordinators

// ---------------------------------------------------- shadow-map shaders

// Reads archive file 46 and loads its three shaders (see
// LoadRenderShaderFrom). Nothing when the file is missing.
void LoadRenderShaderFile(SceneDrawMgr* manager);
// The same from the file's bytes: sub-files 0, 1, 2 are the shader
// libraries of indices 99, 101 and 103 (the last read as the tree caster),
// each made for block W's shadow mapper, put into the shader slot table
// and kept in its entry; slot and entry each hold a reference. An entry
// that already has a shader is not loaded again: it only takes a slot back
// when a cleared table lost it. False when the file's table is
// unusable (nothing loaded).
bool LoadRenderShaderFrom(SceneDrawMgr* manager, const uint8_t* file, uint32_t size);
// The offset and size of sub-file k of the render shader library; false
// when the file is too short for its table or the sub-file lies outside it.
bool ReadRenderShaderSubFile(const uint8_t* file, uint32_t size, uint32_t k, uint32_t* offset, uint32_t* bytes);

// One entry of the load: nothing (false) when it has a shader; else its
// index, the shader read (tree reader for index 103), stored and added to
// the shader slot table; true. A shader that cannot be made leaves the
// entry empty with its index set; false.
bool LoadShadowMapShaderEntry(ShadowShaderEntry* entry, int32_t index, const uint8_t* blob, uint32_t size);
// With a shader: the scene's current shader ended, the slot emptied (its
// scene entry with it), the entry's reference dropped, slot and index -1.
// Without one: only the index becomes -1.
void ReleaseShaderEntry(ShadowShaderEntry* entry);
// The slot's shader back into the scene's entry for its index.
void BindShaderEntry(const ShadowShaderEntry* entry);
void ReleaseShadowMapShaders(SceneDrawMgr* manager);
void BindShadowMapShaders(SceneDrawMgr* manager);

// shadowsOn = 1 when the graphics settings' shadow switch is 0.
void SetShadowsOnFromSettings(SceneDrawMgr* manager);
// The tree caster's nine parameters, each only when it changed.
void UpdateTreeShadowParams(const hxgl::S_TREE_PARAMS& params, SceneDrawMgr* manager);

// ------------------------------------------------------------ shadow pass

namespace SceneDrawMgrOps {
// Draws block R's shadow casters of `view` into the block's shadow mapper,
// cascade by cascade; true when a cascade was begun. Block R's cascade
// distances of the view are back at 2,000 and 6,000 afterwards, and the
// device's render states as they were.
bool DrawShadowPass(SceneDrawMgr* manager, uint32_t view);
}  // namespace SceneDrawMgrOps

// The shadow pass's device states, then cascade c begun in the render
// manager's scene; on success the cascade's shadow matrix is kept and the
// colour writes of target 0 are on. False (nothing bound) when the scene
// refuses.
bool BeginShadowCascade(uint32_t cascade, SceneDrawMgr* manager, hxgl::CShadowMapper* mapper);
// Ends the cascade bound in the render manager's scene.
void ReleaseSceneCascade();
