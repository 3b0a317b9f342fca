#pragma once
// The pulsing prompt: two sprites, the first pulsing between alpha 63 and
// 255 with the prompt's cycle counter (0..179, advanced by the HUD
// update).

#include <cstdint>

#include "game/battle/hud/hud_draw_push.h"
#include "game/ui/prim_sprt.h"

struct PulsingPrompt {
  CPrimSprt sprites[2];
  uint8_t splitView = 0;
  // 0..179.
  int32_t counter = 0;
};

// sin(counter degrees) x 192 + 63, truncated.
int32_t PulsingPromptAlpha(int32_t counter);
// Both sprites laid out and queued as one block.
void DrawPulsingPrompt(PulsingPrompt* prompt);
