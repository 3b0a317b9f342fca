// The list window over a list composition: the configuration templates
// (filter slots, sort keys, model, viewer and layouts), then the window's
// pad actions with their codes and sounds (lines and the one-line scroll,
// pages, categories, decisions), its parameter setters and its frame step.

#include "game/ui/list_model/list_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/loading_bgm_list.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/ui/ui_two_tab_tmpl.h"
#include "game/ui/ui_services.h"
#include "tests/engine/core/program_heap_arena.h"
#include "tests/support/scoped_services.h"

namespace {

// The filter predicates take the item first and the filter's current parameter second, so one
// function serves every parameter value. With KeepBelow in the first slot and ids that start at 0,
// the parameter doubles as the item count: a limit of 3 leaves 0, 1 and 2.
bool KeepBelow(int32_t item, int32_t limit) { return item < limit; }
// The test on step comes first because && stops there, so a step of 0 never reaches the modulo. A
// zero or negative step therefore keeps nothing at all, which the first test relies on with its
// parameter of -1.
bool KeepMultipleOf(int32_t item, int32_t step) { return step > 0 && item % step == 0; }
bool KeepAll(int32_t, int32_t) { return true; }
bool IsOdd(int32_t id) { return (id & 1) != 0; }
// A comparator answers whether a goes after b. Answering yes for the smaller id puts larger ids
// first, and a key marked descending turns that round again, so 3, 1, 2, 0 ends up as 0, 1, 2, 3.
bool ReverseOrder(int32_t a, int32_t b) { return a < b; }

// ------------------------------------------------- configuration templates ---

TEST(ListConfigurationTemplates, TheFilteringManagerEnablesItsLeadingConfiguredSlots) {
  using Manager = CFilteringManagerTmpl<CFilterTmpl<&KeepBelow, 2, 9, 0>, CFilterTmpl<&KeepMultipleOf, -1, 7, 1>>;
  // In CFilterTmpl the number after the predicate seeds both the parameter and the minimum, the
  // next is the maximum and the last is the fixed flag. So <&KeepBelow, 2, 9, 0> starts at 2 in
  // the range 2..9 and is not fixed.
  Manager manager;
  EXPECT_EQ(manager.filterCount, 2);
  // The manager reaches its filters through an array of pointers to its own members. Sampling two
  // configured slots, the first unused one and the last one, 15, shows that unused slots are
  // linked as well and can be read without a null check.
  CFilter* const slots[] = {&manager.f0, &manager.f1, &manager.f2, &manager.f15};
  EXPECT_EQ(manager.filters[0], slots[0]);
  EXPECT_EQ(manager.filters[1], slots[1]);
  EXPECT_EQ(manager.filters[2], slots[2]);
  EXPECT_EQ(manager.filters[15], slots[3]);
  struct Case {
    int32_t slot;
    bool hasPredicate;
    int32_t parameter, minimum, maximum;
    bool enabled, fixed;
  };
  // An unconfigured slot still holds a filter, with no predicate, a range of 0..0, enabled off and
  // fixed on. The clamping of a setter aimed at such a slot later depends on that range.
  const Case cases[] = {{0, true, 2, 2, 9, true, false}, {1, true, -1, -1, 7, true, true},
                        {2, false, 0, 0, 0, false, true}, {15, false, 0, 0, 0, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    const CFilter& f = *manager.filters[c.slot];
    EXPECT_EQ(f.predicate != nullptr, c.hasPredicate);
    EXPECT_EQ(f.parameter, c.parameter);
    EXPECT_EQ(f.minimum, c.minimum);
    EXPECT_EQ(f.maximum, c.maximum);
    EXPECT_EQ(f.enabled, c.enabled);
    EXPECT_EQ(f.fixed, c.fixed);
    EXPECT_EQ(f.rejectValue, 0);
    for (uint32_t word : f.skipValues) EXPECT_EQ(word, 0u);
  }
  // Slot 0 keeps items below 2; slot 1 keeps multiples of -1 (none).
  EXPECT_FALSE(manager.Test(0));
  // With slot 1 out of the way, KeepBelow with its limit of 2 decides alone: 1 passes, while 2
  // equals the limit and is dropped. Both checks would fail if a disabled filter were still asked.
  manager.f1.enabled = false;
  EXPECT_TRUE(manager.Test(1));
  EXPECT_FALSE(manager.Test(2));

  // No configured slot: every item passes; a configured slot behind an
  // empty one is never counted.
  CFilteringManagerTmpl<> none;
  EXPECT_EQ(none.filterCount, 0);
  EXPECT_TRUE(none.Test(12345));
  // Counting stops at the first empty slot, so configured filters have to be listed without gaps.
  // The filter in second place here ends up disabled as well as uncounted, even though its
  // predicate was given.
  CFilteringManagerTmpl<CEmptyFilter, CFilterTmpl<&KeepAll, 0, 0, 1>> gap;
  EXPECT_EQ(gap.filterCount, 0);
  EXPECT_FALSE(gap.f1.enabled);
}

TEST(ListConfigurationTemplates, TheSortingManagerEnablesItsLeadingConfiguredKeys) {
  CSortingManagerTmpl<CUiSortTmpl<&ReverseOrder, 1>> one;
  EXPECT_EQ(one.keyCount, 1);
  EXPECT_EQ(one.keys[0], &one.k0);
  EXPECT_EQ(one.keys[7], &one.k7);
  EXPECT_TRUE(one.k0.enabled);
  EXPECT_TRUE(one.k0.descending);
  EXPECT_FALSE(one.k1.enabled);
  EXPECT_EQ(one.k1.compare, nullptr);
  // Descending over "a goes after b when a < b": ascending ids.
  int32_t ids[] = {3, 1, 2, 0};
  one.Sort(ids, 4);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 4), (std::vector<int32_t>{0, 1, 2, 3}));

  // Without a key there is nothing to compare, and Sort leaves the array in the order it came in
  // instead of falling back to ascending ids.
  CSortingManagerTmpl<> none;
  EXPECT_EQ(none.keyCount, 0);
  int32_t kept[] = {3, 1, 2};
  none.Sort(kept, 3);
  EXPECT_EQ(std::vector<int32_t>(kept, kept + 3), (std::vector<int32_t>{3, 1, 2}));
}

