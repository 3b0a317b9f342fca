#include "game/app/stage_view_draws.h"

#include "engine/scene/camera.h"
#include "game/stage/draw/stage_view_passes.h"
#include "game/stage/stage_draw_environment.h"
#include "game/stage/stage_object_submit.h"
#include "game/stage/stage_root.h"

namespace {

class CStageViewDraws final : public IStageViewDraws {
 public:
  void Update(float dt) override { StageRoot::Update(dt); }
  void UpdateObjects() override { StageRoot::UpdateObjects(); }
  void ResetObjects() override { StageRoot::ResetObjects(); }
  void ReleaseObjects() override {}
  // The drawn block's environment reaches the lighting, the sky, the water
  // and the post effects before any pass of the view draws with it; the
  // view record's culling and preparation wait. The sky is drawn with the
  // sky objects, after the geometry (game/stage/draw/stage_view_passes.h
  // says why).
  void PrepareView(int32_t view, uint32_t) override { ApplyDrawStageEnvironment(view); }
  void DrawSkyAndBackground(int32_t) override {}
  // The deferred lighting's geometry pass: the terrain and the objects.
  void DrawShadowCasters(int32_t view) override { DrawStageViewGeometry(view); }
  void DrawStandAloneModels(int32_t) override {}
  void DrawOpaque(int32_t view) override { DrawStageViewOpaque(view); }
  void DrawDepthOffset(int32_t) override {}
  void DrawWaterAndTransparent(int32_t view) override { DrawStageViewWaterAndFog(view); }
  void DrawDecals(int32_t) override {}
  void DrawObjectList(int32_t view) override { DrawStageViewObjects(view); }
  void DrawSkyObjects(int32_t view) override { DrawStageViewSky(view); }
  void DrawAlphaObjects(int32_t) override {}
  void DrawAdditional(int32_t) override {}
  void SetUpPass(int32_t pass) override { SetUpStageResidencePass(pass); }
  void Destroy() override { StageRoot::Destroy(); }
  void AddModelsToScene() override { StageRoot::AddModelsToScene(); }
  void SetCullingCamera(const hxgl::CCamera* camera) override {
    SetStageCullingCamera(camera != nullptr ? &camera->params : nullptr);
  }
  // Pass 0 registers view 0, pass 1 view 1; the view record picks nothing
  // the stage's lists keep apart.
  void RegisterVisibleObjects(int32_t pass, const SceneViewRecord*) override { RegisterStageViewObjects(pass); }
  void ResetDisplayModels() override {}
  void ReapplyShownObject() override {}
  void ResetCameraRecord() override {}
  void RefreshSharedTextures() override {}
};

}  // namespace

IStageViewDraws* GetStageViewDraws() {
  static CStageViewDraws draws;
  return &draws;
}
