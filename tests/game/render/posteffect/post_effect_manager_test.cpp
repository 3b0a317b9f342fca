// The post-effect manager on the recording device without technique files:
// set-up that cannot build falls back to drawing straight to the back
// buffer, releases all it made, and the device-loss pair releases an
// unbuilt manager without rebuilding it.

#include "game/render/posteffect/post_effect_manager.h"

#include <gtest/gtest.h>

#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/tone_map_accessory.h"
#include "engine/scene/posteffect/post_effect_system.h"
#include "game/render/frame/render_frame_services.h"
#include "game/ui/screen_render_textures.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

class PostEffectManagerTest : public hxgl::test::GfxDeviceTest {
 protected:
  static constexpr uint32_t kHeapBytes = 2u << 20;

  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(CreateScreenRenderTextures(320, 180, false));
    heapFree_ = GetProgramHeap().heap.GetFreeBytes();
    systemBlocks_ = hxgl::GetSystemAllocator()->GetUsedBlockCount();
  }
  void TearDown() override {
    DestroyPostEffectManager();
    DestroyScreenRenderTextures();
    GfxDeviceTest::TearDown();
  }
  void ExpectNothingHeld() {
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), heapFree_);
    EXPECT_EQ(hxgl::GetSystemAllocator()->GetUsedBlockCount(), systemBlocks_);
    EXPECT_EQ(hxgl::GetToneMapState().current, nullptr);
    EXPECT_EQ(hxgl::CPostEffectSystem::Current(), nullptr);
  }

  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> scope_;
  ScopedProgramHeap heap_{kHeapBytes};
  uint32_t heapFree_ = 0;
  int32_t systemBlocks_ = 0;
};

TEST_F(PostEffectManagerTest, ASetupWithoutTechniqueFilesLeavesThePathDisabledAndReleasesEverything) {
  CPostEffectManager* manager = CreatePostEffectManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(CreatePostEffectManager(), manager);
  PostEffectMgr::Setup(manager);
  EXPECT_EQ(manager->pfx.enabled, 0);
  EXPECT_EQ(manager->built, 0);
  EXPECT_NE(manager->workBlock, nullptr);
  // The tone-map parameter is in force and the accessory was made from
  // the "ToneMap" declaration.
  EXPECT_EQ(hxgl::GetToneMapState().current, manager->toneMapParameter);
  EXPECT_NE(manager->toneMapAccessory, nullptr);
  // The failed build keeps what it made until the release; the scene
  // target is the 2D table's 8-bit scene copy.
  EXPECT_EQ(manager->pfx.sceneTarget, GetScreenRenderTextures()->entries[kSceneCopyRenderTargetEntry].texture);

  // Not enabled: the tone map falls back to a neutral white level and
  // exposure.
  manager->toneMapParameter->curveValue = 3.0f;
  manager->toneMapParameter->dirty = false;
  PostEffectMgr::ResetToneMapParameter(manager);
  EXPECT_EQ(manager->toneMapParameter->curveValue, 1.0f);
  EXPECT_EQ(manager->toneMapParameter->fixedExposure, 1.0f);
  EXPECT_TRUE(manager->toneMapParameter->dirty);

  // A second set-up starts over without piling up.
  PostEffectMgr::Setup(manager);
  PostEffectMgr::Release(manager);
  EXPECT_EQ(manager->workBlock, nullptr);
  DestroyPostEffectManager();
  EXPECT_EQ(GetPostEffectManager(), nullptr);
  ExpectNothingHeld();
}

TEST_F(PostEffectManagerTest, WhileDisabledTheViewIsClearedAndDrawnStraightToTheBackBuffer) {
  CPostEffectManager* manager = CreatePostEffectManager();
  ASSERT_NE(manager, nullptr);
  PostEffectMgr::Setup(manager);
  ASSERT_EQ(manager->pfx.enabled, 0);
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  EXPECT_TRUE(PostEffectMgr::SetupViewPassIfEnabled(manager, 0));
  capture_.ClearCalls();
  EXPECT_TRUE(PostEffectMgr::SetupViewPass(&manager->pfx, 0));
  EXPECT_FALSE(Calls("Clear").empty());
  const uint32_t depth = device_->GetTargetStackDepth();
  EXPECT_TRUE(PostEffectMgr::RenderTechnique(0, &manager->pfx));
  EXPECT_TRUE(PostEffectMgr::RenderTechniqueIfEnabled(manager, 1));
  // Nothing was pushed, so nothing is popped.
  EXPECT_EQ(device_->GetTargetStackDepth(), depth);
  device_->EndScene();
}

