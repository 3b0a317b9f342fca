#pragma once
// A weapon's grade as a row of pips: grade + 1 pips right-aligned in a
// row of eight, in the special look for special weapons. The weapon pages
// of the info menu draw it on their detail panel.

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
