// The single icons of the weapon list lines: a value outside an icon's
// range hides the sprite instead of showing a neighbouring sheet record.

#include "game/realm/battle/weapon_grade_stars.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/ui/window_sheet.h"

namespace {

TEST(WeaponLineIcons, AValueOutsideTheIconsRangeHidesIt) {
  struct Case {
    int32_t grade;
    int32_t skills;
    int32_t affinity;
  };
  // Grade 8, no skills and affinity 3 name no icon; neither do negatives.
  for (const Case c : {Case{8, 0, 3}, Case{-1, 7, -1}}) {
    CPrimSprt sprites[3];
    for (CPrimSprt& sprite : sprites) sprite.SetHidden(false);
    DrawWeaponGradeIcon(Point2D{0.0f, 0.0f}, c.grade, &sprites[0], WINDOW_SHEET_COMMON, false);
    DrawSkillCountIcon(c.skills, Point2D{0.0f, 0.0f}, WINDOW_SHEET_COMMON, &sprites[1]);
    DrawAffinityIcon(c.affinity, Point2D{0.0f, 0.0f}, WINDOW_SHEET_COMMON, &sprites[2]);
    for (const CPrimSprt& sprite : sprites) EXPECT_TRUE(sprite.IsHidden()) << c.grade;
  }
  // A null sprite is a no-op.
  DrawSkillCountIcon(3, Point2D{0.0f, 0.0f}, WINDOW_SHEET_COMMON, nullptr);
}

}  // namespace
