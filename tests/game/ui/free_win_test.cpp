// The message window: its opening and closing, the question and the wait
// read from the pad, the placement that needs the window sheet, the text's
// glyph limit and what a draw queues.

#include "game/ui/free_win.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_services.h"
#include "game/ui/window_sheet.h"
#include "tests/engine/core/program_heap_arena.h"
#include "tests/game/ui/queued_range.h"
#include "tests/support/scoped_services.h"

namespace {

std::vector<int32_t> g_sounds;

class FreeWinTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 256 * 1024;
  void SetUp() override {
    alignas(16) static uint8_t arena[kArenaBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    SetButtonMasks(pads_, kDefaultButtonMaskA, kDefaultButtonMaskB);
    ASSERT_TRUE(Create2DDrawList());
    g_sounds.clear();
    services_->playSystemSe = [](int32_t id, float) { g_sounds.push_back(id); };
  }
  void TearDown() override {
    DestroyDrawList();
    ReleaseLinkTexSet11();
    DestroyPadStateBlock();
  }

  // One frame with `pressed` as pad `pad`'s new buttons.
  void Press(CFreeWin* window, uint32_t pressed, int32_t pad = 0) {
    pads_->pads[pad].pressed = pressed;
    window->Update(1);
    pads_->pads[pad].pressed = 0;
  }

  static void LoadSheet() {
    ASSERT_TRUE(CreateLinkTexSet11());
    LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_11);
    // The waiting mark's five pictures, told apart by their widths.
    for (int32_t i = 0; i < 5; ++i) {
      const SpriteSheetRecord record{0, 0, 0, 0, static_cast<uint16_t>(10 + i), 12, 256, 256};
      std::memcpy(set->dataA + (44 + i) * sizeof(SpriteSheetRecord), &record, sizeof record);
    }
    const SpriteSheetRecord plate{0, 0, 0, 0, 96, 96, 256, 256};
    std::memcpy(set->dataA + kPlateFrameRecord * sizeof(SpriteSheetRecord), &plate, sizeof plate);
  }

  PadStateBlock* pads_ = nullptr;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
};

// The frame part and the glyphs are one run of primitives, so one range
// from the box to the last glyph walks them all.
TEST_F(FreeWinTest, TheFramePartAndTheGlyphsAreOneRun) {
  CFreeWin window;
  EXPECT_EQ(window.box.Next(), static_cast<IOverlayPrim*>(&window.buttons[0]));
  EXPECT_EQ(window.buttons[3].Next(), static_cast<IOverlayPrim*>(&window.mark));
  EXPECT_EQ(window.mark.Next(), static_cast<IOverlayPrim*>(&window.glyphs[0]));
  EXPECT_EQ(window.pop.enable, 0) << "the pop transform pops";
  EXPECT_FLOAT_EQ(window.transform.scale, 1.0f);
  EXPECT_FLOAT_EQ(window.transform.eyeHeight, 170.0f);
}

// Opening takes 12 ticks and closing 10, so 12 and 10 frames at 60 frames
// per second and 6 and 5 at 30. The end of a closing animation calls the
// close callback once; an immediate close does not.
TEST_F(FreeWinTest, OpeningAndClosingTakeTheirTicks) {
  struct Case {
    int32_t ticks;
    int32_t openFrames;
    int32_t closeFrames;
  };
  for (const Case& c : {Case{1, 12, 10}, Case{2, 6, 5}}) {
    CFreeWin window;
    int32_t calls = 0;
    window.Open(false);
    window.SetCloseCallback(&calls, [](void* count) { ++*static_cast<int32_t*>(count); });
    for (int32_t f = 1; f < c.openFrames; ++f) window.Update(c.ticks);
    EXPECT_EQ(window.state, kUiOpening) << c.ticks;
    window.Update(c.ticks);
    EXPECT_EQ(window.state, kUiShown) << c.ticks;

    window.Close(false);
    for (int32_t f = 1; f < c.closeFrames; ++f) window.Update(c.ticks);
    EXPECT_EQ(window.state, kUiClosing) << c.ticks;
    EXPECT_EQ(calls, 0) << c.ticks;
    window.Update(c.ticks);
    EXPECT_EQ(window.state, kUiHidden) << c.ticks;
    EXPECT_EQ(calls, 1) << c.ticks;
    window.Update(c.ticks);
    EXPECT_EQ(calls, 1) << c.ticks;

    window.Open(true);
    window.SetCloseCallback(&calls, [](void* count) { ++*static_cast<int32_t*>(count); });
    window.Close(true);
    window.Update(c.ticks);
    EXPECT_EQ(calls, 1) << c.ticks << ": an immediate close calls nothing";
  }
}

