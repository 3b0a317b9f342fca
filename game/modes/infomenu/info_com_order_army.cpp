#include "game/modes/infomenu/info_com_order_army.h"

void CInfoComOrderArmy::Open(int32_t open, int32_t immediate, int32_t) { OpenOrClose(open, immediate); }
