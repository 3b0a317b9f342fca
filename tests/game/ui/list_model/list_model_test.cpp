// The list data template and the list model's steps over it: construction,
// binding, the per-frame step, the guarded page moves and the filter
// parameter setter.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/ui/list_model/list_model_ctrl.h"
#include "game/ui/list_model/list_model_steps.h"
#include "game/ui/list_model/ui_list_tmpl.h"
#include "game/ui/list_sort/filtering_manager.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"

namespace {

// Sets the tick rate for one test and puts it back to 1 when the scope ends, also after a failed
// ASSERT returns early. It restores the constant 1, not the rate found on entry, so guards do not
// nest.
class FrameRateGuard {
 public:
  explicit FrameRateGuard(int32_t ticks) { SetFrameRate(ticks); }
  ~FrameRateGuard() { SetFrameRate(1); }
};

// Over an identity table this accepts items 0 to parameter - 1, so a rebuilt list's count can be
// read as the tightest parameter in force: parameter 4 gives 4 items.
bool BelowParameter(int32_t item, int32_t parameter) { return item < parameter; }
bool IsMultipleOfThree(int32_t id) { return id % 3 == 0; }
// Answers true when a has to stand after b. Asking a < b therefore moves the smaller id back, and
// an ascending sort comes out highest first.
bool Descending(int32_t a, int32_t b) { return a < b; }

TEST(UiListTmplTest, ConstructsTheIdentityTableAndClearStores) {
  CUiListTmpl<40, 10> list;
  EXPECT_EQ(list.capacity, 40);
  EXPECT_EQ(list.lineCount, 10);
  EXPECT_EQ(list.lineIdCount, 11);
  EXPECT_EQ(list.count, 40);
  EXPECT_EQ(list.itemTable, list.itemStore);
  EXPECT_EQ(list.sequence, list.sequenceStore);
  EXPECT_EQ(list.lineIds, list.lineIdStore);
  EXPECT_EQ(list.forcedBits, list.forcedStore);
  // The flag sets hold one bit per item in 32-bit words, so 40 items take two.
  EXPECT_EQ((CUiListTmpl<40, 10>::kBitWords), 2);
  for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(list.itemStore[i], i);
  for (int32_t w = 0; w < 2; ++w) {
    EXPECT_EQ(list.markedStore[w] | list.hiddenStore[w] | list.disabledStore[w] | list.forcedStore[w], 0u);
  }
  EXPECT_TRUE(list.evaluateDisabled);
}

// One item in a list of ten lines: the eleven line entries hold id 0 and then -1, which marks a
// line without an item.
TEST(UiListTmplTest, ACapacityOfOneShowsAtMostItsOneItem) {
  CUiListTmpl<1, 10> list;
  CFilteringManagerBase everything;
  BindListManagers(&list, &everything, nullptr, nullptr);
  EXPECT_EQ(list.count, 1);
  std::vector<int32_t> lines(list.lineIds, list.lineIds + list.lineIdCount);
  std::vector<int32_t> expected(11, -1);
  expected[0] = 0;
  EXPECT_EQ(lines, expected);
}

// Fixture with a list of 30 items and one enabled slot whose parameter 20 lets items 0 to 19
// through. The manager holds pointers to its slots, so a slot added by a test has to outlive the
// calls that use it.
class ListModelTest : public ::testing::Test {
 protected:
  ListModelTest() : slot(&BelowParameter, 0, 30, false) {
    slot.enabled = true;
    slot.SetParameter(20);
    manager.filters[0] = &slot;
    manager.filterCount = 1;
  }
  CUiListTmpl<30, 8> list;
  CFilter slot;
  CFilteringManagerBase manager;
};

// Binding alone runs the whole chain: the filter keeps 0 to 19, the key turns them round, the
// predicate greys the shown ids, and the line table is filled from the sorted sequence.
TEST_F(ListModelTest, BindingRebuildsSortsGreysAndCopiesTheLines) {
  CUiSort key(&Descending, false);
  key.enabled = true;
  CSortingManagerBase sorter;
  sorter.keys[0] = &key;
  sorter.keyCount = 1;
  BindListManagers(&list, &manager, &sorter, &IsMultipleOfThree);
  EXPECT_EQ(list.count, 20);
  EXPECT_EQ(list.sequence[0], 19);
  EXPECT_EQ(list.lineIds[0], 19);
  // Eight lines have nine entries, the last at index 8; counting down from 19 it holds 19 - 8 =
  // 11.
  EXPECT_EQ(list.lineIds[8], 11);
  EXPECT_TRUE(TestListBit(list, list.disabledBits, 18));
  EXPECT_FALSE(TestListBit(list, list.disabledBits, 19));
  EXPECT_FALSE(TestListBit(list, list.disabledBits, 21));  // not shown
}

// At two ticks a frame the scroll needs two steps: the first answers false and still has item 0 on
// the first line, the second finishes the move and answers true.
TEST_F(ListModelTest, FrameStepAdvancesScrollLinesAndBlink) {
  FrameRateGuard rate(2);
  BindListManagers(&list, &manager, nullptr, nullptr);
  // 58 + 2 ticks reaches 60 and the timer restarts at 0; the second step brings it to 2.
  list.blinkTimer = 58;
  list.cursor = 6;
  ASSERT_TRUE(ListScrollDownLine(&list, false));
  EXPECT_FALSE(StepListModel(&list));
  EXPECT_EQ(list.blinkTimer, 0);
  EXPECT_EQ(list.lineIds[0], 0);
  EXPECT_TRUE(StepListModel(&list));
  EXPECT_EQ(list.top, 1);
  EXPECT_EQ(list.cursor, 7);
  EXPECT_EQ(list.lineIds[0], 1);  // copied after the move
  EXPECT_EQ(list.blinkTimer, 2);
}

// One page move from a given state. top and cursor are positions in the sequence, not line
// numbers, so with 20 items cursor 19 is the last one; cursor2 is the position expected
// afterwards.
struct GuardCase {
  const char* name;
  int32_t count, top, cursor;
  bool down;
  bool moved;
  int32_t cursor2;
};

TEST_F(ListModelTest, PageMovesAreGuardedAtTheEnds) {
  const GuardCase cases[] = {
      {"down on the last item does nothing", 20, 12, 19, true, false, 19},
      {"down elsewhere pages", 20, 0, 0, true, true, 6},
      {"down on an empty list does nothing", 0, 0, 0, true, false, 0},
      {"up on item 0 does nothing", 20, 0, 0, false, false, 0},
      {"up elsewhere pages", 20, 12, 13, false, true, 5},
  };
  BindListManagers(&list, &manager, nullptr, nullptr);
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.name);
    list.count = c.count;
    list.top = c.top;
    list.cursor = c.cursor;
    EXPECT_EQ(c.down ? ListModelPageDown(&list) : ListModelPageUp(&list), c.moved);
    EXPECT_EQ(list.cursor, c.cursor2);
  }
}

