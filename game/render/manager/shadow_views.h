#pragma once
// The shadow views' steps that the scene draw manager's set-up, shadow
// pass and release use: the command buffer, the shadow coordinators'
// blocks, the shadow frustum of a camera, the per-block cascade range and
// the bias of a block's shadow mapper, and the release of the shadow
// targets.
//
// Not built yet (the engine's cascaded shadow channel and the per-block
// mappers it makes do not exist): the per-view preparation on the stepping
// side (PrepareShadowView, SetUpShadowChannelView), the shadow-map target
// surfaces and their creation, attachment, clearing and detachment.

#include <cstdint>

#include "engine/scene/camera.h"

namespace hxgl {
class CShadowMapper;
}  // namespace hxgl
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
// Releases both texture sets when the first reference of either is set.
// (The shadow-map target surfaces are not built yet.)
void ReleaseShadowTargets(SceneDrawMgr* manager);
// Releases the five references of one set, fifth to first.
void ReleaseShadowTextureSet(SceneDrawMgr* manager, uint32_t set);

// From the camera's near n, far f, field of view and aspect: c = f x
// tan(fov / 2), d = aspect x c; corners (-d - 1, -c - 1, -f, 1) and (d + 1,
// c + 1, -n, 1); the three words 0; the matrix viewMatrices[view].
void BuildShadowFrustum(ShadowFrustum* record, const hxgl::S_CAMERA& camera, SceneDrawMgr* manager,
                        uint32_t view);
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
// The mapper's "sbias" from a depth scale and bias: (scale x 0.5, bias,
// and its third and fourth values kept); marked changed only when it
// changed.
void UploadShadowBias(hxgl::CShadowMapper* mapper, float scale, float bias);