using SmallFiltering = CFilteringManagerTmpl<CFilterTmpl<&KeepBelow, 0, 40, 1>>;
using SmallModel = CListModelCtrlTmpl<40, 5, SmallFiltering, CSortingManagerTmpl<>, &IsOdd>;

// Construction links the model to its own members, but the list data inside it starts with null
// managers. BindListManagers, or the window's SetUp, has to fill those before the first rebuild,
// otherwise the list has no filters or keys to work with.
TEST(ListConfigurationTemplates, TheModelPointsAtItsOwnMembersAndBindsNothing) {
  SmallModel model;
  EXPECT_EQ(model.list, &model.listData);
  EXPECT_EQ(model.filtering, &model.filteringManager);
  EXPECT_EQ(model.sorting, &model.sortingManager);
  EXPECT_EQ(model.isDisabled, &IsOdd);
  EXPECT_EQ(model.listData.filtering, nullptr);
  EXPECT_EQ(model.listData.sorting, nullptr);
  EXPECT_EQ(model.listData.isDisabled, nullptr);
  EXPECT_EQ(model.listData.capacity, 40);
  EXPECT_EQ(model.listData.lineCount, 5);
  // Leaving out the last template argument means no disable predicate, and the link stays null.
  CListModelCtrlTmpl<4, 4, CFilteringManagerTmpl<>, CSortingManagerTmpl<>> plain;
  EXPECT_EQ(plain.isDisabled, nullptr);
}

// ----------------------------------------------------------- the viewer ---

struct ValueTab : CUiTabBase {
  // The start value of -7 lies outside the filter ranges used with this tab, so a tab that was
  // never written can be told apart from one that was given a parameter of 0.
  int32_t value = -7;
};
// A tab type opts into the list's width through kSpansList. The viewer then writes width, which
// starts at 0 so that a missing write shows up in the comparison.
struct SpanningTab : ValueTab {
  static constexpr bool kSpansList = true;
  float width = 0.0f;
};
using TwoRowTab = CUiTwoTabTmpl<int32_t, int32_t, ValueTab, ValueTab>;

// The line count and capacity stay at 5 and 40, so that a test varies just the layout number, the
// tab type or the filters. The layout is a template argument, which makes each layout number a
// separate list type.
template <int32_t K, class Tab = CUiTabTmpl<int32_t>, class Filtering = SmallFiltering>
using SmallList = CListMVCTmpl<40, 5, CUiSimpleLineTmpl<int32_t>, Tab, CUiIndexTmpl<0>, CListLayout<K>, Filtering,
                               CSortingManagerTmpl<>>;

