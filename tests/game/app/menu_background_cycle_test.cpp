// The menu background: picture packs loaded from either heap, the
// cross-fade's alphas and reach, and the background drawn through the 2D
// draw list onto the software raster.

#include "game/app/menu_background_cycle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/render_lock.h"
#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "game/app/game_settings.h"
#include "game/app/texture_quality.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/tiled_background.h"
#include "game/ui/ui_services.h"
#include "pf/os/system.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/gt1g_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace {

using ScopedUiForBackground = ScopedServices<&GetUiServices, &InstallUiServices>;

// Both colours are opaque and use separate channels, so after an additive draw the share of each
// picture can be read from red and blue independently.
constexpr uint32_t kBgRed = 0xFFFF0000u;
constexpr uint32_t kBgBlue = 0xFF0000FFu;

// One picture: `textures` textures of 2^log2 texels square with `levels`
// levels, every texel `argb`.
std::vector<uint8_t> SolidPicture(uint32_t argb, uint32_t textures = kTiledBackgroundTiles, uint8_t log2 = 4,
                                  uint8_t levels = 5) {
  datawriters::Gt1gWriter writer("0600");
  for (uint32_t i = 0; i < textures; ++i) {
    datawriters::Gt1gTexture t;
    t.formatCode = 1;
    t.log2Width = t.log2Height = log2;
    // The defaults form a complete mip chain: log2 of 4 gives 16 x 16 texels, and the sizes 16, 8,
    // 4, 2 and 1 make five levels.
    t.levels = levels;
    t.data.resize(datawriters::Gt1gWriter::DataBytes(t));
    // The loop covers the data of all levels, so the sampled colour is the same whichever level
    // the device picks.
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

// Runs the cycle against the test device with a small program heap of its own. Tests set the
// texture setting, the flags and the phase by hand, advance once or more and read the sprites, or
// draw and read back a pixel.
class MenuBackgroundTest : public hxgl::test::GfxDeviceTest {
 protected:
  static constexpr uint32_t kHeapBytes = 4u << 20;

  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    // Static storage outlives each test, and Init lays the heap out afresh, so blocks left by one
    // test do not shrink the next one's heap.
    alignas(16) static uint8_t arena[kHeapBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kHeapBytes, true));
    savedTexture_ = GetGameSettings().texture.load();
    // Rate 1 makes one advance add exactly 1 to the phase, which the phase arithmetic of the tests
    // below relies on.
    ASSERT_TRUE(SetFrameRate(1));
    // The record holds 300 groups of sprites, which is too much to place comfortably on a stack.
    cycle_ = std::make_unique<MenuBackgroundCycle>();
  }
  void TearDown() override {
    // The pictures are texture contexts of the device, so they have to be released before the base
    // class destroys it.
    ReleaseMenuBackgroundCycle(cycle_.get());
    DestroyDrawList();
    GetGameSettings().texture = savedTexture_;
    GfxDeviceTest::TearDown();
  }

  bool Load(const std::vector<uint8_t>& pack) {
    return LoadTexContextPack(pack.data(), static_cast<uint32_t>(pack.size()), cycle_.get());
  }

  // The alpha of group g's tiles, or -1 when they are hidden.
  int32_t GroupAlpha(uint32_t g) const {
    // The first tile stands for its whole group. A shown tile with alpha 0 returns 0 and stays
    // distinct from a hidden one at -1; the fade tables depend on that difference.
    const CPrimSprt& s = cycle_->sprites[g][0];
    return s.IsHidden() ? -1 : s.colour.a;
  }

  // Draws the background into a 64 x 36 target that the screen size makes
  // screen-sized, and reads the pixel at (x, y) as 0xAARRGGBB.
  uint32_t DrawAndRead(uint32_t x, uint32_t y) {
    hxgl::CDX9Texture* target = device_->CreateSurfaceTexture(64, 36, 1, hxgl::kTexFormatA8R8G8B8, 0, 0);
    EXPECT_NE(target, nullptr);
    // ASSERT cannot be used in a function that returns a value, so the null target is checked
    // again by hand.
    if (target == nullptr) return 0;
    hxgl::CDX9Surface* surface = target->LevelSurface(0);
    EXPECT_TRUE(device_->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
    // Clearing to a zero colour makes 0 the result for a pixel that nothing was drawn to, which
    // the tests for a skipped background check.
    EXPECT_TRUE(device_->SetColorTargets(1, &surface, hxgl::kClearColorTargets, hxgl::S_DX9_GD_COLOR{}));
    device_->SetDefaultStates();
    DrawMenuBackgroundCycle(cycle_.get());
    device_->PopRenderTargets();
    device_->EndScene();
    pf::gfx::CDevice9* d3d = device_->GetD3DDevice();
    // A render target in video memory cannot be locked directly, so its content is copied to a
    // system-memory surface of the same size and format first.
    pf::gfx::CSurface9* copy = nullptr;
    uint32_t pixel = 0;
    pf::gfx::LockedRect locked;
    if (pf::Succeeded(d3d->CreateOffscreenPlainSurface(64, 36, pf::gfx::kFmtA8R8G8B8, pf::gfx::kPoolSystemMem, &copy)) &&
        pf::Succeeded(d3d->GetRenderTargetData(surface->d3d, copy)) &&
        pf::Succeeded(copy->LockRect(&locked, nullptr, pf::gfx::kLockReadOnly))) {
      // Rows are pitch bytes apart, which may be more than the 64 x 4 = 256 bytes of pixels, so
      // the row offset must use the pitch.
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
  // The first, a middle and the last of the 300 groups are sampled.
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
    // Both allocators are measured around the load, since the texture setting decides which one
    // supplies the temporary buffer; a leak in either shows as a changed figure.
    const uint32_t baseline = GetProgramHeap().heap.GetFreeBytes();
    const size_t platformBlocks = pf::os::GetGlobalBlockCount();
    ASSERT_TRUE(Load(pack)) << texture;
    EXPECT_EQ(pf::os::GetGlobalBlockCount(), platformBlocks) << texture;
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
  // An empty list on the device shows that the first pack's contexts were destroyed too, not
  // merely dropped from the record.
  EXPECT_EQ(device_->TexContextList(), nullptr);
}

TEST_F(MenuBackgroundTest, OnlyTheReducedPackTakesItsBufferFromTheProgramHeap) {
  const std::vector<uint8_t> pack = PackOf({kBgRed, kBgBlue});
  // Leave the program heap less room than the pack needs.
  CBlockHeap& heap = GetProgramHeap().heap;
  // The filler takes all free space except half the pack's size, so a buffer for the whole pack
  // cannot fit.
  void* filler = heap.AllocAligned(heap.GetFreeBytes() - static_cast<uint32_t>(pack.size()) / 2, 16);
  ASSERT_NE(filler, nullptr);
  GetGameSettings().texture = 1;
  EXPECT_FALSE(Load(pack));
  EXPECT_EQ(cycle_->count, 0u);
  // The heap is still full here; the load succeeds because setting 0 takes its buffer from the
  // platform instead.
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
  // The first picture is valid and the second is not, so the failure comes after a context already
  // exists and has to be rolled back.
  notAPicture.Add(SolidPicture(kBgRed)).Add({1, 2, 3, 4, 5, 6, 7, 8});
  datawriters::LinkDataContainerWriter pastTheEnd(0);
  // The first entry claims 1,048,576 bytes, far more than the pack holds.
  pastTheEnd.Add(SolidPicture(kBgRed)).SetSize(0, 1u << 20);
  datawriters::LinkDataContainerWriter hugeCount(0);
  // In 32 bits 0x40000000 times 4 or 8 wraps to 0, so a table size computed in that width would
  // look small enough to accept.
  hugeCount.Add(SolidPicture(kBgRed)).SetCount(0x40000000u);
  const std::vector<std::vector<uint8_t>> damaged = {
      cutPicture, notAPicture.Build(), pastTheEnd.Build(), hugeCount.Build(), {1, 0, 0}, {0, 0, 0, 0}};
  // Either heap gets its buffer back.
  for (int32_t texture : {0, 1}) {
    GetGameSettings().texture = texture;
    for (size_t i = 0; i < damaged.size(); ++i) {
      // A good pack is loaded first so that a failing load is also seen to drop the pictures that
      // were there before, not just its own.
      ASSERT_TRUE(Load(good));
      const uint32_t baseline = GetProgramHeap().heap.GetFreeBytes();
      const size_t platformBlocks = pf::os::GetGlobalBlockCount();
      EXPECT_FALSE(Load(damaged[i])) << texture << " " << i;
      EXPECT_EQ(cycle_->count, 0u) << i;
      for (hxgl::CDX9TexContext* p : cycle_->pictures) ASSERT_EQ(p, nullptr) << i;
      EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), baseline) << texture << " " << i;
      EXPECT_EQ(pf::os::GetGlobalBlockCount(), platformBlocks) << texture << " " << i;
    }
  }
  EXPECT_FALSE(LoadTexContextPack(nullptr, 16, cycle_.get()));
  EXPECT_FALSE(LoadTexContextPack(good.data(), static_cast<uint32_t>(good.size()), nullptr));
}

TEST_F(MenuBackgroundTest, AdvanceFadesTheCurrentPictureIntoTheNext) {
  ASSERT_TRUE(Load(PackOf({kBgRed, kBgBlue, kBgRed, kBgBlue})));
  cycle_->flags = kMenuBackgroundActive;
  // At setting 0 a picture lasts 2 ticks, at setting 1 it lasts 12. Phase 7 gives picture 7 / 2 =
  // 3 at its halfway point, and the next is 4 mod 4 = 0, hence 180 and 75. The cosine is truncated
  // and the next picture takes 255 minus that value, so the two alphas add up to 255 when both
  // show.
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
    // Hiding a group leaves its textures in place, so group 1 must still refer to its own slots in
    // the cases where it is not shown.
    EXPECT_EQ(cycle_->sprites[1][14].texture, cycle_->pictures[1]->GetSlot(14));
  }
}

