// The window open record: opening, closing and stepping, and the hand-over
// of the running screen's message owner to a window of kind 1.

#include "game/ui/window_open_record.h"

#include <gtest/gtest.h>

#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

WindowOpenRecord Record(int32_t state, int32_t counter, int32_t kind) {
  WindowOpenRecord record;
  record.state = state;
  record.counter = counter;
  record.blink = 77;
  record.delay = 33;
  record.kind = kind;
  return record;
}

// Shown or opening windows ignore an open; a closing one keeps its
// counters unless the open is instant; a kind outside 0..4 keeps the old.
TEST(WindowOpenRecord, OpensFromHiddenOrClosingOnly) {
  struct Case {
    const char* name;
    int32_t state;
    int32_t kind;
    bool instant;
    int32_t stateAfter;
    bool restarted;  // counter, phase and delay back to 0
    int32_t kindAfter;
  };
  const Case cases[] = {
      {"hidden", kUiHidden, 3, false, kUiOpening, true, 3},
      {"hidden, instant", kUiHidden, 4, true, kUiShown, true, 4},
      {"closing", kUiClosing, 2, false, kUiOpening, false, 2},
      {"closing, instant", kUiClosing, 0, true, kUiShown, true, 0},
      {"opening", kUiOpening, 3, true, kUiOpening, false, 2},
      {"shown", kUiShown, 3, false, kUiShown, false, 2},
      {"kind out of range", kUiHidden, 5, false, kUiOpening, true, 2},
      {"negative kind", kUiHidden, -1, false, kUiOpening, true, 2},
  };
  for (const Case& c : cases) {
    WindowOpenRecord record = Record(c.state, 5, 2);
    OpenWindowRecord(&record, c.kind, c.instant);
    EXPECT_EQ(record.state, c.stateAfter) << c.name;
    EXPECT_EQ(record.counter, c.restarted ? 0 : 5) << c.name;
    EXPECT_EQ(record.blink, c.restarted ? 0 : 77) << c.name;
    EXPECT_EQ(record.delay, c.restarted ? 0 : 33) << c.name;
    EXPECT_EQ(record.kind, c.kindAfter) << c.name;
  }
}

// Hidden or closing windows ignore a close; an opening one keeps its
// counter unless the close is instant; the phase is kept.
TEST(WindowOpenRecord, ClosesFromShownOrOpeningOnly) {
  struct Case {
    const char* name;
    int32_t state;
    bool instant;
    int32_t stateAfter;
    bool restarted;  // counter and delay back to 0
  };
  const Case cases[] = {
      {"shown", kUiShown, false, kUiClosing, true},     {"shown, instant", kUiShown, true, kUiHidden, true},
      {"opening", kUiOpening, false, kUiClosing, false}, {"opening, instant", kUiOpening, true, kUiHidden, true},
      {"closing", kUiClosing, true, kUiClosing, false},  {"hidden", kUiHidden, false, kUiHidden, false},
  };
  for (const Case& c : cases) {
    WindowOpenRecord record = Record(c.state, 5, 2);
    CloseWindowRecord(&record, c.instant);
    EXPECT_EQ(record.state, c.stateAfter) << c.name;
    EXPECT_EQ(record.counter, c.restarted ? 0 : 5) << c.name;
    EXPECT_EQ(record.delay, c.restarted ? 0 : 33) << c.name;
    EXPECT_EQ(record.blink, 77) << c.name;
    EXPECT_EQ(record.kind, 2) << c.name;
  }
}

// Opening takes 12 ticks, closing 8 (and forgets the kind); shown advances
// the phase modulo 120, also by steps of two ticks.
TEST(WindowOpenRecord, StepsOpenCloseAndThePhase) {
  struct Case {
    const char* name;
    int32_t state;
    int32_t counter;
    int32_t blink;
    int32_t ticks;
    int32_t stateAfter;
    int32_t counterAfter;
    int32_t blinkAfter;
    int32_t kindAfter;
  };
  const Case cases[] = {
      {"opening", kUiOpening, 10, 0, 1, kUiOpening, 11, 0, 1},
      {"opened", kUiOpening, 11, 0, 1, kUiShown, 12, 0, 1},
      {"opened by two", kUiOpening, 11, 0, 2, kUiShown, 13, 0, 1},
      {"closing", kUiClosing, 6, 0, 1, kUiClosing, 7, 0, 1},
      {"closed", kUiClosing, 7, 0, 1, kUiHidden, 8, 0, 0},
      {"closed by two", kUiClosing, 6, 0, 2, kUiHidden, 8, 0, 0},
      {"shown", kUiShown, 0, 118, 1, kUiShown, 0, 119, 1},
      {"phase wraps", kUiShown, 0, 119, 2, kUiShown, 0, 1, 1},
      {"hidden", kUiHidden, 4, 5, 2, kUiHidden, 4, 5, 1},
      {"a state past shown", 7, 4, 5, 1, kUiHidden, 4, 5, 1},
  };
  for (const Case& c : cases) {
    WindowOpenRecord record;
    record.state = c.state;
    record.counter = c.counter;
    record.blink = c.blink;
    record.kind = 1;
    StepWindowRecord(&record, c.ticks);
    EXPECT_EQ(record.state, c.stateAfter) << c.name;
    EXPECT_EQ(record.counter, c.counterAfter) << c.name;
    EXPECT_EQ(record.blink, c.blinkAfter) << c.name;
    EXPECT_EQ(record.kind, c.kindAfter) << c.name;
  }
}

