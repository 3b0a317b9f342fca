/*
 * Sizes the window to the stratagem detail panel and draws that panel at its origin.
 */
#include "game/modes/infomenu/stratagem_info_window.h"

CUiStratagemInfoWin::CUiStratagemInfoWin() {
  width = kStratagemDetailWidth;
  height = kStratagemDetailHeight;
}

void CUiStratagemInfoWin::DrawContents() { DrawStratagemDetail(&prims, stratagem, Point2D{x, y}, pictureSlot); }
