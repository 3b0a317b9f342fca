/*
 * Steps, lays out and draws a scrolling list with up to two tab rows, and turns pad words into
 * cursor, page and tab moves. HandleDictListInput changes the cursor or a tab's current column and
 * calls the owner's hook for that row; UpdateDictList steps the tabs and moves the scroll bar
 * thumb; DrawDictList queues the result. A tab row takes its geometry from PlaceDictTab and its
 * labels from LinkColumns. The list's busy byte holds everything still: while it is set, keys are
 * refused and the arrow marks stop blinking.
 */
#include "game/modes/dictionary/dict_list_ctrl.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/core/pad_state_block.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/pad_event.h"
#include "game/ui/sprite_text.h"
#include "game/ui/ui_state.h"
#include "game/ui/widget_marks.h"
#include "game/ui/window_sheet.h"

// ---------------------------------------------------------------- the list ---

namespace {

// The last line control only carries the entry sliding in.
uint32_t VisibleLines(const CListBase* list) { return list->lineCount > 0 ? list->lineCount - 1 : 0; }

float LineHeight(const CListBase* list) { return list->lines != nullptr ? list->lines->GetHeight() : 0.0f; }

// The top line a running one-line scroll ends on: the cursor's line at the
// top (scrolling up) or at the bottom (scrolling down) of the visible
// lines, or the far end of the list when the cursor wrapped round.
uint32_t ScrollEndTop(const CListBase* list, uint32_t visible) {
  const uint32_t count = list->visibleCount;
  if (list->scrollState == kListCtrlScrollingUp) {
    // With 30 entries and 10 visible lines, a cursor wrapped to 29 gives 30 - 10 = 20, while a
    // cursor on 7 gives 7. The subtraction cannot go below zero because UpdateDictList returns
    // earlier when the entries fit.
    return list->cursor + 1 >= count ? count - visible : list->cursor;
  }
  // Cursor 14 with 10 visible lines gives 14 + 1 - 10 = 5, which puts it on the bottom line. The
  // test before it keeps the unsigned subtraction from wrapping and covers a cursor back on 0.
  return list->cursor + 1 < visible ? 0 : list->cursor + 1 - visible;
}

}  // namespace

CDictListCtrl::CDictListCtrl() {
  frame.SetHidden(true);
  ResetDictListLayout(this);
}

void CDictListCtrl::Reset() { ResetDictListLayout(this); }

void CDictListCtrl::UpdateScrollGeometry() { UpdateDictList(this); }

void ResetDictListLayout(CDictListCtrl* list) {
  if (list == nullptr) return;
  list->scrollState = kListCtrlScrollIdle;
  list->scrollStep = 0;
  list->scrollFrom = 0.0f;
  list->scrollTo = 0.0f;
  list->spacing = kDictListSpacing;
  list->ownScrollBar.thumb = 0.0f;
  // DrawDictList draws through this pointer while UpdateDictList writes ownScrollBar directly, so
  // the two must stay bound for the drawn bar to follow the list.
  list->scrollBar = &list->ownScrollBar;
}

void UpdateDictList(CDictListCtrl* list) {
  if (list == nullptr) return;
  for (CTabBase* tab : {list->firstTab, list->secondTab}) {
    if (tab == nullptr) continue;
    // A dictionary tab row has its own busy byte, which UpdateDictTabArrows reads to stop the
    // blinking; other tab types get just the inactive flag. Both are set before ListTabUpdate so
    // that the row sees this frame's state.
    if (auto* own = dynamic_cast<CDictListTabCtrl*>(tab)) own->busy = list->busy;
    tab->inactive = list->busy;
    ListTabUpdate(tab);
  }
  CScrollBar& bar = list->ownScrollBar;
  const uint32_t visible = VisibleLines(list);
  if (list->needsLayout != 0) {
    bar.x = static_cast<float>(list->areaLeft) + ListFirstLineWidth(list) + 2.0f;
    bar.y = static_cast<float>(list->areaTop) + 8.0f;
    const float pitch = LineHeight(list) + list->spacing;
    bar.length = pitch * static_cast<float>(visible) - list->spacing - 16.0f;
  }
  // When the entries fit there is nothing to scroll; DrawDictList makes the same comparison and
  // leaves the bar out, so its stale values do not show.
  if (visible >= list->visibleCount) return;
  bar.total = list->visibleCount;
  bar.visible = visible;
  if (list->scrollState == kListCtrlScrollIdle) {
    bar.thumb = static_cast<float>(list->top);
    return;
  }
  const float end = static_cast<float>(ScrollEndTop(list, visible));
  // Eases towards the end line instead of jumping: from 0 towards 4 the thumb goes 1, 1.75, 2.31.
  // It does not quite arrive; the idle branch above sets the exact top once the scroll is over.
  bar.thumb += (end - bar.thumb) * 0.25f;
}

