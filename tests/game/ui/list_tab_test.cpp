// The tab controls of the generic list: records and the column chain, the
// tab changes with their slide, the columns' state and what is drawn, the
// list tab control's placement and arrows, and the two-row list.

#include "game/ui/list_tab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/data/state/info_menu_shared.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/list_ctrl.h"
#include "tests/game/ui/queued_range.h"

namespace {

// Both test columns report this width, so one tab width of slide is 100 units in the expected
// positions.
constexpr float kWidth = 100.0f;

// Stands in for a real column and keeps a record instead of drawing: each Draw stores the id the
// column held at that moment, which tells a test which tab was shown.
class Column : public CTabColumn {
 public:
  void Clear() override { ++clears; }
  void Prepare() override { ++prepares; }
  void Draw() override { drawn.push_back(id); }
  Point2D GetSize() const override { return Point2D{kWidth, 20.0f}; }
  int32_t clears = 0;
  int32_t prepares = 0;
  std::vector<int32_t> drawn;
};

// Two columns, like the list tab control, with columns that tell what
// they draw.
class Tabs : public CTabBase {
 public:
  // Appending in array order makes own[0] the left column; the slide test expects own[1] one tab
  // width to its right.
  void LinkColumns() override {
    for (Column& column : own) ListTabAppendColumn(this, &column);
  }
  // Collects the ids drawn since the last call and empties the records. They come grouped by
  // column, own[0] first, so the result does not tell in which order the columns were drawn.
  std::vector<int32_t> Drawn() {
    std::vector<int32_t> all;
    for (Column& column : own) {
      all.insert(all.end(), column.drawn.begin(), column.drawn.end());
      column.drawn.clear();
    }
    return all;
  }
  Column own[2];
};

// A list line of fixed size. The expected tab placements are worked out from its width of 300.
class Line : public CListLineCtrl {
 public:
  void SetData(void*) override {}
  void Layout() override {}
  Point2D GetSize() const override { return Point2D{300.0f, 20.0f}; }
};

class ListTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The slide tests count updates, so the frame rate is set to a known value before each test.
    ASSERT_TRUE(SetFrameRate(1));
    ASSERT_TRUE(Create2DDrawList());
  }
  void TearDown() override { DestroyDrawList(); }
  // `count` tabs, those of `enabled` holding entries, current `current`.
  static void Fill(CTabElementCtrl* tabs, int32_t count, uint32_t enabled, int32_t current) {
    // A failed ASSERT leaves only this helper: the calling test goes on, with enabledTabs and
    // current not yet set.
    for (int32_t i = 0; i < count; ++i) ASSERT_TRUE(ListTabAdd(tabs, "t"));
    tabs->enabledTabs = enabled;
    tabs->current = current;
  }
  // Puts the control at rest on its current tab, with the strip at x 50, and runs one update so
  // that the columns take over their tabs. The slide tests measure from that 50, so this has to
  // come after Fill and before a tab is selected.
  static void Settle(Tabs* tabs) {
    tabs->firstVisible = tabs->current;
    tabs->stripX = 50.0f;
    tabs->stripY = 10.0f;
    tabs->changed = 1;
    ListTabUpdate(tabs);
  }
};

// ------------------------------------------------------ records and chain ---