TEST(ListViewer, LayoutsAreLookedUpByNumberAndUnusedOnesAreEmpty) {
  struct Case {
    int32_t k;
    bool used;
    float pitch, width, height, linesX;
  };
  // The unused rows cover both kinds of miss: 7 and 61 are gaps between used numbers, while -1 and
  // 71 lie just outside 0 and 70. Both come back as zeros with used off, so a caller can pass a
  // number without checking its range first.
  const Case cases[] = {{0, true, 38, 222, 52, 0},  {2, true, 50, 696, 64, 15}, {39, true, 66, 506, 78, 0},
                        {70, true, 38, 688, 52, 0}, {7, false, 0, 0, 0, 0},     {61, false, 0, 0, 0, 0},
                        {-1, false, 0, 0, 0, 0},    {71, false, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    const ListLayoutValues v = GetListLayout(c.k);
    EXPECT_EQ(v.used, c.used);
    EXPECT_FLOAT_EQ(v.linePitch, c.pitch);
    EXPECT_FLOAT_EQ(v.lineWidth, c.width);
    EXPECT_FLOAT_EQ(v.lineHeight, c.height);
    EXPECT_FLOAT_EQ(v.linesX, c.linesX);
  }
}

// The offsets are read straight after construction, with no UpdateView before it, so the alignment
// has to be settled in the viewer's constructor. The layout number must be a compile-time value,
// hence a template and not a loop over a table.
template <int32_t K>
void ExpectAlignment(float lines, float tab, float index) {
  SCOPED_TRACE(K);
  SmallList<K> mvc;
  CListViewBase& view = *mvc.View();
  EXPECT_FLOAT_EQ(view.listOffsetY, lines);
  EXPECT_FLOAT_EQ(view.tabOffsetY, tab);
  EXPECT_FLOAT_EQ(view.indexOffsetY, index);
}

// The offsets are relative to whichever of tab and index is higher, and that one gets 0. In layout
// 20 the index is on top, with the tab at 32 and the lines at 67; layout 4 swaps tab and index and
// keeps the lines at 67.
TEST(ListViewer, TheUpperOfTabAndIndexSitsAtTheTopEdge) {
  ExpectAlignment<6>(35, 0, 70);
  ExpectAlignment<20>(67, 32, 0);
  ExpectAlignment<21>(0, 0, 0);
  ExpectAlignment<4>(67, 0, 32);
  SmallList<2> wide;
  EXPECT_FLOAT_EQ(wide.View()->listOffsetX, 15.0f);
  EXPECT_FLOAT_EQ(wide.View()->tabOffsetX, 20.0f);
  EXPECT_FLOAT_EQ(wide.View()->indexOffsetX, 20.0f);
  EXPECT_FLOAT_EQ(wide.View()->linePitch, 50.0f);
  EXPECT_FLOAT_EQ(wide.View()->lineWidth, 696.0f);
}

TEST(ListViewer, BuildsItsLinesOverTheModelAndFeedsThemEachFrame) {
  SmallList<0, ValueTab> mvc;
  CListViewBase& view = *mvc.View();
  const CListModelCtrlBase& model = mvc;
  EXPECT_EQ(view.list, model.list);
  // There is one line object more than there are visible lines. During a one-line scroll six items
  // are partly in view, the leaving one and the arriving one included, so five objects would not
  // be enough.
  EXPECT_EQ(view.lineObjects, 6);
  EXPECT_EQ(view.visibleLines, 5);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(mvc.lines[i].next, &mvc.lines[i + 1]);
  EXPECT_EQ(mvc.lines[5].next, nullptr);

  // Three items: the trailing lines show nothing and carry -1; the tab
  // shows the first filter's parameter.
  BindListManagers(model.list, model.filtering, model.sorting, model.isDisabled);
  mvc.filteringManager.f0.parameter = 3;
  // The order matters. The managers must be bound and the parameter set before Rebuild filters the
  // ids into the sequence, CopyVisibleIds then takes the visible part of it, and UpdateView hands
  // those ids to the line objects. A skipped step leaves the later ones working on old data.
  UiListBase::Rebuild(model.list);
  UiListBase::CopyVisibleIds(model.list);
  mvc.UpdateView();
  for (int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(mvc.lines[i].active, i < 3);
    EXPECT_EQ(mvc.lines[i].item, i < 3 ? i : -1);
  }
  EXPECT_EQ(mvc.tab.value, 3);

  // Without filters in use the tab keeps its value.
  SmallList<0, ValueTab, CFilteringManagerTmpl<>> unfiltered;
  unfiltered.UpdateView();
  EXPECT_EQ(unfiltered.tab.value, -7);
}

TEST(ListViewer, TwoRowTabsShowTwoFiltersAndSpanningTabsTakeTheLineWidth) {
  using TwoFilters =
      CFilteringManagerTmpl<CFilterTmpl<&KeepBelow, 0, 40, 1>, CFilterTmpl<&KeepMultipleOf, 1, 9, 1>>;
  SmallList<0, TwoRowTab, TwoFilters> two;
  two.filteringManager.f0.parameter = 6;
  two.filteringManager.f1.parameter = 3;
  two.UpdateView();
  EXPECT_EQ(two.tab.upperTab.value, 6);
  EXPECT_EQ(two.tab.lowerTab.value, 3);
  // Two rows with no filter in use still follow the slots.
  SmallList<0, TwoRowTab, CFilteringManagerTmpl<>> empty;
  empty.UpdateView();
  // The two-row tab reads the first two slots whether or not they are in use. An unconfigured slot
  // has a parameter of 0, which replaces the -7, whereas the one-row tab above was left alone
  // without filters.
  EXPECT_EQ(empty.tab.upperTab.value, 0);

  // Each layout is its own type, so the cases cannot hold the lists themselves. A captureless
  // lambda converts to a plain function pointer, builds its list, and passes out just the two
  // numbers to compare.
  struct Case {
    void (*run)(float* width, int32_t* value);
    float width;
  };
  const Case cases[] = {
      {[](float* w, int32_t* v) {
         SmallList<0, SpanningTab> l;
         l.filteringManager.f0.parameter = 4;
         l.UpdateView();
         *w = l.tab.width;
         *v = l.tab.value;
       },
       212.0f},
      {[](float* w, int32_t* v) {
         SmallList<39, SpanningTab> l;
         l.filteringManager.f0.parameter = 4;
         l.UpdateView();
         *w = l.tab.width;
         *v = l.tab.value;
       },
       496.0f},
  };
  for (const Case& c : cases) {
    float width = 0.0f;
    int32_t value = 0;
    c.run(&width, &value);
    EXPECT_FLOAT_EQ(width, c.width);
    EXPECT_EQ(value, 4);
  }
}

// Lists over id enumerations: the lines carry the enumeration's ids (-1 on
// the lines past the end), a one-row tab the first filter's parameter and a
// two-row tab both parameters, whichever enumerations the rows choose. An
// index with entries is set up once, by the viewer's constructor.
enum GOODS_ID : int32_t {};
// These enumerations have no enumerators, but the fixed int32_t underlying type lets them hold any
// int32_t value, including the -1 of a line without an item. Without it, converting such ids would
// not be well defined.
enum SHELF_ID : int32_t {};
enum LETTER_ID : int32_t {};

// SetUp writes through entries, so that pointer must already lead to the entry store when it is
// called. It is virtual and reaches this override only once HeadedIndex is fully constructed; a
// call from the base constructor would miss it and leave setUps at 0.
struct HeadedIndex : CUiIndexTmpl<2> {
  void SetUp() override {
    ++setUps;
    entries[1].text = "";
    entries[0].framed = true;
  }
  int32_t setUps = 0;
};

template <class Line, class Tab, class Index, class Filtering>
using EnumList = CListMVCTmpl<40, 5, Line, Tab, Index, CListLayout<0>, Filtering, CSortingManagerTmpl<>>;

TEST(ListViewer, EnumeratedIdsAndCategoriesReachTheLinesAndTabs) {
  using TwoFilters =
      CFilteringManagerTmpl<CFilterTmpl<&KeepBelow, 0, 40, 1>, CFilterTmpl<&KeepMultipleOf, 1, 9, 1>>;
  EnumList<CUiLineTmpl<GOODS_ID>, CUiSimpleTabTmpl<SHELF_ID>, HeadedIndex, SmallFiltering> one;
  EXPECT_EQ(one.index.setUps, 1);
  EXPECT_EQ(one.index.entries, &one.index.entryStore[0]);
  EXPECT_TRUE(one.index.entries[0].framed);
  const CListModelCtrlBase& model = one;
  BindListManagers(model.list, model.filtering, model.sorting, model.isDisabled);
  one.filteringManager.f0.parameter = 2;
  UiListBase::Rebuild(model.list);
  UiListBase::CopyVisibleIds(model.list);
  one.UpdateView();
  // A limit of 2 leaves ids 0 and 1; the other four line objects, the spare sixth one included,
  // carry -1 and are inactive.
  const int32_t expected[] = {0, 1, -1, -1, -1, -1};
  for (int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(static_cast<int32_t>(one.lines[i].item), expected[i]);
    EXPECT_EQ(one.lines[i].active, expected[i] >= 0);
  }
  EXPECT_EQ(static_cast<int32_t>(one.tab.value), 2);

  using TwoRows = CUiTwoTabTmpl<SHELF_ID, LETTER_ID, CUiSimpleTabTmpl<SHELF_ID>, CUiSimpleTabTmpl<LETTER_ID>>;
  EnumList<CUiLineTmpl<uint32_t>, TwoRows, CUiIndexTmpl<0>, TwoFilters> two;
  two.filteringManager.f0.parameter = 6;
  two.filteringManager.f1.parameter = 3;
  const CListModelCtrlBase& twoModel = two;
  BindListManagers(twoModel.list, twoModel.filtering, twoModel.sorting, twoModel.isDisabled);
  UiListBase::Rebuild(twoModel.list);
  UiListBase::CopyVisibleIds(twoModel.list);
  two.UpdateView();
  EXPECT_EQ(static_cast<int32_t>(two.tab.upperTab.value), 6);
  EXPECT_EQ(static_cast<int32_t>(two.tab.lowerTab.value), 3);
  // Below 6 and a multiple of 3: 0 and 3, then no item.
  EXPECT_EQ(two.lines[0].item, 0u);
  EXPECT_EQ(two.lines[1].item, 3u);
  // The lines hold uint32_t items here, so the -1 that marks a line without an item arrives as
  // 0xFFFFFFFF. Code reading unsigned ids has to compare with that value, since a check for below
  // zero could not succeed.
  EXPECT_EQ(two.lines[2].item, 0xFFFFFFFFu);
  EXPECT_EQ(two.index.entries, nullptr);
}

// The loading-music tab runs the width of its list (layout 62: lines 472
// wide) and shows the source the first filter chooses.
TEST(ListViewer, TheLoadingMusicTabSpansItsList) {
  CListMVCTmpl<40, 5, CUiSimpleLineTmpl<int32_t>, CDMYLoadingBgmTab, CUiIndexTmpl<0>, CListLayout<62>,
               SmallFiltering, CSortingManagerTmpl<>>
      list;
  list.filteringManager.f0.parameter = 3;
  list.UpdateView();
  // The same margin of 10 applies as for the spanning tabs above: 472 - 10 = 462.
  EXPECT_FLOAT_EQ(list.tab.width, 462.0f);
  EXPECT_EQ(static_cast<int32_t>(list.tab.value), 3);
}

// --------------------------------------------------------- the list window ---

// First filter: the item count (items below it); second: a step, fixed;
// third: everything, range -1..7.
using WindowFiltering = CFilteringManagerTmpl<CFilterTmpl<&KeepBelow, 0, 40, 0>, CFilterTmpl<&KeepMultipleOf, 1, 4, 1>,
                                              CFilterTmpl<&KeepAll, -1, 7, 1>>;
using WindowList = CListMVCTmpl<40, 5, CUiSimpleLineTmpl<int32_t>, CUiTabTmpl<int32_t>, CUiIndexTmpl<0>, CListLayout<0>,
                                WindowFiltering, CSortingManagerTmpl<>>;
using DisabledList = CListMVCTmpl<40, 5, CUiSimpleLineTmpl<int32_t>, CUiTabTmpl<int32_t>, CUiIndexTmpl<0>, CListLayout<0>,
                                  WindowFiltering, CSortingManagerTmpl<>, &IsOdd>;

// Every window test starts from fresh pads, a fresh 2D draw list and a sound hook that records ids
// instead of playing them. Windows are driven by writing the pad state and reading back the event
// codes and sounds.
class ListWindowTest : public ProgramHeapArenaTest {
 protected:
  void SetUp() override {
    ProgramHeapArenaTest::SetUp();
    SetFrameRate(1);
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    ASSERT_TRUE(Create2DDrawList());
    sounds_.clear();
    services_->playSystemSe = [](int32_t id, float) { sounds_.push_back(id); };
  }
  void TearDown() override {
    DestroyDrawList();
    DestroyPadStateBlock();
    // Some tests switch the frame rate to 2. It is set outside any window object and would carry
    // over, changing how many steps a scroll takes in whatever runs next.
    SetFrameRate(1);
  }
  template <class W>
  void Listen(W* window) {
    // The handler is a captureless lambda, so the event vector travels as the untyped target and
    // is cast back inside. The cast has to match the type of events_ exactly.
    window->eventTarget = &events_;
    window->eventHandler = [](void* target, int32_t event) {
      static_cast<std::vector<int32_t>*>(target)->push_back(event);
    };
  }
  // One pad step with `bits` pressed this frame (fresh) or repeating.
  int32_t Step(CDominyWindowBase* w, uint32_t bits, bool fresh = true) {
    // The bits go into either pressed or repeat, with the other cleared, because wrapping depends
    // on which of the two a key came from. Old events and sounds are dropped first, so the result
    // belongs to this step alone: the last code sent, or -1 for none. A refused decision sends 0,
    // so 0 does not mean silence.
    pads_->pads[0].pressed = fresh ? bits : 0;
    pads_->pads[0].repeat = fresh ? 0 : bits;
    events_.clear();
    sounds_.clear();
    w->DispatchPadInput();
    return events_.empty() ? -1 : events_.back();
  }
  // A window over `count` items.
  template <class TList = WindowList>
  void Make(CListWindow<TList>* w, int32_t count) {
    // SetUp binds the managers and must precede SetFilterParam, which rebuilds the list. The
    // parameter is clamped to 0..40, and with the second filter at step 1 every id below it
    // passes, so the list ends up with exactly count items.
    Listen(w);
    w->SetUp();
    w->SetFilterParam(count);
  }

  // Twenty items, the cursor on the second visible line of the page that
  // starts at 6, then up: a one-line scroll up runs.
  CUiListBase* StartScrollUp(CListWindow<WindowList>* w) {
    // With the page starting at 6, the cursor on 7 is on the second visible line. Going up would
    // put it on the first line while more items lie above, so the list slides instead. Code 13 is
    // sent at once, but top and cursor keep their values until the slide completes.
    Make(w, 20);
    CUiListBase* data = w->Data();
    data->top = 6;
    data->cursor = 7;
    EXPECT_EQ(Step(w, kPadUp), 13);
    return data;
  }

  PadStateBlock* pads_ = nullptr;
  // The sound hook has no object to write to, so the record is static and shared by all tests of
  // the fixture. That is why SetUp and Step both clear it.
  static inline std::vector<int32_t> sounds_;
  std::vector<int32_t> events_;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
};

struct Pos {
  int32_t cursor, top;
};

TEST_F(ListWindowTest, ASetUpBindsRebuildsAndCopiesTheVisibleIds) {
  CListWindow<WindowList> w;
  CUiListBase* data = w.Data();
  EXPECT_EQ(w.instant, 0);
  // The constructor leaves the list unbound; a window needs SetUp before its filter settings can
  // take effect.
  EXPECT_EQ(data->filtering, nullptr);
  w.SetUp();
  const CListModelCtrlBase& model = w.listObject;
  EXPECT_EQ(data->filtering, model.filtering);
  EXPECT_EQ(data->sorting, model.sorting);
  // The first filter starts at 0: nothing below it.
  EXPECT_EQ(data->count, 0);
  // Even an empty list has readable first entries: the sequence and the visible ids are closed
  // with -1, and the current item reads -1 instead of some old id.
  EXPECT_EQ(data->sequence[0], -1);
  EXPECT_EQ(data->lineIds[0], -1);
  EXPECT_EQ(w.GetCurrentItem(), -1);
  w.SetFilterParam(3);
  EXPECT_EQ(data->count, 3);
  EXPECT_EQ(std::vector<int32_t>(data->lineIds, data->lineIds + 6), (std::vector<int32_t>{0, 1, 2, -1, -1, -1}));
}

TEST_F(ListWindowTest, AShortListNeverScrollsAndWrapsOnlyOnAFreshPress) {
  struct Case {
    const char* name;
    int32_t startCursor;
    uint32_t bits;
    bool fresh;
    int32_t code;
    int32_t cursor;
  };
  const Case cases[] = {
      {"down at the last item, fresh", 4, kPadDown, true, 14, 0},
      {"down at the last item, repeating", 4, kPadDown, false, -1, 4},
      {"up at the first item, fresh", 0, kPadUp, true, 13, 4},
      {"up at the first item, repeating", 0, kPadUp, false, -1, 0},
      {"down in the middle, repeating", 2, kPadDown, false, 14, 3},
      {"up in the middle", 2, kPadUp, true, 13, 1},
  };
  // Five items fill the five lines exactly, so top stays 0 in each case and the cursor alone
  // moves. Wrapping asks for a fresh press, so that a held key comes to rest at the end instead of
  // cycling round.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CListWindow<WindowList> w;
    Make(&w, 5);
    w.Data()->cursor = c.startCursor;
    EXPECT_EQ(Step(&w, c.bits, c.fresh), c.code);
    EXPECT_EQ(w.Data()->cursor, c.cursor);
    EXPECT_EQ(w.Data()->top, 0);
    EXPECT_EQ(w.Data()->scrollState, kListScrollIdle);
    // A sound accompanies each accepted move, and a refused one is silent as well as without a
    // code.
    EXPECT_EQ(sounds_, c.code >= 0 ? std::vector<int32_t>{1} : std::vector<int32_t>{});
    EXPECT_EQ(w.Data()->highlight, w.Data()->cursor);
  }
}

