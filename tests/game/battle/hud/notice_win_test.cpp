// The notice banner: its primitive block as one range, the slide over a
// notice's 150 frames, what a frame's draw puts on the 2D draw list, and
// the whole show-and-hide cycle at 60 and at 30 frames per second.

#include "game/battle/hud/notice_win.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "game/battle/hud/notice_queue.h"
#include "game/ui/draw_list_2d.h"
#include "tests/game/battle/hud/prim_range.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

// Gives each test a fresh window for player 0 together with an empty 2D draw list at one tick per
// frame. The list has to exist before any Draw call, so SetUp stops the test with an ASSERT if it
// can't be made. TearDown empties the list before destroying it.
class NoticeWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFrameRate(1);
    ASSERT_TRUE(Create2DDrawList());
    Reset2DDrawList();
    // A notice that asks for a sound effect reaches this empty function, so the tests need no
    // sound system.
    services_->playSe = [](int32_t) {};
  }
  void TearDown() override {
    Reset2DDrawList();
    DestroyDrawList();
    // The cycle test leaves the rate at two ticks per frame, so it is put back to one here for
    // whatever test runs next.
    SetFrameRate(1);
  }

  // Declared ahead of window_, so the window is destroyed first, while these services are still in
  // place.
  ScopedServices<&GetNoticeServices, &InstallNoticeServices> services_;
  std::unique_ptr<CNoticeWin> window_ = std::make_unique<CNoticeWin>(0);
};

// The sum comes to 555 primitives: 1 + 1 + 512 + 40 + 1. PrimRangeKinds adds its own check that
// the walk lands exactly on RangeEnd, so a wrong member size fails even if the count happens to
// agree.
TEST_F(NoticeWinTest, ThePrimitiveBlockIsOneUnbrokenRange) {
  // Transform, plate, 4 x 128 glyphs, the 40 of the icon plate, transform.
  EXPECT_EQ(PrimRangeKinds(window_->RangeFirst(), window_->RangeEnd()).size(),
            size_t{1 + 1 + kNoticeTextLines * kNoticeLineGlyphs + 40 + 1});
  EXPECT_EQ(window_->closeTransform.enable, 0) << "the closing transform pops";
  EXPECT_TRUE(window_->iconPlate.plate.IsHidden());
  EXPECT_TRUE(window_->iconPlate.marks[7].IsHidden());
}

