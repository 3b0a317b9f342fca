/*
 * Decides whether each of two views culls an actor and stores the answers in its status flags.
 * ActorModelStep settles some kinds and players from event, mode or status state alone. For the
 * rest it builds a bounding sphere and takes the views in turn, with IsActorCulledForView as the
 * last and fullest test, after which the hidden-until-culled state can override the answer. Both
 * turns share model->hideTimer, so what view 0 does to it carries over into view 1.
 */
#include "game/actor/core/actor_model_step.h"

#include <algorithm>

#include "engine/core/frame_timer.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

constexpr uint32_t kStatusFrameDone = 0x8;
constexpr uint32_t kStatusCulled[2] = {0x10, 0x20};
constexpr uint32_t kStatusNearCamera[2] = {0x20000000, 0x40000000};
constexpr float kViewLockRange = 150.0f;
constexpr int32_t kMotionViewHoldTarget = 3;

bool InRange(int32_t value, int32_t first, int32_t last) { return value >= first && value <= last; }

bool OutsideFrustum(const hxgl::S_VECTOR4 planes[6], const hxgl::S_VECTOR4* centre, float radius) {
  for (int32_t i = 0; i < 6; ++i) {
    const hxgl::S_VECTOR4& p = planes[i];
    // The planes face outward, so a positive distance lies outside. With a radius of 10, a
    // distance of 10 still counts as inside and 10.5 as outside; being beyond one plane is enough.
    if (p.x * centre->x + p.y * centre->y + p.z * centre->z + p.w > radius) return true;
  }
  return false;
}

// The bounding sphere of an actor by its kind.
void ActorSphere(CActModulePositionBase* position, CActModuleStatusBase* status, hxgl::S_VECTOR4* centre,
                 float* radius) {
  *centre = position->Position;
  const int32_t kind = status->kind;
  if (InRange(kind, 0, 90)) {
    const float half = status->GetBodyHeight() * 0.5f;
    // The centre moves from the actor's position up to mid-body: a height of 180 raises it by 90
    // and gives a radius of 90, while kinds 43-44 take twice the larger of height and body radius.
    centre->y += half;
    *radius = InRange(kind, 43, 44) ? 2.0f * std::max(status->GetBodyHeight(), status->GetBodyRadius()) : half;
  } else if (InRange(kind, 122, 126) || InRange(kind, 91, 93)) {
    *radius = status->GetBodyRadius();
  } else {
    // Kinds 107-121 measure by their linked object once the status modules
    // keep that link; until then they take the common radius.
    *radius = 10.0f;
  }
}

}  // namespace

void SetActorCulling(CActModuleStatusBase* status, bool culled0, bool culled1) {
  // Clearing the unwanted bits and setting the wanted ones replaces both old answers: culled in
  // view 0 only clears 0x20 and sets 0x18.
  status->ClearFlags((culled0 ? 0u : kStatusCulled[0]) | (culled1 ? 0u : kStatusCulled[1]), 0);
  status->SetFlags(kStatusFrameDone | (culled0 ? kStatusCulled[0] : 0u) | (culled1 ? kStatusCulled[1] : 0u), 0);
}

bool IsActorCulledForView(int32_t view, const hxgl::S_VECTOR4* centre, float radius) {
  const ActorSystemGlobals& globals = GetActorSystemGlobals();
  if (view < 0 || view > 1 || globals.viewActive[view] == 0) return true;
  const uint32_t flags = globals.frameFlags.load();
  // These flag tests come before the geometry, so an actor they show skips the frustum, stage and
  // occlusion calls.
  if ((flags & 0xC) != 0) return false;
  if ((flags & 0x2) != 0 && TestGameModeFlags(0x60, 0)) return false;
  const ActorServices& services = GetActorServices();
  hxgl::S_VECTOR4 planes[6];
  if (services.viewFrustumPlanes(view, planes) && OutsideFrustum(planes, centre, radius)) return true;
  if (services.findStageObjectsAround(centre, view)) return true;
  return services.stageOcclusionTest(centre, view, radius);
}

