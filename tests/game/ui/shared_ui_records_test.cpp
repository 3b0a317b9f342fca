// The shared UI records: fades, the screen guide, the system message
// window, the draw list's cap.

#include "game/ui/shared_ui_records.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/data/archive/back_readers.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/free_win.h"
#include "game/ui/prim_sprt.h"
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

  // Lengths the tick counter cannot hold are held at its end; negative and
  // not-a-number lengths are none.
  struct Case {
    float seconds;
    int32_t ticks;
  };
  const Case cases[] = {{1e30f, 2147483520}, {-1.0f, 0}, {__builtin_nanf(""), 0}, {0.5f, 30}};
  for (const Case& c : cases) {
    SetFadeOut(c.seconds);
    EXPECT_EQ(GetFadeRecord()->remaining, c.ticks) << c.seconds;
    EXPECT_EQ(GetFadeRecord()->total, c.ticks > 0 ? c.ticks : 1) << c.seconds;
  }
  SetFadeIn(0.0f);
}

// What one draw of the fade record queued: the alpha of each queued
// sprite, -1 for a sprite not queued, and the entries' layers.
struct FadeDrawn {
  int32_t dimAlpha = -1;
  int32_t fadeAlpha = -1;
  int32_t entries = 0;
  std::vector<int32_t> layers;
};

FadeDrawn DrawFadeOnce() {
  Reset2DDrawList();
  FadeRecord* fade = GetFadeRecord();
  DrawScreenFade();
  FadeDrawn drawn;
  drawn.entries = Get2DDrawListCount();
  for (int32_t i = 0; i < drawn.entries; ++i) {
    const DrawEntry2D* entry = Get2DDrawEntry(i);
    drawn.layers.push_back(entry->layer);
    if (entry->first == &fade->dimSprite) {
      drawn.dimAlpha = fade->dimSprite.colour.a;
    } else if (entry->first == &fade->fadeSprite) {
      drawn.fadeAlpha = fade->fadeSprite.colour.a;
    }
  }
  return drawn;
}

class FadeDrawTest : public SharedRecordsTest {
 protected:
  void SetUp() override {
    SharedRecordsTest::SetUp();
    ASSERT_TRUE(Create2DDrawList());
  }
  void TearDown() override {
    Release2DDrawList();
    SharedRecordsTest::TearDown();
  }
};

// Both sprites cover the layout space in untextured black, drawn whatever
// the depth and never scaled; a new record runs no fade.
TEST_F(FadeDrawTest, ANewRecordHoldsTwoBlackScreenSpritesAndDrawsNothing) {
  const FadeRecord* fade = GetFadeRecord();
  for (const CPrimSprt* sprite : {&fade->fadeSprite, &fade->dimSprite}) {
    EXPECT_EQ(PrimShaderMode(sprite->header), kPrimShaderModeUntextured);
    EXPECT_EQ(PrimDepthPreset(sprite->header), 0u);
    EXPECT_EQ(PrimScaleMode(sprite->header), 0u);
    EXPECT_FALSE(sprite->IsHidden());
    EXPECT_EQ(sprite->x0, 0.0f);
    EXPECT_EQ(sprite->y0, 0.0f);
    EXPECT_EQ(sprite->x1, 1280.0f);
    EXPECT_EQ(sprite->y1, 720.0f);
    EXPECT_EQ(sprite->colour.r, 0);
    EXPECT_EQ(sprite->colour.g, 0);
    EXPECT_EQ(sprite->colour.b, 0);
    EXPECT_EQ(sprite->colour.a, 0);
  }
  EXPECT_EQ(fade->direction, kFadeUnstarted);
  EXPECT_EQ(fade->total, 1);
  EXPECT_TRUE(IsFadeDone());
  EXPECT_EQ(DrawFadeOnce().entries, 0);

  ReleaseFadeRecord();
  DrawScreenFade();
  EXPECT_EQ(Get2DDrawListCount(), 0) << "no record, nothing drawn";
  CreateFadeRecord();
}

// The fade's alpha follows the ticks left: 255 x left / total (integer
// division) for a fade-in, 255 minus that for a fade-out. A fade-in stops
// drawing once it has run out; a fade-out stays black.
TEST_F(FadeDrawTest, TheFadeAlphaFollowsTheTicksLeft) {
  struct Case {
    const char* name;
    bool out;
    float seconds;
    int32_t steps;  // steps of one tick before the draw
    int32_t alpha;  // -1: not drawn
  };
  const Case cases[] = {
      {"in, start", false, 0.5f, 0, 255},   {"in, one tick", false, 0.5f, 1, 246},
      {"in, half", false, 0.5f, 15, 127},   {"in, last tick", false, 0.5f, 29, 8},
      {"in, over", false, 0.5f, 30, -1},    {"in, at once", false, 0.0f, 0, -1},
      {"out, start", true, 0.5f, 0, 0},     {"out, one tick", true, 0.5f, 1, 9},
      {"out, over", true, 0.5f, 30, 255},   {"out, long over", true, 0.5f, 90, 255},
      {"out, at once", true, 0.0f, 0, 255}, {"in, truncated length", false, 0.26f, 1, 238},
  };
  for (const Case& c : cases) {
    if (c.out) {
      SetFadeOut(c.seconds);
    } else {
      SetFadeIn(c.seconds);
    }
    for (int32_t i = 0; i < c.steps; ++i) GetFadeRecord()->Update(1);
    const FadeDrawn drawn = DrawFadeOnce();
    EXPECT_EQ(drawn.fadeAlpha, c.alpha) << c.name;
    EXPECT_EQ(drawn.entries, c.alpha < 0 ? 0 : 1) << c.name;
  }
}