TEST_F(ListTabTest, RecordsStopAt28AndTheChainLinksEachColumnOnce) {
  CListTabCtrl tabs;
  for (int32_t i = 0; i < kListTabMax; ++i) ASSERT_TRUE(ListTabAdd(&tabs, "t"));
  EXPECT_FALSE(ListTabAdd(&tabs, "29th")) << "a 29th tab is ignored";
  EXPECT_EQ(tabs.tabCount, kListTabMax);
  EXPECT_EQ(tabs.tabCountCopy, kListTabMax);
  // These fields and the saved top below get values other than their cleared ones, so that the
  // checks after ClearColumns can tell a reset from a field that was never touched.
  tabs.current = 5;
  tabs.enabledTabs = 0xFF;
  tabs.records[3].savedTop = 7;
  // Cleared twice: a column already in the chain is not appended again,
  // so the chain never loops back on itself.
  tabs.ClearColumns();
  tabs.ClearColumns();
  // Clearing empties the tabs but keeps the columns: the pair is linked afterwards although the
  // test has not called LinkColumns itself.
  EXPECT_EQ(tabs.columnCount, 2);
  EXPECT_EQ(tabs.columns, &tabs.ownColumns[0]);
  EXPECT_EQ(tabs.ownColumns[0].next, &tabs.ownColumns[1]);
  EXPECT_EQ(tabs.ownColumns[1].next, nullptr);
  EXPECT_EQ(tabs.ownColumns[1].id, 1);
  EXPECT_EQ(tabs.ownColumns[1].owner, &tabs);
  EXPECT_EQ(tabs.ownColumns[0].font.header, kTabColumnFontHeader);
  EXPECT_EQ(tabs.tabCount, 0);
  EXPECT_EQ(tabs.current, 0);
  EXPECT_EQ(tabs.enabledTabs, 0u);
  EXPECT_EQ(tabs.records[3].savedTop, 0u);
  EXPECT_EQ(tabs.records[3].colour, kTabColourCleared);
  EXPECT_STREQ(tabs.records[3].text, "");
  EXPECT_EQ(tabs.changed, 1);

  tabs.stripX = 33.7f;
  // Unlinking has to take the columns' own owner and next pointers back as well as the head of the
  // chain; the LinkColumns call further down then builds the full chain again.
  ListTabUnlink(&tabs);
  EXPECT_EQ(tabs.columns, nullptr);
  EXPECT_EQ(tabs.columnCount, 0);
  EXPECT_EQ(tabs.ownColumns[0].owner, nullptr);
  EXPECT_EQ(tabs.ownColumns[0].next, nullptr);
  EXPECT_EQ(tabs.stripX, 0.0f);
  EXPECT_EQ(tabs.tabState, kTabIdle);
  EXPECT_EQ(tabs.clipWidth, static_cast<int32_t>(kListTabDefaultWidth));
  tabs.LinkColumns();
  EXPECT_EQ(tabs.columnCount, 2) << "columns come back after an unlink";
}

// -------------------------------------------------------- changing the tab ---

TEST_F(ListTabTest, SelectSkipsEmptyTabsWrapsAndSlidesTheStrip) {
  // Bit i of the mask stands for tab i: 0x25 is binary 100101, so tabs 0, 2 and 5 hold entries,
  // and 0x04 leaves only tab 2.
  struct Case {
    const char* name;
    uint32_t enabled;
    int32_t from;
    bool next;
    int32_t to;
    // The direction follows the call, not the tab numbers: next from 5 wraps down to 0 and still
    // slides left, and prev from 0 wraps up to 5 and slides right.
    int32_t state;
    float slide;  // tabTo - stripX, in tab widths
  };
  const Case cases[] = {
      {"next from 5 wraps to 0", 0x25, 5, true, 0, kTabMovingLeft, -1.0f},
      {"next from 0 skips to 2", 0x25, 0, true, 2, kTabMovingLeft, -1.0f},
      {"prev from 2 skips to 0", 0x25, 2, false, 0, kTabMovingRight, 1.0f},
      {"prev from 0 wraps to 5", 0x25, 0, false, 5, kTabMovingRight, 1.0f},
      {"a single enabled tab stays", 0x04, 2, true, 2, kTabIdle, 0.0f},
      {"and stays going back", 0x04, 2, false, 2, kTabIdle, 0.0f},
  };
  for (const Case& c : cases) {
    Tabs tabs;
    tabs.LinkColumns();
    Fill(&tabs, 6, c.enabled, c.from);
    Settle(&tabs);
    if (c.next) {
      ListTabSelectNext(&tabs);
    } else {
      ListTabSelectPrev(&tabs);
    }
    EXPECT_EQ(tabs.current, c.to) << c.name;
    EXPECT_EQ(tabs.tabState, c.state) << c.name;
    // Where the tab stays the same no slide starts, so its start and target positions are not
    // looked at.
    if (c.state != kTabIdle) {
      EXPECT_EQ(tabs.tabFrom, 50.0f) << c.name;
      EXPECT_FLOAT_EQ(tabs.tabTo - 50.0f, c.slide * kWidth) << c.name;
      EXPECT_EQ(tabs.prevFirst, c.from) << c.name;
    }
  }
  // A control with no tabs and no linked columns: the search for the next tab must end although
  // there is nothing to find.
  Tabs none;
  ListTabSelectNext(&none);
  ListTabSelectPrev(&none);
  EXPECT_EQ(none.current, 0) << "nothing happens without tabs";
}

