// The selection strip: its window scrolling, the fade counters of the
// selection, the open/close and sub-state timers, the blink and the mark.

#include "game/realm/startup/selection_strip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// An open strip of `count` entries, `visible` at once, every counter lit.
SelectionStrip OpenStrip(int32_t count, int32_t visible) {
  SelectionStrip strip;
  strip.Init(10, 20, 300.0f);
  strip.count = count;
  strip.visible = visible;
  strip.state = SELECTION_STRIP_OPEN;
  for (int32_t& fade : strip.fades) fade = kSelectionStripLit;
  return strip;
}

// The places whose fade counter is 0.
std::vector<int32_t> RestartedPlaces(const SelectionStrip& strip) {
  std::vector<int32_t> places;
  for (int32_t i = 0; i < kSelectionStripFades; ++i) {
    if (strip.fades[i] == 0) places.push_back(i);
  }
  return places;
}

TEST(SelectionStripTest, InitSetsItsWordsAndKeepsTheOwners) {
  SelectionStrip strip;
  std::memset(static_cast<void*>(&strip), 0x5A, sizeof(strip));
  strip.Init(-40, 600, 512.5f);
  EXPECT_EQ(strip.spare, 0);
  EXPECT_EQ(strip.count, 2);
  EXPECT_EQ(strip.visible, 2);
  EXPECT_EQ(strip.x, -40);
  EXPECT_EQ(strip.y, 600);
  EXPECT_EQ(strip.width, 512.5f);
  EXPECT_EQ(strip.top, 0);
  EXPECT_EQ(strip.previousTop, 0);
  EXPECT_EQ(strip.stateTimer, 0);
  for (int32_t entry : {strip.current, strip.held, strip.previous, strip.other, strip.mark}) EXPECT_EQ(entry, -1);
  EXPECT_EQ(strip.cursorTimer, 0);
  EXPECT_EQ(strip.blink, 0);
  for (int32_t fade : strip.fades) EXPECT_EQ(fade, 0);
  EXPECT_EQ(strip.blinkStop[0], 0);
  EXPECT_EQ(strip.blinkStop[1], 0);
  EXPECT_EQ(strip.selectedOnce, 0);
  EXPECT_EQ(strip.markTimer, 0);
  EXPECT_EQ(strip.subState, SELECTION_STRIP_SUB_IDLE);
  EXPECT_EQ(strip.subTimer, 0);
  EXPECT_EQ(strip.dirty, 0);
  // Left as the owner had them.
  EXPECT_EQ(strip.state, 0x5A5A5A5A);
  EXPECT_EQ(strip.spareWord, 0x5A5A5A5A);
  EXPECT_EQ(strip.resetFlag, 0x5A);
  EXPECT_EQ(strip.value, 0x5A5A5A5A);
}

// The top moves only as far as it must to show the entry, never past the
// last full window; entries outside the strip change nothing.
TEST(SelectionStripTest, SelectScrollsJustEnoughToShowTheEntry) {
  struct Case {
    const char* name;
    int32_t count, visible, top, entry;
    int32_t newTop;
    int32_t newCurrent;
  };
  const Case cases[] = {
      {"fewer entries than places", 3, 5, 0, 2, 0, 2},
      {"as many entries as places", 5, 5, 0, 4, 0, 4},
      {"stale top, all shown", 5, 5, 3, 1, 0, 1},
      {"above the window", 10, 3, 4, 2, 2, 2},
      {"top of the window", 10, 3, 4, 4, 4, 4},
      {"inside the window", 10, 3, 4, 6, 4, 6},
      {"just below the window", 10, 3, 4, 7, 5, 7},
      {"far below the window", 10, 3, 0, 9, 7, 9},
      {"window past the end", 8, 3, 7, 7, 5, 7},
      {"window of no places", 5, 0, 0, 3, 3, 3},
      {"top left before the strip", 10, 3, -5, 0, 0, 0},
      {"negative entry", 10, 3, 4, -1, 4, 1},
      {"entry past the end", 10, 3, 4, 10, 4, 1},
  };
  for (const Case& c : cases) {
    SelectionStrip strip = OpenStrip(c.count, c.visible);
    strip.top = c.top;
    strip.current = 1;
    strip.cursorTimer = 30;
    EXPECT_EQ(strip.Select(c.entry), c.newTop) << c.name;
    EXPECT_EQ(strip.top, c.newTop) << c.name;
    EXPECT_EQ(strip.current, c.newCurrent) << c.name;
    const bool selected = c.newCurrent == c.entry;
    EXPECT_EQ(strip.previousTop, selected ? c.top : 0) << c.name;
    EXPECT_EQ(strip.previous, selected ? 1 : -1) << c.name;
    EXPECT_EQ(strip.cursorTimer, selected ? 0 : 30) << c.name;
  }
}

