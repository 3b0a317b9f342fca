/*
 * Points HUD sprites at entries of a sheet, or turns them into untextured rectangles and gauges.
 * The sheet path looks up a record by half and index, then hands it to the sprite with that half's
 * texture; a failed lookup hides the sprite. The plain path writes corners, shader mode and colour
 * straight into the primitive.
 */
#include "game/battle/hud/hud_sheet_sprite.h"

#include <algorithm>

#include "game/battle/hud/hud_sheets.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/sprite_sheet.h"

bool SetHudSheetSpriteSized(CPrimSprt* sprite, const LinkTexSet* sheet, int32_t half, int32_t entry, Point2D at,
                            Point2D size) {
  if (sprite == nullptr) return false;
  SpriteSheetRecord record;
  // The null test comes first because the texture choice below dereferences the sheet. The lookup
  // rejects a half other than 0 or 1, so that choice sees just those two.
  if (sheet == nullptr || !GetHudSheetEntry(sheet, half, entry, &record)) {
    sprite->SetHidden(true);
    return false;
  }
  SetSpriteFromSheetSized(record, sprite, at, half == 0 ? sheet->textureA : sheet->textureB, size);
  sprite->SetHidden(false);
  return true;
}

bool SetHudSheetSprite(CPrimSprt* sprite, const LinkTexSet* sheet, int32_t half, int32_t entry, Point2D at) {
  // A failed size lookup gives 0 x 0, which does no harm: the sized call repeats the lookup, fails
  // too and hides the sprite.
  return SetHudSheetSpriteSized(sprite, sheet, half, entry, at, HudSheetEntrySize(sheet, half, entry));
}

Point2D HudSheetEntrySize(const LinkTexSet* sheet, int32_t half, int32_t entry) {
  SpriteSheetRecord record;
  if (!GetHudSheetEntry(sheet, half, entry, &record)) return Point2D{0.0f, 0.0f};
  return Point2D{static_cast<float>(record.width), static_cast<float>(record.height)};
}

void SetHudPlainRect(CPrimSprt* sprite, Point2D at, Point2D size, PrimColor colour) {
  if (sprite == nullptr) return;
  sprite->x0 = at.x;
  sprite->y0 = at.y;
  sprite->x1 = at.x + size.x;
  sprite->y1 = at.y + size.y;
  sprite->header = WithShaderMode(sprite->header, kPrimShaderModeUntextured);
  sprite->colour = colour;
  sprite->SetHidden(false);
}

void SetHudPlainGauge(CPrimSprt* back, CPrimSprt* fillSprite, Point2D at, Point2D size, float fill, PrimColor colour) {
  if (back == nullptr || fillSprite == nullptr) return;
  SetHudPlainRect(back, at, size, PrimColor{0, 0, 0, 160});
  // Clamps to 0..1, and a NaN fails the comparison and becomes 0. With a width of 200, a fill of
  // 0.25 gives 50 and a fill of 1.5 gives 200.
  const float f = fill > 0.0f ? std::min(fill, 1.0f) : 0.0f;
  SetHudPlainRect(fillSprite, at, Point2D{size.x * f, size.y}, colour);
  // Must follow SetHudPlainRect, which shows the sprite whatever its width.
  fillSprite->SetHidden(f <= 0.0f);
}
