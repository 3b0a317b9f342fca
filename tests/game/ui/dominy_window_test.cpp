// The menu window base: the animation channels' timing and poses, the window's
// show/freeze lifecycle and draw order, and the pad dispatcher's order,
// events, sounds and pads.

#include "game/ui/dominy_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_services.h"
#include "tests/engine/core/fake_pad_devices.h"
#include "tests/engine/core/program_heap_arena.h"
#include "tests/support/scoped_services.h"

namespace {

// ----------------------------------------------------- animation channels ---

TEST(WindowAnim, StartRunsOrJumpsToTheEnd) {
  // Each row gives a kind and the three values expected after Start. Kind 4 jumps to frame 12 of
  // 12. Kinds 17 and 24 land on frame 8 but still show length 5, the value put in beforehand, and
  // end inactive. Kind 26 also keeps the 5, but restarts at frame 0 and becomes active.
  struct Case {
    int32_t kind;
    int8_t frame;
    int8_t frames;
    uint8_t active;
  };
  // The part starts at frame 3 of 5, inactive, to show what each kind keeps.
  const Case cases[] = {
      {0, 0, 12, 1},  {9, 0, 12, 1},  {12, 0, 12, 1}, {4, 12, 12, 1}, {11, 12, 12, 1},
      {13, 0, 8, 1},  {25, 0, 8, 1},  {17, 8, 5, 0},  {24, 8, 5, 0},  {26, 0, 5, 1},
      {3, 0, 12, 1},  {16, 0, 8, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CWindowAnim part;
    // Neither 3 nor 5 is a value that Start writes for these kinds, so a leftover can be told from
    // a fresh assignment.
    part.frame = 3;
    part.frames = 5;
    part.Start(c.kind);
    EXPECT_EQ(part.kind, c.kind);
    EXPECT_EQ(part.frame, c.frame);
    EXPECT_EQ(part.frames, c.frames);
    EXPECT_EQ(part.active, c.active);
  }
}

TEST(WindowAnim, OpeningHoldsItsEndPoseAndClosingEndsThePart) {
  // stepsToEnd is the part's length divided by the ticks per step: kind 0 runs 12 ticks, so 12
  // steps of 1 or 6 steps of 2; kind 13 runs 8, so 8 or 4.
  struct Case {
    int32_t kind;
    int32_t ticks;
    int32_t stepsToEnd;
    uint8_t activeAtEnd;
  };
  const Case cases[] = {
      {0, 1, 12, 1}, {0, 2, 6, 1}, {13, 1, 8, 0}, {13, 2, 4, 0}, {23, 1, 8, 0}, {10, 2, 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " ticks " << c.ticks);
    CWindowAnim part;
    part.Start(c.kind);
    // Counting from 1 stops one step short of the end. Kind 0 at 2 ticks makes 5 steps to frame
    // 10, and the step after the loop reaches 12.
    for (int32_t i = 1; i < c.stepsToEnd; ++i) part.Step(c.ticks);
    EXPECT_LT(part.frame, part.frames);
    EXPECT_EQ(part.active, 1);
    part.Step(c.ticks);
    EXPECT_EQ(part.frame, part.frames);
    EXPECT_EQ(part.active, c.activeAtEnd);
    // This extra step covers two situations: an opening part is still active and must be held at
    // its length, while a closing part is already inactive and must ignore the step.
    part.Step(c.ticks);
    EXPECT_EQ(part.frame, part.frames);  // never past the end
  }
  // An ended part does not step.
  CWindowAnim part;
  // The part was never started, so active is still 0. A length alone does not make it run.
  part.frames = 12;
  part.Step(1);
  EXPECT_EQ(part.frame, 0);
}

// The frame interval is whatever the frame rate was set to: a huge one ends
// the part at once, and a step never runs a part backwards.
TEST(WindowAnim, AnyTickCountLandsInsideThePart) {
  // Each row places a part mid-run and applies one step of an extreme size.
  struct Case {
    int32_t kind;
    int8_t frame;
    int32_t ticks;
    int8_t frameAfter;
    uint8_t activeAfter;
  };
  // The third row adds INT32_MAX - 5 to frame 11, a sum that does not fit in 32 bits, and must
  // still give 12. Negative ticks, down to INT32_MIN, leave frame 5 where it is, and zero ticks
  // neither move nor end a closing part.
  const Case cases[] = {
      {0, 1, INT32_MAX, 12, 1}, {13, 5, INT32_MAX, 8, 0}, {0, 11, INT32_MAX - 5, 12, 1},
      {0, 5, -3, 5, 1},         {0, 5, INT32_MIN, 5, 1},  {13, 5, 0, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " frame " << int(c.frame) << " ticks " << c.ticks);
    CWindowAnim part;
    part.Start(c.kind);
    // Setting frame after Start matters, because Start resets it to 0 for these kinds.
    part.frame = c.frame;
    part.Step(c.ticks);
    EXPECT_EQ(part.frame, c.frameAfter);
    EXPECT_EQ(part.active, c.activeAfter);
  }
}

TEST(WindowAnim, EachKindPosesTheBeginTransform) {
  constexpr float D = kTransitionDepth;
  constexpr float pd = 10.0f;  // the part's own depth
  // The sine of 45 degrees, about 0.7071, is the fade halfway through a part. The sine and cosine
  // curves meet there, so opening and closing kinds share the value.
  const float s45 = std::sin(3.14159265f / 4.0f);
  // The expected poses follow from frame divided by length. Kind 7 at frame 3 of 12 is a quarter
  // through: fade sin(pi/8), with three quarters of the depth still to travel. Kind 20 at frame 2
  // of 8 is also a quarter through, but closing: fade cos(pi/8), with a quarter of the depth
  // travelled. Kinds 10 and 23 fade on a different scale, 180/255 and 74/255 at their midpoints,
  // and offset the depth the opposite way.
  struct Case {
    int32_t kind;
    int8_t frame;
    float fade;
    float depth;
    float angle;
    float eye;
    int32_t alignX;
  };
  // A fresh part: untouched fields keep the transform's defaults (angle 0,
  // eye height 170, alignment 0).
  const Case cases[] = {
      {0, 0, 0.0f, pd, 0.0f, 360.0f, 0},
      {9, 6, s45, pd, 0.0f, 360.0f, 0},
      {1, 0, 0.0f, pd - D, kTransitionTilt, 170.0f, 0},
      {5, 12, 1.0f, pd, kTransitionTilt, 170.0f, 0},
      {12, 6, s45, pd - D / 2.0f, kTransitionTilt, 170.0f, 0},
      {2, 6, s45, pd - D / 2.0f, kTransitionTilt, 170.0f, 2},
      {6, 0, 0.0f, pd - D, kTransitionTilt, 170.0f, 2},
      {7, 3, std::sin(3.14159265f / 8.0f), pd - D * 0.75f, 0.0f, 170.0f, 0},
      {10, 6, 180.0f / 255.0f, pd + D * 0.5f, 0.0f, 170.0f, 0},
      {10, 12, 1.0f, pd, 0.0f, 170.0f, 0},
      {13, 4, s45, pd, 0.0f, 360.0f, 0},
      {22, 8, 0.0f, pd, 0.0f, 360.0f, 0},
      {14, 0, 1.0f, pd, kTransitionTilt, 170.0f, 0},
      {18, 8, 0.0f, pd, kTransitionTilt, 170.0f, 0},
      {25, 4, s45, pd, kTransitionTilt, 170.0f, 0},
      {15, 4, s45, pd, kTransitionTilt, 170.0f, 2},
      {19, 0, 1.0f, pd, kTransitionTilt, 170.0f, 2},
      {20, 2, std::cos(3.14159265f / 8.0f), pd - D * 0.25f, 0.0f, 170.0f, 0},
      {23, 4, 74.0f / 255.0f, pd + D * 0.5f, 0.0f, 170.0f, 0},
      {23, 0, 1.0f, pd, 0.0f, 170.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " frame " << int(c.frame));
    CWindowAnim part;
    part.Start(c.kind);
    part.frame = c.frame;
    // Four different pivot values make a swapped or skipped copy into the begin transform show up.
    part.pivotX = 1.0f;
    part.pivotY = 2.0f;
    part.pivotWidth = 3.0f;
    part.pivotHeight = 4.0f;
    part.pivotDepth = pd;
    // Both transforms start hidden, so the checks below prove that Apply itself reveals them.
    part.begin.SetHidden(true);
    part.end.SetHidden(true);
    part.Apply();
    const CPrimVSTrans2D& b = part.begin;
    EXPECT_FALSE(b.IsHidden());
    EXPECT_FALSE(part.end.IsHidden());
    EXPECT_EQ(b.enable, 1);
    EXPECT_EQ(b.is3D, 1);
    // The pair works as a bracket: begin switches the transform on and end switches it off, so
    // what is drawn after end is not affected.
    EXPECT_EQ(part.end.enable, 0);
    EXPECT_EQ(part.end.is3D, 1);
    EXPECT_NEAR(b.fade, c.fade, 1e-5f);
    EXPECT_NEAR(b.depthOffset, c.depth, 1e-3f);
    EXPECT_FLOAT_EQ(b.angleA, c.angle);
    EXPECT_FLOAT_EQ(b.eyeHeight, c.eye);
    EXPECT_EQ(b.alignX, c.alignX);
    EXPECT_FLOAT_EQ(b.scale, 1.0f);
    EXPECT_FLOAT_EQ(b.offsetX, 0.0f);
    EXPECT_FLOAT_EQ(b.pivotX, 1.0f);
    EXPECT_FLOAT_EQ(b.pivotY, 2.0f);
    EXPECT_FLOAT_EQ(b.pivotWidth, 3.0f);
    EXPECT_FLOAT_EQ(b.pivotHeight, 4.0f);
  }
}

TEST(WindowAnim, KindsWithoutAnimationHideBothTransformsAndFieldsLinger) {
  // The list mixes kinds that Start accepts, such as 3 and 26, with numbers outside the range of
  // kinds, 40 and -1. Each must hide both transforms rather than leave an old pose in force.
  for (int32_t kind : {3, 4, 8, 11, 16, 17, 21, 24, 26, 40, -1}) {
    SCOPED_TRACE(kind);
    CWindowAnim part;
    // The kind is written directly instead of through Start, so Apply alone decides what happens
    // with an unknown number.
    part.kind = kind;
    part.frames = 12;
    part.Apply();
    EXPECT_TRUE(part.begin.IsHidden());
    EXPECT_TRUE(part.end.IsHidden());
  }
  // A kind that does not name the alignment or the tilt keeps what the
  // kind before it left.
  CWindowAnim part;
  // Kind 2 sets alignment 2 and the tilt. On a fresh part kind 7 shows 0 for both, as the pose
  // table has it, but here both values survive into kind 7's pose. A part that is reused therefore
  // depends on the kinds it played earlier.
  part.Start(2);
  part.Apply();
  part.Start(7);
  part.Apply();
  EXPECT_EQ(part.begin.alignX, 2);
  EXPECT_FLOAT_EQ(part.begin.angleA, kTransitionTilt);
}

// ------------------------------------------------------------- the window ---

// Logs hooks and accepted handlers; accepts the handlers named in
// `accepts` (one letter each, see Accept).
class TestWindow : public CDominyWindowBase {
 public:
  explicit TestWindow(bool instantWindow = false) : CDominyWindowBase(instantWindow) {}

  // The lifecycle, update and draw hooks each append one letter to `log`, so a single string
  // comparison checks which hooks ran and in what order.
  void OnActivate() override { log += 'A'; }
  void OnDeactivate() override { log += 'D'; }
  void OnUpdate() override { log += 'U'; }
  void DrawContents() override {
    log += 'C';
    // The range is half open, from the sprite to one past it, so the entry covers one primitive.
    // The push result is ignored: with a full list the contents are dropped and drawing goes on.
    PushDrawEntry(&contents, &contents + 1, kDrawLayerAll);
  }
  void DrawLateContents() override { log += 'L'; }
  bool IsInputLocked() override { return locked; }

  // Handlers that receive no fresh flag pass true, so their letter is logged without the '~' that
  // marks a repeat.
  bool IsDecideRefused() override { return Accept('r', true); }
  // A lower-case letter is the refusal query and the matching capital is the handler itself: 'y'
  // then 'Y' for bit 23, 'x' then 'X' for bit 20.
  bool IsPadBit23Refused(bool f) override { return Accept('y', f); }
  bool IsPadBit20Refused(bool f) override { return Accept('x', f); }
  bool OnDecide() override { return Accept('d', true); }
  bool OnCancel() override { return Accept('c', true); }
  bool OnUp(bool f) override { return Accept('u', f); }
  // Down is 'v' and right is 'g', because 'd' is taken by decide and 'r' by the refused-decide
  // query.
  bool OnDown(bool f) override { return Accept('v', f); }
  bool OnLeft(bool f) override { return Accept('l', f); }
  bool OnRight(bool f) override { return Accept('g', f); }
  bool OnPrevCategory(bool f) override { return Accept('8', f); }
  bool OnNextCategory(bool f) override { return Accept('9', f); }
  bool OnPadBit16(bool f) override { return Accept('6', f); }
  bool OnPadBit17(bool f) override { return Accept('7', f); }
  bool OnPadBit1(bool f) override { return Accept('1', f); }
  bool OnPadBit2(bool f) override { return Accept('2', f); }
  bool OnPadBit23(bool f) override { return Accept('Y', f); }
  bool OnPadBit20(bool f) override { return Accept('X', f); }
  bool OnPadBit3() override { return Accept('3', true); }
  bool OnPadBit0() override { return Accept('0', true); }
  // With decideSound at -2 the output stays untouched, which lets a test see what the dispatcher
  // does when a getter gives no answer.
  void GetDecideSound(int32_t* sound) override {
    if (decideSound != -2) *sound = decideSound;  // -2: writes nothing
  }

  // The call is recorded before the answer is worked out, so `calls` also holds handlers that
  // declined. For example, "rd" with only 'd' accepted means the refusal query said no and then
  // decide said yes.
  bool Accept(char handler, bool fresh) {
    calls += handler;
    if (!fresh) calls += '~';
    return accepts.find(handler) != std::string::npos;
  }

  std::string log;
  // Kept apart from `log` so that pad handler order can be checked without the lifecycle letters
  // mixed in.
  std::string calls;
  std::string accepts;
  bool locked = false;
  int32_t decideSound = 3;
  // Tests recognise the contents in the draw list by this sprite's address, so the window must
  // outlive any reading of the entries.
  CPrimSprt contents;
};

// Gives each test a pad block, a 2D draw list and recorders for sounds and events. Tests set pad
// bits with Press, run the window, then compare the recorders.
class DominyWindowTest : public ProgramHeapArenaTest {
 protected:
  void SetUp() override {
    ProgramHeapArenaTest::SetUp();
    // One tick per Update, so the number of Update calls equals the number of frames a part
    // advances.
    SetFrameRate(1);
    pads_ = CreatePadStateBlock();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to use a null
    // pad block.
    ASSERT_NE(pads_, nullptr);
    ASSERT_TRUE(Create2DDrawList());
    // The sound recorder is static and outlives each test, so it has to be emptied here or ids
    // from the previous test would be counted.
    sounds_.clear();
    events_.clear();
    // The lambda captures nothing, which is why it records into a static member instead of a
    // per-test one.
    services_->playSystemSe = [](int32_t id, float volume) {
      EXPECT_FLOAT_EQ(volume, 1.0f);
      sounds_.push_back(id);
    };
  }
  void TearDown() override {
    // The layer override and the frame rate are changed by some tests and live outside the
    // fixture, so both are put back before the next test.
    Set2DLayerOverride(kDrawLayerAll);
    DestroyDrawList();
    DestroyPadStateBlock();
    SetFrameRate(1);
  }
  // Wires a window to events_. The window gets the vector as an untyped pointer and hands it back
  // to the handler, which casts it to the same type. events_ belongs to the fixture and so
  // outlives the windows local to a test.
  void Listen(CDominyWindowBase* window) {
    window->eventTarget = &events_;
    window->eventHandler = [](void* target, int32_t event) {
      static_cast<std::vector<int32_t>*>(target)->push_back(event);
    };
  }
  // Overwrites both masks of one pad instead of adding to them. The bits then stay set, so later
  // dispatches see the same press until another Press replaces it.
  void Press(int32_t pad, uint32_t pressed, uint32_t repeat = 0) {
    pads_->pads[pad].pressed = pressed;
    pads_->pads[pad].repeat = repeat;
  }

  PadStateBlock* pads_ = nullptr;
  static inline std::vector<int32_t> sounds_;
  std::vector<int32_t> events_;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
};

TEST_F(DominyWindowTest, ConstructedHiddenWithItsDefaults) {
  TestWindow w;
  EXPECT_FALSE(w.IsShown());
  EXPECT_EQ(w.showPart.kind, kTransitionNone);
  EXPECT_EQ(w.freezePart.kind, kTransitionNone);
  EXPECT_EQ(w.lastEvent[0], -1);
  EXPECT_EQ(w.lastEvent[1], -1);
  EXPECT_TRUE(w.IsPadAccepted(0));
  // Pad 1 exists but starts switched off, while 2 and -1 lie outside the pads and must be refused
  // rather than used as an index.
  EXPECT_FALSE(w.IsPadAccepted(1));
  EXPECT_FALSE(w.IsPadAccepted(2));
  EXPECT_FALSE(w.IsPadAccepted(-1));
  EXPECT_EQ(w.currentPad, -1);
  // The shade: black at alpha 128 over the layout space, untextured.
  const PrimColor black = ToLinearColor(0, 0, 0, 128);
  EXPECT_EQ(w.shade.colour.a, black.a);
  EXPECT_EQ(w.shade.colour.r, black.r);
  EXPECT_EQ(PrimShaderMode(w.shade.header), kPrimShaderModeUntextured);
  EXPECT_EQ(w.shade.texture, nullptr);
  EXPECT_FLOAT_EQ(w.shade.x0, 0.0f);
  EXPECT_FLOAT_EQ(w.shade.y0, 0.0f);
  EXPECT_FLOAT_EQ(w.shade.x1, 1280.0f);
  EXPECT_FLOAT_EQ(w.shade.y1, 720.0f);
  // Nothing placed, nothing listening, nothing suppressed.
  EXPECT_FLOAT_EQ(w.x, 0.0f);
  EXPECT_FLOAT_EQ(w.y, 0.0f);
  EXPECT_FLOAT_EQ(w.width, 0.0f);
  EXPECT_FLOAT_EQ(w.height, 0.0f);
  EXPECT_EQ(w.eventTarget, nullptr);
  EXPECT_EQ(w.eventHandler, nullptr);
  EXPECT_EQ(w.depth, 0);
  EXPECT_EQ(w.instant, 0);
  EXPECT_EQ(w.hidden, 0);
  EXPECT_EQ(w.frozen, 0);
  EXPECT_EQ(w.shadeShown, 0);
  for (const CWindowAnim* part : {&w.showPart, &w.freezePart}) {
    EXPECT_EQ(part->frame, 0);
    EXPECT_EQ(part->frames, 0);
    // A new part is inactive even though its kind is kTransitionNone. ClearFreeze gives the same
    // kind but leaves the part active, so the kind alone does not tell the two apart.
    EXPECT_EQ(part->active, 0);
    EXPECT_FLOAT_EQ(part->pivotX, 0.0f);
    EXPECT_FLOAT_EQ(part->pivotDepth, 0.0f);
  }
  EXPECT_EQ(TestWindow(true).instant, 1);

  // Hidden by the show part: neither updates nor draws.
  w.Update();
  w.Draw();
  w.DrawLate();
  EXPECT_EQ(w.log, "");
  EXPECT_EQ(Get2DDrawListCount(), 0);
}

TEST_F(DominyWindowTest, OpensOverTwelveTicksClosesOverEightThenStops) {
  TestWindow w;
  w.x = 100.0f;
  w.y = 50.0f;
  w.width = 300.0f;
  w.height = 200.0f;
  w.Activate(kTransitionFadeIn);
  EXPECT_EQ(w.log, "A");
  // Twelve updates of one tick cover the whole opening.
  for (int32_t i = 0; i < 12; ++i) w.Update();
  EXPECT_EQ(w.showPart.frame, 12);
  EXPECT_TRUE(w.IsShown());
  // The window's own rectangle has been copied to the part's pivot by now, so the transition is
  // posed around the window's place on screen.
  EXPECT_FLOAT_EQ(w.showPart.pivotX, 100.0f);
  EXPECT_FLOAT_EQ(w.showPart.pivotHeight, 200.0f);
  w.Update();  // holds the open pose
  EXPECT_TRUE(w.IsShown());

  w.log.clear();
  w.Deactivate(kTransitionFadeOut);
  EXPECT_EQ(w.log, "D");
  // Each update now counts two ticks, so the 8-tick closing takes four updates: after three the
  // part is at frame 6 and the window still shows, and the fourth reaches 8 and hides it.
  SetFrameRate(2);
  for (int32_t i = 0; i < 3; ++i) w.Update();
  EXPECT_TRUE(w.IsShown());
  w.Update();
  EXPECT_FALSE(w.IsShown());
  // OnUpdate still runs in the update that finishes the closing. It stops from the next one on.
  EXPECT_EQ(w.log, "DUUUU");

  w.log.clear();
  w.Update();
  w.Draw();
  w.DrawLate();
  EXPECT_EQ(w.log, "");
  EXPECT_EQ(Get2DDrawListCount(), 0);
}

TEST_F(DominyWindowTest, AnInstantWindowIgnoresTheKindItIsGiven) {
  TestWindow w(true);
  // Kind 1 would normally run over 12 ticks. The instant window swaps it for the immediate kind,
  // so it is fully open without a single Update.
  w.Activate(1);
  EXPECT_EQ(w.showPart.kind, kTransitionOpenAtOnce);
  EXPECT_EQ(w.showPart.frame, 12);
  EXPECT_EQ(w.showPart.frames, 12);
  EXPECT_TRUE(w.IsShown());
  w.Deactivate(14);
  EXPECT_EQ(w.showPart.kind, kTransitionCloseAtOnce);
  EXPECT_EQ(w.showPart.frame, 8);
  // The window is hidden as soon as Deactivate returns, with no closing frames to step through.
  EXPECT_FALSE(w.IsShown());
  EXPECT_EQ(w.log, "AD");
}

TEST_F(DominyWindowTest, ContentsDrawInsideTheShowTransformInsideTheFreezeTransform) {
  TestWindow w;
  w.Activate(kTransitionFadeIn);
  w.shadeShown = 1;
  // The window and its contents push with no layer of their own, so the override decides and every
  // entry below reports layer 0.
  Set2DLayerOverride(0);
  w.Draw();
  // The order is a nesting: freeze begin, show begin, contents, show end, freeze end. The shade
  // comes before both begins, so neither transform moves or fades it.
  const void* expected[] = {&w.shade,          &w.freezePart.begin, &w.showPart.begin, &w.contents,
                            &w.showPart.end,   &w.freezePart.end};
  // All six entries are pushed even though the freeze part is at rest; its transforms are only
  // marked hidden. The fatal check also keeps the loop from reading past the list.
  ASSERT_EQ(Get2DDrawListCount(), 6);
  for (int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Get2DDrawEntry(i)->first, expected[i]);
    EXPECT_EQ(Get2DDrawEntry(i)->layer, 0);
  }
  // One primitive per entry.
  EXPECT_EQ(Get2DDrawEntry(2)->end, &w.showPart.begin + 1);
  // The freeze part rests (kind 26): no push, no pop.
  EXPECT_TRUE(w.freezePart.begin.IsHidden());
  EXPECT_FALSE(w.showPart.begin.IsHidden());
  w.DrawLate();
  EXPECT_EQ(w.log, "ACL");

  // `hidden` stops drawing, not the animation.
  Reset2DDrawList();
  w.hidden = 1;
  w.log.clear();
  w.Draw();
  w.DrawLate();
  w.Update();
  EXPECT_EQ(Get2DDrawListCount(), 0);
  EXPECT_EQ(w.log, "U");
  // Only the one Update moved the part; the two draw calls did not.
  EXPECT_EQ(w.showPart.frame, 1);
}

// Without a layer override the window's entries go on layer -1 (the
// window's own flush); a full list drops whatever no longer fits, the
// contents included, and the window carries on.
TEST_F(DominyWindowTest, EntriesTakeLayerMinusOneAndAFullListDropsTheRest) {
  TestWindow w;
  w.Activate(kTransitionFadeIn);
  w.shadeShown = 1;
  w.Draw();
  ASSERT_EQ(Get2DDrawListCount(), 6);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(Get2DDrawEntry(i)->layer, kDrawLayerAll);

  // A row states how many entries are still free and which of the window's six get in, in push
  // order. With room for 4, the shade, both begins and the contents fit, and the two end
  // transforms are lost.
  struct Case {
    int32_t room;  // free entries before the draw
    std::vector<const void*> kept;
  };
  const Case cases[] = {
      {0, {}},
      {2, {&w.shade, &w.freezePart.begin}},
      {4, {&w.shade, &w.freezePart.begin, &w.showPart.begin, &w.contents}},
  };
  CPrimSprt filler;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    Reset2DDrawList();
    while (Get2DDrawListCount() < kDrawListCapacity - c.room) {
      // The fatal check ends the test if a push fails. Otherwise the count would stop growing and
      // the loop would never finish.
      ASSERT_TRUE(PushDrawEntry(&filler, &filler + 1, 0));
    }
    w.log.clear();
    w.Draw();
    // DrawContents runs even with no room left: a failed push earlier in the draw does not cut the
    // sequence short.
    EXPECT_EQ(w.log, "C");
    ASSERT_EQ(Get2DDrawListCount(), kDrawListCapacity);
    for (size_t i = 0; i < c.kept.size(); ++i) {
      // The filler occupies the slots before capacity minus room, so the window's first entry sits
      // exactly at that index.
      EXPECT_EQ(Get2DDrawEntry(kDrawListCapacity - c.room + static_cast<int32_t>(i))->first, c.kept[i]);
    }
  }
  // The entries point at `filler` and `w`, which go out of scope here, so the list is emptied
  // while they are still alive.
  Reset2DDrawList();
}

