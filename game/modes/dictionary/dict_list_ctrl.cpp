#include "game/modes/dictionary/dict_list_ctrl.h"

#include <algorithm>

void ResetDictListLayout(CDictListCtrl* list) {
  if (list == nullptr) return;
  list->scrollState = kListCtrlScrollIdle;
  list->scrollStep = 0;
  list->scrollFrom = 0.0f;
  list->scrollTo = 0.0f;
  list->spacing = kDictListSpacing;
}

bool PageUpDictList(CListBase* list) {
  if (list == nullptr || list->visibleCount == 0) return false;
  if (list->cursor != list->top) {
    list->cursor = std::min(list->top, list->visibleCount - 1);
    return true;
  }
  if (list->top == 0) return false;
  // The last line control only carries the entry sliding in: one fewer
  // line is visible.
  const uint32_t visible = list->lineCount > 1 ? list->lineCount - 1 : 1;
  const uint32_t step = visible > 1 ? visible - 1 : 1;
  list->top = list->top > step ? list->top - step : 0;
  list->cursor = std::min(list->top, list->visibleCount - 1);
  ListCtrlLayoutElements(list, list->top);
  return true;
}
