// The list view: the per-frame copy of the list state into the lines, the
// draw order (clipped lines, then the cursor lines above them), the line
// positions while a scroll runs, the transforms' depths, the scroll bar,
// the cursor frame, flat views, a full draw list, and the index entries.

#include "game/ui/list_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/frame_timer.h"
#include "tests/engine/core/program_heap_arena.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/window_sheet.h"
#include "game/ui/list_model/ui_list_tmpl.h"
#include "tests/game/ui/queued_range.h"

namespace {

constexpr int32_t kN = 20;
constexpr int32_t kM = 8;

std::vector<std::string> g_calls;

class RecordingLine : public CUiLineBase {
 public:
  void Update() override { g_calls.push_back("line" + std::to_string(slot) + ".update"); }
  void Draw() override {
    drawnAt = Get2DDrawListCount();
    drawnX = x;
    drawnY = y;
    ++draws;
  }
  int32_t slot = 0;
  int32_t draws = 0;
  int32_t drawnAt = -1;
  float drawnX = 0.0f, drawnY = 0.0f;
};

class RecordingTab : public CUiTabBase {
 public:
  void Update() override { g_calls.push_back("tab.update"); }
  void Draw() override { drawnX = x, drawnY = y, ++draws; }
  int32_t draws = 0;
  float drawnX = 0.0f, drawnY = 0.0f;
};

class RecordingIndex : public CUiIndexBase {
 public:
  void BeforeDraw() override { ++prepared; }
  int32_t prepared = 0;
};

// A viewer as the list windows build one: its hook marks the lines that
// show an item.
class TestViewer : public CListViewBase {
 public:
  TestViewer() {
    for (int32_t i = 0; i < kM + 1; ++i) {
      lineStore[i].slot = i;
      lineStore[i].next = i < kM ? &lineStore[i + 1] : nullptr;
    }
    Init(&data, kM, &indexStore, &tabStore, lineStore, pushStore, popStore, frameStore, nullptr);
    viewX = 100.0f;
    viewY = 50.0f;
    viewWidth = 400.0f;
    viewHeight = 500.0f;
    listOffsetX = 10.0f;
    listOffsetY = 40.0f;
    linePitch = 40.0f;
    lineWidth = 300.0f;
    scrollBarExtra = 20.0f;
    tabOffsetX = 5.0f;
    tabOffsetY = -30.0f;
    indexOffsetX = 7.0f;
    indexOffsetY = -10.0f;
  }
  void UpdateView() override {
    g_calls.push_back("view");
    for (int32_t i = 0; i < kM + 1; ++i) lineStore[i].active = data.lineIds[i] != -1;
  }
  // Shows `count` items from `top` with the cursor at `cursor`.
  void Show(int32_t count, int32_t top, int32_t cursor) {
    data.count = count;
    data.top = top;
    data.cursor = cursor;
    data.highlight = cursor;
    UiListBase::CopyVisibleIds(&data);
  }
  int32_t EntryOf(const void* first) const {
    for (int32_t i = 0; i < Get2DDrawListCount(); ++i)
      if (Get2DDrawEntry(i)->first == first) return i;
    return -1;
  }
  float SlotY(int32_t i) const { return viewY + listOffsetY + static_cast<float>(i) * linePitch; }

  CUiListTmpl<kN, kM> data;
  RecordingLine lineStore[kM + 1];
  RecordingTab tabStore;
  RecordingIndex indexStore;
  CPrimVSTrans2D pushStore[kM + 1];
  CPrimVSTrans2D popStore[kM + 1];
  CPrimStretch9 frameStore[3 * (kM + 1)];
};

class ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alignas(16) static uint8_t arena[256 * 1024];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof(arena)));
    ASSERT_TRUE(Create2DDrawList());
    SetFrameRate(1);
    g_calls.clear();
  }
  void TearDown() override {
    SetFrameRate(1);
    DestroyDrawList();
  }
};

