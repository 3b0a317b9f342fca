// The scene's picture passes: their order over a recording of every
// system they call, the systems and screen flags that skip passes, the
// states each pass leaves on the device, the viewports of the queue's
// items, the residence's own hand-over and the overlay states.

#include "game/app/scene_render_passes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/scene/camera.h"
#include "game/actor/core/actor_manager.h"
#include "game/app/edit_picture_requests.h"
#include "game/app/device_lost_resolver.h"
#include "game/app/mode_services.h"
#include "game/app/scene_menu_model.h"
#include "game/app/scene_render_systems.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/render_queue.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/view/view_module_gallery.h"
#include "game/render/view/view_module_slots.h"
#include "game/render/posteffect/post_effect_manager.h"
#include "game/stage/stage_lighting.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "game/ui/screen_render_textures.h"
#include "tests/game/app/frame_world.h"
#include "tests/support/scoped_services.h"

namespace {

// Every system the passes call, as one recorder. Each call is written to
// the trace as its name, with " *" when the device states it finds are
// the ones the test started from; then the call disturbs the states as a
// real draw would (culling, depth write, scissor).
class PassRecorder final : public ISceneDrawMgr,
                           public IStageViewDraws,
                           public IDeferredLighting,
                           public IPostEffects,
                           public IEffectRootDraws,
                           public IScenePicturePasses,
                           public IBattleOverlays,
                           public IActorViewDraws {
 public:
  explicit PassRecorder(hxgl::CDX9GraphicsDevice* device) : device_(device) {}

  void Start() { device_->GetRenderStateSet(&initial_); }
  std::string Trace() const {
    std::string all;
    for (const std::string& t : trace_) all += t + "\n";
    return all;
  }
  void Clear() { trace_.clear(); }

  // ISceneDrawMgr
  void PrepareViewShadows(int32_t view, uint32_t block) override {
    Note("shadowPrepare", view, block);
    const hxgl::S_DX9_GD_RECT32 r = device_->GetDefaultTargets()->Color(0)->viewport;
    float minDepth = 0.0f, maxDepth = 0.0f;
    device_->GetViewportDepthRange(&minDepth, &maxDepth);
    viewports.push_back(std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
                        std::to_string(r.height) + " " + std::to_string(maxDepth));
  }
  void RenderShadowCasters(int32_t view) override { Note("shadowCasters", view); }
  void ApplyLightSetToRenderer(int32_t view, uint32_t block) override { Note("lightSet", view, block); }
  void UpdateCameraViewMatrices(uint32_t block) override { Note("cameraMatrices", -1, block); }
  void ApplyCameraViewport(uint32_t) override { Note("cameraViewport"); }
  void DrawFinalPass(int32_t view) override {
    Note("finalDraw", view);
    finalStackDepth = device_->GetTargetStackUsed();
  }
  uint32_t GetFinalPassTargets(hxgl::CDX9Surface* colors[4], hxgl::CDX9Surface** depth) override {
    colors[0] = finalColor;
    *depth = finalDepth;
    return finalColor != nullptr ? 1 : 0;
  }
  void GetViewportRect(float rect[4]) override {
    rect[0] = 4.7f;
    rect[1] = 8.2f;
    rect[2] = 320.9f;
    rect[3] = 180.0f;
  }
  void Release() override { Note("release"); }
  void ReleasePassTextures() override { Note("passTextures"); }
  void ReleaseSceneTarget() override { Note("sceneTarget"); }
  // The scene's view preparation; the passes never call it.
  bool IsSecondViewPrepared() override { return false; }
  void PrepareView(int32_t view) override { Note("drawMgrPrepare", view); }
  void FinishView(int32_t view) override { Note("drawMgrFinish", view); }
  void SubmitViewDisplayLists(int32_t) override {}

  // IStageViewDraws
  void Update(float dt) override { Note("stageUpdate" + std::to_string(static_cast<int>(dt * 600.0f + 0.5f))); }
  void UpdateObjects() override { Note("stageObjects"); }
  void ResetObjects() override { Note("stageReset"); }
  void ReleaseObjects() override { Note("stageReleaseObjects"); }
  void PrepareView(int32_t view, uint32_t block) override { Note("stagePrepare", view, block); }
  void DrawSkyAndBackground(int32_t view) override { Note("sky", view); }
  void DrawShadowCasters(int32_t view) override { Note("stageCasters", view); }
  void DrawStandAloneModels(int32_t view) override { Note("standAlone", view); }
  void DrawOpaque(int32_t view) override { Note("opaque", view); }
  void DrawDepthOffset(int32_t view) override { Note("depthOffset", view); }
  void DrawWaterAndTransparent(int32_t view) override { Note("water", view); }
  void DrawDecals(int32_t view) override { Note("decals", view); }
  void DrawObjectList(int32_t view) override { Note("objects", view); }
  void DrawSkyObjects(int32_t view) override { Note("skyObjects", view); }
  void DrawAlphaObjects(int32_t view) override { Note("alpha", view); }
  void DrawAdditional(int32_t view) override { Note("additional", view); }
  void SetUpPass(int32_t pass) override { Note("stagePass" + std::to_string(pass)); }
  void Destroy() override { Note("stageDestroy"); }
  void AddModelsToScene() override { Note("stageModels"); }
  void SetCullingCamera(const hxgl::CCamera*) override {}
  void RegisterVisibleObjects(int32_t, const SceneViewRecord*) override {}
  void ResetDisplayModels() override { Note("stageDisplayReset"); }
  void ReapplyShownObject() override { Note("stageReapply"); }
  void ResetCameraRecord() override { Note("stageCameraReset"); }
  void RefreshSharedTextures() override { Note("stageSharedTextures"); }

  // IDeferredLighting (its Release is the draw manager's name too: the
  // test gives each system its own recorder where release matters)
  bool BeginShadowPass(int32_t view) override {
    Note("shadowPassBegin", view);
    if (shadowPassStarts) device_->PushColorTargets(1, &shadowTarget, false);
    return shadowPassStarts;
  }
  void EndShadowPass() override { Note("shadowPassEnd"); }
  void LightingPass(int32_t view) override { Note("lighting", view); }
  void DrawLightVolumes(int32_t view) override { Note("volumes", view); }
  // The deferred renderer's pending states: a depth compare no other call
  // sets, so a draw can tell whether it runs under them.
  void BindStageMaterials() override {}
  void UnbindStageMaterials() override {}
  void ReleaseShaders() override {}
  bool LoadShaders() override { return false; }
  void ApplyPendingRenderStates() override {
    Note("pendingStates");
    device_->SetDepthFunc(hxgl::COMPARE_GREATER_EQUAL);
  }

  // IPostEffects
  bool IsEnabled() override { return postEffectsOn; }
  // The set-up pushes the scene target when it can; the technique pops it.
  bool SetupViewPass(int32_t view) override {
    Note("postSetUp", view);
    if (postSetUpPushes) device_->PushColorTargets(1, &shadowTarget, false);
    return postSetUpPushes;
  }
  void RenderTechnique(int32_t view) override {
    Note("postTechnique", view);
    device_->PopRenderTargets();
  }

  // IEffectRootDraws
  void DrawEffects(int32_t view) override { Note("effects", view); }
  void DrawSecondEffects(int32_t view) override { Note("effects2", view); }
  void DrawOverlays() override { Note("effectOverlays"); }

  // IScenePicturePasses
  void RenderPortrait() override { Note("portrait"); }
  void ComposeFacePictures() override { Note("faces"); }
  void ComposeFlagCloth() override { Note("cloth"); }

  // IBattleOverlays
  void Draw() override { Note("battleOverlays"); }

  // IActorViewDraws
  void DrawOffsetList(int32_t view, int32_t phase) override {
    if (phase == 1) {
      hxgl::S_DX9_GD_RENDER_STATE_SET now;
      device_->GetRenderStateSet(&now);
      phase1DepthFunc = now.depthFunc;
    }
    Note("actorOffset" + std::to_string(phase), view);
  }
  void DrawSubList(int32_t view) override { Note("actorSub2", view); }
  void DrawMainList(int32_t view) override { Note("actorMain3", view); }
  void DrawDeferredList(int32_t view) override { Note("actorDeferred4", view); }

  SceneRenderSystems Systems() {
    SceneRenderSystems s;
    s.drawMgr = this;
    s.stage = this;
    s.lighting = this;
    s.postEffects = this;
    s.effects = this;
    s.pictures = this;
    s.battleOverlays = this;
    s.actors = this;
    return s;
  }

  bool shadowPassStarts = true;
  bool postEffectsOn = true;
  bool postSetUpPushes = true;
  uint32_t phase1DepthFunc = 0;
  hxgl::CDX9Surface* shadowTarget = nullptr;
  hxgl::CDX9Surface* finalColor = nullptr;
  hxgl::CDX9Surface* finalDepth = nullptr;
  uint32_t finalStackDepth = 0;
  std::vector<std::string> viewports;
  // A call of a system outside the record (an owner's service), traced as
  // it is.
  void Mark(const std::string& name) { trace_.push_back(name); }

 private:
  void Note(const std::string& name, int32_t view = -1, int64_t block = -1) {
    hxgl::S_DX9_GD_RENDER_STATE_SET now;
    device_->GetRenderStateSet(&now);
    std::string line = name;
    if (view >= 0) line += " v" + std::to_string(view);
    if (block >= 0) line += " b" + std::to_string(block);
    if (std::memcmp(&now, &initial_, sizeof(now)) == 0) line += " *";
    trace_.push_back(line);
    device_->SetCullMode(3);
    device_->SetZWriteEnable(false);
    device_->SetScissorEnable(true);
  }

  hxgl::CDX9GraphicsDevice* device_;
  hxgl::S_DX9_GD_RENDER_STATE_SET initial_{};
  std::vector<std::string> trace_;
};

class ScenePassTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    device_->SetDefaultStates();
    // A starting state set unlike the defaults the background applies.
    device_->SetDepthFunc(hxgl::COMPARE_LESS);
    device_->SetAlphaBlendEnable(0, true);
    recorder_ = std::make_unique<PassRecorder>(device_);
    recorder_->shadowTarget = device_->GetDefaultTargets()->Color(0);
    queue_ = std::make_unique<RenderQueue>();
  }
  void TearDown() override {
    queue_.reset();
    recorder_.reset();
    world_.system->currentFrame.store(nullptr);
    GfxDeviceTest::TearDown();
  }

  // One published block with `views` viewports, taken by the drawer.
  void QueuePicture(uint32_t views) {
    ASSERT_TRUE(queue_->BeginFrameBuffer());
    for (uint32_t v = 0; v < views; ++v) {
      queue_->AppendViewport(v, 10.0f + 300.0f * v, 20.0f, 200.0f, 100.0f, 0.0f, 0.5f + 0.25f * v);
    }
    queue_->EndFrameBuffer();
    ASSERT_TRUE(queue_->TryAcquirePicture());
  }

  FrameWorld world_;
  std::unique_ptr<PassRecorder> recorder_;
  std::unique_ptr<RenderQueue> queue_;
};

