// The generic list control: the element pool, set-up and line geometry,
// the cursor moves with their scroll animation, paging, line states,
// finding and showing records, tabs keeping their positions, sorting, the
// decide notification, the scroll bar's numbers and the draw order.

#include "game/ui/list_ctrl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"
#include "tests/engine/core/program_heap_arena.h"
#include "tests/game/ui/queued_range.h"
#include "tests/support/scoped_services.h"

namespace {

// All lines are 400 by 30, so with no spacing the pitch is 30 and the expected positions below are
// multiples of it.
constexpr float kLineWidth = 400.0f;
constexpr float kLineHeight = 30.0f;
// Elements left for lists behind the pool's reserved start. Tests that use up or overrun the pool
// count from this number.
constexpr uint32_t kPoolSpare = 400;

// A line that keeps what the list hands it. Layout is replaced by a counter, so the base class's
// cursor pieces are not placed here; CursorLine further down keeps the base Layout for that
// purpose.
class TestLine : public CListLineCtrl {
 public:
  void SetData(void* record) override { shown = record; }
  void Layout() override { ++layouts; }
  Point2D GetSize() const override { return Point2D{kLineWidth, kLineHeight}; }

  // The last record handed over, or null while the list has given this line none. RecordOf turns
  // null into -1.
  void* shown = nullptr;
  int32_t layouts = 0;
};

// A header that counts its calls, so a test can tell that the list drives it once per update and
// once per draw.
class TestIndex : public CListIndexCtrl {
 public:
  void Update() override { ++updates; }
  void Draw() override { ++draws; }
  int32_t updates = 0;
  int32_t draws = 0;
};

// A tab control without columns or drawing of its own. The tests set `strip` to steer how
// SetPosition shifts the list, and `unlinked` shows that a list reset lets go of the tabs.
class TestTabs : public CTabBase {
 public:
  void LinkColumns() override {}
  Point2D GetStripSize() const override { return strip; }
  void PlaceAgainstList(CListBase*) override { ++placed; }
  void UnlinkColumns() override { ++unlinked; }
  Point2D strip{0.0f, 0.0f};
  int32_t placed = 0;
  int32_t unlinked = 0;
};

// Each test gets a pool, a draw list, 64 numbered records and one list with up to eight lines. The
// base fixture's SetUp runs first, ahead of everything the list code needs.
class ListCtrlTest : public ProgramHeapArenaTest {
 protected:
  void SetUp() override {
    ProgramHeapArenaTest::SetUp();
    sounds_.clear();
    // The lambda captures nothing, so the log it writes to has to be a static member, and it is
    // emptied above because it outlives each test.
    services_->playSystemSe = [](int32_t id, float) { sounds_.push_back(id); };
    // One tick per update. The blink and scroll counts below depend on it, and tests that change
    // the rate set it themselves.
    ASSERT_TRUE(SetFrameRate(1));
    ASSERT_TRUE(Create2DDrawList());
    pool_.resize(kInfoMenuSharedStart + kPoolSpare);
    SetListElementPool(pool_.data(), static_cast<uint32_t>(pool_.size()));
    // Each record's value equals its index, so a sort by value gives an order that can be read off
    // the index.
    for (int32_t i = 0; i < 64; ++i) records_[i] = i;
  }
  void TearDown() override {
    // The list goes first, while the pool, the lines and the records it points to still exist.
    ListCtrlReset(&list_);
    ResetInfoMenuShared();
    DestroyDrawList();
  }

  // `entries` records 0.. (tab 0), `lines` line controls.
  // A reset list's block stays taken until the pool is lent again, which
  // each build does.
  void Build(uint32_t entries, uint32_t lines, float spacing = 0.0f) {
    // Without lending the pool again the table tests would run dry: 400 spare elements hold six
    // blocks of 64, and the cursor table builds eight times.
    SetListElementPool(pool_.data(), static_cast<uint32_t>(pool_.size()));
    ListCtrlSetup(&list_, 64);
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with a
    // half-built list.
    ASSERT_NE(list_.items, nullptr);
    // Set ahead of the lines, because each ListAddElement already works out the bottom of the area
    // from the spacing.
    list_.spacing = spacing;
    for (uint32_t i = 0; i < lines; ++i) ASSERT_TRUE(ListAddElement(&list_, &lines_[i]));
    for (uint32_t i = 0; i < entries; ++i) ASSERT_TRUE(ListAddItem(&list_, 0, &records_[i]));
    // This update sorts and fills the lines. It also spends one blink tick, which the blink test
    // has to count.
    ListCtrlUpdate(&list_);
  }
  // Updates until the scroll animation is over; the number of updates.
  int32_t Settle() {
    int32_t updates = 0;
    // The cap of 20 turns a scroll that does not end into a failed count instead of a hang; the
    // longest scroll expected here takes 4 updates.
    while (list_.scrollState != kListCtrlScrollIdle && updates < 20) {
      ListCtrlUpdate(&list_);
      ++updates;
    }
    return updates;
  }
  int32_t RecordOf(const TestLine& line) const {
    return line.shown == nullptr ? -1 : *static_cast<const int32_t*>(line.shown);
  }
  std::vector<int32_t> LineIds(uint32_t lines) const {
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < lines; ++i) ids.push_back(lines_[i].id);
    return ids;
  }

  static inline std::vector<int32_t> sounds_;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  // Must keep its size while it is lent, since a resize could move the elements that the list
  // points at.
  std::vector<CListElement> pool_;
  int32_t records_[64];
  CListCtrl list_;
  // Linked into the list through their own members, so one line can be in it only once. Most tests
  // use seven: six that show entries and a spare for the one sliding in.
  TestLine lines_[8];
};

// ------------------------------------------------------------------ the pool ---

