// The post-effect manager built from technique files in the archive: what
// a successful set-up holds, the per-view passes, and the release and
// rebuild around a device reset giving the same targets back.

#include <gtest/gtest.h>

#include <utility>

#include <vector>

#include "engine/core/memory/dx9_system.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/tone_map_accessory.h"
#include "engine/scene/posteffect/post_effect.h"
#include "engine/scene/posteffect/post_effect_param_container.h"
#include "engine/scene/posteffect/post_effect_system.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/posteffect/post_effect_manager.h"
#include "game/ui/screen_render_textures.h"
#include "tests/game/render/posteffect/post_effect_archive_fixture.h"

namespace {

// Width, height and format code compared as one value, so a target rebuilt after a reset can be
// matched with the first one even if its pointer differs.
struct PfxTargetShape {
  uint32_t width, height, format;
  bool operator==(const PfxTargetShape&) const = default;
};

// A null texture gives an all-zero shape, so a missing target fails the comparison with readable
// numbers instead of crashing the test.
PfxTargetShape PfxShapeOf(const hxgl::CDX9Texture* texture) {
  if (texture == nullptr) return {0, 0, 0};
  return {texture->slot.width, texture->slot.height, texture->slot.FormatCode()};
}

class PostEffectManagerArchiveTest : public PostEffectArchiveFixture {
 protected:
  void SetUp() override {
    // An ASSERT inside the helper returns from the helper alone. The wrapper ends this SetUp too,
    // so nothing below runs on a half-made world.
    ASSERT_NO_FATAL_FAILURE(SetUpPostEffectWorld("PostEffectManagerArchive"));
    // Level 0 answers 3 and other levels 4, so a test can tell which level filled which variant
    // slot.
    render_->qualityValue = [](int32_t level, int32_t) { return level == 0 ? 3 : 4; };
    // Both counts are taken with the world up but no manager yet. What a manager allocates is then
    // the whole difference, and it must be back at these numbers once the manager is destroyed.
    heapFree_ = Heap().GetFreeBytes();
    systemBlocks_ = hxgl::GetSystemAllocator()->GetUsedBlockCount();
  }

