#include "game/ui/list_line.h"

#include "game/ui/draw_list_2d.h"

void CListLineBase::Notify(bool keep) {
  if ((flags & kPadEventDecidePending) != 0) {
    Dispatch(false);
    if (!keep) flags &= ~(kListLineChecked | kPadEventDecidePending);
    if (link != nullptr && link->object != nullptr) link->Call();
    return;
  }
  if ((flags & (kPadEventFocusArrived | kPadEventCursorPending)) != 0) Dispatch(false);
}

void CListLineCtrl::Draw() { PushDrawEntry(&pieces[0], &pieces[3], kDrawLayerAll); }