void ActorModelStep(CActModulePositionBase* position, CActModuleModelBase* model, CActModuleStatusBase* status) {
  // Handled before the done test, so an end request still takes effect when the actor was already
  // stepped this frame.
  if ((status->SecondFlags() & kStatusHighEndHidden) != 0) {
    status->ClearFlags(0, kStatusHighHiddenUntilCulled | kStatusHighEndHidden);
  }
  if ((status->FirstFlags() & kStatusFrameDone) != 0) return;

  const ActorServices& services = GetActorServices();
  const int32_t kind = status->kind;
  if (InRange(kind, 49, 66) || kind == 120 || kind == 121) {
    const bool hidden = services.eventHidesActor(status->index);
    SetActorCulling(status, hidden, hidden);
    return;
  }
  if ((status->FirstFlags() & kStatusPlayerMask) != 0) {
    const bool hidden = TestGameModeFlags(0x180000, 0);
    SetActorCulling(status, hidden, hidden);
    return;
  }
  if ((InRange(kind, 43, 44) && (status->FirstFlags() & kStatusRebuildCollision) != 0) || InRange(kind, 127, 130)) {
    SetActorCulling(status, false, false);
    return;
  }

  hxgl::S_VECTOR4 centre;
  float radius = 0.0f;
  ActorSphere(position, status, &centre, &radius);
  const float ticks = static_cast<float>(GetCurrentTicksPerFrame());
  bool culled[2] = {false, false};
  for (int32_t view = 0; view < 2; ++view) {
    const bool hasView = services.hasViewModule(view);
    // The order matters: a locked view culls even a model nearer than kAlwaysShownDistance, and
    // the full test runs only when neither shortcut applies.
    if (hasView && services.viewInputLocked(view, &centre, radius, kViewLockRange)) {
      culled[view] = true;
    } else if (model->GetViewDistance(view) < kAlwaysShownDistance) {
      culled[view] = false;
    } else {
      culled[view] = IsActorCulledForView(view, &centre, radius);
      // View 0 culling the actor by itself ends its hidden-until-culled state.
      if (view == 0 && culled[view] && (status->SecondFlags() & kStatusHighHiddenUntilCulled) != 0) {
        status->ClearFlags(0, kStatusHighHiddenUntilCulled);
        model->hideTimer[0] = 0.0f;
        model->hideTimer[1] = 0.0f;
      }
    }
    const bool motionView = hasView && services.isMotionView(view);
    if (hasView && services.viewNearTarget(view, &centre, radius, status->index)) {
      status->SetFlags(kStatusNearCamera[view], 0);
      if (motionView) services.viewTargetId(view);
    }
    // Counted down before the override below, so on expiry this view keeps its own answer. Running
    // out in view 1's turn comes too late for view 0, whose culled value is already stored.
    if (!(motionView && services.viewTargetId(view) == kMotionViewHoldTarget) && model->hideTimer[0] > 0.0f) {
      model->hideTimer[0] -= ticks;
      if (model->hideTimer[0] <= 0.0f) {
        model->hideTimer[0] = 0.0f;
        model->hideTimer[1] = 0.0f;
        status->ClearFlags(0, kStatusHighHiddenUntilCulled);
      }
    }
    if ((status->SecondFlags() & kStatusHighHiddenUntilCulled) != 0) {
      culled[view] = true;
      // A timer at zero while the state is set means the countdown has not started, so it begins
      // at 180 here; later turns find it running and leave it.
      if (model->hideTimer[0] <= 0.0f) {
        model->hideTimer[0] = kHiddenUntilCulledTicks;
        model->hideTimer[1] = kHiddenUntilCulledTicks;
      }
    }
  }
  SetActorCulling(status, culled[0], culled[1]);
}
