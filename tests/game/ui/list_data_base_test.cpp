// The list data base: line and page moves with their clamping and wrap
// rules, the one-line scroll animation, the visible ids, selecting an id,
// the rebuild through the filtering and sorting managers and the disable
// pass.

#include "game/ui/list_data_base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/ui/list_sort/filtering_manager.h"
#include "game/ui/list_sort/sorting_manager.h"

namespace {

// Stores of a list of capacity n and m lines, laid out as the list model's
// template lays them out, with the item table the identity.
struct ListFixture {
  // The list works on raw pointers into these vectors, so a copied fixture would point at the
  // stores of the other one, and a vector that grows would leave the list with a dangling pointer.
  // The id buffer has m + 1 slots and starts as 0x5555, so a slot that is never written stands
  // out. The bit stores round up to whole words: 20 items take one word, 40 take two.
  ListFixture(int32_t n, int32_t m)
      : items(n), sequence(n), lineIds(m + 1, 0x5555), marked((n + 31) / 32), hidden((n + 31) / 32),
        disabled((n + 31) / 32), forced((n + 31) / 32) {
    // Init runs in the body because the vectors' buffers exist by then. The identity is filled in
    // afterwards through the same buffer.
    UiListBase::Init(&list, n, m, items.data(), sequence.data(), lineIds.data(), marked.data(), hidden.data(),
                     disabled.data(), forced.data());
    for (int32_t i = 0; i < n; ++i) items[i] = i;
  }
  // The list showing its first `count` items at (top, cursor).
  void Place(int32_t count, int32_t top, int32_t cursor) {
    // Highlight, scroll state and the id buffer are left as they were, so a test that checks those
    // sees what the call under test wrote.
    list.count = count;
    list.top = top;
    list.cursor = cursor;
  }

