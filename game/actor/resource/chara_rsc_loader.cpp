#include "game/actor/resource/chara_rsc_loader.h"

// No loader exists yet, so no loader can accept or finish a request.
CharaRscLoader* GetCharaRscLoader() { return nullptr; }

bool RequestCharaRscForId(CharaRscLoader*, int32_t, int32_t, int32_t) { return false; }

bool IsCharaRscRequestReady(CharaRscLoader*, int32_t, int32_t) { return false; }

int32_t GetCharaRscIdForType(int32_t, int32_t, int32_t) { return -1; }
