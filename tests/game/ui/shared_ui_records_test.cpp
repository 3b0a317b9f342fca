// The shared UI records: fades, the screen guide with its panel's draw,
// the guide bar, the system message window, the draw list's cap.

#include "game/ui/shared_ui_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/free_win.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/resource_slots.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/text_arena.h"
#include "game/ui/texture_slots.h"
#include "game/ui/window_sheet.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/test_allocator.h"

namespace {

class SharedRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    CreateScreenFade();
    CreateScreenGuide();
    CreateSystemMessageWindow();
    CreateGlobalMessageWindows();
  }
  void TearDown() override {
    ReleaseGlobalMessageWindows();
    ReleaseSystemMessageWindow();
    DestroyScreenGuide();
    DestroyScreenFade();
  }

  // The fade and the guide live on the program heap.
  ScopedProgramHeap heap_{1u << 20};
};

// A program heap without room leaves the fade, the guide bar and the
// screen guide unmade: their creators fail, their getters stay null and
// every operation on them does nothing; a heap with room makes them later.
TEST(UiSystemObjects, AFullHeapLeavesThemUnmade) {
  ScopedProgramHeap heap{64u << 10};
  ASSERT_TRUE(heap.ok());
  std::vector<void*> taken;
  while (void* block = GetProgramHeap().heap.AllocObject(64)) taken.push_back(block);
  EXPECT_FALSE(CreateScreenFade());
  EXPECT_FALSE(CreateGuideBar());
  EXPECT_FALSE(CreateScreenGuide());
  EXPECT_EQ(GetScreenFade(), nullptr);
  EXPECT_EQ(GetGuideBar(), nullptr);
  EXPECT_EQ(GetScreenGuide(), nullptr);
  SetFadeOut(1.0f);
  StepScreenFade(1);
  EXPECT_TRUE(IsFadeDone());
  ShowGuideBar(1, true);
  UpdateScreenGuide(-1, 1);
  StepScreenGuide(1);
  DrawScreenFade();
  DrawGuideBar();
  DrawScreenGuide();

  for (void* block : taken) GetProgramHeap().heap.Free(block);
  EXPECT_TRUE(CreateScreenFade());
  EXPECT_TRUE(CreateGuideBar());
  EXPECT_TRUE(CreateScreenGuide());
  DestroyScreenGuide();
  DestroyGuideBar();
  DestroyScreenFade();
  EXPECT_EQ(GetScreenFade(), nullptr);
}

TEST_F(SharedRecordsTest, FadesRunTheirTicksAndZeroSecondsFinishAtOnce) {
  SetFadeOut(0.0f);
  EXPECT_TRUE(IsFadeDone());
  EXPECT_TRUE(GetScreenFade()->Shows());  // black stays
  SetFadeIn(0.0f);
  EXPECT_TRUE(IsFadeDone());
  EXPECT_FALSE(GetScreenFade()->Shows());

  SetFadeIn(0.25f);
  EXPECT_EQ(GetScreenFade()->total, 15);
  for (int i = 0; i < 7; ++i) StepScreenFade(2);
  EXPECT_FALSE(IsFadeDone());
  EXPECT_TRUE(GetScreenFade()->IsRunning());
  StepScreenFade(2);
  EXPECT_TRUE(IsFadeDone());
  EXPECT_FALSE(GetScreenFade()->Shows());

  // Lengths the tick counter cannot hold are held at its end; negative and
  // not-a-number lengths are none.
  struct Case {
    float seconds;
    int32_t ticks;
  };
  const Case cases[] = {{1e30f, 2147483520}, {-1.0f, 0}, {__builtin_nanf(""), 0}, {0.5f, 30}};
  for (const Case& c : cases) {
    SetFadeOut(c.seconds);
    EXPECT_EQ(GetScreenFade()->remaining, c.ticks) << c.seconds;
    EXPECT_EQ(GetScreenFade()->total, c.ticks > 0 ? c.ticks : 1) << c.seconds;
  }
  SetFadeIn(0.0f);
}

// What one draw of the screen fade queued: the alpha of each queued
// sprite, -1 for a sprite not queued, and the entries' layers.
struct FadeDrawn {
  int32_t dimAlpha = -1;
  int32_t fadeAlpha = -1;
  int32_t entries = 0;
  std::vector<int32_t> layers;
};

FadeDrawn DrawFadeOnce() {
  Reset2DDrawList();
  ScreenFade* fade = GetScreenFade();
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
    DestroyDrawList();
    SharedRecordsTest::TearDown();
  }
};