TEST_F(DominyWindowTest, FreezeSendsBackAndStopsUpdatesAndInputUnfreezeReturns) {
  TestWindow w;
  Listen(&w);
  w.Activate(kTransitionOpenAtOnce);
  w.accepts = "d";
  w.Freeze();
  EXPECT_EQ(w.freezePart.kind, kTransitionRecede);
  EXPECT_EQ(w.freezePart.frames, 8);
  EXPECT_EQ(w.freezePart.active, 1);
  w.Update();
  // Freezing stops the window's own update but not its parts: the send-back has to keep stepping
  // to be seen.
  EXPECT_EQ(w.freezePart.frame, 1);
  Press(0, kDefaultButtonMaskA);
  EXPECT_FALSE(w.Input()) << "a frozen window takes no input";
  EXPECT_EQ(w.log, "A");  // no OnUpdate
  EXPECT_EQ(w.calls, "");
  // With the update above this makes eight ticks, the full length of the send-back. The window
  // stays shown because the show part, not the freeze part, decides that.
  for (int32_t i = 0; i < 7; ++i) w.Update();
  EXPECT_EQ(w.freezePart.active, 0);  // the send-back ended
  EXPECT_TRUE(w.IsShown());

  w.Unfreeze();
  EXPECT_EQ(w.freezePart.kind, kTransitionReturn);
  EXPECT_EQ(w.freezePart.frame, 0);
  EXPECT_EQ(w.freezePart.frames, 12);
  // The frozen flag drops at once, so updates and input resume while the return animation is still
  // at frame 0.
  EXPECT_EQ(w.frozen, 0);
  w.Update();
  EXPECT_EQ(w.log, "AU");
  // The press made while frozen is still in the pad block. The same bits that were ignored before
  // now reach the handlers.
  EXPECT_TRUE(w.Input()) << "the decide was delivered";
  EXPECT_EQ(w.calls, "rd");

  w.ClearFreeze();
  EXPECT_EQ(w.freezePart.kind, kTransitionNone);
  EXPECT_EQ(w.freezePart.frame, 0);
  // The part is active again although its kind has nothing to animate, unlike in a newly built
  // window.
  EXPECT_EQ(w.freezePart.active, 1);
}