TEST_F(ListCtrlTest, PoolHandsOutElementsFromTheReservedStartUntilItIsFull) {
  // 401 asked with 400 left. The refusal must also leave the fill mark alone, or the next request
  // would start too late.
  EXPECT_EQ(AllocateListElements(kPoolSpare + 1), nullptr) << "more than is left";
  EXPECT_EQ(GetInfoMenuShared().fill, kInfoMenuSharedStart);
  EXPECT_EQ(AllocateListElements(100), &pool_[kInfoMenuSharedStart]);
  EXPECT_EQ(AllocateListElements(300), &pool_[kInfoMenuSharedStart + 100]);
  EXPECT_EQ(AllocateListElements(1), nullptr);
  // The fill mark is now start + 400. Adding 0xFFFFFFFF in 32 bits gives start + 399, which a
  // plain comparison of the sum with the pool size would let through.
  EXPECT_EQ(AllocateListElements(0xFFFFFFFFu), nullptr) << "a huge count must not wrap past the end";
  ResetInfoMenuShared();
  EXPECT_EQ(AllocateListElements(1), nullptr) << "no pool lent";
}

TEST_F(ListCtrlTest, ListWithoutABlockStaysEmpty) {
  // Takes 390 of the 400, so the 10 left cannot hold the 64 that set-up asks for. The list then
  // has no block, and each call on it must refuse rather than touch null items.
  ASSERT_NE(AllocateListElements(kPoolSpare - 10), nullptr);
  ListCtrlSetup(&list_, 64);
  EXPECT_EQ(list_.items, nullptr);
  EXPECT_FALSE(ListAddItem(&list_, 0, &records_[0]));
  EXPECT_EQ(list_.itemCount, 0u);
  EXPECT_EQ(ListCurrentRecord(&list_), nullptr);
  EXPECT_FALSE(ListCursorNext(&list_));
}

TEST_F(ListCtrlTest, SetUpAgainKeepsItsBlockUnlessItMustGrowOrWasReset) {
  ListCtrlSetup(&list_, 32);
  CListElement* const first = list_.items;
  ListCtrlSetup(&list_, 32);
  EXPECT_EQ(list_.items, first);
  ListCtrlSetup(&list_, 40);
  // The old block is not handed back, so the new one begins right behind its 32 elements.
  EXPECT_EQ(list_.items, first + 32) << "40 items do not fit a block of 32";
  EXPECT_EQ(list_.blockCapacity, 40u);
  ListCtrlReset(&list_);
  EXPECT_EQ(list_.items, nullptr);
  // The pool lent anew: the next block starts at the reserved start again.
  SetListElementPool(pool_.data(), static_cast<uint32_t>(pool_.size()));
  ListCtrlSetup(&list_, 8);
  EXPECT_EQ(list_.items, &pool_[kInfoMenuSharedStart]);
}

// -------------------------------------------------------------- set-up, items ---

TEST_F(ListCtrlTest, AddsAreRefusedPastCapacityAndForBadTabBits) {
  ListCtrlSetup(&list_, 3);
  // Tabs are bits in a 32-bit mask and the accepted numbers run from 0 to 27, so 28 and -1 are
  // both turned away before any shift.
  EXPECT_FALSE(ListAddItem(&list_, 28, &records_[0]));
  EXPECT_FALSE(ListAddItem(&list_, -1, &records_[0]));
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(ListAddItem(&list_, 1, &records_[i]));
  EXPECT_FALSE(ListAddItem(&list_, 1, &records_[3]));
  EXPECT_EQ(list_.itemCount, 3u);
  EXPECT_EQ(list_.visibleCount, 3u) << "without a tab control every tab is shown";
  // Tab 1 is stored as 1 << 1, which is 2.
  EXPECT_EQ(list_.items[2].tabBits, 2u);
  EXPECT_EQ(list_.items[2].flags, kListElementInUse);
}

TEST_F(ListCtrlTest, LinesStackDownTheAreaWhoseBottomEndsAtTheLastLine) {
  Build(10, 4, 4.5f);
  EXPECT_EQ(list_.lineCount, 4u);
  // trunc(30 + 4.5) = 34 per line before the last.
  EXPECT_EQ(list_.areaBottom, 3 * 34);
  EXPECT_EQ(list_.cursor, 0u);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(lines_[i].owner, &list_);
    EXPECT_EQ(lines_[i].link, &list_.notify);
    EXPECT_FLOAT_EQ(lines_[i].y, 34.5f * static_cast<float>(i));
    EXPECT_EQ(lines_[i].id, static_cast<int32_t>(i));
  }
  // The line is already chained through its own `next`; linking it twice would damage the chain.
  EXPECT_FALSE(ListAddElement(&list_, &lines_[2])) << "a line already in the list";
}

TEST_F(ListCtrlTest, PositionAddsMarginsTabStripAndHeaderAndCentresUnderAWideStrip) {
  TestTabs tabs;
  TestIndex index;
  ListCtrlSetup(&list_, 8);
  ASSERT_TRUE(ListAddElement(&list_, &lines_[0]));
  ASSERT_TRUE(ListAddElement(&list_, &lines_[1]));
  list_.tab = &tabs;
  list_.header = &index;
  tabs.strip = Point2D{500.0f, 40.0f};
  index.width = 10.0f;
  list_.SetPosition(100.7f, 50.2f);
  // x: 100.7 + 19 + (500 - 400) / 2; y: 50.2 + 16 + 40 + 36.
  EXPECT_EQ(list_.areaLeft, 169);
  // The right edge moves with the left one, so the width of 1280 is kept. The sums of 169.7 and
  // 142.2 are cut, not rounded up.
  EXPECT_EQ(list_.areaRight, 1280 + 169);
  EXPECT_EQ(list_.areaTop, 142);
  EXPECT_EQ(list_.areaBottom, 30 + 142);
  EXPECT_EQ(list_.needsLayout, 1);
  // Centring would give (300 - 400) / 2 = -50 here. That negative shift is dropped, leaving just
  // the margins of 19 and 16.
  tabs.strip = Point2D{300.0f, 0.0f};
  list_.tab = &tabs;
  list_.header = nullptr;
  list_.areaLeft = list_.areaTop = 0;
  list_.SetPosition(0.0f, 0.0f);
  EXPECT_EQ(list_.areaLeft, 19) << "a narrower strip shifts nothing";
  EXPECT_EQ(list_.areaTop, 16);
  // `tabs` ends with this test body, but TearDown resets the list afterwards, and a reset calls
  // UnlinkColumns on the tab control still attached.
  list_.tab = nullptr;
}

