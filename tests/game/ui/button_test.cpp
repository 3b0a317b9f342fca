// Buttons and their manager: the header operations, the notification's
// sounds and calls, the chain, focus movement with its wrap and skip
// rules, the pad step's decide and cancel handling, the update and draw
// passes, and the looks of the text, cover and panel buttons.

#include "game/ui/button_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/prim.h"
#include "game/ui/ui_services.h"
#include "tests/engine/core/program_heap_arena.h"
#include "tests/game/ui/queued_range.h"
#include "tests/support/scoped_services.h"

namespace {

// A button that counts its passes and answers other input as told.
class TestButton : public CButton {
 public:
  void Update() override { ++updates; }
  void Draw() override { ++draws; }
  bool HandleOtherInput() override {
    ++otherInputs;
    return takesOtherInput;
  }

  int32_t updates = 0;
  int32_t draws = 0;
  int32_t otherInputs = 0;
  bool takesOtherInput = false;
};

constexpr int32_t kButtons = 4;

// Fixture with one manager, four counting buttons, a pad block and a 2D draw list. The manager's
// three handler pairs and the sound service only count or record, so a test reads the outcome of a
// call from notified_, cancels_, decides_ and sounds_.
class ButtonTest : public ProgramHeapArenaTest {
 protected:
  void SetUp() override {
    ProgramHeapArenaTest::SetUp();
    // The list is static, so entries from an earlier test would still be there without this.
    sounds_.clear();
    services_->playSystemSe = [](int32_t id, float volume) {
      EXPECT_FLOAT_EQ(volume, 1.0f);
      sounds_.push_back(id);
    };
    // With an interval of 1, one Update moves the animation counters by one step, which the cover
    // and panel tests rely on for their exact values.
    ASSERT_TRUE(SetFrameRate(1));
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    SetButtonMasks(pads_, kDecideMask, kCancelMask);
    ASSERT_TRUE(Create2DDrawList());
    manager_.Init();
    // The handlers are lambdas without captures, so the fixture reaches them through the pair's
    // object pointer. A pair registered with another object would need its own function.
    manager_.SetHandler(kButtonNotifyPair, this, [](void* self) { ++static_cast<ButtonTest*>(self)->notified_; });
    manager_.SetHandler(kButtonCancelPair, this, [](void* self) { ++static_cast<ButtonTest*>(self)->cancels_; });
    manager_.SetHandler(kButtonDecidePair, this, [](void* self) { ++static_cast<ButtonTest*>(self)->decides_; });
  }
  void TearDown() override {
    manager_.Clear();
    DestroyDrawList();
    DestroyPadStateBlock();
  }

  // Appends all buttons (the first takes the focus) and forgets that
  // first focus's bookkeeping.
  void BuildChain() {
    // ASSERT_TRUE in a helper leaves only the helper. A test goes on with a partly built chain if
    // an append fails here, though it is still reported as failed.
    for (TestButton& b : buttons_) ASSERT_TRUE(manager_.Append(&b));
    Forget();
  }
  // Clears the recorded calls and the changed marks only. Focus, flags, paused and the pass counts
  // stay, so a test that needs those fresh must set them itself.
  void Forget() {
    sounds_.clear();
    notified_ = cancels_ = decides_ = 0;
    for (TestButton& b : buttons_) b.changed = 0;
  }
  // Gives -1 for null as well as for a button outside the fixture, so FocusedIndex() is -1 when
  // nothing has the focus.
  int32_t IndexOf(const CButton* b) const {
    for (int32_t i = 0; i < kButtons; ++i) {
      if (b == &buttons_[i]) return i;
    }
    return -1;
  }
  int32_t FocusedIndex() const { return IndexOf(manager_.focused); }
  // Whether bit 4 is set on exactly the manager's focus.
  bool FocusBitsAgree() const {
    for (const TestButton& b : buttons_) {
      if (b.HasFocus() != (&b == manager_.focused)) return false;
    }
    return true;
  }
  // Writes pad 0 only. The values stay until the next call, so a second dispatch without a new
  // Pad() sees the same press again.
  void Pad(uint32_t pressed, uint32_t repeat) {
    pads_->pads[0].pressed = pressed;
    pads_->pads[0].repeat = repeat;
  }