// ----------------------------------------------------------- pad dispatch ---

TEST_F(DominyWindowTest, EachInputReachesItsHandlerWithItsEventAndSound) {
  // One row is one dispatch on pad 0: the bits held, the handlers willing to accept, and the
  // calls, event and sound that must follow.
  struct Case {
    const char* what;
    uint32_t pressed;
    uint32_t repeat;
    const char* accepts;
    const char* calls;  // handlers tried, '~' after a repeat-only call
    int32_t event;      // -1 none
    int32_t sound;      // -1 none
  };
  constexpr uint32_t kDecide = kDefaultButtonMaskA;
  constexpr uint32_t kCancel = kDefaultButtonMaskB;
  // A refused decide reports event 0 along with its sound, while a refused button 20 or 23 plays
  // the sound and reports nothing. A handler that declines lets the search continue: with up and
  // down both pressed and only down accepting, the calls are "uv". Once one accepts the search
  // ends, so left with up calls just "l".
  const Case cases[] = {
      {"refused decide", kDecide, 0, "rd", "r", 0, 7},
      {"decide", kDecide, 0, "d", "rd", 1, 3},
      {"decide nobody takes", kDecide, 0, "", "rd", -1, -1},
      {"cancel", kCancel, 0, "c", "c", 2, 5},
      {"decide before cancel", kDecide | kCancel, 0, "dc", "rd", 1, 3},
      {"refused button 20", 1u << 20, 0, "xX", "x", -1, 7},
      {"button 20 repeating", 0, 1u << 20, "X", "x~X~", 3, 3},
      {"refused button 23", 1u << 23, 0, "yY", "y", -1, 7},
      {"button 23", 1u << 23, 0, "Y", "yY", 4, 3},
      {"button 20 before 23", (1u << 20) | (1u << 23), 0, "XY", "xX", 3, 3},
      {"button 18", 1u << 18, 0, "8", "8", 5, 1},
      {"button 19", 0, 1u << 19, "9", "9~", 6, 1},
      {"button 16", 1u << 16, 0, "6", "6", 7, 1},
      {"button 17", 1u << 17, 0, "7", "7", 8, 1},
      {"button 1", 1u << 1, 0, "1", "1", 9, 1},
      {"button 2", 1u << 2, 0, "2", "2", 10, 1},
      {"button 3", 1u << 3, 0, "3", "3", 11, 3},
      {"button 3 repeating calls nothing", 0, 1u << 3, "3", "", -1, -1},
      {"button 0", 1u << 0, 0, "0", "0", 12, 3},
      {"button 0 repeating calls nothing", 0, 1u << 0, "0", "", -1, -1},
      {"left", kPadLeft, 0, "l", "l", 15, 1},
      {"right", kPadRight, 0, "g", "g", 16, 1},
      {"up", kPadUp, 0, "u", "u", 13, 1},
      {"down repeating", 0, kPadDown, "v", "v~", 14, 1},
      {"left before up", kPadLeft | kPadUp, 0, "lu", "l", 15, 1},
      {"down when up is refused", kPadUp | kPadDown, 0, "v", "uv", 14, 1},
      {"button 2 before the directions", (1u << 2) | kPadDown, 0, "2v", "2", 10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWindow w;
    Listen(&w);
    w.accepts = c.accepts;
    sounds_.clear();
    events_.clear();
    // A pressed bit is also set in the repeat mask, and the handler must still be told it is
    // fresh. Only a bit found in the repeat mask alone gives the '~'.
    Press(0, c.pressed, c.pressed | c.repeat);
    const bool delivered = w.DispatchPadInput();
    EXPECT_EQ(w.calls, c.calls);
    EXPECT_EQ(delivered, c.event >= 0);
    EXPECT_EQ(events_, c.event >= 0 ? std::vector<int32_t>{c.event} : std::vector<int32_t>{});
    EXPECT_EQ(sounds_, c.sound >= 0 ? std::vector<int32_t>{c.sound} : std::vector<int32_t>{});
    // The event has been handed over within the same dispatch, so the stored slot is back at its
    // empty value.
    EXPECT_EQ(w.lastEvent[0], -1);
    // currentPad names the pad whose event was delivered and stays at -1 when no event went out,
    // even if a sound was played.
    EXPECT_EQ(w.currentPad, c.event >= 0 ? 0 : -1);
  }
}

TEST_F(DominyWindowTest, TheSecondPadIsReadOnlyWhenTheFirstTookNothing) {
  // Each row sets both pads at once and states which one wins.
  struct Case {
    const char* what;
    uint32_t pad0;
    uint32_t pad1;
    const char* calls;
    std::vector<int32_t> events;
    std::vector<int32_t> sounds;
    int32_t currentPad;
  };
  // In the last row pad 0's button 3 is tried and declined, so pad 1 is examined next and its
  // cancel is delivered: calls "3c", event 2, currentPad 1. In the first row pad 0's decide is
  // accepted and pad 1's cancel is never tried.
  const Case cases[] = {
      {"pad 0 decides", kDefaultButtonMaskA, kDefaultButtonMaskB, "rd", {1}, {3}, 0},
      {"pad 0 idle, pad 1 cancels", 0, kDefaultButtonMaskB, "c", {2}, {5}, 1},
      // A refused button 20 reports nothing, yet ends the examination.
      {"pad 0 refused button 20", 1u << 20, kDefaultButtonMaskA, "x", {}, {7}, -1},
      {"pad 0 decide nobody takes", 1u << 3, kDefaultButtonMaskB, "3c", {2}, {5}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWindow w;
    Listen(&w);
    // Pad 1 is off by default, so without this its bits would not be read.
    w.padEnabled[1] = 1;
    w.accepts = "dcx";
    sounds_.clear();
    events_.clear();
    Press(0, c.pad0, c.pad0);
    Press(1, c.pad1, c.pad1);
    w.DispatchPadInput();
    EXPECT_EQ(w.calls, c.calls);
    EXPECT_EQ(events_, c.events);
    EXPECT_EQ(sounds_, c.sounds);
    EXPECT_EQ(w.currentPad, c.currentPad);
  }
  // Pad 1 alone when pad 0 is switched off.
  TestWindow w;
  Listen(&w);
  w.padEnabled[0] = 0;
  w.padEnabled[1] = 1;
  w.accepts = "c";
  events_.clear();
  Press(0, kDefaultButtonMaskA);
  Press(1, kDefaultButtonMaskB);
  EXPECT_TRUE(w.DispatchPadInput());
  // Pad 0 also holds a decide, yet no 'r' or 'd' appears: a pad that is switched off is skipped
  // entirely.
  EXPECT_EQ(w.calls, "c");
  EXPECT_EQ(events_, std::vector<int32_t>{2});
}

TEST_F(DominyWindowTest, ALockedWindowRunsNoHandlerButDeliversAStoredEvent) {
  TestWindow w;
  Listen(&w);
  w.accepts = "d";
  w.locked = true;
  // The event is placed in pad 0's slot by hand. The lock stops the pad buttons from producing
  // events but not the delivery of one already waiting.
  w.lastEvent[0] = 17;
  Press(0, kDefaultButtonMaskA);
  EXPECT_TRUE(w.DispatchPadInput());
  EXPECT_EQ(w.calls, "");
  EXPECT_TRUE(sounds_.empty());
  EXPECT_EQ(events_, std::vector<int32_t>{17});
  EXPECT_EQ(w.lastEvent[0], -1);
  EXPECT_EQ(w.currentPad, 0);

  // Nothing stored: nothing delivered.
  EXPECT_FALSE(w.DispatchPadInput());
  EXPECT_EQ(w.currentPad, -1);
}

TEST_F(DominyWindowTest, TheSoundQueryChoosesOrSilencesTheSound) {
  // Each row pairs what the getter writes with the ids that reach the sound service.
  struct Case {
    int32_t written;  // -2: the query writes nothing
    std::vector<int32_t> played;
  };
  // Ids from 0 to 7559 are played, so 0 is a real sound and not a "none" value. -1, 7560 and an
  // untouched output are silent.
  const Case cases[] = {{-1, {}}, {-2, {}}, {7559, {7559}}, {7560, {}}, {0, {0}}, {42, {42}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    TestWindow w;
    w.accepts = "d";
    w.decideSound = c.written;
    sounds_.clear();
    Press(0, kDefaultButtonMaskA);
    // No listener is attached here: the sound is played whether or not anyone receives the event.
    w.DispatchPadInput();
    EXPECT_EQ(sounds_, c.played);
  }
}

TEST_F(DominyWindowTest, AnEventWithoutAFullListenerIsConsumedQuietly) {
  // Tells which half of the listener is present. The three combinations used each lack at least
  // one, and none may lead to a call.
  struct Case {
    bool target;
    bool handler;
  };
  for (const Case& c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
    SCOPED_TRACE(testing::Message() << c.target << c.handler);
    TestWindow w;
    Listen(&w);
    if (!c.target) w.eventTarget = nullptr;
    if (!c.handler) w.eventHandler = nullptr;
    events_.clear();
    w.lastEvent[0] = 18;
    // The dispatch still returns true, since the result says that an event was taken from the
    // slot, not that someone heard it.
    EXPECT_TRUE(w.DispatchPadInput());
    EXPECT_EQ(w.lastEvent[0], -1);
    EXPECT_TRUE(events_.empty());
  }
  // An index past 18 is not an event.
  TestWindow w;
  Listen(&w);
  // Together with the 18 above this pins the upper limit: 18 is the last index accepted as an
  // event.
  w.lastEvent[0] = 19;
  EXPECT_FALSE(w.DispatchPadInput());
  EXPECT_TRUE(events_.empty());
}

TEST_F(DominyWindowTest, HoldingDownCallsOnThePressAndThenOnEachRepeat) {
  FakePadDevices devices;
  TestWindow w;
  w.accepts = "v";
  w.Activate(kTransitionOpenAtOnce);
  // The button is held on the fake device and never released, so presses and repeats come from
  // UpdateInput instead of being written by hand.
  devices.input[0].buttonsA = static_cast<uint16_t>(kPadDown);
  std::vector<int32_t> freshFrames;
  std::vector<int32_t> repeatFrames;
  for (int32_t frame = 1; frame <= 28; ++frame) {
    UpdateInput(pads_);
    // Cleared every frame, so the string shows that frame's call alone: "v" for the press, "v~"
    // for a repeat.
    w.calls.clear();
    w.Input();
    if (w.calls == "v") freshFrames.push_back(frame);
    if (w.calls == "v~") repeatFrames.push_back(frame);
    if (!w.calls.empty() && w.calls != "v" && w.calls != "v~") ADD_FAILURE() << w.calls;
  }
  EXPECT_EQ(freshFrames, std::vector<int32_t>{1});
  // The first repeat comes 15 frames after the press on frame 1, and later ones every 4 frames.
  // Running 28 frames covers four repeats.
  EXPECT_EQ(repeatFrames, (std::vector<int32_t>{16, 20, 24, 28}));
}

// Every handler asks its own sound getter: each getter here writes an id of
// its own, so a getter paired with the wrong handler plays the wrong id
// (the defaults cannot show that: up and down both play 1).
class OwnSoundWindow : public TestWindow {
 public:
  void GetDecideRefusedSound(int32_t* s) override { *s = 100; }
  void GetPadBit23RefusedSound(int32_t* s) override { *s = 101; }
  void GetPadBit20RefusedSound(int32_t* s) override { *s = 102; }
  // This replaces the TestWindow version, so decideSound has no effect in this class.
  void GetDecideSound(int32_t* s) override { *s = 103; }
  void GetCancelSound(int32_t* s) override { *s = 104; }
  void GetUpSound(int32_t* s) override { *s = 105; }
  void GetDownSound(int32_t* s) override { *s = 106; }
  void GetLeftSound(int32_t* s) override { *s = 107; }
  void GetRightSound(int32_t* s) override { *s = 108; }
  void GetPrevCategorySound(int32_t* s) override { *s = 109; }
  void GetNextCategorySound(int32_t* s) override { *s = 110; }
  void GetPadBit16Sound(int32_t* s) override { *s = 111; }
  void GetPadBit17Sound(int32_t* s) override { *s = 112; }
  void GetPadBit1Sound(int32_t* s) override { *s = 113; }
  void GetPadBit2Sound(int32_t* s) override { *s = 114; }
  void GetPadBit23Sound(int32_t* s) override { *s = 115; }
  void GetPadBit20Sound(int32_t* s) override { *s = 116; }
  void GetPadBit3Sound(int32_t* s) override { *s = 117; }
  void GetPadBit0Sound(int32_t* s) override { *s = 118; }
};

TEST_F(DominyWindowTest, EachPadBitPlaysTheSoundOfItsOwnHandlersGetter) {
  // Each row ties one bit to the single handler that accepts it, its getter's id and the event
  // code. Refusals of 0x100000 and 0x800000 carry no code.
  struct Case {
    const char* what;
    uint32_t bit;
    char handler;  // the TestWindow letter that must accept
    int32_t sound;
    int32_t code;  // -1: none
  };
  const Case cases[] = {
      {"decide refused", kDefaultButtonMaskA, 'r', 100, 0},
      {"decide", kDefaultButtonMaskA, 'd', 103, 1},
      {"cancel", kDefaultButtonMaskB, 'c', 104, 2},
      {"0x100000 refused", 0x100000, 'x', 102, -1},
      {"0x100000", 0x100000, 'X', 116, 3},
      {"0x800000 refused", 0x800000, 'y', 101, -1},
      {"0x800000", 0x800000, 'Y', 115, 4},
      {"previous category 0x40000", 0x40000, '8', 109, 5},
      {"next category 0x80000", 0x80000, '9', 110, 6},
      {"0x10000", 0x10000, '6', 111, 7},
      {"0x20000", 0x20000, '7', 112, 8},
      {"0x2", 0x2, '1', 113, 9},
      {"0x4", 0x4, '2', 114, 10},
      {"0x8", 0x8, '3', 117, 11},
      {"0x1", 0x1, '0', 118, 12},
      {"left 0x80", 0x80, 'l', 107, 15},
      {"right 0x20", 0x20, 'g', 108, 16},
      {"up 0x10", 0x10, 'u', 105, 13},
      {"down 0x40", 0x40, 'v', 106, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwnSoundWindow w;
    Listen(&w);
    // Just one handler accepts. For a plain decide the refusal query 'r' is still called first and
    // declines, which is why only the last call is compared below.
    w.accepts = std::string(1, c.handler);
    sounds_.clear();
    events_.clear();
    Press(0, c.bit, c.bit);
    EXPECT_EQ(w.DispatchPadInput(), c.code >= 0);
    // Taking back() of an empty string is undefined, so the test must stop here if no handler was
    // called.
    ASSERT_FALSE(w.calls.empty());
    EXPECT_EQ(w.calls.back(), c.handler);
    EXPECT_EQ(sounds_, std::vector<int32_t>{c.sound});
    EXPECT_EQ(events_, c.code >= 0 ? std::vector<int32_t>{c.code} : std::vector<int32_t>{});
  }
}

// The way a command menu uses the base: rows with a refused byte, a cursor
// that moves on every press and repeat but wraps only on a fresh press, and
// an unchanged cursor that stays silent.
class RowMenuWindow : public CDominyWindowBase {
 public:
  static constexpr int32_t kRows = 4;

  // The refusal depends on the row under the cursor at the moment of the press, so moving the
  // cursor changes the answer without any other state.
  bool IsDecideRefused() override { return refused[cursor] != 0; }
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  bool OnUp(bool fresh) override { return Move(-1, fresh); }
  bool OnDown(bool fresh) override { return Move(+1, fresh); }

  // Moves the cursor by one row and returns whether it moved, which the dispatcher takes as
  // accepted. From row 3 going down, next is 4: a repeat returns false and leaves the cursor at 3,
  // while a fresh press gives (4 + 4) % 4 = 0.
  bool Move(int32_t by, bool fresh) {
    int32_t next = cursor + by;
    if (next < 0 || next >= kRows) {
      // Returning false means that no event and no sound follow, so holding a direction at the
      // edge is quiet.
      if (!fresh) return false;
      // kRows is added first because the remainder of a negative number is negative in C++: from
      // row 0 going up, (-1 + 4) % 4 = 3.
      next = (next + kRows) % kRows;
    }
    cursor = next;
    return true;
  }

  // Stays within 0 to kRows - 1, as it indexes `refused` without a check.
  int32_t cursor = 0;
  uint8_t refused[kRows] = {0, 1, 0, 0};
};

TEST_F(DominyWindowTest, ARowMenuRefusesItsRefusedRowsAndWrapsOnlyOnAFreshPress) {
  // One input in a running sequence, with the cursor, event and sound expected after it.
  struct Step {
    const char* what;
    uint32_t pressed;
    uint32_t repeat;
    int32_t cursorAfter;
    int32_t code;   // -1: none
    int32_t sound;  // -1: none
  };
  const Step steps[] = {
      {"decide on a usable row", kDefaultButtonMaskA, 0, 0, 1, 3},
      {"down", kPadDown, 0, 1, 14, 1},
      {"decide on a refused row", kDefaultButtonMaskA, 0, 1, 0, 7},
      {"cancel", kDefaultButtonMaskB, 0, 1, 2, 5},
      {"held down repeats", 0, kPadDown, 2, 14, 1},
      {"held down repeats again", 0, kPadDown, 3, 14, 1},
      {"a repeat at the last row does not wrap", 0, kPadDown, 3, -1, -1},
      {"a fresh press wraps", kPadDown, 0, 0, 14, 1},
      {"a fresh up wraps back", kPadUp, 0, 3, 13, 1},
  };
  // One menu serves all the steps, so each starts from the cursor the step before it left;
  // reordering the rows would change the expected results.
  RowMenuWindow menu;
  Listen(&menu);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    sounds_.clear();
    events_.clear();
    Press(0, s.pressed, s.pressed | s.repeat);
    EXPECT_EQ(menu.DispatchPadInput(), s.code >= 0);
    EXPECT_EQ(menu.cursor, s.cursorAfter);
    EXPECT_EQ(events_, s.code >= 0 ? std::vector<int32_t>{s.code} : std::vector<int32_t>{});
    EXPECT_EQ(sounds_, s.sound >= 0 ? std::vector<int32_t>{s.sound} : std::vector<int32_t>{});
  }
}

// A plain window handles nothing: every button passes through silently.
TEST_F(DominyWindowTest, APlainWindowHandlesNoButton) {
  CDominyWindowBase w;
  Listen(&w);
  // All 32 bits are set as both pressed and repeating, so every button the dispatcher looks at is
  // offered to the base class handlers.
  Press(0, 0xFFFFFFFFu, 0xFFFFFFFFu);
  EXPECT_FALSE(w.DispatchPadInput());
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(sounds_.empty());
  EXPECT_EQ(w.currentPad, -1);
}

// ------------------------------------------------- controller and window ---

// A closed window is neither stepped nor drawn through its control, yet it
// still takes the control's input while it is the focus: owners move the
// focus away from the windows they close.
TEST_F(DominyWindowTest, AControlFeedsItsFocusWindowEvenWhileTheWindowIsClosed) {
  CCtrlWindow ctrl;
  TestWindow w;
  Listen(&w);
  w.accepts = "d";
  // Being a child and being the focus are separate: the first brings updates and draws, the second
  // brings input. That is why a closed window can still receive a decide.
  ctrl.AddChild(&w);
  ctrl.SetInputChild(&w);
  // The fields kept for the derived control start cleared.
  EXPECT_EQ(ctrl.ctrlState, 0);
  EXPECT_EQ(ctrl.ctrlFlag, 0);
  EXPECT_EQ(ctrl.acceptListener.function, nullptr);
  EXPECT_EQ(ctrl.cancelListener.object, nullptr);

  // A phase changes the window and then states what the control's calls must reach. The phases
  // build on one another, as the close needs the open before it.
  struct Phase {
    const char* what;
    void (*act)(TestWindow& w);
    bool shown;
    const char* log;  // hooks the control's update and draws reached
  };
  const Phase phases[] = {
      {"never opened", [](TestWindow&) {}, false, ""},
      {"open", [](TestWindow& t) { t.Activate(kTransitionOpenAtOnce); }, true, "UCL"},
      {"closed", [](TestWindow& t) { t.Deactivate(kTransitionCloseAtOnce); }, false, ""},
  };
  for (const Phase& p : phases) {
    SCOPED_TRACE(p.what);
    p.act(w);
    // Clearing after the action drops the letter logged by Activate or Deactivate, leaving only
    // what the control triggers.
    w.log.clear();
    w.calls.clear();
    events_.clear();
    sounds_.clear();
    ctrl.Update();
    ctrl.Draw();
    ctrl.DrawLate();
    EXPECT_EQ(w.log, p.log);
    EXPECT_EQ(w.IsShown(), p.shown);
    Press(0, kDefaultButtonMaskA);
    EXPECT_TRUE(ctrl.Input());
    EXPECT_EQ(w.calls, "rd");
    EXPECT_EQ(events_, std::vector<int32_t>{1});
    EXPECT_EQ(sounds_, std::vector<int32_t>{3});
  }
  // The open phase left entries pointing into `w`, so they are removed before it goes out of
  // scope.
  Reset2DDrawList();
}


TEST(CtrlWindowLayer, NestedControllersGoOneDeeperWindowsKeepTheLayer) {
  CCtrlWindow outer;
  CCtrlWindow inner;
  TestWindow menu;
  TestWindow nestedMenu;
  TestWindow other;
  TestWindow chained;
  outer.AddCtrlChild(&inner);
  outer.AddChild(&menu);
  outer.AddOtherChild(&other);
  inner.AddChild(&nestedMenu);
  // `chained` hangs behind `menu` in the same entry instead of getting an entry of its own, so the
  // layer does not reach it.
  AppendToChain(&menu, &chained);  // only entry heads are visited
  outer.SetLayer(3);
  EXPECT_EQ(menu.depth, 3);
  // The inner controller takes layer 3 + 1, and its window gets that value. `menu` sits directly
  // under the outer one and gets 3 unchanged.
  EXPECT_EQ(nestedMenu.depth, 4);
  // Children added as "other" receive no layer, so the depth keeps its starting 0.
  EXPECT_EQ(other.depth, 0);
  EXPECT_EQ(chained.depth, 0);
  // An entry filed under the wrong kind is left alone.
  CCtrlWindow wrong;
  wrong.AddChild(&inner);
  // A plain window is filed where controllers are expected. SetLayer must check what the entry
  // really is before treating it as a controller.
  wrong.AddCtrlChild(&other);
  wrong.SetLayer(7);
  EXPECT_EQ(other.depth, 0);
  // The deepest depth stays the deepest rather than wrapping round.
  outer.SetLayer(INT32_MAX);
  EXPECT_EQ(menu.depth, INT32_MAX);
  // One deeper than INT32_MAX would overflow, so the nested window stops at the same depth as its
  // parent's windows.
  EXPECT_EQ(nestedMenu.depth, INT32_MAX);
}

}  // namespace