// Open does nothing to an open window (its callback stays); otherwise it
// drops the callback. Close does nothing to a closed one.
TEST_F(FreeWinTest, OpenAndCloseLeaveASettledWindowAlone) {
  auto callback = [](void*) {};
  struct Case {
    const char* name;
    int32_t state;
    bool open;  // else close
    bool immediate;
    int32_t state_after;
    bool callback_kept;
  };
  const Case cases[] = {
      {"open an open window", kUiShown, true, false, kUiShown, true},
      {"open a closing window", kUiClosing, true, false, kUiOpening, false},
      {"open a closed window at once", kUiHidden, true, true, kUiShown, false},
      {"close a closed window", kUiHidden, false, false, kUiHidden, true},
      {"close an opening window", kUiOpening, false, false, kUiClosing, true},
      {"close an open window at once", kUiShown, false, true, kUiHidden, true},
  };
  for (const Case& c : cases) {
    CFreeWin window;
    window.state = c.state;
    window.counter = 5;
    window.SetCloseCallback(nullptr, callback);
    if (c.open) {
      window.Open(c.immediate);
    } else {
      window.Close(c.immediate);
    }
    EXPECT_EQ(window.state, c.state_after) << c.name;
    EXPECT_EQ(window.callback != nullptr, c.callback_kept) << c.name;
    EXPECT_EQ(window.IsOpen(), c.state_after != kUiHidden) << c.name;
  }
}

// The question: decide takes the selected choice, cancel cancels when
// allowed or else takes the second choice when cancel means it, and left
// and right move the selection. Each with its sound.
TEST_F(FreeWinTest, AQuestionIsAnsweredFromItsPad) {
  constexpr uint32_t kDecide = kDefaultButtonMaskA;
  constexpr uint32_t kCancel = kDefaultButtonMaskB;
  struct Case {
    const char* name;
    bool first_by_default;
    bool cancel_means_second;
    bool cancel_allowed;
    int32_t decide_sound;
    uint32_t pressed;
    int32_t mode;
    int32_t selection;
    std::vector<int32_t> sounds;
  };
  const Case cases[] = {
      {"decide the second", false, false, false, -1, kDecide, FREE_WIN_DIALOG_SECOND, 1, {3}},
      {"decide the first", true, false, false, -1, kDecide, FREE_WIN_DIALOG_FIRST, 0, {3}},
      {"decide the first with its own sound", true, false, false, 120, kDecide, FREE_WIN_DIALOG_FIRST, 0, {120}},
      {"the own sound only for the first", false, false, false, 120, kDecide, FREE_WIN_DIALOG_SECOND, 1, {3}},
      {"an own sound out of range", true, false, false, 7560, kDecide, FREE_WIN_DIALOG_FIRST, 0, {3}},
      {"cancel allowed", false, true, true, -1, kCancel, FREE_WIN_DIALOG_CANCELLED, -1, {5}},
      {"cancel means the second", true, true, false, -1, kCancel, FREE_WIN_DIALOG_SECOND, 1, {5}},
      {"cancel ignored", true, false, false, -1, kCancel, FREE_WIN_DIALOG_ASKING, 0, {}},
      {"left to the first", false, false, false, -1, 0x80, FREE_WIN_DIALOG_ASKING, 0, {1}},
      {"left on the first", true, false, false, -1, 0x80, FREE_WIN_DIALOG_ASKING, 0, {}},
      {"right to the second", true, false, false, -1, 0x20, FREE_WIN_DIALOG_ASKING, 1, {1}},
      {"right on the second", false, false, false, -1, 0x20, FREE_WIN_DIALOG_ASKING, 1, {}},
      {"decide wins over cancel", false, true, true, -1, kDecide | kCancel, FREE_WIN_DIALOG_SECOND, 1, {3}},
  };
  for (const Case& c : cases) {
    CFreeWin window;
    window.Open(true);
    window.OpenDialog(1, c.cancel_means_second, c.first_by_default);
    window.cancelAllowed = c.cancel_allowed ? 1 : 0;
    window.decideSound = c.decide_sound;
    g_sounds.clear();
    Press(&window, c.pressed, 0);
    EXPECT_EQ(window.GetDialogMode(), FREE_WIN_DIALOG_ASKING) << c.name << ": pad 0 is not the dialog's";
    Press(&window, c.pressed, 1);
    EXPECT_EQ(window.GetDialogMode(), c.mode) << c.name;
    EXPECT_EQ(window.selection, c.selection) << c.name;
    EXPECT_EQ(g_sounds, c.sounds) << c.name;
    EXPECT_EQ(window.presses, 2) << c.name;
  }
}