  // Neither mask shares a bit with the directions 0x10 and 0x40, so a test can combine a decide or
  // cancel with a move in one press.
  static constexpr uint32_t kDecideMask = 0x8000;
  static constexpr uint32_t kCancelMask = 0x4000;
  // Static because the sound hook captures nothing and so cannot reach a member of the fixture
  // object.
  static inline std::vector<int32_t> sounds_;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  PadStateBlock* pads_ = nullptr;
  CButtonManager manager_;
  TestButton buttons_[kButtons];
  int32_t notified_ = 0;
  int32_t cancels_ = 0;
  int32_t decides_ = 0;
};

// ----------------------------------------------------------------- header ---

TEST_F(ButtonTest, HeaderOperationsGiveTheirStates) {
  TestButton b;
  EXPECT_EQ(b.flags, 0x10000302u);
  EXPECT_EQ(b.id, -1);
  // Enabled and disabled are two separate bits, 0x2 and 0x1, and exactly one must be set.
  // Disabling turns 0x302 into 0x301 and leaves the higher bits alone.
  b.SetEnabled(false);
  EXPECT_EQ(b.flags, 0x10000301u);
  EXPECT_FALSE(b.IsEnabled());
  b.SetEnabled(true);
  EXPECT_EQ(b.flags, 0x10000302u);
  b.flags |= 0x3;  // both bits: SetEnabled still leaves one
  b.SetEnabled(false);
  EXPECT_EQ(b.flags & 0x3u, 0x1u);

  // Every field is made dirty first, so the zeros and nulls checked after Setup can only come from
  // Setup itself.
  WindowHandler pair;
  CButtonManager other;
  b.link = &pair;
  b.owner = &other;
  b.x = 3.0f;
  b.y = 4.0f;
  b.state[0] = b.state[1] = 1.0f;
  b.changed = b.paused = b.updated = 1;
  b.Setup(9);
  EXPECT_EQ(b.id, 9);
  EXPECT_EQ(b.link, nullptr);
  EXPECT_EQ(b.owner, nullptr);
  EXPECT_EQ(b.x, 0.0f);
  EXPECT_EQ(b.y, 0.0f);
  EXPECT_EQ(b.state[0], 0.0f);
  EXPECT_EQ(b.state[1], 0.0f);
  EXPECT_EQ(b.changed + b.paused + b.updated, 0);

  TestButton next;
  b.next = &next;
  b.owner = &other;
  b.link = &pair;
  // 0x31 is disabled, focused and with an arrival pending. ResetHeader must replace the whole
  // word, not just clear single bits, to get back to the default.
  b.flags = 0x31;
  b.ResetHeader();
  EXPECT_EQ(b.flags, 0x10000302u);
  EXPECT_EQ(b.id, -1);
  EXPECT_EQ(b.link, nullptr);
  EXPECT_EQ(b.next, nullptr);
  EXPECT_EQ(b.owner, nullptr);
}

TEST_F(ButtonTest, NotifyPlaysThePendingSoundAndCallsTheNotificationOnEnabledDecides) {
  struct Case {
    const char* what;
    uint32_t flags;
    bool keep;
    int32_t sound;  // -1 none
    int32_t notified;
    uint32_t flagsAfter;
  };
  // Bit 3 is what triggers a decide: 0xC plays and notifies, while 0x4 alone does nothing. Bit 2
  // survives only with keep. On a disabled button bit 9 picks the sound, so 0x301 gives 7 and
  // 0x101 gives 3, and neither notifies. When a decide and an arrival are both pending, one call
  // handles the decide and leaves 0x20 for a later one.
  const Case cases[] = {
      {"decide", 0x302 | 0xC, false, 3, 1, 0x302},
      {"decide kept", 0x302 | 0xC, true, 3, 1, 0x302 | 0x4},
      {"disabled with refusal sound", 0x301 | 0xC, false, 7, 0, 0x301},
      {"disabled without refusal sound", 0x101 | 0xC, false, 3, 0, 0x101},
      {"focus arrived", 0x302 | 0x10 | 0x20, false, 1, 0, 0x302 | 0x10},
      {"move inside", 0x302 | 0x2000000, false, 1, 0, 0x302},
      {"decide beats focus", 0x302 | 0xC | 0x20, false, 3, 1, 0x302 | 0x20},
      {"nothing pending", 0x302 | 0x4, false, -1, 0, 0x302 | 0x4},
  };
  // Linking gives the button its pointer to the notification pair. Without it Notify would have
  // nothing to call, as the detached button in the next test shows.
  ASSERT_TRUE(manager_.Link(&buttons_[0]));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Forget();
    buttons_[0].flags = c.flags;
    buttons_[0].Notify(c.keep);
    EXPECT_EQ(buttons_[0].flags, c.flagsAfter);
    EXPECT_EQ(notified_, c.notified);
    // Comparing the whole list also proves that one Notify plays at most one sound, even with two
    // kinds pending.
    EXPECT_EQ(sounds_, c.sound < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.sound});
  }
}