TEST_F(ListViewTest, InitSetsTheFlagsAndTheLineCounts) {
  TestViewer v;
  EXPECT_EQ(v.visibleLines, kM);
  EXPECT_EQ(v.lineObjects, kM + 1);
  EXPECT_TRUE(v.cursorShown);
  EXPECT_TRUE(v.cursorFrameShown);
  EXPECT_FALSE(v.scrollBarSuppressed);
  EXPECT_TRUE(v.cursorPopsOut);
  EXPECT_FALSE(v.flat);
  EXPECT_EQ(v.clip.header & ~kPrimHidden, WithScaleMode(0x20300008u, 2));
  EXPECT_EQ(v.clipEnd.header & ~kPrimHidden, WithScaleMode(0x20300008u, 2));
}

// The cursor and last-cursor bytes follow the positions and the cursor's
// visibility; marked and disabled read the bit sets by id, ids outside
// the list reading as clear.
TEST_F(ListViewTest, UpdateCopiesTheCursorAndTheBitsIntoTheLines) {
  struct Case {
    int32_t count, top, cursor, highlight;
    bool shown;
    int32_t cursorLine, lastLine;  // -1: none
  } cases[] = {
      {20, 0, 3, 3, true, 3, 3},    {20, 5, 7, 9, true, 2, 4},   {20, 5, 7, 9, false, -1, -1},
      {20, 5, 2, 30, true, -1, -1}, {5, 0, 4, 0, true, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "top " << c.top << " cursor " << c.cursor << " shown " << c.shown);
    TestViewer v;
    v.Show(c.count, c.top, c.cursor);
    v.data.highlight = c.highlight;
    v.cursorShown = c.shown;
    v.Update();
    for (int32_t i = 0; i < kM + 1; ++i) {
      EXPECT_EQ(v.lineStore[i].cursor, i == c.cursorLine) << i;
      EXPECT_EQ(v.lineStore[i].lastCursor, i == c.lastLine) << i;
    }
  }

  // Marked and disabled follow the sets whether or not the view shows its
  // cursor (has focus).
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown);
    TestViewer v;
    v.cursorShown = shown;
    v.Show(20, 0, 0);
    v.data.lineIds[1] = 4;
    v.data.lineIds[2] = 25;  // past the list: its bits read as clear
    v.data.lineIds[3] = -1;
    v.data.lineIds[4] = 31;
    SetListBit(v.data, v.data.markedBits, 4, true);
    SetListBit(v.data, v.data.disabledBits, 0, true);
    SetListBit(v.data, v.data.disabledBits, 4, true);
    v.Update();
    const bool marked[] = {false, true, false, false, false};
    const bool disabled[] = {true, true, false, false, false};
    for (int32_t i = 0; i < 5; ++i) {
      EXPECT_EQ(v.lineStore[i].marked, marked[i]) << i;
      EXPECT_EQ(v.lineStore[i].disabled, disabled[i]) << i;
      EXPECT_EQ(v.lineStore[i].cursor, shown && i == 0) << i;
    }
  }
}

// The viewer's hook runs first; only lines with an item count and update;
// the counters come round at 240 (lines) and 180 (tab) at either rate.
TEST_F(ListViewTest, UpdateRunsTheHookThenTheActiveLinesThenTheTab) {
  TestViewer v;
  v.Show(2, 0, 0);
  v.Update();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"view", "line0.update", "line1.update", "tab.update"}));

  ASSERT_TRUE(SetFrameRate(2));
  v.lineStore[0].ticks = 239;
  v.lineStore[5].ticks = 100;
  v.tabStore.ticks = 179;
  v.Update();
  EXPECT_EQ(v.lineStore[0].ticks, 1);
  EXPECT_EQ(v.lineStore[1].ticks, 3);
  EXPECT_EQ(v.lineStore[5].ticks, 100);  // no item: stands still
  EXPECT_EQ(v.tabStore.ticks, 1);
}

