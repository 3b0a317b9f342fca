#pragma once
// The HUD sprite sheets. Sheet A: two textures (archive files 28576 and
// 28578) with their 16,384-byte layouts (28577, 28579), the layouts read
// only when both textures loaded. Sheet B: one texture (25888) and its
// layout (25889), the second half empty. Both are texture holders
// (link_tex_set.h), made once and kept until ReleaseHudSheets.

#include <cstdint>

#include "game/ui/sprite_sheet.h"

struct LinkTexSet;
struct PortraitSlots;

// A layout holds 1,024 sheet records.
inline constexpr int32_t kHudSheetEntries = 1024;

// Makes both holders when missing (cleared, then loaded); true when both
// first textures are present.
bool EnsureHudSheets();
// The holders; null while missing.
LinkTexSet* GetHudSheetA();
LinkTexSet* GetHudSheetB();
// Record `index` of a holder's first (half 0) or second (half 1) layout;
// false (and an empty record) without a holder or for an index or half
// out of range.
bool GetHudSheetEntry(const LinkTexSet* sheet, int32_t half, int32_t index, SpriteSheetRecord* out);
// The 2 x 6 portraits released (each dropped, destroyed at its last
// reference) and cleared, then sheet B and sheet A released and their
// holders returned to the program heap.
void ReleaseHudSheets(PortraitSlots* portraits);
