/*
 * Raises the camera by a fixed amount per Apply for a limited time while aiming it at an actor's
 * anchor point, which Update refreshes.
 */
#include "game/render/view/view_module_abyss.h"

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_helpers.h"
#include "game/render/view/view_services.h"

void CViewModuleAbyss::Enter(uint8_t) {
  ticksLeft = 60.0f;
  risePerFrame = 10.0f;
}

void CViewModuleAbyss::Update() { anchor = GetViewServices().actorAnchorPoint(slot); }

void CViewModuleAbyss::Apply() {
  if (ticksLeft < 0.0f || camera == nullptr) return;
  // The check comes before the subtraction: with a FrameStep of 1, 60 ticks allow 61 moves, the
  // last one at exactly 0.
  ticksLeft -= FrameStep();
  hxgl::S_VECTOR4 eye = camera->params.eye;
  eye.y += risePerFrame;
  hxgl::S_VECTOR4 target = anchor;
  // Never straight down: the angles would lose the yaw.
  if (HorizontalDistance(&eye, &target) <= hxgl::kSmallLength) target.z += 1.0f;
  SetCameraPose(this, eye, target);
}

void CViewModuleAbyss::Commit() {
  if (camera != nullptr) camera->UpdateMatrices(1);
}