  CUiListBase list;
  std::vector<int32_t> items, sequence, lineIds;
  std::vector<uint32_t> marked, hidden, disabled, forced;
};

// The frame rate is global state, so it must not leak into the next test. The destructor sets it
// to 1 rather than to the value found before, so guards should not be nested. The number is how
// many stages one StepScroll advances: 1 gives stages 1, 2, 3, while 2 goes from 1 straight to 3.
class ListFrameRateGuard {
 public:
  explicit ListFrameRateGuard(int32_t ticks) { SetFrameRate(ticks); }
  ~ListFrameRateGuard() { SetFrameRate(1); }
};

// Predicates over a small table the test fills: an item passes slot k when
// bit k of its row is set.
std::vector<uint32_t> g_listRows;
bool ListRowBit(int32_t item, int32_t bit) {
  // The range check comes first, so an id outside the table fails the predicate instead of
  // indexing past the vector. The shift binds tighter than the mask: row 4 with bit 2 gives 4 >> 2
  // & 1 = 1.
  return item >= 0 && item < static_cast<int32_t>(g_listRows.size()) && (g_listRows[item] >> bit & 1u) != 0;
}
bool IsOddListId(int32_t id) { return (id & 1) != 0; }
// Descending by id: item a goes after b when it is smaller.
bool ListIdDescending(int32_t a, int32_t b) { return a < b; }

// A second count besides the one behind the context pointer. It can still be read when the list
// has no context.
int g_listEmptyCalls = 0;
void CountListEmpty(void* context) {
  ++g_listEmptyCalls;
  // The context is dereferenced without a check, so a call with a null context would crash here.
  ++*static_cast<int*>(context);
}

TEST(ListDataInit, SetsSizesAndClearsTheState) {
  ListFixture f(20, 8);
  // These three fields are spoiled first, so the second Init has to reset them itself and cannot
  // pass on values left by the fixture's own Init.
  f.list.top = 3;
  f.list.scrollState = kListScrollUp;
  f.list.evaluateDisabled = false;
  UiListBase::Init(&f.list, 20, 8, f.items.data(), f.sequence.data(), f.lineIds.data(), f.marked.data(),
                   f.hidden.data(), f.disabled.data(), f.forced.data());
  EXPECT_EQ(f.list.capacity, 20);
  EXPECT_EQ(f.list.lineCount, 8);
  // One more than the lines shown, because during a scroll step one line leaves the view while
  // another enters it.
  EXPECT_EQ(f.list.lineIdCount, 9);
  EXPECT_EQ(f.list.count, 20);
  EXPECT_EQ(f.list.top, 0);
  EXPECT_EQ(f.list.scrollState, kListScrollIdle);
  EXPECT_EQ(f.list.filtering, nullptr);
  EXPECT_TRUE(f.list.evaluateDisabled);
  EXPECT_FALSE(f.list.cursorClampPending);
}

// The fields ending in 2 and state are what must hold right after the call. For an animated move
// top2 and cursor2 equal the start values, as the positions change when the animation ends.
struct LineCase {
  const char* name;
  int32_t m, count, top, cursor;
  bool down, wrap;
  bool moved;
  int32_t top2, cursor2, state;
};

TEST(ListLineMoves, FollowTheEdgeAndWrapRules) {
  const LineCase cases[] = {
      {"down inside the view", 8, 20, 0, 2, true, false, true, 0, 3, 0},
      {"down on the second-to-last line animates", 8, 20, 0, 6, true, false, true, 0, 6, kListScrollDown},
      {"down at the end of a long list does not animate", 8, 20, 12, 18, true, false, true, 12, 19, 0},
      {"down on the last item stays without wrap", 8, 20, 12, 19, true, false, false, 12, 19, 0},
      {"down on the last item wraps to the top", 8, 20, 12, 19, true, true, true, 0, 0, 0},
      {"short list: down on line M - 2 just moves", 8, 8, 0, 6, true, false, true, 0, 7, 0},
      {"short list: down wraps last to first", 8, 5, 0, 4, true, true, true, 0, 0, 0},
      {"up on the second line with lines above animates", 8, 20, 5, 6, false, false, true, 5, 6, kListScrollUp},
      {"up on the second line at the top moves", 8, 20, 0, 1, false, false, true, 0, 0, 0},
      {"up on item 0 stays without wrap", 8, 20, 0, 0, false, false, false, 0, 0, 0},
      {"up on item 0 wraps to the last page", 8, 20, 0, 0, false, true, true, 12, 19, 0},
      {"short list: up wraps first to last", 8, 5, 0, 0, false, true, true, 0, 4, 0},
      {"empty list: up keeps the cursor at 0", 8, 0, 0, 0, false, true, false, 0, 0, 0},
      {"empty list: down keeps the cursor at 0", 8, 0, 0, 0, true, true, false, 0, 0, 0},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    ListFixture f(20, c.m);
    f.Place(c.count, c.top, c.cursor);
    const bool moved = c.down ? ListScrollDownLine(&f.list, c.wrap) : ListScrollUpLine(&f.list, c.wrap);
    EXPECT_EQ(moved, c.moved);
    EXPECT_EQ(f.list.top, c.top2);
    EXPECT_EQ(f.list.cursor, c.cursor2);
    EXPECT_EQ(f.list.scrollState, c.state);
    // A started animation is already at stage 1, and the clamp is left pending for StepScroll to
    // carry out.
    if (c.state != 0) {
      EXPECT_EQ(f.list.scrollStage, 1);
      EXPECT_TRUE(f.list.cursorClampPending);
    } else {
      // This holds for refused moves too. Place does not set the highlight, so a stay on item 19
      // passes because the call itself writes it.
      EXPECT_EQ(f.list.highlight, f.list.cursor);
    }
  }
}

TEST(ListScrollAnimation, DownwardsTakesFourFramesThenMovesTopAndCursor) {
  ListFrameRateGuard rate(1);
  ListFixture f(20, 8);
  f.Place(20, 0, 6);
  ASSERT_TRUE(ListScrollDownLine(&f.list, false));
  // The offset is (1 - cos(pi * stage / 4)) / 2, negative when scrolling down. The request set
  // stage 1, so the first step shows stage 2 (0.5) and the second stage 3 (0.853553).
  const float offsets[] = {-0.5f, -0.853553f};
  EXPECT_FALSE(UiListBase::StepScroll(&f.list));
  EXPECT_NEAR(UiListBase::GetScrollOffset(f.list), offsets[0], 1e-5);
  EXPECT_FALSE(UiListBase::StepScroll(&f.list));
  EXPECT_NEAR(UiListBase::GetScrollOffset(f.list), offsets[1], 1e-5);
  EXPECT_EQ(f.list.top, 0);
  EXPECT_EQ(f.list.cursor, 6);
  // The third step reaches stage 4, which ends the animation. Top and cursor move together by one,
  // so the cursor stays on the same screen line.
  EXPECT_TRUE(UiListBase::StepScroll(&f.list));
  EXPECT_EQ(f.list.top, 1);
  EXPECT_EQ(f.list.cursor, 7);
  EXPECT_EQ(f.list.highlight, 7);
  EXPECT_EQ(f.list.scrollState, kListScrollIdle);
  EXPECT_EQ(f.list.scrollStage, 0);
  EXPECT_EQ(UiListBase::GetScrollOffset(f.list), 0.0f);
  // An idle list also answers true, so the result means that no step is running, not that one has
  // just ended.
  EXPECT_TRUE(UiListBase::StepScroll(&f.list));  // idle
  EXPECT_EQ(f.list.cursor, 7);
}

TEST(ListScrollAnimation, UpwardsAtThirtyFramesTakesTwoFrames) {
  ListFrameRateGuard rate(2);
  ListFixture f(20, 8);
  f.Place(20, 5, 6);
  ASSERT_TRUE(ListScrollUpLine(&f.list, false));
  // Two stages per frame: 1 becomes 3, whose offset is 0.853553. Another two from there would
  // overshoot 4, so the end cannot depend on meeting stage 4 exactly.
  EXPECT_FALSE(UiListBase::StepScroll(&f.list));
  EXPECT_NEAR(UiListBase::GetScrollOffset(f.list), 0.853553f, 1e-5);
  EXPECT_TRUE(UiListBase::StepScroll(&f.list));
  EXPECT_EQ(f.list.top, 4);
  EXPECT_EQ(f.list.cursor, 5);
}

TEST(ListScrollAnimation, OffsetsFollowTheCosineEase) {
  ListFixture f(20, 8);
  const float expected[] = {0.0f, 0.146447f, 0.5f, 0.853553f, 1.0f};
  for (int32_t stage = 0; stage <= 4; ++stage) {
    // Stage and state are written directly to reach stages 0 and 4 as well. The state gives the
    // sign, and an idle list has offset 0 whatever the stage says.
    f.list.scrollStage = stage;
    f.list.scrollState = kListScrollUp;
    EXPECT_NEAR(UiListBase::GetScrollOffset(f.list), expected[stage], 1e-5) << stage;
    f.list.scrollState = kListScrollDown;
    EXPECT_NEAR(UiListBase::GetScrollOffset(f.list), -expected[stage], 1e-5) << stage;
    f.list.scrollState = kListScrollIdle;
    EXPECT_EQ(UiListBase::GetScrollOffset(f.list), 0.0f);
  }
}

TEST(ListScrollAnimation, ClampKeepsTheCursorInsideTheList) {
  // A screen that set the cursor onto the last item under a running
  // downward step: the half-way clamp pulls it back so the end move lands
  // on the last item, not past it.
  ListFrameRateGuard rate(1);
  ListFixture f(20, 8);
  f.Place(20, 11, 19);
  f.list.scrollState = kListScrollDown;
  f.list.scrollStage = 1;
  f.list.cursorClampPending = true;
  EXPECT_FALSE(UiListBase::StepScroll(&f.list));
  // The downward limit is count - 2 = 18, since the end move still adds one. Without the clamp the
  // cursor would go from 19 to 20, one past the last item.
  EXPECT_EQ(f.list.cursor, 18);
  // The pending flag is used up by this step, so the cursor is not clamped again in the remaining
  // ones.
  EXPECT_FALSE(f.list.cursorClampPending);
  UiListBase::StepScroll(&f.list);
  EXPECT_TRUE(UiListBase::StepScroll(&f.list));
  EXPECT_EQ(f.list.cursor, 19);
  EXPECT_EQ(f.list.top, 12);
}

TEST(ListVisibleIds, CopyTheShownWindowAndTheLineScrollingIn) {
  ListFixture f(20, 4);
  f.Place(20, 3, 4);
  UiListBase::CopyVisibleIds(&f.list);
  EXPECT_EQ(f.lineIds, (std::vector<int32_t>{3, 4, 5, 6, 7}));
  // Scrolling up brings in the line above, so the window starts at top - 1 = 2 instead of 3. The
  // idle window above has the same five slots but starts at top.
  f.list.scrollState = kListScrollUp;
  f.list.scrollStage = 1;
  UiListBase::CopyVisibleIds(&f.list);
  EXPECT_EQ(f.lineIds, (std::vector<int32_t>{2, 3, 4, 5, 6}));
  f.list.scrollState = kListScrollIdle;
  // Items 2, 3 and 4 are left from top 2 in a list of five. The other two slots must become -1
  // rather than keep ids of the previous copy.
  f.Place(5, 2, 2);
  UiListBase::CopyVisibleIds(&f.list);
  EXPECT_EQ(f.lineIds, (std::vector<int32_t>{2, 3, 4, -1, -1}));
}

TEST(ListVisibleIds, CountBeyondTheCapacityReadsNothingPastTheStores) {
  ListFixture f(6, 4);
  // A count of 50 over stores of 6: the copy has to stop at the capacity, giving items 4 and 5 and
  // then -1. The search for 40 likewise ends there and falls back to the first item.
  f.Place(50, 4, 4);
  UiListBase::CopyVisibleIds(&f.list);
  EXPECT_EQ(f.lineIds, (std::vector<int32_t>{4, 5, -1, -1, -1}));
  UiListBase::SelectId(&f.list, 40);
  EXPECT_EQ(f.list.cursor, 0);
}

struct PageCase {
  const char* name;
  int32_t count, top, cursor;
  bool down;
  bool moved;
  int32_t top2, cursor2;
};

TEST(ListPageMoves, FirstPressReachesTheEdgeLineThenTurnsPages) {
  const PageCase cases[] = {
      {"down from the top goes to the second-to-last line", 20, 0, 0, true, true, 0, 6},
      {"down from the edge line turns a page", 20, 0, 6, true, true, 8, 14},
      {"down near the end stops on the last item, not count - 2", 20, 8, 14, true, true, 12, 19},
      {"down on a short list goes to the last item", 5, 0, 0, true, true, 0, 4},
      {"down on a list of two skips count - 2", 2, 0, 0, true, true, 0, 1},
      {"down on an empty list keeps 0", 0, 0, 0, true, false, 0, 0},
      {"up from the second line turns a page and skips item 1", 20, 3, 4, false, true, 0, 0},
      {"up from deep turns a full page", 20, 12, 13, false, true, 4, 5},
      {"up inside the view goes to the second line", 20, 12, 18, false, true, 12, 13},
      {"up on an empty list keeps 0", 0, 0, 3, false, true, 0, 0},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    ListFixture f(20, 8);
    f.Place(c.count, c.top, c.cursor);
    const bool moved = c.down ? ListScrollDownPage(&f.list) : ListScrollUpPage(&f.list);
    EXPECT_EQ(moved, c.moved);
    EXPECT_EQ(f.list.top, c.top2);
    EXPECT_EQ(f.list.cursor, c.cursor2);
    EXPECT_EQ(f.list.highlight, c.cursor2);
  }
}

struct SelectCase {
  const char* name;
  int32_t count, id;
  int32_t top, cursor;
};

TEST(ListSelectId, PutsTheCursorOnTheItemWithTheLineAboveOnTop) {
  // Top is the found position minus one, kept between 0 and count - 8. Item 10 gives top 9; item
  // 19 would give 18 and is held at 12; item 0 would give -1 and is held at 0. An id that is not
  // found selects the first item.
  const SelectCase cases[] = {
      {"middle of a long list", 20, 10, 9, 10},
      {"last item of a long list", 20, 19, 12, 19},
      {"first item of a long list", 20, 0, 0, 0},
      {"absent id", 20, 77, 0, 0},
      {"id past the count is absent", 12, 15, 0, 0},
      {"short list keeps the top", 6, 4, 0, 4},
  };
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(c.name);
    ListFixture f(20, 8);
    // The start position differs from the result in each row, so leaving either field unwritten
    // would fail.
    f.Place(c.count, 5, 7);
    UiListBase::SelectId(&f.list, c.id);
    EXPECT_EQ(f.list.top, c.top);
    EXPECT_EQ(f.list.cursor, c.cursor);
    EXPECT_EQ(f.list.highlight, c.cursor);
    EXPECT_EQ(f.lineIds[0], c.top);  // the visible ids were copied
  }
}

