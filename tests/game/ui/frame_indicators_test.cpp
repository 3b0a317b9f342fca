// The frame indicators: their transform's ease, the range they queue, the
// wait cursor's wait for the model viewer and the game mode, and the
// layouts of their sprites.

#include "game/ui/frame_indicators.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/frame_timer.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_services.h"
#include "game/ui/window_sheet.h"
#include "tests/engine/core/program_heap_arena.h"
#include "tests/game/ui/queued_range.h"
#include "tests/support/scoped_services.h"

namespace {

UiModelViewerState g_viewer;

class FrameIndicatorTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 256 * 1024;
  void SetUp() override {
    alignas(16) static uint8_t arena[kArenaBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
    ASSERT_TRUE(Create2DDrawList());
    SetFrameRate(1);
    InitGameModeState();
    g_viewer = UiModelViewerState{};
    services_->modelViewer = []() { return g_viewer; };
  }
  void TearDown() override {
    InitGameModeState();
    DestroyDrawList();
    ReleaseLinkTexSet11();
  }

  // Whether one draw queued the indicator's block as one range.
  static bool DrewBlock(FrameIndicator* indicator) {
    return IsRangeQueued(&indicator->transform, &indicator->closing + 1);
  }

  ScopedServices<&GetUiServices, &InstallUiServices> services_;
};

// The block is one run of primitives: each follows the one before it in
// memory, so the draw list walks it from the transform to the closing one.
TEST_F(FrameIndicatorTest, TheBlockIsOneRunOfPrimitives) {
  FrameIndicator indicator;
  EXPECT_EQ(indicator.transform.Next(), static_cast<IOverlayPrim*>(&indicator.sprites[0]));
  EXPECT_EQ(indicator.sprites[2].Next(), static_cast<IOverlayPrim*>(&indicator.closing));
  EXPECT_EQ(indicator.closing.enable, 0) << "the closing transform pops";
}

// Opening fades in over 12 ticks, closing out over 8; a shown indicator
// draws untransformed with both transforms hidden.
TEST_F(FrameIndicatorTest, TheTransformEasesInAndOut) {
  struct Case {
    const char* name;
    int32_t state;
    int32_t counter;
    int32_t enable;
    float fade;
    bool hidden;
  };
  const Case cases[] = {
      {"opening starts clear", kUiOpening, 0, 1, 0.0f, false},
      {"opening ends solid", kUiOpening, 12, 1, 1.0f, false},
      {"opening past its end", kUiOpening, 20, 1, 1.0f, false},
      {"closing starts solid", kUiClosing, 0, 1, 1.0f, false},
      {"closing ends clear", kUiClosing, 8, 1, 0.0f, false},
      {"closing past its end", kUiClosing, 11, 1, 0.0f, false},
      {"shown", kUiShown, 0, 0, 1.0f, true},
      // A quarter of the way: opening is fast at first, closing slow.
      {"opening a quarter in", kUiOpening, 3, 1, 0.38268343f, false},
      {"closing a quarter in", kUiClosing, 2, 1, 0.92387953f, false},
  };
  for (const Case& c : cases) {
    FrameIndicator indicator;
    indicator.state = c.state;
    indicator.counter = c.counter;
    indicator.transform.fade = 0.5f;
    StepIndicatorTransform(&indicator);
    EXPECT_EQ(indicator.transform.enable, c.enable) << c.name;
    EXPECT_NEAR(indicator.transform.fade, c.fade, 1e-6f) << c.name;
    EXPECT_EQ(indicator.transform.IsHidden(), c.hidden) << c.name;
    EXPECT_EQ(indicator.closing.IsHidden(), c.hidden) << c.name;
  }
  FrameIndicator opening;
  opening.state = kUiOpening;
  opening.counter = 6;
  StepIndicatorTransform(&opening);
  EXPECT_GT(opening.transform.fade, 0.0f);
  EXPECT_LT(opening.transform.fade, 1.0f);
}

// The corner indicator draws while it is not hidden, on the override
// layer (else -1), its mark at the bottom right.
TEST_F(FrameIndicatorTest, TheCornerIndicatorQueuesItsBlockWhileNotHidden) {
  FrameIndicator indicator;
  DrawCornerIndicator(&indicator);
  EXPECT_EQ(Get2DDrawListCount(), 0);
  for (int32_t state : {kUiOpening, kUiShown, kUiClosing}) {
    Reset2DDrawList();
    indicator.state = state;
    DrawCornerIndicator(&indicator);
    ASSERT_EQ(Get2DDrawListCount(), 1) << state;
    EXPECT_TRUE(DrewBlock(&indicator)) << state;
    EXPECT_EQ(Get2DDrawEntry(0)->layer, kDrawLayerAll) << state;
  }
  Reset2DDrawList();
  Set2DLayerOverride(0);
  DrawCornerIndicator(&indicator);
  EXPECT_EQ(Get2DDrawEntry(0)->layer, 0);
  EXPECT_FLOAT_EQ(indicator.sprites[2].x0, 1014.0f);
  EXPECT_FLOAT_EQ(indicator.sprites[2].y0, 627.0f);
  EXPECT_FALSE(indicator.sprites[0].IsHidden()) << "the banner always shows";
}

// Kinds 0 and 1 draw at once; the others wait for the model viewer's
// content (restarting their delay until it has loaded) and its show byte,
// then 45 ticks unless told to skip; without a viewer they follow game-mode
// flag 0x1000.
TEST_F(FrameIndicatorTest, TheWaitCursorWaitsForTheViewerOrTheGameMode) {
  struct Case {
    const char* name;
    int32_t kind;
    UiModelViewerState viewer;
    uint32_t modeFlags;
    uint8_t skip;
    int32_t delay;
    bool drawn;
    int32_t delayAfter;
  };
  const Case cases[] = {
      {"kind 0", 0, {}, 0, 0, 0, true, 0},
      {"kind 1 beside an unloaded viewer", 1, {true, false, true}, 0, 0, 7, true, 7},
      {"viewer loading", 2, {true, false, true}, 0x1000, 0, 30, false, 0},
      {"viewer loaded, not showing", 3, {true, true, false}, 0, 0, 30, false, 30},
      {"viewer showing, delay running", 4, {true, true, true}, 0, 0, 30, false, 31},
      {"viewer showing, delay done", 2, {true, true, true}, 0, 0, 45, true, 45},
      {"viewer showing, delay skipped", 2, {true, true, true}, 0, 1, 0, true, 0},
      {"no viewer, mode flag set", 3, {}, 0x1000, 0, 12, true, 12},
      {"no viewer, other flags", 3, {}, 0x2000, 0, 12, false, 0},
  };
  for (const Case& c : cases) {
    Reset2DDrawList();
    GetGameModeState()->flagsA.store(c.modeFlags);
    g_viewer = c.viewer;
    FrameIndicator cursor;
    cursor.state = kUiShown;
    cursor.kind = c.kind;
    cursor.skipDelay = c.skip;
    cursor.delay = c.delay;
    DrawWaitCursorWindow(&cursor);
    EXPECT_EQ(DrewBlock(&cursor), c.drawn) << c.name;
    EXPECT_EQ(cursor.delay, c.delayAfter) << c.name;
  }
}

// With a loaded, showing viewer a kind-2 cursor appears on the draw after
// its delay has reached 45 ticks, also at two ticks a step; a hidden one
// draws nothing.
TEST_F(FrameIndicatorTest, AKindTwoCursorAppearsAfterItsDelay) {
  g_viewer = UiModelViewerState{true, true, true};
  for (int32_t ticks : {1, 2}) {
    SetFrameRate(ticks);
    Reset2DDrawList();
    FrameIndicator cursor;
    cursor.kind = 2;
    DrawWaitCursorWindow(&cursor);
    EXPECT_EQ(Get2DDrawListCount(), 0);
    cursor.state = kUiShown;
    int32_t draws = 0;
    while (!DrewBlock(&cursor) && draws < 100) {
      ++draws;
      DrawWaitCursorWindow(&cursor);
    }
    EXPECT_EQ(draws, (kWaitCursorDelayTicks + ticks - 1) / ticks + 1) << ticks;
    EXPECT_GE(cursor.delay, kWaitCursorDelayTicks);
  }
  SetFrameRate(1);
}

// The wait cursor's layout: the mark placed by the variant (half as large
// again for 0), its alpha dipping over each 60 ticks; the banner only for
// variant 1; the glint sweeping across it for phases 30..59.
TEST_F(FrameIndicatorTest, TheWaitCursorIsLaidOutByVariantAndPhase) {
  ASSERT_TRUE(CreateLinkTexSet11());
  LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_11);
  const SpriteSheetRecord mark{0, 0, 0, 0, 20, 10, 64, 64};
  const SpriteSheetRecord banner{0, 0, 0, 0, 200, 30, 256, 64};
  const SpriteSheetRecord glint{0, 0, 0, 0, 16, 16, 256, 64};
  std::memcpy(set->dataB + 0 * sizeof(SpriteSheetRecord), &mark, sizeof mark);
  std::memcpy(set->dataA + 55 * sizeof(SpriteSheetRecord), &banner, sizeof banner);
  std::memcpy(set->dataA + 54 * sizeof(SpriteSheetRecord), &glint, sizeof glint);