// 5 items in 8 lines: no scroll bar, lines 5..8 empty and not drawn, grey
// frames; 20 items: the bar from the geometry.
TEST_F(ListViewTest, AShortListHasNoScrollBarAndEmptyGreyLines) {
  TestViewer v;
  v.Show(5, 0, 0);
  v.Update();
  v.Draw();
  EXPECT_FALSE(v.scrollBarNeeded);
  EXPECT_EQ(v.EntryOf(v.scrollBar), -1);
  for (int32_t i = 0; i < kM + 1; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(v.data.lineIds[i], i < 5 ? i : -1);
    EXPECT_EQ(v.lineStore[i].draws, i < 5 ? 1 : 0);
    EXPECT_EQ(v.frameStore[3 * i].colour.r, i < 5 ? 255 : 128);
    EXPECT_EQ(v.frameStore[3 * i].colour.a, 255);
    EXPECT_TRUE(IsRangeQueued(&v.frameStore[3 * i], &v.frameStore[3 * i + 3]));
  }

  Reset2DDrawList();
  TestViewer full;
  full.Show(20, 0, 0);
  full.Update();
  full.Draw();
  EXPECT_TRUE(IsRangeQueued(full.scrollBar, full.scrollBar + 2));
  EXPECT_EQ(full.EntryOf(full.scrollBar), 0);
  EXPECT_FLOAT_EQ(full.scrollBarX, 10.0f + 300.0f + 4.0f);
  EXPECT_FLOAT_EQ(full.scrollBarY, 40.0f + 6.0f);
  EXPECT_FLOAT_EQ(full.scrollBarLength, (20.0f - 40.0f) + 8 * 40.0f - 12.0f);

  Reset2DDrawList();
  full.scrollBarSuppressed = true;
  full.Draw();
  EXPECT_EQ(full.EntryOf(full.scrollBar), -1);
}

// Down at stage 2 every line sits half a pitch higher; up, line 0 holds
// the item above the top and starts up to one pitch above the list area.
TEST_F(ListViewTest, LinesFollowTheScrollOffset) {
  struct Case {
    int32_t state, stage;
    float shift;  // in pitches
    int32_t firstId;
  } cases[] = {
      {kListScrollIdle, 0, 0.0f, 5},
      {kListScrollDown, 2, -0.5f, 5},
      {kListScrollUp, 2, -0.5f, 4},
      {kListScrollUp, 1, -0.85355339f, 4},
      {kListScrollDown, 1, -0.14644661f, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " stage " << c.stage);
    TestViewer v;
    v.data.count = 20;
    v.data.top = 5;
    v.data.cursor = 6;
    v.data.highlight = 6;
    v.data.scrollState = c.state;
    v.data.scrollStage = c.stage;
    UiListBase::CopyVisibleIds(&v.data);
    v.Update();
    v.Draw();
    EXPECT_EQ(v.data.lineIds[0], c.firstId);
    for (int32_t i = 0; i < kM + 1; ++i) {
      EXPECT_NEAR(v.lineStore[i].drawnY, v.SlotY(i) + c.shift * 40.0f, 1e-3) << i;
      EXPECT_FLOAT_EQ(v.lineStore[i].drawnX, 110.0f) << i;
    }
    // The pulsing cursor frame stays on the cursor's slot.
    EXPECT_FLOAT_EQ(v.cursorFrame[0].y0, v.SlotY(1));
    // Row frames of the cursor line blink only while the list is idle;
    // those of the other lines never do.
    EXPECT_EQ(v.frameStore[3 * 1 + 1].IsHidden(), c.state != kListScrollIdle);
    for (int32_t i : {0, 2, kM}) EXPECT_TRUE(v.frameStore[3 * i + 1].IsHidden()) << i;
  }
}

