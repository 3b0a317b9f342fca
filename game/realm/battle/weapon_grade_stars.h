#pragma once
// A weapon's grade as a row of pips: grade + 1 pips right-aligned in a
// row of eight, in the special look for special weapons. The weapon pages
// of the info menu draw it on their detail panel. Beside it the single
// icons of the weapon list lines: the grade, the skill count and the
// affinity.

#include <cstdint>

#include "game/ui/emit_2d.h"
#include "game/ui/prim_sprt.h"

inline constexpr int32_t kWeaponGradePips = 8;
inline constexpr float kWeaponGradePipPitch = 12.0f;
// Window-sheet records of a pip and of a special weapon's pip.
inline constexpr int32_t kWeaponGradePipEntry = 8;
inline constexpr int32_t kWeaponGradeSpecialPipEntry = 10;

// Pip i (0..grade) at x + pitch x (7 - grade + i); the rest hidden. A grade
// outside 0..7 hides all eight.
void DrawWeaponGradeStars(CPrimSprt pips[kWeaponGradePips], bool special, Point2D position, int32_t sheet,
                          int32_t grade);

// A reward weapon's rank as a centred row of stars: rank + 1 stars a pitch
// apart, the row starting 6 x (7 - rank) to the right of `position` so
// that its middle stays where a full row's would be; the special look for
// special weapons. A rank outside 0..7 hides all eight.
inline constexpr float kStarRowCentring = kWeaponGradePipPitch * 0.5f;
void DrawStarRow(CPrimSprt stars[kWeaponGradePips], bool special, Point2D position, int32_t sheet, int32_t rank);

// Window-sheet records of the line icons: grade 0..7 from the first
// (special weapons from the second), skill count 1..6, affinity 0..2.
inline constexpr int32_t kWeaponGradeIconEntry = 245;
inline constexpr int32_t kWeaponGradeSpecialIconEntry = 253;
inline constexpr int32_t kWeaponSkillCountIconEntry = 261;
inline constexpr int32_t kWeaponSkillCountMax = 6;
inline constexpr int32_t kAffinityIconEntry = 236;
inline constexpr int32_t kAffinityCount = 3;

// One grade icon at `position`; hidden for a grade outside 0..7.
void DrawWeaponGradeIcon(Point2D position, int32_t grade, CPrimSprt* sprite, int32_t sheet, bool special);
// The icon of a skill count 1..6 at `position`; hidden for any other.
void DrawSkillCountIcon(int32_t count, Point2D position, int32_t sheet, CPrimSprt* sprite);
// The icon of affinity 0..2 at `position`; hidden for any other.
void DrawAffinityIcon(int32_t affinity, Point2D position, int32_t sheet, CPrimSprt* sprite);