// Both sprites cover the layout space in untextured black, drawn whatever
// the depth and never scaled; a new record runs no fade.
TEST_F(FadeDrawTest, ANewRecordHoldsTwoBlackScreenSpritesAndDrawsNothing) {
  const ScreenFade* fade = GetScreenFade();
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

  DestroyScreenFade();
  DrawScreenFade();
  EXPECT_EQ(Get2DDrawListCount(), 0) << "no record, nothing drawn";
  CreateScreenFade();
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
    for (int32_t i = 0; i < c.steps; ++i) StepScreenFade(1);
    const FadeDrawn drawn = DrawFadeOnce();
    EXPECT_EQ(drawn.fadeAlpha, c.alpha) << c.name;
    EXPECT_EQ(drawn.entries, c.alpha < 0 ? 0 : 1) << c.name;
  }
}

// Direction 0 fades from black and switches itself off; every other
// direction fades to black and stays black. Starting ends the dim.
TEST_F(FadeDrawTest, StartScreenFadeTakesAnyNonZeroDirectionAsAFadeToBlack) {
  struct Case {
    int32_t direction;
    float seconds;
    int32_t steps;  // steps of one tick before the draw
    int32_t alpha;  // -1: not drawn
  };
  const Case cases[] = {
      {0, 0.5f, 0, 255},  {0, 0.5f, 15, 127}, {0, 0.5f, 30, -1},  {0, 0.0f, 0, -1},
      {1, 0.5f, 15, 128}, {2, 0.5f, 15, 128}, {-3, 0.5f, 15, 128}, {-3, 0.25f, 40, 255},
      {7, 0.0f, 0, 255},  {2, 0.0f, 5, 255},
  };
  for (const Case& c : cases) {
    ScreenFade* fade = GetScreenFade();
    fade->busySignKind = kDimmed;
    StartScreenFade(c.direction, c.seconds);
    EXPECT_EQ(fade->busySignKind, kDimNone) << c.direction << " " << c.seconds;
    EXPECT_EQ(fade->direction, c.direction);
    for (int32_t i = 0; i < c.steps; ++i) StepScreenFade(1);
    const FadeDrawn drawn = DrawFadeOnce();
    EXPECT_EQ(drawn.fadeAlpha, c.alpha) << c.direction << " " << c.seconds << " after " << c.steps;
    EXPECT_EQ(drawn.dimAlpha, -1);
  }
  SetFadeIn(0.0f);
}

// A step of two ticks runs the fade twice as fast and never below 0.
TEST_F(FadeDrawTest, TwoTickStepsRunTheFadeDownToZero) {
  SetFadeIn(0.25f);
  ScreenFade* fade = GetScreenFade();
  for (int32_t i = 0; i < 7; ++i) StepScreenFade(2);
  EXPECT_EQ(fade->remaining, 1);
  EXPECT_EQ(DrawFadeOnce().fadeAlpha, 17);
  StepScreenFade(2);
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
    ScreenFade* fade = GetScreenFade();
    fade->busySignKind = c.mode;
    fade->busyCounterA = c.length;
    fade->busyCounterB = 0;
    for (int32_t i = 0; i < c.steps; ++i) StepScreenFade(1);
    EXPECT_EQ(fade->busySignKind, c.modeAfter) << c.name;
    const FadeDrawn drawn = DrawFadeOnce();
    EXPECT_EQ(drawn.dimAlpha, c.alpha) << c.name;
    EXPECT_EQ(drawn.fadeAlpha, -1) << c.name;
  }
}

// The longest fade and dim lengths the counters hold still give alphas in
// proportion: the products of ticks and alpha must not leave 32 bits, and
// a dim counter close to its end must not wrap past it.
TEST_F(FadeDrawTest, TheLongestFadesAndDimsKeepTheirAlphasInRange) {
  SetFadeOut(1e30f);
  ScreenFade* fade = GetScreenFade();
  ASSERT_EQ(fade->total, 2147483520);
  EXPECT_EQ(DrawFadeOnce().fadeAlpha, 0);
  fade->remaining = fade->total / 2;
  EXPECT_EQ(DrawFadeOnce().fadeAlpha, 128);
  fade->remaining = 1;
  EXPECT_EQ(DrawFadeOnce().fadeAlpha, 255);

  struct Case {
    const char* name;
    int32_t mode;
    int32_t length;
    int32_t run;
    int32_t ticks;     // one step of these ticks before the draw, 0 for none
    int32_t alpha;     // -1: not drawn
    int32_t modeAfter;
  };
  constexpr int32_t kMax = 2147483647;
  const Case cases[] = {
      {"in, halfway", kDimIn, kMax - 1, kMax / 2, 0, 64, kDimIn},
      {"out, a quarter run", kDimOut, kMax - 1, 536870911, 0, 97, kDimOut},
      {"in, one tick short", kDimIn, kMax - 1, kMax - 2, 0, 127, kDimIn},
      {"in, stepped past the end", kDimIn, kMax, kMax - 1, 2, 128, kDimmed},
      {"out, stepped past the end", kDimOut, kMax, kMax - 1, 2, -1, kDimNone},
  };
  for (const Case& c : cases) {
    SetFadeIn(0.0f);
    fade->busySignKind = c.mode;
    fade->busyCounterA = c.length;
    fade->busyCounterB = c.run;
    if (c.ticks > 0) StepScreenFade(c.ticks);
    EXPECT_EQ(fade->busySignKind, c.modeAfter) << c.name;
    EXPECT_GE(fade->busyCounterB, c.run) << c.name;
    EXPECT_EQ(DrawFadeOnce().dimAlpha, c.alpha) << c.name;
  }
}