bool PageUpDictList(CListBase* list) {
  if (list == nullptr || list->visibleCount == 0) return false;
  if (list->cursor != list->top) {
    // This step moves the cursor alone and leaves the top line, so no new layout is needed. The
    // min keeps the cursor on an entry if top lies past the last one.
    list->cursor = std::min(list->top, list->visibleCount - 1);
    return true;
  }
  if (list->top == 0) return false;
  const uint32_t visible = VisibleLines(list) > 0 ? VisibleLines(list) : 1;
  // Pages overlap by one line: with 10 visible lines a page is 9, so top 20 becomes 11 and top 5
  // becomes 0. The step is at least 1, so a list with a single visible line still moves.
  const uint32_t step = visible > 1 ? visible - 1 : 1;
  list->top = list->top > step ? list->top - step : 0;
  list->cursor = std::min(list->top, list->visibleCount - 1);
  ListCtrlLayoutElements(list, list->top);
  return true;
}

// ------------------------------------------------------------- the tab rows ---

void CDictListTabCtrl::CColumn::Prepare() { DrawDictTabLabel(this); }

void CDictListTabCtrl::CColumn::Draw() { PushDrawEntry(&glyphs[0], &glyphs[kDictTabLabelGlyphs], kDrawLayerAll); }

// Fills the column's glyphs, which Draw later queues, so a change of record shows after the next
// Prepare. A column without a record gets the empty text rather than keeping its old label.
void DrawDictTabLabel(CDictListTabCtrl::CColumn* column) {
  if (column == nullptr) return;
  // Record() is null for -1, an index past 27 and one past the count.
  const CTabElement* record = column->Record();
  const char* text = record != nullptr && record->text != nullptr ? record->text : "";
  const int32_t colour = record != nullptr ? record->colour : kDictTabNoRecordColour;
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{column->x + column->width * 0.5f, column->y},
               TextPoint{column->glyphWidth, column->glyphHeight}, colour, 0, kDictTabNoRecordColour);
  context.alignment = TEXT_ALIGN_CENTRE;
  SetStringToPrims(&context, column->glyphs, text, kDictTabLabelGlyphs, true, column->width);
}

CDictListTabCtrl::CDictListTabCtrl() {
  background.SetHidden(true);
  for (CPrimSprt& arrow : arrows) arrow.SetHidden(true);
  // While a constructor runs, virtual calls resolve to this class and not to a subclass, so a
  // subclass's labels can come only from a LinkColumns call made after construction.
  ListTabReset(this);
}

void CDictListTabCtrl::LinkColumns() {
  // Set up again, the row starts from no labels rather than adding them a
  // second time.
  tabCount = tabCountCopy = 0;
  current = 0;
  enabledTabs = 0;
  for (CColumn& column : ownColumns) {
    // A column with an owner was linked by an earlier call; appending it again would put it in the
    // row twice.
    if (column.owner == nullptr) ListTabAppendColumn(this, &column);
  }
  changed = 1;
}

bool AddDictTabColumn(CDictListTabCtrl* tab, int32_t row) {
  if (tab == nullptr) return false;
  // Read before ListTabAdd, the count is the index the new label gets, and so its bit in
  // enabledTabs. The bit is set only after the add succeeds, so a refused label is not marked
  // available.
  const int32_t index = tab->tabCount;
  if (!ListTabAdd(tab, GetSystemText(row))) return false;
  tab->enabledTabs |= 1u << index;
  return true;
}

