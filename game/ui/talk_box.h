#pragma once
// The talk box: the message box that shows a spoken message with the
// speaker's portrait and name plate on either side. The set of primitives
// it is drawn from, its layout (shared by the gallery's voices and the
// scene message window), the portraits, and two small text helpers of the
// list screens.
//
// Sections: the primitive set, layout, portraits, helpers.
//
// Everything writes the caller's primitives only; the caller queues them.
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/emit_2d.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl
struct SpriteSheetRecord;

// ---------------------------------------------------------- the primitive set ---

inline constexpr int32_t kTalkBodyGlyphs = 128;
inline constexpr int32_t kTalkNameGlyphs = 32;
inline constexpr int32_t kTalkAdvanceFrames = 5;
// Ticks each frame of the advance icon shows.
inline constexpr int32_t kTalkAdvanceFrameTicks = 8;

// One side's speaker: portrait, name plate (small frame), the large frame
// behind it, the title and the name.
struct TalkSidePrims {
  CPrimSprt portrait;
  CPrimStretch9 smallFrame;
  CPrimStretch9 largeFrame;
  CPrimSprt title[kTalkNameGlyphs];
  CPrimSprt name[kTalkNameGlyphs];
};

// Queued as one range, so the members stay in this order without gaps.
struct TalkBoxPrims {
  CPrimStretch9 bodyFrame;
  CPrimSprt body[kTalkBodyGlyphs];
  CPrimSprt advanceIcon;
  TalkSidePrims left;
  TalkSidePrims right;
};

// ------------------------------------------------------------------ layout ---

// Lays the box out at `origin`: every text cleared, each side with its
// frames, name (GetPersonName) and title (GetPositionName; -1 hides it)
// or, for a person of -1, hidden whole; both portraits hidden; the body
// frame and the text; the advance icon's first frame, or hidden. Returns
// the body glyphs laid out (at most 128).
int32_t LayOutTalkBox(Point2D origin, TalkBoxPrims* prims, int32_t leftPerson, int32_t leftTitle,
                      int32_t rightPerson, int32_t rightTitle, const char* text, bool advanceIcon);
// Frame `frame` (0..4, taken modulo 5) of the advance icon at its place.
void SetTalkAdvanceIcon(Point2D origin, TalkBoxPrims* prims, int32_t frame);

// --------------------------------------------------------------- portraits ---

// Texture coordinates of a portrait; null takes 0..0.765625 across and
// 0..1 down (the picture's part of its texture).
struct TalkPortraitUv {
  float u0, v0, u1, v1;
};
// The left portrait at (x + 2, y) and the right one at (x + 742, y), each
// 196 x 256, from the first texture of its context; a null context hides
// that side's portrait.
void SetTalkPortraits(const hxgl::CDX9TexContext* left, const TalkPortraitUv* uv, Point2D origin,
                      TalkBoxPrims* prims, const hxgl::CDX9TexContext* right);

// ----------------------------------------------------------------- helpers ---

// Marks the 32 glyph records of a 32-glyph text hidden; null does nothing.
void HidePrimChain(CPrimSprt* first);

inline constexpr int32_t kListIconLabelGlyphs = 28;
inline constexpr int32_t kListIconLabelEntries = 35;
inline constexpr int32_t kListIconLabelFirstRow = 13411;
struct ListIconLabelPrims {
  CPrimSprt icon;
  CPrimSprt glyphs[kListIconLabelGlyphs];
};
// Entry `entry` (0..34; others draw nothing) of a list's icon labels at
// `position`: the sheet's record `iconRecord` in full white, then main
// text row 13,411 + entry at (x + 86, y + 5), glyphs 22 x 22, at most 28
// within 154, all 28 glyph records shown.
void DrawListIconLabel(const hxgl::CDX9TexContext* sheet, const SpriteSheetRecord& iconRecord,
                       ListIconLabelPrims* prims, int32_t entry, Point2D position);
