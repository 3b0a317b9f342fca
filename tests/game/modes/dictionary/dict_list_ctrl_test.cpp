// The dictionary's list and tab controls: the list keys (cursor, paging,
// the two tab rows and their hooks, the sound), page up, the scroll bar,
// the tab rows' columns, labels and arrows, and the draw order.

#include "game/modes/dictionary/dict_list_ctrl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_services.h"
#include "tests/engine/core/program_heap_arena.h"
#include "tests/game/ui/queued_range.h"
#include "tests/support/scoped_services.h"

namespace {

constexpr float kLineWidth = 262.0f;
constexpr uint32_t kPoolSpare = 200;

// A line control without content: SetData just keeps the record's pointer and Layout does nothing.
// The size is set in the constructor because no layout does it, and the scroll bar's expected x is
// built from the width.
class TestLine : public CDictListLineCtrl {
 public:
  TestLine() {
    width = kLineWidth;
    height = 52.0f;
  }
  void SetData(void* record) override { shown = record; }
  void Layout() override {}
  void* shown = nullptr;
};

class TestList : public CDictListCtrl {
 public:
  void OnFirstTabChanged(int32_t column) override { firstChanges.push_back(column); }
  void OnSecondTabChanged(int32_t column) override { secondChanges.push_back(column); }
  std::vector<int32_t> firstChanges;
  std::vector<int32_t> secondChanges;
};

// Each test gets a fresh list with services, a draw list and an element pool behind it. Build
// fills the list, Pressed and Repeated make the two kinds of key state, and Settle runs out the
// animations, since a tab row that still slides would refuse the next key.
class DictListCtrlTest : public ProgramHeapArenaTest {
 protected:
  void SetUp() override {
    ProgramHeapArenaTest::SetUp();
    sounds_.clear();
    services_->playSystemSe = [](int32_t id, float) { sounds_.push_back(id); };
    ASSERT_TRUE(SetFrameRate(1));
    ASSERT_TRUE(Create2DDrawList());
    // The pool is sized before its address is handed over; a later resize could move the elements
    // away from that address.
    pool_.resize(kInfoMenuSharedStart + kPoolSpare);
    SetListElementPool(pool_.data(), static_cast<uint32_t>(pool_.size()));
    for (int32_t i = 0; i < 40; ++i) records_[i] = i;
  }
  void TearDown() override {
    // The list goes first, while the element pool and the draw list still exist; pool_ is a member
    // and lives until after TearDown.
    ListCtrlReset(&list_);
    ResetInfoMenuShared();
    DestroyDrawList();
  }

  // `entries` records, `lines` line controls (the last one only slides in).
  void Build(uint32_t entries, uint32_t lines) {
    // The list is set up for 40 items, the size of records_; entries may not exceed that, nor
    // lines the six in lines_. A failed ASSERT in here leaves Build alone, and the calling test
    // runs on.
    ListCtrlSetup(&list_, 40);
    ASSERT_NE(list_.items, nullptr);
    for (uint32_t i = 0; i < lines; ++i) ASSERT_TRUE(ListAddElement(&list_, &lines_[i]));
    for (uint32_t i = 0; i < entries; ++i) ASSERT_TRUE(ListAddItem(&list_, 0, &records_[i]));
    ListCtrlUpdate(&list_);
  }
  // Updates until the scroll and the tab rows' slides are over.
  void Settle() {
    for (int32_t i = 0; i < 20; ++i) ListCtrlUpdate(&list_);
  }
  // A fresh press sets both fields, a held key the repeat field alone; the handler wraps round for
  // the first and stops at the ends for the second.
  static DictListKeys Pressed(uint32_t bits) { return DictListKeys{bits, bits}; }
  static DictListKeys Repeated(uint32_t bits) { return DictListKeys{0, bits}; }

