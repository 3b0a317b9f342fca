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

// The reward's star row stays centred: each rank's first star sits half a
// pitch further left than the next rank's, so the middle of the row never
// moves; the pips of the grade row (right-aligned) move a whole pitch.
TEST(WeaponStarRow, RankPlusOneStarsCentredAndNoneAboveRankSeven) {
  struct Case {
    int32_t rank;
    float firstX;
  };
  const Case cases[] = {{0, 100.0f + 42.0f}, {3, 100.0f + 24.0f}, {7, 100.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rank);
    CPrimSprt stars[kWeaponGradePips];
    for (CPrimSprt& star : stars) star.SetHidden(false);
    DrawStarRow(stars, false, Point2D{100.0f, 50.0f}, WINDOW_SHEET_COMMON, c.rank);
    for (int32_t i = 0; i < kWeaponGradePips; ++i) {
      ASSERT_EQ(stars[i].IsHidden(), i > c.rank) << i;
      if (i > c.rank) continue;
      EXPECT_FLOAT_EQ(stars[i].x0, c.firstX + 12.0f * static_cast<float>(i)) << i;
      EXPECT_FLOAT_EQ(stars[i].y0, 50.0f);
    }
    // The row's middle: half way between its first and last star.
    const float middle = (stars[0].x0 + stars[c.rank].x0) * 0.5f;
    EXPECT_FLOAT_EQ(middle, 100.0f + 42.0f);
  }
  for (int32_t rank : {8, -1}) {
    CPrimSprt stars[kWeaponGradePips];
    for (CPrimSprt& star : stars) star.SetHidden(false);
    DrawStarRow(stars, true, Point2D{0.0f, 0.0f}, WINDOW_SHEET_COMMON, rank);
    for (const CPrimSprt& star : stars) EXPECT_TRUE(star.IsHidden()) << rank;
  }
  DrawStarRow(nullptr, false, Point2D{0.0f, 0.0f}, WINDOW_SHEET_COMMON, 3);
}

}  // namespace
