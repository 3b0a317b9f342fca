#include "game/ui/list_line.h"

#include "game/ui/draw_list_2d.h"

void CListLineBase::Notify(bool keep) { NotifyPending(keep, true); }

void CListLineCtrl::Draw() { PushDrawEntry(&pieces[0], &pieces[3], kDrawLayerAll); }
