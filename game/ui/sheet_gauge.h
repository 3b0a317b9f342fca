#pragma once
// DrawSheetGauge: a count-driven row of sprites from a UI sprite sheet
// drawn into consecutive sprite primitives; the menus use it for the
// weapon type icon (the count is the weapon type).
//
// Least form: the icon is the sheet's record numbered by the count, in the
// first sprite at `position` scaled by `scale`; the other sprites are
// hidden. The icon sets and their colour and style variants are the info
// menu's to complete.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/emit_2d.h"

class CPrimSprt;

inline constexpr int32_t kSheetGaugeSprites = 3;
// Counts from this one up draw nothing (there are 125 weapon types).
inline constexpr int32_t kSheetGaugeCountLimit = 125;

// Every sprite hidden for a count outside 0..124, a sheet that is not
// loaded or null sprites; else the icon as above. `colour` and `style` are
// kept for the complete form (the menus pass -1 and 0).
void DrawSheetGauge(Point2D position, CPrimSprt sprites[kSheetGaugeSprites], int32_t sheet, int32_t count,
                    int32_t colour, float scale, int32_t style);