// Dimmed under a fade: two entries, the dim first, both on the layer
// override, or on -1 without one; a full list drops them without harm.
// Starting a fade ends the dim.
TEST_F(FadeDrawTest, ADimDrawsUnderTheFadeOnTheOverrideLayer) {
  SetFadeOut(0.0f);
  ScreenFade* fade = GetScreenFade();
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
  DestroyDrawList();
  EXPECT_FALSE(PushDrawEntry(&kPrims[0], &kPrims[1], 0));
}

}  // namespace

// ------------------------------------------- the guide panel's and bar's draws ---

namespace {

class GuideDrawTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 4u << 20;
  static constexpr uint16_t kBarPlateHeight = 40;

  void SetUp() override {
    alignas(16) static uint8_t arena[kArenaBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
    ASSERT_TRUE(Create2DDrawList());
    ASSERT_TRUE(CreateTextArena());
    ASSERT_TRUE(CreateLinkTexSet11());
    ASSERT_TRUE(CreateGuideBar());
    ASSERT_TRUE(CreateScreenGuide());
    SetFrameRate(1);
    InitGameModeState();
    // Each mark record is as wide as its number, so a sprite's width tells
    // which one it took.
    PutRecord(WINDOW_SHEET_COMMON, 233, SpriteSheetRecord{0, 0, 0, 0, 1280, 720, 2048, 1024});
    PutRecord(WINDOW_SHEET_COMMON, 234, SpriteSheetRecord{0, 0, 0, 0, 200, kBarPlateHeight, 256, 64});
    for (uint16_t record : {7, 8, 9, 16, 17}) {
      PutRecord(WINDOW_SHEET_MARK, record, SpriteSheetRecord{0, 0, 0, 0, record, 30, 64, 64});
    }
  }
  void TearDown() override {
    GetBackReader(0).busy.store(0);
    InitGameModeState();
    DestroyScreenGuide();
    DestroyGuideBar();
    ReleaseLinkTexSet11();
    ReleaseTextArena();
    DestroyDrawList();
  }

  static void PutRecord(int32_t sheet, int32_t index, const SpriteSheetRecord& record) {
    LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_11);
    uint8_t* data = sheet == WINDOW_SHEET_MARK ? set->dataB : set->dataA;
    std::memcpy(data + index * sizeof(SpriteSheetRecord), &record, sizeof(record));
  }
  static float Width(const CPrimSprt& sprite) { return sprite.x1 - sprite.x0; }
};

}  // namespace

// The bar's block is one run: each primitive follows the one before it in
// memory, and the last one pops the slide.
TEST_F(GuideDrawTest, TheGuideBarIsOneRunOfPrimitives) {
  GuideBar* bar = GetGuideBar();
  EXPECT_EQ(bar->transform.Next(), static_cast<IOverlayPrim*>(&bar->plate));
  EXPECT_EQ(bar->plate.Next(), static_cast<IOverlayPrim*>(&bar->text));
  EXPECT_EQ(bar->text.Next(), static_cast<IOverlayPrim*>(&bar->closing));
  EXPECT_EQ(bar->closing.enable, 0);
}

// Opening slides in from 64 units to the right over 12 ticks while it
// fades in; closing slides out and fades over 8; shown draws untransformed.
TEST_F(GuideDrawTest, TheGuideBarSlidesInAndOut) {
  struct Case {
    const char* name;
    int32_t state;
    int32_t counter;
    int32_t enable;
    float fade;
    float offsetX;
    bool hidden;
  };
  const Case cases[] = {
      {"opening starts right and clear", kUiOpening, 0, 1, 0.0f, 64.0f, false},
      {"opening ends in place", kUiOpening, 12, 1, 1.0f, 0.0f, false},
      {"opening past its end", kUiOpening, 30, 1, 1.0f, 0.0f, false},
      {"closing starts in place", kUiClosing, 0, 1, 1.0f, 0.0f, false},
      {"closing ends right and clear", kUiClosing, 8, 1, 0.0f, 64.0f, false},
      {"closing past its end", kUiClosing, 13, 1, 0.0f, 64.0f, false},
      {"shown", kUiShown, 5, 0, 1.0f, 0.0f, true},
      // A quarter of the way: opening eases out (fast first) over 12
      // ticks, closing eases in (slow first) over 8.
      {"opening a quarter in", kUiOpening, 3, 1, 0.38268343f, 39.508259f, false},
      {"closing a quarter in", kUiClosing, 2, 1, 0.92387953f, 4.8717102f, false},
  };
  GuideBar* bar = GetGuideBar();
  for (const Case& c : cases) {
    bar->state = c.state;
    bar->counter = c.counter;
    bar->transform.offsetX = 7.0f;
    bar->transform.fade = 0.5f;
    LayOutGuideBar(bar, "");
    EXPECT_EQ(bar->transform.enable, c.enable) << c.name;
    EXPECT_NEAR(bar->transform.fade, c.fade, 1e-6f) << c.name;
    EXPECT_NEAR(bar->transform.offsetX, c.offsetX, 1e-4f) << c.name;
    EXPECT_FLOAT_EQ(bar->transform.offsetY, 0.0f) << c.name;
    EXPECT_EQ(bar->transform.IsHidden(), c.hidden) << c.name;
    EXPECT_EQ(bar->closing.IsHidden(), c.hidden) << c.name;
  }
  bar->state = kUiOpening;
  bar->counter = 6;
  LayOutGuideBar(bar, "");
  EXPECT_GT(bar->transform.offsetX, 0.0f);
  EXPECT_LT(bar->transform.offsetX, 64.0f);
}