TEST_F(ButtonTest, NotifyOnADetachedButtonOrAPairWithoutFunctionCallsNothing) {
  TestButton detached;
  detached.flags |= 0xC;
  // A detached button loses its pending decide without a sound or a call, so the decide cannot
  // fire later once the button is linked.
  detached.Notify(false);
  EXPECT_EQ(notified_, 0);
  EXPECT_TRUE(sounds_.empty());
  EXPECT_EQ(detached.flags & 0xCu, 0u);

  ASSERT_TRUE(manager_.Link(&buttons_[0]));
  // The pair still exists here but has no function. Unlike the detached case the decide sound
  // plays, and only the call is left out.
  manager_.SetHandler(kButtonNotifyPair, this, nullptr);
  buttons_[0].flags |= 0xC;
  buttons_[0].Notify(false);
  EXPECT_EQ(sounds_, std::vector<int32_t>{3});
}

// ------------------------------------------------------------------ chain ---

TEST_F(ButtonTest, TheFirstAppendedButtonTakesTheFocusSilently) {
  ASSERT_TRUE(manager_.Append(&buttons_[0]));
  EXPECT_EQ(manager_.focused, &buttons_[0]);
  // Bit 4 is the focus and bit 5 the pending arrival sound. A result of 0x10 means that the
  // arrival was dropped, so no later Notify can play it.
  EXPECT_EQ(buttons_[0].flags & 0x30u, 0x10u);
  EXPECT_EQ(buttons_[0].changed, 1);
  EXPECT_TRUE(sounds_.empty());
  EXPECT_EQ(buttons_[0].link, &manager_.handlers[kButtonNotifyPair]);
  EXPECT_EQ(buttons_[0].owner, &manager_);

  ASSERT_TRUE(manager_.Append(&buttons_[1]));
  EXPECT_EQ(manager_.focused, &buttons_[0]);
  EXPECT_FALSE(buttons_[1].HasFocus());
  EXPECT_EQ(buttons_[1].changed, 0);
  EXPECT_EQ(manager_.CountButtons(), 2);
  EXPECT_EQ(buttons_[0].next, &buttons_[1]);

  CButtonManager locked;
  locked.Init();
  // The lock blocks the automatic first focus but not the linking, so a manager filled while
  // locked has buttons and no focus.
  locked.SetLocked(true);
  TestButton b;
  ASSERT_TRUE(locked.Append(&b));
  EXPECT_EQ(locked.focused, nullptr);
  EXPECT_FALSE(b.HasFocus());
  locked.Clear();
}

TEST_F(ButtonTest, LinkRefusesAButtonThatIsAlreadyInAChain) {
  BuildChain();
  // Again, as the tail (next is null) and as a middle button.
  ASSERT_FALSE(manager_.Append(&buttons_[3]));
  ASSERT_EQ(buttons_[3].next, nullptr);  // else the chain would loop
  EXPECT_FALSE(manager_.Append(&buttons_[1]));
  CButtonManager other;
  other.Init();
  EXPECT_FALSE(other.Link(&buttons_[2]));
  EXPECT_FALSE(other.Link(nullptr));
  EXPECT_EQ(manager_.CountButtons(), kButtons);
  EXPECT_EQ(other.CountButtons(), 0);
  EXPECT_EQ(buttons_[3].next, nullptr);

  // The tail of this chain has no `next`, so only its owner tells that it
  // is taken; in a second chain the next append there would run this
  // chain on into the other's buttons.
  EXPECT_FALSE(other.Link(&buttons_[3]));
  // A refused link must leave both sides untouched: the second manager stays empty, and the button
  // keeps its owner and its pair.
  EXPECT_EQ(other.head, nullptr);
  EXPECT_EQ(buttons_[3].owner, &manager_);
  EXPECT_EQ(buttons_[3].link, &manager_.handlers[kButtonNotifyPair]);
}

TEST_F(ButtonTest, ClearDetachesEveryButtonAndDropsTheFocus) {
  BuildChain();
  // Gives one button an id other than the default, so the -1 expected below shows that Clear
  // resets ids.
  buttons_[2].id = 5;
  manager_.Clear();
  EXPECT_EQ(manager_.head, nullptr);
  EXPECT_EQ(manager_.focused, nullptr);
  EXPECT_EQ(manager_.CountButtons(), 0);
  for (const TestButton& b : buttons_) {
    EXPECT_EQ(b.flags, 0x10000302u);
    EXPECT_EQ(b.id, -1);
    EXPECT_EQ(b.link, nullptr);
    EXPECT_EQ(b.next, nullptr);
    EXPECT_EQ(b.owner, nullptr);
  }
  // A cleared manager builds again, and its new head takes the focus.
  ASSERT_TRUE(manager_.Append(&buttons_[2]));
  EXPECT_EQ(manager_.focused, &buttons_[2]);
}