// ApplySlide takes the frames left, which count down from 150. The entry covers 150 to 143, the
// banner is held from 142 to 12, and the exit runs from 11 to 1. Offset and fade come from the
// same curve value, so they move together.
TEST_F(NoticeWinTest, SlideByFramesLeft) {
  struct Case {
    uint32_t n;
    float offsetX;
    float fade;
  };
  const float quarter = static_cast<float>(M_PI) / 2.0f;
  // Here t is the part of the entry still to go, (n - 142) / 8. At 150 it is 1 and the curve gives
  // 1, the full 32 pixels left; at 143 it is 1/8 and gives about 0.019, or 0.6 pixels.
  const auto entry = [&](float t) { return 1.0f - std::cos(t * quarter); };
  // For the exit t is n / 12. At 11 the curve gives about 0.009, so the banner has hardly moved;
  // at 1 it gives about 0.87.
  const auto exit = [&](float t) { return 1.0f - std::sin(t * quarter); };
  const Case cases[] = {
      {150, -32.0f, 0.0f},  // first frame: transparent, furthest left
      {143, -32.0f * entry(1.0f / 8.0f), 1.0f - entry(1.0f / 8.0f)},
      {142, 0.0f, 1.0f},  // held
      {12, 0.0f, 1.0f},
      {11, -64.0f * exit(11.0f / 12.0f), 1.0f - exit(11.0f / 12.0f)},
      {1, -64.0f * exit(1.0f / 12.0f), 1.0f - exit(1.0f / 12.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    window_->ApplySlide(c.n);
    EXPECT_EQ(window_->openTransform.enable, 1) << "the opening transform always pushes";
    EXPECT_NEAR(window_->openTransform.offsetX, c.offsetX, 1e-4f);
    EXPECT_EQ(window_->openTransform.offsetY, 0.0f);
    EXPECT_NEAR(window_->openTransform.fade, c.fade, 1e-4f);
    EXPECT_FLOAT_EQ(window_->openTransform.scale, 1.0f);
  }
  // The last frame again in plain numbers, which do not lean on the two lambdas above: 64 * 0.869
  // is 55.6 pixels to the left, with a fade of 0.13.
  window_->ApplySlide(1);
  EXPECT_NEAR(window_->openTransform.offsetX, -56.0f, 0.5f);
  EXPECT_NEAR(window_->openTransform.fade, 0.13f, 0.01f);
}

// An entry needs three things at once: an occupied head slot, a countdown above 0 and room in the
// list. Each of the first three cases and the last one lacks at least one of them.
TEST_F(NoticeWinTest, DrawQueuesTheBlockOnlyWhileANoticeShows) {
  struct Case {
    const char* name;
    bool head;
    uint32_t left;
    int32_t override;
    int32_t filler;  // entries already queued
    int32_t expectedLayer;  // -2: nothing queued
  };
  const Case cases[] = {
      {"nothing queued, nothing on show", false, 0, -1, 0, -2},
      {"head waiting, countdown 0", true, 0, -1, 0, -2},
      {"countdown without a head", false, 90, -1, 0, -2},
      {"showing, no override", true, 90, -1, 0, kDrawLayerAll},
      {"showing, HUD layer override", true, 90, 3, 0, 3},
      {"showing, list full", true, 90, -1, kDrawListCapacity, -2},
  };
  // Two elements, so that a filler entry has a first address and a different end address.
  static int32_t dummy[2];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset2DDrawList();
    for (int32_t i = 0; i < c.filler; ++i) PushDrawEntry(&dummy[0], &dummy[1], 0);
    window_->slots[0].kind = c.head ? NOTICE_KIND_MESSAGE_A : NOTICE_KIND_FREE;
    window_->framesLeft = c.left;
    Set2DLayerOverride(c.override);
    window_->Draw();
    // Draw alone queues the block; the count of 1 below also shows that DrawLate adds no second
    // entry.
    window_->DrawLate();
    // Restored ahead of the checks, because a failing ASSERT returns at once and would leave the
    // override set for later tests.
    Set2DLayerOverride(kDrawLayerAll);
    if (c.expectedLayer == -2) {
      EXPECT_EQ(Get2DDrawListCount(), c.filler);
      continue;
    }
    ASSERT_EQ(Get2DDrawListCount(), 1);
    const DrawEntry2D* e = Get2DDrawEntry(0);
    EXPECT_EQ(e->first, static_cast<const void*>(&window_->openTransform));
    EXPECT_EQ(e->end, window_->RangeEnd());
    EXPECT_EQ(e->layer, c.expectedLayer);
    EXPECT_TRUE(e->prims);
  }
}

// At one tick the drawn countdown values are 150, 149 down to 1, which is 150 frames, 8 of them at
// 143 or above. At two ticks they are 150, 148 down to 2: 75 frames, with 150, 148, 146 and 144 in
// the entry.
TEST_F(NoticeWinTest, ShowAndHideCycleAtOneAndTwoTicksPerFrame) {
  struct Case {
    int32_t ticks;
    int32_t drawnFrames;
    int32_t entryFrames;
  };
  const Case cases[] = {{1, 150, 8}, {2, 75, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    SetFrameRate(c.ticks);
    auto w = std::make_unique<CNoticeWin>(1);
    // This fills the head with the technique notice that the loop below waits on; the message
    // pushed next has to queue behind it.
    ASSERT_TRUE(AddNotice(w.get(), -1));
    ASSERT_TRUE(PushNotice(w.get(), NoticeSlot{NOTICE_KIND_MESSAGE_B, 0, 0, -1}));
    EXPECT_FALSE(w->plate.IsHidden());
    int32_t drawn = 0;
    int32_t entry = 0;
    // Draw, then update, as the HUD does each frame, until the first
    // notice has gone.
    for (int32_t frame = 0; frame < 200 && w->slots[0].kind == NOTICE_KIND_TECHNIQUE; ++frame) {
      Reset2DDrawList();
      // Read before Update lowers it, so the value belongs to the frame being drawn.
      const uint32_t n = w->framesLeft;
      w->Draw();
      if (Get2DDrawListCount() == 1) {
        ++drawn;
        if (n >= 143) ++entry;
      }
      w->Update();
    }
    EXPECT_EQ(drawn, c.drawnFrames);
    EXPECT_EQ(entry, c.entryFrames);
    // The second one started in the frame the first ended.
    EXPECT_EQ(w->slots[0].kind, NOTICE_KIND_MESSAGE_B);
    EXPECT_EQ(w->framesLeft, kNoticeShowFrames);
    // When the queue runs dry the banner stops drawing and its plate hides.
    for (uint32_t t = 0; t < kNoticeShowFrames; ++t) w->Update();
    // At one tick the 150 updates use the countdown up exactly. At two ticks 75 are enough and the
    // rest run on an empty queue, where the unsigned count must stay at 0 and not wrap.
    EXPECT_EQ(w->framesLeft, 0u);
    EXPECT_TRUE(w->plate.IsHidden());
    Reset2DDrawList();
    w->Draw();
    EXPECT_EQ(Get2DDrawListCount(), 0);
  }
}

// Both windows are given back before the scoped heap, declared first, goes out of scope.
// Destroying a null window is allowed and does nothing the test can see.
TEST(NoticeWinHeap, CreatedOnTheProgramHeapAndGivenBack) {
  constexpr uint32_t kArenaBytes = 256u * 1024u;
  ScopedProgramHeap heap(kArenaBytes);
  ASSERT_TRUE(heap.ok());
  CNoticeWin* a = CreateNoticeWin(0);
  CNoticeWin* b = CreateNoticeWin(1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  EXPECT_EQ(b->player, 1);
  EXPECT_EQ(b->slots[19].kind, NOTICE_KIND_FREE);
  DestroyNoticeWin(a);
  DestroyNoticeWin(b);
  DestroyNoticeWin(nullptr);
}

}  // namespace
