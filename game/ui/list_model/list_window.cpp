/*
 * Carries a window's state into its list view: one switch sets both cursor flags together and
 * placement copies the rectangle, with a null view ignored by both.
 */
#include "game/ui/list_model/list_window.h"

bool IsListViewPassiveKind(int32_t kind) { return kind == 0 || kind == 9 || kind == 13 || kind == 22; }

void SetListViewPassive(CListViewBase* view, bool passive) {
  if (view == nullptr) return;
  view->cursorShown = !passive;
  view->cursorFrameShown = !passive;
}

void PlaceListView(CListViewBase* view, const CDominyWindowBase& window) {
  if (view == nullptr) return;
  view->viewX = window.x;
  view->viewY = window.y;
  view->viewWidth = window.width;
  view->viewHeight = window.height;
}
