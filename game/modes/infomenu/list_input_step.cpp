#include "game/modes/infomenu/list_input_step.h"

#include "engine/core/pad_state_block.h"
#include "game/ui/list_ctrl.h"
#include "game/ui/pad_event.h"

namespace {

bool Moved(bool moved) {
  if (moved) PlayUiSe(kUiSeCursor);
  return moved;
}

// Selects `target` for the list and makes it the tab control's current
// tab: the list keeps the position of the tab it leaves first.
bool ChangeTab(CListBase* list, int32_t target) {
  if (target == list->tab->current || !ListSelectTab(list, target)) return false;
  list->tab->current = target;
  list->tab->changed = 1;
  return Moved(true);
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
      return ChangeTab(list, PrevEnabledItem(tabs, tabs->current));
    }
    if ((repeat & nextKey) != 0 && (held & prevKey) == 0) {
      if ((fresh & nextKey) == 0 && tabs->current == FindLastEnabledItem(tabs)) return false;
      return ChangeTab(list, NextEnabledItem(tabs, tabs->current));
    }
  }
  const uint32_t decide = GetButtonMaskA(pads);
  if (decide != 0 && (fresh & decide) != 0) return ListDecideCurrent(list);
  return false;
}