// The clip covers the list area; the other lines are drawn inside it, the
// cursor and last-cursor lines after it ends, standing out unless the view
// says otherwise.
TEST_F(ListViewTest, CursorLinesComeAfterTheClipAndStandOut) {
  for (bool popsOut : {true, false}) {
    SCOPED_TRACE(popsOut);
    Reset2DDrawList();
    TestViewer v;
    v.cursorPopsOut = popsOut;
    v.Show(20, 2, 5);
    v.data.highlight = 4;
    v.Update();
    v.Draw();
    EXPECT_EQ(v.clip.x, 100);
    EXPECT_EQ(v.clip.y, 90);
    EXPECT_EQ(v.clip.width, 400);
    EXPECT_EQ(v.clip.height, 8 * 40 + 7);
    EXPECT_EQ(v.clip.enable, 1u);
    EXPECT_EQ(v.clipEnd.enable, 0u);
    const int32_t clipStart = v.EntryOf(&v.clip);
    const int32_t clipEnd = v.EntryOf(&v.clipEnd);
    ASSERT_GE(clipStart, 0);
    ASSERT_GT(clipEnd, clipStart);
    const float outDepth = popsOut ? kListCursorDepth : 0.0f;
    for (int32_t i = 0; i < kM + 1; ++i) {
      const bool standsOut = i == 2 || i == 3;
      EXPECT_EQ(v.lineStore[i].drawnAt > clipEnd, standsOut) << i;
      EXPECT_GT(v.lineStore[i].drawnAt, clipStart) << i;
      EXPECT_FLOAT_EQ(v.pushStore[i].depthOffset, standsOut ? outDepth : 0.0f) << i;
      EXPECT_EQ(v.pushStore[i].enable, 1) << i;
      EXPECT_EQ(v.pushStore[i].is3D, 1) << i;
      EXPECT_FLOAT_EQ(v.pushStore[i].pivotWidth, 400.0f) << i;
      EXPECT_EQ(v.popStore[i].enable, 0) << i;
      EXPECT_FALSE(v.pushStore[i].IsHidden()) << i;
    }
    EXPECT_FLOAT_EQ(v.cursorPush.depthOffset, outDepth);
    EXPECT_FALSE(v.cursorPush.IsHidden());
    EXPECT_GT(v.EntryOf(v.cursorFrame), clipEnd);
    EXPECT_TRUE(IsRangeQueued(v.cursorFrame, v.cursorFrame + 2));
    EXPECT_FLOAT_EQ(v.cursorFrame[0].y0, v.SlotY(3));
  }
}

// Within each group (the clipped lines, then the cursor lines) every row
// frame is queued before any line's contents, so no frame covers the text
// of the row above it.
TEST_F(ListViewTest, EachGroupQueuesAllFramesBeforeAnyContents) {
  TestViewer v;
  v.Show(20, 2, 5);
  v.data.highlight = 4;
  v.Update();
  v.Draw();
  for (bool cursorGroup : {false, true}) {
    SCOPED_TRACE(cursorGroup);
    int32_t lastFrame = -1, firstContents = kDrawListCapacity;
    for (int32_t i = 0; i < kM + 1; ++i) {
      const bool inCursorGroup = i == 2 || i == 3;
      if (inCursorGroup != cursorGroup) continue;
      const int32_t frame = v.EntryOf(&v.frameStore[3 * i]);
      ASSERT_GE(frame, 0) << i;
      ASSERT_GE(v.lineStore[i].drawnAt, 0) << i;
      lastFrame = std::max(lastFrame, frame);
      firstContents = std::min(firstContents, v.lineStore[i].drawnAt);
    }
    EXPECT_LT(lastFrame, firstContents);
  }
}

