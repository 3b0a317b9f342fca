// The window bases: the part-window states with their open/close and dim
// animation, chains, controllers, and the pad dispatch's order of
// precedence.

#include "game/ui/window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/ui_services.h"
#include "tests/engine/core/program_heap_arena.h"
#include "tests/support/scoped_services.h"

namespace {

// Counts its hook calls so that a test can tell how often the base ran them. It queues no contents
// of its own, so all it leaves in the draw list is the base's transform and the pop after it.
class CountingWindow : public CPartWindow {
 public:
  void OnOpen() override { ++opens; }
  void OnClose() override { ++closes; }
  int32_t HandleInput() override {
    ++inputs;
    // A plain CUIWindow answers 0 here. The dispatch tests look at the count, not at this value,
    // to see whether the call was made.
    return 1;
  }
  int32_t opens = 0;
  int32_t closes = 0;
  int32_t inputs = 0;
};

// Runs the fade at one tick per Update between alpha 255 and 127. An immediate change must stand
// at its end value from the start, and a gradual one must arrive on the eighth tick, not before,
// and then hold.
TEST(PartWindowDim, EachKindReachesItsAlphaInEightTicksAndStays) {
  SetFrameRate(1);
  struct Case {
    bool dim;
    bool immediate;
    float start;
    float end;
  };
  const Case cases[] = {
      {true, false, 255.0f, 127.0f},   // dimming
      {false, false, 127.0f, 255.0f},  // brightening
      {true, true, 127.0f, 127.0f},    // dim at once
      {false, true, 255.0f, 255.0f},   // normal at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dim " << c.dim << " immediate " << c.immediate);
    CountingWindow window;
    // Opening sets the dim back to kNormal, so the dim has to be requested after this call. Opened
    // at once and without motion, the window has nothing but the fade left to move.
    OpenPartWindow(&window, kWindowNoMotion, true);
    SetPartWindowDim(&window, c.dim, c.immediate);
    EXPECT_NEAR(window.DimAlpha(), c.start, 0.5f);
    for (int i = 0; i < 7; ++i) window.Update();
    if (!c.immediate) {
      // After seven of eight ticks the dimming curve stands at 129 and the brightening one at 230,
      // both well away from 127 and 255. A fade that finished a tick early would fail here.
      EXPECT_GT(std::abs(window.DimAlpha() - c.end), 0.5f);
    }
    window.Update();
    EXPECT_NEAR(window.DimAlpha(), c.end, 0.5f);
    // A counter that ran past its duration would show up in these extra ticks, because a sine or
    // cosine carried beyond a quarter turn swings the alpha back again.
    for (int i = 0; i < 20; ++i) window.Update();
    EXPECT_NEAR(window.DimAlpha(), c.end, 0.5f);
  }
}

// Checks the counter at both ends. An immediate opening begins with it equal to the duration, and
// a closing at two ticks a frame has to be held at the duration instead of stepping over it.
TEST(PartWindowMotion, ImmediateStartsAtTheEndAndTwoTickFramesStopAtTheDuration) {
  CountingWindow window;
  OpenPartWindow(&window, 2, true);
  EXPECT_EQ(window.counter, kWindowOpenTicks);
  EXPECT_EQ(window.duration, kWindowOpenTicks);
  window.ApplyMotion();
  EXPECT_FLOAT_EQ(window.transform.offsetX, 0.0f);  // slid in already

  ClosePartWindow(&window, 3, false);
  EXPECT_EQ(window.counter, 0);
  EXPECT_EQ(window.duration, kWindowCloseTicks);
  // At two ticks a frame, three updates bring the counter to 6, the fourth to 8, and the fifth
  // adds nothing because kWindowCloseTicks is the upper limit. A transition ends in Draw, which is
  // not called here, so the window keeps closing throughout.
  SetFrameRate(2);
  for (int i = 0; i < 3; ++i) window.Update();
  EXPECT_EQ(window.counter, 6);
  window.Update();
  window.Update();
  EXPECT_EQ(window.counter, kWindowCloseTicks);
  window.ApplyMotion();
  EXPECT_FLOAT_EQ(window.transform.offsetX, -32.0f);  // slid out
  // The frame rate is global and no fixture restores it for this test. Left at 2, it would double
  // the ticks of later tests that do not set it themselves.
  SetFrameRate(1);

  // Opening twice does not restart the animation.
  OpenPartWindow(&window, 0, false);
  window.Update();
  // Had this call taken effect, its immediate flag would have put the counter at kWindowOpenTicks.
  // The 1 shows that an opening window ignores the whole request.
  OpenPartWindow(&window, 0, true);
  EXPECT_EQ(window.counter, 1);
}

TEST(PartWindowDim, TheFadesFollowTheirOwnCurvesInWholeNumbers) {
  // Dimming falls fast first (a sine), brightening rises slowly first (one
  // minus a cosine); swapping the curves changes every value below.
  struct Case {
    bool dim;
    int32_t ticks;
    float alpha;
  };
  // Two ticks into dimming, 255 - 128 * sin(22.5 degrees) is 206.02 and gives 206. At six ticks
  // 136.74 gives 136, so the fraction is dropped, not rounded. Brightening mirrors this: 127 + 128
  // * (1 - cos(22.5 degrees)) is 136.74 after two ticks, again 136.
  const Case cases[] = {
      {true, 0, 255.0f},  {true, 2, 206.0f},  {true, 4, 164.0f},  {true, 6, 136.0f},
      {false, 0, 127.0f}, {false, 2, 136.0f}, {false, 4, 164.0f}, {false, 6, 206.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dim " << c.dim << " ticks " << c.ticks);
    CountingWindow window;
    SetPartWindowDim(&window, c.dim, false);
    // The alpha follows from the dim kind and this counter alone, so the counter can be set by
    // hand and the window may stay idle.
    window.dimCounter = c.ticks;
    // An exact comparison is possible because the alpha is a whole number, which a float of this
    // size holds without error.
    EXPECT_EQ(window.DimAlpha(), c.alpha);
  }
}

// Places the counter by hand at the start, middle and end of an eight-tick motion. ApplyMotion is
// thereby tested as a function of kind, counter, duration and dim, without Update or the window
// state.
TEST(PartWindowMotion, EachKindSlidesAndFadesBetweenItsStartAndEndPose) {
  // A dimmed window fades between 0 and half strength, so the fade target
  // comes from the dim alpha, not from 1.
  constexpr float kHalf = 127.0f / 255.0f;
  struct Case {
    int32_t kind;
    float startX;
    float startFade;
    float midX;  // half way: an opening slide has done most of its way, a closing one little
    float endX;
    float endFade;
  };
  // Kinds 0, 2 and 4 open and fade in, while 1, 3 and 5 close and fade out; 2 and 3 slide on the
  // left, 4 and 5 on the right. Unknown kinds, here 7 and -1, hold the resting pose just as
  // kWindowNoMotion does.
  const Case cases[] = {
      {0, 0.0f, 0.0f, 0.0f, 0.0f, kHalf},
      {1, 0.0f, kHalf, 0.0f, 0.0f, 0.0f},
      {2, -64.0f, 0.0f, -18.745f, 0.0f, kHalf},
      {3, 0.0f, kHalf, -9.373f, -32.0f, 0.0f},
      {4, 64.0f, 0.0f, 18.745f, 0.0f, kHalf},
      {5, 0.0f, kHalf, 9.373f, 32.0f, 0.0f},
      {kWindowNoMotion, 0.0f, kHalf, 0.0f, 0.0f, kHalf},
      {7, 0.0f, kHalf, 0.0f, 0.0f, kHalf},
      {-1, 0.0f, kHalf, 0.0f, 0.0f, kHalf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind);
    CountingWindow window;
    SetPartWindowDim(&window, true, true);
    window.motion = c.kind;
    window.duration = 8;
    window.transform.offsetX = 99.0f;  // whatever the last frame left
    window.counter = 0;
    window.ApplyMotion();
    // The transform is switched on even for kinds that do not move, since it also carries the dim
    // strength. The stale offset must be overwritten in those cases too, with 0.
    EXPECT_EQ(window.transform.enable, 1);
    EXPECT_FLOAT_EQ(window.transform.offsetX, c.startX);
    EXPECT_FLOAT_EQ(window.transform.fade, c.startFade);
    window.counter = 4;
    window.ApplyMotion();
    // Half way, the opening slide of kind 2 is at -64 * (1 - sin(45 degrees)) = -18.745 and the
    // closing slide of kind 3 at -32 * (1 - cos(45 degrees)) = -9.373. The tolerance covers the
    // rounding of the table.
    EXPECT_NEAR(window.transform.offsetX, c.midX, 0.01f);
    window.counter = 8;
    window.ApplyMotion();
    EXPECT_FLOAT_EQ(window.transform.offsetX, c.endX);
    EXPECT_FLOAT_EQ(window.transform.fade, c.endFade);
  }
}

TEST(PartWindowDraw, IdleQueuesNothingOtherwiseTheTransformAndItsPopOnTheOverrideLayer) {
  ASSERT_TRUE(Create2DDrawList());
  CountingWindow window;
  window.Draw();
  EXPECT_EQ(Get2DDrawListCount(), 0);
  OpenPartWindow(&window, 4, false);
  Set2DLayerOverride(0);
  // No Update has run, so Draw works out the pose for counter 0, where kind 4 has offset 64 and
  // fade 0. This window has no contents, which leaves just the two transforms in the list.
  window.Draw();
  ASSERT_EQ(Get2DDrawListCount(), 2);
  // The list stores the address of what was pushed, so a window has to outlive the entries it
  // queued.
  EXPECT_EQ(Get2DDrawEntry(0)->first, &window.transform);
  EXPECT_EQ(Get2DDrawEntry(0)->layer, 0);
  EXPECT_TRUE(Get2DDrawEntry(0)->prims);
  // The closing transform follows the contents and pops what it pushed.
  EXPECT_EQ(Get2DDrawEntry(1)->first, &window.closeTransform);
  EXPECT_EQ(Get2DDrawEntry(1)->layer, 0);
  EXPECT_EQ(window.closeTransform.enable, 0);
  EXPECT_EQ(window.transform.enable, 1);
  EXPECT_FLOAT_EQ(window.transform.offsetX, 64.0f);
  EXPECT_FLOAT_EQ(window.transform.fade, 0.0f);
  // The layer override is global as well, and kDrawLayerAll puts it back to the value the other
  // tests expect.
  Set2DLayerOverride(kDrawLayerAll);
  DestroyDrawList();
}

// A part window that logs its hooks and queues one sprite as its contents.
class HookWindow : public CPartWindow {
 public:
  void AfterUpdate() override { log += 'u'; }
  void Prepare() override { log += 'p'; }
  void QueueContents() override {
    log += 'q';
    // The range is half open: the second pointer is one past the last primitive, so this queues a
    // single sprite.
    PushDrawEntry(&contents, &contents + 1, kDrawLayerAll);
  }
  std::string log;
  CPrimSprt contents;
};

// Owns the global draw list for one test and puts the frame rate and layer override back
// afterwards. TearDown runs even when an ASSERT leaves the test early, so a failure at two ticks a
// frame does not spread to the next test.
class PartWindowStateTest : public testing::Test {
 protected:
  void SetUp() override {
    SetFrameRate(1);
    ASSERT_TRUE(Create2DDrawList());
  }
  void TearDown() override {
    SetFrameRate(1);
    Set2DLayerOverride(kDrawLayerAll);
    DestroyDrawList();
  }
  // One frame as a screen runs it: update, then draw into a fresh list.
  static void Frame(CPartWindow* window) {
    // Without the reset the list would still hold the entries of earlier frames, and the counts
    // checked by the tests would add up over frames.
    Reset2DDrawList();
    window->Update();
    window->Draw();
  }
};

TEST_F(PartWindowStateTest, EachStateSaysWhetherItStepsDrawsAndTakesInput) {
  struct Case {
    int32_t state;
    bool runs;  // Update reaches its hook, Draw prepares and queues
    bool busy;
    bool active;
    bool open;
  };
  // A closed window counts as active although it neither steps nor draws, which is what sets it
  // apart from an idle one. kWindowBusy runs and reports a transition just as opening and closing
  // do.
  const Case cases[] = {
      {kWindowClosed, false, false, true, false}, {kWindowOpening, true, true, true, false},
      {kWindowOpen, true, false, true, true},     {kWindowClosing, true, true, true, false},
      {kWindowBusy, true, true, true, false},     {kWindowIdle, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state);
    HookWindow window;
    window.state = c.state;
    window.duration = 100;  // no transition ends in this frame
    Frame(&window);
    // The letters also fix the order: AfterUpdate from Update, then Prepare and QueueContents from
    // Draw. A window that does not run must call none of the three.
    EXPECT_EQ(window.log, c.runs ? "upq" : "");
    EXPECT_EQ(window.state, c.state);
    EXPECT_EQ(window.IsInTransition(), c.busy);
    EXPECT_EQ(IsPartWindowActive(&window), c.active);
    EXPECT_EQ(IsPartWindowOpen(&window), c.open);
    EXPECT_EQ(IsPartWindowShown(&window), c.runs);
  }
}

TEST_F(PartWindowStateTest, OpeningAndClosingEndInTheDrawAfterTheirTicksAtEitherFrameRate) {
  struct Case {
    int32_t ticksPerFrame;
    bool instant;
    int32_t openFrames;   // frames drawn in state 1
    int32_t closeFrames;  // frames drawn in state 3
  };
  // Twelve ticks to open and eight to close take 12 and 8 frames at one tick a frame, 6 and 4 at
  // two. An instant change starts with its counter at the end but still needs one drawn frame,
  // because it is Draw that moves the state on.
  const Case cases[] = {{1, false, 12, 8}, {2, false, 6, 4}, {1, true, 1, 1}, {2, true, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ticks " << c.ticksPerFrame << " instant " << c.instant);
    SetFrameRate(c.ticksPerFrame);
    HookWindow window;
    SetPartWindowShown(&window, false);
    OpenPartWindow(&window, 4, c.instant);
    int32_t frames = 0;
    // The limit of 100 frames turns a transition that never ends into a failed count instead of a
    // hang.
    while (window.state == kWindowOpening && frames < 100) {
      Frame(&window);
      ++frames;
      // Every frame of the opening, the last included, is transformed.
      ASSERT_EQ(Get2DDrawListCount(), 3);
      EXPECT_EQ(Get2DDrawEntry(0)->first, &window.transform);
      EXPECT_EQ(Get2DDrawEntry(1)->first, &window.contents);
      EXPECT_EQ(Get2DDrawEntry(2)->first, &window.closeTransform);
    }
    EXPECT_EQ(frames, c.openFrames);
    EXPECT_EQ(window.state, kWindowOpen);
    EXPECT_EQ(window.motion, kWindowNoMotion);
    EXPECT_FLOAT_EQ(window.transform.offsetX, 0.0f) << "the last frame showed the end pose";
    EXPECT_FLOAT_EQ(window.transform.fade, 1.0f);
    // Open and at rest: the contents alone.
    Frame(&window);
    // With the motion back at kWindowNoMotion and no dim, the transform and its pop are left out
    // of the list.
    EXPECT_EQ(Get2DDrawListCount(), 1);

    ClosePartWindow(&window, 5, c.instant);
    frames = 0;
    while (window.state == kWindowClosing && frames < 100) {
      Frame(&window);
      ++frames;
    }
    EXPECT_EQ(frames, c.closeFrames);
    EXPECT_EQ(window.state, kWindowClosed);
    // The transform keeps the pose of the last closing frame, which for kind 5 is offset 32 and
    // fade 0, since nothing is drawn after it to change the values.
    EXPECT_FLOAT_EQ(window.transform.offsetX, 32.0f);
    EXPECT_FLOAT_EQ(window.transform.fade, 0.0f);
    window.log.clear();
    Frame(&window);
    EXPECT_EQ(window.log, "") << "a closed window neither steps nor draws";
    EXPECT_EQ(Get2DDrawListCount(), 0);
  }
}

TEST_F(PartWindowStateTest, OpeningRestartsOnlyFromAnotherState) {
  HookWindow window;
  OpenPartWindow(&window, 2, false);
  for (int i = 0; i < 5; ++i) Frame(&window);
  // Ignored as a whole: neither the counter nor the kind changes, so the window goes on sliding in
  // by kind 2 from tick 5.
  OpenPartWindow(&window, 4, false);
  EXPECT_EQ(window.counter, 5) << "an opening window keeps its animation";
  EXPECT_EQ(window.motion, 2);
  // Closing is accepted in the middle of an opening. Three of its eight ticks leave it unfinished,
  // so the next opening request meets a window that is still closing.
  ClosePartWindow(&window, 3, false);
  for (int i = 0; i < 3; ++i) Frame(&window);
  OpenPartWindow(&window, 4, false);
  EXPECT_EQ(window.state, kWindowOpening);
  EXPECT_EQ(window.counter, 0) << "a closing window opens from the start";
  EXPECT_EQ(window.motion, 4);
  EXPECT_EQ(window.duration, kWindowOpenTicks);
}

TEST_F(PartWindowStateTest, ADimFadeSettlesAfterEightTicksAndADimmedWindowDrawsAtHalfStrength) {
  HookWindow window;
  // Shows the window without an opening animation, so the frames below contain the dim fade alone.
  SetPartWindowShown(&window, true);
  SetPartWindowDim(&window, true, false);
  for (int i = 0; i < 8; ++i) Frame(&window);
  EXPECT_EQ(window.dimKind, kDim);
  // Dimmed at rest: contents between the transform and its pop, on the
  // override layer.
  Reset2DDrawList();
  Set2DLayerOverride(2);
  window.Update();
  window.Draw();
  ASSERT_EQ(Get2DDrawListCount(), 3);
  EXPECT_EQ(Get2DDrawEntry(0)->layer, 2);
  EXPECT_EQ(Get2DDrawEntry(2)->layer, 2);
  EXPECT_FLOAT_EQ(window.transform.fade, 127.0f / 255.0f);
  EXPECT_EQ(window.state, kWindowOpen) << "dimming leaves the window state alone";

  SetPartWindowDim(&window, false, false);
  for (int i = 0; i < 7; ++i) Frame(&window);
  EXPECT_EQ(window.dimKind, kBrightening);
  // The eighth tick settles the kind, and the draw of that same frame sets the fade to full
  // strength. Not until the following frame is the transform left out.
  Frame(&window);
  EXPECT_EQ(window.dimKind, kNormal);
  EXPECT_FLOAT_EQ(window.transform.fade, 1.0f);
  Frame(&window);
  EXPECT_EQ(Get2DDrawListCount(), 1) << "back to normal: untransformed";

  // Opening always undims.
  SetPartWindowDim(&window, true, true);
  OpenPartWindow(&window, 0, false);
  EXPECT_EQ(window.dimKind, kNormal);
}

TEST_F(PartWindowStateTest, AFullListDropsTheTransformsButTheStateMovesOn) {
  HookWindow window;
  // An immediate opening ends in its first drawn frame, so one frame is enough to see whether the
  // state moves on.
  OpenPartWindow(&window, 0, true);
  static const CPrimSprt filler;
  Reset2DDrawList();
  while (!Is2DDrawListFull()) ASSERT_TRUE(PushDrawEntry(&filler, &filler + 1, 0));
  // Update and Draw are called directly because Frame would empty the list first. With no room
  // left the pushes fail, yet the hooks must still run and the opening must still end.
  window.Update();
  window.Draw();
  EXPECT_EQ(window.log, "upq");
  EXPECT_EQ(window.state, kWindowOpen);
  EXPECT_EQ(Get2DDrawListCount(), kDrawListCapacity);
}

TEST(WindowIdle, OpenAndCloseGoThroughTheIdleState) {
  CountingWindow window;
  EXPECT_TRUE(window.IsIdle());
  // Leaving idle runs OnOpen once and ends in kWindowClosed, not in an open state. Showing the
  // window takes a separate OpenPartWindow.
  EXPECT_EQ(window.RestartFromIdle(), 0);
  EXPECT_EQ(window.opens, 1);
  EXPECT_EQ(window.state, kWindowClosed);
  // The return value kWindowIdle means that the window was not idle and nothing was done; it does
  // not name the state the window is in.
  EXPECT_EQ(window.RestartFromIdle(), kWindowIdle);  // not idle: nothing
  EXPECT_EQ(window.opens, 1);
  SetPartWindowDim(&window, true, true);
  // Besides calling OnClose, this clears the dim and the motion, so a window started again later
  // carries nothing over from its last use.
  window.CloseToIdle();
  EXPECT_EQ(window.closes, 1);
  EXPECT_TRUE(window.IsIdle());
  EXPECT_EQ(window.dimKind, kNormal);
  EXPECT_EQ(window.motion, kWindowNoMotion);
}

TEST(WindowChain, AppendsOnceAndRemovesFromTheMiddle) {
  CountingWindow a, b, c;
  AppendToChain(&a, &b);
  AppendToChain(&a, &c);
  // If the second append were not recognised, c would link back to b and a walk along the chain
  // would never end.
  AppendToChain(&a, &b);
  EXPECT_EQ(a.next, &b);
  EXPECT_EQ(b.next, &c);
  EXPECT_EQ(c.next, nullptr);
  RemoveFromChain(&a, &b);
  EXPECT_EQ(a.next, &c);
  // The removed window's own link is cleared too. Otherwise appending b to another chain would
  // drag c along with it.
  EXPECT_EQ(b.next, nullptr);
}

class DispatchTest : public ProgramHeapArenaTest {
 protected:
  void SetUp() override {
    ProgramHeapArenaTest::SetUp();
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    // The lambda captures nothing and so cannot reach the fixture, which is why the sound id goes
    // into a static member. That member outlives each test and has to be reset here.
    services_->playSystemSe = [](int32_t id, float) { lastSe_ = id; };
    lastSe_ = -1;
    AppendToChain(&first_, &second_);
    manager_.chainHead = &first_;
    manager_.focused = &first_;
    // A handler is a context pointer with a function that gets the pointer back as void*, so the
    // function must cast it to the type that was stored.
    manager_.cancel = {this, [](void* self) { ++static_cast<DispatchTest*>(self)->cancels_; }};
  }
  void TearDown() override { DestroyPadStateBlock(); }

  PadStateBlock* pads_ = nullptr;
  CountingWindow first_, second_;
  WindowManager manager_;
  int32_t cancels_ = 0;
  static inline int32_t lastSe_ = -1;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
};

TEST_F(DispatchTest, ACursorMoveBeatsDecideAndDecideBeatsCancel) {
  struct Case {
    uint32_t cursor;
    uint32_t pressed;
    CUIWindow* focus;
    bool decided;
    int32_t cancels;
    int32_t inputs;
  };
  // Down with the A mask moves the focus to second_ and leaves the decide undone. Up wins over
  // down, and even though there is no window before the first, the move still uses up the input:
  // HandleInput is not called. It runs just in the last case, where neither cursor nor buttons are
  // set.
  const Case cases[] = {
      {kCursorDown, kDefaultButtonMaskA, &second_, false, 0, 0},
      {kCursorUp | kCursorDown, 0, &first_, false, 0, 0},  // up first: nothing before the first
      {0, kDefaultButtonMaskA | kDefaultButtonMaskB, &first_, true, 0, 0},
      {0, kDefaultButtonMaskB, &first_, false, 1, 0},
      {0, 0, &first_, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cursor " << c.cursor << " pressed " << c.pressed);
    // The fixture's windows and manager are shared by the cases, so whatever the previous case
    // changed has to be put back before the next one.
    manager_.focused = &first_;
    first_.flags = 0;
    first_.inputs = 0;
    cancels_ = 0;
    lastSe_ = -1;
    pads_->pads[0].repeat = c.cursor;
    pads_->pads[0].pressed = c.pressed;
    EXPECT_TRUE(DispatchWindowInput(&manager_));
    EXPECT_EQ(manager_.focused, c.focus);
    EXPECT_EQ((first_.flags & kWindowFlagDecided) != 0, c.decided);
    EXPECT_EQ(cancels_, c.cancels);
    // Sound 5 goes with cancelling. A cursor move or a decide plays nothing through playSystemSe,
    // which leaves the -1 in place.
    EXPECT_EQ(lastSe_, c.cancels == 1 ? 5 : -1);
    EXPECT_EQ(first_.inputs, c.inputs);
    EXPECT_EQ(manager_.result, 2);
  }
}

TEST_F(DispatchTest, WithoutFocusOrWhileHandledNothingRuns) {
  manager_.focused = nullptr;
  EXPECT_FALSE(DispatchWindowInput(&manager_));
  EXPECT_EQ(manager_.result, 2);
  manager_.focused = &first_;
  manager_.handled = 1;
  // Without focus the dispatch still writes 2 to the result, but while handled is set it returns
  // before that. The 7 must therefore survive, and the pressed cancel button must not reach the
  // handler.
  manager_.result = 7;
  pads_->pads[0].pressed = kDefaultButtonMaskB;
  EXPECT_FALSE(DispatchWindowInput(&manager_));
  EXPECT_EQ(manager_.result, 7);
  EXPECT_EQ(cancels_, 0);
}

TEST_F(DispatchTest, AnAlreadySelectedWindowCallsTheAfterDecideHandler) {
  int32_t after = 0;
  manager_.afterDecide = {&after, [](void* count) { ++*static_cast<int32_t*>(count); }};
  // The handler depends on kWindowFlagSelectable being set when the decide arrives. With the flags
  // at 0 the second call leaves the count at 1, yet it still answers true because the button was
  // used.
  first_.flags = kWindowFlagSelectable;
  EXPECT_TRUE(HandleDecideCancel(&first_, &manager_, kDefaultButtonMaskA));
  EXPECT_EQ(after, 1);
  first_.flags = 0;
  EXPECT_TRUE(HandleDecideCancel(&first_, &manager_, kDefaultButtonMaskA));
  EXPECT_EQ(after, 1);
}

// A controller that logs its hooks and its children's calls in order.
class LoggingChild : public CUIWindow {
 public:
  explicit LoggingChild(std::string* log, char name) : log_(log), name_(name) {}
  void Update() override { *log_ += name_; }
  // In ASCII the capital letter lies 32 below the small one, so child 'a' logs 'a' when stepped
  // and 'A' when drawn.
  void Draw() override { *log_ += static_cast<char>(name_ - 32); }
  void DrawLate() override {
    *log_ += '^';
    *log_ += name_;
  }
  bool Input() override {
    *log_ += '!';
    return took;
  }
  bool took = false;

 private:
  std::string* log_;
  char name_;
};

// Writes its own hooks into the log that its children share, so one string shows the order between
// the controller and its entries. The log belongs to the test and must outlive both.
class LoggingCtrl : public CCtrlWindow {
 public:
  explicit LoggingCtrl(std::string* log) : log_(log) {}
  void OnUpdate() override { *log_ += 'U'; }
  void OnDraw() override { *log_ += 'D'; }
  void OnDrawLate() override { *log_ += 'L'; }
  bool OnInput() override {
    *log_ += 'I';
    return consume;
  }
  bool IsSuspended() override { return suspended; }
  bool consume = false;
  bool suspended = false;

 private:
  std::string* log_;
};

TEST(CtrlWindow, ChildEntriesFillInOrderAndCloseUpOnRemoval) {
  CCtrlWindow ctrl;
  std::vector<CWindow> windows(kCtrlChildSlots + 1);
  for (int32_t i = 0; i < kCtrlChildSlots; ++i) {
    const int32_t kind = i % 3;
    const int32_t entry = kind == 0 ? ctrl.AddCtrlChild(&windows[i])
                          : kind == 1 ? ctrl.AddChild(&windows[i])
                                      : ctrl.AddOtherChild(&windows[i]);
    EXPECT_EQ(entry, i);
    EXPECT_EQ(ctrl.childKind[i], kind);
  }
  // A full table stores nothing.
  EXPECT_EQ(ctrl.AddChild(&windows[kCtrlChildSlots]), kCtrlChildSlots);
  // An answer of kCtrlChildSlots, one past the last index, means there was no room. A caller has
  // to check for it before using the answer as an index.
  EXPECT_FALSE(ctrl.IsChild(&windows[kCtrlChildSlots]));

  ctrl.RemoveChild(&windows[1]);
  EXPECT_EQ(ctrl.children[1], &windows[2]);
  EXPECT_EQ(ctrl.childKind[1], 2);
  EXPECT_EQ(ctrl.children[kCtrlChildSlots - 1], nullptr);
  EXPECT_EQ(ctrl.childKind[kCtrlChildSlots - 1], kCtrlChildFree);
  CWindow stranger;
  ctrl.RemoveChild(&stranger);
  // Empty entries hold null, so a search for null could match the free last entry. The call must
  // count as removing nothing, and the checks below show that the last window stays where it was.
  ctrl.RemoveChild(nullptr);
  EXPECT_EQ(ctrl.children[kCtrlChildSlots - 2], &windows[kCtrlChildSlots - 1]);
  EXPECT_EQ(ctrl.AddChild(&windows[kCtrlChildSlots]), kCtrlChildSlots - 1);

  ctrl.ClearChildren();
  for (CWindow* child : ctrl.children) EXPECT_EQ(child, nullptr);
}

TEST(CtrlWindow, RemovingAnEntryMovesTheLaterOnesUpWithTheirKinds) {
  struct Case {
    int32_t removed;            // entry of the five to remove, -1 a stranger
    const char* left;           // the windows left in entries 0.., by letter
    std::vector<int32_t> kinds;  // kinds of entries 0..5 afterwards
  };
  // Entries 0..4 hold a..e with kinds 0, 1, 2, 1, 0.
  const Case cases[] = {
      {3, "abce", {0, 1, 2, 0, 3, 3}},
      {0, "bcde", {1, 2, 1, 0, 3, 3}},
      {4, "abcd", {0, 1, 2, 1, 3, 3}},
      {-1, "abcde", {0, 1, 2, 1, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    CCtrlWindow ctrl;
    CWindow windows[5];
    CWindow stranger;
    ctrl.AddCtrlChild(&windows[0]);
    ctrl.AddChild(&windows[1]);
    ctrl.AddOtherChild(&windows[2]);
    ctrl.AddChild(&windows[3]);
    ctrl.AddCtrlChild(&windows[4]);
    // Removing entry 3 takes out d, and e moves up from entry 4 with its kind 0. Entry 4 then
    // becomes free, which the kind list shows as 3.
    ctrl.RemoveChild(c.removed >= 0 ? &windows[c.removed] : &stranger);
    std::string left;
    for (CWindow* child : ctrl.children) {
      // The distance from the start of the array gives the letter, so windows[2] becomes 'c'. This
      // holds for windows of this array alone, which is why the stranger is added after the loop.
      if (child != nullptr) left += static_cast<char>('a' + (child - windows));
    }
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(ctrl.children[left.size()], nullptr);
    EXPECT_EQ(std::vector<int32_t>(ctrl.childKind, ctrl.childKind + 6), c.kinds);
    // The next window goes into the first empty entry.
    EXPECT_EQ(ctrl.AddChild(&stranger), static_cast<int32_t>(left.size()));
  }
}

TEST(CtrlWindow, HooksRunBeforeTheChildrenAndStopWhileSuspendedOrPaused) {
  std::string log;
  LoggingCtrl ctrl(&log);
  LoggingChild a(&log, 'a'), b(&log, 'b'), c(&log, 'c');
  ctrl.AddChild(&a);
  ctrl.AddChild(&c);
  AppendToChain(&a, &b);  // an entry heads a chain
  ctrl.Update();
  ctrl.Draw();
  // Entry a is followed down its chain to b before the next entry, c, has its turn. Each pass
  // starts with the controller's own hook.
  EXPECT_EQ(log, "UabcDABC");
  log.clear();
  ctrl.DrawLate();
  EXPECT_EQ(log, "L^a^b^c");

  // A child the depth pass goes over is stepped and drawn like the others,
  // in its entry's place.
  LoggingChild d(&log, 'd');
  ctrl.RemoveChild(&c);
  ctrl.AddOtherChild(&d);
  ctrl.AddChild(&c);
  log.clear();
  ctrl.Update();
  ctrl.Draw();
  ctrl.DrawLate();
  // The letter D appears twice in the draw part: first as the controller's OnDraw, then as child
  // d. Putting c back after d makes the entries a, d, c, and b still follows a through the chain.
  EXPECT_EQ(log, "UabdcDABDCL^a^b^d^c");
  ctrl.RemoveChild(&d);

  log.clear();
  ctrl.paused = 1;
  ctrl.Update();
  ctrl.Draw();  // pausing does not stop drawing
  // Pausing stops the update as a whole, the controller's own hook included, so no U appears.
  EXPECT_EQ(log, "DABC");

  log.clear();
  ctrl.paused = 0;
  ctrl.suspended = true;
  ctrl.Update();
  ctrl.Draw();
  ctrl.DrawLate();
  // With an input child set, a suspended controller that still passed input on would add '!' to
  // the log.
  ctrl.SetInputChild(&a);
  EXPECT_TRUE(ctrl.Input()) << "a suspended controller swallows the input";
  EXPECT_EQ(log, "");
}

TEST(CtrlWindow, InputGoesToTheHookFirstThenToTheInputChildWhoseAnswerItPassesOn) {
  std::string log;
  LoggingCtrl ctrl(&log);
  LoggingChild child(&log, 'a');
  struct Case {
    bool consume;
    bool withChild;
    bool childTakes;
    const char* log;
    bool taken;
  };
  // When the hook takes the input, the child is not asked and no '!' is logged. Otherwise the
  // child's answer becomes the controller's, and without a child the answer is false.
  const Case cases[] = {
      {false, false, false, "I", false}, {false, true, false, "I!", false}, {false, true, true, "I!", true},
      {true, true, false, "I", true},    {true, false, false, "I", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "consume " << c.consume << " child " << c.withChild << " takes "
                                    << c.childTakes);
    log.clear();
    ctrl.consume = c.consume;
    child.took = c.childTakes;
    if (c.withChild) {
      ctrl.SetInputChild(&child);
    } else {
      ctrl.ClearInputChild();
    }
    EXPECT_EQ(ctrl.Input(), c.taken);
    EXPECT_EQ(log, c.log);
  }
}


TEST(WindowBases, ConstructedWindowsAreIdleUndimmedAndControllersEmpty) {
  CountingWindow part;
  EXPECT_EQ(part.next, nullptr);
  EXPECT_EQ(part.state, kWindowIdle);
  EXPECT_EQ(part.motion, kWindowNoMotion);
  EXPECT_EQ(part.counter, 0);
  EXPECT_EQ(part.duration, 0);
  EXPECT_EQ(part.dimCounter, 0);
  EXPECT_EQ(part.dimKind, kNormal);
  EXPECT_EQ(part.transform.enable, 0);
  EXPECT_EQ(part.closeTransform.enable, 0);
  EXPECT_EQ(part.userData, nullptr);
  EXPECT_EQ(part.callback, nullptr);
  EXPECT_EQ(part.flags, 0u);
  EXPECT_FALSE(part.IsInTransition());

  CUIWindow plain;
  EXPECT_FALSE(plain.IsInTransition());
  EXPECT_FALSE(plain.Input());
  EXPECT_EQ(plain.HandleInput(), 0);

  CCtrlWindow ctrl;
  for (int32_t i = 0; i < kCtrlChildSlots; ++i) {
    EXPECT_EQ(ctrl.children[i], nullptr);
    // The free kind is not zero, since zero marks a child added by AddCtrlChild. The constructor
    // therefore has to set the kinds and cannot rely on zero-filled memory.
    EXPECT_EQ(ctrl.childKind[i], kCtrlChildFree);
  }
  EXPECT_EQ(ctrl.inputChild, nullptr);
  EXPECT_EQ(ctrl.paused, 0);
  EXPECT_EQ(ctrl.ctrlState, 0);
  EXPECT_EQ(ctrl.ctrlFlag, 0);
  EXPECT_FALSE(ctrl.IsInTransition());
  EXPECT_FALSE(ctrl.IsSuspended());
  EXPECT_FALSE(ctrl.Input()) << "no hook and no input child: nothing took the input";
}

// Stands in for the screen's focus slot. It is global because the lambda that returns its address
// captures nothing.
CUIWindow* g_windowTestFocus = nullptr;

TEST(WindowFocus, SettingTakesTheScreensFocusAndClearingDropsOnlyTheWindowsOwn) {
  CUIWindow a;
  CUIWindow b;
  {
    // No screen runs: nothing to set, and nobody has the focus.
    ScopedServices<&GetUiServices, &InstallUiServices> services;
    // The return type has to be written out, because a lambda that returns nullptr would otherwise
    // have the type std::nullptr_t. A null slot means there is nowhere to store the focus, and
    // both setting and clearing must cope with that.
    services->currentFocusSlot = []() -> CUIWindow** { return nullptr; };
    a.SetFocusWindow(true);
    EXPECT_FALSE(a.IsFocus());
    a.SetFocusWindow(false);
    EXPECT_FALSE(IsCurFrameFocusWindow(&a));
  }
  ScopedServices<&GetUiServices, &InstallUiServices> services;
  g_windowTestFocus = nullptr;
  services->currentFocusSlot = []() { return &g_windowTestFocus; };
  a.SetFocusWindow(true);
  EXPECT_EQ(g_windowTestFocus, &a);
  EXPECT_TRUE(a.IsFocus());
  EXPECT_FALSE(b.IsFocus());
  // Clearing compares the slot with the calling window first. Otherwise a window that closes late
  // would take the focus from the one that has just received it.
  b.SetFocusWindow(false);
  EXPECT_EQ(g_windowTestFocus, &a) << "clearing leaves another window's focus alone";
  b.SetFocusWindow(true);
  EXPECT_EQ(g_windowTestFocus, &b);
  EXPECT_FALSE(a.IsFocus());
  b.SetFocusWindow(false);
  EXPECT_EQ(g_windowTestFocus, nullptr);
  EXPECT_FALSE(b.IsFocus());
}

// In a full table no empty entry marks the end of the shift, so the move has to stop at the last
// slot and free that slot itself.
TEST(CtrlWindow, RemovingTheFirstOfAFullTableMovesAllNineteenDown) {
  CCtrlWindow ctrl;
  std::vector<CWindow> windows(kCtrlChildSlots);
  for (int32_t i = 0; i < kCtrlChildSlots; ++i) {
    if (i % 3 == 0) {
      ctrl.AddCtrlChild(&windows[i]);
    } else if (i % 3 == 1) {
      ctrl.AddChild(&windows[i]);
    } else {
      ctrl.AddOtherChild(&windows[i]);
    }
  }
  ctrl.RemoveChild(&windows[0]);
  for (int32_t i = 0; i + 1 < kCtrlChildSlots; ++i) {
    EXPECT_EQ(ctrl.children[i], &windows[i + 1]) << i;
    // The kinds were given out as i % 3, so after the move entry i must show the kind of the
    // window that stood at i + 1.
    EXPECT_EQ(ctrl.childKind[i], (i + 1) % 3) << i;
  }
  EXPECT_EQ(ctrl.children[kCtrlChildSlots - 1], nullptr);
  EXPECT_EQ(ctrl.childKind[kCtrlChildSlots - 1], kCtrlChildFree);
  EXPECT_FALSE(ctrl.IsChild(&windows[0]));
  EXPECT_EQ(ctrl.AddOtherChild(&windows[0]), kCtrlChildSlots - 1);
}

}  // namespace
