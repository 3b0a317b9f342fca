#pragma once
// The text colours and size the free mode's lines and sheets share; they
// lay their texts out with QueueFontText.
//
// Threads: the thread that draws the free menu.

#include <cstdint>

// The text colours of the free menu: the line or row under the cursor,
// the others, and a start row whose battle cannot start.
inline constexpr int32_t kFreeTextCursorColour = 0;
inline constexpr int32_t kFreeTextColour = 4;
inline constexpr int32_t kFreeTextRefusedColour = 5;
inline constexpr float kFreeTextSize = 24.0f;

inline int32_t FreeTextColour(bool cursor) { return cursor ? kFreeTextCursorColour : kFreeTextColour; }