TEST(ListSelectId, SearchesTheSequenceWhileFiltered) {
  ListFixture f(20, 8);
  CFilteringManagerBase manager;
  f.list.filtering = &manager;
  // The rebuild has to come before the sequence is edited, because it writes the sequence itself.
  UiListBase::Rebuild(&f.list);
  // Reverse the sequence by hand: the search must follow it, not the table.
  for (int32_t i = 0; i < 20; ++i) f.sequence[i] = 19 - i;
  UiListBase::SelectId(&f.list, 17);
  // Id 17 sits at position 2 of the reversed sequence. The item table would have given position
  // 17.
  EXPECT_EQ(f.list.cursor, 2);
  EXPECT_EQ(f.list.top, 1);
  EXPECT_EQ(f.lineIds[0], 18);
}

// Ten items in four lines, with one filter slot that reads bit 0 of an item's row, so a row of 1
// passes and a row of 0 fails. The manager is not bound to the list here; each test that wants
// filtering sets it, and the others see the unfiltered path. The manager and the list hold plain
// pointers to these members.
class ListRebuild : public ::testing::Test {
 protected:
  ListRebuild() : f(10, 4), slot(&ListRowBit, 0, 7, false) {
    slot.enabled = true;
    manager.filters[0] = &slot;
    manager.filterCount = 1;
    g_listRows.assign(10, 0);
  }
  // The rows are global and would otherwise still be there for the next test.
  ~ListRebuild() override { g_listRows.clear(); }

