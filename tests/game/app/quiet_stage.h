/*
 * Each operation has an empty body and reads none of its arguments, so a scene can drive the whole
 * stage with null cameras, null view records or view numbers of any value without touching a
 * device or any state.
 */
#pragma once
// A stage of the scene's render systems that does nothing: a test's
// recorder derives from it and overrides only the operations it traces.

#include <cstdint>

#include "game/app/scene_render_systems.h"

// The override on each method turns a signature change in the interface into a compile error here,
// while a pure virtual added there leaves this class abstract until it gets an empty body too.
class QuietStage : public IStageViewDraws {
 public:
  void Update(float) override {}
  void UpdateObjects() override {}
  void ResetObjects() override {}
  void ReleaseObjects() override {}
  void PrepareView(int32_t, uint32_t) override {}
  void DrawSkyAndBackground(int32_t) override {}
  void DrawShadowCasters(int32_t) override {}
  void DrawStandAloneModels(int32_t) override {}
  void DrawOpaque(int32_t) override {}
  void DrawDepthOffset(int32_t) override {}
  void DrawWaterAndTransparent(int32_t) override {}
  void DrawDecals(int32_t) override {}
  void DrawObjectList(int32_t) override {}
  void DrawSkyObjects(int32_t) override {}
  void DrawAlphaObjects(int32_t) override {}
  void DrawAdditional(int32_t) override {}
  void SetUpPass(int32_t) override {}
  void Destroy() override {}
  void AddModelsToScene() override {}
  void SetCullingCamera(const hxgl::CCamera*) override {}
  void RegisterVisibleObjects(int32_t, const SceneViewRecord*) override {}
  void ResetDisplayModels() override {}
  void ReapplyShownObject() override {}
  void ResetCameraRecord() override {}
  void RefreshSharedTextures() override {}
};
