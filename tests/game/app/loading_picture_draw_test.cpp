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
#include "game/ui/resource_slots.h"
#include "game/ui/sprite_sheet.h"
#include "engine/gfx/dx9_tex_context.h"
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
// The screen of the fixture's device (the tiles' test uses a full one).
int32_t g_screenWidth = kLoadWidth, g_screenHeight = kLoadHeight;

constexpr uint32_t kSheetYellow = 0xFFFFFF00u;
constexpr uint32_t kSheetCyan = 0xFF00FFFFu;

// A texture file of 16 x 16 texel textures, texture i every texel argb[i].
std::vector<uint8_t> TextureFile(const std::vector<uint32_t>& argb) {
  datawriters::Gt1gWriter writer("0600");
  for (const uint32_t colour : argb) {
    datawriters::Gt1gTexture t;
    t.formatCode = 1;
    t.log2Width = t.log2Height = 4;
    t.levels = 1;
    t.data.resize(datawriters::Gt1gWriter::DataBytes(t));
    for (size_t b = 0; b < t.data.size(); b += 4) std::memcpy(&t.data[b], &colour, 4);
    writer.Add(t);
  }
  return writer.Build();
}

// A picture of 15 textures, every texel `argb`.
std::vector<uint8_t> LoadingPictureFile(uint32_t argb) {
  return TextureFile(std::vector<uint32_t>(kTiledBackgroundTiles, argb));
}

class LoadingPictureDrawTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    datawriters::LinkDataArchiveWriter archive;
    archive.AddStored(kDefaultLoadingPicture, LoadingPictureFile(kLoadRed));
    archive.AddStored(GetLoadingPictureResourceId(0), LoadingPictureFile(kLoadBlue));
    archive.AddStored(GetLoadingPictureResourceId(513), LoadingPictureFile(kLoadGreen));
    // Pictures 162 and 499 have no file. Officer kinds 0 and 1 have
    // their portraits, kind 2 none.
    archive.AddStored(GetOfficerKindResourceId(0), TextureFile({kLoadGreen}));
    archive.AddStored(GetOfficerKindResourceId(1), TextureFile({kLoadBlue}));
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
    g_screenWidth = ScreenWidth();
    g_screenHeight = ScreenHeight();
    device_ = MakeRecordingTestDevice("LoadingPictureDrawTest", g_screenWidth, g_screenHeight);
    ASSERT_NE(device_, nullptr);
    ui_->screenSize = []() { return UiScreenSize{g_screenWidth, g_screenHeight, g_screenHeight}; };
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
    DestroyDrawList();
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }

  virtual int32_t ScreenWidth() const { return kLoadWidth; }
  virtual int32_t ScreenHeight() const { return kLoadHeight; }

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
    if (x >= desc.width || y >= desc.height) {
      back->Release();
      return 0xBAD0000u | desc.width;
    }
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

// The tiles are laid out on a full screen.
class LoadingTilesDrawTest : public LoadingPictureDrawTest {
 protected:
  int32_t ScreenWidth() const override { return 640; }
  int32_t ScreenHeight() const override { return 360; }
};

// The officer tiles: each officer's portrait at the top of its 210-wide
// column over the sheet's backing, the name plate under it, the rest of the
// screen black; no kinds give a black screen; a portrait that cannot be
// loaded draws nothing; no sheet, nothing. The sheet always goes back.
TEST_F(LoadingTilesDrawTest, TheTilesShowEachOfficerInItsColumnOrABlackScreen) {
  const uint32_t yellow = kSheetYellow & 0xFFFFFF, cyan = kSheetCyan & 0xFFFFFF;
  const uint32_t green = kLoadGreen & 0xFFFFFF, blue = kLoadBlue & 0xFFFFFF;
  struct Pixel {
    uint32_t x, y, colour;
  };
  struct Case {
    const char* name;
    std::vector<int32_t> kinds;
    bool sheet;
    std::vector<Pixel> pixels;  // empty: nothing drawn nor presented
  };
  // Column i from x = 210 i: the portrait to y = 210, the plate to 270,
  // the backing to the bottom.
  const Case cases[] = {
      {"two officers",
       {0, 1},
       true,
       {{100, 100, green}, {300, 100, blue}, {100, 240, cyan}, {300, 240, cyan}, {100, 320, yellow},
        {300, 320, yellow}, {500, 100, 0}, {500, 320, 0}}},
      {"no officers: a black screen", {}, true, {{100, 100, 0}, {320, 180, 0}, {639, 359, 0}}},
      {"a kind above 82 keeps its backing", {90, 1}, true, {{100, 100, yellow}, {300, 100, blue}}},
      {"a portrait without a file draws nothing", {0, 2}, true, {}},
      {"no sheet, no tiles", {0}, false, {}},
  };
  const std::vector<uint8_t> sheetFile = TextureFile({kSheetYellow, kSheetCyan});
  GetGameSystem()->quit.store(0);
  for (const Case& c : cases) {
    LoadingRecord record;
    record.kindCount = static_cast<int32_t>(c.kinds.size());
    for (size_t i = 0; i < c.kinds.size(); ++i) record.kinds[i] = c.kinds[i];
    if (c.sheet) {
      record.sheet = CreateTexContextFromMemory(sheetFile.data(), static_cast<uint32_t>(sheetFile.size()));
      ASSERT_NE(record.sheet, nullptr) << c.name;
    }
    Paint(0xFF808080u);
    const uint32_t presents = capture_.Presents();
    DrawLoadingTiles(&record);
    EXPECT_EQ(record.sheet, nullptr) << c.name;
    EXPECT_EQ(Get2DDrawListCount(), 0) << c.name;
    if (c.pixels.empty()) {
      EXPECT_EQ(capture_.Presents(), presents) << c.name;
      EXPECT_EQ(BackBufferPixel(100, 100), 0x808080u) << c.name;
      continue;
    }
    EXPECT_EQ(capture_.Presents(), presents + 2) << c.name;
    for (const Pixel& p : c.pixels) {
      EXPECT_EQ(BackBufferPixel(p.x, p.y), p.colour) << c.name << " " << p.x << "," << p.y;
    }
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