// The nine passes of view 1, read block 2, with every system present.
// Each pass begins on the states the test started from (" *").
constexpr const char* kFullViewTrace =
    // 1 shadow maps
    "shadowPrepare v1 b2 *\nshadowCasters v1\n"
    // 2 background (the default set goes on before the light set)
    "stagePrepare v1 b2 *\nlightSet v1 b2\nsky v1\n"
    // 3 deferred shadow pass, phase 0
    "shadowPassBegin v1 *\nactorOffset0 v1\nstageCasters v1\nstandAlone v1\n"
    // 4 lighting pass: the view's own index
    "lighting v1 *\n"
    // 5 post set-up
    "postSetUp v1 *\n"
    // 6 main geometry, phase 1
    "pendingStates *\nopaque v1\ndepthOffset v1\nactorOffset1 v1\nwater v1\ndecals v1\n"
    // 7 transparent, phases 2 and 3, then the effects
    "objects v1 *\nvolumes v1\nskyObjects v1\nactorSub2 v1\nalpha v1\nactorMain3 v1\nadditional v1\n"
    "effects v1\n"
    // 8 post technique
    "postTechnique v1 *\n"
    // 9 final, phase 4
    "actorDeferred4 v1 *\neffects2 v1\nfinalDraw v1\n";

TEST_F(ScenePassTest, ViewRunsTheNinePassesInOrderAndEachLeavesTheStatesItFound) {
  SceneRenderSystems systems = recorder_->Systems();
  recorder_->Start();
  hxgl::S_DX9_GD_RENDER_STATE_SET before;
  device_->GetRenderStateSet(&before);
  const uint32_t stack = device_->GetTargetStackUsed();
  RenderView(1, 2, device_, &systems);
  EXPECT_EQ(recorder_->Trace(), kFullViewTrace);
  hxgl::S_DX9_GD_RENDER_STATE_SET after;
  device_->GetRenderStateSet(&after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof(after)), 0);
  // The shadow pass's targets were popped again.
  EXPECT_EQ(device_->GetTargetStackUsed(), stack);
}

