/*
 * Hides the caller's sprites, then fills the first one from the sheet record numbered by the
 * count.
 */
#include "game/ui/sheet_gauge.h"

#include "game/ui/prim_sprt.h"
#include "game/ui/window_sheet.h"

void DrawSheetGauge(Point2D position, CPrimSprt sprites[kSheetGaugeSprites], int32_t sheet, int32_t count, int32_t,
                    float scale, int32_t) {
  if (sprites == nullptr) return;
  // Hidden before the range checks, so an early return leaves no earlier icon showing.
  for (int32_t i = 0; i < kSheetGaugeSprites; ++i) sprites[i].SetHidden(true);
  if (count < 0 || count >= kSheetGaugeCountLimit) return;
  SpriteSheetRecord record{};
  const hxgl::CDX9TexContext* context = nullptr;
  if (!GetWindowSheetRecord(sheet, count, &record, &context)) return;
  SetSheetSprite(&sprites[0], sheet, count, position, scale);
}
