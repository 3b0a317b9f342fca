#include "game/realm/strategy/handle_window.h"

#include "game/data/tables/text_tables.h"

CDominyHandleWindow::CDominyHandleWindow() : CDominyWindowBase(false) {
  optionIds[0] = 0;
  optionTexts[0] = GetSystemText(kHandleOptionText0);
  count = 1;
}

void CDominyHandleWindow::AddSecondOption() {
  if (count >= kHandleOptions) return;
  optionIds[count] = 1;
  optionTexts[count] = GetSystemText(kHandleOptionText1);
  ++count;
}

int32_t CDominyHandleWindow::CursorOption() const {
  return cursor >= 0 && cursor < count && cursor < kHandleOptions ? optionIds[cursor] : -1;
}

bool CDominyHandleWindow::MoveCursor(int32_t step, bool fresh) {
  if (count <= 0) return false;
  int32_t next = cursor + step;
  if (next < 0 || next >= count) {
    if (!fresh) return false;
    next = next < 0 ? count - 1 : 0;
  }
  if (next == cursor) return false;
  cursor = next;
  return true;
}