TEST_F(MenuBackgroundTest, PhaseWrapsAt600AndTheLongPeriodReachesOnlyFiftyPictures) {
  // Textures of 4 x 4 texels with one level keep a pack of 60 pictures small enough for the
  // program heap.
  std::vector<uint8_t> small = SolidPicture(kBgRed, kTiledBackgroundTiles, 2, 1);
  datawriters::LinkDataContainerWriter writer(0);
  for (int i = 0; i < 60; ++i) writer.Add(small);
  ASSERT_TRUE(Load(writer.Build()));
  cycle_->flags = kMenuBackgroundActive;
  GetGameSettings().texture = 1;
  // Every phase of the cycle: only the current picture (phase / 12, never
  // above 49) and the next one show.
  uint32_t highestShown = 0;
  for (uint32_t phase = 0; phase < kMenuBackgroundCycleTicks; ++phase) {
    ASSERT_EQ(cycle_->phase, phase);
    AdvanceMenuBackgroundCycle(cycle_.get());
    const uint32_t current = phase / 12;
    ASSERT_LE(current, 49u);
    for (uint32_t g = 0; g < 60; ++g) {
      const bool shown = GroupAlpha(g) != -1;
      // The next picture needs no wrap here, because current + 1 is at most 50 and 60 pictures are
      // loaded.
      ASSERT_EQ(shown, g == current || g == current + 1) << phase << " " << g;
      if (shown && g > highestShown) highestShown = g;
    }
  }
  EXPECT_EQ(cycle_->phase, 0u);
  EXPECT_EQ(highestShown, 50u);
  // Phase 599: picture 49 at 255 x cos(11/12 x pi/2), picture 50 takes the
  // rest.
  EXPECT_EQ(GroupAlpha(49), 33);
  EXPECT_EQ(GroupAlpha(50), 222);
  // With rate 2 an advance adds 2: 599 + 2 = 601 wraps to 1. The excess is carried over, where a
  // reset to 0 would shift the timing.
  ASSERT_TRUE(SetFrameRate(2));
  cycle_->phase = 599;
  AdvanceMenuBackgroundCycle(cycle_.get());
  EXPECT_EQ(cycle_->phase, 1u);
}

