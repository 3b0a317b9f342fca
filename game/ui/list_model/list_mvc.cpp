/*
 * Connects a list's model to its viewer and holds the table of layout numbers. Set-up hands the
 * model's list data to the view, then copies one table row into it, with the vertical offsets
 * moved so that the higher of tab and index sits at 0. The two getters read the model afresh on
 * each call: one returns the item id of a visible line, the other the filter parameters that the
 * tabs stand for. A null model is accepted throughout and counts as having no data.
 */
#include "game/ui/list_model/list_mvc.h"

#include <algorithm>

namespace {

struct LayoutRow {
  // The layout number is a key, not the row's position: numbers such as 7 and 10 have no row, so
  // layout 8 is the eighth row, at index 7. Rows can be added without renumbering the others, but
  // a repeated number would never be reached, because the first match wins.
  int32_t k;
  ListLayoutValues values;
};

// Pitch, line width and height, lines origin, tab offset, index offset.
constexpr LayoutRow kLayouts[] = {
    {0, {true, 38.0f, 222.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 5.0f, -35.0f}},
    {1, {true, 38.0f, 278.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 5.0f, -35.0f}},
    {2, {true, 50.0f, 696.0f, 64.0f, 15.0f, 0.0f, 20.0f, -35.0f, 20.0f, -56.0f}},
    {3, {true, 38.0f, 590.0f, 52.0f, 0.0f, 0.0f, 0.0f, 0.0f, 5.0f, -35.0f}},
    {4, {true, 38.0f, 398.0f, 52.0f, 0.0f, 0.0f, 5.0f, -67.0f, 5.0f, -35.0f}},
    {5, {true, 38.0f, 478.0f, 52.0f, 0.0f, 0.0f, 5.0f, -67.0f, 5.0f, -35.0f}},
    {6, {true, 38.0f, 448.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 0.0f, 35.0f}},
    {8, {true, 38.0f, 306.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 5.0f, -35.0f}},
    {9, {true, 38.0f, 212.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 5.0f, -35.0f}},
    {11, {true, 38.0f, 306.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 0.0f, 0.0f}},
    {12, {true, 38.0f, 222.0f, 52.0f, 0.0f, 0.0f, 5.0f, 0.0f, 5.0f, 0.0f}},
    {13, {true, 38.0f, 304.0f, 52.0f, 0.0f, 0.0f, 5.0f, -67.0f, 5.0f, -35.0f}},
    {14, {true, 38.0f, 488.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 5.0f, -35.0f}},
    {15, {true, 38.0f, 360.0f, 52.0f, 12.0f, 0.0f, 17.0f, -35.0f, 17.0f, -35.0f}},
    {16, {true, 38.0f, 448.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 5.0f, -35.0f}},
    {17, {true, 38.0f, 464.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 5.0f, -35.0f}},
    {18, {true, 38.0f, 398.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 5.0f, -35.0f}},
    {19, {true, 38.0f, 398.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 5.0f, -35.0f}},
    {20, {true, 38.0f, 262.0f, 52.0f, 0.0f, 32.0f, 5.0f, -3.0f, 5.0f, -35.0f}},
    {21, {true, 38.0f, 374.0f, 52.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {22, {true, 38.0f, 374.0f, 52.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {24, {true, 38.0f, 306.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 5.0f, -35.0f}},
    {25, {true, 35.0f, 692.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 5.0f, -36.0f}},
    {26, {true, 38.0f, 422.0f, 52.0f, 0.0f, 0.0f, 5.0f, 0.0f, 5.0f, 0.0f}},
    {28, {true, 38.0f, 372.0f, 52.0f, 0.0f, 0.0f, 0.0f, 0.0f, 5.0f, -35.0f}},
    {29, {true, 38.0f, 366.0f, 52.0f, 0.0f, 0.0f, 42.0f, -35.0f, 5.0f, -35.0f}},
    {30, {true, 38.0f, 280.0f, 52.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {31, {true, 38.0f, 412.0f, 52.0f, 0.0f, 0.0f, 5.0f, -67.0f, 5.0f, -35.0f}},
    {33, {true, 38.0f, 288.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 5.0f, -35.0f}},
    {34, {true, 38.0f, 346.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 5.0f, -35.0f}},
    {35, {true, 38.0f, 546.0f, 52.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {36, {true, 38.0f, 374.0f, 52.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {37, {true, 38.0f, 212.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 0.0f, 0.0f}},
    {39, {true, 66.0f, 506.0f, 78.0f, 0.0f, 0.0f, 106.0f, -35.0f, 0.0f, 0.0f}},
    {40, {true, 38.0f, 288.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 5.0f, -35.0f}},
    {41, {true, 38.0f, 304.0f, 52.0f, 0.0f, 0.0f, 5.0f, -67.0f, 5.0f, -35.0f}},
    {42, {true, 38.0f, 192.0f, 52.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {43, {true, 38.0f, 386.0f, 52.0f, 0.0f, 0.0f, 52.0f, -35.0f, 5.0f, -35.0f}},
    {44, {true, 38.0f, 260.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 5.0f, -35.0f}},
    {45, {true, 38.0f, 262.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 5.0f, -35.0f}},
    {46, {true, 38.0f, 374.0f, 52.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {47, {true, 38.0f, 326.0f, 52.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {48, {true, 38.0f, 326.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 5.0f, -35.0f}},
    {49, {true, 38.0f, 306.0f, 52.0f, 0.0f, 0.0f, 5.0f, -67.0f, 5.0f, -35.0f}},
    {50, {true, 38.0f, 306.0f, 52.0f, 0.0f, 0.0f, 0.0f, 0.0f, 5.0f, -35.0f}},
    {51, {true, 38.0f, 404.0f, 52.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {52, {true, 38.0f, 278.0f, 52.0f, 0.0f, 0.0f, 0.0f, -35.0f, 0.0f, 0.0f}},
    {53, {true, 38.0f, 308.0f, 52.0f, 0.0f, 0.0f, 0.0f, -35.0f, 0.0f, 0.0f}},
    {54, {true, 38.0f, 262.0f, 52.0f, 0.0f, 0.0f, 0.0f, -35.0f, 0.0f, 0.0f}},
    {55, {true, 38.0f, 284.0f, 52.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {56, {true, 38.0f, 386.0f, 52.0f, 0.0f, 0.0f, 5.0f, -67.0f, 5.0f, -35.0f}},
    {57, {true, 38.0f, 236.0f, 52.0f, 0.0f, 0.0f, 0.0f, -35.0f, 0.0f, 0.0f}},
    {58, {true, 38.0f, 572.0f, 52.0f, 0.0f, 0.0f, 0.0f, -35.0f, 0.0f, -35.0f}},
    {59, {true, 38.0f, 716.0f, 52.0f, 0.0f, 0.0f, 0.0f, -35.0f, 0.0f, -35.0f}},
    {60, {true, 38.0f, 596.0f, 52.0f, 0.0f, 0.0f, 0.0f, 0.0f, 5.0f, -35.0f}},
    {62, {true, 38.0f, 472.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 5.0f, -35.0f}},
    {63, {true, 38.0f, 392.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 5.0f, -35.0f}},
    {64, {true, 35.0f, 692.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 5.0f, -36.0f}},
    {65, {true, 38.0f, 716.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 5.0f, -36.0f}},
    {66, {true, 38.0f, 284.0f, 52.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {67, {true, 38.0f, 524.0f, 52.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {68, {true, 38.0f, 328.0f, 52.0f, 0.0f, 35.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {69, {true, 38.0f, 334.0f, 52.0f, 0.0f, 0.0f, 5.0f, -35.0f, 0.0f, -35.0f}},
    {70, {true, 38.0f, 688.0f, 52.0f, 0.0f, 0.0f, 0.0f, 0.0f, 5.0f, -33.0f}},
};

}  // namespace

ListLayoutValues GetListLayout(int32_t k) {
  for (const LayoutRow& row : kLayouts) {
    if (row.k == k) return row.values;
  }
  // A number without a row is not an error; the caller gets the default values of ListLayoutValues
  // and lays the view out with those.
  return ListLayoutValues{};
}

// ------------------------------------------------------------- the viewer ---

void SetUpListViewer(CListViewBase& view, CListModelCtrlBase* model, int32_t lineCount, int32_t layoutNumber,
                     CUiIndexBase* index, CUiTabBase* tab, CUiLineBase* firstLine, CPrimVSTrans2D* pushTransforms,
                     CPrimVSTrans2D* popTransforms, CPrimStretch9* frames) noexcept {
  // Init runs before the layout is written, so the offsets and sizes stored below stand whatever
  // Init leaves in those fields.
  view.Init(model != nullptr ? model->list : nullptr, lineCount, index, tab, firstLine, pushTransforms, popTransforms,
            frames, nullptr);
  // This call has already stored the three vertical offsets; the returned row supplies the
  // horizontal ones and the sizes.
  const ListLayoutValues layout = AlignListViewer(view, layoutNumber);
  view.listOffsetX = layout.linesX;
  view.unusedGeometry = 0.0f;
  view.linePitch = layout.linePitch;
  view.lineWidth = layout.lineWidth;
  // The bar's extra takes the line height, not the pitch. In layout 2 that is 64 against a pitch
  // of 50; in every row the height is the larger, so neighbouring lines overlap.
  view.scrollBarExtra = layout.lineHeight;
  view.tabOffsetX = layout.tabX;
  view.indexOffsetX = layout.indexX;
  // The index is set up last, once the view holds all its offsets.
  if (index != nullptr) index->SetUp();
}

int32_t GetListViewerLineId(const CListModelCtrlBase* model, int32_t i) {
  const CUiListBase* data = model != nullptr ? model->list : nullptr;
  // -1 means no item, the same answer for a missing model, list or id array and for a line at or
  // past lineIdCount.
  if (data == nullptr || data->lineIds == nullptr || i >= data->lineIdCount) return -1;
  return data->lineIds[i];
}

// On false neither output is written, so the caller's values survive. With one row `second` is not
// touched even on success, and may be null.
bool GetListViewerTabParameters(const CListModelCtrlBase* model, bool twoRows, int32_t* first, int32_t* second) {
  const CFilteringManagerBase* manager = model != nullptr ? model->filtering : nullptr;
  if (manager == nullptr || manager->filters[0] == nullptr) return false;
  // Two rows need both filter slots filled, and filterCount is not consulted; one row needs slot 0
  // and a filterCount other than 0.
  if (twoRows) {
    if (manager->filters[1] == nullptr) return false;
    *first = manager->filters[0]->parameter;
    *second = manager->filters[1]->parameter;
    return true;
  }
  if (manager->filterCount == 0) return false;
  *first = manager->filters[0]->parameter;
  return true;
}

ListLayoutValues AlignListViewer(CListViewBase& view, int32_t layoutNumber) {
  const ListLayoutValues layout = GetListLayout(layoutNumber);
  const float shift = -std::min(layout.tabY, layout.indexY);
  view.listOffsetY = layout.linesY + shift;
  view.tabOffsetY = layout.tabY + shift;
  view.indexOffsetY = layout.indexY + shift;
  return layout;
}
