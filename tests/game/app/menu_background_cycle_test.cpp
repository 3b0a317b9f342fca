// The menu background: picture packs loaded from either heap, the
// cross-fade's alphas and reach, and the background drawn through the 2D
// draw list onto the software raster.

#include "game/app/menu_background_cycle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "game/app/game_settings.h"
#include "game/app/texture_quality.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_services.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/gt1g_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace {

using ScopedUiForBackground = ScopedServices<&GetUiServices, &InstallUiServices>;

constexpr uint32_t kBgRed = 0xFFFF0000u;
constexpr uint32_t kBgBlue = 0xFF0000FFu;

// One picture: 15 textures of 16 x 16 with five levels, every texel `argb`.
std::vector<uint8_t> SolidPicture(uint32_t argb) {
  datawriters::Gt1gWriter writer("0600");
  for (uint32_t i = 0; i < kTiledBackgroundTiles; ++i) {
    datawriters::Gt1gTexture t;
    t.formatCode = 1;
    t.log2Width = t.log2Height = 4;
    t.levels = 5;
    t.data.resize(datawriters::Gt1gWriter::DataBytes(t));
    for (size_t b = 0; b < t.data.size(); b += 4) std::memcpy(&t.data[b], &argb, 4);
    writer.Add(t);
  }
  return writer.Build();
}

std::vector<uint8_t> PackOf(const std::vector<uint32_t>& colours) {
  datawriters::LinkDataContainerWriter writer(0);
  for (uint32_t c : colours) writer.Add(SolidPicture(c));
  return writer.Build();
}

class MenuBackgroundTest : public hxgl::test::GfxDeviceTest {
 protected:
  static constexpr uint32_t kHeapBytes = 4u << 20;

  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    alignas(16) static uint8_t arena[kHeapBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kHeapBytes, true));
    savedTexture_ = GetGameSettings().texture.load();
    ASSERT_TRUE(SetFrameRate(1));
    cycle_ = std::make_unique<MenuBackgroundCycle>();
  }
  void TearDown() override {
    ReleaseMenuBackgroundCycle(cycle_.get());
    Release2DDrawList();
    GetGameSettings().texture = savedTexture_;
    GfxDeviceTest::TearDown();
  }

  bool Load(const std::vector<uint8_t>& pack) {
    return LoadTexContextPack(pack.data(), static_cast<uint32_t>(pack.size()), cycle_.get());
  }

  // The alpha of group g's tiles, or -1 when they are hidden.
  int32_t GroupAlpha(uint32_t g) const {
    const CPrimSprt& s = cycle_->sprites[g][0];
    return s.IsHidden() ? -1 : s.colour.a;
  }

  // Draws the background into a 64 x 36 target that the screen size makes
  // screen-sized, and reads the pixel at (x, y) as 0xAARRGGBB.
  uint32_t DrawAndRead(uint32_t x, uint32_t y) {
    hxgl::CDX9Texture* target = device_->CreateSurfaceTexture(64, 36, 1, hxgl::kTexFormatA8R8G8B8, 0, 0);
    EXPECT_NE(target, nullptr);
    if (target == nullptr) return 0;
    hxgl::CDX9Surface* surface = target->LevelSurface(0);
    EXPECT_TRUE(device_->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
    EXPECT_TRUE(device_->SetColorTargets(1, &surface, hxgl::kClearColorTargets, hxgl::S_DX9_GD_COLOR{}));
    device_->SetDefaultStates();
    DrawMenuBackgroundCycle(cycle_.get());
    device_->PopRenderTargets();
    device_->EndScene();
    pf::gfx::CDevice9* d3d = device_->GetD3DDevice();
    pf::gfx::CSurface9* copy = nullptr;
    uint32_t pixel = 0;
    pf::gfx::LockedRect locked;
    if (pf::Succeeded(d3d->CreateOffscreenPlainSurface(64, 36, pf::gfx::kFmtA8R8G8B8, pf::gfx::kPoolSystemMem, &copy)) &&
        pf::Succeeded(d3d->GetRenderTargetData(surface->d3d, copy)) &&
        pf::Succeeded(copy->LockRect(&locked, nullptr, pf::gfx::kLockReadOnly))) {
      std::memcpy(&pixel, static_cast<const uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 4);
      copy->UnlockRect();
    }
    if (copy != nullptr) copy->Release();
    target->Release();
    return pixel;
  }

  int32_t savedTexture_ = 0;
  std::unique_ptr<MenuBackgroundCycle> cycle_;
};

TEST_F(MenuBackgroundTest, ANewRecordHidesEveryTileWithTheAdditivePreset) {
  EXPECT_EQ(cycle_->count, 0u);
  EXPECT_EQ(cycle_->phase, 0u);
  EXPECT_EQ(cycle_->flags, 0);
  for (uint32_t g : {0u, 151u, 299u}) {
    for (const CPrimSprt& s : cycle_->sprites[g]) {
      EXPECT_TRUE(s.IsHidden());
      EXPECT_EQ(PrimOutputPreset(s.header), kMenuBackgroundOutputPreset);
    }
  }
  EXPECT_EQ(GetMenuBackgroundCycle(), GetMenuBackgroundCycle());
}