// A pass touches only the groups that change; what shows must still be
// exactly the current and the next picture, whatever moved the phase, the
// period or the count between passes.
TEST_F(MenuBackgroundTest, EveryPassShowsOnlyTheCurrentAndTheNextPicture) {
  std::vector<uint8_t> small = SolidPicture(kBgRed, kTiledBackgroundTiles, 2, 1);
  datawriters::LinkDataContainerWriter writer(0);
  for (int i = 0; i < 8; ++i) writer.Add(small);
  ASSERT_TRUE(Load(writer.Build()));
  cycle_->flags = kMenuBackgroundActive;
  struct Pass {
    int32_t texture;
    int32_t phase;  // -1: as the last pass left it
    uint32_t count;
  };
  // Each row moves the phase, the period or the count from where the last pass left it. Phase 9
  // with 5 pictures shows 4 and 0; the following pass, at phase 10, has current 5 past the end and
  // shows just 6 mod 5 = 1. At phase 598 the current picture is 299, and 300 mod 8 leaves picture
  // 4.
  const Pass passes[] = {
      {0, 0, 8}, {0, -1, 8}, {0, -1, 8}, {0, -1, 8}, {0, 13, 8}, {0, -1, 8},  // 6, then 6 and 7
      {1, -1, 8}, {1, 30, 8}, {0, 15, 8}, {0, 14, 8},                           // period switches
      {0, 9, 5}, {0, -1, 5}, {0, 2, 8},                                         // fewer pictures, then all again
      {0, 15, 8}, {0, -1, 8}, {0, 598, 8}, {0, -1, 8},                          // past the pictures, the wrap
  };
  int index = 0;
  for (const Pass& p : passes) {
    SCOPED_TRACE(index++);
    GetGameSettings().texture = p.texture;
    if (p.phase >= 0) cycle_->phase = static_cast<uint32_t>(p.phase);
    // Just the count changes; all eight pictures stay loaded, so groups above a reduced count
    // still have to be hidden by the pass.
    cycle_->count = p.count;
    const uint32_t period = p.texture == 0 ? 2 : 12;
    // The expectation is worked out from the phase before the advance, because the pass shows the
    // old phase and then steps it.
    const uint32_t current = cycle_->phase / period;
    const uint32_t next = (current + 1) % p.count;
    AdvanceMenuBackgroundCycle(cycle_.get());
    // Every loaded group: one shown under a larger count is hidden too, and
    // a phase past the pictures shows only the next one.
    for (uint32_t g = 0; g < 8; ++g) {
      EXPECT_EQ(GroupAlpha(g) != -1, (g == current && current < p.count) || g == next) << g;
    }
  }
}