TEST_F(ButtonTest, SetHandlerTakesOnlyThreePairs) {
  EXPECT_FALSE(manager_.SetHandler(-1, this, nullptr));
  EXPECT_FALSE(manager_.SetHandler(3, this, nullptr));
  // A pair may be emptied with two nulls. The next two checks show that only the pair with that
  // index changes.
  EXPECT_TRUE(manager_.SetHandler(1, nullptr, nullptr));
  EXPECT_EQ(manager_.handlers[1].object, nullptr);
  EXPECT_NE(manager_.handlers[2].object, nullptr);
}

// ------------------------------------------------------------------ focus ---

TEST_F(ButtonTest, FindNextFocusSkipsBit6AndWrapsOnlyOnAFreshPress) {
  BuildChain();
  buttons_[2].flags |= kButtonSkipped;
  constexpr uint32_t kUp = 0x10, kDown = 0x40;
  struct Case {
    int32_t current;
    uint32_t mask;
    uint32_t fresh;
    uint32_t repeat;
    bool forward;
    int32_t result;  // -1 null
  };
  // A step needs the direction's bit in fresh or repeat, but going round an end needs it in fresh.
  // Held down on button 3 therefore returns button 3 itself, while a press that lacks the mask's
  // bit returns null. Callers can tell "stay here" from "not my direction" by that difference.
  const Case cases[] = {
      {0, kDown, kDown, kDown, true, 1},  {1, kDown, kDown, kDown, true, 3},  // 2 skipped
      {3, kDown, kDown, kDown, true, 0},                                       // wraps
      {3, kDown, 0, kDown, true, 3},                                           // held: stays
      {0, kUp, kUp, kUp, false, 3},                                            // wraps
      {0, kUp, 0, kUp, false, 0},                                              // held: stays
      {3, kUp, kUp, kUp, false, 1},       {1, kUp, 0, kUp, false, 0},
      {1, kDown, kUp, kUp, true, -1},                                          // not its direction
      {1, kDown, 0, 0, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.current << " mask " << c.mask << " fresh " << c.fresh);
    EXPECT_EQ(IndexOf(manager_.FindNextFocus(c.mask, &buttons_[c.current], c.fresh, c.repeat, c.forward)),
              c.result);
  }
  EXPECT_EQ(manager_.FindNextFocus(kDown, nullptr, kDown, kDown, true), nullptr);
}

TEST_F(ButtonTest, FindNextFocusWrapsOverSkippedEndsAndStaysOnALoneButton) {
  BuildChain();
  buttons_[0].flags |= kButtonSkipped;
  buttons_[3].flags |= kButtonSkipped;
  // Down from 2 passes the skipped 3, wraps, passes the skipped 0 and lands on 1. Up from 1 does
  // the same the other way and lands on 2.
  EXPECT_EQ(IndexOf(manager_.FindNextFocus(0x40, &buttons_[2], 0x40, 0x40, true)), 1);
  EXPECT_EQ(IndexOf(manager_.FindNextFocus(0x10, &buttons_[1], 0x10, 0x10, false)), 2);
  buttons_[2].flags |= kButtonSkipped;
  // With 1 as the sole button that can take the focus, the search goes once round and returns its
  // own start, so it must end there and not loop.
  EXPECT_EQ(IndexOf(manager_.FindNextFocus(0x40, &buttons_[1], 0x40, 0x40, true)), 1);
  EXPECT_EQ(IndexOf(manager_.FindNextFocus(0x10, &buttons_[1], 0x10, 0x10, false)), 1);
}

TEST_F(ButtonTest, MoveFocusRefusesUnfitTargetsAndDoesNothingWhileLocked) {
  BuildChain();
  buttons_[2].flags |= kButtonSkipped;
  EXPECT_FALSE(manager_.MoveFocus(nullptr));
  EXPECT_FALSE(manager_.MoveFocus(&buttons_[2]));
  EXPECT_FALSE(manager_.MoveFocus(&buttons_[0]));  // has it
  EXPECT_EQ(FocusedIndex(), 0);
  EXPECT_TRUE(sounds_.empty());

  manager_.SetLocked(true);
  EXPECT_EQ(buttons_[0].paused, 1);
  // True while locked says that the target was fit, not that the focus moved: it is still on
  // button 0. Code that needs to know must read focused.
  EXPECT_TRUE(manager_.MoveFocus(&buttons_[1]));
  EXPECT_EQ(FocusedIndex(), 0);
  EXPECT_TRUE(FocusBitsAgree());
  EXPECT_TRUE(sounds_.empty());
  manager_.SetLocked(false);
  EXPECT_EQ(buttons_[0].paused, 0);

  EXPECT_TRUE(manager_.MoveFocus(&buttons_[3]));
  EXPECT_EQ(FocusedIndex(), 3);
  EXPECT_TRUE(FocusBitsAgree());
  EXPECT_EQ(buttons_[3].flags & 0x30u, 0x10u);  // arrival sound played and cleared
  EXPECT_EQ(buttons_[0].flags & 0x30u, 0u);
  EXPECT_EQ(sounds_, std::vector<int32_t>{1});
  // Both the button that lost the focus and the one that gained it are marked changed, and the
  // cover button restarts its counter from that mark. Buttons passed over stay unmarked.
  EXPECT_EQ(buttons_[0].changed + buttons_[3].changed, 2);
  EXPECT_EQ(buttons_[1].changed, 0);
}

