#pragma once
// A world for the post-effect manager built from the archive: a recording
// device, the three technique files of one functor kind in the archive, the
// file system started on it and the 2D render-target table at 320 x 180.
// The tear-down destroys the process-wide manager a test made.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/posteffect/post_effect_manager.h"
#include "game/ui/screen_render_textures.h"
#include "platform/testkit/gfx_capture.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/engine/scene/posteffect/post_effect_system_fixture.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/scoped_services.h"

class PostEffectArchiveFixture : public ArchiveFixture {
 protected:
  // Called first by a test's SetUp, through ASSERT_NO_FATAL_FAILURE.
  void SetUpPostEffectWorld(const char* deviceName) {
    ArchiveFixture::SetUp();
    device_ = MakeRecordingTestDevice(deviceName);
    ASSERT_NE(device_, nullptr);
    datawriters::LinkDataArchiveWriter writer;
    const std::vector<uint8_t> technique = datawriters::BuildSpq(hxgl::test::SingleKindFile("PostEffectFunctorOnce"));
    for (int32_t k = 0; k < 3; ++k) writer.AddStored(kPostEffectTechniqueFile + k, technique);
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(CreateScreenRenderTextures(320, 180, false));
  }
  void TearDown() override {
    DestroyPostEffectManager();
    DestroyScreenRenderTextures();
    if (device_ != nullptr) device_->Release();
  }

  pf::testkit::GfxCapture capture_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> render_;
};