TEST_F(MenuBackgroundTest, APackOfMoreThan300PicturesKeepsTheFirst300) {
  std::vector<uint8_t> tiny = SolidPicture(kBgBlue, 1, 2, 1);
  datawriters::LinkDataContainerWriter writer(0);
  // The inclusive bound adds 301 pictures, one more than the record can hold.
  for (uint32_t i = 0; i <= kMenuBackgroundPictures; ++i) writer.Add(tiny);
  GetGameSettings().texture = 0;
  ASSERT_TRUE(Load(writer.Build()));
  EXPECT_EQ(cycle_->count, kMenuBackgroundPictures);
  EXPECT_NE(cycle_->pictures[kMenuBackgroundPictures - 1], nullptr);
  std::set<const hxgl::CDX9TexContext*> contexts(std::begin(cycle_->pictures), std::end(cycle_->pictures));
  // Removing null means that a gap in the array lowers the size, just as a context stored twice
  // does, so 300 proves distinct pictures in all places.
  contexts.erase(nullptr);
  EXPECT_EQ(contexts.size(), kMenuBackgroundPictures);
}

TEST_F(MenuBackgroundTest, TiledBackgroundTakesTheContextsTexturesOrOnlyHides) {
  datawriters::LinkDataContainerWriter writer(0);
  writer.Add(SolidPicture(kBgRed, 10, 2, 1));
  ASSERT_TRUE(Load(writer.Build()));
  const hxgl::CDX9TexContext* context = cycle_->pictures[0];
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(context->GetSlotCount(), 10u);
  CPrimSprt tiles[kTiledBackgroundTiles];
  // All tiles start with a texture, so those from 10 on must be set to null explicitly; otherwise
  // they would go on showing the old picture.
  for (CPrimSprt& t : tiles) t.texture = context->GetSlot(0);
  SetTiledBackground(tiles, context);
  for (uint32_t i = 0; i < kTiledBackgroundTiles; ++i) {
    EXPECT_EQ(tiles[i].texture, i < 10 ? context->GetSlot(i) : nullptr) << i;
    EXPECT_FALSE(tiles[i].IsHidden()) << i;
    // Tiles are 256 units square, five to a row. Tile 7 is in column 2 of row 1, so its left edge
    // is 512 and its bottom edge is 512.
    EXPECT_EQ(tiles[i].x0, static_cast<float>(i % 5) * 256.0f) << i;
    EXPECT_EQ(tiles[i].y1, static_cast<float>(i / 5 + 1) * 256.0f) << i;
  }
  // No context: only the hidden bit changes.
  tiles[3].colour = PrimColor{1, 2, 3, 4};
  // Unusual values in one tile reveal a call that rewrites the layout or colour when it should
  // just hide.
  tiles[3].u1 = 0.5f;
  std::vector<CPrimSprt> before(std::begin(tiles), std::end(tiles));
  SetTiledBackground(tiles, nullptr);
  for (uint32_t i = 0; i < kTiledBackgroundTiles; ++i) {
    const CPrimSprt& a = before[i];
    const CPrimSprt& b = tiles[i];
    EXPECT_TRUE(b.IsHidden()) << i;
    EXPECT_EQ(b.header, a.header | kPrimHidden) << i;
    EXPECT_EQ(b.texture, a.texture) << i;
    EXPECT_EQ(std::vector<float>({b.u0, b.v0, b.u1, b.v1, b.x0, b.y0, b.x1, b.y1, b.depth}),
              std::vector<float>({a.u0, a.v0, a.u1, a.v1, a.x0, a.y0, a.x1, a.y1, a.depth}))
        << i;
    EXPECT_EQ(std::vector<uint8_t>({b.colour.r, b.colour.g, b.colour.b, b.colour.a}),
              std::vector<uint8_t>({a.colour.r, a.colour.g, a.colour.b, a.colour.a}))
        << i;
  }
}

