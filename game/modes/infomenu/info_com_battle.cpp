#include "game/modes/infomenu/info_com_battle.h"

void CInfoComBattle::Open(int32_t open, int32_t immediate, int32_t) { OpenOrClose(open, immediate); }
