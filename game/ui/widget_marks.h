#pragma once
// The little marks of the generic widgets: bouncing arrows, icons, map
// markers and spinning marks, laid out from the two window sheets
// (window_sheet.h). Like the frames (widget_frames.h) they only write the
// caller's primitives; the caller queues them.

#include <cstdint>

#include "game/ui/emit_2d.h"

class CPrimQuad;
class CPrimSprt;
class CPrimStretch9;

// Arrows of tab controls and the software keyboard, kinds 0..11, centred
// on `centre` and moving out and back once every 60 ticks of `phase` by up
// to 8 units in the kind's direction. Shown, with the centred bit. A kind
// outside 0..11 leaves the sprite as it is.
inline constexpr int32_t kBouncingMarkKinds = 12;
void SetupBouncingMark(CPrimSprt* sprite, int32_t kind, Point2D centre, int32_t phase);

// Common record 58 scaled by `scale` about `centre`, centred bit set, shown.
void SetupCentredSprite58(CPrimSprt* sprite, Point2D centre, float scale, uint8_t alpha);
// Two sprites of common record 57 at `position`; the second pulses
// (PulseAlpha60(phase, 0, 255), output preset 1). Both shown.
void SetupPulsingSpritePair57(CPrimSprt sprites[2], Point2D position, int32_t phase);

// A battle-map marker of kind 0..5 (common records 51..56) over the
// rectangle centre -/+ half size, scale mode 2, centred bit, in text colour
// 3 for side 0, 10 for side 1 and 1 for any other side. A kind outside
// 0..5 leaves the sprite as it is.
inline constexpr int32_t kMarkerSpriteKinds = 6;
void SetupMarkerSprite(CPrimSprt* sprite, int32_t kind, Point2D centre, Point2D halfSize, int32_t side);

// Icon kinds 0, 1, 2, 4 (common records 29..32) and 3 (mark record 21) at
// `position`; white when `highlight`, else grey; any other kind hides the
// sprite.
void SetupIconSprite(CPrimSprt* sprite, int32_t kind, Point2D position, bool highlight);
// The battle HUD's name row: a frame of common record 220 (SetupSheetFrame220)
// at position + (26, 28), 159 x 36, then person `person`'s name glyphs
// (0..2,269, from the font's name glyph cache) as up to six 24 x 24 sprites
// 24 apart from position + (33, 35), cut from the glyph texture, in text
// colour 1. Icons past the name, and all six for a person outside the cache
// or while no font exists, are hidden.
inline constexpr int32_t kHudIconRowIcons = 6;
void SetupHudIconRow(CPrimStretch9* frame, CPrimSprt icons[kHudIconRowIcons], int32_t person, Point2D position);
// Mark records 16 + 2a + b for a and b in 0..1 at `position` with `alpha`;
// anything else hides the sprite.
void SetupMarkSprite16(CPrimSprt* sprite, int32_t a, int32_t b, Point2D position, uint8_t alpha);

// Common record 21 turned about (x + 24, y + 24) by 30 degrees a tick of
// `phase` (taken mod 360 degrees).
void SetupSpinningQuad(CPrimQuad* quad, Point2D position, int32_t phase);
// Common record 219 turned about `centre` by 3 degrees a tick: one turn
// every 120 ticks.
void SetupSpinningQuad219(CPrimQuad* quad, Point2D centre, int32_t phase);