TEST_F(ScenePassTest, AbsentOrDisabledSystemsSkipTheirPassesAndTheRestIsDrawn) {
  struct Case {
    const char* name;
    void (*change)(SceneRenderSystems* s, PassRecorder* r, FrameWorld* w, ScriptedFrame* f);
    const char* trace;
  };
  static const Case kCases[] = {
      {"post effects off: passes 5 and 8 go",
       [](SceneRenderSystems*, PassRecorder* r, FrameWorld*, ScriptedFrame*) { r->postEffectsOn = false; },
       "shadowPrepare v0 b2 *\nshadowCasters v0\nstagePrepare v0 b2 *\nlightSet v0 b2\nsky v0\n"
       "shadowPassBegin v0 *\nactorOffset0 v0\nstageCasters v0\nstandAlone v0\nlighting v0 *\n"
       "pendingStates *\nopaque v0\ndepthOffset v0\nactorOffset1 v0\nwater v0\ndecals v0\n"
       "objects v0 *\nvolumes v0\nskyObjects v0\nactorSub2 v0\nalpha v0\nactorMain3 v0\nadditional v0\n"
       "effects v0\nactorDeferred4 v0 *\neffects2 v0\nfinalDraw v0\n"},
      {"screen flag 0x40: no casters",
       [](SceneRenderSystems* s, PassRecorder*, FrameWorld* w, ScriptedFrame* f) {
         f->flags = kFrameFlagNoShadowCasters;
         w->system->currentFrame.store(f);
         s->lighting = nullptr;
         s->postEffects = nullptr;
         s->stage = nullptr;
         s->effects = nullptr;
       },
       "shadowPrepare v0 b2 *\nlightSet v0 b2\nactorOffset1 v0 *\nactorSub2 v0 *\nactorMain3 v0\n"
       "actorDeferred4 v0 *\nfinalDraw v0\n"},
      {"the shadow pass does not start",
       [](SceneRenderSystems* s, PassRecorder* r, FrameWorld*, ScriptedFrame*) {
         r->shadowPassStarts = false;
         s->drawMgr = nullptr;
         s->stage = nullptr;
         s->effects = nullptr;
         s->postEffects = nullptr;
       },
       "shadowPassBegin v0 *\nlighting v0 *\npendingStates *\nactorOffset1 v0\nvolumes v0 *\nactorSub2 v0\n"
       "actorMain3 v0\nactorDeferred4 v0 *\n"},
      {"nothing but the actors",
       [](SceneRenderSystems* s, PassRecorder*, FrameWorld*, ScriptedFrame*) {
         SceneRenderSystems only;
         only.actors = s->actors;
         *s = only;
       },
       "actorOffset1 v0 *\nactorSub2 v0 *\nactorMain3 v0\nactorDeferred4 v0 *\n"},
  };
  for (const Case& c : kCases) {
    SceneRenderSystems systems = recorder_->Systems();
    ScriptedFrame frame;
    c.change(&systems, recorder_.get(), &world_, &frame);
    recorder_->Start();
    recorder_->Clear();
    RenderView(0, 2, device_, &systems);
    EXPECT_EQ(recorder_->Trace(), c.trace) << c.name;
    world_.system->currentFrame.store(nullptr);
    recorder_->postEffectsOn = true;
    recorder_->shadowPassStarts = true;
  }
}

// Without a lighting member the passes reach the process-wide deferred
// lighting manager: its geometry pass takes the shadow-pass draws and its
// light pass pushes, clears (view 0 only) and pops the light target and
// clears the rain overlay; every target it pushes is popped again. No
// light is drawn yet (the light pass waits for the render context).
TEST_F(ScenePassTest, WithoutALightingMemberThePassesReachTheProcessWideManager) {
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> services;
  services->renderSize = [](int32_t* w, int32_t* h) {
    *w = 320;
    *h = 180;
  };
  // Released however the test ends, so a failed check leaves no manager
  // or target table over the fixture's released device for later tests.
  struct ReleaseLightingAtEnd {
    ~ReleaseLightingAtEnd() {
      DestroyDeferredLightingMgr();
      DestroyScreenRenderTextures();
    }
  } releaseAtEnd;
  ASSERT_TRUE(CreateScreenRenderTextures(320, 180, false));
  ASSERT_NE(CreateAndSetupDeferredLightingMgr(), nullptr);
  SceneRenderSystems systems = recorder_->Systems();
  systems.lighting = nullptr;
  recorder_->postEffectsOn = false;
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  const uint32_t stack = device_->GetTargetStackUsed();
  struct Case {
    int32_t view;
    size_t clears;  // geometry (view 0), depth, depth-stencil, light (view 0), overlay
  };
  for (const Case c : {Case{0, 5}, Case{1, 3}}) {
    SCOPED_TRACE(c.view);
    recorder_->Start();
    recorder_->Clear();
    capture_.ClearCalls();
    RenderView(c.view, 2, device_, &systems);
    const std::string trace = recorder_->Trace();
    const std::string v = " v" + std::to_string(c.view);
    EXPECT_NE(trace.find("actorOffset0" + v + "\nstageCasters" + v + "\nstandAlone" + v), std::string::npos);
    EXPECT_EQ(trace.find("shadowPassBegin"), std::string::npos);
    EXPECT_EQ(Calls("Clear").size(), c.clears);
    EXPECT_EQ(device_->GetTargetStackUsed(), stack);
  }
  // With the manager gone the shadow pass does not start and nothing is
  // cleared; the rest of the picture is still drawn.
  DestroyDeferredLightingMgr();
  recorder_->Clear();
  capture_.ClearCalls();
  RenderView(0, 2, device_, &systems);
  EXPECT_EQ(recorder_->Trace().find("actorOffset0"), std::string::npos);
  EXPECT_NE(recorder_->Trace().find("actorOffset1 v0"), std::string::npos);
  EXPECT_TRUE(Calls("Clear").empty());
  device_->EndScene();
  recorder_->postEffectsOn = true;
}

