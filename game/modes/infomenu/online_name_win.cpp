#include "game/modes/infomenu/online_name_win.h"

#include "game/modes/infomenu/bushou_list.h"
#include "game/modes/infomenu/list_input_step.h"
#include "game/ui/draw_list_2d.h"

namespace {

constexpr float kOnlineNameWidth = 600.0f;

}  // namespace

bool COnlineNameWin::COnlineNameList::AddName(const char* name) {
  // The list only hands the record back to the lines, which read it.
  return name != nullptr && ListAddItem(this, 0, const_cast<char*>(name));
}

void COnlineNameWin::COnlineNameListLine::SetData(void* record) {
  if (record == nullptr) return;
  LayoutListLineName(&name, x, y, flags, static_cast<const char*>(record), kOnlineNameWidth);
}

void COnlineNameWin::COnlineNameListLine::Draw() {
  CListLineCtrl::Draw();
  PushDrawEntry(&name, &name + 1, kDrawLayerAll);
}

void COnlineNameWin::SetUp(float x, float y) {
  // Pool elements only come back when the pool is reset: a list set up
  // before keeps its block, lines and place and only forgets its names.
  if (list.lineCount != 0) {
    ListClear(&list, true);
    return;
  }
  ListCtrlSetup(&list, kOnlineNameCapacity);
  for (COnlineNameListLine& line : lines) (void)ListAddElement(&list, &line);
  list.SetPosition(x, y);
}

bool COnlineNameWin::Input() { return HandleListCursorInput(&list, pad); }