// A step of two ticks runs the fade twice as fast and never below 0.
TEST_F(FadeDrawTest, TwoTickStepsRunTheFadeDownToZero) {
  SetFadeIn(0.25f);
  FadeRecord* fade = GetFadeRecord();
  for (int32_t i = 0; i < 7; ++i) fade->Update(2);
  EXPECT_EQ(fade->remaining, 1);
  EXPECT_EQ(DrawFadeOnce().fadeAlpha, 17);
  fade->Update(2);
  EXPECT_EQ(fade->remaining, 0);
  EXPECT_EQ(fade->active, 0);
}

// The dim: in over its length (0 up to 128), out (128 down to 0), or dimmed
// at once; a dim in ends dimmed, a dim out ends with nothing drawn. A dim
// of no length cannot divide by zero.
TEST_F(FadeDrawTest, TheDimRunsInAndOutUnderTheFade) {
  struct Case {
    const char* name;
    int32_t mode;
    int32_t length;
    int32_t steps;
    int32_t alpha;    // -1: not drawn
    int32_t modeAfter;
  };
  const Case cases[] = {
      {"in, start", kDimIn, 16, 0, 0, kDimIn},        {"in, quarter", kDimIn, 16, 4, 32, kDimIn},
      {"in, done", kDimIn, 16, 16, 128, kDimmed},     {"out, start", kDimOut, 16, 0, 128, kDimOut},
      {"out, three quarters", kDimOut, 16, 12, 32, kDimOut}, {"out, done", kDimOut, 16, 16, -1, kDimNone},
      {"dimmed", kDimmed, 0, 5, 128, kDimmed},        {"in of no length", kDimIn, 0, 0, 0, kDimIn},
      {"out of no length", kDimOut, 0, 0, 128, kDimOut}, {"in of no length, stepped", kDimIn, 0, 1, 128, kDimmed},
  };
  for (const Case& c : cases) {
    SetFadeIn(0.0f);
    FadeRecord* fade = GetFadeRecord();
    fade->busySignKind = c.mode;
    fade->busyCounterA = c.length;
    fade->busyCounterB = 0;
    for (int32_t i = 0; i < c.steps; ++i) fade->Update(1);
    EXPECT_EQ(fade->busySignKind, c.modeAfter) << c.name;
    const FadeDrawn drawn = DrawFadeOnce();
    EXPECT_EQ(drawn.dimAlpha, c.alpha) << c.name;
    EXPECT_EQ(drawn.fadeAlpha, -1) << c.name;
  }
}

// Dimmed under a fade: two entries, the dim first, both on the layer
// override, or on -1 without one; a full list drops them without harm.
// Starting a fade ends the dim.
TEST_F(FadeDrawTest, ADimDrawsUnderTheFadeOnTheOverrideLayer) {
  SetFadeOut(0.0f);
  FadeRecord* fade = GetFadeRecord();
  fade->busySignKind = kDimmed;
  const FadeDrawn drawn = DrawFadeOnce();
  EXPECT_EQ(drawn.entries, 2);
  EXPECT_EQ(drawn.dimAlpha, 128);
  EXPECT_EQ(drawn.fadeAlpha, 255);
  EXPECT_EQ(drawn.layers, (std::vector<int32_t>{kDrawLayerAll, kDrawLayerAll}));

  Reset2DDrawList();
  Set2DLayerOverride(0);
  DrawScreenFade();
  ASSERT_EQ(Get2DDrawListCount(), 2);
  EXPECT_EQ(Get2DDrawEntry(0)->first, &fade->dimSprite);
  EXPECT_EQ(Get2DDrawEntry(0)->layer, 0);
  EXPECT_EQ(Get2DDrawEntry(1)->first, &fade->fadeSprite);
  EXPECT_EQ(Get2DDrawEntry(1)->layer, 0);

  Reset2DDrawList();
  static const CPrimSprt kFiller[1];
  while (!Is2DDrawListFull()) ASSERT_TRUE(PushDrawEntry(&kFiller[0], &kFiller[1], 0));
  DrawScreenFade();
  EXPECT_EQ(Get2DDrawListCount(), kDrawListCapacity);
  EXPECT_EQ(fade->dimQueued, 0);
  EXPECT_EQ(fade->fadeQueued, 0);
  Reset2DDrawList();

  SetFadeIn(0.5f);
  EXPECT_EQ(fade->busySignKind, kDimNone);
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
  GetGlobalMessageWindow(1)->Update(kFreeWinCloseTicks);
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