TEST_F(ScenePassTest, FinalPassPushesItsTargetsAndALostDeviceSkipsIt) {
  SceneRenderSystems only;
  only.drawMgr = recorder_.get();
  only.actors = recorder_.get();
  hxgl::CDX9Surface* depth = device_->GetDefaultTargets()->depth;
  recorder_->finalColor = device_->GetDefaultTargets()->Color(0);
  recorder_->finalDepth = depth;
  const uint32_t stack = device_->GetTargetStackUsed();
  RenderView(0, 0, device_, &only);
  EXPECT_GT(recorder_->finalStackDepth, stack);
  EXPECT_EQ(device_->GetTargetStackUsed(), stack);

  const char* const kNoFinal =
      "shadowPrepare v0 b0 *\nshadowCasters v0\nlightSet v0 b0\nactorOffset1 v0 *\nactorSub2 v0 *\n"
      "actorMain3 v0\n";
  // Reset but not yet finished by the pump: no final pass either.
  GetDeviceContext()->resetPending = 1;
  recorder_->Start();
  recorder_->Clear();
  RenderView(0, 0, device_, &only);
  GetDeviceContext()->resetPending = 0;
  EXPECT_EQ(recorder_->Trace(), kNoFinal);

  // Lost with the reset failing: the final pass is not drawn at all.
  capture_.LoseDeviceAfterPresents(0);
  capture_.FailResets(1);
  device_->Present();
  ASSERT_TRUE(device_->ResetFailed());
  recorder_->Start();
  recorder_->Clear();
  RenderView(0, 0, device_, &only);
  EXPECT_EQ(recorder_->Trace(), kNoFinal);
}

// A final pass whose targets the full stack refuses still draws, and
// leaves no owed pop to swallow the caller's next one.
TEST_F(ScenePassTest, AFinalPassRefusedByAFullStackLeavesTheCallersPopsBalanced) {
  SceneRenderSystems only;
  only.drawMgr = recorder_.get();
  recorder_->finalColor = device_->GetDefaultTargets()->Color(0);
  recorder_->finalDepth = device_->GetDefaultTargets()->depth;
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  uint32_t pushed = 0;
  while (pushed < 100000 && device_->PushRenderTargets(nullptr, nullptr, 0, false)) ++pushed;
  ASSERT_GT(pushed, 0u);
  device_->PopRenderTargets();  // the pop owed to the refused push
  const uint32_t full = device_->GetTargetStackDepth();
  RenderView(0, 0, device_, &only);
  EXPECT_NE(recorder_->Trace().find("finalDraw v0"), std::string::npos) << recorder_->Trace();
  EXPECT_EQ(device_->GetTargetStackDepth(), full);
  device_->PopRenderTargets();
  EXPECT_EQ(device_->GetTargetStackDepth(), full - 1);
  for (uint32_t i = 1; i < pushed; ++i) device_->PopRenderTargets();
  device_->EndScene();
}

TEST_F(ScenePassTest, QueueItemsSetEachViewportAndEndOnTheFullBackBuffer) {
  SceneRenderSystems only;
  only.drawMgr = recorder_.get();
  for (const uint32_t views : {2u, 0u}) {
    QueuePicture(views);
    const uint32_t block = queue_->GetReadIndex();
    ASSERT_TRUE(device_->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
    recorder_->Start();
    recorder_->Clear();
    recorder_->viewports.clear();
    DrawRenderQueueItems(queue_.get(), device_, &only);
    std::string expected;
    for (uint32_t v = 0; v < views; ++v) {
      expected += "shadowPrepare v" + std::to_string(v) + " b" + std::to_string(block) + " *\nshadowCasters v" +
                  std::to_string(v) + "\nlightSet v" + std::to_string(v) + " b" + std::to_string(block) + "\n" +
                  "finalDraw v" + std::to_string(v) + " *\n";
    }
    EXPECT_EQ(recorder_->Trace(), expected) << views;
    if (views == 2) {
      EXPECT_EQ(recorder_->viewports, (std::vector<std::string>{"10,20 200x100 0.500000", "310,20 200x100 0.750000"}));
    }
    float minDepth = -1.0f, maxDepth = -1.0f;
    device_->GetViewportDepthRange(&minDepth, &maxDepth);
    EXPECT_EQ(minDepth, 0.0f);
    EXPECT_EQ(maxDepth, 1.0f);
    const hxgl::CDX9Surface* back = device_->GetDefaultTargets()->Color(0);
    EXPECT_EQ(back->viewport.x, 0);
    EXPECT_EQ(back->viewport.width, static_cast<int32_t>(back->width));
    EXPECT_EQ(back->viewport.height, static_cast<int32_t>(back->height));
    device_->EndScene();
    queue_->ReleasePicture();
  }
}

TEST_F(ScenePassTest, PicturePassesRunOncePerItemInTheirOrder) {
  SceneRenderSystems only;
  only.pictures = recorder_.get();
  QueuePicture(2);
  recorder_->Start();
  FlushRenderQueueItems(queue_.get(), &only);
  EXPECT_EQ(recorder_->Trace(), "portrait *\nfaces\ncloth\nportrait\nfaces\ncloth\n");
  recorder_->Clear();
  FlushRenderQueueItems(queue_.get(), nullptr);
  RunPicturePasses(&only);
  EXPECT_EQ(recorder_->Trace(), "portrait\nfaces\ncloth\n");
}

TEST_F(ScenePassTest, ResidenceTakesTheNewestPictureItselfAndGivesItBack) {
  SceneRenderSystems systems = recorder_->Systems();
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  queue_->EndFrameBuffer();
  const uint32_t newest = queue_->GetIndices().latest % kRenderQueueBlocks;
  device_->SetZEnable(false);
  recorder_->Start();
  RenderResidenceView(queue_.get(), device_, &systems);
  const std::string b = std::to_string(newest);
  EXPECT_EQ(recorder_->Trace(),
            "portrait *\nfaces\ncloth\ncameraMatrices b" + b +
                "\ncameraViewport\nshadowPassBegin v0\nstagePass0\nactorOffset0 v0\nshadowPassEnd\n"
                "postSetUp v0\npendingStates\nstagePass1\nactorOffset1 v0\nactorSub2 v0\nactorMain3 v0\n"
                "postTechnique v0\nactorDeferred4 v0\n");
  const RenderQueueIndices indices = queue_->GetIndices();
  EXPECT_EQ(indices.pictureReady, 0);
  EXPECT_EQ(indices.busy[newest], 0);
  EXPECT_EQ(indices.shown, static_cast<int32_t>(indices.read));
  EXPECT_EQ(indices.read % kRenderQueueBlocks, newest);
  // The overlay states are in force afterwards.
  hxgl::S_DX9_GD_RENDER_STATE_SET s;
  device_->GetRenderStateSet(&s);
  EXPECT_EQ(s.cull, 1u);
  EXPECT_EQ(s.depthWrite, 1);
  EXPECT_EQ(s.scissorEnable, 0);
  EXPECT_EQ(s.alphaTest, 1);
  EXPECT_EQ(s.depthTest, 0) << "the residence leaves the depth test alone";
}

TEST_F(ScenePassTest, SingleViewDrawsPhaseOneUnderThePendingStatesWithOrWithoutPostEffects) {
  for (const bool post : {true, false}) {
    SceneRenderSystems systems = recorder_->Systems();
    recorder_->postEffectsOn = post;
    recorder_->phase1DepthFunc = 0;
    RenderSingleView(0, device_, &systems, true);
    EXPECT_EQ(recorder_->phase1DepthFunc, static_cast<uint32_t>(hxgl::COMPARE_GREATER_EQUAL)) << post;
    // The pass's scope still puts back what the view found.
    hxgl::S_DX9_GD_RENDER_STATE_SET s;
    device_->GetRenderStateSet(&s);
    EXPECT_EQ(s.depthFunc, static_cast<uint32_t>(hxgl::COMPARE_LESS)) << post;
  }
}

TEST_F(ScenePassTest, PostTechniqueRunsOnlyAfterASetUpThatPushedItsTarget) {
  // The scene's own target under everything, as the frame's begin leaves it.
  hxgl::CDX9Surface* sceneTarget = device_->GetDefaultTargets()->Color(0);
  ASSERT_TRUE(device_->PushColorTargets(1, &sceneTarget, false));
  const uint32_t stack = device_->GetTargetStackUsed();
  for (const bool pushes : {true, false}) {
    recorder_->postSetUpPushes = pushes;
    for (const bool single : {false, true}) {
      SceneRenderSystems systems = recorder_->Systems();
      recorder_->Clear();
      if (single) {
        RenderSingleView(0, device_, &systems, true);
      } else {
        RenderView(0, 0, device_, &systems);
      }
      const bool ran = recorder_->Trace().find("postTechnique") != std::string::npos;
      EXPECT_EQ(ran, pushes) << pushes << single;
      EXPECT_EQ(device_->GetTargetStackUsed(), stack) << pushes << single;
    }
  }
  device_->PopRenderTargets();
}

TEST_F(ScenePassTest, ResidenceGivesBackAPictureTheFrameRunnerAlreadyHeld) {
  SceneRenderSystems only;
  only.actors = recorder_.get();
  // P1 taken by the frame runner's poll, then P2 published before the draw.
  QueuePicture(0);
  const uint32_t held = queue_->GetReadIndex();
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  queue_->EndFrameBuffer();
  const uint32_t newest = queue_->GetIndices().latest % kRenderQueueBlocks;
  ASSERT_NE(newest, held);
  RenderResidenceView(queue_.get(), device_, &only);
  RenderQueueIndices indices = queue_->GetIndices();
  EXPECT_EQ(indices.read % kRenderQueueBlocks, newest);
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) EXPECT_EQ(indices.busy[b], 0) << b;
  // Every later step opens a block and every poll takes the new picture.
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(queue_->BeginFrameBuffer()) << i;
    queue_->EndFrameBuffer();
    RenderResidenceView(queue_.get(), device_, &only);
  }
}

