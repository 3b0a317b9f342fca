#pragma once
// The drawing steps the set-up windows share: a text in the windows'
// glyph size and shadow, a window's frame over its rectangle, and a
// window's placement.
//
// Threads: the thread that steps the set-up frame (the main thread).

#include <cstdint>

class CDominyWindowBase;
class CPrimFont;
class CPrimStretch9;

inline constexpr float kStartupGlyph = 22.0f;
inline constexpr int32_t kStartupTextColour = 11;

// `text` (null: the empty text) at (x, y), queued on the windows' layer;
// `wrapWidth` above 0 breaks the lines there, else `fitWidth` above 0
// narrows a wider line to it.
void WriteStartupText(CPrimFont* font, float x, float y, const char* text, float wrapWidth = 0.0f,
                      int32_t colour = kStartupTextColour, float fitWidth = 0.0f);
// The window's frame over its rectangle, queued on the windows' layer.
void DrawStartupFrame(CPrimStretch9* frame, const CDominyWindowBase& window);
void DrawStartupFrameAt(CPrimStretch9* frame, float x, float y, float width, float height);
void PlaceStartupWindow(CDominyWindowBase* window, float x, float y, float width, float height);