  struct Case {
    int32_t variant;
    float x, y, width;
  };
  const Case places[] = {{0, 487, 318, 30}, {1, 990, 627, 20}, {2, 538, 332, 20}, {3, 764, 332, 20}, {4, 921, 332, 20}};
  for (const Case& c : places) {
    CPrimSprt sprites[3];
    DrawWaitCursor(c.variant, sprites, 0);
    EXPECT_FLOAT_EQ(sprites[2].x0, c.x) << c.variant;
    EXPECT_FLOAT_EQ(sprites[2].y0, c.y) << c.variant;
    EXPECT_FLOAT_EQ(sprites[2].x1 - sprites[2].x0, c.width) << c.variant;
    EXPECT_EQ(sprites[2].colour.a, 255) << c.variant;
    EXPECT_EQ(PrimOutputPreset(sprites[2].header), 1u) << c.variant;
    EXPECT_EQ(sprites[0].IsHidden(), c.variant != 1) << c.variant;
  }

  struct Phase {
    int32_t phase;
    int32_t markAlpha;
    int32_t glintAlpha;  // -1: hidden
    float glintX;
  };
  const Phase phases[] = {
      {15, 164, -1, 0},    {29, 127, -1, 0},   {30, 127, 0, 604},  {33, 128, 128, 672},
      {45, 164, 128, 944}, {50, 191, 128, 1057.3333f}, {59, 248, 0, 1261.3333f}, {60, 255, -1, 0},
  };
  for (const Phase& p : phases) {
    CPrimSprt sprites[3];
    DrawWaitCursor(1, sprites, p.phase);
    EXPECT_EQ(sprites[2].colour.a, p.markAlpha) << p.phase;
    EXPECT_EQ(sprites[1].IsHidden(), p.glintAlpha < 0) << p.phase;
    if (p.glintAlpha < 0) continue;
    EXPECT_EQ(sprites[1].colour.a, p.glintAlpha) << p.phase;
    EXPECT_NEAR(sprites[1].x0, p.glintX, 1e-3f) << p.phase;
    EXPECT_FLOAT_EQ(sprites[1].y0, 659.0f) << p.phase;
  }