TEST_F(ListWindowTest, HoldingDownScrollsOneLineAtATimeUnderAMarginedCursor) {
  CListWindow<WindowList> w;
  Make(&w, 20);
  CUiListBase* data = w.Data();
  // Cursor to the second-to-last visible line.
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Step(&w, kPadDown, false), 14);
  EXPECT_EQ(data->cursor, 3);
  // The next pulse starts a scroll: the cursor waits, the current item is
  // already the arriving one.
  EXPECT_EQ(Step(&w, kPadDown, false), 14);
  EXPECT_EQ(data->cursor, 3);
  EXPECT_EQ(data->scrollState, kListScrollDown);
  // During the slide the current item is already one past the cursor, 4 against 3. A screen
  // showing details of the item should ask GetCurrentItem, since the cursor field lags behind by a
  // line.
  EXPECT_EQ(w.GetCurrentItem(), 4);
  // Stages 2 and 3: pulses, decide and rebuilds are lost.
  EXPECT_EQ(Step(&w, kPadDown, false), -1);
  EXPECT_EQ(Step(&w, kDefaultButtonMaskA), -1);
  EXPECT_TRUE(sounds_.empty());
  // Both calls arrive in the middle of a slide. The parameter is stored, but the rebuild is
  // refused, so the moving lines keep the 20 items they started with.
  w.SetFilterParam(7);
  w.RebuildList();
  EXPECT_EQ(data->count, 20);
  EXPECT_EQ(w.GetCurrentItem(), 4);
  // The setting itself is kept for the next rebuild.
  EXPECT_EQ(w.listObject.filteringManager.f0.parameter, 7);
  // Stage 4 completes the move and takes this frame's input again.
  EXPECT_EQ(Step(&w, kPadDown, false), 14);
  EXPECT_EQ(data->top, 1);
  EXPECT_EQ(data->cursor, 4);
  EXPECT_EQ(data->scrollState, kListScrollDown);  // the next scroll began
  // Run down to the end: the cursor reaches the last visible line only on
  // the last page.
  for (int32_t i = 0; i < 200 && !(data->cursor == 19); ++i) Step(&w, kPadDown, false);
  EXPECT_EQ(data->cursor, 19);
  EXPECT_EQ(data->top, 15);
  EXPECT_EQ(Step(&w, kPadDown, false), -1);  // a repeat stays
  EXPECT_EQ(Step(&w, kPadDown, true), 14);   // a fresh press wraps
  EXPECT_EQ(data->cursor, 0);
  EXPECT_EQ(data->top, 0);
  EXPECT_EQ(Step(&w, kPadUp, true), 13);  // and back round to the last page
  EXPECT_EQ(data->cursor, 19);
  EXPECT_EQ(data->top, 15);
  EXPECT_EQ(w.GetCurrentItem(), 19);
}