TEST_F(ListCtrlTest, PositionsAndPitchesOffScreenOrNaNKeepTheAreaWhole) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float x, y;
    int32_t leftSign, topSign;  // -1, 0 or 1: where the area must end up
  };
  const Case cases[] = {
      {"NaN is no offset", kNaN, kNaN, 0, 0},
      {"far right and down", 1e30f, 1e30f, 1, 1},
      {"far left and up", -1e30f, -1e30f, -1, -1},
      {"infinities", std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetPosition moves the area from where it stands, so each case starts again from a 1280 by
    // 720 area at the origin.
    list_.areaLeft = list_.areaTop = 0;
    list_.areaRight = 1280;
    list_.areaBottom = 720;
    list_.SetPosition(c.x, c.y);
    // Gives 1, 0 or -1 for the sign. For NaN the expected 0 means that the margins are dropped as
    // well; treating NaN as 0 would have given 19 and 16.
    EXPECT_EQ((list_.areaLeft > 0) - (list_.areaLeft < 0), c.leftSign);
    EXPECT_EQ((list_.areaTop > 0) - (list_.areaTop < 0), c.topSign);
    // A huge offset has to be limited before it reaches the integer edges, and by the same amount
    // for both, or one edge would overflow and the size would change.
    EXPECT_EQ(list_.areaRight - list_.areaLeft, 1280) << "the area keeps its size";
    EXPECT_EQ(list_.areaBottom - list_.areaTop, 720);
  }
  // A NaN gap between lines gives the lines no room instead of a wild bottom.
  ListCtrlReset(&list_);
  ListCtrlSetup(&list_, 8);
  list_.spacing = kNaN;
  ASSERT_TRUE(ListAddElement(&list_, &lines_[0]));
  ASSERT_TRUE(ListAddElement(&list_, &lines_[1]));
  // Two lines leave one pitch of room, and a NaN pitch counts as 0, so top and bottom coincide.
  EXPECT_EQ(list_.areaBottom, list_.areaTop);
  list_.spacing = 1e30f;
  ASSERT_TRUE(ListAddElement(&list_, &lines_[2]));
  // Three lines at a pitch of about 1e30 lie far beyond a 32-bit integer. The bottom has to be
  // limited instead of turning negative.
  EXPECT_GT(list_.areaBottom, list_.areaTop) << "a huge gap pushes the bottom down, never round";
}

TEST_F(ListCtrlTest, IndexStandsOverTheLinesBesideTabsOrWithoutLines) {
  TestIndex index;
  list_.areaLeft = 100;
  list_.areaTop = 200;
  index.Place(&list_);
  // The width is the line width less 4, so 0 - 4 gives -4 when there is no line to ask.
  EXPECT_FLOAT_EQ(index.GetSize().x, -4.0f) << "no lines: the line width counts as 0";
  ListCtrlSetup(&list_, 8);
  ASSERT_TRUE(ListAddElement(&list_, &lines_[0]));
  list_.areaLeft = 100;
  list_.areaTop = 200;
  index.Place(&list_);
  // Over the lines the header stands 2 right of the area and 30 above it: 100 + 2 and 200 - 30.
  EXPECT_FLOAT_EQ(index.x, 102.0f);
  EXPECT_FLOAT_EQ(index.y, 170.0f);
  EXPECT_FLOAT_EQ(index.GetSize().x, kLineWidth - 4.0f);
  EXPECT_FLOAT_EQ(index.GetSize().y, 36.0f);
  // Beside tabs the offsets are 19 to the right and 40 up, so the same area gives 119 and 160.
  index.PlaceBesideTabs(&list_);
  EXPECT_FLOAT_EQ(index.x, 119.0f);
  EXPECT_FLOAT_EQ(index.y, 160.0f);
  index.Clear();
  EXPECT_FLOAT_EQ(index.GetSize().x, 0.0f);
}

TEST_F(ListCtrlTest, BlinkRunsRoundAMinuteOnlyWhileTheListTakesInputAndSetCursorClamps) {
  Build(10, 4);
  ASSERT_TRUE(SetFrameRate(2));
  ASSERT_EQ(GetStepTicks(), 2);
  // The wrap takes off 60 rather than restarting at 0: 1 + 31 * 2 = 63 becomes 3, so no tick is
  // lost at two ticks per frame.
  for (int32_t frame = 0; frame < 31; ++frame) ListCtrlUpdate(&list_);
  EXPECT_EQ(list_.blinkPhase, 3) << "1 tick in the build, then 62: round the 60 once and 3 on";
  list_.inactive = 1;
  ListCtrlUpdate(&list_);
  EXPECT_EQ(list_.blinkPhase, 0) << "held while inactive";
  ASSERT_TRUE(SetFrameRate(1));
  ListSetCursor(&list_, 7);
  EXPECT_EQ(list_.cursor, 7u);
  // Ten entries make 9 the last index. The empty list below has no last index to clamp to, so
  // there the cursor must stay put.
  ListSetCursor(&list_, 500);
  EXPECT_EQ(list_.cursor, 9u) << "clamped to the last entry";
  ListCtrlReset(&list_);
  Build(0, 4);
  ListSetCursor(&list_, 3);
  EXPECT_EQ(list_.cursor, 0u) << "an empty list keeps its cursor";
}

// ------------------------------------------------------------ cursor moves ---