TEST_F(ButtonTest, SetFocusPlaysTheCursorSoundUnlessSilentAndNotWhileLocked) {
  BuildChain();
  manager_.SetFocus(&buttons_[2], false);
  EXPECT_EQ(FocusedIndex(), 2);
  EXPECT_EQ(sounds_, std::vector<int32_t>{1});
  EXPECT_EQ(buttons_[0].changed + buttons_[2].changed, 2);
  manager_.SetFocus(&buttons_[1], true);
  EXPECT_EQ(FocusedIndex(), 1);
  // Still the one sound from the first call, so the silent move added none.
  EXPECT_EQ(sounds_, std::vector<int32_t>{1});
  EXPECT_TRUE(FocusBitsAgree());

  manager_.SetLocked(true);
  manager_.SetFocus(&buttons_[3], false);
  EXPECT_EQ(FocusedIndex(), 1);
  manager_.SetLocked(false);

  // Null is a valid target here, unlike in MoveFocus. It takes the focus bit from the old button
  // and leaves the manager without a focus.
  manager_.SetFocus(nullptr, false);
  EXPECT_EQ(manager_.focused, nullptr);
  EXPECT_TRUE(FocusBitsAgree());
}

TEST_F(ButtonTest, SetButtonFocusMovesTheBitsWithoutChanged) {
  BuildChain();
  // This works on the flag bits of the two buttons alone. Here the manager's own focused pointer
  // is not what is being moved, so the test checks flags and sounds and not FocusedIndex().
  SetButtonFocus(&buttons_[0], &buttons_[1], false, false);
  EXPECT_EQ(buttons_[0].flags & 0x30u, 0u);
  EXPECT_EQ(buttons_[1].flags & 0x30u, 0x10u);
  EXPECT_EQ(sounds_, std::vector<int32_t>{1});
  EXPECT_EQ(buttons_[0].changed + buttons_[1].changed, 0);
  SetButtonFocus(&buttons_[1], &buttons_[2], true, false);
  EXPECT_EQ(sounds_, std::vector<int32_t>{1});
  EXPECT_EQ(buttons_[2].flags & 0x30u, 0x10u);
  // Either end may be missing, as when a chain gets its first focus or loses its last, so two
  // nulls must pass without a crash.
  SetButtonFocus(nullptr, nullptr, false, false);
}

// -------------------------------------------------------------- pad input ---

TEST_F(ButtonTest, ThePadStepMovesDecidesCancelsOrPassesTheInputOn) {
  struct Case {
    const char* what;
    uint32_t pressed;
    uint32_t repeat;
    bool disabled;
    bool takesOther;
    bool result;
    int32_t focus;
    int32_t notified, decides, cancels, otherInputs;
    std::vector<int32_t> sounds;
  };
  // Each row starts with the focus on button 1, so down gives 2 and up gives 0. The order of
  // checks is up, down, decide, cancel, then the button's own handler, and the first match ends
  // the step. A decide on a disabled button still returns true with the refusal sound, so the
  // press is used up. Cancel reads pressed and not repeat, so holding it reaches the other-input
  // handler instead.
  const Case cases[] = {
      {"down pressed", 0x40, 0x40, false, false, true, 2, 0, 0, 0, 0, {1}},
      {"up pressed", 0x10, 0x10, false, false, true, 0, 0, 0, 0, 0, {1}},
      {"up beats down", 0x50, 0x50, false, false, true, 0, 0, 0, 0, 0, {1}},
      {"move beats decide", kDecideMask | 0x40, 0x40, false, false, true, 2, 0, 0, 0, 0, {1}},
      {"decide", kDecideMask, kDecideMask, false, false, true, 1, 1, 1, 0, 0, {3}},
      {"decide beats cancel", kDecideMask | kCancelMask, 0, false, false, true, 1, 1, 1, 0, 0, {3}},
      {"decide on a disabled button", kDecideMask, 0, true, false, true, 1, 0, 0, 0, 0, {7}},
      {"cancel", kCancelMask, 0, false, false, true, 1, 0, 0, 1, 0, {5}},
      {"other input taken", 0x1, 0x1, false, true, true, 1, 0, 0, 0, 1, {}},
      {"other input refused", 0x1, 0x1, false, false, false, 1, 0, 0, 0, 1, {}},
      {"cancel held only", 0, kCancelMask, false, false, false, 1, 0, 0, 0, 1, {}},
  };
  BuildChain();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The result is ignored because button 1 often has the focus already, and then MoveFocus
    // returns false.
    manager_.MoveFocus(&buttons_[1]);
    // Must follow MoveFocus, or the arrival sound of that move would be counted in the row.
    Forget();
    buttons_[1].SetEnabled(!c.disabled);
    buttons_[1].takesOtherInput = c.takesOther;
    buttons_[1].otherInputs = 0;
    Pad(c.pressed, c.repeat);
    EXPECT_EQ(DispatchWindowInput(&manager_), c.result);
    EXPECT_EQ(manager_.inputState, 2);
    EXPECT_EQ(FocusedIndex(), c.focus);
    EXPECT_TRUE(FocusBitsAgree());
    EXPECT_EQ(notified_, c.notified);
    EXPECT_EQ(decides_, c.decides);
    EXPECT_EQ(cancels_, c.cancels);
    EXPECT_EQ(buttons_[1].otherInputs, c.otherInputs);
    EXPECT_EQ(sounds_, c.sounds);
    EXPECT_EQ(buttons_[1].flags & 0xCu, 0u);
  }
}