  // Entries past count are leftovers and mean nothing, so they are cut off before comparing.
  std::vector<int32_t> Sequence() const {
    return std::vector<int32_t>(f.sequence.begin(), f.sequence.begin() + f.list.count);
  }

  ListFixture f;
  CFilter slot;
  CFilteringManagerBase manager;
};

TEST_F(ListRebuild, KeepsPassingAndForcedItemsButNeverHiddenOnes) {
  for (int32_t id : {1, 2, 5, 8}) g_listRows[id] = 1;
  SetListBit(f.list, f.forced.data(), 6, true);  // forced, fails the filter
  SetListBit(f.list, f.hidden.data(), 2, true);  // hidden, passes
  SetListBit(f.list, f.hidden.data(), 9, true);  // hidden and forced
  SetListBit(f.list, f.forced.data(), 9, true);
  f.list.filtering = &manager;
  // A position away from the start, so the zeros checked below must come from the rebuild.
  f.Place(10, 3, 5);
  UiListBase::Rebuild(&f.list);
  // Of the passing items 1, 2, 5 and 8, hiding removes 2. Forcing adds 6 but cannot bring back 9,
  // because hidden wins over forced. Without a sorter the items keep the order of the table.
  EXPECT_EQ(Sequence(), (std::vector<int32_t>{1, 5, 6, 8}));
  EXPECT_EQ(f.list.top, 0);
  EXPECT_EQ(f.list.cursor, 0);
  EXPECT_EQ(f.list.highlight, 0);
}

