#include "game/realm/battle/weapon_grade_stars.h"

#include "game/ui/window_sheet.h"

void DrawWeaponGradeStars(CPrimSprt pips[kWeaponGradePips], bool special, Point2D position, int32_t sheet,
                          int32_t grade) {
  if (pips == nullptr) return;
  HideSprites(pips, kWeaponGradePips);
  if (grade < 0 || grade >= kWeaponGradePips) return;
  const int32_t entry = special ? kWeaponGradeSpecialPipEntry : kWeaponGradePipEntry;
  for (int32_t i = 0; i <= grade; ++i) {
    const float x = position.x + kWeaponGradePipPitch * static_cast<float>(kWeaponGradePips - 1 - grade + i);
    SetSheetSprite(&pips[i], sheet, entry, Point2D{x, position.y}, 1.0f);
  }
}