// The text ends at x = 1180; a text wider than 1024 units is laid out with
// narrower glyphs so that it fits 1024. The plate reaches 160 units before
// the text (at least one glyph's width of it) and 100 past its end, to the
// right edge of the screen. ASCII advances half a glyph.
TEST_F(GuideDrawTest, TheGuideBarFitsItsTextAndItsPlateToIt) {
  struct Case {
    const char* name;
    std::string text;
    float glyphWidth;
    float width;
    float plateX;
  };
  const Case cases[] = {
      {"empty", "", 22.0f, 0.0f, 1280.0f - 282.0f},
      {"shorter than a glyph", "A", 22.0f, 11.0f, 1280.0f - 282.0f},
      {"ten letters", std::string(10, 'A'), 22.0f, 110.0f, 1280.0f - 370.0f},
      {"just fits", std::string(93, 'A'), 22.0f, 1023.0f, 1280.0f - 1283.0f},
      {"too wide: narrowed", std::string(100, 'A'), 22.0f * 1024.0f / 1100.0f, 1024.0f, 1280.0f - 1284.0f},
      {"as wide as the screen", std::string(116, 'A'), 22.0f * 1024.0f / 1276.0f, 1024.0f, 1280.0f - 1284.0f},
  };
  GuideBar* bar = GetGuideBar();
  bar->state = kUiShown;
  for (const Case& c : cases) {
    const GuideBarFit fit = FitGuideBarText(c.text.c_str());
    EXPECT_NEAR(fit.glyphWidth, c.glyphWidth, 1e-4f) << c.name;
    EXPECT_NEAR(fit.width, c.width, 1e-2f) << c.name;

    ResetTextArenas();
    LayOutGuideBar(bar, c.text.c_str());
    const CPrimStretch3& plate = bar->plate;
    EXPECT_NEAR(plate.x0, c.plateX, 1e-2f) << c.name;
    EXPECT_FLOAT_EQ(plate.x1, 1280.0f) << c.name;
    EXPECT_FLOAT_EQ(plate.y0, 623.0f) << c.name;
    EXPECT_FLOAT_EQ(plate.y1, 623.0f + kBarPlateHeight) << c.name;
    EXPECT_TRUE(plate.IsHorizontal()) << c.name;
    EXPECT_FALSE(plate.IsHidden()) << c.name;
    EXPECT_FALSE(bar->text.IsHidden()) << c.name;
    if (c.text.empty()) {
      EXPECT_EQ(bar->text.count, 0) << c.name;
      continue;
    }
    ASSERT_EQ(bar->text.count, static_cast<int32_t>(c.text.size())) << c.name;
    EXPECT_NEAR(bar->text.quads[0].x0, 1180.0f - c.width, 1e-2f) << c.name;
    EXPECT_NEAR(bar->text.quads[0].y1 - bar->text.quads[0].y0, 22.0f, 1e-4f) << c.name;
    // Laid out at the narrowed glyph width, not only measured at it.
    const int32_t last = bar->text.count - 1;
    EXPECT_NEAR(bar->text.quads[last].x0 - bar->text.quads[0].x0, static_cast<float>(last) * c.glyphWidth / 2.0f, 1e-2f)
        << c.name;
  }
  // The plate's slices and texture come from common record 234.
  const CPrimStretch3& plate = bar->plate;
  EXPECT_FLOAT_EQ(plate.slices[CPrimStretch3::SLICE_DST_FIRST], 160.0f);
  EXPECT_FLOAT_EQ(plate.slices[CPrimStretch3::SLICE_DST_LAST], 0.0f);
  EXPECT_FLOAT_EQ(plate.slices[CPrimStretch3::SLICE_SRC_FIRST], 160.0f);
  EXPECT_FLOAT_EQ(plate.slices[CPrimStretch3::SLICE_SRC_MIDDLE], 6.0f);
  EXPECT_FLOAT_EQ(plate.slices[CPrimStretch3::SLICE_SRC_LAST], 0.0f);
  EXPECT_FLOAT_EQ(plate.textureWidth, 256.0f);
  EXPECT_FLOAT_EQ(plate.u1, 200.0f / 256.0f);
}

