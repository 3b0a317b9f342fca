// The shared UI records: fades, the screen guide, the system message
// window, the draw list's cap.

#include "game/ui/shared_ui_records.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/data/archive/back_readers.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/free_win.h"
#include "game/ui/resource_slots.h"
#include "game/ui/texture_slots.h"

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
  UpdateScreenGuide(12, 0);
  ScreenGuide* guide = GetScreenGuide();
  EXPECT_EQ(guide->state, kUiOpening);
  StepScreenGuide(12);
  EXPECT_EQ(guide->state, kUiShown);
  CloseScreenGuide(false);
  EXPECT_EQ(guide->state, kUiClosing);
  guide->waiting = 0;
  guide->plateHidden = 1;
  StepScreenGuide(7);
  EXPECT_EQ(guide->state, kUiClosing);
  StepScreenGuide(1);
  EXPECT_EQ(guide->state, kUiHidden);
  EXPECT_EQ(guide->waiting, 1);  // the next entry waits for its picture
  EXPECT_EQ(guide->plateHidden, 0);
  UpdateScreenGuide(12, 1);
  CloseScreenGuide(true);
  EXPECT_EQ(guide->state, kUiHidden);
  EXPECT_EQ(guide->storedValue, -1);
}

// The open state after UpdateScreenGuide, by the state before and the
// hold flag.
TEST_F(SharedRecordsTest, TheScreenGuidesOpenStateByHold) {
  struct Case {
    int32_t before;
    uint8_t hold;
    int32_t after;
    int32_t counterAfter;  // the counter was 5 before
  };
  const Case cases[] = {
      {kUiOpening, 1, kUiShown, 5},  {kUiOpening, 0, kUiOpening, 5}, {kUiShown, 0, kUiOpening, 0},
      {kUiShown, 1, kUiShown, 5},    {kUiHidden, 1, kUiShown, 0},    {kUiHidden, 0, kUiOpening, 0},
      {kUiClosing, 1, kUiShown, 0},  {kUiClosing, 0, kUiOpening, 0},
  };
  ScreenGuide* guide = GetScreenGuide();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.before << " hold " << int{c.hold});
    guide->state = c.before;
    guide->counter = 5;
    UpdateScreenGuide(3, c.hold);
    EXPECT_EQ(guide->state, c.after);
    EXPECT_EQ(guide->counter, c.counterAfter);
  }
}

// Picture requests into slot 0: a new entry or a slot not ready asks for
// the entry's picture; while reader 0 is busy only the pending byte is set,
// and the step asks once the reader is free. An entry out of range becomes
// the shown one and asks for nothing.
TEST_F(SharedRecordsTest, TheScreenGuideAsksForItsPictureInSlotZero) {
  const size_t arenaBytes = 1u << 20;
  std::vector<uint8_t> arena(arenaBytes);
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena.data(), arenaBytes));
  ASSERT_TRUE(CreateTextureSlotTableObject());
  TextureSlot& slot = GetTextureSlotTable()->slots[kScreenGuideSlot];
  ScreenGuide* guide = GetScreenGuide();

  ShowScreenGuideEntry(12);
  EXPECT_EQ(slot.resourceId, 25890 + 12);
  EXPECT_EQ(guide->entry, 12);
  EXPECT_EQ(guide->state, kUiHidden);  // the request half changes no state
  slot.ready = 1;
  slot.resourceId = 99;  // the same entry on a ready slot asks nothing
  ShowScreenGuideEntry(12);
  EXPECT_EQ(slot.resourceId, 99);
  slot.ready = 0;  // a slot not ready asks again
  ShowScreenGuideEntry(12);
  EXPECT_EQ(slot.resourceId, 25890 + 12);

  GetBackReader(0).busy.store(1);
  UpdateScreenGuide(40, 1);
  EXPECT_EQ(slot.resourceId, 25890 + 12);
  EXPECT_EQ(guide->pending, 1);
  EXPECT_EQ(guide->entry, 40);
  StepScreenGuide(1);
  EXPECT_EQ(guide->pending, 1);  // still busy
  GetBackReader(0).busy.store(0);
  StepScreenGuide(1);
  EXPECT_EQ(guide->pending, 0);
  EXPECT_EQ(slot.resourceId, 25890 + 40);

  ShowScreenGuideEntry(kScreenGuideEntryCount);
  EXPECT_EQ(guide->entry, kScreenGuideEntryCount);
  EXPECT_EQ(slot.resourceId, 25890 + 40);
  guide->pending = 1;  // a pending entry out of range is just dropped
  StepScreenGuide(1);
  EXPECT_EQ(guide->pending, 0);
  EXPECT_EQ(slot.resourceId, 25890 + 40);

  FreeTextureSlotTableObject();
  ResetResourceSlots(nullptr);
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