TEST_F(ListTabTest, SlideTakesFourStepsAndEndsOnTheNewTabShownAlone) {
  struct Case {
    const char* name;
    bool next;
    int32_t to;
    // The two columns' tabs and the first column's x after the second
    // update (step 1: u = sin(pi / 8)).
    int32_t midIds[2];
    // Moving left, the old tab stays in the first column and the new one waits to its right.
    // Moving right, the new tab takes the first column, which starts one width to the left, and
    // the old one moves to the second.
    float midX;
  };
  // A quarter of the way through the sine's first quarter turn, about 0.383. The first column is
  // then at 50 - 38.3 = 11.7 when moving left and at 50 - 100 + 38.3 = -11.7 when moving right.
  const float u1 = std::sin(0.25f * 1.57079632679f);
  const Case cases[] = {
      {"left", true, 2, {0, 2}, 50.0f - kWidth * u1},
      {"right", false, 5, {5, 0}, 50.0f - kWidth + kWidth * u1},
  };
  for (const Case& c : cases) {
    Tabs tabs;
    tabs.LinkColumns();
    Fill(&tabs, 6, 0x25, 0);
    Settle(&tabs);
    EXPECT_EQ(tabs.scissors[0].x, tabs.clipLeft) << c.name;
    EXPECT_EQ(tabs.scissors[0].height, kTabClipHeight) << c.name;
    // The draw list keeps its entries until it is reset, so it is emptied before each draw whose
    // queued or absent scissors are checked.
    Reset2DDrawList();
    ListTabDraw(&tabs);
    EXPECT_EQ(tabs.Drawn(), std::vector<int32_t>{0}) << c.name << ": idle, only the current column";
    EXPECT_FALSE(IsRangeQueued(&tabs.scissors[0], &tabs.scissors[1])) << c.name;

    c.next ? ListTabSelectNext(&tabs) : ListTabSelectPrev(&tabs);
    // The first update after the selection shows step 0 and the second shows step 1, the one the
    // expected positions are worked out for.
    ListTabUpdate(&tabs);
    ListTabUpdate(&tabs);
    EXPECT_EQ(tabs.own[0].id, c.midIds[0]) << c.name;
    EXPECT_EQ(tabs.own[1].id, c.midIds[1]) << c.name;
    EXPECT_FLOAT_EQ(tabs.own[0].x, c.midX) << c.name;
    EXPECT_FLOAT_EQ(tabs.own[1].x, c.midX + kWidth) << c.name;
    Reset2DDrawList();
    ListTabDraw(&tabs);
    EXPECT_EQ(tabs.Drawn(), (std::vector<int32_t>{c.midIds[0], c.midIds[1]})) << c.name;
    EXPECT_TRUE(IsRangeQueued(&tabs.scissors[0], &tabs.scissors[1])) << c.name << ": clipped while sliding";
    EXPECT_TRUE(IsRangeQueued(&tabs.scissors[1], &tabs.scissors[2])) << c.name;

    ListTabUpdate(&tabs);
    EXPECT_NE(tabs.tabState, kTabIdle) << c.name << ": three updates are not enough";
    ListTabUpdate(&tabs);
    EXPECT_EQ(tabs.tabState, kTabIdle) << c.name;
    EXPECT_EQ(tabs.firstVisible, c.to) << c.name;
    EXPECT_EQ(tabs.own[0].id, c.to) << c.name;
    EXPECT_EQ(tabs.own[0].x, 50.0f) << c.name;
    // No reset is needed here, since Drawn reads the columns' own records and not the draw list.
    ListTabDraw(&tabs);
    EXPECT_EQ(tabs.Drawn(), std::vector<int32_t>{c.to}) << c.name;
  }
}

