#pragma once
// The shadow views' steps that the scene draw manager's set-up, shadow
// pass and release use: the command buffer, the shadow coordinators'
// blocks, the shadow frustum of a camera, the per-block cascade range and
// the bias of a block's shadow mapper; and the shadow-map targets (one set
// in the process: per cascade a 32-bit float map the casters' depth is
// written into and a depth-stencil surface beside it, 1,024 square for
// cascade 0 and 512 for cascade 1), attached to the three frame blocks'
// mappers, cleared after a device reset and released. The stepping side's
// per-view preparation is in shadow_casters.h.

#include <cstdint>

#include "engine/scene/camera.h"
#include "game/render/frame/shadow_channel.h"

namespace hxgl {
class CDX9Surface;
class CDX9Texture;
class CShadowMapper;
}  // namespace hxgl
class RenderQueue;
struct SceneDrawMgr;
struct ShadowFrustum;

inline constexpr uint32_t kShadowCommandCapacityWords = 98313;
// Scene coordinator sizes of the shadow coordinators.
inline constexpr uint32_t kShadowCoordinatorEntries = 1024;
inline constexpr uint32_t kShadowCoordinatorBuckets = 1;
inline constexpr uint32_t kShadowCoordinatorRecords = 512;

// The command buffer from the manager's allocator (tag 41): a leading
// word 0, the base at the second word, used 1, the capacity the words
// after the base. All three 0 when it cannot be had.
void CreateShadowCommandBuffer(SceneDrawMgr* manager);
// Each view's and cascade's coordinators get their blocks from the
// manager's allocator (actor ones by InitDefault, stage ones by Init).
void InitShadowCoordinators(SceneDrawMgr* manager);
// Each coordinator that has a block frees it through its allocator.
void ReleaseShadowCoordinatorBlocks(SceneDrawMgr* manager);
// DetachShadowTargets; unless the targets are kept: both texture sets
// when the first reference of either is set, and the targets themselves.
void ReleaseShadowTargets(SceneDrawMgr* manager);
// Releases the five references of one set, fifth to first.
void ReleaseShadowTextureSet(SceneDrawMgr* manager, uint32_t set);

// From the camera's near n, far f, field of view and aspect: c = f x
// tan(fov / 2), d = aspect x c; corners (-d - 1, -c - 1, -f, 1) and (d + 1,
// c + 1, -n, 1); the three words 0; the matrix viewMatrices[view].
void BuildShadowFrustum(ShadowFrustum* record, const hxgl::S_CAMERA& camera, SceneDrawMgr* manager,
                        uint32_t view);
// Block W (into `block`) while the stepping thread holds it open; false
// between steps, when W may be the block the drawer reads, or without a
// queue.
bool OpenShadowWriteBlock(RenderQueue* queue, uint32_t* block);
// Block W's range of the view: near b (2,000 unless b > 0), far max(c,
// near) (6,000 unless c > 0); shadowFar the far value. Only while block W
// is open: between steps W may be the block being drawn, and nothing is
// written.
void SetShadowRange(uint32_t view, SceneDrawMgr* manager, float nearValue, float fogEnd);
// View 0's depth scale and bias (kept across frames, read by each pass);
// block W's mapper takes them while W is open and has one.
void SetShadowBias(SceneDrawMgr* manager, float scale, float bias);
// The view's depth bias; block W's mapper (while W is open and has one)
// takes the view's depth scale with it.
void SetShadowDepthBias(SceneDrawMgr* manager, uint32_t view, float bias);
// The mapper's "sbias" upload is the frame side's UploadShadowBias
// (shadow_channel.h), shared with the mappers' creation.

// ------------------------------------------------------ shadow-map targets

// One target pair per cascade of the frame blocks' mappers.
inline constexpr uint32_t kShadowTargetCascades = kBlockShadowCascades;
inline constexpr uint32_t kShadowTargetSides[kShadowTargetCascades] = {1024, 512};
// Engine formats: the maps (32-bit float) and the depth-stencil surfaces.
inline constexpr uint32_t kShadowMapFormat = 2;
inline constexpr uint32_t kShadowDepthFormat = 5;

// The process's targets; the kept byte holds them across creations and
// releases (nothing here sets it).
struct ShadowTargets {
  hxgl::CDX9Texture* maps[kShadowTargetCascades] = {};
  hxgl::CDX9Texture* depths[kShadowTargetCascades] = {};
  uint8_t kept = 0;

  // Cascade c's depth-stencil surface, or null.
  hxgl::CDX9Surface* DepthSurface(uint32_t c) const;
};
ShadowTargets& GetShadowTargets();

// Under the device lock: the maps, then the depth surfaces, cascade by
// cascade; targets still held go first. False at the first that cannot be
// made (those made before it stay), or without a device.
bool CreateShadowTargets();
// Every frame block's mapper draws into the maps (cascade c into map c)
// with the given depth surfaces; its tiles are laid out anew and its
// target state starts over. Null maps detach.
void AttachShadowTargets(RenderQueue* queue, hxgl::CDX9Surface* const depthSurfaces[kShadowTargetCascades]);
// The mappers with no targets.
void DetachShadowTargets(RenderQueue* queue);
// CreateShadowTargets unless the targets are kept, then AttachShadowTargets
// on the process's queue with the depth surfaces.
void RestoreShadowTargets();
// After a device reset, and before the portrait pass draws, while the
// device works: each depth surface cleared (depth 1.0, stencil 0) through a
// push of it and a pop.
void ClearShadowTargets();
// The process's targets dropped (each destroyed at its last reference).
void DropShadowTargets();
// Sets view v's viewport of block R (its request) on the device; false when
// the block asks for none or there is no queue or device.
bool ApplyBlockViewport(uint32_t view);
