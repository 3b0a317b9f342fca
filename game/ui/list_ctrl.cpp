/*
 * Runs a scrolling list that shows many records through a short chain of reused line controls.
 * Records are appended to a block of elements, and the `visible` pointers at its front form the
 * sequence of the current tab; sorting and tab changes rearrange only those pointers. Cursor and
 * paging calls move `cursor` and `top` or start a scroll, and the frame step then sorts, lays out,
 * scrolls and hands records to the lines. Set-up comes first, then the tab, header and lines, then
 * the records, because set-up clears those links and adding a record consults the tab.
 */
#include "game/ui/list_ctrl.h"

#include <algorithm>
#include <cstdint>

#include "game/ui/draw_list_2d.h"
#include "game/ui/easing.h"
#include "game/ui/ui_state.h"

// Sections: helpers, the list base, the list control, set-up and items,
// sorting, cursor and paging, finding and tabs, the frame step.

float ListFirstLineWidth(const CListBase* list) {
  return list->lines != nullptr ? list->lines->GetSize().x : 0.0f;
}

namespace {

// ------------------------------------------------------------------ helpers ---

int32_t AddClamped(int32_t base, int64_t offset) {
  // The sum is made in 64 bits, so a far offset stops at the end of the int32 range instead of
  // overflowing.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{base} + offset, INT32_MIN, INT32_MAX));
}

// Only line controls are chained into a list.
CListLineBase* NextLine(const CListLineBase* line) { return static_cast<CListLineBase*>(line->next); }

float FirstLineHeight(const CListBase* list) { return list->lines != nullptr ? list->lines->GetHeight() : 0.0f; }
float Pitch(const CListBase* list) { return FirstLineHeight(list) + list->spacing; }

// Lines that are inside the clip.
uint32_t VisibleLines(const CListBase* list) { return list->lineCount > 0 ? list->lineCount - 1 : 0; }

// The sequence is longer than the visible lines: the lines wrap round its
// end and the scroll bar shows.
bool Scrolls(const CListBase* list) { return VisibleLines(list) < list->visibleCount; }

void* VisibleAt(const CListBase* list, uint32_t index) {
  // The bound is `visibleCount`, not the block size: after a change to a shorter tab the positions
  // behind it still hold pointers of the longer one.
  if (list->items == nullptr || index >= list->visibleCount) return nullptr;
  return list->items[index].visible;
}

void StartScroll(CListBase* list, int32_t state, float to, bool wrap) {
  list->scrollFrom = static_cast<float>(list->areaTop);
  list->scrollTo = to;
  list->wrapScroll = wrap ? 1 : 0;
  // `prevTop` keeps the top from before the scroll, since StepScroll moves `top` while it runs and
  // the scroll bar thumb glides between the two.
  list->prevTop = list->top;
  list->scrollStep = 0;
  list->scrollState = state;
}

// The notification pair of every line: a decide reached the list.
void ElementNotified(void* object) {
  CListBase* list = static_cast<CListBase*>(object);
  bool accepted = false;
  if (list->items != nullptr && list->cursor < list->visibleCount) {
    // The flags are taken by visible position, the same way RefreshLines reads them, so the
    // checked bit set here shows on the line under the cursor in the next refresh.
    CListElement& element = list->items[list->cursor];
    if ((element.flags & kListElementDisabled) == 0) {
      element.flags |= kListElementChecked;
      accepted = true;
    }
  }
  list->decideBusy = accepted ? 1 : 0;
  // The owner's handler runs for a disabled entry too. `decideBusy` is 1 during the call only when
  // the entry was accepted, which lets the handler tell the two apart.
  list->decide.Call();
  list->decideBusy = 0;
}

// Moves line i to the first line's y plus i pitches and gives it entry
// `first` + i as the layout rules say.
void PlaceLines(CListBase* list, uint32_t first, float firstY) {
  const float pitch = Pitch(list);
  const uint32_t count = list->visibleCount;
  const bool wraps = Scrolls(list);
  // An index of -1 marks lines without an entry. With 9 lines and 5 entries from 0, the ids are 0
  // to 4 and then -1 four times; with 20 entries from 18 they are 18, 19, 0, 1 and so on. Wrapping
  // needs more entries than visible lines, so no entry lands on two lines at once.
  int64_t index = count > 0 && (wraps || first < count) ? static_cast<int64_t>(first % count) : -1;
  uint32_t i = 0;
  for (CListLineBase* line = list->lines; line != nullptr && i < list->lineCount; line = NextLine(line), ++i) {
    line->x = static_cast<float>(list->areaLeft);
    line->y = firstY + static_cast<float>(i) * pitch + line->GetYOffset();
    // From here on the id is a position in the visible sequence, replacing the chain number that
    // ListAddElement gave the line.
    line->id = static_cast<int32_t>(index);
    if (index < 0) continue;
    if (wraps) {
      index = (index + 1) % count;
    } else {
      index = index + 1 < count ? index + 1 : -1;
    }
  }
}

void RefreshLines(CListBase* list) {
  // A hidden cursor is replaced by `itemCount`, a position no line can hold because the visible
  // sequence is never longer than the items.
  const uint32_t focus = list->cursorHidden != 0 ? list->itemCount : list->cursor;
  constexpr uint32_t kCleared = kPadEventDisabled | kListLineChecked | kPadEventDecidePending | kListLineFocused |
                                kPadEventFocusArrived;
  uint32_t i = 0;
  for (CListLineBase* line = list->lines; line != nullptr && i < list->lineCount; line = NextLine(line), ++i) {
    // The state bits are rebuilt from nothing on each pass, so a checked or pending mark left by
    // ListDecideCurrent lasts only until the next refresh unless the element itself carries it.
    line->flags = (line->flags & ~kCleared) | kPadEventEnabled;
    if (line->id >= 0 && static_cast<uint32_t>(line->id) == focus) line->flags |= kListLineFocused;
    void* record = line->id >= 0 ? VisibleAt(list, static_cast<uint32_t>(line->id)) : nullptr;
    if (record != nullptr) {
      line->flags |= kPadEventActive;
      // The state bits are those of the element at the line's position,
      // not of the record's own element once the sequence is filtered.
      const uint32_t elementFlags = list->items[line->id].flags;
      if ((elementFlags & kListElementDisabled) != 0) {
        line->flags = (line->flags & ~kPadEventEnabled) | kPadEventDisabled;
      } else if ((elementFlags & kListElementChecked) != 0) {
        line->flags |= kListLineChecked;
      }
      line->SetData(record);
    } else {
      // Clearing the active bit is how a line without a record drops out of drawing; its old data
      // stays in it.
      line->flags &= ~kPadEventActive;
    }
    line->Layout();
  }
}

// One step of the scroll animation (at step s of 4 the first line is
// sin(s/4 * pi/2) of the way). The reference line moves on as whole
// pitches pass the list top, so the lines keep showing the entries that
// slide through; the last step lays them out at rest.
void StepScroll(CListBase* list) {
  const float pitch = Pitch(list);
  const uint32_t count = list->visibleCount;
  // An empty list would make the remainders below divide by zero, and without a pitch the loop
  // could not bring y back into range. ListClear leaves a running scroll alone, so this is also
  // where such a scroll ends.
  if (count == 0 || pitch <= 0.0f) {
    list->scrollState = kListCtrlScrollIdle;
    list->wrapScroll = 0;
    return;
  }
  const bool down = list->scrollState == kListCtrlScrollingDown;
  const float areaTop = static_cast<float>(list->areaTop);
  float y = EaseInSinF(list->scrollFrom, list->scrollTo, StepFraction(list->scrollStep, kListCtrlScrollSteps));
  // Keeps y within one pitch above the list top, which the one spare line can cover. Going down, a
  // full pitch passed advances `top` and moves y back by a pitch; going up, `top` steps back as
  // soon as y drops below the list top. Start and target shift along with y, so the next step's
  // easing continues the same movement.
  for (uint32_t n = 0; n < count; ++n) {
    if (down ? y > areaTop - pitch : y <= areaTop) break;
    list->top = down ? (list->top + 1) % count : (list->top + count - 1) % count;
    const float shift = down ? pitch : -pitch;
    list->scrollFrom += shift;
    list->scrollTo += shift;
    y += shift;
  }
  ++list->scrollStep;
  if (list->scrollStep < kListCtrlScrollSteps) {
    PlaceLines(list, list->top, y);
    return;
  }
  // Going up, each pitch was counted as it began. Going down, a pitch counts only once completed,
  // and the last eased step stops short of the target, so the final entry is added here. A
  // one-line scroll from top 3 thus ends at 4.
  if (down) list->top = (list->top + 1) % count;
  list->wrapScroll = 0;
  list->scrollState = kListCtrlScrollIdle;
  ListCtrlLayoutElements(list, list->top);
}

// ------------------------------------------------------------------ sorting ---

void* g_sortScratch[kListCtrlSortMax];

// Top-down merge sort of entries [first, first + n). The halves go to the
// scratch array, the right one reversed, so that each side runs into the
// other instead of past its end; a tie takes the left entry first.
void MergeSort(CListBase* list, uint32_t first, uint32_t n) {
  // Only the `visible` pointers move; flags, data and tab bits stay with their elements, which is
  // why ListSelectTab can rebuild the sequence in insertion order later.
  if (n < 2) return;
  const uint32_t half = n / 2;
  MergeSort(list, first, half);
  MergeSort(list, first + half, n - half);
  CListElement* items = list->items + first;
  for (uint32_t i = 0; i < half; ++i) g_sortScratch[i] = items[i].visible;
  // With n 5 and half 2, entries 2, 3 and 4 go to scratch places 4, 3 and 2. Sorted halves 3 7 and
  // 1 4 9 become 3 7 9 4 1, and taking the smaller end each time gives 1 3 4 7 9.
  for (uint32_t i = half; i < n; ++i) g_sortScratch[n - 1 - (i - half)] = items[i].visible;
  uint32_t left = 0;
  uint32_t right = n - 1;
  for (uint32_t k = 0; k < n; ++k) {
    // A true answer from `compare` means that its first argument belongs after its second.
    if (list->compare(g_sortScratch[left], g_sortScratch[right])) {
      items[k].visible = g_sortScratch[right--];
    } else {
      items[k].visible = g_sortScratch[left++];
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- the list base ---

CListBase::CListBase() { ListCtrlInit(this); }

// ------------------------------------------------------------- the list control ---

CListCtrl::CListCtrl() {
  scrollBar = &ownScrollBar;
  plate.SetHidden(true);
}

// ListCtrlSetup calls this only when it asks for a new block. A set-up that reuses the old block
// keeps the margins and spacing the owner has set since.
void CListCtrl::Reset() {
  ownScrollBar.x = ownScrollBar.y = 0.0f;
  ownScrollBar.length = 16.0f;
  ownScrollBar.thumb = 0.0f;
  spacing = 0.0f;
  marginTop = 16.0f;
  marginLeft = 19.0f;
  marginExtra[0] = 14.0f;
  marginExtra[1] = 19.0f;
  scrollBar = &ownScrollBar;
}

namespace {

// The bar right of the first line, `below` under the list top, as long as
// the visible lines; its numbers follow `top` while the sequence is longer
// than the visible lines (during a scroll, between prevTop and top).
void UpdateListScrollBar(CListBase* list, CScrollBar* bar, float below) {
  if (list->needsLayout != 0) {
    bar->x = static_cast<float>(list->areaLeft) + ListFirstLineWidth(list) + 2.0f;
    bar->y = static_cast<float>(list->areaTop) + below;
    bar->length = Pitch(list) * static_cast<float>(VisibleLines(list)) - list->spacing - 16.0f;
  }
  // Returning here also keeps the unsigned `total - visible` below from going under zero.
  if (!Scrolls(list)) return;
  bar->total = list->visibleCount;
  bar->visible = VisibleLines(list);
  if (list->scrollState == kListCtrlScrollIdle) {
    bar->thumb = static_cast<float>(list->top);
    return;
  }
  const float t = StepFraction(list->scrollStep, kListCtrlScrollSteps);
  const float from = static_cast<float>(list->prevTop);
  const float thumb = from + (static_cast<float>(list->top) - from) * t;
  // Past the last top a scroll is a wrap: the thumb runs back to 0.
  const float last = static_cast<float>(bar->total - bar->visible + 1);
  // With 20 entries and 8 visible lines `last` is 13. In a wrap from top 12, a `top` of 15 at t
  // 0.5 gives 13.5, which is past it, so the thumb is put at 12 * 0.5 = 6 on its way to 0.
  bar->thumb = thumb > last ? from * (1.0f - t) : thumb;
}

}  // namespace

void CListCtrl::UpdateScrollGeometry() { UpdateListScrollBar(this, &ownScrollBar, 8.0f); }

CTwoTabListCtrl::CTwoTabListCtrl() { Reset(); }

void CTwoTabListCtrl::Reset() {
  ownScrollBar.x = ownScrollBar.y = 0.0f;
  ownScrollBar.length = 16.0f;
  ownScrollBar.thumb = 0.0f;
  spacing = 0.0f;
  scrollBar = hasScrollBar != 0 ? &ownScrollBar : nullptr;
}

void CTwoTabListCtrl::UpdateScrollGeometry() {
  // Read again every frame, and before ListCtrlUpdate looks at `scrollBar`, so a change of
  // `hasScrollBar` takes effect in the same step.
  scrollBar = hasScrollBar != 0 ? &ownScrollBar : nullptr;
  for (int32_t row = 0; row < 2; ++row) {
    CTabBase* tabs = tabRows[row];
    if (tabs == nullptr) continue;
    if (needsLayout != 0) {
      tabs->PlaceAgainstList(this);
      // Both rows are placed at the same spot against the list; the first moves up one row pitch
      // to make room for the second, and stays put when it is alone.
      if (row == 0 && tabRows[1] != nullptr) tabs->Shift(0.0f, -kTwoTabRowPitch);
    }
    tabs->inactive = inactive;
    ListTabUpdate(tabs);
  }
  UpdateListScrollBar(this, &ownScrollBar, 3.0f);
}

void CListCtrl::SetPosition(float x, float y) {
  requestX = x;
  requestY = y;
  const Point2D strip = tab != nullptr ? tab->GetStripSize() : Point2D{0.0f, 0.0f};
  const float headerHeight = header != nullptr ? header->GetSize().y : 0.0f;
  const float centring = std::max(0.0f, (strip.x - ListFirstLineWidth(this)) * 0.5f);
  const int32_t dx = ListOffsetToInt(x + marginLeft + centring);
  const int32_t dy = ListOffsetToInt(y + marginTop + strip.y + headerHeight);
  areaLeft = AddClamped(areaLeft, dx);
  areaRight = AddClamped(areaRight, dx);
  areaTop = AddClamped(areaTop, dy);
  areaBottom = AddClamped(areaBottom, dy);
  needsLayout = 1;
}

// ----------------------------------------------------------- set-up and items ---

void ListCtrlInit(CListBase* list) {
  if (list == nullptr) return;
  list->areaLeft = 0;
  list->areaTop = 0;
  list->areaRight = kListAreaWidth;
  list->areaBottom = kListAreaHeight;
  list->itemCount = list->visibleCount = 0;
  list->top = list->cursor = list->prevTop = 0;
  list->lineCount = 0;
  list->lines = nullptr;
  list->tab = nullptr;
  list->header = nullptr;
  list->compare = nullptr;
  list->needsSort = list->needsLayout = 0;
  list->inactive = list->cursorHidden = list->decideBusy = list->wrapScroll = 0;
  list->pageByShoulder = list->tabByDirection = 0;
  list->blinkPhase = 0;
  list->scrollState = kListCtrlScrollIdle;
  list->scrollStep = 0;
  list->scrollFrom = list->scrollTo = 0.0f;
  list->notify = WindowHandler{list, &ElementNotified};
  list->decide = WindowHandler{};
}

void ListCtrlSetup(CListBase* list, uint32_t capacity) {
  if (list == nullptr) return;
  ListCtrlInit(list);
  list->capacity = capacity;
  list->needsLayout = 1;
  // A block that is large enough is kept. Its old elements need no clearing, because the counts
  // are 0 and ListAddItem overwrites each element it takes.
  if (list->items != nullptr && list->blockCapacity >= capacity) return;
  list->items = list->Allocate(capacity);
  // A failed allocation leaves the block capacity at 0, and ListAddItem then refuses every record.
  list->blockCapacity = list->items != nullptr ? capacity : 0;
  list->Reset();
}

bool ListAddItem(CListBase* list, int32_t tabBit, void* record) {
  if (list == nullptr || list->items == nullptr || tabBit < 0 || tabBit >= kListTabMax) return false;
  if (list->itemCount >= list->capacity || list->itemCount >= list->blockCapacity) return false;
  CListElement& element = list->items[list->itemCount++];
  const uint32_t bit = 1u << tabBit;
  element.flags = kListElementInUse;
  element.data = record;
  element.tabBits = bit;
  if (list->tab != nullptr) list->tab->enabledTabs |= bit;
  if (list->tab == nullptr || tabBit == list->tab->current) {
    // The record joins the end of the visible sequence, which need not be its own element. If a
    // record of another tab was added first, this one is element 1 but its pointer goes to
    // position 0.
    if (list->visibleCount < list->capacity) list->items[list->visibleCount++].visible = record;
    list->needsSort = 1;
  }
  list->needsLayout = 1;
  return true;
}

bool ListAddElement(CListBase* list, CListLineBase* line) {
  // A line already in a chain is refused; linking it again could close the chain into a loop or
  // tie two lists together.
  if (list == nullptr || line == nullptr || line->owner != nullptr || line->next != nullptr) return false;
  if (list->lines == nullptr) {
    list->lines = line;
    if (list->visibleCount > 0) list->cursor = 0;
  } else {
    CListLineBase* last = list->lines;
    while (last->next != nullptr) last = NextLine(last);
    last->next = line;
  }
  line->id = static_cast<int32_t>(list->lineCount);
  line->owner = list;
  line->ClearState();
  line->link = &list->notify;
  // The count does not include this line yet, so the clip ends above the last line added. With a
  // pitch of 22 the ninth line sets the bottom 176 under the top, exactly where that line rests:
  // it is the spare one that slides into view during a scroll.
  list->areaBottom =
      AddClamped(list->areaTop, int64_t{ListOffsetToInt(line->GetHeight() + list->spacing)} * list->lineCount);
  list->needsLayout = 1;
  ++list->lineCount;
  return true;
}

void ListClear(CListBase* list, bool clearElements) {
  if (list == nullptr) return;
  // Without `clearElements` the old pointers stay in the block, but the zero counts below put them
  // out of reach.
  if (clearElements && list->items != nullptr) {
    for (uint32_t i = 0; i < list->blockCapacity; ++i) {
      CListElement& element = list->items[i];
      element.flags = 0;
      element.data = nullptr;
      element.tabBits = 0;
      element.visible = nullptr;
    }
  }
  list->itemCount = list->visibleCount = 0;
  list->top = list->cursor = 0;
  ListTabResetRecords(list->tab);
  list->needsLayout = 1;
}

void ListCtrlReset(CListBase* list) {
  if (list == nullptr) return;
  ListClear(list, true);
  // The block stays in the pool until the pool is reset; the next set-up
  // takes a new one, since the pool may have been lent anew meanwhile.
  list->items = nullptr;
  list->blockCapacity = 0;
  if (list->tab != nullptr) list->tab->UnlinkColumns();
  CListLineBase* line = list->lines;
  while (line != nullptr) {
    // The next line is fetched before the links are cut, as the walk would otherwise end at the
    // first line. Once its owner is null a line can be added to a list again.
    CListLineBase* next = NextLine(line);
    line->link = nullptr;
    line->next = nullptr;
    line->owner = nullptr;
    line = next;
  }
  ListCtrlInit(list);
}

void* ListCurrentRecord(const CListBase* list) {
  if (list == nullptr || list->visibleCount == 0) return nullptr;
  return VisibleAt(list, std::min(list->cursor, list->visibleCount - 1));
}

void ListSetCursor(CListBase* list, uint32_t index) {
  if (list == nullptr || list->visibleCount == 0) return;
  list->cursor = std::min(index, list->visibleCount - 1);
}

void ListSetTop(CListBase* list, uint32_t index) {
  // Stored unchecked and without asking for a layout. When lines are next placed, a scrolling list
  // takes the value modulo its length, while a list that fits shows nothing for a top past its
  // end.
  if (list != nullptr) list->top = index;
}

// ------------------------------------------------------------------- sorting ---

void ListSortVisible(CListBase* list) {
  if (list == nullptr) return;
  // Cleared before the checks, so a list without a comparison, or one too long for the scratch
  // array, keeps its order and is not tried again every frame.
  list->needsSort = 0;
  if (list->compare == nullptr || list->items == nullptr) return;
  if (list->visibleCount < 2 || list->visibleCount > kListCtrlSortMax) return;
  MergeSort(list, 0, list->visibleCount);
}

// --------------------------------------------------------- cursor and paging ---

bool ListCursorNext(CListBase* list) {
  if (list == nullptr || list->visibleCount == 0 || list->cursorHidden != 0) return false;
  const uint32_t count = list->visibleCount;
  const uint32_t old = list->cursor;
  const uint32_t next = (list->cursor + 1) % count;
  list->cursor = std::min(next, count - 1);
  const float pitch = Pitch(list);
  const float areaTop = static_cast<float>(list->areaTop);
  if (next != 0) {
    // The subtraction is unsigned, so one test covers both sides of the window: an entry above
    // `top` gives a huge number and starts a scroll as well.
    if (next - list->top >= VisibleLines(list)) StartScroll(list, kListCtrlScrollingDown, areaTop - pitch, false);
  } else if (Scrolls(list)) {
    // From the last entry to the first, the lines run on through all visible lines, entry 0
    // following the last one. When everything fits, only the cursor jumps.
    StartScroll(list, kListCtrlScrollingDown, areaTop - pitch * static_cast<float>(VisibleLines(list)), true);
  }
  return list->cursor != old;
}

bool ListCursorPrev(CListBase* list) {
  if (list == nullptr || list->visibleCount == 0 || list->cursorHidden != 0) return false;
  const uint32_t count = list->visibleCount;
  const uint32_t old = list->cursor;
  const uint32_t prev = (list->cursor + count - 1) % count;
  list->cursor = std::min(prev, count - 1);
  const float pitch = Pitch(list);
  const float areaTop = static_cast<float>(list->areaTop);
  if (prev == count - 1) {
    if (Scrolls(list)) {
      StartScroll(list, kListCtrlScrollingUp, areaTop + pitch * static_cast<float>(VisibleLines(list)), true);
    }
  } else if (prev - list->top >= VisibleLines(list)) {
    StartScroll(list, kListCtrlScrollingUp, areaTop + pitch, false);
  }
  return list->cursor != old;
}

bool ListPageDown(CListBase* list) {
  // A page needs at least one visible line.
  if (list == nullptr || list->visibleCount == 0 || list->cursorHidden != 0 || list->lineCount < 2) return false;
  const uint32_t count = list->visibleCount;
  const uint32_t old = list->cursor;
  // One less than the visible lines, so the old bottom entry stays in view as the new top. With 9
  // lines, 20 entries and the cursor on 7 under top 0, the cursor goes to 14 and the top to 7; the
  // next page gives cursor 19 and top 12.
  const uint32_t page = list->lineCount - 2;
  const uint32_t bottom = list->top + page;
  if (list->cursor == bottom) {
    list->cursor = std::min(list->cursor + page, count - 1);
    list->prevTop = list->top;
    // The cursor is on an entry, so count - 1 >= bottom >= page.
    list->top = std::min(count - 1 - page, bottom);
    ListCtrlLayoutElements(list, list->top);
  } else {
    // The first press only brings the cursor to the bottom of the window, or to the last entry of
    // a list that does not fill it.
    list->cursor = std::min(bottom, count - 1);
  }
  return list->cursor != old;
}

bool ListPageUp(CListBase* list) {
  if (list == nullptr || list->visibleCount == 0 || list->cursorHidden != 0 || list->lineCount < 2) return false;
  const uint32_t count = list->visibleCount;
  const uint32_t old = list->cursor;
  // Going up, a page is all the visible lines: with 9 lines, cursor and top both go from 12 to 4,
  // and the old top entry lies just below the window.
  const uint32_t page = list->lineCount - 1;
  if (list->cursor == list->top) {
    const uint32_t newTop = list->cursor > page ? list->cursor - page : 0;
    list->cursor = std::min(newTop, count - 1);
    list->prevTop = list->top;
    list->top = newTop;
    ListCtrlLayoutElements(list, list->top);
  } else {
    list->cursor = std::min(list->top, count - 1);
  }
  return list->cursor != old;
}

bool ListDecideCurrent(CListBase* list) {
  if (list == nullptr || list->visibleCount == 0 || list->decide.function == nullptr) return false;
  uint32_t i = 0;
  for (CListLineBase* line = list->lines; line != nullptr && i < list->lineCount; line = NextLine(line), ++i) {
    // Only a line that currently holds the cursor's entry can carry the decide; with the cursor
    // scrolled out of the lines the call answers false.
    if (line->id < 0 || static_cast<uint32_t>(line->id) != list->cursor) continue;
    line->flags |= kListLineChecked | kPadEventDecidePending;
    // The line's link was set to the list's own notification pair when it was added, so this leads
    // to ElementNotified and from there to the owner's handler.
    line->Notify(false);
    return true;
  }
  return false;
}

// --------------------------------------------------------- finding and tabs ---

bool ListFindData(CListBase* list, const void* record) {
  // Every unused position holds null: finding it would find nothing real.
  if (list == nullptr || record == nullptr) return false;
  CTabElement* saved = list->tab != nullptr ? list->tab->CurrentRecord() : nullptr;
  // The position remembered for the tab is taken over without a search, which brings back the same
  // window and not just the same record.
  if (saved != nullptr && saved->savedRecord == record && list->visibleCount > 0) {
    list->top = saved->savedTop;
    list->cursor = std::min(saved->savedCursor, list->visibleCount - 1);
    return true;
  }
  for (uint32_t i = 0; i < list->visibleCount; ++i) {
    if (list->items[i].visible != record) continue;
    list->cursor = std::min(i, list->visibleCount - 1);
    if (list->tab != nullptr) {
      list->top = i;
      if (saved != nullptr) {
        saved->savedTop = i;
        saved->savedCursor = i;
        saved->savedRecord = list->items[i].visible;
      }
    }
    return true;
  }
  return false;
}

bool ListShowData(CListBase* list, const void* record) {
  if (!ListFindData(list, record)) return false;
  const uint32_t visible = VisibleLines(list);
  // With a single line there are no visible lines to fit a window to, so `top` stays as the search
  // left it.
  if (list->lineCount != 1) {
    if (list->cursor < visible) {
      list->top = 0;
    } else {
      // Keeps the last window full. With 8 visible lines and 20 entries, cursor 10 gives top 10
      // and cursor 15 gives top 12. The cursor is at least `visible` here, so the subtraction
      // cannot go below zero.
      list->top = std::min(list->cursor, list->visibleCount - visible);
    }
  }
  ListCtrlLayoutElements(list, list->top);
  return true;
}

// Rebuilds the visible sequence for another tab but leaves `current` as it is; the caller has to
// set it after a true answer, as ListSetTabAndFind does.
bool ListSelectTab(CListBase* list, int32_t tab) {
  if (list == nullptr || list->tab == nullptr || list->items == nullptr) return false;
  CTabBase* tabs = list->tab;
  if (tab == tabs->current || tab < 0 || tab >= tabs->tabCount || tab >= kListTabMax) return false;
  const uint32_t bit = 1u << tab;
  const uint32_t limit = std::min(list->itemCount, std::min(list->capacity, list->blockCapacity));
  // Counted first: a refused tab leaves the list showing what it showed.
  uint32_t matching = 0;
  for (uint32_t i = 0; i < limit; ++i) {
    const CListElement& element = list->items[i];
    if ((element.flags & kListElementInUse) != 0 && (element.tabBits & bit) != 0) ++matching;
  }
  if (matching == 0) return false;
  const uint32_t leftTop = list->top;
  const uint32_t leftCursor = list->cursor;
  void* leftRecord = ListCurrentRecord(list);
  uint32_t count = 0;
  for (uint32_t i = 0; i < limit; ++i) {
    const CListElement& element = list->items[i];
    if ((element.flags & kListElementInUse) != 0 && (element.tabBits & bit) != 0) {
      // Written into the block that is being read: `count` never passes `i`, and only `visible`
      // changes while the loop reads the other fields.
      list->items[count++].visible = element.data;
    }
  }
  list->visibleCount = count;
  // `current` still names the tab being left, so this is where its window and record are
  // remembered for the way back.
  if (CTabElement* left = tabs->CurrentRecord()) {
    left->savedTop = leftTop;
    left->savedCursor = leftCursor;
    left->savedRecord = leftRecord;
  }
  // Sorted before the saved record is looked for, so that the cursor finds
  // it where the lines will show it.
  ListSortVisible(list);
  const CTabElement& entered = tabs->records[tab];
  // `count` is at least 1 after the check above, so the subtraction holds; the clamp covers a tab
  // that had more entries when its place was saved.
  list->top = std::min(entered.savedTop, count - 1);
  list->cursor = std::min(entered.savedCursor, count - 1);
  if (entered.savedRecord != nullptr && list->items[list->cursor].visible != entered.savedRecord) {
    for (uint32_t i = 0; i < count; ++i) {
      if (list->items[i].visible == entered.savedRecord) {
        list->cursor = i;
        break;
      }
    }
  }
  list->needsSort = 1;
  list->needsLayout = 1;
  return true;
}

bool ListSetTabAndFind(CListBase* list, int32_t tab, const void* record) {
  if (list == nullptr) return false;
  // A refused tab, for example the one already shown, does not end the call: the record is then
  // looked for in the sequence on display.
  if (ListSelectTab(list, tab)) {
    list->tab->current = tab;
    list->tab->firstVisible = tab;
    list->tab->changed = 1;
  }
  // Sorting later would move the record away from the position that the search stores in the
  // cursor.
  if (list->needsSort != 0) ListSortVisible(list);
  return ListShowData(list, record);
}

// ------------------------------------------------------------- the frame step ---

void ListCtrlLayoutElements(CListBase* list, uint32_t first) {
  if (list == nullptr) return;
  PlaceLines(list, first, static_cast<float>(list->areaTop));
}

void ListCtrlUpdate(CListBase* list) {
  // Without lines nothing is stepped, and the sort and layout requests stay pending until there
  // are some.
  if (list == nullptr || list->lines == nullptr) return;
  if (list->needsSort != 0) ListSortVisible(list);
  if (list->needsLayout != 0) {
    ListCtrlLayoutElements(list, list->top);
    if (list->tab != nullptr) list->tab->PlaceAgainstList(list);
    if (list->header != nullptr) list->header->Place(list);
  }
  CPrimScissor& clip = list->scissors[0];
  clip.enable = 1;
  clip.x = 0;
  clip.width = kListAreaWidth;
  clip.y = list->areaTop;
  clip.height = list->areaBottom - list->areaTop;
  list->scissors[1].enable = 0;
  if (list->scrollState != kListCtrlScrollIdle) {
    // One scroll step per elapsed tick, so a long frame catches up; the second test stops at the
    // tick that finishes the scroll.
    for (int32_t tick = 0; tick < GetStepTicks() && list->scrollState != kListCtrlScrollIdle; ++tick) StepScroll(list);
  }
  list->blinkPhase = list->inactive != 0 ? 0 : StepPhase(list->blinkPhase, kListCtrlBlinkTicks);
  // Follows the scroll so that the thumb sees the new `top` and step, and comes before
  // `needsLayout` is cleared, as it places the bar only while that is set.
  list->UpdateScrollGeometry();
  if (list->tab != nullptr) {
    list->tab->inactive = list->inactive;
    ListTabUpdate(list->tab);
  }
  if (list->header != nullptr) list->header->Update();
  if (list->scrollBar != nullptr && Scrolls(list)) list->scrollBar->UpdateHook();
  // Has to follow the layout and the scroll, both of which give the lines new ids; earlier, the
  // lines would be filled with the entries of the previous position.
  RefreshLines(list);
  list->needsLayout = 0;
}

void ListCtrlDraw(CListBase* list) {
  if (list == nullptr) return;
  if (list->lines != nullptr) {
    PushDrawEntry(&list->scissors[0], &list->scissors[1], kDrawLayerAll);
    uint32_t i = 0;
    for (CListLineBase* line = list->lines; line != nullptr && i < list->lineCount; line = NextLine(line), ++i) {
      if (line->IsActive()) line->Draw();
    }
    // The second scissor entry is disabled, which ends the clip before the tab, header and scroll
    // bar are drawn outside the line area.
    PushDrawEntry(&list->scissors[1], &list->scissors[2], kDrawLayerAll);
  }
  if (list->tab != nullptr) ListTabDraw(list->tab);
  if (list->header != nullptr) list->header->Draw();
  if (list->scrollBar != nullptr && Scrolls(list)) list->scrollBar->Draw();
}

void ListCtrlDraw(CTwoTabListCtrl* list) {
  if (list == nullptr) return;
  // The cast selects the overload for the base; without it the call would pick this same function
  // and never end.
  ListCtrlDraw(static_cast<CListBase*>(list));
  for (CTabBase* tabs : list->tabRows) {
    if (tabs != nullptr) ListTabDraw(tabs);
  }
}

void ListCtrlDraw(CListCtrl* list) {
  if (list == nullptr) return;
  // The plate is pushed ahead of everything else the list draws, and is a single entry, hence the
  // end one past it.
  PushDrawEntry(&list->plate, &list->plate + 1, kDrawLayerAll);
  ListCtrlDraw(static_cast<CListBase*>(list));
}