// Only an open strip that scrolls starts scrolling (timer restarted); an
// opening one keeps opening.
TEST(SelectionStripTest, AScrollWhileOpenStartsTheScrollingState) {
  struct Case {
    const char* name;
    int32_t state;
    int32_t entry;
    int32_t stateAfter;
    int32_t timerAfter;
  };
  const Case cases[] = {
      {"open, scrolls", SELECTION_STRIP_OPEN, 6, SELECTION_STRIP_SCROLLING, 0},
      {"open, stays", SELECTION_STRIP_OPEN, 1, SELECTION_STRIP_OPEN, 5},
      {"opening, scrolls", SELECTION_STRIP_OPENING, 6, SELECTION_STRIP_OPENING, 5},
      {"scrolling, scrolls again", SELECTION_STRIP_SCROLLING, 6, SELECTION_STRIP_SCROLLING, 5},
  };
  for (const Case& c : cases) {
    SelectionStrip strip = OpenStrip(10, 3);
    strip.state = c.state;
    strip.stateTimer = 5;
    strip.Select(c.entry);
    EXPECT_EQ(strip.state, c.stateAfter) << c.name;
    EXPECT_EQ(strip.stateTimer, c.timerAfter) << c.name;
  }
}

// The first selection only notes itself; later ones restart the fades of
// the new and the previous entry (not a held one, not the previous when it
// is the new one, not an entry scrolled out of the window) and the blink.
TEST(SelectionStripTest, LaterSelectionsRestartTheFadesOfTheNewAndThePreviousEntry) {
  SelectionStrip first = OpenStrip(10, 9);
  first.blink = 50;
  first.Select(2);
  EXPECT_EQ(first.selectedOnce, 1);
  EXPECT_TRUE(RestartedPlaces(first).empty());
  EXPECT_EQ(first.blink, 50);

  struct Case {
    const char* name;
    int32_t count;
    int32_t held;
    int32_t from;  // -1: the selection was reset in between
    int32_t to;
    std::vector<int32_t> restarted;  // places, top + place is the entry
  };
  const Case cases[] = {
      {"new and previous", 10, -1, 2, 4, {2, 4}},
      {"the new one is held", 10, 4, 2, 4, {2}},
      {"the previous one is held", 10, 2, 2, 4, {4}},
      {"the same entry again", 10, -1, 2, 2, {2}},
      {"after a reset", 10, -1, -1, 3, {3}},
      {"previous scrolled out", 20, -1, 0, 12, {8}},  // top 4
  };
  for (const Case& c : cases) {
    SelectionStrip strip = OpenStrip(c.count, 9);
    strip.held = c.held;
    strip.Select(c.from < 0 ? 0 : c.from);
    if (c.from < 0) strip.ResetSelection();
    for (int32_t& fade : strip.fades) fade = kSelectionStripLit;
    strip.blink = 50;
    strip.Select(c.to);
    EXPECT_EQ(RestartedPlaces(strip), c.restarted) << c.name;
    EXPECT_EQ(strip.blink, kSelectionStripBlinkRestart) << c.name;
    EXPECT_EQ(strip.previous, c.from) << c.name;
  }
}

// An open takes 12 frames and a close 8, in steps of one frame or two.
TEST(SelectionStripTest, AnOpenEndsAfterTwelveFramesAndACloseAfterEight) {
  struct Case {
    const char* name;
    bool open;
    int32_t advance;
    int32_t steps;
    int32_t state;
  };
  const Case cases[] = {
      {"open, 11 frames", true, 1, 11, SELECTION_STRIP_OPENING},
      {"open, 12 frames", true, 1, 12, SELECTION_STRIP_OPEN},
      {"open, 10 frames by two", true, 2, 5, SELECTION_STRIP_OPENING},
      {"open, 12 frames by two", true, 2, 6, SELECTION_STRIP_OPEN},
      {"close, 7 frames", false, 1, 7, SELECTION_STRIP_CLOSING},
      {"close, 8 frames", false, 1, 8, SELECTION_STRIP_CLOSED},
      {"close, 6 frames by two", false, 2, 3, SELECTION_STRIP_CLOSING},
      {"close, 8 frames by two", false, 2, 4, SELECTION_STRIP_CLOSED},
  };
  for (const Case& c : cases) {
    SelectionStrip strip = OpenStrip(10, 3);
    strip.subState = SELECTION_STRIP_SUB_SHOWN;
    strip.stateTimer = 40;
    if (c.open) {
      strip.Open();
      EXPECT_EQ(strip.subState, SELECTION_STRIP_SUB_IDLE) << c.name;
    } else {
      strip.Close();
      EXPECT_EQ(strip.subState, SELECTION_STRIP_SUB_SHOWN) << c.name;
    }
    EXPECT_EQ(strip.stateTimer, 0) << c.name;
    EXPECT_EQ(strip.dirty, 1) << c.name;
    for (int32_t i = 0; i < c.steps; ++i) strip.Step(c.advance);
    EXPECT_EQ(strip.state, c.state) << c.name;
  }
}