void CDictListTabCtrl::PlaceAgainstList(CListBase*) {
  SetupSheetSprite152(&background, Point2D{originX, originY}, Point2D{tabWidth, tabHeight});
  centreX = originX + tabWidth * 0.5f;
  centreY = originY + tabHeight * 0.5f;
  for (CColumn& column : ownColumns) {
    column.width = columnWidth;
  }
  // The strip is moved by its top left corner, so half a column and half a glyph are taken off the
  // centre. A tab 300 wide at x 100 with columns 200 wide has its centre at 250 and its strip at
  // 150.
  MoveStrip(centreX - columnWidth * 0.5f, centreY - ownColumns[0].glyphHeight * 0.5f);
  // A sliding label stays inside the frame.
  clipLeft = ListOffsetToInt(originX);
  clipWidth = std::max(0, ListOffsetToInt(tabWidth));
}

void PlaceDictTab(CDictListTabCtrl* tab, Point2D origin, Point2D size, float columnWidth, float spacing) {
  if (tab == nullptr) return;
  tab->originX = origin.x;
  tab->originY = origin.y;
  tab->tabWidth = size.x;
  tab->tabHeight = size.y;
  tab->columnWidth = columnWidth;
  tab->columnSpacing = spacing;
  tab->PlaceAgainstList(nullptr);
}

void LayOutDictTabArrows(CDictListTabCtrl* tab, float width, bool active) {
  if (tab == nullptr) return;
  const float half = width * 0.5f;
  SetupBouncingMark(&tab->arrows[0], active ? kDictTabArrowActiveLeft : kDictTabArrowInactiveLeft,
                    Point2D{tab->centreX - half, tab->centreY}, tab->blinkPhase);
  SetupBouncingMark(&tab->arrows[1], active ? kDictTabArrowActiveRight : kDictTabArrowInactiveRight,
                    Point2D{tab->centreX + half, tab->centreY}, tab->blinkPhase);
  // Width and active flag are kept so that UpdateDictTabArrows can repeat this call with a new
  // phase; the laid-out flag is what lets it and DrawArrows handle the marks.
  tab->arrowWidth = width;
  tab->arrowsLaidOut = 1;
  tab->arrowsActive = active ? 1 : 0;
}

void UpdateDictTabArrows(CDictListTabCtrl* tab) {
  if (tab == nullptr || tab->arrowsLaidOut == 0 || tab->busy != 0) return;
  // The layout is redone from the current centre, so marks of a row placed elsewhere follow it at
  // the next step that is not busy.
  tab->blinkPhase = StepPhase(tab->blinkPhase, kDictTabBlinkTicks);
  LayOutDictTabArrows(tab, tab->arrowWidth, tab->arrowsActive != 0);
}

void CDictListTabCtrl::StepHook() { UpdateDictTabArrows(this); }

void CDictListTabCtrl::DrawArrows() {
  PushDrawEntry(&background, &background + 1, kDrawLayerAll);
  if (arrowsLaidOut != 0) PushDrawEntry(&arrows[0], &arrows[2], kDrawLayerAll);
}

namespace {

void AddColumns(CDictListTabCtrl* tab, std::initializer_list<int32_t> rows) {
  for (const int32_t row : rows) AddDictTabColumn(tab, row);
}

}  // namespace

void CDictKingdomTab::LinkColumns() {
  CDictListTabCtrl::LinkColumns();
  AddColumns(this, {319, 2, 3, 4, 5, 6});
  // The marks stand 224 / 2 = 112 either side of centreX, which PlaceAgainstList sets.
  LayOutDictTabArrows(this, 224.0f, true);
}

void CDictEventTab::LinkColumns() {
  CDictListTabCtrl::LinkColumns();
  AddColumns(this, {334, 338, 339, 340});
  SetupBouncingMark(&arrows[0], kDictTabArrowInactiveLeft, Point2D{originX + 72.0f, originY + 22.0f}, blinkPhase);
  SetupBouncingMark(&arrows[1], kDictTabArrowInactiveRight, Point2D{originX + 264.0f, originY + 22.0f}, blinkPhase);
}

void CDictRelativeTab::LinkColumns() {
  CDictListTabCtrl::LinkColumns();
  AddColumns(this, {70, 335, 336, 337});
}