TEST_F(MenuBackgroundTest, PackLoadsOnePicturePerSubFileFromEitherHeapAndFreesItsBuffer) {
  const std::vector<uint8_t> pack = PackOf({kBgRed, kBgBlue, kBgRed});
  for (int32_t texture : {0, 1, 2}) {
    GetGameSettings().texture = texture;
    const uint32_t baseline = GetProgramHeap().heap.GetFreeBytes();
    ASSERT_TRUE(Load(pack)) << texture;
    EXPECT_EQ(cycle_->count, 3u);
    for (uint32_t i = 0; i < 3; ++i) {
      ASSERT_NE(cycle_->pictures[i], nullptr);
      EXPECT_EQ(cycle_->pictures[i]->GetSlotCount(), kTiledBackgroundTiles);
    }
    EXPECT_EQ(cycle_->pictures[3], nullptr);
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), baseline) << texture;
    ReleaseMenuBackgroundCycle(cycle_.get());
    EXPECT_EQ(cycle_->pictures[0], nullptr);
  }
  // A second pack replaces the first: its pictures are released, not lost.
  ASSERT_TRUE(Load(pack));
  ASSERT_TRUE(Load(PackOf({kBgBlue})));
  EXPECT_EQ(cycle_->count, 1u);
  EXPECT_EQ(cycle_->pictures[1], nullptr);
  ReleaseMenuBackgroundCycle(cycle_.get());
  EXPECT_EQ(device_->TexContextList(), nullptr);
}

TEST_F(MenuBackgroundTest, OnlyTheReducedPackTakesItsBufferFromTheProgramHeap) {
  const std::vector<uint8_t> pack = PackOf({kBgRed, kBgBlue});
  // Leave the program heap less room than the pack needs.
  CBlockHeap& heap = GetProgramHeap().heap;
  void* filler = heap.AllocAligned(heap.GetFreeBytes() - static_cast<uint32_t>(pack.size()) / 2, 16);
  ASSERT_NE(filler, nullptr);
  GetGameSettings().texture = 1;
  EXPECT_FALSE(Load(pack));
  EXPECT_EQ(cycle_->count, 0u);
  GetGameSettings().texture = 0;
  EXPECT_TRUE(Load(pack));
  EXPECT_EQ(cycle_->count, 2u);
  heap.Free(filler);
}

TEST_F(MenuBackgroundTest, DamagedPackLeavesTheRecordEmpty) {
  const std::vector<uint8_t> good = PackOf({kBgRed, kBgBlue});
  std::vector<uint8_t> cutPicture = good;
  cutPicture.resize(good.size() - 10);
  datawriters::LinkDataContainerWriter notAPicture(0);
  notAPicture.Add(SolidPicture(kBgRed)).Add({1, 2, 3, 4, 5, 6, 7, 8});
  datawriters::LinkDataContainerWriter pastTheEnd(0);
  pastTheEnd.Add(SolidPicture(kBgRed)).SetSize(0, 1u << 20);
  datawriters::LinkDataContainerWriter hugeCount(0);
  hugeCount.Add(SolidPicture(kBgRed)).SetCount(0x40000000u);
  const std::vector<std::vector<uint8_t>> damaged = {
      cutPicture, notAPicture.Build(), pastTheEnd.Build(), hugeCount.Build(), {1, 0, 0}, {0, 0, 0, 0}};
  for (size_t i = 0; i < damaged.size(); ++i) {
    ASSERT_TRUE(Load(good));
    const uint32_t baseline = GetProgramHeap().heap.GetFreeBytes();
    EXPECT_FALSE(Load(damaged[i])) << i;
    EXPECT_EQ(cycle_->count, 0u) << i;
    for (hxgl::CDX9TexContext* p : cycle_->pictures) ASSERT_EQ(p, nullptr) << i;
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), baseline) << i;
  }
  EXPECT_FALSE(LoadTexContextPack(nullptr, 16, cycle_.get()));
  EXPECT_FALSE(LoadTexContextPack(good.data(), static_cast<uint32_t>(good.size()), nullptr));
}

TEST_F(MenuBackgroundTest, AdvanceFadesTheCurrentPictureIntoTheNext) {
  ASSERT_TRUE(Load(PackOf({kBgRed, kBgBlue, kBgRed, kBgBlue})));
  cycle_->flags = kMenuBackgroundActive;
  struct Case {
    int32_t texture;
    uint32_t phase;
    int32_t alphas[4];  // -1 hidden
  };
  // cos(0.5 x pi/2) x 255 = 180.3; cos(1/12 x pi/2) x 255 = 252.6.
  const Case cases[] = {
      {0, 0, {255, 0, -1, -1}},   {0, 1, {180, 75, -1, -1}},  {0, 2, {-1, 255, 0, -1}},
      {0, 7, {75, -1, -1, 180}},  {1, 1, {252, 3, -1, -1}},   {1, 30, {-1, -1, 180, 75}},
      {0, 9, {-1, 75, -1, -1}},   // current 4 is past the pictures: only the next (5 mod 4) shows
  };
  for (const Case& c : cases) {
    GetGameSettings().texture = c.texture;
    cycle_->phase = c.phase;
    AdvanceMenuBackgroundCycle(cycle_.get());
    for (uint32_t g = 0; g < 4; ++g) EXPECT_EQ(GroupAlpha(g), c.alphas[g]) << c.texture << " " << c.phase << " " << g;
    EXPECT_EQ(cycle_->phase, c.phase + 1);
    EXPECT_EQ(cycle_->sprites[1][14].texture, cycle_->pictures[1]->GetSlot(14));
  }
}