TEST_F(ButtonTest, ThePadStepDoesNothingWhileLockedOrWithoutFocus) {
  BuildChain();
  Pad(kDecideMask | 0x40, 0x40);
  manager_.SetLocked(true);
  // A marker value that the step does not write itself. Finding 7 afterwards shows that a locked
  // manager returns before it touches inputState, whereas the case without focus below gets as far
  // as setting 2.
  manager_.inputState = 7;
  EXPECT_FALSE(DispatchWindowInput(&manager_));
  EXPECT_EQ(manager_.inputState, 7);
  EXPECT_EQ(FocusedIndex(), 0);
  manager_.SetLocked(false);
  manager_.SetFocus(nullptr, true);
  EXPECT_FALSE(DispatchWindowInput(&manager_));
  EXPECT_EQ(manager_.inputState, 2);
  EXPECT_EQ(decides_ + notified_, 0);
  EXPECT_TRUE(sounds_.empty());
}

TEST_F(ButtonTest, ADecidePendingWhenTheFocusArrivesKeepsBit2OnlyWhenTheManagerKeepsDecides) {
  BuildChain();
  for (const uint8_t keep : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(static_cast<int>(keep));
    manager_.keepDecided = keep;
    // Takes the focus off button 1 again for the second round, since a move to a button that has
    // it would be refused and would not run its notification.
    manager_.MoveFocus(&buttons_[0]);
    Forget();
    // A decide is left pending on a button without focus. The move below then handles it on
    // arrival, passing on the manager's keepDecided as the keep choice.
    buttons_[1].flags |= 0xC;
    EXPECT_TRUE(manager_.MoveFocus(&buttons_[1]));
    EXPECT_EQ(buttons_[1].flags & 0xCu, keep != 0 ? 0x4u : 0u);
    EXPECT_EQ(notified_, 1);
    EXPECT_EQ(sounds_, std::vector<int32_t>{3});  // the decide's; the arrival waits
    buttons_[1].flags &= ~0x4u;
  }
  // The pad's own decide never keeps it.
  Pad(kDecideMask, 0);
  // keepDecided is still 1 from the last round, so the cleared bit 2 shows that the pad path
  // ignores that setting.
  EXPECT_TRUE(DispatchWindowInput(&manager_));
  EXPECT_EQ(buttons_[1].flags & 0xCu, 0u);
}

TEST_F(ButtonTest, ACancelNeedsItsPairsObject) {
  BuildChain();
  manager_.SetHandler(kButtonCancelPair, nullptr,
                      [](void*) { ADD_FAILURE() << "a cancel pair without object must not run"; });
  Pad(kCancelMask, 0);
  // Without an object the cancel is not handled, so the press goes on to the button's own handler.
  // That one refuses it, which makes the whole result false.
  EXPECT_FALSE(DispatchWindowInput(&manager_));
  EXPECT_EQ(buttons_[0].otherInputs, 1);
  EXPECT_TRUE(sounds_.empty());
  EXPECT_FALSE(HandleButtonDecide(nullptr, &manager_, kDecideMask));
  // The cast gives the null a type, so that the call resolves to the version for button managers.
  EXPECT_FALSE(DispatchWindowInput(static_cast<CButtonManagerBase*>(nullptr)));
}

// ------------------------------------------------------- update and draw ---

