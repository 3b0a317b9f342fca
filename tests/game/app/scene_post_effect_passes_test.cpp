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
#include "game/ui/render_target_table.h"
#include "platform/testkit/gfx_capture.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/engine/scene/posteffect/post_effect_system_fixture.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/scoped_services.h"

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

class ScenePostEffectPassTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    device_ = MakeRecordingTestDevice("ScenePostEffectPassTest");
    ASSERT_NE(device_, nullptr);
    datawriters::LinkDataArchiveWriter writer;
    const std::vector<uint8_t> technique = datawriters::BuildSpq(hxgl::test::SingleKindFile("PostEffectFunctorOnce"));
    for (int32_t k = 0; k < 3; ++k) writer.AddStored(kPostEffectTechniqueFile + k, technique);
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(CreateRenderTargetTable(320, 180, false));
  }
  void TearDown() override {
    DestroyPostEffectManager();
    ReleaseRenderTargetTable();
    if (device_ != nullptr) device_->Release();
  }

  pf::testkit::GfxCapture capture_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> render_;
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