TEST_F(ListViewTest, TabAndIndexArePlacedFromTheirOffsets) {
  TestViewer v;
  ListIndexEntry entries[2];
  entries[0].x = 3.0f;
  entries[0].framed = true;
  entries[1].x = 50.0f;
  entries[1].y = 2.0f;
  entries[1].text = "";
  v.indexStore.entries = entries;
  v.indexStore.entryCount = 2;
  v.Show(20, 0, 0);
  v.Update();
  v.Draw();
  EXPECT_EQ(v.tabStore.draws, 1);
  EXPECT_FLOAT_EQ(v.tabStore.drawnX, 105.0f);
  EXPECT_FLOAT_EQ(v.tabStore.drawnY, 20.0f);
  EXPECT_EQ(v.indexStore.prepared, 1);
  EXPECT_FLOAT_EQ(v.indexStore.x, 107.0f);
  EXPECT_FLOAT_EQ(v.indexStore.y, 40.0f);
  EXPECT_FALSE(entries[0].frame.IsHidden());
  EXPECT_TRUE(entries[0].label.IsHidden());
  EXPECT_FLOAT_EQ(entries[0].frame.x0, 110.0f);
  EXPECT_TRUE(entries[1].frame.IsHidden());
  EXPECT_FALSE(entries[1].label.IsHidden());
  for (ListIndexEntry& e : entries) EXPECT_TRUE(IsRangeQueued(&e.frame, &e.label + 1));
  // The tab and index sit inside the overlay transforms.
  const int32_t push = v.EntryOf(&v.overlayPush);
  ASSERT_GE(push, 0);
  EXPECT_GT(v.EntryOf(&entries[0].frame), push);
  EXPECT_GT(v.EntryOf(&v.overlayPop), v.EntryOf(&entries[1].frame));
}

// A flat view queues no visible transform at all; a view without a cursor
// line hides the cursor transforms.
TEST_F(ListViewTest, FlatViewsAndHiddenCursors) {
  TestViewer v;
  v.flat = true;
  v.Show(20, 0, 1);
  v.Update();
  v.Draw();
  for (int32_t i = 0; i < kM + 1; ++i) {
    EXPECT_TRUE(v.pushStore[i].IsHidden()) << i;
    EXPECT_TRUE(v.popStore[i].IsHidden()) << i;
  }
  EXPECT_TRUE(v.cursorPush.IsHidden());
  EXPECT_TRUE(v.cursorPop.IsHidden());
  EXPECT_EQ(v.EntryOf(&v.overlayPush), -1);
  EXPECT_EQ(v.EntryOf(&v.overlayPop), -1);

  TestViewer hidden;
  hidden.cursorShown = false;
  hidden.cursorFrameShown = false;
  hidden.Show(20, 0, 1);
  hidden.data.highlight = 30;
  hidden.Update();
  hidden.Draw();
  EXPECT_TRUE(hidden.cursorPush.IsHidden());
  EXPECT_TRUE(hidden.cursorFrame[0].IsHidden());
  EXPECT_TRUE(hidden.cursorFrame[1].IsHidden());
}

// With the draw list full the view still updates its primitives and lines
// but queues nothing; a view without a list does nothing.
TEST_F(ListViewTest, AFullDrawListAndAnEmptyViewAreHarmless) {
  static CPrimVSTrans2D filler;
  for (int32_t i = 0; i < kDrawListCapacity; ++i) ASSERT_TRUE(PushDrawEntry(&filler, &filler + 1, 0));
  TestViewer v;
  v.Show(20, 0, 0);
  v.Update();
  v.Draw();
  EXPECT_EQ(Get2DDrawListCount(), kDrawListCapacity);
  EXPECT_EQ(v.lineStore[0].draws, 1);

  // No list, no lines to show, a line count whose M + 1 would wrap, or no
  // transforms or frames for the lines.
  CUiListTmpl<kN, kM> data;
  CPrimVSTrans2D push[kM + 1], pop[kM + 1];
  CPrimStretch9 frames[3 * (kM + 1)];
  struct Case {
    CUiListBase* list;
    int32_t m;
    CPrimVSTrans2D *push, *pop;
    CPrimStretch9* frames;
  } cases[] = {{nullptr, kM, push, pop, frames}, {&data, 0, push, pop, frames}, {&data, INT32_MAX, push, pop, frames},
               {&data, kM, nullptr, pop, frames},
               {&data, kM, push, nullptr, frames}, {&data, kM, push, pop, nullptr}};
  for (const Case& c : cases) {
    Reset2DDrawList();
    CListViewBase empty;
    RecordingLine line;
    empty.Init(c.list, c.m, nullptr, nullptr, &line, c.push, c.pop, c.frames, nullptr);
    empty.Update();
    empty.Draw();
    EXPECT_EQ(empty.lineObjects, 0);
    EXPECT_EQ(line.draws, 0);
    EXPECT_EQ(Get2DDrawListCount(), 0);
  }
}

