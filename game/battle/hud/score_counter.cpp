/*
 * Sizes, places and queues the score digits of each view. The reset takes a player's score, places
 * the base sprite and puts the digit texture on both lists; drawing then queues only the leading
 * sprites that the number needs. Both paths go through the same refresh, which turns the number
 * into the two in-use counts.
 */
#include "game/battle/hud/score_counter.h"

#include <algorithm>

#include "game/battle/hud/hud_digits.h"
#include "game/battle/hud/hud_draw_push.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/hud_sheet_sprite.h"
#include "game/battle/hud/hud_sheets.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/sprite_sheet.h"

void RefreshScoreCounter(ScoreCounter* counter) {
  if (counter == nullptr) return;
  // Clamping first keeps the count within four digits, so it stays inside the eight sprites of
  // each list.
  const int32_t digits = HudDigitCount(std::clamp(counter->number, 0, kScoreCounterMax), 4);
  counter->used = digits;
  counter->secondUsed = digits;
}

void DrawScoreCounter(ScoreCounter* counter) {
  if (counter == nullptr || counter->shown == 0 || IsHudDemoBattle()) return;
  // Counting again here lets a number changed since the last frame alter how many sprites are
  // queued.
  RefreshScoreCounter(counter);
  // The end pointer is exclusive: with 3 in use, sprites 0 to 2 are queued.
  PushHudPrims(&counter->digits[0], &counter->digits[0] + counter->used);
  if (counter->flag != 0) PushHudPrims(&counter->secondDigits[0], &counter->secondDigits[0] + counter->secondUsed);
}

void ResetScoreCounters(ScoreCounter* const* counters, int32_t count, bool twoViews) {
  if (counters == nullptr) return;
  // Entries of HUD sheet A's second layout: the base and the digits.
  constexpr int32_t kBaseEntry = 6;
  constexpr int32_t kDigitEntry = 4;
  const LinkTexSet* sheet = GetHudSheetA();
  SpriteSheetRecord digits;
  GetHudSheetEntry(sheet, 1, kDigitEntry, &digits);
  for (int32_t i = 0; i < count; ++i) {
    ScoreCounter* counter = counters[i];
    if (counter == nullptr) continue;
    counter->flag = 1;
    counter->number = std::clamp(GetHudServices().playerScore(counter->view), 0, kScoreCounterMax);
    // With two views the counters sit 312 rows apart: view 0 at y 337, view 1 at 649.
    const Point2D at = twoViews ? Point2D{1047.0f, static_cast<float>(counter->view) * 312.0f + 337.0f}
                                : Point2D{1053.0f, 646.0f};
    SetHudSheetSprite(&counter->base, sheet, 1, kBaseEntry, at);
    for (int32_t k = 0; k < kScoreCounterDigitSprites; ++k) {
      SetSpriteTextureAndUV(digits, &counter->digits[k], sheet != nullptr ? sheet->textureB : nullptr);
      SetSpriteTextureAndUV(digits, &counter->secondDigits[k], sheet != nullptr ? sheet->textureB : nullptr);
    }
    RefreshScoreCounter(counter);
  }
}