// The bar draws while it is not hidden, as one range on the override
// layer (else -1); a text row past the table, or tables not loaded, show
// an empty text on the shortest plate.
TEST_F(GuideDrawTest, TheGuideBarQueuesItsBlockWhileNotHidden) {
  GuideBar* bar = GetGuideBar();
  DrawGuideBar();
  EXPECT_EQ(Get2DDrawListCount(), 0);
  for (int32_t row : {17, 512, -1}) {
    for (int32_t state : {kUiOpening, kUiShown, kUiClosing}) {
      Reset2DDrawList();
      bar->state = state;
      bar->ownerId = row;
      DrawGuideBar();
      ASSERT_EQ(Get2DDrawListCount(), 1) << state;
      EXPECT_EQ(Get2DDrawEntry(0)->first, &bar->transform);
      EXPECT_EQ(Get2DDrawEntry(0)->end, &bar->closing + 1);
      EXPECT_EQ(Get2DDrawEntry(0)->layer, kDrawLayerAll);
      EXPECT_FLOAT_EQ(bar->plate.x0, 1280.0f - 282.0f) << row;
    }
  }
  Reset2DDrawList();
  Set2DLayerOverride(0);
  DrawGuideBar();
  EXPECT_EQ(Get2DDrawEntry(0)->layer, 0);
  Reset2DDrawList();
  DestroyGuideBar();
  DrawGuideBar();
  EXPECT_EQ(Get2DDrawListCount(), 0);
}

// The fade, the guide bar and the screen guide come and go whole: a second
// creation keeps the living object as it is, a destroyed one leaves no
// object behind that a step, a start or a draw could reach, and the next
// creation starts from the creation values again.
TEST_F(GuideDrawTest, TheFadeGuideBarAndGuideComeAndGoWhole) {
  ASSERT_TRUE(CreateScreenFade());
  SetFadeOut(0.5f);
  StepScreenFade(3);
  ASSERT_TRUE(CreateScreenFade());
  EXPECT_EQ(GetScreenFade()->remaining, 27) << "a second creation keeps the running fade";
  GetGuideBar()->state = kUiShown;
  GetGuideBar()->ownerId = 9;
  ASSERT_TRUE(CreateGuideBar());
  EXPECT_EQ(GetGuideBar()->ownerId, 9);
  UpdateScreenGuide(-1, 1);
  ASSERT_TRUE(CreateScreenGuide());
  EXPECT_EQ(GetScreenGuide()->state, kUiShown);

  DestroyScreenFade();
  DestroyGuideBar();
  DestroyScreenGuide();
  EXPECT_EQ(GetScreenFade(), nullptr);
  EXPECT_EQ(GetGuideBar(), nullptr);
  EXPECT_EQ(GetScreenGuide(), nullptr);
  EXPECT_TRUE(IsFadeDone());
  Reset2DDrawList();
  SetFadeOut(1.0f);
  StepScreenFade(1);
  ShowGuideBar(3, true);
  UpdateScreenGuide(-1, 1);
  StepScreenGuide(1);
  DrawScreenFade();
  DrawGuideBar();
  DrawScreenGuide();
  EXPECT_EQ(Get2DDrawListCount(), 0) << "nothing of the destroyed objects is queued";

  ASSERT_TRUE(CreateScreenFade());
  ASSERT_TRUE(CreateGuideBar());
  ASSERT_TRUE(CreateScreenGuide());
  const ScreenFade& fade = *GetScreenFade();
  EXPECT_EQ(fade.direction, kFadeUnstarted);
  EXPECT_EQ(fade.remaining, 0);
  EXPECT_EQ(fade.total, 1);
  EXPECT_EQ(fade.active, 0);
  EXPECT_EQ(fade.busySignKind, kDimNone);
  EXPECT_EQ(GetGuideBar()->state, kUiHidden);
  EXPECT_EQ(GetScreenGuide()->state, kUiHidden);
  EXPECT_EQ(GetScreenGuide()->entry, -1);
  DrawScreenFade();
  DrawGuideBar();
  DrawScreenGuide();
  EXPECT_EQ(Get2DDrawListCount(), 0) << "new objects draw nothing";
  DestroyScreenFade();
}