// A question waits while the window opens and ignores the pad once
// answered.
TEST_F(FreeWinTest, OnlyAnOpenWindowAsks) {
  CFreeWin window;
  window.Open(false);
  window.OpenDialog(0, false, true);
  Press(&window, kDefaultButtonMaskA);
  EXPECT_EQ(window.GetDialogMode(), FREE_WIN_DIALOG_ASKING);
  window.Open(true);
  Press(&window, kDefaultButtonMaskA);
  EXPECT_EQ(window.GetDialogMode(), FREE_WIN_DIALOG_FIRST);
  Press(&window, 0x20);
  EXPECT_EQ(window.selection, 0);
  window.ClearDialogMode();
  EXPECT_EQ(window.GetDialogMode(), FREE_WIN_DIALOG_NONE);
}

// The screen base's choice arguments: none makes no question; `a` lets
// cancel take the second choice, `b` selects the first.
TEST_F(FreeWinTest, TheChoiceArgumentsMakeTheQuestion) {
  struct Case {
    int32_t a, b;
    int32_t layout;
    int32_t mode;
    int32_t selection;
    uint8_t cancel_means_second;
  };
  const Case cases[] = {{0, 0, 0, FREE_WIN_DIALOG_NONE, 0, 0},
                        {1, 0, 1, FREE_WIN_DIALOG_ASKING, 1, 1},
                        {0, 1, 1, FREE_WIN_DIALOG_ASKING, 0, 0},
                        {1, 1, 1, FREE_WIN_DIALOG_ASKING, 0, 1}};
  for (const Case& c : cases) {
    CFreeWin window;
    window.result = FREE_WIN_DIALOG_CANCELLED;
    EXPECT_EQ(window.MakeChoiceLayout(c.a, c.b), c.layout) << c.a << c.b;
    EXPECT_EQ(window.result, c.mode) << c.a << c.b;
    EXPECT_EQ(window.selection, c.selection) << c.a << c.b;
    EXPECT_EQ(window.cancelMeansSecond, c.cancel_means_second) << c.a << c.b;
    EXPECT_EQ(window.decideSound, -1);
  }
}

// The wait ends on the decide or the cancel button of its own pad, only
// while the window is open and asks nothing.
TEST_F(FreeWinTest, AWaitEndsOnAButtonOfItsPad) {
  struct Case {
    const char* name;
    int32_t state;
    int32_t pad;
    uint32_t pressed;
    int32_t wait_after;
  };
  const Case cases[] = {
      {"decide", kUiShown, 1, kDefaultButtonMaskA, FREE_WIN_WAIT_PRESSED},
      {"cancel", kUiShown, 1, kDefaultButtonMaskB, FREE_WIN_WAIT_PRESSED},
      {"another button", kUiShown, 1, 0x20, FREE_WIN_WAIT_WAITING},
      {"another pad", kUiShown, 0, kDefaultButtonMaskA, FREE_WIN_WAIT_WAITING},
      {"still opening", kUiOpening, 1, kDefaultButtonMaskA, FREE_WIN_WAIT_WAITING},
  };
  for (const Case& c : cases) {
    CFreeWin window;
    window.state = c.state;
    window.StartWait(1);
    Press(&window, c.pressed, c.pad);
    EXPECT_EQ(window.GetWaitState(), c.wait_after) << c.name;
  }
}

// The blink counter runs modulo 60 and stands still while closed.
TEST_F(FreeWinTest, TheBlinkCounterRunsWhileTheWindowShows) {
  CFreeWin window;
  window.Update(7);
  EXPECT_EQ(window.blink, 0);
  window.Open(true);
  for (int32_t i = 0; i < 31; ++i) window.Update(2);
  EXPECT_EQ(window.blink, 2);
}

