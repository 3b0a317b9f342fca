#pragma once
// A list on screen in one object: CListMVCTmpl is its model (list data,
// filtering and sorting managers, disable predicate) and its viewer
// (CListViewerTmpl: M + 1 line objects, the tab, the index and the per-line
// transforms and frames that CListViewBase draws), laid out by the
// geometry constants of CListLayout<K>. A list window holds one.
//
// Sections: the layouts, the viewer, the composition.
//
// Threads: the thread that steps the screen; nothing is locked and
// nothing is allocated.

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "game/ui/list_model/list_model_ctrl.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/prim_vs_trans_2d.h"

// ------------------------------------------------------------ the layouts ---

struct ListLayoutValues {
  bool used = false;
  float linePitch = 0.0f;
  float lineWidth = 0.0f;
  float lineHeight = 0.0f;
  float linesX = 0.0f, linesY = 0.0f;
  float tabX = 0.0f, tabY = 0.0f;
  float indexX = 0.0f, indexY = 0.0f;
};

inline constexpr int32_t kListLayoutCount = 71;

// The geometry of layout k (0..70); `used` is false for the numbers no list
// names and for k outside the table.
ListLayoutValues GetListLayout(int32_t k);

template <int32_t K>
struct CListLayout {
  static_assert(K >= 0 && K < kListLayoutCount, "a layout number");
  static constexpr int32_t kNumber = K;
};

// ------------------------------------------------------------- the viewer ---

// The line's item id, for line classes that carry one. Ids and values are
// often enumerations, which a plain int does not convert to: the tests name
// the member's own type.
template <class Line>
concept ListLineCarriesItem = requires(Line& line) { line.item = static_cast<decltype(Line::item)>(0); };
// The tab's value, for tabs that show the first filter's parameter.
template <class Tab>
concept ListTabCarriesValue = requires(Tab& tab) { tab.value = static_cast<decltype(Tab::value)>(0); };
// A two-row tab whose rows show the first and the second filter's
// parameters.
template <class Tab>
concept ListTabHasTwoRows = requires(Tab& tab) {
  requires ListTabCarriesValue<decltype(Tab::upperTab)>;
  requires ListTabCarriesValue<decltype(Tab::lowerTab)>;
};
// A tab that spans the list: it declares kSpansList and takes a width.
template <class Tab>
concept ListTabSpansList = requires(Tab& tab) {
  requires Tab::kSpansList;
  tab.width = 0.0f;
};

// How much narrower than the lines a spanning tab is.
inline constexpr float kListSpanningTabInset = 10.0f;

template <class Model, class Line, int32_t M, class Tab, class Index, class Layout>
class CListViewerTmpl : public CListViewBase {
  static_assert(std::is_base_of_v<CUiLineBase, Line>, "a line class");
  static_assert(std::is_base_of_v<CUiTabBase, Tab>, "a tab class");
  static_assert(std::is_base_of_v<CUiIndexBase, Index>, "an index class");
  static_assert(M >= 1, "a list shows at least one line");

 public:
  static constexpr int32_t kLineObjects = M + 1;

  // `model` is built already: the viewer takes its list data.
  explicit CListViewerTmpl(CListModelCtrlBase* model_) : model(model_) {
    Init(model_ != nullptr ? model_->list : nullptr, M, &index, &tab, &lines[0], linePushStore, linePopStore,
         frameStore, nullptr);
    for (int32_t i = 0; i + 1 < kLineObjects; ++i) lines[i].next = &lines[i + 1];
    const ListLayoutValues layout = GetListLayout(Layout::kNumber);
    listOffsetX = layout.linesX;
    unusedGeometry = 0.0f;
    linePitch = layout.linePitch;
    lineWidth = layout.lineWidth;
    scrollBarExtra = layout.lineHeight;
    tabOffsetX = layout.tabX;
    indexOffsetX = layout.indexX;
    Align(layout);
    index.SetUp();
  }
  ~CListViewerTmpl() override = default;

  // Each frame: every line shows an item exactly when its visible id is one
  // (and carries the id, -1 included, when its class has one); a two-row
  // tab's rows show the first and second filters' parameters, any other tab
  // with a value the first filter's while filters are in use; a spanning
  // tab is made 10 narrower than the lines; the upper of the tab and the
  // index is kept at the view's top edge.
  void UpdateView() override {
    const CUiListBase* data = model != nullptr ? model->list : nullptr;
    for (int32_t i = 0; i < kLineObjects; ++i) {
      const int32_t id = (data != nullptr && data->lineIds != nullptr && i < data->lineIdCount) ? data->lineIds[i] : -1;
      lines[i].active = id >= 0;
      if constexpr (ListLineCarriesItem<Line>) lines[i].item = static_cast<decltype(lines[i].item)>(id);
    }
    const CFilteringManagerBase* manager = model != nullptr ? model->filtering : nullptr;
    if constexpr (ListTabHasTwoRows<Tab>) {
      if (manager != nullptr && manager->filters[0] != nullptr && manager->filters[1] != nullptr) {
        tab.upperTab.value = static_cast<decltype(tab.upperTab.value)>(manager->filters[0]->parameter);
        tab.lowerTab.value = static_cast<decltype(tab.lowerTab.value)>(manager->filters[1]->parameter);
      }
    } else if constexpr (ListTabCarriesValue<Tab>) {
      if (manager != nullptr && manager->filterCount != 0 && manager->filters[0] != nullptr) {
        tab.value = static_cast<decltype(tab.value)>(manager->filters[0]->parameter);
      }
    }
    const ListLayoutValues layout = GetListLayout(Layout::kNumber);
    if constexpr (ListTabSpansList<Tab>) tab.width = layout.lineWidth - kListSpanningTabInset;
    Align(layout);
  }

  Line lines[kLineObjects];
  Tab tab;
  Index index;
  CListModelCtrlBase* model = nullptr;
  CPrimVSTrans2D linePushStore[kLineObjects];
  CPrimVSTrans2D linePopStore[kLineObjects];
  CPrimStretch9 frameStore[kLineObjects * 3];

 private:
  void Align(const ListLayoutValues& layout) {
    const float shift = -std::min(layout.tabY, layout.indexY);
    listOffsetY = layout.linesY + shift;
    tabOffsetY = layout.tabY + shift;
    indexOffsetY = layout.indexY + shift;
  }
};

// -------------------------------------------------------- the composition ---

// The model is built first (its pointers, then list data, filtering and
// sorting managers), then the viewer over it.
template <int32_t N, int32_t M, class Line, class Tab, class Index, class Layout, class Filtering, class Sorting,
          ListDisablePredicate Disabled = nullptr>
class CListMVCTmpl : public CListModelCtrlTmpl<N, M, Filtering, Sorting, Disabled>,
                     public CListViewerTmpl<CListModelCtrlTmpl<N, M, Filtering, Sorting, Disabled>, Line, M, Tab,
                                            Index, Layout> {
 public:
  using Model = CListModelCtrlTmpl<N, M, Filtering, Sorting, Disabled>;
  using Viewer = CListViewerTmpl<Model, Line, M, Tab, Index, Layout>;

  CListMVCTmpl() : Model(), Viewer(static_cast<Model*>(this)) {}
  ~CListMVCTmpl() override = default;

  // The view a list window feeds and draws.
  CListViewBase* View() { return static_cast<Viewer*>(this); }
};