// Open: the cursor timer runs and every fade counter climbs to 12; the
// blink cycles over 120 frames while the sub-state is idle and neither stop
// flag is set.
TEST(SelectionStripTest, AnOpenStripLightsItsEntriesAndBlinks) {
  SelectionStrip strip = OpenStrip(10, 9);
  const int32_t before[kSelectionStripFades] = {0, 1, 5, 10, 11, 12, 12, 0, 3};
  const int32_t after[kSelectionStripFades] = {2, 3, 7, 12, 12, 12, 12, 2, 5};
  std::memcpy(strip.fades, before, sizeof(before));
  strip.cursorTimer = 7;
  strip.Step(2);
  for (int32_t i = 0; i < kSelectionStripFades; ++i) EXPECT_EQ(strip.fades[i], after[i]) << i;
  EXPECT_EQ(strip.cursorTimer, 9);
  strip.cursorTimer = INT32_MAX - 1;
  strip.Step(2);
  EXPECT_EQ(strip.cursorTimer, INT32_MAX) << "held at its end";

  struct Case {
    const char* name;
    int32_t blink;
    uint8_t stop0, stop1;
    int32_t subState;
    int32_t advance;
    int32_t blinkAfter;
  };
  const Case cases[] = {
      {"runs", 5, 0, 0, SELECTION_STRIP_SUB_IDLE, 2, 7},
      {"wraps", 119, 0, 0, SELECTION_STRIP_SUB_IDLE, 1, 0},
      {"wraps by two", 119, 0, 0, SELECTION_STRIP_SUB_IDLE, 2, 1},
      {"first stop", 60, 1, 0, SELECTION_STRIP_SUB_IDLE, 1, 0},
      {"second stop", 60, 0, 1, SELECTION_STRIP_SUB_IDLE, 1, 0},
      {"sub-state shown", 60, 0, 0, SELECTION_STRIP_SUB_SHOWN, 1, 60},
      {"negative advance", 60, 0, 0, SELECTION_STRIP_SUB_IDLE, -5, 60},
  };
  for (const Case& c : cases) {
    SelectionStrip blinking = OpenStrip(10, 9);
    blinking.blink = c.blink;
    blinking.blinkStop[0] = c.stop0;
    blinking.blinkStop[1] = c.stop1;
    blinking.subState = c.subState;
    blinking.Step(c.advance);
    EXPECT_EQ(blinking.blink, c.blinkAfter) << c.name;
  }
}

// The sub-state fades over 8 frames (its timer held at 8); fading out ends
// idle with the blink started again from 0 in the same step.
TEST(SelectionStripTest, TheSubStateFadesInAndOutOverEightFrames) {
  struct Case {
    const char* name;
    int32_t subState;
    int32_t timer;
    int32_t advance;
    int32_t steps;
    int32_t subAfter;
    int32_t timerAfter;
    int32_t blinkAfter;
  };
  const Case cases[] = {
      {"in, 7 frames", SELECTION_STRIP_SUB_FADING_IN, 0, 1, 7, SELECTION_STRIP_SUB_FADING_IN, 7, 40},
      {"in, 8 frames", SELECTION_STRIP_SUB_FADING_IN, 0, 1, 8, SELECTION_STRIP_SUB_SHOWN, 8, 40},
      {"in, past 8 by two", SELECTION_STRIP_SUB_FADING_IN, 7, 2, 1, SELECTION_STRIP_SUB_SHOWN, 8, 40},
      {"out, 6 frames by two", SELECTION_STRIP_SUB_FADING_OUT, 0, 2, 3, SELECTION_STRIP_SUB_FADING_OUT, 6, 40},
      {"out, 8 frames by two", SELECTION_STRIP_SUB_FADING_OUT, 0, 2, 4, SELECTION_STRIP_SUB_IDLE, 8, 2},
      {"shown stays", SELECTION_STRIP_SUB_SHOWN, 3, 1, 20, SELECTION_STRIP_SUB_SHOWN, 3, 40},
  };
  for (const Case& c : cases) {
    SelectionStrip strip = OpenStrip(10, 9);
    strip.subState = c.subState;
    strip.subTimer = c.timer;
    strip.blink = 40;
    for (int32_t i = 0; i < c.steps; ++i) strip.Step(c.advance);
    EXPECT_EQ(strip.subState, c.subAfter) << c.name;
    EXPECT_EQ(strip.subTimer, c.timerAfter) << c.name;
    EXPECT_EQ(strip.blink, c.blinkAfter) << c.name;
  }
}