TEST_F(MenuBackgroundTest, PhaseWrapsAt600AndTheLongPeriodReachesOnlyFiftyPictures) {
  std::vector<uint32_t> colours(60, kBgRed);
  ASSERT_TRUE(Load(PackOf(colours)));
  cycle_->flags = kMenuBackgroundActive;
  GetGameSettings().texture = 1;
  cycle_->phase = 599;
  AdvanceMenuBackgroundCycle(cycle_.get());
  EXPECT_EQ(cycle_->phase, 0u);
  // Phase 599: picture 49 at 255 x cos(11/12 x pi/2), picture 50 takes the
  // rest; picture 51 and above are never current.
  EXPECT_EQ(GroupAlpha(49), 33);
  EXPECT_EQ(GroupAlpha(50), 222);
  EXPECT_EQ(GroupAlpha(51), -1);
  ASSERT_TRUE(SetFrameRate(2));
  cycle_->phase = 599;
  AdvanceMenuBackgroundCycle(cycle_.get());
  EXPECT_EQ(cycle_->phase, 1u);
}

TEST_F(MenuBackgroundTest, InactiveOrEmptyCycleNeitherAdvancesNorDraws) {
  ASSERT_TRUE(Create2DDrawList());
  cycle_->flags = kMenuBackgroundActive;  // active, but no picture
  cycle_->phase = 5;
  AdvanceMenuBackgroundCycle(cycle_.get());
  DrawMenuBackgroundCycle(cycle_.get());
  EXPECT_EQ(cycle_->phase, 5u);
  ASSERT_TRUE(Load(PackOf({kBgRed})));
  cycle_->flags = 0;
  AdvanceMenuBackgroundCycle(cycle_.get());
  EXPECT_EQ(cycle_->phase, 5u);
  EXPECT_EQ(DrawAndRead(4, 4), 0u);
}

TEST_F(MenuBackgroundTest, CrossFadeDrawsBothPicturesAddedOverTheScreen) {
  ScopedUiForBackground ui;
  ui->screenSize = []() { return UiScreenSize{64, 36, 36}; };
  ASSERT_TRUE(Create2DDrawList());
  ASSERT_TRUE(Load(PackOf({kBgRed, kBgBlue})));
  cycle_->flags = kMenuBackgroundActive;
  GetGameSettings().texture = 0;
  cycle_->phase = 1;
  AdvanceMenuBackgroundCycle(cycle_.get());
  // The layout's 1280 x 720 units are the 64 x 36 pixels: both corners
  // are covered by tiles.
  for (auto [x, y] : {std::pair{2u, 2u}, std::pair{63u, 35u}, std::pair{40u, 20u}}) {
    const uint32_t pixel = DrawAndRead(x, y);
    EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 180, 1) << x << "," << y;
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 75, 1) << x << "," << y;
    EXPECT_EQ((pixel >> 8) & 0xFF, 0u);
  }
  EXPECT_EQ(Get2DDrawListCount(), 0);
}

TEST_F(MenuBackgroundTest, FullDrawListSkipsTheBackgroundButStillFlushes) {
  ASSERT_TRUE(Create2DDrawList());
  ASSERT_TRUE(Load(PackOf({kBgRed})));
  cycle_->flags = kMenuBackgroundActive;
  AdvanceMenuBackgroundCycle(cycle_.get());
  static const int kBgNotDrawn[2] = {};
  for (int32_t i = 0; i < kDrawListCapacity; ++i) ASSERT_TRUE(PushDrawEntry(&kBgNotDrawn[0], &kBgNotDrawn[1], 1));
  EXPECT_EQ(DrawAndRead(4, 4), 0u);
  EXPECT_EQ(Get2DDrawListCount(), 0);
}

TEST_F(MenuBackgroundTest, StopReleasesDeactivatesAndPresentsTwoBlankFrames) {
  ASSERT_TRUE(Load(PackOf({kBgRed, kBgBlue})));
  cycle_->flags = kMenuBackgroundActive;
  AdvanceMenuBackgroundCycle(cycle_.get());
  capture_.ClearCalls();
  StopMenuBackgroundCycle(cycle_.get());
  EXPECT_EQ(cycle_->flags, 0);
  EXPECT_EQ(cycle_->count, 0u);
  EXPECT_EQ(cycle_->pictures[0], nullptr);
  EXPECT_TRUE(cycle_->sprites[0][0].IsHidden());
  EXPECT_EQ(Calls("Present").size(), 2u);
}

}  // namespace