TEST_F(PostEffectManagerTest, TheDeviceLossPairReleasesAnUnbuiltManagerAndRebuildsNothing) {
  ReleasePostEffectTargets();
  EXPECT_TRUE(RecreatePostEffectTargets());
  CPostEffectManager* manager = CreatePostEffectManager();
  ASSERT_NE(manager, nullptr);
  PostEffectMgr::Setup(manager);
  ASSERT_EQ(manager->built, 0);
  ASSERT_NE(manager->pfx.system, nullptr);
  ASSERT_NE(manager->pfx.sceneTarget, nullptr);
  // What the failed build made goes before the reset: above all the
  // reference on the screen's scene target, which the reset must free.
  ReleasePostEffectTargets();
  EXPECT_EQ(manager->pfx.system, nullptr);
  EXPECT_EQ(manager->pfx.textureCreator, nullptr);
  EXPECT_EQ(manager->pfx.sceneTarget, nullptr);
  EXPECT_EQ(manager->pfx.sceneTargetHeld, 0);
  EXPECT_TRUE(RecreatePostEffectTargets());
  EXPECT_EQ(manager->pfx.system, nullptr);
  EXPECT_EQ(manager->pfx.enabled, 0);
  DestroyPostEffectManager();
  ExpectNothingHeld();
}

// A scene's unload lets go of the borrowed scene target alone: the
// reference goes back once, however often it is asked, and a view pass
// then pushes nothing; the next set-up takes the target again.
TEST_F(PostEffectManagerTest, ReleasingTheSceneTargetGivesItsReferenceBackOnce) {
  CPostEffectManager* manager = CreatePostEffectManager();
  ASSERT_NE(manager, nullptr);
  hxgl::CDX9Texture* scene = GetScreenRenderTextures()->entries[kSceneCopyRenderTargetEntry].texture;
  ASSERT_NE(scene, nullptr);
  const int32_t tableCount = scene->GetRefCount();
  PostEffectMgr::Setup(manager);
  ASSERT_EQ(manager->pfx.sceneTarget, scene);
  ASSERT_EQ(manager->pfx.sceneTargetHeld, 1);
  const int32_t heldCount = scene->GetRefCount();
  ASSERT_GT(heldCount, tableCount);
  hxgl::CPostEffectSystem* system = manager->pfx.system;

  manager->pfx.ReleaseSceneTarget();
  EXPECT_EQ(manager->pfx.sceneTarget, nullptr);
  EXPECT_EQ(manager->pfx.sceneTargetHeld, 0);
  EXPECT_EQ(scene->GetRefCount(), heldCount - 1);
  // The rest of the build stays until the release.
  EXPECT_EQ(manager->pfx.system, system);
  manager->pfx.ReleaseSceneTarget();
  EXPECT_EQ(scene->GetRefCount(), heldCount - 1);
  // The release takes the texture creator's reference with the creator,
  // and ours no second time: the table keeps its own.
  manager->pfx.ReleaseAll();
  EXPECT_EQ(scene->GetRefCount(), tableCount);

  // Even with the path on, a view without the target draws straight on.
  manager->pfx.enabled = 1;
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  const uint32_t depth = device_->GetTargetStackDepth();
  EXPECT_FALSE(PostEffectMgr::SetupViewPass(&manager->pfx, 0));
  EXPECT_EQ(manager->pfx.viewPushed[0], 0);
  EXPECT_EQ(device_->GetTargetStackDepth(), depth);
  device_->EndScene();

  PostEffectMgr::Setup(manager);
  EXPECT_EQ(manager->pfx.sceneTarget, scene);
  EXPECT_EQ(scene->GetRefCount(), heldCount);
  DestroyPostEffectManager();
  EXPECT_EQ(scene->GetRefCount(), tableCount);
  ExpectNothingHeld();
}

TEST_F(PostEffectManagerTest, ABuiltManagerThatCannotRebuildAfterAResetReportsIt) {
  CPostEffectManager* manager = CreatePostEffectManager();
  ASSERT_NE(manager, nullptr);
  PostEffectMgr::Setup(manager);
  // As after a successful set-up whose technique files are gone by the
  // time of the reset.
  manager->built = 1;
  manager->pfx.enabled = 1;
  ReleasePostEffectTargets();
  EXPECT_FALSE(RecreatePostEffectTargets());
  EXPECT_EQ(manager->pfx.enabled, 0);
  DestroyPostEffectManager();
  ExpectNothingHeld();
}

TEST_F(PostEffectManagerTest, AShortProgramHeapStopsTheSetUp) {
  CPostEffectManager* manager = CreatePostEffectManager();
  ASSERT_NE(manager, nullptr);
  const uint32_t free = GetProgramHeap().heap.GetFreeBytes();
  void* filler = GetProgramHeap().heap.AllocAligned(free - 4096, 16);
  ASSERT_NE(filler, nullptr);
  manager->pfx.enabled = 1;
  PostEffectMgr::Setup(manager);
  EXPECT_EQ(manager->pfx.enabled, 0);
  EXPECT_EQ(manager->built, 0);
  EXPECT_EQ(manager->workBlock, nullptr);
  EXPECT_EQ(hxgl::GetToneMapState().current, nullptr);
  GetProgramHeap().heap.Free(filler);
  DestroyPostEffectManager();
  ExpectNothingHeld();
}

}  // namespace
