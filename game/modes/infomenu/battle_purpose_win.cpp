#include "game/modes/infomenu/battle_purpose_win.h"

void CBattlePurposeWin::Open(int32_t open, int32_t, int32_t) { OpenOrClose(open, 1); }
