#include "game/modes/infomenu/info_com_bushou.h"

void CInfoComBushou::Open(int32_t open, int32_t immediate, int32_t) { OpenOrClose(open, immediate); }