TEST_F(ScenePassTest, BattleResetDrawsTheOverlaysThenSendsOnlyChangedStates) {
  SceneRenderSystems systems = recorder_->Systems();
  recorder_->Start();
  ResetBattleDeviceStates(device_, &systems);
  EXPECT_EQ(recorder_->Trace(), "effectOverlays *\nbattleOverlays\n");
  hxgl::S_DX9_GD_RENDER_STATE_SET s;
  device_->GetRenderStateSet(&s);
  hxgl::S_DX9_GD_RENDER_STATE_SET defaults;
  hxgl::InitRenderStateSet(&defaults);
  EXPECT_EQ(s.alphaBlend[0], 1);
  EXPECT_EQ(s.alphaFunc, defaults.alphaFunc);
  EXPECT_EQ(s.depthWrite, 1);
  EXPECT_EQ(s.depthTest, 1);
  EXPECT_EQ(s.stencilEnable, 0);
  EXPECT_EQ(s.fill, 3u);
  EXPECT_EQ(s.shade, 2u);
  EXPECT_EQ(s.cull, 1u);
  EXPECT_EQ(s.alphaTest, 1);
  EXPECT_EQ(s.scissorEnable, 0);
  // A second reset finds every state in place and sends nothing.
  capture_.ClearCalls();
  ResetBattleDeviceStates(device_, nullptr);
  EXPECT_TRUE(Calls("SetRenderState").empty());
}

TEST_F(ScenePassTest, ReleaseEmptiesTheQueueAndForgetsTheDrawManager) {
  SceneRenderSystems systems = recorder_->Systems();
  recorder_->Start();
  ReleaseRenderSystems(&systems);
  EXPECT_EQ(systems.drawMgr, nullptr);
  EXPECT_EQ(recorder_->Trace(), "release *\n");
  ReleaseRenderSystems(&systems);  // twice: nothing more
  EXPECT_EQ(recorder_->Trace(), "release *\n");
}

// ------------------------------------------------------- menu model scene

class MenuModelSceneTest : public hxgl::test::GfxDeviceTest {
 protected:
  static constexpr uint32_t kMenuHeapBytes = 8u << 20;
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    alignas(16) static uint8_t arena[kMenuHeapBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kMenuHeapBytes, true));
    recorder_ = std::make_unique<PassRecorder>(device_);
    systems_ = recorder_->Systems();
    systems_.effects = nullptr;
    record_ = CreateModelDispMgr();
    ASSERT_NE(record_, nullptr);
    *record_ = CModelDispMgr{};
    // The recorder stands in for the lighting the build made.
    DestroyDeferredLightingMgr();
    GetActorSystemGlobals().requestedStepFactor = 1.0f;
  }
  void TearDown() override {
    SceneRenderSystems none;
    ReleaseMenuModelScene(&none);
    GetActorSystemGlobals().requestedStepFactor = 1.0f;
    recorder_.reset();
    GfxDeviceTest::TearDown();
  }
  // One main-thread step of a menu screen.
  void Step() {
    UpdateMenuModelScene(record_, &systems_);
    PrepareMenuModelSceneDraw(record_, &systems_);
    DrawMenuModelScene(record_, device_, &systems_);
  }

  std::unique_ptr<PassRecorder> recorder_;
  SceneRenderSystems systems_;
  CModelDispMgr* record_ = nullptr;
};

TEST_F(MenuModelSceneTest, TheRecordAndItsQueueAreMadeOnce) {
  RenderQueue* queue = GetRenderQueue();
  ASSERT_NE(queue, nullptr);
  record_->active = 1;
  EXPECT_EQ(CreateModelDispMgr(), record_);
  EXPECT_EQ(GetModelDispMgr(), record_);
  EXPECT_EQ(GetRenderQueue(), queue);
  EXPECT_EQ(record_->active, 1) << "a second enter keeps the record as it is";
}

