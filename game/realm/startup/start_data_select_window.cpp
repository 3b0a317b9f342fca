#include "game/realm/startup/start_data_select_window.h"

bool CDominyStartDataSelectWindow::OnUp(bool fresh) {
  if (choice <= kStartDataNewGame) {
    // Past the top: round to the last row, or refuse on a held button so
    // the choice never leaves its two rows.
    if (!fresh) return false;
    choice = kStartDataContinue;
    return true;
  }
  choice = choice > kStartDataContinue ? kStartDataContinue : choice - 1;
  return true;
}

bool CDominyStartDataSelectWindow::OnDown(bool fresh) {
  if (choice >= kStartDataContinue) {
    if (!fresh) return false;
    choice = kStartDataNewGame;
    return true;
  }
  choice = choice < kStartDataNewGame ? kStartDataNewGame : choice + 1;
  return true;
}
