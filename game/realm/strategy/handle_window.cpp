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
