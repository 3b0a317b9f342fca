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

// The viewer's work that its line, tab and index classes do not change,
// compiled once here rather than again in every list window's unit.

// Builds the view over `model`'s list (none for a null model): Init with
// the viewer's `lineCount` visible lines and its objects, then layout
// `layoutNumber`'s line origin, pitch and width and the tab's and the
// index's offsets, aligned to the view's top edge, then the index's set-up.
// The line objects are chained already.
void SetUpListViewer(CListViewBase& view, CListModelCtrlBase* model, int32_t lineCount, int32_t layoutNumber,
                     CUiIndexBase* index, CUiTabBase* tab, CUiLineBase* firstLine, CPrimVSTrans2D* pushTransforms,
                     CPrimVSTrans2D* popTransforms, CPrimStretch9* frames) noexcept;
// The visible id of line object `i`: -1 without a model, list or line ids,
// and for an i past the list's line ids.
int32_t GetListViewerLineId(const CListModelCtrlBase* model, int32_t i);
// The filter parameters a tab shows: with `twoRows`, the first and the
// second slot's while both exist; else the first slot's (into `first`)
// while slots are configured. False, nothing written, otherwise.
bool GetListViewerTabParameters(const CListModelCtrlBase* model, bool twoRows, int32_t* first, int32_t* second);
// The upper of the tab and the index kept at the view's top edge: the
// vertical offsets of the lines, the tab and the index from layout
// `layoutNumber`, which is returned.
ListLayoutValues AlignListViewer(CListViewBase& view, int32_t layoutNumber);

template <class Model, class Line, int32_t M, class Tab, class Index, class Layout>
class CListViewerTmpl : public CListViewBase {
  static_assert(std::is_base_of_v<CUiLineBase, Line>, "a line class");
  static_assert(std::is_base_of_v<CUiTabBase, Tab>, "a tab class");
  static_assert(std::is_base_of_v<CUiIndexBase, Index>, "an index class");
  static_assert(M >= 1, "a list shows at least one line");

 public:
  static constexpr int32_t kLineObjects = M + 1;

  // `model` is built already: the viewer takes its list data.
  explicit CListViewerTmpl(CListModelCtrlBase* model_) noexcept : model(model_) {
    for (int32_t i = 0; i + 1 < kLineObjects; ++i) lines[i].next = &lines[i + 1];
    SetUpListViewer(*this, model_, M, Layout::kNumber, &index, &tab, &lines[0], linePushStore, linePopStore,
                    frameStore);
  }
  ~CListViewerTmpl() override = default;

  // Each frame: every line shows an item exactly when its visible id is one
  // (and carries the id, -1 included, when its class has one); a two-row
  // tab's rows show the first and second filters' parameters, any other tab
  // with a value the first filter's while filters are in use; a spanning
  // tab is made 10 narrower than the lines; the upper of the tab and the
  // index is kept at the view's top edge.
  void UpdateView() override {
    for (int32_t i = 0; i < kLineObjects; ++i) {
      const int32_t id = GetListViewerLineId(model, i);
      lines[i].active = id >= 0;
      if constexpr (ListLineCarriesItem<Line>) lines[i].item = static_cast<decltype(lines[i].item)>(id);
    }
    if constexpr (ListTabHasTwoRows<Tab>) {
      int32_t upper = 0, lower = 0;
      if (GetListViewerTabParameters(model, true, &upper, &lower)) {
        tab.upperTab.value = static_cast<decltype(tab.upperTab.value)>(upper);
        tab.lowerTab.value = static_cast<decltype(tab.lowerTab.value)>(lower);
      }
    } else if constexpr (ListTabCarriesValue<Tab>) {
      int32_t value = 0, unused = 0;
      if (GetListViewerTabParameters(model, false, &value, &unused)) {
        tab.value = static_cast<decltype(tab.value)>(value);
      }
    }
    const ListLayoutValues layout = AlignListViewer(*this, Layout::kNumber);
    if constexpr (ListTabSpansList<Tab>) tab.width = layout.lineWidth - kListSpanningTabInset;
  }

  Line lines[kLineObjects];
  Tab tab;
  Index index;
  CListModelCtrlBase* model = nullptr;
  CPrimVSTrans2D linePushStore[kLineObjects];
  CPrimVSTrans2D linePopStore[kLineObjects];
  CPrimStretch9 frameStore[kLineObjects * 3];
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

  CListMVCTmpl() noexcept : Model(), Viewer(static_cast<Model*>(this)) {}
  ~CListMVCTmpl() override = default;

  // The view a list window feeds and draws.
  CListViewBase* View() { return static_cast<Viewer*>(this); }
};