  uint32_t heapFree_ = 0;
  int32_t systemBlocks_ = 0;
};

TEST_F(PostEffectManagerArchiveTest, ASetUpBuildsBothViewsAndAResetRebuildsTheSameTargets) {
  CPostEffectManager* manager = CreatePostEffectManager();
  ASSERT_NE(manager, nullptr);
  PostEffectMgr::Setup(manager);
  ASSERT_EQ(manager->built, 1);
  ASSERT_EQ(manager->pfx.enabled, 1);
  // The reference stays good through the release and the rebuild below: those empty and refill the
  // manager in place, and only DestroyPostEffectManager ends it.
  CHXGLPfxManager& pfx = manager->pfx;
  for (uint32_t view = 0; view < kPostEffectViews; ++view) {
    EXPECT_EQ(pfx.activeTechnique[view], 0u);
    EXPECT_EQ(pfx.techniqueVariant[view][0], 3u);
    EXPECT_EQ(pfx.techniqueVariant[view][1], 4u);
    EXPECT_EQ(pfx.techniqueVariant[view][2], 0u);
    for (uint32_t kind = 0; kind < kPostEffectTechniqueKinds; ++kind) {
      EXPECT_NE(pfx.techniques[view][kind], nullptr);
      EXPECT_NE(pfx.containers[view][kind], nullptr);
    }
  }
  // The views' techniques are apart: one per view from the same file.
  EXPECT_NE(pfx.techniques[0][0], pfx.techniques[1][0]);
  // The table owns this texture and keeps it while the manager lets go, so the same pointer can be
  // expected again after the rebuild.
  hxgl::CDX9Texture* scene = GetScreenRenderTextures()->entries[kSceneCopyRenderTargetEntry].texture;
  EXPECT_EQ(pfx.sceneTarget, scene);
  EXPECT_EQ(pfx.sceneTargetHeld, 1);
  EXPECT_EQ(PfxShapeOf(pfx.luminanceTarget), (PfxTargetShape{4, 3, 1}));
  EXPECT_EQ(hxgl::GetToneMapState().current, manager->toneMapParameter);
  EXPECT_EQ(manager->toneMapParameter->curveValue, 4.2f);

  // The device-loss pair: everything goes, then comes back alike.
  ReleasePostEffectTargets();
  EXPECT_EQ(pfx.system, nullptr);
  EXPECT_EQ(pfx.sceneTarget, nullptr);
  EXPECT_EQ(pfx.luminanceTarget, nullptr);
  EXPECT_EQ(pfx.techniques[1][2], nullptr);
  ASSERT_TRUE(RecreatePostEffectTargets());
  EXPECT_EQ(pfx.enabled, 1);
  EXPECT_EQ(pfx.sceneTarget, scene);
  EXPECT_EQ(PfxShapeOf(pfx.luminanceTarget), (PfxTargetShape{4, 3, 1}));
  EXPECT_NE(pfx.techniques[1][2], nullptr);
  EXPECT_EQ(pfx.allocator, nullptr);  // rebuilt over the engine's default allocator

  // Destroyed here rather than left to TearDown, because the leak checks must run after it.
  // TearDown calls it once more, with no manager left.
  DestroyPostEffectManager();
  EXPECT_EQ(Heap().GetFreeBytes(), heapFree_);
  EXPECT_EQ(hxgl::GetSystemAllocator()->GetUsedBlockCount(), systemBlocks_);
  // Both are process-wide pointers to what the manager had set up. Left set, they would lead the
  // next user to freed objects.
  EXPECT_EQ(hxgl::CPostEffectSystem::Current(), nullptr);
  EXPECT_EQ(hxgl::GetToneMapState().current, nullptr);
}

TEST_F(PostEffectManagerArchiveTest, AViewIsDrawnIntoTheSceneTargetAndItsTechniqueOntoTheBackBuffer) {
  CPostEffectManager* manager = CreatePostEffectManager();
  ASSERT_NE(manager, nullptr);
  PostEffectMgr::Setup(manager);
  ASSERT_EQ(manager->pfx.enabled, 1);
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  // The depth is read inside the scene and before the view pass, so it is the level that the
  // technique's pop must come back to.
  const uint32_t depth = device_->GetTargetStackDepth();
  // View 0 runs kind 0, which copies the accessory's exposure into the tone-map parameter during
  // the view pass.
  manager->pfx.accessoryExposure[0] = 0.5f;
  ASSERT_TRUE(PostEffectMgr::SetupViewPassIfEnabled(manager, 0));
  EXPECT_GT(device_->GetTargetStackDepth(), depth);
  // The top of the stack must be the scene target itself: a greater depth alone would not show
  // where the view is drawn.
  EXPECT_EQ(device_->GetTopTargets()->Color(0), manager->pfx.sceneTarget->LevelSurface(0));
  EXPECT_EQ(manager->toneMapParameter->fixedExposure, 0.5f);
  PostEffectMgr::RenderTechniqueIfEnabled(manager, 0);
  // The view pass pushes and the technique pops, so the two calls work as a pair and leave the
  // stack balanced.
  EXPECT_EQ(device_->GetTargetStackDepth(), depth);

  // The plain kind: the exposure is the accessory's business no more.
  manager->pfx.activeTechnique[1] = 2;
  // 0.75 differs from the 0.5 that view 0 left behind. If kind 2 still copied the accessory's
  // exposure, the parameter would read 0.75 after the pass.
  manager->pfx.accessoryExposure[1] = 0.75f;
  ASSERT_TRUE(PostEffectMgr::SetupViewPass(&manager->pfx, 1));
  EXPECT_EQ(manager->toneMapParameter->fixedExposure, 0.5f);
  PostEffectMgr::RenderTechnique(1, &manager->pfx);
  EXPECT_EQ(device_->GetTargetStackDepth(), depth);
  device_->EndScene();
}

TEST_F(PostEffectManagerArchiveTest, WithoutTheScreensSceneTargetTheBuildFailsAndThePathStaysOff) {
  // The table's scene copy is missing (taken out here, put back below).
  hxgl::CDX9Texture*& entry = GetScreenRenderTextures()->entries[kSceneCopyRenderTargetEntry].texture;
  // The entry is a reference into the table, so the exchange empties the table's own slot and the
  // assignment at the end refills it. The texture's reference passes through the local pointer
  // meanwhile, and the table can release it at tear-down.
  hxgl::CDX9Texture* const kept = std::exchange(entry, nullptr);
  CPostEffectManager* manager = CreatePostEffectManager();
  ASSERT_NE(manager, nullptr);
  PostEffectMgr::Setup(manager);
  EXPECT_EQ(manager->built, 0);
  EXPECT_EQ(manager->pfx.enabled, 0);
  // Off, the view pass draws straight to the back buffer and pushes nothing.
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  const uint32_t depth = device_->GetTargetStackDepth();
  // True although nothing was redirected: a path that is off counts as success, so the caller goes
  // on and draws its view.
  EXPECT_TRUE(PostEffectMgr::SetupViewPassIfEnabled(manager, 0));
  EXPECT_TRUE(PostEffectMgr::RenderTechniqueIfEnabled(manager, 0));
  EXPECT_EQ(device_->GetTargetStackDepth(), depth);
  device_->EndScene();
  DestroyPostEffectManager();
  entry = kept;
}

TEST_F(PostEffectManagerArchiveTest, AViewPassThatPushedNothingLeavesTheCallersTargetsAlone) {
  CPostEffectManager* manager = CreatePostEffectManager();
  ASSERT_NE(manager, nullptr);
  PostEffectMgr::Setup(manager);
  ASSERT_EQ(manager->pfx.enabled, 1);
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  const uint32_t base = device_->GetTargetStackDepth();
  // Stands in for a target the caller had pushed. The luminance surface serves because it is not
  // the scene target, so the check on the top of the stack can tell them apart.
  hxgl::CDX9Surface* own = manager->pfx.luminanceTarget->LevelSurface(0);
  ASSERT_TRUE(device_->PushColorTargets(1, &own, true));
  // In screen-space mode the device refuses the scene target without
  // trying a push.
  ASSERT_TRUE(device_->Begin2D());
  EXPECT_FALSE(PostEffectMgr::SetupViewPass(&manager->pfx, 0));
  device_->End2D();
  // Called although the view pass failed. A pop here would take the caller's surface, so the depth
  // must stay at base + 1, with that surface on top.
  PostEffectMgr::RenderTechnique(0, &manager->pfx);
  EXPECT_EQ(device_->GetTargetStackDepth(), base + 1);
  EXPECT_EQ(device_->GetTopTargets()->Color(0), own);
  // The test undoes its own push, since neither pass did.
  device_->PopRenderTargets();
  EXPECT_EQ(device_->GetTargetStackDepth(), base);

  // After the reset's release the path is off until the rebuild, so the
  // passes push and pop nothing.
  ReleasePostEffectTargets();
  EXPECT_EQ(manager->pfx.enabled, 0);
  EXPECT_TRUE(PostEffectMgr::SetupViewPassIfEnabled(manager, 0));
  EXPECT_TRUE(PostEffectMgr::RenderTechniqueIfEnabled(manager, 0));
  EXPECT_EQ(device_->GetTargetStackDepth(), base);
  device_->EndScene();
  // This manager had been built before the release, so the rebuild runs and turns the path on
  // again.
  ASSERT_TRUE(RecreatePostEffectTargets());
  EXPECT_EQ(manager->pfx.enabled, 1);
}

}  // namespace