  // Static, because the sound hook above is a lambda without a capture and cannot reach a member
  // of the fixture object. It outlives a test, so SetUp empties it.
  static inline std::vector<int32_t> sounds_;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  std::vector<CListElement> pool_;
  int32_t records_[40];
  TestList list_;
  TestLine lines_[6];
};

// -------------------------------------------------------------- the list keys ---

TEST_F(DictListCtrlTest, CursorKeysMoveAndPlaySoundZero) {
  Build(10, 6);
  EXPECT_FALSE(HandleDictListInput(&list_, Repeated(kDictKeyUp))) << "a held up key stops at the top";
  EXPECT_TRUE(sounds_.empty());
  EXPECT_TRUE(HandleDictListInput(&list_, Pressed(kDictKeyDown)));
  Settle();
  EXPECT_EQ(list_.cursor, 1u);
  EXPECT_TRUE(HandleDictListInput(&list_, Pressed(kDictKeyUp)));
  Settle();
  EXPECT_EQ(list_.cursor, 0u);
  EXPECT_EQ(sounds_, (std::vector<int32_t>{0, 0}));
  EXPECT_TRUE(HandleDictListInput(&list_, Pressed(kDictKeyUp))) << "a fresh press wraps to the end";
  Settle();
  EXPECT_EQ(list_.cursor, 9u);
  EXPECT_FALSE(HandleDictListInput(&list_, Repeated(kDictKeyDown))) << "a held down key stops at the end";
}

TEST_F(DictListCtrlTest, KeysAreIgnoredWhileBusyInactiveOrATabSlides) {
  Build(10, 6);
  CDictRelativeTab tab;
  tab.LinkColumns();
  list_.firstTab = &tab;
  // Each of the three conditions is set with the others clear, so each refusal has one cause. The
  // checks at the end cover all three: no cursor move and no sound.
  list_.busy = 1;
  EXPECT_FALSE(HandleDictListInput(&list_, Pressed(kDictKeyDown)));
  list_.busy = 0;
  list_.inactive = 1;
  EXPECT_FALSE(HandleDictListInput(&list_, Pressed(kDictKeyDown)));
  list_.inactive = 0;
  tab.tabState = kTabMovingLeft;
  EXPECT_FALSE(HandleDictListInput(&list_, Pressed(kDictKeyDown)));
  EXPECT_EQ(list_.cursor, 0u);
  EXPECT_TRUE(sounds_.empty());
  // The tab row is local to the test and gone when TearDown resets the list, so the list must let
  // go of it here.
  list_.firstTab = nullptr;
}

TEST_F(DictListCtrlTest, TabKeysMoveOverAvailableColumnsAndCallTheRowsHook) {
  Build(10, 6);
  CDictRelativeTab first;
  first.LinkColumns();
  // Bits 0, 1 and 3 are set, so next goes 0, 1, 3 and previous goes from 3 back to 1, past the
  // clear bit 2.
  first.enabledTabs = 0b1011;  // no wars
  CDictEventTab second;
  second.LinkColumns();
  list_.firstTab = &first;
  list_.secondTab = &second;

  EXPECT_TRUE(HandleDictListInput(&list_, Pressed(kDictKeyFirstNext)));
  Settle();
  EXPECT_TRUE(HandleDictListInput(&list_, Pressed(kDictKeyFirstNext)));
  Settle();
  EXPECT_EQ(list_.firstChanges, (std::vector<int32_t>{1, 3})) << "column 2 is not available";
  EXPECT_TRUE(HandleDictListInput(&list_, Repeated(kDictKeyFirstPrev))) << "held, off the first column";
  Settle();
  EXPECT_EQ(first.current, 1);
  // Set by hand to stand on the first column, where held and pressed differ: the held key is
  // refused, the pressed one wraps from 0 to 3.
  first.current = 0;
  EXPECT_FALSE(HandleDictListInput(&list_, Repeated(kDictKeyFirstPrev))) << "held on the first column";
  EXPECT_TRUE(HandleDictListInput(&list_, Pressed(kDictKeyFirstPrev))) << "pressed, it wraps";
  Settle();
  EXPECT_EQ(first.current, 3);

  // Cleared first, so that a nonzero value below has to come from the second row's key.
  list_.needsLayout = 0;
  EXPECT_TRUE(HandleDictListInput(&list_, Pressed(kDictKeySecondNext)));
  EXPECT_EQ(list_.secondChanges, (std::vector<int32_t>{1}));
  EXPECT_NE(list_.needsLayout, 0) << "the list is marked changed";
  list_.firstTab = list_.secondTab = nullptr;
}

TEST_F(DictListCtrlTest, RowWhoseOnlyAvailableColumnIsCurrentIgnoresItsKeys) {
  Build(10, 6);
  CDictRelativeTab tab;
  tab.LinkColumns();
  // Bit 0 alone leaves no other column in either direction, so even a fresh press, which would
  // wrap elsewhere, moves nothing, plays nothing and calls no hook.
  tab.enabledTabs = 0b1;
  list_.firstTab = &tab;
  EXPECT_FALSE(HandleDictListInput(&list_, Pressed(kDictKeyFirstNext)));
  EXPECT_FALSE(HandleDictListInput(&list_, Pressed(kDictKeyFirstPrev)));
  EXPECT_TRUE(list_.firstChanges.empty());
  EXPECT_TRUE(sounds_.empty());
  list_.firstTab = nullptr;
}

TEST_F(DictListCtrlTest, PageKeysPageAndPageUpNearTheStartStopsAtLineZero) {
  Build(30, 6);  // five visible lines
  EXPECT_TRUE(HandleDictListInput(&list_, Repeated(kDictKeyPageDown)));
  EXPECT_GT(list_.cursor, 0u);
  list_.top = 2;
  list_.cursor = 2;
  EXPECT_TRUE(HandleDictListInput(&list_, Repeated(kDictKeyPageUp)));
  EXPECT_EQ(list_.top, 0u);
  EXPECT_EQ(list_.cursor, 0u);
  EXPECT_FALSE(HandleDictListInput(&list_, Repeated(kDictKeyPageUp))) << "nothing above line 0";

  list_.top = 10;
  list_.cursor = 12;
  EXPECT_TRUE(PageUpDictList(&list_));
  EXPECT_EQ(list_.cursor, 10u) << "off the top line the cursor goes to it";
  EXPECT_TRUE(PageUpDictList(&list_));
  EXPECT_EQ(list_.top, 6u) << "a page is the visible lines less one";
  EXPECT_EQ(list_.cursor, 6u);
}

// ---------------------------------------------------------- the scroll bar ---

TEST_F(DictListCtrlTest, ScrollBarStandsBesideTheLinesAndItsThumbFollowsTheTop) {
  ResetDictListLayout(&list_);
  EXPECT_EQ(list_.scrollBar, &list_.ownScrollBar);
  EXPECT_EQ(list_.spacing, kDictListSpacing);
  Build(30, 6);
  const CScrollBar& bar = list_.ownScrollBar;
  EXPECT_FLOAT_EQ(bar.x, static_cast<float>(list_.areaLeft) + kLineWidth + 2.0f);
  EXPECT_FLOAT_EQ(bar.y, static_cast<float>(list_.areaTop) + 8.0f);
  // Five lines and the four gaps between them, less 16: the bar begins 8 below the area's top, so
  // it also ends 8 short of the lines' lower edge.
  EXPECT_FLOAT_EQ(bar.length, (kDictLineTextHeight + kDictListSpacing) * 5.0f - kDictListSpacing - 16.0f);
  EXPECT_EQ(bar.total, 30u);
  EXPECT_EQ(bar.visible, 5u);

  list_.top = 12;
  list_.cursor = 12;
  ListCtrlUpdate(&list_);
  EXPECT_FLOAT_EQ(bar.thumb, 12.0f);
  // The cursor stands on the top line, so one step up has to scroll from 12 to 11, and a single
  // update leaves the thumb between the two.
  ASSERT_TRUE(ListCursorPrev(&list_));
  ListCtrlUpdate(&list_);
  EXPECT_GT(bar.thumb, 11.0f);
  EXPECT_LT(bar.thumb, 12.0f) << "a quarter of the way while the scroll runs";
  Settle();
  EXPECT_FLOAT_EQ(bar.thumb, static_cast<float>(list_.top));
}

TEST_F(DictListCtrlTest, UpdateCopiesTheBusyByteIntoTheTabRows) {
  Build(3, 6);
  CDictKingdomTab tab;
  tab.LinkColumns();
  list_.firstTab = &tab;
  list_.busy = 1;
  ListCtrlUpdate(&list_);
  EXPECT_EQ(tab.busy, 1);
  list_.busy = 0;
  ListCtrlUpdate(&list_);
  EXPECT_EQ(tab.busy, 0);
  list_.firstTab = nullptr;
}

// ------------------------------------------------------------ the tab rows ---

TEST_F(DictListCtrlTest, TabSubclassesFillTheirColumnsOnceEachSetUp) {
  struct Case {
    CDictListTabCtrl* tab;
    int32_t columns;
  };
  CDictKingdomTab kingdoms;
  CDictEventTab events;
  CDictRelativeTab relative;
  for (const Case& c : {Case{&kingdoms, 6}, Case{&events, 4}, Case{&relative, 4}}) {
    c.tab->LinkColumns();
    c.tab->LinkColumns();
    EXPECT_EQ(c.tab->tabCount, c.columns) << "set up twice, the labels are not added twice";
    // One bit for each column: six columns give 63, four give 15.
    EXPECT_EQ(c.tab->enabledTabs, (1u << c.columns) - 1u);
    EXPECT_EQ(c.tab->columnCount, 2);
    EXPECT_EQ(c.tab->records[0].flags, kTabElementInUse);
  }
  EXPECT_NE(kingdoms.arrowsLaidOut, 0);
  EXPECT_NE(kingdoms.arrowsActive, 0);
  EXPECT_FLOAT_EQ(kingdoms.arrowWidth, 224.0f);
  EXPECT_EQ(events.arrowsLaidOut, 0) << "the event row only places its inactive arrows";
  EXPECT_EQ(relative.arrowsLaidOut, 0);
}

TEST_F(DictListCtrlTest, ArrowsStandAroundTheCentreAndBlinkUnlessBusy) {
  CDictRelativeTab tab;
  tab.LinkColumns();
  // The frame spans 102 to 354 and 168 to 204, which puts the centre at 228, 186. The strip of 198
  // starts half its width to the left, at 129, and the tab width adds the last argument: 198 + 6 =
  // 204.
  PlaceDictTab(&tab, Point2D{102.0f, 168.0f}, Point2D{252.0f, 36.0f}, 198.0f, 6.0f);
  EXPECT_FLOAT_EQ(tab.centreX, 228.0f);
  EXPECT_FLOAT_EQ(tab.centreY, 186.0f);
  EXPECT_FLOAT_EQ(tab.stripX, 228.0f - 99.0f);
  EXPECT_FLOAT_EQ(tab.GetTabWidth(), 204.0f);
  EXPECT_EQ(tab.clipLeft, 102) << "a sliding label is clipped to the frame";
  EXPECT_EQ(tab.clipWidth, 252);

  UpdateDictTabArrows(&tab);
  EXPECT_EQ(tab.blinkPhase, 0) << "not laid out yet";
  // The arrows' centres lie half of 192 either side of 228, at 132 and 324.
  LayOutDictTabArrows(&tab, 192.0f, true);
  const float left = (tab.arrows[0].x0 + tab.arrows[0].x1) * 0.5f;
  const float right = (tab.arrows[1].x0 + tab.arrows[1].x1) * 0.5f;
  EXPECT_NEAR(left, 228.0f - 96.0f, 0.01f);
  EXPECT_NEAR(right, 228.0f + 96.0f, 0.01f);
  UpdateDictTabArrows(&tab);
  EXPECT_EQ(tab.blinkPhase, 1);
  tab.busy = 1;
  UpdateDictTabArrows(&tab);
  EXPECT_EQ(tab.blinkPhase, 1);
  tab.busy = 0;
  tab.blinkPhase = 59;
  UpdateDictTabArrows(&tab);
  EXPECT_EQ(tab.blinkPhase, 0) << "modulo 60";
}

TEST_F(DictListCtrlTest, LabelShowsTheColumnsRecordAndNothingWithoutOne) {
  CDictRelativeTab tab;
  tab.LinkColumns();
  PlaceDictTab(&tab, Point2D{0.0f, 0.0f}, Point2D{252.0f, 36.0f}, 198.0f, 6.0f);
  tab.records[1].text = "AB";
  CDictListTabCtrl::CColumn& column = tab.ownColumns[0];
  // The id, not the column's slot, picks the record: slot 0 shows record 1.
  column.id = 1;
  DrawDictTabLabel(&column);
  EXPECT_FALSE(column.glyphs[0].IsHidden());
  EXPECT_FALSE(column.glyphs[1].IsHidden());
  for (const int32_t id : {-1, 28, 4}) {
    column.id = id;
    DrawDictTabLabel(&column);  // an empty label, no read past the records
  }
}

// ----------------------------------------------------------------- drawing ---

TEST_F(DictListCtrlTest, DrawQueuesFrameScrollBarTabsThenLines) {
  Build(30, 6);
  CDictRelativeTab tab;
  tab.LinkColumns();
  PlaceDictTab(&tab, Point2D{102.0f, 168.0f}, Point2D{252.0f, 36.0f}, 198.0f, 6.0f);
  LayOutDictTabArrows(&tab, 192.0f, true);
  list_.firstTab = &tab;
  ListCtrlUpdate(&list_);
  // Emptied just before the draw, so that entry 0 is the first thing DrawDictList queues.
  Reset2DDrawList();
  DrawDictList(&list_);
  ASSERT_GT(Get2DDrawListCount(), 0);
  EXPECT_EQ(Get2DDrawEntry(0)->first, &list_.frame);
  EXPECT_TRUE(IsRangeQueued(&tab.background, &tab.background + 1));
  EXPECT_TRUE(IsRangeQueued(&tab.arrows[0], &tab.arrows[2]));
  EXPECT_TRUE(IsRangeQueued(&list_.scissors[0], &list_.scissors[1]));
  int32_t tabAt = -1;
  int32_t linesAt = -1;
  for (int32_t i = 0; i < Get2DDrawListCount(); ++i) {
    if (Get2DDrawEntry(i)->first == &tab.background) tabAt = i;
    if (Get2DDrawEntry(i)->first == &list_.scissors[0]) linesAt = i;
  }
  EXPECT_LT(tabAt, linesAt);
  list_.firstTab = nullptr;
}

}  // namespace
