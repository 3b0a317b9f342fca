#include "game/modes/infomenu/list_input_step.h"

#include "engine/core/pad_state_block.h"
#include "game/ui/list_ctrl.h"
#include "game/ui/pad_event.h"

namespace {

bool Moved(bool moved) {
  if (moved) PlayUiSe(kUiSeCursor);
  return moved;
}

// Re-filters the list to the previous or next tab holding entries, keeps
// the restored cursor on screen and lets the tab control slide to it. A
// refused switch (no other tab holds entries) still takes the key.
bool ChangeTab(CListBase* list, bool forward) {
  CTabBase* tabs = list->tab;
  const int32_t target = forward ? NextEnabledItem(tabs, tabs->current) : PrevEnabledItem(tabs, tabs->current);
  if (!ListSelectTab(list, target)) return true;
  const uint32_t lines = list->lineCount;
  if (list->cursor < list->top) {
    list->top = list->cursor;
  } else if (lines >= 2 && list->cursor >= list->top + lines - 1) {
    list->top = list->cursor + 2 - lines;
  }
  ListCtrlLayoutElements(list, list->top);
  PlayUiSe(kUiSeCursor);
  if (forward) {
    ListTabSelectNext(tabs);
  } else {
    ListTabSelectPrev(tabs);
  }
  return true;
}

}  // namespace

bool StepListInput(CListBase* list, int32_t pad) {
  if (list == nullptr || list->inactive != 0 || list->scrollState != kListCtrlScrollIdle) return false;
  if (list->tab != nullptr && list->tab->tabState != kTabIdle) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  const uint32_t held = GetHeld(pads, pad);
  const uint32_t fresh = GetPressed(pads, pad);
  const uint32_t repeat = GetRepeat(pads, pad);
  const uint32_t last = list->visibleCount > 0 ? list->visibleCount - 1 : 0;

  if (list->cursorHidden == 0) {
    if ((repeat & kListPadUp) != 0) {
      // Auto-repeat stops on the first entry; only a fresh press wraps.
      if (list->cursor != 0 || (fresh & kListPadUp) != 0) return Moved(ListCursorPrev(list));
      return false;
    }
    if ((repeat & kListPadDown) != 0) {
      if (list->cursor != last || (fresh & kListPadDown) != 0) return Moved(ListCursorNext(list));
      return false;
    }
  }
  const bool directionsFree = list->pageByShoulder == 0 && list->tabByDirection == 0;
  const uint32_t pageUp = kListPadPageUp | (directionsFree ? kListPadLeft : 0);
  const uint32_t pageDown = kListPadPageDown | (directionsFree ? kListPadRight : 0);
  if ((repeat & pageUp) != 0 && list->cursor != 0) return Moved(ListPageUp(list));
  if ((repeat & pageDown) != 0 && list->cursor != last) return Moved(ListPageDown(list));
  if (list->tab != nullptr) {
    const CTabBase* tabs = list->tab;
    const uint32_t prevKey = list->tabByDirection != 0 ? kListPadLeft : kListPadTabPrev;
    const uint32_t nextKey = list->tabByDirection != 0 ? kListPadRight : kListPadTabNext;
    if ((repeat & prevKey) != 0 && (held & nextKey) == 0) {
      if ((fresh & prevKey) == 0 && tabs->current == FindFirstEnabledItemBack(tabs)) return false;
      return ChangeTab(list, false);
    }
    if ((repeat & nextKey) != 0 && (held & prevKey) == 0) {
      if ((fresh & nextKey) == 0 && tabs->current == FindLastEnabledItem(tabs)) return false;
      return ChangeTab(list, true);
    }
  }
  const uint32_t decide = GetButtonMaskA(pads);
  if (decide != 0 && (fresh & decide) != 0) return ListDecideCurrent(list);
  return false;
}