TEST_F(MenuModelSceneTest, ANewRecordSetsUpAQueueAThreeDSceneReleased) {
  SceneRenderSystems none;
  ReleaseMenuModelScene(&none);
  // A 3D scene's queue after its release: the queue object lives on, its
  // lock, scratch and frame memory gone.
  RenderQueue* queue = CreateRenderQueue();
  ASSERT_NE(queue, nullptr);
  queue->Init();
  queue->AllocBuffers();
  queue->FreeBuffers();
  queue->ReleaseAll();
  ASSERT_EQ(queue->GetScratchLarge(0).base, nullptr);
  record_ = CreateModelDispMgr();
  ASSERT_NE(record_, nullptr);
  EXPECT_EQ(GetRenderQueue(), queue);
  EXPECT_NE(queue->GetScratchLarge(0).base, nullptr);
  // A second enter leaves the queue as it is.
  const FrameArena scratch = queue->GetScratchLarge(0);
  EXPECT_EQ(CreateModelDispMgr(), record_);
  EXPECT_EQ(queue->GetScratchLarge(0).base, scratch.base);
}

std::string g_pictureStepTrace;

TEST_F(MenuModelSceneTest, AnInactiveRecordDrawsNothingAndLeavesTheQueueAlone) {
  // The picture system still steps, for the block being written.
  ScopedServices<&GetModeServices, &InstallModeServices> services;
  services->stepPictureRequests = [](uint32_t b) { g_pictureStepTrace += "requests" + std::to_string(b) + " "; };
  services->stepPortraitCamera = [](uint32_t b) { g_pictureStepTrace += "portrait" + std::to_string(b) + " "; };
  g_pictureStepTrace.clear();
  const RenderQueueIndices before = GetRenderQueue()->GetIndices();
  recorder_->Start();
  Step();
  Step();
  const std::string w = std::to_string(before.write % kRenderQueueBlocks);
  EXPECT_EQ(g_pictureStepTrace, "requests" + w + " portrait" + w + " requests" + w + " portrait" + w + " ");
  const RenderQueueIndices after = GetRenderQueue()->GetIndices();
  EXPECT_EQ(after.write, before.write);
  EXPECT_EQ(after.read, before.read);
  EXPECT_EQ(after.latest, before.latest);
  EXPECT_EQ(after.shown, before.shown);
  EXPECT_EQ(std::memcmp(after.busy, before.busy, sizeof(after.busy)), 0);
  EXPECT_EQ(after.frameOpen, before.frameOpen);
  EXPECT_EQ(after.pictureReady, before.pictureReady);
  EXPECT_EQ(recorder_->Trace(), "");
  EXPECT_EQ(record_->picturePending, 0);
}

TEST_F(MenuModelSceneTest, AStepFillsDrawsAndGivesBackOneBlockWithOrWithoutAStage) {
  struct Case {
    int32_t stageState;
    const char* trace;
  };
  const Case cases[] = {
      {0,
       "portrait\nfaces\ncloth\ncameraMatrices\ncameraViewport\nshadowPassBegin v0\nactorOffset0 v0\n"
       "shadowPassEnd\npostSetUp v0\npendingStates\nactorOffset1 v0\nactorSub2 v0\nactorMain3 v0\n"
       "postTechnique v0\nactorDeferred4 v0\n"},
      {kMenuStageLoaded,
       "stageUpdate10\nstageObjects\nportrait\nfaces\ncloth\ncameraMatrices\ncameraViewport\n"
       "shadowPassBegin v0\nstagePass0\nactorOffset0 v0\nshadowPassEnd\npostSetUp v0\npendingStates\n"
       "stagePass1\nactorOffset1 v0\nactorSub2 v0\nactorMain3 v0\npostTechnique v0\nactorDeferred4 v0\n"},
  };
  // The render manager's one camera, and stage record 0's light set.
  class OneCamera final : public ISceneCameraSlots {
   public:
    void ReadCameraSlots(FrameCameraSlots* out) override {
      *out = FrameCameraSlots{};
      out->slots[0].camera = &camera;
    }
    hxgl::CCamera camera;
  } slots;
  slots.camera.Setup({321.0f, 0.0f, 10.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, 0.7f,
                     1.0f, 100.0f, 1.0f, 1.0f);
  const StageLightSet stageLight{{0.6f, 0.6f, 0.6f, 1.0f}, {0.0f, -1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}};
  StageSetSelector selector;
  selector.lightSets[0] = &stageLight;
  systems_.cameras = &slots;
  systems_.stageSets = &selector;
  ResetFrameLightBlocks();
  for (const Case& c : cases) {
    record_->active = 1;
    record_->stageState = c.stageState;
    recorder_->Start();
    recorder_->Clear();
    UpdateMenuModelScene(record_, &systems_);
    EXPECT_EQ(record_->picturePending, 1);
    PrepareMenuModelSceneDraw(record_, &systems_);
    DrawMenuModelScene(record_, device_, &systems_);
    std::string trace = recorder_->Trace();
    // The block number is the queue's business; the camera takes the held one.
    const std::string b = " b" + std::to_string(GetRenderQueue()->GetReadIndex());
    for (size_t at = trace.find(b); at != std::string::npos; at = trace.find(b)) trace.erase(at, b.size());
    // The states each pass leaves are the view passes' tests' business.
    for (size_t at = trace.find(" *"); at != std::string::npos; at = trace.find(" *")) trace.erase(at, 2);
    EXPECT_EQ(trace, c.trace) << c.stageState;
    EXPECT_EQ(record_->picturePending, 0);
    const ViewportRequest& item = GetRenderQueue()->GetReadViewports();
    ASSERT_EQ(item.count, 1u);
    EXPECT_EQ(item.views[0].x, 4);
    EXPECT_EQ(item.views[0].y, 8);
    EXPECT_EQ(item.views[0].width, 320);
    EXPECT_EQ(item.views[0].height, 180);
    EXPECT_EQ(item.views[0].minDepth, 0.0f);
    EXPECT_EQ(item.views[0].maxDepth, 1.0f);
    const RenderQueueIndices indices = GetRenderQueue()->GetIndices();
    EXPECT_EQ(indices.pictureReady, 0);
    EXPECT_EQ(indices.busy[indices.read % kRenderQueueBlocks], 0);
    EXPECT_EQ(indices.shown, static_cast<int32_t>(indices.read));
    // The block just filled is the one drawn.
    EXPECT_EQ(indices.read, indices.latest);
    EXPECT_EQ(GetRenderQueue()->GetCamera(indices.read, 0).params.eye.x, 321.0f);
    // Lit by the stage's record 0 only with a stage.
    EXPECT_EQ(GetFrameLightBlock(indices.read)->ambient[0][0], c.stageState == kMenuStageLoaded ? 0.6f : 0.4f);
  }
  systems_.cameras = nullptr;
  systems_.stageSets = nullptr;
  ResetFrameLightBlocks();
}

TEST_F(MenuModelSceneTest, ADrawnPictureHoldsViewZerosExposureFixed) {
  CPostEffectManager* manager = CreatePostEffectManager();
  ASSERT_NE(manager, nullptr);
  manager->pfx.viewParams[0].middleGrey = 0.5f;
  record_->active = 1;
  Step();
  EXPECT_EQ(manager->pfx.viewParams[0].exposureMin, 1.0f);
  EXPECT_EQ(manager->pfx.viewParams[0].exposureMax, 1.0f);
  EXPECT_EQ(manager->pfx.viewParams[0].middleGrey, 0.18f);
  EXPECT_EQ(manager->pfx.viewParams[1].exposureMin, 0.1f);
  DestroyPostEffectManager();
}

TEST_F(MenuModelSceneTest, AStepWithNoWritableBlockFillsNothingAndPromisesNoPicture) {
  RenderQueue* queue = GetRenderQueue();
  ASSERT_NE(queue, nullptr);
  // The drawer holds block 0 while the writer, resynchronised behind it,
  // would open exactly that block next.
  ASSERT_TRUE(queue->BeginFrameBuffer());
  queue->EndFrameBuffer();
  ASSERT_TRUE(queue->AcquirePicture());
  ASSERT_EQ(queue->GetReadIndex(), 0u);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(queue->BeginFrameBuffer());
    queue->EndFrameBuffer();
  }
  ASSERT_EQ(queue->GetWriteIndex(), 2u);
  queue->ResyncForWorker();
  ASSERT_TRUE(queue->IsBlockBusy(0));
  record_->active = 1;
  record_->stageState = kMenuStageLoaded;
  record_->picturePending = 0;
  recorder_->Start();
  recorder_->Clear();
  UpdateMenuModelScene(record_, &systems_);
  EXPECT_EQ(record_->picturePending, 0);
  EXPECT_EQ(recorder_->Trace(), "");
  EXPECT_EQ(queue->GetWriteIndex(), 2u);
  EXPECT_FALSE(queue->IsBlockBusy(2));
  // The state that refused the step refuses again: nothing was opened.
  EXPECT_FALSE(queue->BeginFrameBuffer());
}