// Before the window sheet is loaded SetFrame changes nothing; after it, it
// starts the window afresh and sets the plate up at the rectangle.
TEST_F(FreeWinTest, SetFrameNeedsTheWindowSheet) {
  CFreeWin window;
  window.Open(true);
  window.OpenDialog(0, false, false);
  window.StartWait(0);
  window.blink = 9;
  window.SetFrame(100.0f, 50.0f, 500.0f, 200.0f);
  EXPECT_EQ(window.state, kUiShown);
  EXPECT_EQ(window.result, FREE_WIN_DIALOG_ASKING);
  EXPECT_FLOAT_EQ(window.frame.width, 0.0f);

  LoadSheet();
  window.SetFrame(100.0f, 50.0f, 500.0f, 200.0f);
  EXPECT_EQ(window.state, kUiHidden);
  EXPECT_EQ(window.blink, 0);
  EXPECT_EQ(window.result, FREE_WIN_DIALOG_NONE);
  EXPECT_EQ(window.waitMode, FREE_WIN_WAIT_NONE);
  EXPECT_FALSE(window.box.IsHidden());
  EXPECT_FLOAT_EQ(window.box.x0, 100.0f);
  EXPECT_FLOAT_EQ(window.box.y1, 250.0f);
  const float slices[] = {44, 8, 44, 44, 8, 44, 44, 8, 44, 44, 8, 44};
  for (int32_t i = 0; i < 12; ++i) {
    if (i == 1 || i == 4) continue;  // not read
    EXPECT_FLOAT_EQ(window.box.slices[i], slices[i]) << i;
  }

  window.drawn = 1;
  window.cancelAllowed = 1;
  window.ResetFrame();
  EXPECT_EQ(window.drawn, 0);
  EXPECT_EQ(window.cancelAllowed, 0);
  EXPECT_FLOAT_EQ(window.frame.x, 0.0f);
}

// The screen base places a window that is still closing without cutting
// its animation.
TEST_F(FreeWinTest, PlacingKeepsARunningAnimation) {
  LoadSheet();
  CFreeWin window;
  window.Open(true);
  window.Close(false);
  window.Update(3);
  window.Place(FrameRect{10.0f, 20.0f, 300.0f, 150.0f});
  EXPECT_EQ(window.state, kUiClosing);
  EXPECT_EQ(window.counter, 3);
  EXPECT_FLOAT_EQ(window.box.x1, 310.0f);
}

// Only the first 256 glyphs of a text are laid out.
TEST_F(FreeWinTest, ATextShowsAtMost256Glyphs) {
  struct Case {
    size_t length;
    int32_t count;
  };
  for (const Case& c : {Case{5, 5}, Case{256, 256}, Case{300, 256}}) {
    CFreeWin window;
    const std::string text(c.length, 'A');
    EXPECT_EQ(window.SetText(text.c_str()), c.count) << c.length;
    EXPECT_EQ(window.textCount, c.count) << c.length;
  }
  CFreeWin window;
  EXPECT_EQ(window.SetText(nullptr), 0);
}

// The text starts inside the border, or centred across the box.
TEST_F(FreeWinTest, TheTextStartsInsideTheBorder) {
  CFreeWin window;
  window.Place(FrameRect{100.0f, 50.0f, 600.0f, 200.0f});
  window.SetText("AB");
  EXPECT_FLOAT_EQ(window.glyphs[0].x0, 144.0f);
  EXPECT_FLOAT_EQ(window.glyphs[0].y0, 94.0f);
  window.SetTextCentred("AB");
  EXPECT_GT(window.glyphs[0].x0, 144.0f);
  const float right = window.glyphs[1].x1;
  EXPECT_NEAR((window.glyphs[0].x0 - 100.0f) - (700.0f - right), 0.0f, 1.0f) << "as far from both sides";
}