TEST_F(ListCtrlTest, CursorMovesWrapAndStartTheRightScroll) {
  // Cursor and top are written straight into the list to reach each starting point without playing
  // earlier moves.
  struct Case {
    const char* name;
    uint32_t entries, lines, cursor, top;
    bool next;
    uint32_t cursorAfter;
    int32_t state;      // scrollState after the move
    float pitches;      // scrollTo - scrollFrom in pitches
    uint8_t wrap;
  };
  // Seven lines show six entries, so ten entries have 4 as their last top. With top 0 the bottom
  // row is 5, and moving to 6 scrolls one pitch up. A wrap between 9 and 0 slides a whole page of
  // six pitches, while four entries fit and wrap without any scroll.
  const Case cases[] = {
      {"next inside the page", 10, 7, 2, 0, true, 3, kListCtrlScrollIdle, 0.0f, 0},
      {"next past the page", 10, 7, 5, 0, true, 6, kListCtrlScrollingDown, -1.0f, 0},
      {"next wraps with a jump", 10, 7, 9, 4, true, 0, kListCtrlScrollingDown, -6.0f, 1},
      {"next wraps a short list", 4, 7, 3, 0, true, 0, kListCtrlScrollIdle, 0.0f, 0},
      {"prev inside the page", 10, 7, 3, 0, false, 2, kListCtrlScrollIdle, 0.0f, 0},
      {"prev above the page", 10, 7, 4, 4, false, 3, kListCtrlScrollingUp, 1.0f, 0},
      {"prev wraps with a jump", 10, 7, 0, 0, false, 9, kListCtrlScrollingUp, 6.0f, 1},
      {"prev wraps a short list", 4, 7, 0, 0, false, 3, kListCtrlScrollIdle, 0.0f, 0},
  };
  for (const Case& c : cases) {
    Build(c.entries, c.lines);
    list_.cursor = c.cursor;
    list_.top = c.top;
    EXPECT_TRUE(c.next ? ListCursorNext(&list_) : ListCursorPrev(&list_)) << c.name;
    // The cursor jumps at once; only the lines follow through the animation. That is why it is
    // checked here without an update.
    EXPECT_EQ(list_.cursor, c.cursorAfter) << c.name;
    EXPECT_EQ(list_.scrollState, c.state) << c.name;
    // The scroll range, wrap mark and previous top are only compared when a scroll has started.
    if (c.state != kListCtrlScrollIdle) {
      EXPECT_FLOAT_EQ(list_.scrollTo - list_.scrollFrom, c.pitches * kLineHeight) << c.name;
      EXPECT_EQ(list_.wrapScroll, c.wrap) << c.name;
      EXPECT_EQ(list_.prevTop, c.top) << c.name;
    }
    ListCtrlReset(&list_);
  }
}

TEST_F(ListCtrlTest, CursorMovesAreRefusedOnAnEmptyListAndWhileHidden) {
  Build(0, 4);
  EXPECT_FALSE(ListCursorNext(&list_));
  EXPECT_FALSE(ListCursorPrev(&list_));
  EXPECT_FALSE(ListPageDown(&list_));
  EXPECT_FALSE(ListPageUp(&list_));
  ListCtrlReset(&list_);
  Build(5, 4);
  // The list has entries this time, so the refusal comes from the hidden cursor alone, and the
  // cursor must not move behind it.
  list_.cursorHidden = 1;
  EXPECT_FALSE(ListCursorNext(&list_));
  EXPECT_EQ(list_.cursor, 0u);
}

TEST_F(ListCtrlTest, ScrollAnimationEndsWithTheLinesAtRestOnTheNewTop) {
  struct Case {
    const char* name;
    int32_t ticksPerFrame;
    uint32_t cursor, top;
    bool next;
    uint32_t topAfter;
    int32_t updates;
  };
  // A scroll has four steps, one per tick. One line and a whole wrapped page both take 4 updates,
  // and at two ticks a frame the same scroll takes 2.
  const Case cases[] = {
      {"one line down", 1, 5, 0, true, 1, 4},
      {"one line up", 1, 4, 4, false, 3, 4},
      {"wrap down to the start", 1, 9, 4, true, 0, 4},
      {"wrap up to the end", 1, 0, 0, false, 4, 4},
      {"two steps a frame at 30 per second", 2, 9, 4, true, 0, 2},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetFrameRate(c.ticksPerFrame));
    Build(10, 7);
    list_.cursor = c.cursor;
    list_.top = c.top;
    // The top was written by hand, so the lines must be laid out for it before the move starts
    // from there.
    ListCtrlLayoutElements(&list_, c.top);
    ASSERT_TRUE(c.next ? ListCursorNext(&list_) : ListCursorPrev(&list_)) << c.name;
    EXPECT_EQ(Settle(), c.updates) << c.name;
    EXPECT_EQ(list_.top, c.topAfter) << c.name;
    EXPECT_EQ(list_.wrapScroll, 0) << c.name;
    for (uint32_t i = 0; i < 7; ++i) {
      EXPECT_FLOAT_EQ(lines_[i].y, kLineHeight * static_cast<float>(i)) << c.name << " line " << i;
      // Line numbers run round at the end of the list: with top 4 the spare seventh line gets (4 +
      // 6) % 10 = 0, the entry that would wrap in.
      EXPECT_EQ(lines_[i].id, static_cast<int32_t>((c.topAfter + i) % 10)) << c.name << " line " << i;
    }
    ListCtrlReset(&list_);
  }
  ASSERT_TRUE(SetFrameRate(1));
}

TEST_F(ListCtrlTest, ScrollingLinesSlideBetweenTheirPlaces) {
  Build(10, 7);
  list_.cursor = 5;
  ASSERT_TRUE(ListCursorNext(&list_));
  // The first update shows the starting position and the slide begins with the second, so two
  // updates are needed to see movement.
  ListCtrlUpdate(&list_);  // step 0: not moved yet
  EXPECT_FLOAT_EQ(lines_[0].y, 0.0f);
  ListCtrlUpdate(&list_);  // step 1: sin(pi/8) of a pitch up
  EXPECT_NEAR(lines_[0].y, -0.382683f * kLineHeight, 1e-3);
  EXPECT_NEAR(lines_[6].y, (6.0f - 0.382683f) * kLineHeight, 1e-3);
  EXPECT_EQ(lines_[6].id, 6) << "the hidden last line carries the entry sliding in";
}

// ------------------------------------------------------------------- paging ---

