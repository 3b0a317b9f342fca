/*
 * Sets up three caller-owned sprites as one officer card, two plates and a portrait, without
 * drawing them. The default variant only supplies the portrait's texture part and passes
 * everything else on.
 */
#include "game/modes/infomenu/officer_card.h"

#include "game/data/state/officer_record.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/sheet_sprites.h"

void DrawOfficerCard(Point2D position, CPrimSprt sprites[3], int32_t officer, const hxgl::CDX9TexContext* portrait,
                     const SpriteSheetRecord& portraitEntry, const SheetSpriteRecord* cardSheet) {
  if (sprites == nullptr) return;
  const bool hasPortrait = officer >= 0 && officer < kOfficerCardPortraits;
  // Tested before the first sprite is touched, so the card changes as a whole or not at all.
  if (hasPortrait && portrait == nullptr) return;
  // GetSoldierType reads a missing record as 4 too.
  const int32_t look = GetSoldierType(GetOfficerRecord(GetOfficerTable(), officer));
  SetSheetSprite(look, &sprites[0], position, cardSheet, Point2D{0.0f, 0.0f});
  SetSheetSpriteB(look, &sprites[1], position, cardSheet, Point2D{kOfficerCardPlateX, kOfficerCardPlateY});
  if (!hasPortrait) {
    // The same sprites may have shown another officer's portrait before, which would otherwise
    // stay on this card.
    sprites[2].SetHidden(true);
    return;
  }
  sprites[2].SetSprite(portrait, portraitEntry, position.x, position.y);
  sprites[2].SetHidden(false);
}

void DrawOfficerCardDefault(Point2D position, CPrimSprt sprites[3], int32_t officer,
                            const hxgl::CDX9TexContext* portrait, const SheetSpriteRecord* cardSheet) {
  DrawOfficerCard(position, sprites, officer, portrait, kDefaultPortraitEntry, cardSheet);
}
