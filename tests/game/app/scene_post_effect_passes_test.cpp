// The scene passes with no post-effect member: the process-wide manager,
// built from technique files in the archive, takes the view's main and
// transparent draws into its scene target and puts its technique onto the
// back buffer before the final pass.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "game/app/scene_render_passes.h"
#include "game/app/scene_render_systems.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/posteffect/post_effect_manager.h"
#include "game/ui/screen_render_textures.h"
#include "tests/game/render/posteffect/post_effect_archive_fixture.h"

namespace {

// The actor lists, noting the colour target each phase draws into.
class TargetNotingActors final : public IActorViewDraws {
 public:
  explicit TargetNotingActors(hxgl::CDX9GraphicsDevice* device) : device_(device) {}
  void DrawOffsetList(int32_t, int32_t phase) override { Note(phase); }
  void DrawSubList(int32_t) override { Note(2); }
  void DrawMainList(int32_t) override { Note(3); }
  void DrawDeferredList(int32_t) override { Note(4); }

  hxgl::CDX9Surface* targets[5] = {};

 private:
  void Note(int32_t phase) {
    hxgl::S_DX9_GD_TARGET_SET* top = device_->GetTopTargets();
    targets[phase] = top != nullptr ? top->Color(0) : nullptr;
  }
  hxgl::CDX9GraphicsDevice* device_;
};

class ScenePostEffectPassTest : public PostEffectArchiveFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(SetUpPostEffectWorld("ScenePostEffectPassTest")); }
};

TEST_F(ScenePostEffectPassTest, TheViewDrawsIntoTheManagersSceneTargetUntilItsTechnique) {
  CPostEffectManager* manager = CreatePostEffectManager();
  ASSERT_NE(manager, nullptr);
  PostEffectMgr::Setup(manager);
  ASSERT_EQ(manager->pfx.enabled, 1);
  TargetNotingActors actors(device_);
  SceneRenderSystems systems;
  systems.actors = &actors;
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  hxgl::CDX9Surface* back = device_->GetTopTargets()->Color(0);
  hxgl::CDX9Surface* scene = manager->pfx.sceneTarget->LevelSurface(0);
  const uint32_t depth = device_->GetTargetStackDepth();
  RenderView(0, 0, device_, &systems);
  EXPECT_EQ(actors.targets[1], scene);
  EXPECT_EQ(actors.targets[2], scene);
  EXPECT_EQ(actors.targets[3], scene);
  EXPECT_EQ(actors.targets[4], back);
  EXPECT_EQ(device_->GetTargetStackDepth(), depth);

  // The path switched off: every phase draws straight onto the back buffer.
  manager->pfx.enabled = 0;
  RenderView(0, 0, device_, &systems);
  EXPECT_EQ(actors.targets[1], back);
  EXPECT_EQ(actors.targets[4], back);
  EXPECT_EQ(device_->GetTargetStackDepth(), depth);
  device_->EndScene();
}

}  // namespace