// The message pump advances the cycle on the frame-step worker while the
// main thread draws the same sprites under the render lock.
TEST_F(MenuBackgroundTest, AdvancingOnAnotherThreadTakesTheRenderLock) {
  ASSERT_TRUE(CreateRenderLock());
  std::vector<uint8_t> small = SolidPicture(kBgRed, kTiledBackgroundTiles, 2, 1);
  datawriters::LinkDataContainerWriter writer(0);
  for (int i = 0; i < 4; ++i) writer.Add(small);
  ASSERT_TRUE(Load(writer.Build()));
  cycle_->flags = kMenuBackgroundActive;
  GetGameSettings().texture = 0;
  std::atomic<bool> done{false};
  std::thread pump([&] {
    for (int i = 0; i < 2000; ++i) AdvanceMenuBackgroundCycle(cycle_.get());
    done.store(true);
  });
  // The maximum is gathered here and checked after the join; leaving the test early with the
  // thread still joinable would end the whole process.
  int32_t mostShown = 0;
  while (!done.load()) {
    // All four groups have to be read under one lock. Between separate reads a pass could move the
    // fade on, and three groups might then seem to be shown.
    LockRender();
    int32_t shown = 0;
    for (uint32_t g = 0; g < 4; ++g) shown += GroupAlpha(g) != -1 ? 1 : 0;
    UnlockRender();
    if (shown > mostShown) mostShown = shown;
  }
  pump.join();
  // The bound is an upper one, because the loop may look before the first pass or not run at all
  // if the thread finishes early.
  EXPECT_LE(mostShown, 2);
  DestroyRenderLock();
}