// A draw queues the transform, the frame part with the glyphs in use and
// the pop; nothing while closed. The transform and its pop show only
// while the window moves.
TEST_F(FreeWinTest, ADrawQueuesTheWindow) {
  struct Case {
    int32_t state;
    int32_t entries;
    bool transform_shown;
  };
  for (const Case& c : {Case{kUiHidden, 0, false}, Case{kUiOpening, 3, true}, Case{kUiClosing, 3, true},
                        Case{kUiShown, 3, false}}) {
    Reset2DDrawList();
    CFreeWin window;
    window.SetText("ABC");
    window.state = c.state;
    window.Draw();
    EXPECT_EQ(Get2DDrawListCount(), c.entries) << c.state;
    if (c.entries == 0) {
      EXPECT_EQ(window.drawn, 0);
      continue;
    }
    EXPECT_EQ(window.drawn, 1);
    EXPECT_TRUE(IsRangeQueued(&window.transform, &window.transform + 1)) << c.state;
    EXPECT_TRUE(IsRangeQueued(&window.box, &window.glyphs[3])) << c.state;
    EXPECT_TRUE(IsRangeQueued(&window.pop, &window.pop + 1)) << c.state;
    EXPECT_EQ(!window.transform.IsHidden(), c.transform_shown) << c.state;
    EXPECT_EQ(!window.pop.IsHidden(), c.transform_shown) << c.state;
  }
}

// Opening eases from fade 0 at scale 1.15 to fade 1 at scale 1.
TEST_F(FreeWinTest, TheOpeningEasesIn) {
  CFreeWin window;
  window.Open(false);
  window.Draw();
  EXPECT_FLOAT_EQ(window.transform.fade, 0.0f);
  EXPECT_FLOAT_EQ(window.transform.scale, 1.15f);
  window.Update(20);
  window.state = kUiOpening;
  window.Draw();
  EXPECT_FLOAT_EQ(window.transform.fade, 1.0f);
  EXPECT_FLOAT_EQ(window.transform.scale, 1.0f);
}

// Closing fades out at scale 1 over 8 ticks, so the window stays faded
// for the last two of its 10 closing ticks.
TEST_F(FreeWinTest, TheClosingFadesOutOverEightTicks) {
  struct Case {
    int32_t counter;
    float fade;
  };
  for (const Case& c : {Case{0, 1.0f}, Case{4, 0.70710678f}, Case{8, 0.0f}, Case{9, 0.0f}}) {
    CFreeWin window;
    window.Open(true);
    window.Close(false);
    window.counter = c.counter;
    window.Draw();
    EXPECT_NEAR(window.transform.fade, c.fade, 1e-5f) << c.counter;
    EXPECT_FLOAT_EQ(window.transform.scale, 1.0f) << c.counter;
    EXPECT_FALSE(window.transform.IsHidden()) << c.counter;
  }
}

// The choice buttons have no pictures yet, so a question shows none of
// their four sprites and its labels are empty. The waiting mark sits in
// the bottom-right corner on whole units and cycles its five pictures
// every six frames.
TEST_F(FreeWinTest, TheButtonsAndTheMarkAreLaidOut) {
  LoadSheet();
  CFreeWin window;
  window.Place(FrameRect{100.5f, 50.25f, 600.0f, 200.0f});
  window.Open(true);
  for (CPrimSprt& sprite : window.buttons) sprite.SetHidden(false);
  std::strcpy(window.labels[0], "old");
  std::strcpy(window.labels[1], "old");
  window.OpenDialog(0, false, false);
  EXPECT_STREQ(window.labels[0], "");
  EXPECT_STREQ(window.labels[1], "");
  window.Draw();
  for (const CPrimSprt& sprite : window.buttons) EXPECT_TRUE(sprite.IsHidden());
  EXPECT_TRUE(window.mark.IsHidden());

  window.ClearDialogMode();
  window.StartWait(0);
  struct Case {
    int32_t frames;
    float width;
  };
  for (const Case& c : {Case{0, 10}, Case{5, 10}, Case{6, 11}, Case{24, 14}, Case{30, 10}}) {
    window.waitPresses = c.frames;
    window.Draw();
    EXPECT_FALSE(window.mark.IsHidden());
    EXPECT_FLOAT_EQ(window.mark.x0, 621.0f) << c.frames;
    EXPECT_FLOAT_EQ(window.mark.y0, 177.0f) << c.frames;
    EXPECT_FLOAT_EQ(window.mark.x1 - window.mark.x0, c.width) << c.frames;
  }
  for (const CPrimSprt& sprite : window.buttons) EXPECT_TRUE(sprite.IsHidden());
}

}  // namespace
