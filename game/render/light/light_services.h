#pragma once
// LightServices: what the light manager asks of the layers above it (the
// camera slots, the active stage set, the render manager). The shell
// installs the set at start-up and removes it at shutdown; tests install
// fakes through ScopedServices. Every member starts as the answer the
// manager meets while its owner does not exist.

#include <cstdint>

#include "engine/core/math/matrix44.h"

namespace hxgl {
class CSceneContext;
}  // namespace hxgl

struct LightServices {
  // Whether the second camera slot's view is active (split screen).
  // Production: IsSplitViewActive of the camera slots. Default: no.
  bool (*splitViewActive)() = [] { return false; };
  // The eye position of camera slot `view`. Production: the slot's camera.
  // Default: false (the manager measures from the origin).
  bool (*viewEye)(uint32_t view, float out[3]) = [](uint32_t, float*) { return false; };
  // The camera matrix of slot `view` (world to view). Production: the
  // slot's camera. Default: false (nothing to extend along).
  bool (*viewCameraMatrix)(uint32_t view, hxgl::S_MATRIX44* out) = [](uint32_t, hxgl::S_MATRIX44*) {
    return false;
  };
  // The active stage set's tests of a light's sphere: inside the view's
  // frustum, stage objects around the point, the stage's occlusion test.
  // Production: the stage (IsSphereInFrustum on the stage set's view,
  // FindStageObjectsAround, StageOcclusionTest). Defaults: no stage, so
  // every light is inside and nothing occludes it.
  bool (*sphereInStageFrustum)(uint32_t view, const float position[3], float radius) =
      [](uint32_t, const float*, float) { return true; };
  bool (*stageObjectsAround)(uint32_t view, const float position[3]) = [](uint32_t, const float*) {
    return false;
  };
  bool (*stageOcclusionTest)(const float position[3], uint32_t view, float radius) =
      [](const float*, uint32_t, float) { return false; };
  // The view's light handed to the deferred lighting through the stage;
  // asked by the drawing thread's passes. Production: the stage's light of
  // the drawn block (SubmitDrawnViewLightToDeferred). Default: nothing to
  // hand over.
  void (*submitViewLightToDeferred)(uint32_t view, float factor) = [](uint32_t, float) {};
  // The current stage settings' per-player state word of the view.
  // Default: 0.
  int32_t (*stageViewState)(uint32_t view) = [](uint32_t) { return 0; };
  // The engine renderer's light record (the render manager's scene
  // context). Production: the render manager. Default: none, so
  // ApplyLightSetToRenderer changes nothing.
  hxgl::CSceneContext* (*rendererLightContext)() = [] { return static_cast<hxgl::CSceneContext*>(nullptr); };
};

// The set in place: the installed one, else the defaults.
const LightServices& GetLightServices();
// Null puts the defaults back. The set must outlive its installation.
void InstallLightServices(const LightServices* services);