TEST_F(ListModelTest, FilterParameterChangesRebuildTheList) {
  BindListManagers(&list, &manager, nullptr, nullptr);
  list.cursor = 5;
  EXPECT_TRUE(SetListFilterParam(&list, 0, 4));
  EXPECT_EQ(list.count, 4);
  EXPECT_EQ(list.cursor, 0);
  EXPECT_TRUE(SetListFilterParam(&list, 0, 99));  // clamped to 30
  EXPECT_EQ(slot.parameter, 30);
  EXPECT_EQ(list.count, 30);
  // 31 is clamped to 30, the value already stored, so nothing changes and the answer is false.
  EXPECT_FALSE(SetListFilterParam(&list, 0, 31));
  EXPECT_FALSE(SetListFilterParam(&list, 1, 3));  // no such slot
  EXPECT_EQ(list.count, 30);
  list.filtering = nullptr;
  EXPECT_FALSE(SetListFilterParam(&list, 0, 3));
  EXPECT_EQ(slot.parameter, 30);
}

// Walks the second slot through 2, 3, 5 and 6. Both slots apply, but the first admits 20 items, so
// the count follows the category parameter. The last two arguments are the direction, true for
// forward, and whether to wrap.
TEST_F(ListModelTest, StepsTheParameterOverSelectableValuesAndRebuildsOnChange) {
  CFilter category(&BelowParameter, 2, 6, false);
  category.enabled = true;
  // Bit n stands for minimum + n: with a minimum of 2, value 4 is bit 2.
  category.skipValues[0] = 1u << (4 - 2);  // 4 is passed over
  manager.filters[1] = &category;
  manager.filterCount = 2;
  BindListManagers(&list, &manager, nullptr, nullptr);
  ASSERT_EQ(list.count, 2);
  EXPECT_TRUE(StepListFilterParam(&list, 1, true, false));
  EXPECT_EQ(category.parameter, 3);
  EXPECT_EQ(list.count, 3);
  EXPECT_TRUE(StepListFilterParam(&list, 1, true, false));
  EXPECT_EQ(category.parameter, 5);
  EXPECT_TRUE(StepListFilterParam(&list, 1, true, false));
  EXPECT_FALSE(StepListFilterParam(&list, 1, true, false));  // at the end
  EXPECT_EQ(category.parameter, 6);
  EXPECT_TRUE(StepListFilterParam(&list, 1, true, true));
  EXPECT_EQ(category.parameter, 2);
  EXPECT_EQ(list.count, 2);
  EXPECT_TRUE(StepListFilterParam(&list, 1, false, true));
  EXPECT_EQ(category.parameter, 6);
  EXPECT_EQ(list.count, 6);
  // A fixed slot is never stepped; nor is anything without a manager.
  category.fixed = true;
  // Going back from 6 would reach 5, so the refusal comes from the fixed flag and not from the end
  // of the range.
  EXPECT_FALSE(StepListFilterParam(&list, 1, false, true));
  EXPECT_EQ(category.parameter, 6);
  category.fixed = false;
  list.filtering = nullptr;
  EXPECT_FALSE(StepListFilterParam(&list, 1, false, true));
}

