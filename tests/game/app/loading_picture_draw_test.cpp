// The loading picture drawn from the archive onto the software raster: the
// chosen picture, the default one in its place, nothing for a missing
// picture of the fixed ranges or while quitting, and the picture shown
// rather than cleared away.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/shared_random.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"
#include "game/app/device_lost_resolver.h"
#include "game/app/game_settings.h"
#include "game/app/game_system.h"
#include "game/app/loading_pictures.h"
#include "game/app/texture_quality.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/wallpaper_record.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/tiled_background.h"
#include "game/ui/ui_services.h"
#include "platform/testkit/gfx_capture.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/gt1g_writer.h"

namespace {

using ScopedUiForLoading = ScopedServices<&GetUiServices, &InstallUiServices>;

constexpr uint32_t kLoadRed = 0xFFFF0000u;
constexpr uint32_t kLoadBlue = 0xFF0000FFu;
constexpr uint32_t kLoadGreen = 0xFF00FF00u;
constexpr int32_t kLoadWidth = 64, kLoadHeight = 36;

// A picture of 15 textures of 16 x 16 texels, every texel `argb`.
std::vector<uint8_t> LoadingPictureFile(uint32_t argb) {
  datawriters::Gt1gWriter writer("0600");
  for (uint32_t i = 0; i < kTiledBackgroundTiles; ++i) {
    datawriters::Gt1gTexture t;
    t.formatCode = 1;
    t.log2Width = t.log2Height = 4;
    t.levels = 1;
    t.data.resize(datawriters::Gt1gWriter::DataBytes(t));
    for (size_t b = 0; b < t.data.size(); b += 4) std::memcpy(&t.data[b], &argb, 4);
    writer.Add(t);
  }
  return writer.Build();
}

class LoadingPictureDrawTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    datawriters::LinkDataArchiveWriter archive;
    archive.AddStored(kDefaultLoadingPicture, LoadingPictureFile(kLoadRed));
    archive.AddStored(GetLoadingPictureResourceId(0), LoadingPictureFile(kLoadBlue));
    archive.AddStored(GetLoadingPictureResourceId(513), LoadingPictureFile(kLoadGreen));
    // Pictures 162 and 499 have no file.
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
    device_ = MakeRecordingTestDevice("LoadingPictureDrawTest", kLoadWidth, kLoadHeight);
    ASSERT_NE(device_, nullptr);
    ui_->screenSize = []() { return UiScreenSize{kLoadWidth, kLoadHeight, kLoadHeight}; };
    // As production installs it: the pictures go through the filtered creator.
    ui_->createTexContext = [](const void* data, uint32_t size) { return CreateFilteredTexContext(data, size); };
    ASSERT_TRUE(Create2DDrawList());
    InitGameModeState();
    InitGameSystem(GetGameSystem());
    ASSERT_TRUE(AllocateWallpaperTable());
    ASSERT_TRUE(AllocateGameProgressData());
    for (int32_t n = 0; n < kWallpaperRecordCount; ++n) {
      WallpaperRecord* record = GetWallpaperRecord(GetWallpaperTable(), n);
      SetWallpaperField(record, WALLPAPER_INDEX, n);
      SetWallpaperField(record, WALLPAPER_WORD2, 0);
    }
    GetGameSettings().texture = 0;
    SetRandomSeed(777);
  }
  void TearDown() override {
    ReleaseGameProgressData();
    ReleaseWallpaperTable();
    InitGameModeState();
    InitGameSystem(GetGameSystem());
    Release2DDrawList();
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }

  static void UnlockOnly(const std::vector<int32_t>& pictures) {
    GameProgressCopy* copy = SelectProgressCopy(GetGameProgressData(), false);
    for (int32_t n = 0; n < kLoadingPictureCount; ++n) SetProgressFlag(copy, PROGRESS_SET_GALLERY_2, n, false);
    for (const int32_t n : pictures) SetProgressFlag(copy, PROGRESS_SET_GALLERY_2, n);
  }

  // The back buffer's pixel at (x, y) as 0xRRGGBB.
  uint32_t BackBufferPixel(uint32_t x, uint32_t y) {
    pf::gfx::CDevice9* d3d = device_->GetD3DDevice();
    pf::gfx::CSurface9* back = nullptr;
    if (d3d->GetBackBuffer(0, 0, pf::gfx::kBackBufferTypeMono, &back) != pf::S_OK) return 0xDEAD;
    pf::gfx::SurfaceDesc desc{};
    back->GetDesc(&desc);
    pf::gfx::CSurface9* copy = nullptr;
    uint32_t pixel = 0xDEAD;
    pf::gfx::LockedRect locked;
    if (d3d->CreateOffscreenPlainSurface(desc.width, desc.height, desc.format, pf::gfx::kPoolSystemMem, &copy) ==
            pf::S_OK &&
        d3d->GetRenderTargetData(back, copy) == pf::S_OK &&
        copy->LockRect(&locked, nullptr, pf::gfx::kLockReadOnly) == pf::S_OK) {
      std::memcpy(&pixel, static_cast<const uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 4);
      pixel &= 0x00FFFFFFu;
      copy->UnlockRect();
    }
    if (copy != nullptr) copy->Release();
    back->Release();
    return pixel;
  }

  // Fills the back buffer with a colour the draw would replace.
  void Paint(uint32_t argb) {
    ASSERT_TRUE(device_->BeginScene(hxgl::kClearColorTargets,
                                    hxgl::S_DX9_GD_COLOR{static_cast<uint8_t>(argb >> 16),
                                                         static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb),
                                                         255},
                                    1.0f, 0));
    device_->EndScene();
  }

  pf::testkit::GfxCapture capture_;
  ScopedUiForLoading ui_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
};

