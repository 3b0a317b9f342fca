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

void DrawStarRow(CPrimSprt stars[kWeaponGradePips], bool special, Point2D position, int32_t sheet, int32_t rank) {
  if (stars == nullptr) return;
  HideSprites(stars, kWeaponGradePips);
  if (rank < 0 || rank >= kWeaponGradePips) return;
  const int32_t entry = special ? kWeaponGradeSpecialPipEntry : kWeaponGradePipEntry;
  const float first = position.x + kStarRowCentring * static_cast<float>(kWeaponGradePips - 1 - rank);
  for (int32_t i = 0; i <= rank; ++i) {
    SetSheetSprite(&stars[i], sheet, entry, Point2D{first + kWeaponGradePipPitch * static_cast<float>(i), position.y},
                   1.0f);
  }
}

namespace {

// Shows `entry` at `position` when `value` lies in first..last, else
// hides the sprite.
void SetIconOrHide(CPrimSprt* sprite, int32_t sheet, int32_t entry, int32_t value, int32_t first, int32_t last,
                   Point2D position) {
  if (sprite == nullptr) return;
  if (value < first || value > last) {
    sprite->SetHidden(true);
    return;
  }
  SetSheetSprite(sprite, sheet, entry + value - first, position, 1.0f);
}

}  // namespace

void DrawWeaponGradeIcon(Point2D position, int32_t grade, CPrimSprt* sprite, int32_t sheet, bool special) {
  const int32_t entry = special ? kWeaponGradeSpecialIconEntry : kWeaponGradeIconEntry;
  SetIconOrHide(sprite, sheet, entry, grade, 0, kWeaponGradePips - 1, position);
}

void DrawSkillCountIcon(int32_t count, Point2D position, int32_t sheet, CPrimSprt* sprite) {
  SetIconOrHide(sprite, sheet, kWeaponSkillCountIconEntry, count, 1, kWeaponSkillCountMax, position);
}

void DrawAffinityIcon(int32_t affinity, Point2D position, int32_t sheet, CPrimSprt* sprite) {
  SetIconOrHide(sprite, sheet, kAffinityIconEntry, affinity, 0, kAffinityCount - 1, position);
}
