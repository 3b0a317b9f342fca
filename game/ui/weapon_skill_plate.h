#pragma once
// The weapon skill plate: one weapon skill as a small framed plate with its
// name and, for skills that have levels, the level. The gallery's weapon
// panels and the info menu's weapon panels draw the same plate.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/ui/emit_2d.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

inline constexpr int32_t kGallerySkillCells = 8;
// A skill plate's 17 primitives: its frame, eight name cells and eight
// level cells. Owners may embed it in a larger block of primitives and
// queue the block as one range.
struct GallerySkillPanel {
  CPrimStretch9 frame;
  CPrimSprt nameCells[kGallerySkillCells];
  CPrimSprt levelCells[kGallerySkillCells];
};

// Lays out one skill plate at `position`: for a skill id of 50 or more
// (or below 0) every primitive is hidden. Otherwise the name (centred at
// x + 58 for a skill of kind 0, x + 30 for the others, y + 5, glyph 22;
// colour 1 with `style`, else 5) into the name cells, and for a skill of
// another kind than 0 its level ("%2d", right-aligned at x + 108, y + 7,
// glyph 15 x 20, the same colour) into the level cells, which stay empty
// for kind 0; the 16 cells shown. The level is drawn as given: callers cap
// it. The frame is the skill panel frame drawer's, which the 2D layer does
// not have yet: it stays hidden. `sheet` is the UI sprite sheet the frame
// is taken from.
void DrawGallerySkillPanel(int32_t sheet, GallerySkillPanel* panel, int32_t skillId, int32_t level, Point2D position,
                           bool style);
// The plate's 17 primitives on the 2D draw list, on `layer`.
void QueueGallerySkillPanel(GallerySkillPanel* panel, int32_t layer);
void HideGallerySkillPanel(GallerySkillPanel* panel);