// A new guide holds its creation values, and reset brings them back
// without touching the sprites; the unused and spare sprites are hidden.
TEST_F(GuideDrawTest, TheScreenGuideStartsAndResetsToItsCreationValues) {
  ScreenGuide* guide = GetScreenGuide();
  const auto expectCreated = [](const ScreenGuide& g) {
    EXPECT_EQ(g.state, kUiHidden);
    EXPECT_EQ(g.counter, 0);
    EXPECT_EQ(g.entry, -1);
    EXPECT_EQ(g.waiting, 1);
    EXPECT_EQ(g.storedValue, -1);
    EXPECT_EQ(g.markOn, 0);
    EXPECT_EQ(g.markVariant, 0);
    EXPECT_EQ(g.plateHidden, 0);
    EXPECT_EQ(g.spareByte, 1);
    EXPECT_EQ(g.countdown, 0);
    EXPECT_EQ(g.pending, 0);
    EXPECT_EQ(g.spareTail, -1);
    EXPECT_FLOAT_EQ(g.pulsePhase, 0.0f);
  };
  expectCreated(*guide);
  EXPECT_TRUE(guide->sprites[SCREEN_GUIDE_UNUSED].IsHidden());
  for (int32_t i = SCREEN_GUIDE_SPARE_FIRST; i < SCREEN_GUIDE_PAD_TYPE; ++i) EXPECT_TRUE(guide->sprites[i].IsHidden());

  guide->state = kUiShown;
  guide->counter = 4;
  guide->entry = 30;
  guide->waiting = 0;
  guide->storedValue = 1;
  guide->markOn = 1;
  guide->markVariant = 1;
  guide->pulsePhase = 17.0f;
  guide->plateHidden = 1;
  guide->spareByte = 0;
  guide->countdown = 3;
  guide->pending = 1;
  guide->spareTail = 5;
  guide->sprites[SCREEN_GUIDE_PLATE].x0 = 12.0f;
  ResetScreenGuide();
  expectCreated(*guide);
  EXPECT_FLOAT_EQ(guide->sprites[SCREEN_GUIDE_PLATE].x0, 12.0f);
}

// The panel draws while not hidden, its twelve sprites as one range on the
// override layer (else -1): the plate from common record 233 at the top
// left unless hidden; the spare sprites stay hidden.
TEST_F(GuideDrawTest, TheScreenGuideQueuesItsSpritesWhileNotHidden) {
  ScreenGuide* guide = GetScreenGuide();
  DrawScreenGuide();
  EXPECT_EQ(Get2DDrawListCount(), 0);
  for (int32_t state : {kUiOpening, kUiShown, kUiClosing}) {
    for (uint8_t plateHidden : {0, 1}) {
      Reset2DDrawList();
      guide->state = state;
      guide->plateHidden = plateHidden;
      guide->sprites[SCREEN_GUIDE_SPARE_FIRST + 3].SetHidden(false);
      DrawScreenGuide();
      ASSERT_EQ(Get2DDrawListCount(), 1) << state;
      EXPECT_EQ(Get2DDrawEntry(0)->first, &guide->sprites[0]);
      EXPECT_EQ(Get2DDrawEntry(0)->end, &guide->sprites[SCREEN_GUIDE_SPRITES]);
      EXPECT_EQ(Get2DDrawEntry(0)->layer, kDrawLayerAll);
      const CPrimSprt& plate = guide->sprites[SCREEN_GUIDE_PLATE];
      EXPECT_EQ(plate.IsHidden(), plateHidden != 0) << state;
      EXPECT_TRUE(guide->sprites[SCREEN_GUIDE_SPARE_FIRST + 3].IsHidden());
      EXPECT_TRUE(guide->sprites[SCREEN_GUIDE_UNUSED].IsHidden());
    }
  }
  const CPrimSprt& plate = guide->sprites[SCREEN_GUIDE_PLATE];
  guide->plateHidden = 0;
  DrawScreenGuide();
  EXPECT_FLOAT_EQ(plate.x0, 0.0f);
  EXPECT_FLOAT_EQ(plate.y0, 0.0f);
  EXPECT_FLOAT_EQ(plate.x1, 1280.0f);
  EXPECT_FLOAT_EQ(plate.y1, 720.0f);
  Reset2DDrawList();
  Set2DLayerOverride(0);
  DrawScreenGuide();
  EXPECT_EQ(Get2DDrawEntry(0)->layer, 0);
}