TEST_F(ListModelTest, ARunningScrollStepHoldsBackRebuildsButKeepsAScreensSetting) {
  // A rebuild is refused while the view slides. The category step waits
  // (its tab would name a value the items do not follow); a screen's own
  // setting is stored and shown from the next rebuild on, never dropped.
  CFilter category(&BelowParameter, 2, 6, false);
  category.enabled = true;
  manager.filters[1] = &category;
  manager.filterCount = 2;
  BindListManagers(&list, &manager, nullptr, nullptr);
  ASSERT_EQ(list.count, 2);
  // Two items leave nothing to scroll on eight lines, so the count is raised by hand. It also
  // serves as a mark, since a rebuild would bring it back to what the filters pass.
  list.count = 20;
  list.cursor = 6;
  ASSERT_TRUE(ListScrollDownLine(&list, false));
  EXPECT_FALSE(StepListFilterParam(&list, 1, true, false));
  EXPECT_EQ(category.parameter, 2);
  // True reports that the stored value changed, not that the list was rebuilt: the count is still
  // 20 and the cursor still 6.
  EXPECT_TRUE(SetListFilterParam(&list, 1, 5));
  EXPECT_EQ(category.parameter, 5);
  EXPECT_EQ(list.count, 20);
  EXPECT_EQ(list.cursor, 6);
  // Once the step is over the next rebuild follows the stored value, and
  // the category step goes through again.
  list.scrollStage = kListScrollStages;
  UiListBase::Rebuild(&list);
  EXPECT_EQ(list.count, 5);
  EXPECT_TRUE(StepListFilterParam(&list, 1, true, false));
  EXPECT_EQ(category.parameter, 6);
  EXPECT_EQ(list.count, 6);
}

// Stepping forward from the maximum 6 without wrap changes nothing. Top and cursor are set off 0
// first, because the rebuild after a change returns the cursor to 0 and would show.
TEST_F(ListModelTest, AnUnchangedParameterDoesNotRebuild) {
  CFilter category(&BelowParameter, 2, 6, false);
  category.enabled = true;
  category.parameter = 6;
  manager.filters[1] = &category;
  manager.filterCount = 2;
  BindListManagers(&list, &manager, nullptr, nullptr);
  list.top = 1;
  list.cursor = 3;
  EXPECT_FALSE(StepListFilterParam(&list, 1, true, false));
  EXPECT_EQ(list.cursor, 3);
  EXPECT_EQ(list.top, 1);
}

// ------------------------------------------------------ the model controller

bool IsEven(int32_t item, int32_t /*parameter*/) { return item % 2 == 0; }

int g_endedSlots = 0;
int g_endedKeys = 0;
// The same slot as in EvenManager, with a destructor that leaves a trace, so a skipped member
// shows as a low count.
class CountedSlot : public CFilterTmpl<&IsEven, 0, 0, 1> {
 public:
  ~CountedSlot() override { ++g_endedSlots; }
};
class CountedKey : public CUiSortTmpl<&Descending, 0> {
 public:
  ~CountedKey() override { ++g_endedKeys; }
};

using EvenManager = CFilteringManagerTmpl<CFilterTmpl<&IsEven, 0, 0, 1>>;
using DescendingSorter = CSortingManagerTmpl<CUiSortTmpl<&Descending, 0>>;

