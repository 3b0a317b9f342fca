// The shared UI records: fades, the screen guide, the system message
// window, the draw list's cap.

#include "game/ui/shared_ui_records.h"

#include <gtest/gtest.h>

#include "game/ui/draw_list_2d.h"
#include "game/ui/free_win.h"

namespace {

class SharedRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateFadeRecord();
    CreateScreenGuide();
    CreateSystemMessageWindow();
    CreateGlobalMessageWindows();
  }
  void TearDown() override {
    ReleaseGlobalMessageWindows();
    ReleaseSystemMessageWindow();
    ReleaseScreenGuide();
    ReleaseFadeRecord();
  }
};

TEST_F(SharedRecordsTest, FadesRunTheirTicksAndZeroSecondsFinishAtOnce) {
  SetFadeOut(0.0f);
  EXPECT_TRUE(IsFadeDone());
  EXPECT_TRUE(GetFadeRecord()->Shows());  // black stays
  SetFadeIn(0.0f);
  EXPECT_TRUE(IsFadeDone());
  EXPECT_FALSE(GetFadeRecord()->Shows());

  SetFadeIn(0.25f);
  EXPECT_EQ(GetFadeRecord()->total, 15);
  for (int i = 0; i < 7; ++i) GetFadeRecord()->Update(2);
  EXPECT_FALSE(IsFadeDone());
  EXPECT_TRUE(GetFadeRecord()->IsRunning());
  GetFadeRecord()->Update(2);
  EXPECT_TRUE(IsFadeDone());
  EXPECT_FALSE(GetFadeRecord()->Shows());
}

TEST_F(SharedRecordsTest, TheScreenGuideClosesAnimatedOrAtOnce) {
  UpdateScreenGuide(12, 1);
  ScreenGuide* guide = GetScreenGuide();
  EXPECT_EQ(guide->state, kUiOpening);
  guide->Update(12);
  EXPECT_EQ(guide->state, kUiShown);
  CloseScreenGuide(false);
  EXPECT_EQ(guide->state, kUiClosing);
  UpdateScreenGuide(12, 1);
  guide->Update(12);
  CloseScreenGuide(true);
  EXPECT_EQ(guide->state, kUiHidden);
  EXPECT_EQ(guide->storedValue, -1);
  UpdateScreenGuide(kScreenGuideEntryCount, 1);  // out of range: ignored
  EXPECT_EQ(guide->state, kUiHidden);
}

TEST_F(SharedRecordsTest, TheSystemMessageCallsItsCallbackOnceWhenClosed) {
  int32_t calls = 0;
  SetSystemMessageCallback(&calls, [](void* count) { ++*static_cast<int32_t*>(count); });
  SystemMessageWindow* window = GetSystemMessageWindow();
  EXPECT_EQ(window->Load(256), -1);
  EXPECT_EQ(window->Load(7), 7);
  EXPECT_TRUE(IsSystemMessageActive());
  window->Update(12);
  window->StartClosing();
  window->Update(8);
  window->Update(8);
  EXPECT_FALSE(IsSystemMessageActive());
  EXPECT_EQ(calls, 1);
}

TEST_F(SharedRecordsTest, AGlobalMessageIsActiveUntilHidden) {
  EXPECT_FALSE(IsGlobalMessageActive());
  GetGlobalMessageWindow(1)->StartOpening();
  EXPECT_TRUE(IsGlobalMessageActive());
  GetGlobalMessageWindow(1)->Update(12);
  GetGlobalMessageWindow(1)->StartClosing();
  GetGlobalMessageWindow(1)->Update(8);
  EXPECT_FALSE(IsGlobalMessageActive());
}

TEST(DrawList2D, HoldsAtMost1023EntriesAndFlushesOneLayerInOrder) {
  ASSERT_TRUE(Create2DDrawList());
  static const int kPrims[2] = {};
  for (int32_t i = 0; i < kDrawListCapacity; ++i) ASSERT_TRUE(PushDrawEntry(&kPrims[0], &kPrims[1], i % 2));
  EXPECT_FALSE(PushDrawEntry(&kPrims[0], &kPrims[1], 0));
  EXPECT_EQ(Get2DDrawListCount(), kDrawListCapacity);
  EXPECT_EQ(Flush2DDrawList(1), kDrawListCapacity / 2);
  EXPECT_EQ(Get2DDrawListCount(), kDrawListCapacity / 2 + 1);
  EXPECT_EQ(Get2DDrawEntry(1)->layer, 0);
  EXPECT_EQ(Flush2DDrawList(kDrawLayerAll), 0);
  EXPECT_EQ(Flush2DDrawList(0), kDrawListCapacity / 2 + 1);
  Release2DDrawList();
  EXPECT_FALSE(PushDrawEntry(&kPrims[0], &kPrims[1], 0));
}

}  // namespace