TEST_F(ListRebuild, ForcedItemsStayUnderASlotWithoutPredicate) {
  // A slot with a null predicate lets no item through, so what remains is kept by its forced bit
  // alone.
  CFilter broken(nullptr, 0, 0, true);
  manager.filters[0] = &broken;
  SetListBit(f.list, f.forced.data(), 3, true);
  f.list.filtering = &manager;
  UiListBase::Rebuild(&f.list);
  EXPECT_EQ(Sequence(), (std::vector<int32_t>{3}));
}

TEST_F(ListRebuild, EmptyResultReadsAsNoItemAndCallsTheEmptyHandler) {
  for (int32_t k = 0; k < 10; ++k) SetListBit(f.list, f.hidden.data(), k, true);
  // All rows pass the filter, so it is the hidden bits that empty the list.
  g_listRows.assign(10, 1);
  int calls = 0;
  g_listEmptyCalls = 0;
  f.list.emptyContext = &calls;
  f.list.onEmpty = &CountListEmpty;
  f.list.filtering = &manager;
  UiListBase::Rebuild(&f.list);
  EXPECT_EQ(f.list.count, 0);
  // Even an empty sequence has -1 in its first entry, so reading position 0 gives no item instead
  // of a stale id.
  EXPECT_EQ(f.sequence[0], -1);
  UiListBase::CopyVisibleIds(&f.list);
  UiListBase::CopyVisibleIds(&f.list);
  EXPECT_EQ(f.lineIds, (std::vector<int32_t>(5, -1)));
  // Two copies, two calls: the handler runs from CopyVisibleIds, and the rebuild before them added
  // none.
  EXPECT_EQ(calls, 2);
  // A handler without its object is not called.
  f.list.emptyContext = nullptr;
  UiListBase::CopyVisibleIds(&f.list);
  EXPECT_EQ(g_listEmptyCalls, 2);
}