// A pack loaded again (its release first) while the pump advances the
// cycle on the worker: the release and the new count take the same lock.
TEST_F(MenuBackgroundTest, ReloadingThePackWhileThePumpAdvancesTakesTheRenderLock) {
  ASSERT_TRUE(CreateRenderLock());
  std::vector<uint8_t> small = SolidPicture(kBgRed, kTiledBackgroundTiles, 2, 1);
  datawriters::LinkDataContainerWriter writer(0);
  for (int i = 0; i < 4; ++i) writer.Add(small);
  const std::vector<uint8_t> pack = writer.Build();
  ASSERT_TRUE(Load(pack));
  cycle_->flags = kMenuBackgroundActive;
  GetGameSettings().texture = 0;
  std::atomic<bool> stop{false};
  std::thread pump([&] {
    while (!stop.load()) AdvanceMenuBackgroundCycle(cycle_.get());
  });
  // Each load empties the record before filling it, so the worker may meet a cycle without
  // pictures and has to leave it alone. EXPECT keeps going after a failure, so the thread is still
  // stopped and joined.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(Load(pack)) << i;
  stop.store(true);
  pump.join();
  EXPECT_EQ(cycle_->count, 4u);
  DestroyRenderLock();
}

TEST_F(MenuBackgroundTest, InactiveOrEmptyCycleNeitherAdvancesNorDraws) {
  ASSERT_TRUE(Create2DDrawList());
  cycle_->flags = kMenuBackgroundActive;  // active, but no picture
  cycle_->phase = 5;
  AdvanceMenuBackgroundCycle(cycle_.get());
  DrawMenuBackgroundCycle(cycle_.get());
  EXPECT_EQ(cycle_->phase, 5u);
  ASSERT_TRUE(Load(PackOf({kBgRed})));
  // Now the opposite condition: a picture is loaded but the active flag is clear, and either lack
  // on its own must hold the phase at 5.
  cycle_->flags = 0;
  AdvanceMenuBackgroundCycle(cycle_.get());
  EXPECT_EQ(cycle_->phase, 5u);
  EXPECT_EQ(DrawAndRead(4, 4), 0u);
}

TEST_F(MenuBackgroundTest, CrossFadeDrawsBothPicturesAddedOverTheScreen) {
  ScopedUiForBackground ui;
  // Scaling 1280 x 720 to 64 x 36 divides by 20, so a tile is 12.8 pixels wide. Pixel (63, 35)
  // then falls in the last column of the third row.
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
    // Additive blending keeps the full 180 of red under the second picture. Ordinary alpha
    // blending would reduce it to about 180 x (1 - 75 / 255) = 127. The tolerance of 1 allows for
    // rounding in the raster.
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
  // Filling the list to its capacity leaves no room for the background's own entry.
  for (int32_t i = 0; i < kDrawListCapacity; ++i) ASSERT_TRUE(PushDrawEntry(&kBgNotDrawn[0], &kBgNotDrawn[1], 1));
  EXPECT_EQ(DrawAndRead(4, 4), 0u);
  // The flush must happen even though the push failed; otherwise the list would stay full and
  // block later drawing as well.
  EXPECT_EQ(Get2DDrawListCount(), 0);
}

TEST_F(MenuBackgroundTest, StopReleasesDeactivatesAndPresentsTwoBlankFrames) {
  ASSERT_TRUE(Load(PackOf({kBgRed, kBgBlue})));
  cycle_->flags = kMenuBackgroundActive;
  AdvanceMenuBackgroundCycle(cycle_.get());
  // Earlier calls are forgotten so that the two presents counted below belong to the stop alone.
  capture_.ClearCalls();
  StopMenuBackgroundCycle(cycle_.get());
  EXPECT_EQ(cycle_->flags, 0);
  EXPECT_EQ(cycle_->count, 0u);
  EXPECT_EQ(cycle_->pictures[0], nullptr);
  // The advance above made this tile visible, so the check shows that the stop hides it again and
  // leaves no sprite pointing at a released picture on screen.
  EXPECT_TRUE(cycle_->sprites[0][0].IsHidden());
  EXPECT_EQ(Calls("Present").size(), 2u);
}

}  // namespace
