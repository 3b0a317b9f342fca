#pragma once
// The stratagem detail panel that every stratagem window of the game
// shows (the info menu's stratagem pages, the realm's stratagem shop, the
// announcement of a new stratagem): a 616 x 208 frame with the cost and
// the duration of the stratagem, its description and its picture.
//
// The cost and the duration are the stratagem's effect row (cost word,
// duration word in seconds, -1 for a stratagem that lasts); a row whose
// cost is negative is no stratagem, so its texts stay blank. The
// description is the stratagem's explanation (main text row 21,134 + id).
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/emit_2d.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

inline constexpr int32_t kStratagemDetailIds = 128;
inline constexpr float kStratagemDetailWidth = 616.0f;
inline constexpr float kStratagemDetailHeight = 208.0f;
// The picture slot a stratagem panel takes when it is made.
inline constexpr int32_t kStratagemDetailPictureSlot = 9;

struct StratagemDetailPrims {
  CPrimStretch9 frame;
  CPrimFont costLabel;
  CPrimFont cost;
  CPrimFont durationLabel;
  CPrimFont duration;
  CPrimFont description;
  CPrimSprt picture;
};

// The cost text of `stratagem` ("%w" of its cost word) into `out`; empty
// for a stratagem without an effect row or with a negative cost.
void FormatStratagemCost(char* out, uint32_t size, int32_t stratagem);
// The duration text into `out`: empty as the cost is; system text row 402
// for a stratagem that lasts (duration -1); else row 779 with the duration.
void FormatStratagemDuration(char* out, uint32_t size, int32_t stratagem);

// Lays out and queues the panel at `origin` for `stratagem`: the frame
// always; for 0..127 the cost and duration with their labels, the
// description, and the picture (resource 28,476 + id, asked for in
// `pictureSlot` unless the slot holds it, shown once the slot is ready
// with it). Other ids leave the texts and the picture hidden. Nothing is
// queued once the 2D draw list is full.
void DrawStratagemDetail(StratagemDetailPrims* prims, int32_t stratagem, Point2D origin, int32_t pictureSlot);