TEST_F(ListRebuild, IsIgnoredWhileAScrollStepRuns) {
  g_listRows.assign(10, 1);
  f.list.filtering = &manager;
  UiListBase::Rebuild(&f.list);
  ASSERT_EQ(f.list.count, 10);
  f.Place(10, 2, 4);
  f.list.scrollState = kListScrollDown;
  f.list.scrollStage = 2;
  // Nothing would pass now, so a rebuild that did run would show as count 0 and a reset position.
  // It must not run, because the end of the step still moves top and cursor of the list it started
  // on.
  g_listRows.assign(10, 0);
  UiListBase::Rebuild(&f.list);
  EXPECT_EQ(f.list.count, 10);
  EXPECT_EQ(f.list.top, 2);
  EXPECT_EQ(f.list.cursor, 4);
  // Once the step is over the same request goes through.
  f.list.scrollState = kListScrollIdle;
  f.list.scrollStage = 0;
  UiListBase::Rebuild(&f.list);
  EXPECT_EQ(f.list.count, 0);
}

TEST_F(ListRebuild, SortsTheKeptItemsWithTheBoundSorter) {
  for (int32_t id : {1, 4, 7}) g_listRows[id] = 1;
  // The comparison answers true when its first item belongs after the second, the reverse of a
  // std::sort predicate.
  CUiSort key(&ListIdDescending, false);
  key.enabled = true;
  CSortingManagerBase sorter;
  sorter.keys[0] = &key;
  sorter.keyCount = 1;
  f.list.filtering = &manager;
  f.list.sorting = &sorter;
  UiListBase::Rebuild(&f.list);
  EXPECT_EQ(Sequence(), (std::vector<int32_t>{7, 4, 1}));
}

