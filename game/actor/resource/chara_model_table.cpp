#include "game/actor/resource/chara_model_table.h"

bool CharaModelHeightPercent(int32_t, int16_t*) { return false; }
