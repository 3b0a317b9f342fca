#include "game/modes/infomenu/info_com_select_stratagem.h"

void CInfoComSelectStratagem::Open(int32_t open, int32_t immediate, int32_t) { OpenOrClose(open, immediate); }