TEST_F(ButtonTest, TheManagerUpdatesAndDrawsOnlyActiveButtonsAndDrawsOnlyUpdatedOnes) {
  BuildChain();
  buttons_[1].flags &= ~kPadEventActive;
  // Adds nothing to the draw counts: button 0 ends with one draw in total, and that one comes from
  // the call after Update.
  manager_.Draw();  // nothing updated yet
  manager_.Update();
  EXPECT_EQ(manager_.frameCounter, 1u);
  buttons_[2].updated = 0;  // as if it had been added after the update
  manager_.Draw();
  const int32_t updates[kButtons] = {1, 0, 1, 1};
  const int32_t draws[kButtons] = {1, 0, 0, 1};
  for (int32_t i = 0; i < kButtons; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(buttons_[i].updates, updates[i]);
    EXPECT_EQ(buttons_[i].draws, draws[i]);
    // Draw consumes the updated mark, so a button is drawn once per update and needs another
    // Update before it shows again.
    EXPECT_EQ(buttons_[i].updated, 0);
  }
  manager_.Draw();  // marks were cleared: no second draw
  EXPECT_EQ(buttons_[0].draws, 1);
}

// ------------------------------------------------------------------ looks ---

TEST_F(ButtonTest, TheTextButtonsColourTellsFocusAndState) {
  struct Case {
    bool focused, disabled, dark;
    uint8_t r, g, b;
  };
  // Focus is decided first, then disabled, then dark. The second row is dark yet has the focused
  // colour, and the third is dark yet has the disabled grey, so dark matters only for an enabled
  // button without focus.
  const Case cases[] = {
      {true, true, false, 54, 44, 0},     {true, false, true, 144, 116, 0}, {false, true, true, 64, 64, 64},
      {false, false, true, 15, 15, 15},   {false, false, false, 235, 235, 235},
  };
  CTxtButton b;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.focused << c.disabled << c.dark);
    b.flags = kPadEventDefaultFlags | (c.focused ? kButtonFocused : 0u);
    // Comes after the flags are assigned, because that assignment overwrites the enabled and
    // disabled bits.
    b.SetEnabled(!c.disabled);
    b.dark = c.dark ? 1 : 0;
    b.Update();
    const PrimColor want = ToLinearColor(c.r, c.g, c.b, 255);
    for (const CPrimSprt& g : b.glyphs) {
      EXPECT_EQ(std::memcmp(&g.colour, &want, sizeof want), 0);
    }
  }
}

TEST_F(ButtonTest, TheTextButtonMovesItsGlyphsTogetherAndQueuesThemAsOneRange) {
  CTxtButton b;
  for (int32_t i = 0; i < kButtonGlyphs; ++i) {
    b.glyphs[i].x0 = 10.0f + 24.0f * i;
    b.glyphs[i].x1 = b.glyphs[i].x0 + 24.0f;
    b.glyphs[i].y0 = 20.0f + i;
    b.glyphs[i].y1 = 44.0f + i;
  }
  // The position is where the first glyph's top left corner goes, and all glyphs shift by the same
  // amount. Here that is 90 across and 180 down, so glyph 1 goes from (34, 21) to (124, 201) and
  // keeps its offset from glyph 0.
  b.SetPosition({100.0f, 200.0f});
  for (int32_t i = 0; i < kButtonGlyphs; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(b.glyphs[i].x0, 100.0f + 24.0f * i);
    EXPECT_FLOAT_EQ(b.glyphs[i].x1, 124.0f + 24.0f * i);
    EXPECT_FLOAT_EQ(b.glyphs[i].y0, 200.0f + i);
    EXPECT_FLOAT_EQ(b.glyphs[i].y1, 224.0f + i);
  }
  b.Draw();
  EXPECT_EQ(Get2DDrawListCount(), 1);
  EXPECT_TRUE(IsRangeQueued(&b.glyphs[0], &b.glyphs[kButtonGlyphs]));
}