TEST_F(ListViewTest, SimpleLineColourIsFixedOrFollowsTheCursor) {
  struct Case {
    int32_t colour;
    bool cursor;
    int32_t expected;
  } cases[] = {{-1, false, 4}, {-1, true, 0}, {7, false, 7}, {7, true, 7}, {0, false, 0}};
  for (const Case& c : cases) {
    CUiSimpleLineTmpl<int32_t> line;
    line.colour = c.colour;
    line.cursor = c.cursor;
    EXPECT_EQ(line.TextColour(), c.expected) << c.colour << " " << c.cursor;
  }
  CUiSimpleLineTmpl<int32_t> line;
  EXPECT_FLOAT_EQ(line.width, 222.0f);
  EXPECT_EQ(line.text, nullptr);
  line.Draw();
  EXPECT_TRUE(IsRangeQueued(&line.font, &line.font + 1));
}

}  // namespace

namespace {

// Common sheet record e at texture x = 10 e, so each arrow's entry shows
// in its texture origin.
class SimpleTabTest : public ListViewTest {
 protected:
  void SetUp() override {
    ListViewTest::SetUp();
    ASSERT_TRUE(CreateLinkTexSet11());
    LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_11);
    for (int32_t e = 0; e < kWindowSheetRecords; ++e) {
      const SpriteSheetRecord r{0, 0, static_cast<uint16_t>(10 * e), 0, 16, 16, 1024, 1024};
      std::memcpy(set->dataA + e * sizeof(SpriteSheetRecord), &r, sizeof r);
    }
  }
  void TearDown() override {
    ReleaseLinkTexSet11();
    ListViewTest::TearDown();
  }
};

TEST_F(SimpleTabTest, ArrowsDimWhileInactiveAndTheTabQueuesAsOneRange) {
  struct Case {
    bool active;
    int32_t left, right;
  } cases[] = {{true, 4, 5}, {false, 6, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.active);
    Reset2DDrawList();
    CUiSimpleTabTmpl<int32_t> tab;
    tab.x = 200.0f;
    tab.y = 80.0f;
    tab.width = 300.0f;
    tab.active = c.active;
    tab.Draw();
    EXPECT_FLOAT_EQ(tab.leftArrow.u0, 10.0f * c.left / 1024.0f);
    EXPECT_FLOAT_EQ(tab.rightArrow.u0, 10.0f * c.right / 1024.0f);
    EXPECT_FLOAT_EQ(tab.leftArrow.x0, 234.0f);
    EXPECT_FLOAT_EQ(tab.rightArrow.x0, 466.0f);
    EXPECT_FLOAT_EQ(tab.leftArrow.y0, 98.0f);
    EXPECT_FLOAT_EQ(tab.frame.x0, 200.0f);
    EXPECT_FLOAT_EQ(tab.frame.x1, 500.0f);
    EXPECT_TRUE(IsRangeQueued(&tab.frame, &tab.font + 1));
    EXPECT_EQ(Get2DDrawListCount(), 1);
  }
}

}  // namespace