TEST_F(ListCtrlTest, PagesMoveByAPageLessOneDownAndAWholePageUp) {
  // Down first goes to the bottom row: with top 0, cursor 1 becomes 5. From there the top moves by
  // 5, so entry 5 stays visible as the top row and the cursor lands on 10. Near the end the top
  // stops at 20 - 6 = 14 and the cursor at 19.
  struct Case {
    const char* name;
    uint32_t entries, cursor, top;
    bool down;
    uint32_t cursorAfter, topAfter;
  };
  // 7 lines: 6 visible.
  const Case cases[] = {
      {"down to the bottom line", 20, 1, 0, true, 5, 0},
      {"down from the bottom line", 20, 5, 0, true, 10, 5},
      {"down near the end", 20, 17, 12, true, 19, 14},
      {"down in a short list", 4, 0, 0, true, 3, 0},
      {"up to the top line", 20, 9, 5, false, 5, 5},
      {"up from the top line", 20, 10, 10, false, 4, 4},
      {"up from a low top", 20, 3, 3, false, 0, 0},
  };
  for (const Case& c : cases) {
    Build(c.entries, 7);
    list_.cursor = c.cursor;
    list_.top = c.top;
    ListCtrlLayoutElements(&list_, c.top);
    // Up first goes to the top row, so cursor 9 with top 5 becomes 5. From the top row it moves
    // six: top 10 becomes 4 with the cursor on it, and top 3 stops at 0.
    EXPECT_TRUE(c.down ? ListPageDown(&list_) : ListPageUp(&list_)) << c.name;
    EXPECT_EQ(list_.cursor, c.cursorAfter) << c.name;
    EXPECT_EQ(list_.top, c.topAfter) << c.name;
    // Paging jumps without an animation, so the lines must already carry the new entries when the
    // call returns.
    EXPECT_EQ(list_.scrollState, kListCtrlScrollIdle) << c.name;
    EXPECT_EQ(lines_[0].id, static_cast<int32_t>(c.topAfter)) << c.name;
    ListCtrlReset(&list_);
  }
}

// --------------------------------------------------------------- line state ---

TEST_F(ListCtrlTest, LinesShowFocusStateAndOnlyEntriesThatExist) {
  Build(4, 7);
  // The flags are set on the entries; the next update has to carry them over to the lines that
  // show them.
  list_.items[1].flags |= kListElementDisabled;
  list_.items[2].flags |= kListElementChecked;
  list_.cursor = 2;
  ListCtrlUpdate(&list_);
  for (uint32_t i = 0; i < 7; ++i) {
    const TestLine& line = lines_[i];
    EXPECT_EQ(line.IsActive(), i < 4) << i;
    EXPECT_EQ(line.id, i < 4 ? static_cast<int32_t>(i) : -1) << i;
    EXPECT_EQ((line.flags & kListLineFocused) != 0, i == 2) << i;
    EXPECT_EQ((line.flags & kPadEventFocusArrived) != 0, false) << "no cursor sound from the refresh";
    EXPECT_EQ((line.flags & kPadEventDisabled) != 0, i == 1) << i;
    EXPECT_EQ((line.flags & kPadEventEnabled) != 0, i != 1) << i;
    EXPECT_EQ((line.flags & kListLineChecked) != 0, i == 2) << i;
    EXPECT_GT(line.layouts, 0) << "inactive lines are laid out too";
  }
  EXPECT_EQ(RecordOf(lines_[3]), 3);
  // Hiding the cursor takes the focus from the line it stands on, though the cursor index itself
  // remains 2.
  list_.cursorHidden = 1;
  ListCtrlUpdate(&list_);
  for (const TestLine& line : lines_) EXPECT_EQ(line.flags & kListLineFocused, 0u);
}

// ------------------------------------------------------------ find and show ---

TEST_F(ListCtrlTest, ShowDataPutsTheRecordOnScreen) {
  struct Case {
    uint32_t record;
    uint32_t cursor, top;
  };
  // 20 entries, 7 lines (6 visible).
  const Case cases[] = {{3, 3, 0}, {5, 5, 0}, {6, 6, 6}, {17, 17, 14}, {19, 19, 14}};
  // One build serves all cases, so each starts from the page the previous one left. A record
  // already on the page leaves the top alone; otherwise it becomes the top row, limited to 14.
  // That is how 17 ends with top 14, and 19 is then already on that page.
  Build(20, 7);
  for (const Case& c : cases) {
    EXPECT_TRUE(ListShowData(&list_, &records_[c.record])) << c.record;
    EXPECT_EQ(list_.cursor, c.cursor) << c.record;
    EXPECT_EQ(list_.top, c.top) << c.record;
    EXPECT_EQ(lines_[0].id, static_cast<int32_t>(c.top)) << c.record;
    EXPECT_EQ(ListCurrentRecord(&list_), &records_[c.record]);
  }
  // Holds the same value as records_[5] but lives elsewhere. The search compares addresses, so it
  // must not be found, and the cursor stays on 19.
  int32_t stranger = 5;
  EXPECT_FALSE(ListShowData(&list_, &stranger));
  EXPECT_FALSE(ListFindData(&list_, nullptr));
  EXPECT_EQ(list_.cursor, 19u);
}

// --------------------------------------------------------------------- tabs ---

bool Descending(const void* a, const void* b) { return *static_cast<const int32_t*>(a) < *static_cast<const int32_t*>(b); }

