#pragma once
// The text colours and size the free mode's lines and sheets share; they
// lay their texts out with QueueFontText.
//
// Threads: the thread that draws the free menu.

#include <cstdint>

#include "game/ui/prim_font.h"

// The text colours of the free menu: the line or row under the cursor,
// the others, and a start row whose battle cannot start.
inline constexpr int32_t kFreeTextCursorColour = 0;
inline constexpr int32_t kFreeTextColour = 4;
inline constexpr int32_t kFreeTextRefusedColour = 5;
inline constexpr float kFreeTextSize = 24.0f;

inline int32_t FreeTextColour(bool cursor) { return cursor ? kFreeTextCursorColour : kFreeTextColour; }

// The name on a line of the free menu's officer lists: at (47, 14) within
// the line at (x, y), left-aligned, narrowed to 144 wide.
inline void QueueFreeLineName(CPrimFont* font, float x, float y, bool cursor, const char* text) {
  QueueFontText(font, x + 47.0f, y + 14.0f, kFreeTextSize, FreeTextColour(cursor), TEXT_ALIGN_LEFT, text, 144.0f);
}