TEST_F(ListTabTest, ColumnsAreRefreshedFromTheRecordsEveryUpdate) {
  Tabs tabs;
  tabs.LinkColumns();
  Fill(&tabs, 3, 0x1, 0);  // one tab holding entries: column 1 shows none
  tabs.records[0].flags |= kTabElementDisabled;
  // All bits are set beforehand, so a refresh that only added bits and left old ones standing
  // would fail the masked comparisons below.
  tabs.own[0].flags = 0xFFFFFFFFu;
  tabs.own[1].flags = 0xFFFFFFFFu;
  Settle(&tabs);
  EXPECT_EQ(tabs.own[0].id, 0);
  EXPECT_EQ(tabs.own[1].id, -1);
  EXPECT_EQ(tabs.own[0].flags & 0x3Fu, 0x13u) << "enabled bit, focus, disabled record";
  // A disabled record does not switch its column off: the column is still active and is prepared.
  // The column without a tab is neither.
  EXPECT_TRUE(tabs.own[0].IsActive());
  EXPECT_EQ(tabs.own[0].prepares, 1);
  EXPECT_FALSE(tabs.own[1].IsActive());
  EXPECT_EQ(tabs.own[1].flags & 0x3Fu, 0x2u);
  EXPECT_EQ(tabs.own[1].prepares, 0);
  EXPECT_EQ(tabs.GetTabSize().x, kWidth) << "the largest column";
}

// ------------------------------------------------------ the list tab control ---

TEST_F(ListTabTest, ListTabControlStandsCentredOverTheLinesInItsFrame) {
  struct Case {
    const char* name;
    uint8_t style;
    bool besideIndex;
    // The lines run from 100 to 400, so their centre is 250: a frame 260 wide starts at 250 - 130
    // = 120 and the strip at 250 - 80 = 170. Beside an index the centre moves to 273, giving 273 -
    // 154 = 119 and 273 - 80 = 193. Vertically the frame stands 40 above the list top and the
    // strip 33 above it.
    float frameX, frameY, frameWidth, stripX, stripY;
  };
  // Lines 300 wide from (100, 200); tab width 160.
  const Case cases[] = {
      {"wide frame", 0, false, 120.0f, 160.0f, 260.0f, 170.0f, 167.0f},
      {"narrow frame", 1, false, 130.0f, 160.0f, 240.0f, 170.0f, 167.0f},
      {"beside an index", 0, true, 119.0f, 160.0f, 308.0f, 193.0f, 167.0f},
  };
  Line line;
  CListCtrl list;
  ASSERT_TRUE(ListAddElement(&list, &line));
  list.areaLeft = 100;
  list.areaTop = 200;
  for (const Case& c : cases) {
    CListTabCtrl tabs;
    tabs.LinkColumns();
    tabs.style = c.style;
    // Lowered first, because the test must see the placement itself raise it again.
    tabs.changed = 0;
    c.besideIndex ? tabs.PlaceBesideIndex(&list) : tabs.PlaceAgainstList(&list);
    EXPECT_FLOAT_EQ(tabs.frameX, c.frameX) << c.name;
    EXPECT_FLOAT_EQ(tabs.frameY, c.frameY) << c.name;
    EXPECT_FLOAT_EQ(tabs.frameWidth, c.frameWidth) << c.name;
    EXPECT_FLOAT_EQ(tabs.frameHeight, 36.0f) << c.name;
    EXPECT_FLOAT_EQ(tabs.stripX, c.stripX) << c.name;
    EXPECT_FLOAT_EQ(tabs.stripY, c.stripY) << c.name;
    EXPECT_EQ(tabs.changed, 1) << c.name;
  }
  CListTabCtrl narrow;
  narrow.style = 1;
  // The narrow style adds 80 to the tab width of 160, which gives the 240 expected for the narrow
  // frame above.
  EXPECT_FLOAT_EQ(narrow.GetStripSize().x, kListTabDefaultWidth + 80.0f);
  EXPECT_FLOAT_EQ(narrow.GetStripSize().y, 40.0f);
  EXPECT_FLOAT_EQ(narrow.GetGlyphSize().x, 28.0f);
}