TEST_F(ListRebuild, WithoutFilteringTheItemTableIsShownAsItIs) {
  f.Place(6, 1, 3);
  f.items[1] = 42;
  // Assigning the same number of elements keeps the vector's buffer, so the list's pointer stays
  // valid. The nines show whether the rebuild touches the sequence.
  f.sequence.assign(10, 9);
  UiListBase::Rebuild(&f.list);
  EXPECT_EQ(f.list.count, 6);
  EXPECT_EQ(f.list.cursor, 3);
  EXPECT_EQ(f.sequence[0], 9);
  UiListBase::CopyVisibleIds(&f.list);
  // The five slots start at top 1 and come straight from the table, where position 1 now holds 42.
  EXPECT_EQ(f.lineIds, (std::vector<int32_t>{42, 2, 3, 4, 5}));
}

TEST_F(ListRebuild, DisablePassWritesOnlyTheShownItems) {
  for (int32_t id : {1, 2, 3, 4}) g_listRows[id] = 1;
  SetListBit(f.list, f.disabled.data(), 8, true);  // set by the screen, not shown
  SetListBit(f.list, f.disabled.data(), 2, true);  // shown, the predicate clears it
  f.list.filtering = &manager;
  f.list.isDisabled = &IsOddListId;
  UiListBase::Rebuild(&f.list);
  std::vector<int32_t> set;
  for (int32_t k = 0; k < 10; ++k) {
    if (TestListBit(f.list, f.disabled.data(), k)) set.push_back(k);
  }
  // Bits are indexed by item id, not by position. Of the shown ids 1 to 4 the odd ones are set and
  // 2 is cleared, while 8 is outside the shown items and keeps its bit.
  EXPECT_EQ(set, (std::vector<int32_t>{1, 3, 8}));

  // The pass switched off: the screen's own bits survive.
  f.list.evaluateDisabled = false;
  SetListBit(f.list, f.disabled.data(), 2, true);
  UiListBase::Rebuild(&f.list);
  EXPECT_TRUE(TestListBit(f.list, f.disabled.data(), 2));
}

TEST_F(ListRebuild, DisablePassWithoutFilteringReadsTheItemTable) {
  // The item table is what is shown: its first `count` ids are asked, and
  // the sequence (stale here) is not.
  f.items[0] = 7;
  f.sequence.assign(10, 5);
  f.Place(3, 0, 0);
  f.list.isDisabled = &IsOddListId;
  UiListBase::Rebuild(&f.list);
  std::vector<int32_t> set;
  for (int32_t k = 0; k < 10; ++k) {
    if (TestListBit(f.list, f.disabled.data(), k)) set.push_back(k);
  }
  // The first three table entries are 7, 1 and 2. Position 0 therefore sets bit 7, and the stale
  // sequence would have set bit 5.
  EXPECT_EQ(set, (std::vector<int32_t>{1, 7}));
}

// The item under the cursor follows the scroll animation: during every
// stage of a downward scroll it is already the one the cursor moves to, and
// once the animation has moved the cursor it is the one at the cursor.
TEST(ListCursorItem, LeadsTheScrollAnimationByOnePosition) {
  ListFrameRateGuard rate(1);
  ListFixture f(20, 8);
  // Ids offset by 100 keep a returned position from passing for an item.
  for (int32_t i = 0; i < 20; ++i) f.items[i] = 100 + i;
  f.Place(20, 0, 6);
  EXPECT_EQ(GetListCursorItem(&f.list), 106);
  ASSERT_TRUE(ListScrollDownLine(&f.list, false));
  // The checks come before the step, so they see stages 1, 2 and 3. The third step ends the
  // animation and moves the cursor, and the item stays 107 across that change.
  for (int32_t stage = 1; stage <= 3; ++stage) {
    EXPECT_EQ(f.list.cursor, 6) << "stage " << stage;
    EXPECT_EQ(GetListCursorItem(&f.list), 107) << "stage " << stage;
    UiListBase::StepScroll(&f.list);
  }
  EXPECT_EQ(f.list.cursor, 7);
  EXPECT_EQ(GetListCursorItem(&f.list), 107);

  f.Place(20, 5, 6);
  ASSERT_TRUE(ListScrollUpLine(&f.list, false));
  EXPECT_EQ(GetListCursorItem(&f.list), 105);
}

