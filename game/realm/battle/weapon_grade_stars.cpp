/*
 * Shows small weapon values with window-sheet sprites, either as a row of up to eight pips or as
 * one icon. Both rows share DrawPipRow and differ in how far it shifts the first pip; the three
 * icons share SetIconOrHide, which counts on the records of one icon set following each other in
 * the sheet.
 */
#include "game/realm/battle/weapon_grade_stars.h"

#include "game/ui/window_sheet.h"

namespace {

// Pip i (0..grade) at x + lead x (7 - grade) + pitch x i; the rest hidden.
// A grade outside 0..7 hides all eight.
void DrawPipRow(CPrimSprt pips[kWeaponGradePips], bool special, Point2D position, int32_t sheet, int32_t grade,
                float lead) {
  if (pips == nullptr) return;
  // The whole row is hidden first, so a drop from grade 5 to 2 leaves no pips of the earlier draw
  // behind.
  HideSprites(pips, kWeaponGradePips);
  if (grade < 0 || grade >= kWeaponGradePips) return;
  const int32_t entry = special ? kWeaponGradeSpecialPipEntry : kWeaponGradePipEntry;
  const float first = position.x + lead * static_cast<float>(kWeaponGradePips - 1 - grade);
  for (int32_t i = 0; i <= grade; ++i) {
    SetSheetSprite(&pips[i], sheet, entry, Point2D{first + kWeaponGradePipPitch * static_cast<float>(i), position.y},
                   1.0f);
  }
}

}  // namespace

// With the full pitch as lead the last pip stays at x + 84: grade 2 puts its three pips at x + 60,
// 72 and 84.
void DrawWeaponGradeStars(CPrimSprt pips[kWeaponGradePips], bool special, Point2D position, int32_t sheet,
                          int32_t grade) {
  DrawPipRow(pips, special, position, sheet, grade, kWeaponGradePipPitch);
}

// Half the pitch as lead keeps the middle at x + 42: rank 2 puts its stars at x + 30, 42 and 54.
void DrawStarRow(CPrimSprt stars[kWeaponGradePips], bool special, Point2D position, int32_t sheet, int32_t rank) {
  DrawPipRow(stars, special, position, sheet, rank, kStarRowCentring);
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
  // The record is counted from the first valid value: special grade 3 takes 253 + 3 = 256, skill
  // count 6 takes 261 + 6 - 1 = 266.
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