// The mark pulses between 127 and 255 over 120 ticks, mark record 9 for the
// variant, else 8; for `countdown` draws it shows record 7 instead. Without
// the mark byte the sprite is hidden and the pulse starts over.
TEST_F(GuideDrawTest, TheGuideMarkPulsesAndShowsItsAlternativeForTheCountdown) {
  struct Case {
    const char* name;
    uint8_t markOn;
    uint8_t variant;
    float phase;
    int32_t countdown;
    bool hidden;
    float record;  // the width of the record drawn
    int32_t alpha;  // -1: not checked
    float phaseAfter;
    int32_t countdownAfter;
  };
  const Case cases[] = {
      {"pulse at its middle", 1, 0, 0.0f, 0, false, 8, 191, 1.0f, 0},
      {"variant at the top", 1, 1, 30.0f, 0, false, 9, 255, 31.0f, 0},
      {"at the bottom", 1, 0, 90.0f, 0, false, 8, 127, 91.0f, 0},
      // 191 + 64 sin(phase / 120 x 2 pi) is 207.56 and 135.57 here: the
      // alpha is rounded down.
      {"rising: rounded down", 1, 0, 5.0f, 0, false, 8, 207, 6.0f, 0},
      {"falling: rounded down", 1, 0, 100.0f, 0, false, 8, 135, 101.0f, 0},
      {"the phase wraps", 1, 0, 119.5f, 0, false, 8, -1, 0.5f, 0},
      {"off: hidden, pulse restarts", 0, 1, 50.0f, 0, true, 0, -1, 0.0f, 0},
      {"countdown without the mark", 0, 0, 0.0f, 2, false, 7, -1, 0.0f, 1},
      {"countdown over the mark", 1, 1, 30.0f, 1, false, 7, 255, 31.0f, 0},
  };
  ScreenGuide* guide = GetScreenGuide();
  guide->state = kUiShown;
  for (const Case& c : cases) {
    guide->markOn = c.markOn;
    guide->markVariant = c.variant;
    guide->pulsePhase = c.phase;
    guide->countdown = c.countdown;
    Reset2DDrawList();
    DrawScreenGuide();
    const CPrimSprt& mark = guide->sprites[SCREEN_GUIDE_MARK];
    EXPECT_EQ(mark.IsHidden(), c.hidden) << c.name;
    if (!c.hidden) {
      EXPECT_FLOAT_EQ(Width(mark), c.record) << c.name;
      EXPECT_FLOAT_EQ(mark.x0, 386.0f) << c.name;
      EXPECT_FLOAT_EQ(mark.y0, 51.0f) << c.name;
    }
    if (c.alpha >= 0) {
      EXPECT_EQ(mark.colour.a, c.alpha) << c.name;
    }
    EXPECT_NEAR(guide->pulsePhase, c.phaseAfter, 1e-4f) << c.name;
    EXPECT_EQ(guide->countdown, c.countdownAfter) << c.name;
  }
}

// The pad-type mark shows for pad modes 0 and 1 (records 16 and 17) while
// game-mode flag 0x1 is set and 0x800000 is clear.
TEST_F(GuideDrawTest, ThePadTypeMarkShowsForPadModesZeroAndOneInItsGameMode) {
  struct Case {
    int32_t padMode;
    uint32_t flags;
    bool shown;
    float record;
  };
  const Case cases[] = {
      {0, 0x1, true, 16},       {1, 0x1, true, 17},      {1, 0x800001, false, 0}, {0, 0x0, false, 0},
      {2, 0x1, false, 0},       {-1, 0x1, false, 0},     {0, 0x801, true, 16},
  };
  ScreenGuide* guide = GetScreenGuide();
  guide->state = kUiShown;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pad mode " << c.padMode << " flags " << c.flags);
    guide->storedValue = c.padMode;
    GetGameModeState()->flagsA.store(c.flags);
    CPrimSprt& pad = guide->sprites[SCREEN_GUIDE_PAD_TYPE];
    pad.colour.a = 9;
    Reset2DDrawList();
    DrawScreenGuide();
    EXPECT_EQ(!pad.IsHidden(), c.shown);
    if (!c.shown) continue;
    EXPECT_FLOAT_EQ(Width(pad), c.record);
    EXPECT_FLOAT_EQ(pad.x0, 98.0f);
    EXPECT_FLOAT_EQ(pad.y0, 102.0f);
    EXPECT_EQ(pad.colour.a, 255);
  }
}

namespace {

// Slot 0 of a texture-slot table with a picture texture of its own: a
// 300 x 200 image in a 512 x 256 texture.
class GuidePictureTest : public GuideDrawTest {
 protected:
  void SetUp() override {
    GuideDrawTest::SetUp();
    ASSERT_TRUE(CreateTextureSlotTableObject());
    context_ = hxgl::CDX9TexContext::Create(&allocator_, 1);
    ASSERT_NE(context_, nullptr);
    context_->SetSlot(0, &texture_);
    TextureSlot& slot = Slot();
    slot.context = context_;
    slot.imageWidth = 300;
    slot.imageHeight = 200;
    slot.textureWidth = 512;
    slot.textureHeight = 256;
  }
  void TearDown() override {
    Slot().context = nullptr;
    FreeTextureSlotTableObject();
    ResetResourceSlots(nullptr);
    if (context_ != nullptr && context_->DropRef() == 1) context_->Destroy();
    GuideDrawTest::TearDown();
  }
  static TextureSlot& Slot() { return GetTextureSlotTable()->slots[kScreenGuideSlot]; }
  const CPrimSprt& Picture() const { return GetScreenGuide()->sprites[SCREEN_GUIDE_PICTURE]; }

