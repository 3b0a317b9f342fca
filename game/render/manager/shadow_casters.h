#pragma once
// The stepping side of the shadow views, once per view and step: the
// shadow camera from the view's camera slot, block W's mapper and result
// handed to the cascaded shadow channel with the view's casters
// (PrepareShadowView, SetUpShadowChannelView); once the channel has fitted
// the cascades, its per-cascade caster lists sorted into the view's shadow
// coordinators (CollectShadowCasters) and those handed to block W's caster
// display lists 9 + k and 11 + k (FillShadowDisplayLists), which the
// shadow pass draws when the block is drawn.
//
// All of it runs on the stepping thread while block W is open and writes
// block W's entries only.

#include <cstdint>

namespace hxgl {
class CCamera;
}  // namespace hxgl
struct SceneDrawMgr;

// Common actors (kind 2) one cascade takes at most.
inline constexpr uint32_t kShadowCommonCasterLimit = 50;

// The colour argument a caster of shadow class `kind` is added with: the
// class itself for 0 and 1, class - 2 for 2 and 3, 0 for any other; so
// every caster the collection adds today passes 0 (no colour).
uint32_t ShadowCasterColour(int32_t kind);

// The view's shadow camera from camera slot v (its view and projection
// rebuilt), viewMatrices[v] its camera-to-world matrix, shadowsOn from the
// settings, then SetUpShadowChannelView. False (nothing handed over) without
// the render manager, an open block W or the block's channel parts.
bool PrepareShadowView(SceneDrawMgr* manager, uint32_t view);

// Block W's mapper set to two cascades at the view's cascade pair, its
// result attached to the channel with those settings, the frustum record
// built from the camera, shadowFar, the view's casters (when shadowsOn) as
// the result's candidates with their matrices, and the job handed over with
// the view's first directional light. True when the channel took the job.
bool SetUpShadowChannelView(SceneDrawMgr* manager, uint32_t view, const hxgl::CCamera& camera);

// Waits for block W's job, applies the result to block W's mapper and adds
// each cascade's casters to the view's coordinators by kind (actors and
// stage cloth to the actor coordinator, at most 50 common actors, stage
// items to the stage coordinator), then sorts them. The view's coordinators
// are emptied first, so a view without a job fills empty lists.
void CollectShadowCasters(SceneDrawMgr* manager, uint32_t view);

// For cascade k of the view: the actor shadow coordinator into list kind
// 9 + k, the stage shadow coordinator into 11 + k, of block W.
void FillShadowDisplayLists(uint32_t view, SceneDrawMgr* manager);