// The constructor points the base's pointers at the model's own members but leaves listData
// unbound; the list gets its managers and predicate from BindListManagers.
TEST(ListModelCtrlTest, PointsItsBaseAtItsOwnMembersAndBindsNothing) {
  CListModelCtrlTmpl<12, 4, EvenManager, DescendingSorter, &IsMultipleOfThree> model;
  EXPECT_EQ(model.list, &model.listData);
  EXPECT_EQ(model.filtering, &model.filteringManager);
  EXPECT_EQ(model.sorting, &model.sortingManager);
  EXPECT_EQ(model.isDisabled, &IsMultipleOfThree);
  EXPECT_EQ(model.listData.filtering, nullptr);
  EXPECT_EQ(model.listData.sorting, nullptr);
  EXPECT_EQ(model.listData.isDisabled, nullptr);
  EXPECT_EQ(model.filteringManager.filterCount, 1);
  EXPECT_EQ(model.sortingManager.keyCount, 1);

  // Bound the way the list window's set-up binds it.
  BindListManagers(model.list, model.filtering, model.sorting, model.isDisabled);
  // Of ids 0 to 11 the filter keeps the six even ones, and the key puts 10 first.
  ASSERT_EQ(model.listData.count, 6);
  EXPECT_EQ(std::vector<int32_t>(model.listData.sequence, model.listData.sequence + 6),
            (std::vector<int32_t>{10, 8, 6, 4, 2, 0}));
  EXPECT_TRUE(TestListBit(model.listData, model.listData.disabledBits, 6));
  EXPECT_FALSE(TestListBit(model.listData, model.listData.disabledBits, 4));
  EXPECT_FALSE(TestListBit(model.listData, model.listData.disabledBits, 3));  // not shown

  CListModelCtrlTmpl<4, 4, CFilteringManagerTmpl<>, CSortingManagerTmpl<>> plain;
  EXPECT_EQ(plain.isDisabled, nullptr);
}

TEST(ListModelCtrlTest, EmptyConfigurationsKeepTableOrderAndTheScreensBits) {
  CListModelCtrlTmpl<10, 4, CFilteringManagerTmpl<>, CSortingManagerTmpl<>> model;
  // Both bits are set before binding, so the rebuild has to respect the hidden one and leave the
  // disabled one in place.
  SetListBit(model.listData, model.listData.hiddenBits, 3, true);
  SetListBit(model.listData, model.listData.disabledBits, 5, true);
  BindListManagers(model.list, model.filtering, model.sorting, model.isDisabled);
  // No configured slot: everything not hidden; no key: table order.
  EXPECT_EQ(std::vector<int32_t>(model.listData.sequence, model.listData.sequence + model.listData.count),
            (std::vector<int32_t>{0, 1, 2, 4, 5, 6, 7, 8, 9}));
  // No disable predicate: the screen's bits are all there is.
  for (int32_t id = 0; id < 10; ++id) {
    EXPECT_EQ(TestListBit(model.listData, model.listData.disabledBits, id), id == 5) << id;
  }
}

TEST(ListModelCtrlTest, DestroyingAnUnboundModelEndsEveryMember) {
  g_endedSlots = 0;
  g_endedKeys = 0;
  CListModelCtrlBase* model =
      new CListModelCtrlTmpl<8, 4, CFilteringManagerTmpl<CountedSlot, CountedSlot>,
                             CSortingManagerTmpl<CountedKey>>();
  // The deletion goes through the base pointer, so it relies on a virtual destructor to reach the
  // managers with their slots and keys. It must also work without a bound list.
  delete model;
  EXPECT_EQ(g_endedSlots, 2);
  EXPECT_EQ(g_endedKeys, 1);
}

}  // namespace

namespace {

TEST(FilterStepTest, StepsAnyManagerSlotWithoutTouchingAList) {
  CFilteringManagerBase manager;
  CFilter slot(&BelowParameter, 2, 6, false);
  // Bit 6 - 2 = 4 masks the maximum, which leaves 2 to 5 selectable and makes 5 the value that
  // wraps to 2.
  slot.skipValues[0] = 1u << (6 - 2);  // the last value is passed over
  // Index 15 is the last of the manager's 16 slots. filterCount is not set here: stepping finds
  // the slot by its index and does not need the count.
  manager.filters[15] = &slot;
  struct Case {
    int32_t start;
    bool forward;
    bool wrap;
    bool changed;
    int32_t after;
  };
  const Case cases[] = {
      {5, true, true, true, 2},     // last selectable value wraps to the first
      {5, true, false, false, 5},   // and stays without wrap
      {2, false, true, true, 5},    // first wraps back to the last selectable
      {2, false, false, false, 2},
      {3, true, false, true, 4},
      {4, false, false, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.start << (c.forward ? " forward" : " back")
                                    << (c.wrap ? " wrapping" : ""));
    slot.parameter = c.start;
    const bool changed =
        c.forward ? StepFilterForward(&manager, 15, c.wrap) : StepFilterBack(&manager, 15, c.wrap);
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(slot.parameter, c.after);
  }
  // A fixed slot, a missing slot and no manager answer false and change
  // nothing.
  slot.fixed = true;
  slot.parameter = 3;
  EXPECT_FALSE(StepFilterForward(&manager, 15, true));
  EXPECT_FALSE(StepFilterBack(&manager, 15, true));
  EXPECT_EQ(slot.parameter, 3);
  EXPECT_FALSE(StepFilterForward(&manager, 14, true));
  EXPECT_FALSE(StepFilterForward(&manager, 16, true));
  EXPECT_FALSE(StepFilterBack(nullptr, 0, true));
}

}  // namespace