  TestAllocator allocator_;
  hxgl::S_DX9_GD_TEX_SLOT texture_{};
  hxgl::CDX9TexContext* context_ = nullptr;
};

}  // namespace

// The picture shows once slot 0 is ready with the entry's picture (the
// waiting byte then clears), and from then on from the slot; never for an
// entry out of range or without the slot's texture.
TEST_F(GuidePictureTest, ThePictureShowsOnceSlotZeroHoldsTheEntrysPicture) {
  struct Case {
    const char* name;
    int32_t entry;
    uint8_t waiting;
    uint8_t ready;
    int32_t slotId;  // the resource id slot 0 holds
    uint8_t waitingAfter;
    bool shown;
  };
  const int32_t id12 = 25890 + 12;
  const Case cases[] = {
      {"waiting, slot ready with it", 12, 1, 1, id12, 0, true},
      {"waiting, slot not ready", 12, 1, 0, id12, 1, false},
      {"waiting, slot ready with the last entry's", 12, 1, 1, 25890 + 11, 1, false},
      {"not waiting", 12, 0, 0, 25890 + 11, 0, true},
      {"no entry", -1, 0, 1, id12, 0, false},
      {"entry past the table", kScreenGuideEntryCount, 1, 1, id12, 1, false},
  };
  ScreenGuide* guide = GetScreenGuide();
  guide->state = kUiShown;
  for (const Case& c : cases) {
    guide->entry = c.entry;
    guide->waiting = c.waiting;
    Slot().ready = c.ready;
    Slot().resourceId = c.slotId;
    Reset2DDrawList();
    DrawScreenGuide();
    EXPECT_EQ(guide->waiting, c.waitingAfter) << c.name;
    EXPECT_EQ(!Picture().IsHidden(), c.shown) << c.name;
    if (!c.shown) continue;
    EXPECT_EQ(Picture().texture, &texture_) << c.name;
    EXPECT_FLOAT_EQ(Picture().x0, 88.0f) << c.name;
    EXPECT_FLOAT_EQ(Picture().y0, 44.0f) << c.name;
    EXPECT_FLOAT_EQ(Picture().x1, 388.0f) << c.name;
    EXPECT_FLOAT_EQ(Picture().y1, 244.0f) << c.name;
    EXPECT_FLOAT_EQ(Picture().u1, 300.0f / 512.0f) << c.name;
    EXPECT_FLOAT_EQ(Picture().v1, 200.0f / 256.0f) << c.name;
  }
  // A slot without its texture shows nothing rather than whatever texture
  // the list bound last.
  guide->entry = 12;
  guide->waiting = 0;
  Slot().context = nullptr;
  DrawScreenGuide();
  EXPECT_TRUE(Picture().IsHidden());
}

// A guide entry whose picture is not loaded yet shows the plate but no
// picture; the picture appears on the first draw after slot 0 becomes
// ready. Another entry waits for its own picture, and so does the entry
// whose request was held back while reader 0 was busy.
TEST_F(GuidePictureTest, AnEntrysPictureAppearsOnTheFirstDrawAfterItLoads) {
  ScreenGuide* guide = GetScreenGuide();
  UpdateScreenGuide(12, 1);
  EXPECT_EQ(Slot().resourceId, 25890 + 12);
  DrawScreenGuide();
  EXPECT_FALSE(guide->sprites[SCREEN_GUIDE_PLATE].IsHidden());
  EXPECT_TRUE(Picture().IsHidden());
  Slot().ready = 1;  // the loader has filled it
  DrawScreenGuide();
  EXPECT_FALSE(Picture().IsHidden());

  UpdateScreenGuide(12, 1);  // the same entry, loaded: nothing to wait for
  DrawScreenGuide();
  EXPECT_FALSE(Picture().IsHidden());

  GetBackReader(0).busy.store(1);
  UpdateScreenGuide(13, 1);
  EXPECT_EQ(guide->pending, 1);
  EXPECT_EQ(Slot().resourceId, 25890 + 12);  // still ready with entry 12's
  DrawScreenGuide();
  EXPECT_TRUE(Picture().IsHidden());
  GetBackReader(0).busy.store(0);
  StepScreenGuide(1);
  EXPECT_EQ(Slot().resourceId, 25890 + 13);
  EXPECT_EQ(Slot().ready, 0);
  DrawScreenGuide();
  EXPECT_TRUE(Picture().IsHidden());
  Slot().ready = 1;
  DrawScreenGuide();
  EXPECT_FALSE(Picture().IsHidden());

  // Hidden at once, the guide waits for its picture again.
  CloseScreenGuide(true);
  EXPECT_EQ(guide->waiting, 1);
}