TEST(ListCursorItem, ReadsTheSequenceWhileFilteredAndRefusesPositionsOutside) {
  ListFixture f(6, 4);
  CFilteringManagerBase manager;
  f.list.filtering = &manager;
  UiListBase::Rebuild(&f.list);
  // Position i now holds 50 - i, so the value read tells the position: 48 is position 2.
  for (int32_t i = 0; i < 6; ++i) f.sequence[i] = 50 - i;
  f.Place(6, 0, 2);
  EXPECT_EQ(GetListCursorItem(&f.list), 48);

  struct Case {
    int32_t count, cursor, scrollState, scrollStage, expected;
  };
  // The lead of one position is applied while a step runs, and the result is checked against both
  // count and capacity. Cursor 5 scrolling down asks for position 6 and gets -1. At stage 4 there
  // is no lead any more, so cursor 3 reads 50 - 3 = 47. The extreme cursors need care because
  // adding or subtracting one there would overflow a signed integer.
  const Case cases[] = {
      {6, 5, kListScrollIdle, 0, 45},   // the last position
      {6, 6, kListScrollIdle, 0, -1},   // past the shown list
      {3, 4, kListScrollIdle, 0, -1},   // past the count, inside the stores
      {0, 0, kListScrollIdle, 0, -1},   // an empty list
      {6, 5, kListScrollDown, 2, -1},   // scrolling past the last position
      {6, 0, kListScrollUp, 1, -1},     // scrolling before the first
      {6, 3, kListScrollDown, 4, 47},   // stage 4: the animation is over
      {9, 3, kListScrollIdle, 0, 47},   // a count above the capacity
      {9, 6, kListScrollIdle, 0, -1},
      {6, INT32_MAX, kListScrollDown, 1, -1},  // a cursor at either end of the range
      {6, INT32_MIN, kListScrollUp, 1, -1},
  };
  for (const Case& c : cases) {
    f.list.count = c.count;
    f.list.cursor = c.cursor;
    f.list.scrollState = c.scrollState;
    f.list.scrollStage = c.scrollStage;
    EXPECT_EQ(GetListCursorItem(&f.list), c.expected) << "count " << c.count << " cursor " << c.cursor;
  }
  EXPECT_EQ(GetListCursorItem(nullptr), -1);
}

TEST(ListBits, IndicesOutsideTheCapacityAreIgnored) {
  ListFixture f(40, 4);
  // Forty items take two words, or 64 bits. Index 40 thus lies inside the storage but outside the
  // list, and 64 is the first one beyond the storage.
  const int32_t outside[] = {-1, 40, 64, INT32_MIN};
  for (int32_t k : outside) {
    SetListBit(f.list, f.marked.data(), k, true);
    UiListBase::SetDisabledBit(&f.list, k, true);
    EXPECT_FALSE(TestListBit(f.list, f.marked.data(), k)) << k;
  }
  for (uint32_t w : f.marked) EXPECT_EQ(w, 0u);
  for (uint32_t w : f.disabled) EXPECT_EQ(w, 0u);
  SetListBit(f.list, f.marked.data(), 33, true);
  // Bit 33 is bit 1 of the second word, hence the value 2.
  EXPECT_EQ(f.marked[1], 2u);
  EXPECT_TRUE(TestListBit(f.list, f.marked.data(), 33));
  SetListBit(f.list, f.marked.data(), 33, false);
  EXPECT_EQ(f.marked[1], 0u);
}

}  // namespace
