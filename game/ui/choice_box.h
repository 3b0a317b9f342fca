#pragma once
// The centred choice box of the small selection windows (the arrest
// treatment, the handle of a plant, the realm-start select, the editor's
// mixed-gender and load selects, the plant location): up to 20 rows of
// text in a frame centred on the 1280 x 720 screen, one row highlighted.
// The window that draws it owns the primitive block; nothing is
// allocated.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch9.h"

inline constexpr int32_t kChoiceBoxRows = 20;
inline constexpr float kChoiceBoxGlyph = 24.0f;
inline constexpr float kChoiceBoxRowHeight = 52.0f;

// Queued as one block in this order: the frame, the three highlight
// frames of each row, the fonts of the rows.
struct ChoiceBoxPrims {
  CPrimStretch9 frame;
  CPrimStretch9 highlights[kChoiceBoxRows][3];
  CPrimFont fonts[kChoiceBoxRows];
};

// The box of `count` rows whose widest text has `glyphs` glyphs: width
// 24 glyphs + 88, height 52 count + 44, centred (integer halves).
struct ChoiceBoxRect {
  int32_t x, y, width, height;
};
ChoiceBoxRect GetChoiceBoxRect(int32_t glyphs, int32_t count);

// Lays out `count` rows (a null text reads as the empty one), the row
// `selected` highlighted and pulsing with `blink` in text colour 0, the
// others at full alpha in colour 4, and queues the whole block on the
// draw list's layer override (or -1 without one). Rows beyond `count` are
// left as they were. A count outside 0..20 or a null block lays out and
// queues nothing; the answer is whether the block was queued (a full draw
// list drops it).
bool DrawChoiceBox(ChoiceBoxPrims* prims, const char* const* texts, int32_t count, int32_t selected,
                   int32_t blink);