TEST_F(MenuModelSceneTest, ADrawPreparationWithoutAnOpenBlockLeavesTheDrawersBlockAlone) {
  RenderQueue* queue = GetRenderQueue();
  ASSERT_NE(queue, nullptr);
  // The drawer holds the block the writer was put back onto; the step's
  // update opened nothing.
  ASSERT_TRUE(queue->BeginFrameBuffer());
  queue->EndFrameBuffer();
  ASSERT_TRUE(queue->TryAcquirePicture());
  queue->RewindWriter();
  const RenderQueueIndices before = queue->GetIndices();
  ASSERT_EQ(before.write, before.read);
  ASSERT_EQ(before.frameOpen, 0);
  record_->active = 1;
  PrepareMenuModelSceneDraw(record_, &systems_);
  const RenderQueueIndices after = queue->GetIndices();
  EXPECT_EQ(after.busy[after.read], 1) << "the drawer's block stays its own";
  EXPECT_EQ(after.latest, before.latest);
  EXPECT_EQ(queue->GetReadViewports().count, 0u) << "nothing written into the block being drawn";
  queue->ReleasePicture();
}

// A view module noting each call and whether the step's block was open.
std::string g_menuViewModuleTrace;
class MenuStepViewModule final : public CViewModuleBase {
 public:
  void Enter(uint8_t) override { Note("enter"); }
  void Leave() override {}
  void Update() override { Note("update"); }
  void Apply() override {}
  void Commit() override {}

 private:
  static void Note(const char* what) {
    g_menuViewModuleTrace += what;
    g_menuViewModuleTrace += GetRenderQueue()->GetIndices().frameOpen != 0 ? "(open) " : "(closed) ";
  }
};
static_assert(FitsViewModuleStorage<MenuStepViewModule>());

// The menu's step builds the pending view module and then steps it, both
// before the step's block opens, so the block's camera is this step's.
TEST_F(MenuModelSceneTest, ThePendingViewIsBuiltThenSteppedBeforeTheBlockOpens) {
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  ViewModuleSlots* slots = CreateViewModuleSlots();
  ASSERT_NE(slots, nullptr);
  slots->AllocateStorage();
  slots->builder = [](int32_t, void* storage) -> CViewModuleBase* { return new (storage) MenuStepViewModule(); };
  g_menuViewModuleTrace.clear();
  RequestViewModule(slots, 0, 4, 1);
  record_->active = 1;
  UpdateMenuModelScene(record_, &systems_);
  EXPECT_EQ(g_menuViewModuleTrace, "enter(closed) update(closed) ");
  ASSERT_NE(slots->active[0], nullptr);
  EXPECT_EQ(slots->active[0]->camera, &manager->cameraSlots[0]);
  EXPECT_EQ(slots->pendingKind[0], -1);
  EXPECT_EQ(GetRenderQueue()->GetIndices().frameOpen, 1);
  DestroyViewModuleSlots();
  DestroyRenderMgr();
}

TEST_F(MenuModelSceneTest, OnlyAHeldCameraFreezesTheModel) {
  record_->active = 1;
  for (const int32_t mode : {0, 1, 3}) {
    record_->cameraMode = mode;
    Step();
    EXPECT_EQ(GetActorSystemGlobals().requestedStepFactor, 1.0f) << mode;
  }
  record_->cameraMode = kMenuCameraHold;
  UpdateMenuModelScene(record_, &systems_);
  EXPECT_EQ(GetActorSystemGlobals().requestedStepFactor, 0.0f);
}