// ------------------------------------------------------- input and drawing ---

DictListKeys ReadDictListKeys() {
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return DictListKeys{};
  return DictListKeys{GetPressed(pads, 0), GetRepeat(pads, 0)};
}

namespace {

bool Sliding(const CTabBase* tab) { return tab != nullptr && tab->tabState != kTabIdle; }

// Moves `tab` back by one available column for the key `prev`, else on;
// answers whether its column changed. The previous key repeats only while
// the row is not on its first column.
bool MoveTab(CTabBase* tab, const DictListKeys& keys, uint32_t prev) {
  const int32_t from = tab->current;
  if ((keys.repeat & prev) != 0) {
    // Stepping back from column 0 takes a fresh press, so holding the key stops at the first
    // column.
    if (from == 0 && (keys.pressed & prev) == 0) return false;
    ListTabSelectPrev(tab);
  } else {
    ListTabSelectNext(tab);
  }
  return tab->current != from;
}

}  // namespace

bool HandleDictListInput(CDictListCtrl* list, const DictListKeys& keys) {
  if (list == nullptr || list->inactive != 0 || list->busy != 0) return false;
  // A row still sliding refuses all keys, the cursor's included, so the entries do not change
  // again halfway through a slide.
  if (Sliding(list->firstTab) || Sliding(list->secondTab)) return false;
  const uint32_t count = list->visibleCount;
  bool handled = false;
  if (((keys.repeat & kDictKeyUp) != 0 && list->cursor > 0) || (keys.pressed & kDictKeyUp) != 0) {
    handled = ListCursorPrev(list);
  } else if (((keys.repeat & kDictKeyDown) != 0 && count > 0 && list->cursor + 1 < count) ||
             (keys.pressed & kDictKeyDown) != 0) {
    handled = ListCursorNext(list);
  } else if (list->firstTab != nullptr && (keys.repeat & (kDictKeyFirstPrev | kDictKeyFirstNext)) != 0) {
    handled = MoveTab(list->firstTab, keys, kDictKeyFirstPrev);
    // The hook runs after the row has moved and gets the new column. It is skipped when the column
    // stayed the same, so the owner does not react to a key that did nothing.
    if (handled) list->OnFirstTabChanged(list->firstTab->current);
  } else if (list->secondTab != nullptr && (keys.repeat & (kDictKeySecondPrev | kDictKeySecondNext)) != 0) {
    handled = MoveTab(list->secondTab, keys, kDictKeySecondPrev);
    if (handled) {
      list->OnSecondTabChanged(list->secondTab->current);
      list->needsLayout = 1;
    }
  } else if (count > 0) {
    if ((keys.repeat & kDictKeyPageDown) != 0 && list->cursor + 1 < count) {
      handled = ListPageDown(list);
    } else if ((keys.repeat & kDictKeyPageUp) != 0 && list->cursor > 0) {
      handled = PageUpDictList(list);
    }
  }
  if (handled) PlayUiSe(0);
  return handled;
}

bool HandleDictListInput(CDictListCtrl* list) { return HandleDictListInput(list, ReadDictListKeys()); }

void DrawDictList(CDictListCtrl* list) {
  if (list == nullptr) return;
  PushDrawEntry(&list->frame, &list->frame + 1, kDrawLayerAll);
  if (list->scrollBar != nullptr && VisibleLines(list) < list->visibleCount) list->scrollBar->Draw();
  for (CTabBase* tab : {list->firstTab, list->secondTab}) {
    if (tab != nullptr) ListTabDraw(tab);
  }
  if (list->lines == nullptr) return;
  // The lines are queued between the two scissor entries, so this order must stay for the clip to
  // apply to the lines and not to the frame, bar or tabs queued before them.
  PushDrawEntry(&list->scissors[0], &list->scissors[1], kDrawLayerAll);
  uint32_t i = 0;
  for (CListLineBase* line = list->lines; line != nullptr && i < list->lineCount;
       line = static_cast<CListLineBase*>(line->next), ++i) {
    if (line->IsActive()) line->Draw();
  }
  PushDrawEntry(&list->scissors[1], &list->scissors[2], kDrawLayerAll);
}
