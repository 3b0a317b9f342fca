#pragma once
// The text and value helpers the land and items pages share.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/ui/emit_2d.h"
#include "game/ui/font_system.h"

class CPrimFont;
struct RealmTable2Record;

inline constexpr float kLandInfoGlyph = 22.0f;

// `text` (null: the empty text) laid out at `at` in `colour` and shown;
// queued with the page, not here.
void PlaceLandInfoText(CPrimFont* font, Point2D at, int32_t colour, const char* text,
                       TEXT_ALIGN_ID align = TEXT_ALIGN_LEFT, float glyph = kLandInfoGlyph);
// `value` as "%d", left aligned.
void PlaceLandInfoNumber(CPrimFont* font, Point2D at, int32_t colour, int32_t value);

// Land value word 0..2 of a land side record (0 for another word).
int32_t ReadLandValueWord(const RealmTable2Record* side, int32_t word);