TEST_F(ListTabTest, ArrowsShowWithTwoTabsHoldingEntriesAndBlinkUnlessInactive) {
  struct Case {
    const char* name;
    uint32_t enabled;
    uint8_t inactive;
    bool arrows;
    // With arrows the clip is what the frame leaves between them: from 120 + 14 + 22 = 156 to 380
    // - 14 - 44 = 322, so 166 wide. Without arrows it is the strip itself, 170 and 160.
    int32_t clipLeft, clipWidth, phase;
  };
  // Frame 260 wide at x 120, strip at 170, tab width 160; tabs 0..27 in
  // use so that bits past the count do not count.
  const Case cases[] = {
      {"two tabs", 0x5, 0, true, 120 + 14 + 22, (120 + 260 - 14 - 44) - (120 + 14 + 22), 1},
      {"one tab", 0x4, 0, false, 170, 160, 1},
      {"bits past the count", 0x1 | 0x10000000u, 0, false, 170, 160, 1},
      {"inactive does not blink", 0x5, 1, true, 156, 166, 0},
  };
  Line line;
  CListCtrl list;
  ASSERT_TRUE(ListAddElement(&list, &line));
  list.areaLeft = 100;
  list.areaTop = 200;
  for (const Case& c : cases) {
    CListTabCtrl tabs;
    tabs.LinkColumns();
    // All 28 tabs are in use, so the highest valid bit is 27 and the mask 0x10000000, bit 28,
    // names no tab. Together with bit 0 it still counts as one tab, and the arrows stay hidden.
    Fill(&tabs, kListTabMax, c.enabled, 0);
    tabs.PlaceAgainstList(&list);
    tabs.inactive = c.inactive;
    // Each round's control may lie at the same stack address as the last one's, so entries left in
    // the draw list could be taken for this round's.
    Reset2DDrawList();
    tabs.DrawArrows();
    EXPECT_EQ(tabs.arrows[0].IsHidden(), !c.arrows) << c.name;
    EXPECT_EQ(tabs.arrows[1].IsHidden(), !c.arrows) << c.name;
    EXPECT_EQ(tabs.clipLeft, c.clipLeft) << c.name;
    EXPECT_EQ(tabs.clipWidth, c.clipWidth) << c.name;
    EXPECT_EQ(tabs.blinkPhase, c.phase) << c.name;
    EXPECT_TRUE(IsRangeQueued(&tabs.frames[0], &tabs.frames[2])) << c.name;
    // Hidden arrows are queued all the same; it is their hidden flag that keeps them from showing.
    EXPECT_TRUE(IsRangeQueued(&tabs.arrows[0], &tabs.arrows[2])) << c.name;
  }
}

TEST_F(ListTabTest, AFreshControlClipsASlideToItsTabWidthBeforeItsFirstArrows) {
  CListTabCtrl tabs;
  EXPECT_EQ(tabs.clipWidth, static_cast<int32_t>(kListTabDefaultWidth)) << "as ListTabReset leaves it";
  tabs.LinkColumns();
  Fill(&tabs, 3, 0x7, 0);
  // Back from tab 0 wraps to tab 2, outside the two columns: a slide in
  // the very first frame, before DrawArrows ever measured the clip.
  ListTabSelectPrev(&tabs);
  // Without a slide no scissors would be queued and the width check below would have nothing to
  // test, so the test stops here if none has started.
  ASSERT_EQ(tabs.tabState, kTabMovingRight);
  ListTabUpdate(&tabs);
  Reset2DDrawList();
  ListTabDraw(&tabs);
  ASSERT_TRUE(IsRangeQueued(&tabs.scissors[0], &tabs.scissors[1]));
  EXPECT_EQ(tabs.scissors[0].width, static_cast<int32_t>(kListTabDefaultWidth))
      << "a clip of width 0 hides the sliding names";
}

// ----------------------------------------------------------- two-row list ---