TEST_F(ListWindowTest, AScrollUpEndsAfterTwoLockedFramesAtSixtyAndOneAtThirty) {
  struct Case {
    int32_t rate;
    int32_t lockedFrames;
  };
  // Rate 1 stands for sixty frames a second and 2 for thirty. Twice as long a frame needs half as
  // many locked steps, which keeps the slide at a similar length in time.
  for (const Case& c : {Case{1, 2}, Case{2, 1}}) {
    SCOPED_TRACE(c.rate);
    SetFrameRate(c.rate);
    CListWindow<WindowList> w;
    CUiListBase* data = StartScrollUp(&w);
    EXPECT_EQ(data->scrollState, kListScrollUp);
    EXPECT_EQ(w.GetCurrentItem(), 6);
    for (int32_t i = 0; i < c.lockedFrames; ++i) EXPECT_EQ(Step(&w, kPadUp), -1);
    // The completing step takes input again, so nothing may be pressed. With up still held, the
    // cursor on 6 and top at 5 would start the next slide straight away and the state would not
    // return to idle.
    EXPECT_EQ(Step(&w, 0), -1);  // completes; nothing pressed
    EXPECT_EQ(data->scrollState, kListScrollIdle);
    EXPECT_EQ(data->top, 5);
    EXPECT_EQ(data->cursor, 6);
    EXPECT_EQ(data->highlight, 6);
  }
}

