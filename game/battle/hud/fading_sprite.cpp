/*
 * Turns a fade's remaining frames into a sprite's alpha and queues the sprite, leaving the
 * countdown to the owner.
 */
#include "game/battle/hud/fading_sprite.h"

#include <algorithm>

#include "game/battle/hud/hud_draw_push.h"

void StepFadingSprite(FadingSprite* fading) {
  if (fading == nullptr) return;
  if (fading->fadeState == kFadeRunning) {
    const int32_t length = std::max(fading->fadeLength, 1);
    const int32_t left = std::clamp(fading->fadeLeft, 0, length);
    int32_t alpha = left * 255 / length;
    if (fading->fadeIn != 0) alpha = 255 - alpha;
    fading->sprite.colour.a = static_cast<uint8_t>(alpha);
    (void)PushHudPrims(&fading->sprite, &fading->sprite + 1);
    // Changed after queuing, so the end frame is still drawn: alpha 255 for a fade-in, 0 for a
    // fade-out.
    if (fading->fadeLeft <= 0) fading->fadeState = fading->fadeIn != 0 ? kFadeShown : kFadeOff;
    return;
  }
  if (fading->fadeState == kFadeShown) {
    fading->sprite.colour.a = 255;
    (void)PushHudPrims(&fading->sprite, &fading->sprite + 1);
  }
}