TEST_F(ListTabTest, TwoTabListStepsEachRowOnceAndPutsTheUpperRowAbove) {
  std::vector<CListElement> pool(kInfoMenuSharedStart + 64);
  SetListElementPool(pool.data(), static_cast<uint32_t>(pool.size()));
  Line lines[4];
  CListTabCtrl upper;
  CListTabCtrl lower;
  // Both rows are linked and filled before the list gets them, since its update places and steps
  // them.
  for (CListTabCtrl* tabs : {&upper, &lower}) {
    tabs->LinkColumns();
    Fill(tabs, 3, 0x7, 0);
  }
  CTwoTabListCtrl list;
  ListCtrlSetup(&list, 16);
  for (Line& line : lines) ASSERT_TRUE(ListAddElement(&list, &line));
  list.areaTop = 200;
  list.tabRows[0] = &upper;
  list.tabRows[1] = &lower;
  ListCtrlUpdate(&list);
  // The lower row stands where a single tab control would, 200 - 33 = 167; the upper one is moved
  // up by one row pitch.
  EXPECT_FLOAT_EQ(lower.stripY, 167.0f);
  EXPECT_FLOAT_EQ(upper.stripY, 167.0f - kTwoTabRowPitch);
  EXPECT_FLOAT_EQ(upper.frameY, 160.0f - kTwoTabRowPitch);
  EXPECT_FLOAT_EQ(list.ownScrollBar.y, 203.0f) << "3 below the list top";
  EXPECT_EQ(list.scrollBar, nullptr) << "no bar unless asked for";

  list.inactive = 1;
  ListTabSelectNext(&lower);
  // A slide ends on its fourth update. Three list updates must therefore leave it running, while a
  // row stepped twice per update would already be done after two.
  for (int32_t i = 0; i < 3; ++i) ListCtrlUpdate(&list);
  // The list hands its inactive state on to the row, and the slide runs on regardless.
  EXPECT_EQ(lower.inactive, 1);
  EXPECT_NE(lower.tabState, kTabIdle) << "stepped once per list update, not twice";
  ListCtrlUpdate(&list);
  EXPECT_EQ(lower.tabState, kTabIdle);
  EXPECT_EQ(lower.firstVisible, 1);

  // Setting the flag is not enough by itself: the scroll bar pointer is checked after Reset, which
  // attaches the list's own bar.
  list.hasScrollBar = 1;
  list.Reset();
  EXPECT_EQ(list.scrollBar, &list.ownScrollBar);
  // The list and then the shared menu state are reset while the local pool and lines still exist.
  ListCtrlReset(&list);
  ResetInfoMenuShared();
}

TEST_F(ListTabTest, TwoListRowsLinkTheirOwnColumnsWithTheSmallerGlyphs) {
  // This row type has a column pair of its own beside the one it inherits, so its LinkColumns must
  // chain rowColumns and leave ownColumns alone.
  CTwoListTabCtrl row;
  row.LinkColumns();
  EXPECT_EQ(row.columns, &row.rowColumns[0]);
  EXPECT_EQ(row.columnCount, 2);
  EXPECT_EQ(row.rowColumns[1].id, 1);
  EXPECT_EQ(row.rowColumns[1].owner, &row);
  EXPECT_EQ(row.ownColumns[0].owner, nullptr) << "the base's pair stays out of the chain";
  row.LinkColumns();
  EXPECT_EQ(row.columnCount, 2) << "each column once";
  EXPECT_EQ(row.rowColumns[0].GetSize().y, kTwoListTabGlyph);
  EXPECT_EQ(row.rowColumns[0].GetSize().x, row.GetTabWidth());
  CListTabCtrl single;
  single.LinkColumns();
  EXPECT_EQ(single.ownColumns[0].GetSize().y, 28.0f) << "the single row's names are larger";
  // A column that was never linked has no owner to ask, so its glyph size must not depend on one.
  CTwoListTabCtrl::CColumn loose;
  EXPECT_EQ(loose.GlyphSize().x, kTwoListTabGlyph) << "the column carries its own size, owner or not";

  // Two such rows over a list: the lower row changes tab on its own.
  std::vector<CListElement> pool(kInfoMenuSharedStart + 64);
  SetListElementPool(pool.data(), static_cast<uint32_t>(pool.size()));
  Line lines[4];
  CTwoListTabCtrl upper;
  CTwoListTabCtrl lower;
  for (CTwoListTabCtrl* tabs : {&upper, &lower}) {
    tabs->LinkColumns();
    // Mask 0x5 is tabs 0 and 2, so a step forward from 0 has to pass over tab 1.
    Fill(tabs, 3, 0x5, 0);
  }
  CTwoTabListCtrl list;
  ListCtrlSetup(&list, 16);
  for (Line& line : lines) ASSERT_TRUE(ListAddElement(&list, &line));
  list.tabRows[0] = &upper;
  list.tabRows[1] = &lower;
  ListCtrlUpdate(&list);
  // Selecting on one row must not reach the other: the upper row has the same tabs and the same
  // start, so a shared change would show as its current tab moving to 2 as well.
  ListTabSelectNext(&lower);
  EXPECT_EQ(lower.current, 2) << "tab 1 holds no entries";
  EXPECT_EQ(upper.current, 0);
  // Four list updates are exactly one slide, so the lower row must be at rest afterwards.
  for (int32_t i = 0; i < 4; ++i) ListCtrlUpdate(&list);
  EXPECT_EQ(lower.tabState, kTabIdle);
  ListCtrlReset(&list);
  ResetInfoMenuShared();
}

}  // namespace
