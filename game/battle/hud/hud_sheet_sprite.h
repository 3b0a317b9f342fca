#pragma once
// Sprites of the HUD sheets: a sprite takes a sheet entry's texture and
// texture rectangle, at a place with the entry's own size or a given one.
// Without the sheet the sprite is hidden and the call reports false.

#include <cstdint>

#include "game/ui/emit_2d.h"
#include "game/ui/prim.h"

class CPrimSprt;
struct LinkTexSet;

// Entry `entry` of `half` (0 first layout, 1 second) of `sheet` at `at`
// with the entry's own size.
bool SetHudSheetSprite(CPrimSprt* sprite, const LinkTexSet* sheet, int32_t half, int32_t entry, Point2D at);
// The same with the rectangle (at, at + size).
bool SetHudSheetSpriteSized(CPrimSprt* sprite, const LinkTexSet* sheet, int32_t half, int32_t entry, Point2D at,
                            Point2D size);
// The size of an entry (0 x 0 without it).
Point2D HudSheetEntrySize(const LinkTexSet* sheet, int32_t half, int32_t entry);

// The HUD's plain-colour pieces, drawn without a texture until their
// sheet pictures are known: a rectangle (at, at + size), shown; and a
// gauge of a translucent back over that rectangle and a fill of `colour`
// over its left `fill` (0..1) part, hidden when empty.
void SetHudPlainRect(CPrimSprt* sprite, Point2D at, Point2D size, PrimColor colour);
void SetHudPlainGauge(CPrimSprt* back, CPrimSprt* fillSprite, Point2D at, Point2D size, float fill, PrimColor colour);