TEST_F(LoadingPictureDrawTest, TheChosenPictureOrItsFallbackCoversTheScreenAndIsPresented) {
  struct Case {
    const char* name;
    std::vector<int32_t> unlocked;
    bool quitting;
    int64_t colour;  // -1: nothing drawn nor presented
  };
  const Case cases[] = {
      {"nothing unlocked: the default picture", {}, false, kLoadRed & 0xFFFFFF},
      {"picture 0", {0}, false, kLoadBlue & 0xFFFFFF},
      {"picture 513, a gallery still", {513}, false, kLoadGreen & 0xFFFFFF},
      {"a gallery still without a file falls back", {162}, false, kLoadRed & 0xFFFFFF},
      {"a fixed-range picture without a file draws nothing", {499}, false, -1},
      {"no fallback while quitting", {162}, true, -1},
      {"a loaded picture is not shown while quitting", {0}, true, -1},
  };
  for (const Case& c : cases) {
    UnlockOnly(c.unlocked);
    GetGameSystem()->quit.store(c.quitting ? 1 : 0);
    Paint(0xFF808080u);
    const uint32_t presents = capture_.Presents();
    DrawLoadingPicture();
    if (c.colour < 0) {
      EXPECT_EQ(capture_.Presents(), presents) << c.name;
      EXPECT_EQ(BackBufferPixel(5, 5), 0x808080u) << c.name;
    } else {
      // Two frames of the picture, each followed by a message pass.
      EXPECT_EQ(capture_.Presents(), presents + 2) << c.name;
      for (auto [x, y] : {std::pair{1u, 1u}, std::pair{63u, 35u}, std::pair{30u, 20u}}) {
        EXPECT_EQ(BackBufferPixel(x, y), static_cast<uint32_t>(c.colour)) << c.name << " " << x << "," << y;
      }
    }
    EXPECT_EQ(Get2DDrawListCount(), 0) << c.name;
  }
}

TEST_F(LoadingPictureDrawTest, EachFramePumpsMessagesSoAFinishedResetIsTakenUp) {
  UnlockOnly({0});
  GetGameSystem()->quit.store(0);
  GetDeviceContext()->resetPending = 1;
  DrawLoadingPicture();
  EXPECT_EQ(GetDeviceContext()->resetPending, 0);
  GetDeviceContext()->resetPending = 0;
}

TEST_F(LoadingPictureDrawTest, ALostDeviceDrawsNothingAndTheTextureGoesBack) {
  UnlockOnly({0});
  capture_.LoseDeviceAfterPresents(0);
  capture_.FailResets(1);
  device_->Present();
  ASSERT_TRUE(device_->ResetFailed());
  const uint32_t free = Heap().GetFreeBytes();
  capture_.ClearCalls();
  DrawLoadingPicture();
  EXPECT_TRUE(capture_.Calls("BeginScene").empty());
  EXPECT_EQ(Heap().GetFreeBytes(), free);
}

}  // namespace