// A screen with a message owner, seen through the window bases' services.
struct OwnerScreen {
  uint8_t owned = 0;
  int32_t ownerId = -1;
  int32_t givenBack = -2;  // -2: nothing given back
  bool givenImmediate = false;
};
OwnerScreen* g_screen = nullptr;

class HandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(CreateGuideBar());
    g_screen = &screen_;
    services_->currentMessageOwner = []() { return UiMessageOwner{&g_screen->owned, &g_screen->ownerId}; };
    services_->setCurrentMessageOwner = [](int32_t id, bool immediate) {
      g_screen->givenBack = id;
      g_screen->givenImmediate = immediate;
    };
  }
  void TearDown() override {
    g_screen = nullptr;
    DestroyGuideBar();
  }

  // The guide bar lives on the program heap.
  ScopedProgramHeap heap_{1u << 20};
  OwnerScreen screen_;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
};

// Only kind 1 takes the owner, and only from a screen that has one: the
// speaker panel goes at once and the screen is left without an owner until
// the close gives it back, as instantly as the close was.
TEST_F(HandOverTest, AKindOneWindowBorrowsTheScreensOwner) {
  struct Case {
    const char* name;
    int32_t kind;
    uint8_t owned;
    bool instantClose;
    bool taken;
  };
  const Case cases[] = {
      {"kind 1, owned", 1, 1, false, true},
      {"kind 1, owned, instant close", 1, 1, true, true},
      {"kind 1, no owner", 1, 0, false, false},
      {"kind 0, owned", 0, 1, false, false},
      {"kind 2, owned", 2, 1, false, false},
  };
  for (const Case& c : cases) {
    screen_ = OwnerScreen{c.owned, c.owned != 0 ? 9 : -1};
    GuideBar* panel = GetGuideBar();
    panel->state = kUiShown;
    WindowOpenRecord record;
    OpenWindowRecord(&record, c.kind, false);
    EXPECT_EQ(record.savedOwned, c.taken ? 1 : 0) << c.name;
    EXPECT_EQ(record.savedOwnerId, c.taken ? 9 : -1) << c.name;
    EXPECT_EQ(screen_.owned, c.taken ? 0 : c.owned) << c.name;
    EXPECT_EQ(screen_.ownerId, c.taken ? -1 : (c.owned != 0 ? 9 : -1)) << c.name;
    EXPECT_EQ(panel->state, c.taken ? kUiHidden : kUiShown) << c.name;

    StepWindowRecord(&record, kUiOpenTicks);
    CloseWindowRecord(&record, c.instantClose);
    EXPECT_EQ(screen_.givenBack, c.taken ? 9 : -2) << c.name;
    EXPECT_EQ(screen_.givenImmediate, c.taken && c.instantClose) << c.name;
  }
}

// A window reopened after a kind-1 use forgets the owner it held; without
// a running screen nothing is taken or given.
TEST_F(HandOverTest, NothingIsHeldOverOrTakenWithoutAScreen) {
  screen_ = OwnerScreen{1, 9};
  WindowOpenRecord record;
  OpenWindowRecord(&record, 1, true);
  CloseWindowRecord(&record, true);
  OpenWindowRecord(&record, 0, true);
  EXPECT_EQ(record.savedOwned, 0);
  EXPECT_EQ(record.savedOwnerId, -1);

  services_->currentMessageOwner = []() { return UiMessageOwner{}; };
  screen_ = OwnerScreen{};
  CloseWindowRecord(&record, true);
  OpenWindowRecord(&record, 1, true);
  EXPECT_EQ(record.savedOwned, 0);
  EXPECT_EQ(record.kind, 1);
  CloseWindowRecord(&record, true);
  EXPECT_EQ(screen_.givenBack, -2);
}

}  // namespace