// A pending mark is cleared after 12 frames; ClearMark clears it at once.
TEST(SelectionStripTest, APendingMarkClearsAfterTwelveFrames) {
  SelectionStrip strip = OpenStrip(10, 9);
  strip.mark = 3;
  for (int32_t i = 0; i < 11; ++i) strip.Step(1);
  EXPECT_EQ(strip.mark, 3);
  EXPECT_EQ(strip.markTimer, 11);
  strip.Step(1);
  EXPECT_EQ(strip.mark, -1);

  strip.mark = 5;
  strip.markTimer = 4;
  strip.ClearMark();
  EXPECT_EQ(strip.mark, -1);
  EXPECT_EQ(strip.markTimer, 0);
}

// Closed, the strip only lights its four named entries; the step that ends
// a close runs nothing after it.
TEST(SelectionStripTest, AClosedStripOnlyLightsItsNamedEntries) {
  SelectionStrip strip = OpenStrip(20, 9);
  strip.top = 2;
  for (int32_t& fade : strip.fades) fade = 0;
  strip.current = 3;    // place 1
  strip.previous = 10;  // place 8
  strip.held = 1;       // above the window: no counter
  strip.other = 6;      // place 4
  strip.state = SELECTION_STRIP_CLOSED;
  strip.mark = 4;
  strip.blink = 30;
  strip.cursorTimer = 9;
  strip.Step(1);
  EXPECT_EQ(RestartedPlaces(strip), (std::vector<int32_t>{0, 2, 3, 5, 6, 7}));
  for (int32_t place : {1, 4, 8}) EXPECT_EQ(strip.fades[place], kSelectionStripLit) << place;
  EXPECT_EQ(strip.markTimer, 0);
  EXPECT_EQ(strip.blink, 30);
  EXPECT_EQ(strip.cursorTimer, 9);

  strip.Close();
  strip.stateTimer = 7;
  strip.Step(1);
  EXPECT_EQ(strip.state, SELECTION_STRIP_CLOSED);
  EXPECT_EQ(strip.markTimer, 0);
  EXPECT_EQ(strip.blink, 30);
}

TEST(SelectionStripTest, LightCurrentLightsOnePairAndResetSelectionClearsTheSelection) {
  struct Case {
    const char* name;
    int32_t which;
    std::vector<int32_t> lit;
  };
  const Case cases[] = {
      {"current and previous", 0, {1, 2}},
      {"held and other", 1, {3, 4}},
      {"no such pair", 2, {}},
  };
  for (const Case& c : cases) {
    SelectionStrip strip = OpenStrip(10, 9);
    for (int32_t& fade : strip.fades) fade = 0;
    strip.current = 1;
    strip.previous = 2;
    strip.held = 3;
    strip.other = 4;
    strip.LightCurrent(c.which);
    std::vector<int32_t> lit;
    for (int32_t i = 0; i < kSelectionStripFades; ++i) {
      if (strip.fades[i] == kSelectionStripLit) lit.push_back(i);
    }
    EXPECT_EQ(lit, c.lit) << c.name;
  }

  SelectionStrip strip = OpenStrip(10, 9);
  strip.Select(4);
  strip.cursorTimer = 20;
  strip.blinkStop[0] = 1;
  strip.blinkStop[1] = 1;
  strip.resetFlag = 1;
  strip.ResetSelection();
  EXPECT_EQ(strip.current, -1);
  EXPECT_EQ(strip.cursorTimer, 0);
  EXPECT_EQ(strip.blinkStop[0], 0);
  EXPECT_EQ(strip.blinkStop[1], 1);
  EXPECT_EQ(strip.resetFlag, 0);
  strip.SetValue(77);
  EXPECT_EQ(strip.value, 77);
}

}  // namespace
