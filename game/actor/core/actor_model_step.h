#pragma once
// The model phase's step of one actor: which of the two camera views show
// it this frame (its culling bits), the "hidden until culled" state with
// its 180-tick limit, and the per-view culling test the effect modules
// share.

#include <cstdint>

#include "engine/core/math/vector4.h"

class CActModulePositionBase;
class CActModuleModelBase;
class CActModuleStatusBase;

// Hidden-until-culled (high flag word) and its end request.
inline constexpr uint32_t kStatusHighHiddenUntilCulled = 0x800;
inline constexpr uint32_t kStatusHighEndHidden = 0x1000;
inline constexpr float kHiddenUntilCulledTicks = 180.0f;
// A model nearer than this to view i's camera is never culled there.
inline constexpr float kAlwaysShownDistance = 1000.0f;

// Culled in view 0 (0x10) and view 1 (0x20) as given, and 0x8 (done this
// frame) set.
void SetActorCulling(CActModuleStatusBase* status, bool culled0, bool culled1);
// True when the sphere cannot be seen in view 0 or 1: the view is off, or
// (unless the actor flag word shows every actor) it lies outside the view's
// frustum, among the stage objects that hide it, or behind an occluder.
bool IsActorCulledForView(int32_t view, const hxgl::S_VECTOR4* centre, float radius);
// Sets the actor's culling bits for this frame (once: 0x8 ends it).
void ActorModelStep(CActModulePositionBase* position, CActModuleModelBase* model, CActModuleStatusBase* status);