  // The corner indicator: its own mark at the bottom right, half as large
  // again for variant 0; the banner shows whatever the variant.
  const SpriteSheetRecord cornerMark{0, 0, 0, 0, 40, 24, 64, 64};
  std::memcpy(set->dataB + 14 * sizeof(SpriteSheetRecord), &cornerMark, sizeof cornerMark);
  for (int32_t variant : {0, 1}) {
    CPrimSprt sprites[3];
    sprites[0].SetHidden(true);
    LayoutCornerIndicator(variant, sprites, 0);
    const float scale = variant == 0 ? 1.5f : 1.0f;
    EXPECT_FLOAT_EQ(sprites[2].x0, 1014.0f) << variant;
    EXPECT_FLOAT_EQ(sprites[2].y0, 627.0f) << variant;
    EXPECT_FLOAT_EQ(sprites[2].x1 - sprites[2].x0, 40.0f * scale) << variant;
    EXPECT_FLOAT_EQ(sprites[2].y1 - sprites[2].y0, 24.0f * scale) << variant;
    EXPECT_FALSE(sprites[0].IsHidden()) << variant;
    EXPECT_FLOAT_EQ(sprites[0].x0, 717.0f) << variant;
    EXPECT_FLOAT_EQ(sprites[0].y0, 651.0f) << variant;
    EXPECT_FLOAT_EQ(sprites[0].x1 - sprites[0].x0, 200.0f) << variant;
  }

  CPrimSprt untouched[3];
  untouched[2].x0 = 5.0f;
  DrawWaitCursor(5, untouched, 0);
  EXPECT_FLOAT_EQ(untouched[2].x0, 5.0f) << "no variant 5";
}

}  // namespace