TEST_F(ListCtrlTest, TabsKeepTheirPositionAcrossSortingAndComeBackToIt) {
  TestTabs tabs;
  for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(ListTabAdd(&tabs, "t"));
  ListCtrlSetup(&list_, 64);
  for (uint32_t i = 0; i < 7; ++i) ASSERT_TRUE(ListAddElement(&list_, &lines_[i]));
  // The tabs are attached before any item is added, because each add marks its tab as enabled and
  // decides whether the entry is visible now.
  list_.tab = &tabs;
  list_.compare = &Descending;
  // Tab 0: records 0..19, tab 2: records 20..29; tab 1 is empty.
  for (int32_t i = 0; i < 30; ++i) ASSERT_TRUE(ListAddItem(&list_, i < 20 ? 0 : 2, &records_[i]));
  // Tabs 0 and 2 have entries: 1 + 4 = 5. Bit 1 stays clear, which is what makes ListSelectTab
  // refuse the empty tab below.
  EXPECT_EQ(tabs.enabledTabs, 0x5u);
  EXPECT_EQ(list_.visibleCount, 20u);
  ListCtrlUpdate(&list_);
  EXPECT_EQ(ListCurrentRecord(&list_), &records_[19]) << "sorted descending";
  // In descending order record 7 stands at index 12 of 19..0, away from the start, so a saved
  // position can be told from a fresh one.
  ASSERT_TRUE(ListShowData(&list_, &records_[7]));
  const uint32_t top = list_.top;
  const uint32_t cursor = list_.cursor;

  EXPECT_FALSE(ListSelectTab(&list_, 0)) << "the current tab";
  EXPECT_FALSE(ListSelectTab(&list_, 3)) << "past the count";
  EXPECT_FALSE(ListSelectTab(&list_, 1)) << "no entries";
  EXPECT_EQ(list_.visibleCount, 20u) << "a refused tab changes nothing";
  EXPECT_EQ(ListCurrentRecord(&list_), &records_[7]);

  ASSERT_TRUE(ListSelectTab(&list_, 2));
  // The test writes the current tab itself after ListSelectTab, whereas ListSetTabAndFind below is
  // expected to set it along with the strip's first visible tab and the change mark.
  tabs.current = 2;
  ListCtrlUpdate(&list_);
  EXPECT_EQ(list_.visibleCount, 10u);
  EXPECT_EQ(ListCurrentRecord(&list_), &records_[29]);
  // Moves from record 29 to 28 in tab 2, so that coming back to this tab later has a position of
  // its own to restore.
  ASSERT_TRUE(ListCursorNext(&list_));
  Settle();
  // Records change order while tab 2 is shown: the saved record is found
  // again wherever the sort puts it.
  records_[7] = 100;
  ASSERT_TRUE(ListSelectTab(&list_, 0));
  tabs.current = 0;
  ListCtrlUpdate(&list_);
  EXPECT_EQ(list_.top, top);
  EXPECT_EQ(ListCurrentRecord(&list_), &records_[7]);
  // The position is kept by record and not by index: with the value 100 record 7 moved from index
  // 12 to 0, and the cursor went with it.
  EXPECT_EQ(list_.cursor, 0u) << "record 7 sorts first now";
  EXPECT_NE(cursor, 0u);
  ASSERT_TRUE(ListSelectTab(&list_, 2));
  tabs.current = 2;
  EXPECT_EQ(ListCurrentRecord(&list_), &records_[28]);

  EXPECT_TRUE(ListSetTabAndFind(&list_, 0, &records_[12]));
  EXPECT_EQ(tabs.current, 0);
  EXPECT_EQ(tabs.firstVisible, 0);
  EXPECT_EQ(tabs.changed, 1);
  EXPECT_EQ(ListCurrentRecord(&list_), &records_[12]);
  // Clearing the items also has to drop the saved records, which would otherwise name entries that
  // the list no longer holds.
  ListClear(&list_, false);
  EXPECT_EQ(tabs.enabledTabs, 0u);
  EXPECT_EQ(tabs.records[2].savedRecord, nullptr);
  ListCtrlReset(&list_);
  // The reset detaches both sides: the tab control is told once, and each line loses its owner,
  // its neighbour and its notify link, so it can join a list again.
  EXPECT_EQ(tabs.unlinked, 1);
  EXPECT_EQ(list_.tab, nullptr);
  EXPECT_EQ(lines_[0].owner, nullptr);
  EXPECT_EQ(lines_[0].next, nullptr);
  EXPECT_EQ(lines_[0].link, nullptr);
}

TEST_F(ListCtrlTest, EnabledTabSearchesSkipEmptyTabsAndWrap) {
  TestTabs tabs;
  for (int32_t i = 0; i < 6; ++i) ASSERT_TRUE(ListTabAdd(&tabs, "t"));
  // Tabs 0, 2 and 5 of six are enabled. Going on from 5 runs past the count and round to 0, and
  // going back from 0 ends at 5.
  tabs.enabledTabs = (1u << 2) | (1u << 5) | (1u << 0);
  EXPECT_EQ(NextEnabledItem(&tabs, 5), 0);
  EXPECT_EQ(NextEnabledItem(&tabs, 0), 2);
  EXPECT_EQ(PrevEnabledItem(&tabs, 0), 5);
  EXPECT_EQ(PrevEnabledItem(&tabs, 5), 2);
  EXPECT_EQ(FindLastEnabledItem(&tabs), 5);
  EXPECT_EQ(FindFirstEnabledItemBack(&tabs), 0);
  tabs.enabledTabs = (1u << 3) | (1u << 4);
  EXPECT_EQ(FindLastEnabledItem(&tabs), 4);
  // This search returns the lowest enabled tab and FindLastEnabledItem the highest: 3 and 4 for
  // this mask.
  EXPECT_EQ(FindFirstEnabledItemBack(&tabs), 3);
  tabs.enabledTabs = 1u << 3;
  EXPECT_EQ(NextEnabledItem(&tabs, 3), 3) << "a single enabled tab stays";
  EXPECT_EQ(PrevEnabledItem(&tabs, 3), 3);
  // Fills up to the limit of 28, the same number of tabs that ListAddItem accepts.
  for (int32_t i = 6; i < kListTabMax; ++i) ASSERT_TRUE(ListTabAdd(&tabs, "t"));
  EXPECT_FALSE(ListTabAdd(&tabs, "t")) << "a 29th tab";
  EXPECT_EQ(tabs.tabCount, kListTabMax);
}

// ------------------------------------------------------------------ sorting ---

int32_t g_compares = 0;
// True means that `a` belongs after `b`. The comparison is strict, so equal keys give false and
// the sort has no reason to swap them.
bool CountingAscending(const void* a, const void* b) {
  ++g_compares;
  return static_cast<const int32_t*>(a)[0] > static_cast<const int32_t*>(b)[0];
}