// The viewer's hold (its fixed-distance toggle, which the user switches on)
// freezes the model too, in the kinds that have it.
TEST_F(MenuModelSceneTest, AHeldViewerOfKind4Or12FreezesTheModel) {
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  ViewModuleSlots* slots = CreateViewModuleSlots();
  ASSERT_NE(slots, nullptr);
  slots->AllocateStorage();
  record_->active = 1;
  struct Case {
    int32_t kind;
    bool freezes;
  };
  const Case cases[] = {{4, true}, {12, true}, {5, false}, {13, false}};
  for (const Case& c : cases) {
    RequestViewModule(slots, 0, c.kind, 1);
    Step();
    auto* viewer = dynamic_cast<CViewModuleGallery*>(slots->active[0]);
    ASSERT_NE(viewer, nullptr) << c.kind;
    viewer->fixedDistance = 1;
    GetActorSystemGlobals().requestedStepFactor = 1.0f;
    UpdateMenuModelScene(record_, &systems_);
    EXPECT_EQ(GetActorSystemGlobals().requestedStepFactor, c.freezes ? 0.0f : 1.0f) << c.kind;
    PrepareMenuModelSceneDraw(record_, &systems_);
    DrawMenuModelScene(record_, device_, &systems_);
  }
  DestroyViewModuleSlots();
  DestroyRenderMgr();
}

std::string g_refreshTrace;

// A refresh shows the changed models at once: the viewer model and the
// model display through their owners, the stage's display models, shown
// object and models only with a stage loaded; a viewer of kind 4 or 12 is
// put back to its presets (kind 12 the next record's angles, kind 4 the
// current record's), its hold off and its distance the preset's.
TEST_F(MenuModelSceneTest, ARefreshShowsTheChangedModelsAndPutsTheViewerBackToItsPresets) {
  ScopedServices<&GetModeServices, &InstallModeServices> services;
  // The display's update (entryA shown: preset kind 2) comes after the
  // viewer's refresh.
  services->refreshViewerModel = [](CModelDispMgr* r) { g_refreshTrace += r->kind == 2 ? "late " : "viewer "; };
  // The old models' picture requests are not served any more.
  ASSERT_TRUE(CreatePictureRequests());
  PictureRequests* pictures = GetPictureRequests();
  for (const bool stage : {true, false}) {
    record_->stageState = stage ? kMenuStageLoaded : 0;
    g_refreshTrace.clear();
    recorder_->Clear();
    pictures->clothQueues[1].count = 1;
    pictures->faceQueues[2].head = 1;
    pictures->faceDone[0][0] = 1;
    record_->entryA = 7;
    record_->kind = 0;
    RefreshMenuModelScene(record_, &systems_);
    EXPECT_EQ(g_refreshTrace, "viewer ") << stage;
    EXPECT_EQ(record_->kind, 2) << stage;
    EXPECT_EQ(recorder_->Trace(), stage ? "stageDisplayReset\nstageReapply\nstageModels\n" : "") << stage;
    EXPECT_EQ(pictures->clothQueues[1].count, 0u) << stage;
    EXPECT_EQ(pictures->faceQueues[2].head, 0u) << stage;
    EXPECT_EQ(pictures->faceDone[0][0], 0) << stage;
  }
  DestroyPictureRequests();
  record_->entryA = -1;
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  ViewModuleSlots* slots = CreateViewModuleSlots();
  ASSERT_NE(slots, nullptr);
  slots->AllocateStorage();
  record_->active = 1;
  struct Case {
    int32_t kind;
    float yawDegrees, pitchDegrees;
  };
  for (const Case& c : {Case{12, 30.0f, -10.0f}, Case{4, 45.0f, 20.0f}}) {
    RequestViewModule(slots, 0, c.kind, 1);
    Step();
    auto* viewer = dynamic_cast<CViewModuleGallery*>(slots->active[0]);
    ASSERT_NE(viewer, nullptr) << c.kind;
    viewer->next.yawDegrees = 30.0f;
    viewer->next.pitchDegrees = -10.0f;
    viewer->current.yawDegrees = 45.0f;
    viewer->current.pitchDegrees = 20.0f;
    viewer->current.defaultDistance = 1234.5f;
    viewer->yaw = viewer->pitch = viewer->distance = 0.0f;
    viewer->fixedDistance = 1;
    RefreshMenuModelScene(record_, &systems_);
    EXPECT_EQ(viewer->yaw, c.yawDegrees * 0.017453292f) << c.kind;
    EXPECT_EQ(viewer->pitch, c.pitchDegrees * 0.017453292f) << c.kind;
    EXPECT_EQ(viewer->distance, 1234.5f) << c.kind;
    EXPECT_EQ(viewer->fixedDistance, 0) << c.kind;
  }
  DestroyViewModuleSlots();
  DestroyRenderMgr();
}

PassRecorder* g_releaseRecorder = nullptr;

TEST_F(MenuModelSceneTest, ReleaseTearsDownTheSystemsTheQueueAndTheRecord) {
  ScopedServices<&GetModeServices, &InstallModeServices> services;
  g_releaseRecorder = recorder_.get();
  services->destroyBattleFxObjects = [] { g_releaseRecorder->Mark("battleFx"); };
  services->releaseMenuBattleWork = [] { g_releaseRecorder->Mark("battleWork"); };
  recorder_->Start();
  const uint32_t free = GetProgramHeap().heap.GetFreeBytes();
  ReleaseMenuModelScene(&systems_);
  // The battle effects, stage objects, stage, the battle work, lighting,
  // post, draw manager.
  EXPECT_EQ(recorder_->Trace(),
            "battleFx\nstageReleaseObjects *\nstageDestroy\nbattleWork\nrelease\nrelease\nrelease\n");
  EXPECT_EQ(systems_.stage, nullptr);
  EXPECT_EQ(systems_.lighting, nullptr);
  EXPECT_EQ(systems_.postEffects, nullptr);
  EXPECT_EQ(systems_.drawMgr, nullptr);
  EXPECT_EQ(GetRenderQueue(), nullptr);
  EXPECT_EQ(GetModelDispMgr(), nullptr);
  EXPECT_GT(GetProgramHeap().heap.GetFreeBytes(), free);
  // Managers built without members in the record go too.
  const uint32_t bare = GetProgramHeap().heap.GetFreeBytes();
  ASSERT_NE(CreateDeferredLightingMgr(), nullptr);
  ASSERT_NE(CreatePostEffectManager(), nullptr);
  SceneRenderSystems unnamed;
  ReleaseMenuModelScene(&unnamed);
  EXPECT_EQ(GetDeferredLightingMgr(), nullptr);
  EXPECT_EQ(GetPostEffectManager(), nullptr);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), bare);
  // Made again by the next enter; without a queue a step only marks it.
  const uint32_t empty = GetProgramHeap().heap.GetFreeBytes();
  record_ = CreateModelDispMgr();
  ASSERT_NE(record_, nullptr);
  SceneRenderSystems none;
  ReleaseMenuModelScene(&none);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), empty);
  record_ = nullptr;
}

}  // namespace