TEST_F(ButtonTest, TheCoverCounterRestartsOnEveryFocusChangeAndStopsAt12) {
  CButtonManager manager;
  manager.Init();
  CCoverButton a, b;
  a.Setup(300, 4);
  b.Setup(300, 5);
  EXPECT_EQ(a.id, 4);
  EXPECT_EQ(a.width, 300.0f);
  // 12 is the resting value at the end of the animation, so a new button starts at rest and does
  // not play it.
  EXPECT_EQ(a.counter, 12);
  EXPECT_EQ(a.refresh, 1);
  ASSERT_TRUE(manager.Append(&a));
  ASSERT_TRUE(manager.Append(&b));

  // The first update takes the focus as it is: no restart.
  manager.Update();
  EXPECT_EQ(a.counter, 12);
  EXPECT_EQ(a.refresh, 0);
  EXPECT_EQ(a.state[0], 0.0f);
  EXPECT_EQ(b.state[0], 5.0f);
  EXPECT_FALSE(a.frames[1].IsHidden());
  EXPECT_TRUE(b.frames[1].IsHidden());

  manager.MoveFocus(&b);
  manager.Update();
  // The update that sees the changed mark sets the counter to 0 and does not advance it as well.
  // The button that lost the focus restarts too.
  EXPECT_EQ(a.counter, 0);
  EXPECT_EQ(b.counter, 0);
  EXPECT_EQ(a.state[0], 5.0f);
  EXPECT_TRUE(a.frames[1].IsHidden());
  EXPECT_FALSE(b.frames[1].IsHidden());
  for (int32_t i = 0; i < 20; ++i) manager.Update();
  EXPECT_EQ(b.counter, 12);

  manager.SetLocked(true);
  EXPECT_EQ(b.paused, 1);
  manager.SetLocked(false);
  // Set by hand because unlocking has just cleared it, and MoveFocus would do nothing under a real
  // lock.
  b.paused = 1;
  manager.MoveFocus(&a);
  manager.Update();
  manager.Update();
  EXPECT_EQ(b.counter, 0);  // restarted, then frozen
  EXPECT_EQ(a.counter, 1);

  manager.Draw();
  EXPECT_TRUE(IsRangeQueued(&a.frames[0], &a.frames[3]));
  EXPECT_TRUE(IsRangeQueued(&b.frames[0], &b.frames[3]));
  // The two buttons are locals declared after the manager, so they are destroyed before it.
  // Clearing here unlinks them while they still exist.
  manager.Clear();
}

TEST_F(ButtonTest, ThePanelPhaseWrapsAt60AndHoldsWhilePaused) {
  CPanelButton b;
  b.Setup(7);
  b.width = 200.0f;
  // Two steps before the wrap: 58 goes to 59, and 60 becomes 0, so the phase stays within 0 to 59.
  b.phase = 58;
  b.Update();
  EXPECT_EQ(b.phase, 59);
  b.Update();
  EXPECT_EQ(b.phase, 0);
  EXPECT_TRUE(b.frames[1].IsHidden());
  b.paused = 1;
  b.flags |= kButtonFocused;
  // Pausing freezes the phase only. The second frame still follows the focus, so a paused panel
  // shows a focus change at once.
  b.Update();
  EXPECT_EQ(b.phase, 0);
  EXPECT_FALSE(b.frames[1].IsHidden());
  b.Draw();
  EXPECT_TRUE(IsRangeQueued(&b.frames[0], &b.frames[3]));
}

// The frame interval comes from the frame timer, which takes any positive
// tick count; the counters must not overflow on the largest.
TEST_F(ButtonTest, TheCountersHoldTheirRangesUnderTheLargestFrameInterval) {
  ASSERT_TRUE(SetFrameRate(INT32_MAX));
  CCoverButton cover;
  cover.Setup(300, 0);
  cover.Update();
  EXPECT_EQ(cover.counter, 12);
  // A plain 5 + INT32_MAX would overflow a 32-bit int, so the step has to be limited before or
  // while it is added for the counter to end at 12.
  cover.counter = 5;
  cover.Update();
  EXPECT_EQ(cover.counter, 12);

  CPanelButton panel;
  panel.Setup(0);
  for (const int32_t start : {0, 1, 59}) {
    panel.phase = start;
    panel.Update();
    // The expected value is worked out in 64 bits. INT32_MAX leaves 7 when divided by 60, so the
    // starts 0, 1 and 59 give 7, 8 and 6.
    EXPECT_EQ(panel.phase, static_cast<int32_t>((static_cast<int64_t>(start) + INT32_MAX) % 60)) << start;
  }
  // TearDown does not restore the frame rate, so the test puts the interval back to 1 itself.
  ASSERT_TRUE(SetFrameRate(1));
}

TEST_F(ButtonTest, TheCoverCaptionQueuesTheFrameAndOnlyTheGlyphsItUses) {
  CCoverTxtBtn b;
  b.Setup(300, 0);
  b.text = "OK";
  // No Update has run, so Draw itself must turn the text into glyphs. The frame and the used
  // glyphs are two separate ranges, which gives two list entries.
  b.Draw();
  EXPECT_EQ(b.glyphCount, 2);
  EXPECT_EQ(Get2DDrawListCount(), 2);
  EXPECT_TRUE(IsRangeQueued(&b.frames[0], &b.frames[3]));
  EXPECT_TRUE(IsRangeQueued(&b.glyphs[0], &b.glyphs[2]));

  // Empties the list so that the count below covers only the second draw. With null text no glyph
  // range is queued, not even an empty one, and the frame is the single entry.
  Reset2DDrawList();
  b.text = nullptr;
  b.Draw();
  EXPECT_EQ(b.glyphCount, 0);
  EXPECT_EQ(Get2DDrawListCount(), 1);
}

}  // namespace