TEST_F(ListCtrlTest, SortIsStableAndLeavesOneOrTooManyEntriesAlone) {
  // Pairs (key, order added): equal keys keep their order.
  int32_t pairs[9][2] = {{3, 0}, {1, 1}, {3, 2}, {0, 3}, {1, 4}, {2, 5}, {0, 6}, {3, 7}, {2, 8}};
  ListCtrlSetup(&list_, 16);
  list_.compare = &CountingAscending;
  // Each item points at a whole pair, so the order added can still be read through the record
  // after the sort.
  for (auto& p : pairs) ASSERT_TRUE(ListAddItem(&list_, 0, p));
  ListSortVisible(&list_);
  EXPECT_EQ(list_.needsSort, 0);
  // By key: 0 was added as 3 and 6, 1 as 1 and 4, 2 as 5 and 8, and 3 as 0, 2 and 7.
  const int32_t expected[9] = {3, 6, 1, 4, 5, 8, 0, 2, 7};
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(static_cast<int32_t*>(list_.items[i].visible)[1], expected[i]) << i;

  ListCtrlReset(&list_);
  ListCtrlSetup(&list_, 16);
  list_.compare = &CountingAscending;
  ASSERT_TRUE(ListAddItem(&list_, 0, pairs[0]));
  g_compares = 0;
  ListSortVisible(&list_);
  EXPECT_EQ(g_compares, 0);

  ListCtrlReset(&list_);
  ResetInfoMenuShared();
  // The fixture's pool has just 400 spare elements, so a list one past the sort limit needs a
  // larger pool of its own.
  std::vector<CListElement> big(kInfoMenuSharedStart + kListCtrlSortMax + 1);
  SetListElementPool(big.data(), static_cast<uint32_t>(big.size()));
  ListCtrlSetup(&list_, kListCtrlSortMax + 1);
  list_.compare = &CountingAscending;
  // Cycles through the pairs from the last to the first, which leaves the entries out of order.
  // Zero compares therefore means that the sort declined, not that it had nothing to do.
  for (uint32_t i = 0; i <= kListCtrlSortMax; ++i) ASSERT_TRUE(ListAddItem(&list_, 0, pairs[8 - i % 9]));
  g_compares = 0;
  ListSortVisible(&list_);
  EXPECT_EQ(g_compares, 0) << "more than 5,000 entries";
  // `big` ends with this test, so the list and the shared pool must let go of it first. The
  // fixture's pool is then lent again.
  ListCtrlReset(&list_);
  ResetInfoMenuShared();
  SetListElementPool(pool_.data(), static_cast<uint32_t>(pool_.size()));
}

// ------------------------------------------------------------------- decide ---

struct DecideSeen {
  CListBase* list = nullptr;
  int32_t calls = 0;
  // Neither 0 nor 1, so a handler that did not run cannot pass for either expected value.
  uint8_t busy = 0xFF;
};

// The owner is called for a disabled entry too; it tells the cases apart by decideBusy, which is 1
// during the call only when the entry was accepted. It is read inside the handler because it is
// back at 0 once ListDecideCurrent returns.
TEST_F(ListCtrlTest, DecideChecksAnEnabledEntryAndCallsTheOwnerEitherWay) {
  struct Case {
    const char* name;
    bool disabled;
    uint8_t busy;
    bool checked;
    int32_t sound;
  };
  const Case cases[] = {
      {"enabled", false, 1, true, kUiSeDecide},
      {"disabled", true, 0, false, kUiSeRefused},
  };
  for (const Case& c : cases) {
    Build(10, 7);
    DecideSeen seen{&list_};
    list_.decide = WindowHandler{&seen, [](void* object) {
                                   DecideSeen* s = static_cast<DecideSeen*>(object);
                                   ++s->calls;
                                   s->busy = s->list->decideBusy;
                                 }};
    list_.cursor = 3;
    if (c.disabled) list_.items[3].flags |= kListElementDisabled;
    // Brings the cursor and the disabled flag onto the lines before the decision. Sounds are
    // cleared after it, so only the decide sound is compared.
    ListCtrlUpdate(&list_);
    sounds_.clear();
    EXPECT_TRUE(ListDecideCurrent(&list_)) << c.name;
    EXPECT_EQ(seen.calls, 1) << c.name;
    EXPECT_EQ(seen.busy, c.busy) << c.name;
    EXPECT_EQ(list_.decideBusy, 0) << c.name;
    EXPECT_EQ((list_.items[3].flags & kListElementChecked) != 0, c.checked) << c.name;
    EXPECT_EQ(sounds_, std::vector<int32_t>{c.sound}) << c.name;
    ListCtrlReset(&list_);
  }
  Build(10, 7);
  // The last case's handler pointed at a `seen` that no longer exists. The refusal shows that the
  // rebuilt list has not kept it.
  EXPECT_FALSE(ListDecideCurrent(&list_)) << "no decide pair";
  list_.decide = WindowHandler{this, [](void*) {}};
  list_.cursor = 9;  // not on a line until the list scrolls
  // The cursor was written without a scroll: entry 9 lies beyond the lines, which carry 0 to 6, so
  // there is no line to decide on.
  EXPECT_FALSE(ListDecideCurrent(&list_));
}

// --------------------------------------------------------------- scroll bar ---

TEST_F(ListCtrlTest, ScrollBarFollowsTheTopAndRunsBackOnAWrap) {
  Build(10, 7, 2.0f);
  const CScrollBar& bar = list_.ownScrollBar;
  EXPECT_FLOAT_EQ(bar.x, kLineWidth + 2.0f);
  EXPECT_FLOAT_EQ(bar.y, 8.0f);
  // Six visible lines at a pitch of 32, less the gap of 2 after the last one and 8 at each end:
  // 192 - 2 - 16 = 174.
  EXPECT_FLOAT_EQ(bar.length, 32.0f * 6.0f - 2.0f - 16.0f);
  EXPECT_EQ(bar.total, 10u);
  EXPECT_EQ(bar.visible, 6u);
  EXPECT_FLOAT_EQ(bar.thumb, 0.0f);

  list_.cursor = 5;
  ASSERT_TRUE(ListCursorNext(&list_));
  ListCtrlUpdate(&list_);
  ListCtrlUpdate(&list_);  // scrollStep 2 of one line down
  // For a scroll of one line the thumb waits, then goes from 0 to 1 when Settle reaches the end.
  EXPECT_FLOAT_EQ(bar.thumb, 0.0f) << "top moves on only at the end";
  Settle();
  EXPECT_FLOAT_EQ(bar.thumb, 1.0f);

  list_.cursor = 9;
  list_.top = 4;
  ListCtrlLayoutElements(&list_, 4);
  // On a wrap the thumb does move during the scroll, back from top 4 in even quarters. After three
  // updates it stands at 4 * 0.25 = 1, while the lines follow a sine.
  ASSERT_TRUE(ListCursorNext(&list_));
  ListCtrlUpdate(&list_);
  ListCtrlUpdate(&list_);
  ListCtrlUpdate(&list_);
  // Step 3: top passed 9 (past the last top, 4 + 5 = 9 > 5): back to 0.
  EXPECT_FLOAT_EQ(bar.thumb, 4.0f * (1.0f - 0.75f));
  Settle();
  EXPECT_FLOAT_EQ(bar.thumb, 0.0f);
}

