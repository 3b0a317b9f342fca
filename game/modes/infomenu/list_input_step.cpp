#include "game/modes/infomenu/list_input_step.h"

#include <cstring>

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

bool HandleListCursorInput(CListBase* list, int32_t pad) {
  if (list == nullptr || list->inactive != 0 || list->scrollState != kListCtrlScrollIdle) return false;
  if (list->tab != nullptr && list->tab->tabState != kTabIdle) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  const uint32_t held = GetHeld(pads, pad);
  const uint32_t fresh = GetPressed(pads, pad);
  const uint32_t repeat = GetRepeat(pads, pad);
  const uint32_t last = list->visibleCount > 0 ? list->visibleCount - 1 : 0;
  const bool cursorFree = list->cursorHidden == 0;

  // The shoulders page only when the directions are wanted for something
  // else (or the screen asks for them); otherwise left and right page.
  const bool shoulderPaging = list->pageByShoulder != 0 || list->tabByDirection != 0;
  const uint32_t pageBack = shoulderPaging ? kListPadPageUp : kListPadLeft;
  const uint32_t pageForward = shoulderPaging ? kListPadPageDown : kListPadRight;

  // Auto-repeat stops on the first and last entry; only a fresh press
  // wraps. A held direction at its end lets the later keys through.
  if (cursorFree && (((repeat & kListPadUp) != 0 && list->cursor != 0) || (fresh & kListPadUp) != 0)) {
    return Moved(ListCursorPrev(list));
  }
  if (cursorFree && (((repeat & kListPadDown) != 0 && list->cursor != last) || (fresh & kListPadDown) != 0)) {
    return Moved(ListCursorNext(list));
  }
  // Paging never wraps; the key is taken even when the page has nowhere
  // to go.
  if (cursorFree && (repeat & pageBack) != 0 && list->cursor != 0) {
    ListPageUp(list);
    PlayUiSe(kUiSeCursor);
    return true;
  }
  if (cursorFree && (repeat & pageForward) != 0 && list->cursor != last) {
    ListPageDown(list);
    PlayUiSe(kUiSeCursor);
    return true;
  }
  if (list->tab != nullptr) {
    const CTabBase* tabs = list->tab;
    const uint32_t prevKey = list->tabByDirection != 0 ? kListPadLeft : kListPadTabPrev;
    const uint32_t nextKey = list->tabByDirection != 0 ? kListPadRight : kListPadTabNext;
    if ((repeat & (prevKey | nextKey)) != 0) {
      if (((repeat & prevKey) != 0 && tabs->current != FindFirstEnabledItemBack(tabs)) || (fresh & prevKey) != 0) {
        // Both tab keys at once change nothing.
        if ((held & nextKey) != 0) return false;
        return ChangeTab(list, false);
      }
      if (((repeat & nextKey) != 0 && tabs->current != FindLastEnabledItem(tabs)) || (fresh & nextKey) != 0) {
        if ((held & prevKey) != 0) return false;
        return ChangeTab(list, true);
      }
      return false;
    }
  }
  const uint32_t decide = GetButtonMaskA(pads);
  if (decide != 0 && (fresh & decide) != 0) return ListDecideCurrent(list);
  return false;
}

int32_t GetCurrentListItemId(const CListBase* list) {
  const void* record = ListCurrentRecord(list);
  if (record == nullptr) return -1;
  int32_t id = -1;
  std::memcpy(&id, record, sizeof(id));
  return id;
}