// The frame update and the draw leave a running scroll where it is, so a
// window whose input step is not run (a covered screen) keeps it frozen;
// the update still follows the scroll with the line entering from above.
TEST_F(ListWindowTest, OnlyTheInputStepAdvancesAScroll) {
  CListWindow<WindowList> w;
  CUiListBase* data = StartScrollUp(&w);
  w.Activate(kTransitionOpenAtOnce);
  for (int32_t i = 0; i < 6; ++i) {
    w.Update();
    w.Draw();
  }
  EXPECT_EQ(data->scrollState, kListScrollUp);
  EXPECT_EQ(data->scrollStage, 1);
  EXPECT_EQ(data->top, 6);
  // While the list slides up, the visible ids start one above top: 5 with top at 6. The sixth line
  // object lets the entering item appear without dropping one of the five still in view.
  EXPECT_EQ(data->lineIds[0], 5);
  EXPECT_EQ(w.GetCurrentItem(), 6);
  EXPECT_EQ(Step(&w, 0), -1);
  EXPECT_EQ(data->scrollStage, 2);
}

TEST_F(ListWindowTest, PagesJumpNeverWrapAndRefuseAtTheEnds) {
  struct Case {
    const char* name;
    int32_t count;
    Pos start;
    uint32_t bits;
    int32_t code;
    Pos end;
  };
  // A page key first moves to the line beside the page edge, and from there turns a page of five
  // keeping the line: 3 with top 0 becomes 8 with top 5. With 20 items top cannot pass 15, and
  // arriving there puts the cursor on the last item, so 13 with top 10 goes to 19.
  const Case cases[] = {
      {"down from the top goes to the second-to-last line", 20, {0, 0}, kPadRight, 16, {3, 0}},
      {"down from there turns a page", 20, {3, 0}, kPadRight, 16, {8, 5}},
      {"down near the end stops on the last page", 20, {13, 10}, kPadRight, 16, {19, 15}},
      {"down from the second-to-last line of the last page", 20, {18, 15}, kPadRight, 16, {19, 15}},
      {"down on the last item", 20, {19, 15}, kPadRight, -1, {19, 15}},
      {"up from the second line of the first page", 20, {1, 0}, kPadLeft, 15, {0, 0}},
      {"up from the second line turns a page", 20, {11, 10}, kPadLeft, 15, {6, 5}},
      {"up from elsewhere goes to the second line", 20, {13, 10}, kPadLeft, 15, {11, 10}},
      {"up on item 0", 20, {0, 0}, kPadLeft, -1, {0, 0}},
      {"down on a short list goes to the last item", 3, {0, 0}, kPadRight, 16, {2, 0}},
      {"left wins over down", 20, {5, 3}, kPadLeft | kPadDown, 15, {4, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CListWindow<WindowList> w;
    Make(&w, c.count);
    w.Data()->cursor = c.start.cursor;
    w.Data()->top = c.start.top;
    // The bits are sent as repeats, so a held page key keeps turning pages. A page turn is
    // immediate and leaves no slide running.
    EXPECT_EQ(Step(&w, c.bits, false), c.code);
    EXPECT_EQ(w.Data()->cursor, c.end.cursor);
    EXPECT_EQ(w.Data()->top, c.end.top);
    EXPECT_EQ(w.Data()->scrollState, kListScrollIdle);
    EXPECT_EQ(sounds_, c.code >= 0 ? std::vector<int32_t>{1} : std::vector<int32_t>{});
  }
}

TEST_F(ListWindowTest, CategoryKeysStepTheFirstFilterOverSelectableValues) {
  // Bits 18 and 19 of the pad word step the category backwards and forwards, and are answered with
  // codes 5 and 6.
  constexpr uint32_t kPrev = 1u << 18;
  constexpr uint32_t kNext = 1u << 19;
  struct Case {
    const char* name;
    int32_t start;
    uint32_t bits;
    bool fresh;
    int32_t code;
    int32_t parameter;
  };
  // Range 0..40 with 3, 4 and 40 skipped: the last selectable value is 39.
  const Case cases[] = {
      {"next", 5, kNext, false, 6, 6},
      {"next over skipped values", 2, kNext, false, 6, 5},
      {"next on the last, repeating, stays", 39, kNext, false, -1, 39},
      {"next on the last, fresh, wraps to the first", 39, kNext, true, 6, 0},
      {"previous over skipped values", 5, kPrev, false, 5, 2},
      {"previous on the first, repeating, stays", 0, kPrev, false, -1, 0},
      {"previous on the first, fresh, wraps to the last", 0, kPrev, true, 5, 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CListWindow<WindowList> w;
    Make(&w, c.start);
    CFilter& first = w.listObject.filteringManager.f0;
    // skipValues holds one bit per parameter value, 32 to a word. Values 3 and 4 are bits of the
    // first word, and 40 is bit 40 - 32 = 8 of the second. Stepping on from 2 therefore lands on
    // 5, and wrapping backwards from 0 passes over 40 to 39.
    first.skipValues[0] = (1u << 3) | (1u << 4);
    first.skipValues[1] = 1u << (40 - 32);
    w.Data()->cursor = 0;
    EXPECT_EQ(Step(&w, c.bits, c.fresh), c.code);
    EXPECT_EQ(first.parameter, c.parameter);
    // The list follows at once; the visible ids with the next frame.
    EXPECT_EQ(w.Data()->count, c.parameter);
    EXPECT_EQ(sounds_, c.code >= 0 ? std::vector<int32_t>{1} : std::vector<int32_t>{});
  }
  // A fixed first filter never moves.
  CListWindow<WindowList> w;
  Make(&w, 5);
  // The fixed flag holds a filter against the category keys, without code or sound. It does not
  // stop the setters: the second and third filters of this list are fixed too, and
  // SetSecondFilterParam still changes its value.
  w.listObject.filteringManager.f0.fixed = true;
  EXPECT_EQ(Step(&w, kNext), -1);
  EXPECT_EQ(Step(&w, kPrev), -1);
  EXPECT_EQ(w.listObject.filteringManager.f0.parameter, 5);
  EXPECT_TRUE(sounds_.empty());
}

TEST_F(ListWindowTest, ACategorySwitchPutsTheCursorBackToTheTop) {
  CListWindow<WindowList> w;
  Make(&w, 20);
  w.Data()->cursor = 8;
  w.Data()->top = 5;
  w.Data()->highlight = 8;
  // The parameter goes from 20 to 21, and the rebuild returns cursor, top and highlight to 0
  // together. Item 8 would still be in the new list, but the old position is not carried over.
  EXPECT_EQ(Step(&w, 1u << 19), 6);
  EXPECT_EQ(w.Data()->cursor, 0);
  EXPECT_EQ(w.Data()->top, 0);
  EXPECT_EQ(w.Data()->highlight, 0);
}

TEST_F(ListWindowTest, ParameterSettersClampIntoTheFiltersRange) {
  struct Case {
    const char* name;
    void (*set)(CListWindow<WindowList>*);
    int32_t slot;
    int32_t parameter;
  };
  // Values are clamped into the range of the slot they are meant for. The default setting is 15,
  // so the third filter with its maximum of 7 takes 7. Slot 3 exists but is unused, and its range
  // of 0..0 turns 5 into 0. Slot 16 is outside the manager and changes nothing, so that row checks
  // that the first filter still holds 10.
  const Case cases[] = {
      {"below the minimum", [](CListWindow<WindowList>* w) { w->SetFilterParam(-5); }, 0, 0},
      {"above the maximum", [](CListWindow<WindowList>* w) { w->SetFilterParam(99); }, 0, 40},
      {"inside", [](CListWindow<WindowList>* w) { w->SetFilterParam(17); }, 0, 17},
      {"reset", [](CListWindow<WindowList>* w) { w->ResetFilterParam(); }, 0, 0},
      {"one", [](CListWindow<WindowList>* w) { w->SetFilterParamOne(); }, 0, 1},
      {"default", [](CListWindow<WindowList>* w) { w->SetDefaultFilterParam(); }, 0, 15},
      {"second filter above", [](CListWindow<WindowList>* w) { w->SetSecondFilterParam(9); }, 1, 4},
      {"second filter below", [](CListWindow<WindowList>* w) { w->SetSecondFilterParam(0); }, 1, 1},
      {"third filter, default above its maximum", [](CListWindow<WindowList>* w) { w->SetFilterParamAt(2, 15); },
       2, 7},
      {"third filter, below", [](CListWindow<WindowList>* w) { w->SetFilterParamAt(2, -5); }, 2, -1},
      {"a slot past the configured ones", [](CListWindow<WindowList>* w) { w->SetFilterParamAt(3, 5); }, 3, 0},
      {"a slot outside the manager", [](CListWindow<WindowList>* w) { w->SetFilterParamAt(16, 5); }, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CListWindow<WindowList> w;
    Make(&w, 10);
    w.Data()->cursor = 4;
    c.set(&w);
    EXPECT_EQ(w.listObject.filteringManager.filters[c.slot]->parameter, c.parameter);
    if (c.slot == 0) {
      EXPECT_EQ(w.Data()->count, c.parameter);
    }
    // The setters refresh the visible ids themselves, without waiting for Update, unlike the
    // category keys, where the ids follow with the next frame.
    EXPECT_EQ(w.Data()->lineIds[0], w.Data()->count > 0 ? 0 : -1);
  }
  // A minimum above the maximum: the maximum wins.
  CListWindow<WindowList> w;
  Make(&w, 10);
  CFilter& third = w.listObject.filteringManager.f2;
  // Turning the range round shows the order of the clamp: 0 is first raised to the minimum of 9
  // and then cut to the maximum of 4.
  third.minimum = 9;
  third.maximum = 4;
  w.SetFilterParamAt(2, 0);
  EXPECT_EQ(third.parameter, 4);
}

TEST_F(ListWindowTest, DecideIsRefusedOnEmptyListsAndDisabledItems) {
  struct Case {
    const char* name;
    int32_t count;
    int32_t cursor;
    int32_t code;
    int32_t sound;
    int32_t item;
  };
  // An accepted decision gives code 1 with sound 3, a refusal code 0 with sound 7. A refusal does
  // send an event, unlike a cursor key that cannot move. The disabled item 3 remains the current
  // item, so it can be selected and shown but not decided on.
  const Case cases[] = {
      {"an enabled item", 10, 2, 1, 3, 2},
      {"a disabled item", 10, 3, 0, 7, 3},
      {"an empty list", 0, 0, 0, 7, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CListWindow<DisabledList> w;
    Make(&w, c.count);
    w.Data()->cursor = c.cursor;
    EXPECT_EQ(Step(&w, kDefaultButtonMaskA), c.code);
    EXPECT_EQ(sounds_, std::vector<int32_t>{c.sound});
    EXPECT_EQ(w.GetCurrentItem(), c.item);
  }
  // Cancel; an id outside the list's capacity is never refused.
  CListWindow<DisabledList> w;
  Make(&w, 10);
  EXPECT_EQ(Step(&w, kDefaultButtonMaskB), 2);
  EXPECT_EQ(sounds_, std::vector<int32_t>{5});
  // The id is written straight into the sequence because the filters could not produce it. 41 is
  // odd, so IsOdd would refuse it; code 1 shows that the disable rule does not reach ids beyond
  // the capacity of 40.
  w.Data()->sequence[0] = 41;
  EXPECT_EQ(Step(&w, kDefaultButtonMaskA), 1);
  // A count a screen left below zero holds no item to decide on.
  w.Data()->count = -1;
  EXPECT_EQ(Step(&w, kDefaultButtonMaskA), 0);
  EXPECT_EQ(sounds_, std::vector<int32_t>{7});
}

TEST_F(ListWindowTest, AnEmptyListTakesNoCursorOrPageKeys) {
  CListWindow<WindowList> w;
  Make(&w, 0);
  for (uint32_t bits : {kPadUp, kPadDown, kPadLeft, kPadRight}) {
    SCOPED_TRACE(bits);
    EXPECT_EQ(Step(&w, bits), -1);
    EXPECT_TRUE(sounds_.empty());
    EXPECT_EQ(w.Data()->cursor, 0);
  }
  // The category keys still work.
  EXPECT_EQ(Step(&w, 1u << 19), 6);
  EXPECT_EQ(w.Data()->count, 1);
}

TEST_F(ListWindowTest, TheFrameStepFeedsTheViewAndThePassiveKindsHideTheCursor) {
  SetFrameRate(2);
  CListWindow<WindowList> w;
  Make(&w, 10);
  w.x = 11.0f;
  w.y = 22.0f;
  w.width = 33.0f;
  w.height = 44.0f;
  // One Update at frame rate 2 takes the timer from 58 to 0, so the blink cycle wraps at that
  // point instead of counting on to 60.
  w.Data()->blinkTimer = 58;
  w.Activate(kTransitionFadeIn);
  w.Update();
  CListViewBase* view = w.View();
  EXPECT_FLOAT_EQ(view->viewX, 11.0f);
  EXPECT_FLOAT_EQ(view->viewY, 22.0f);
  EXPECT_FLOAT_EQ(view->viewWidth, 33.0f);
  EXPECT_FLOAT_EQ(view->viewHeight, 44.0f);
  EXPECT_EQ(w.Data()->blinkTimer, 0);
  EXPECT_EQ(view->count, 10);
  EXPECT_TRUE(w.listObject.lines[0].cursor);
  struct Case {
    int32_t kind;
    bool passive;
  };
  const Case cases[] = {{0, true}, {9, true}, {13, true}, {22, true}, {1, false}, {11, false}, {26, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The kind is written directly, with the part marked active, to go through the kinds without
    // running each transition. Update works out the cursor flags anew each time, so a passive kind
    // does not leave the cursor hidden for the next one.
    w.showPart.kind = c.kind;
    w.showPart.active = 1;
    w.Update();
    EXPECT_EQ(view->cursorShown, !c.passive);
    EXPECT_EQ(view->cursorFrameShown, !c.passive);
  }
  EXPECT_TRUE(IsListViewPassiveKind(22));
  EXPECT_FALSE(IsListViewPassiveKind(-1));
  // Drawing queues the view inside the window.
  w.showPart.kind = kTransitionOpenAtOnce;
  w.Update();
  // The window's transitions account for four entries of their own, as the list without a view
  // shows further down. More than four extra entries therefore means that the view itself was
  // queued.
  const int32_t before = Get2DDrawListCount();
  w.Draw();
  EXPECT_GT(Get2DDrawListCount(), before + 4);
}

// A hand-written list object without a view: the window drives its model
// links alone.
struct BareList {
  // The links point into this same object. A copy would take over the pointers as they are and go
  // on using the members of the original, so a BareList has to stay where it was built.
  BareList() {
    list = &data;
    filtering = &manager;
    sorting = &sortManager;
  }
  CUiListBase* list = nullptr;
  CFilteringManagerBase* filtering = nullptr;
  CSortingManagerBase* sorting = nullptr;
  ListDisablePredicate isDisabled = nullptr;
  CUiListTmpl<12, 4> data;
  CFilteringManagerTmpl<CFilterTmpl<&KeepBelow, 0, 12, 1>> manager;
  CSortingManagerTmpl<> sortManager;
};

TEST_F(ListWindowTest, AListObjectWithoutAViewIsDrivenThroughItsLinks) {
  CListWindow<BareList> w;
  Listen(&w);
  EXPECT_EQ(w.View(), nullptr);
  w.SetUp();
  w.SetFilterParam(6);
  EXPECT_EQ(w.Data()->count, 6);
  EXPECT_EQ(Step(&w, kPadDown), 14);
  EXPECT_EQ(w.GetCurrentItem(), 1);
  w.Activate(kTransitionOpenAtOnce);
  w.Update();
  const int32_t before = Get2DDrawListCount();
  w.Draw();
  // The two transition pairs alone.
  EXPECT_EQ(Get2DDrawListCount(), before + 4);
  // Update copies the visible ids even though there is no view to pass them to.
  EXPECT_EQ(w.Data()->lineIds[0], 0);
  // The default setting on a first filter whose range ends below it.
  w.SetDefaultFilterParam();
  // The default of 15 is cut to this filter's maximum of 12, which is also the list's capacity.
  EXPECT_EQ(w.listObject.manager.f0.parameter, 12);
  EXPECT_EQ(w.Data()->count, 12);
}

// A screen that changes a filter while the list slides: the slide ends on
// the old items, and the next rebuild shows the new setting.
TEST_F(ListWindowTest, ASettingMadeDuringAScrollIsShownFromTheNextRebuild) {
  CListWindow<WindowList> w;
  CUiListBase* data = StartScrollUp(&w);
  w.SetFilterParam(8);
  EXPECT_EQ(data->count, 20);
  EXPECT_EQ(w.GetCurrentItem(), 6);
  // Empty steps let the slide finish without starting another. The count is bounded, and the
  // ASSERT after it ends the test if the slide is still running, because a rebuild would then be
  // refused and the checks below would mislead.
  for (int32_t i = 0; i < 8 && data->scrollState != kListScrollIdle; ++i) Step(&w, 0);
  ASSERT_EQ(data->scrollState, kListScrollIdle);
  EXPECT_EQ(data->cursor, 6);
  // The stored limit of 8 takes effect at this point. Item 6, where the slide ended, would still
  // fit, but a rebuild puts the cursor back to 0 all the same.
  w.RebuildList();
  EXPECT_EQ(data->count, 8);
  EXPECT_EQ(data->cursor, 0);
  EXPECT_EQ(data->lineIds[0], 0);
}

}  // namespace