// --------------------------------------------------------------------- draw ---

TEST_F(ListCtrlTest, DrawQueuesPlateClipActiveLinesAndABarOnlyWhenNeeded) {
  TestIndex index;
  Build(4, 7);
  // Attached after Build, so the update inside Build does not reach the header and exactly one
  // update is counted below.
  list_.header = &index;
  ListCtrlUpdate(&list_);
  // Empties the queue, so that what is found afterwards was put there by ListCtrlDraw alone.
  Reset2DDrawList();
  ListCtrlDraw(&list_);
  EXPECT_TRUE(IsRangeQueued(&list_.plate, &list_.plate + 1));
  // The plate is queued even though it is hidden, so being in the queue does not mean that it is
  // seen.
  EXPECT_TRUE(list_.plate.IsHidden());
  EXPECT_TRUE(IsRangeQueued(&list_.scissors[0], &list_.scissors[1]));
  EXPECT_TRUE(IsRangeQueued(&list_.scissors[1], &list_.scissors[2]));
  EXPECT_EQ(list_.scissors[0].y, 0);
  // The clip is six lines of 30 high, which cuts off the spare seventh line until it slides in.
  EXPECT_EQ(list_.scissors[0].height, 6 * 30);
  EXPECT_TRUE(IsRangeQueued(&lines_[3].pieces[0], &lines_[3].pieces[3]));
  EXPECT_FALSE(IsRangeQueued(&lines_[4].pieces[0], &lines_[4].pieces[3])) << "no entry";
  EXPECT_FALSE(IsRangeQueued(&list_.ownScrollBar.bars[0], &list_.ownScrollBar.bars[2])) << "all entries fit";
  EXPECT_EQ(index.draws, 1);
  EXPECT_EQ(index.updates, 1);
  // `index` belongs to this test body, so the list must drop it before the rebuild and before
  // TearDown.
  list_.header = nullptr;
  ListCtrlReset(&list_);

  // Ten entries against six visible lines: now the bar is needed.
  Build(10, 7);
  Reset2DDrawList();
  ListCtrlDraw(&list_);
  EXPECT_TRUE(IsRangeQueued(&list_.ownScrollBar.bars[0], &list_.ownScrollBar.bars[2]));
}

}  // namespace

// ------------------------------------------------------ the list-line cursor ---

namespace {

// Keeps the base Layout, unlike TestLine, so the cursor pieces are really placed. The size can be
// changed for each test.
class CursorLine : public CListLineCtrl {
 public:
  void SetData(void*) override {}
  Point2D GetSize() const override { return size; }
  Point2D size{300.0f, 52.0f};
};

// The frame height is picked by line height, not scaled: 40 gets a taller frame of 52, 64 a lower
// one of 60, and both 30 and 100 come out as 32.
TEST(ListLineCursor, TheRowFrameIsAsHighAsTheLineHeightGives) {
  struct Case {
    float line;
    float frame;
  };
  for (const Case c : {Case{40.0f, 52.0f}, Case{52.0f, 52.0f}, Case{64.0f, 60.0f}, Case{78.0f, 78.0f},
                       Case{32.0f, 32.0f}, Case{30.0f, 32.0f}, Case{100.0f, 32.0f}}) {
    EXPECT_EQ(ListLineCursorHeight(c.line), c.frame) << c.line;
  }
}

TEST_F(ListCtrlTest, TheLineCursorSitsInsideTheLineAndBlinksOnTheFocusedLineUnlessTheListHolds) {
  CursorLine line;
  line.size = Point2D{260.0f, 64.0f};
  // Only the owner is set and the line is not added to the list, so Layout can read the list's
  // state while the list holds no pointer to this local.
  line.owner = &list_;
  line.x = 100.0f;
  line.y = 50.0f;
  ASSERT_TRUE(SetFrameRate(2));
  line.Layout();
  EXPECT_EQ(line.cursorBlink, 2);
  EXPECT_EQ(line.pieces[0].x0, 119.0f);
  EXPECT_EQ(line.pieces[0].y0, 50.0f);
  // The frame starts 19 inside the line and ends 19 before its right edge, so 260 - 38 leaves 222.
  // Its height of 60 is the one chosen for a line of 64.
  EXPECT_EQ(line.pieces[0].x1, 119.0f + 222.0f) << "38 narrower than the line";
  EXPECT_EQ(line.pieces[0].y1, 50.0f + 60.0f);
  EXPECT_FALSE(line.pieces[0].IsHidden());
  EXPECT_TRUE(line.pieces[2].IsHidden()) << "no blink off the focus";

  line.flags |= kListLineFocused;
  // 59 + 2 = 61 goes round to 1, keeping the extra tick as the list's own blink does.
  line.cursorBlink = 59;
  line.Layout();
  EXPECT_EQ(line.cursorBlink, 1) << "round the 60";
  EXPECT_FALSE(line.pieces[1].IsHidden());
  EXPECT_FALSE(line.pieces[2].IsHidden());

  list_.inactive = 1;
  line.Layout();
  // An inactive list stops the line's blink where it is, unlike the list's blinkPhase, which goes
  // back to 0.
  EXPECT_EQ(line.cursorBlink, 1) << "held with the list";
  ASSERT_TRUE(SetFrameRate(1));
}

}  // namespace
