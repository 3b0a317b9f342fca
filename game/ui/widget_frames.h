#pragma once
// Frames, bars and gauges of the generic widgets, laid out from the common
// window sheet (window_sheet.h) and the UI layout table (layout_table.h).
//
// Sections: frames, blinking frames, pulsing pairs, bars, gauges.
//
// Every function only writes the caller's primitives (texture, texture
// rectangle, rectangle, slices, colour, alpha); the caller queues them on
// the 2D draw list itself, hidden ones included. Animated ones take the
// caller's phase counter in ticks, so one function serves the still and the
// blinking form of a widget. A pulsing primitive is always the upper one of
// its stack and gets output preset 1, so it blends over a steady base.

#include <cstdint>

#include "game/ui/emit_2d.h"

class CPrimSprt;
class CPrimStretch3;
class CPrimStretch9;

// ------------------------------------------------------------------ frames ---

// Common record and layout record of each frame; position and size given.
void SetupSheetFrame220(CPrimStretch9* frame, Point2D position, Point2D size);
void SetupSheetFrame217(CPrimStretch9* frame, Point2D position, Point2D size);
void SetupSheetFrame210(CPrimStretch9* frame, Point2D position, Point2D size);
void SetupSheetFrame209(CPrimStretch9* frame, Point2D position, Point2D size);
// Record 220 with the entry's own height.
void SetupSheetBar220(CPrimStretch9* frame, Point2D position, float width);
// Common record `index` + 1 over layout record 14.
void SetupSheetFrameAt(CPrimStretch9* frame, int32_t index, Point2D position, Point2D size);

// --------------------------------------------------------- blinking frames ---

// Three frames stacked at one rectangle over layout record 5. Frame 0 is
// always shown; with `blink` frames 1 and 2 show too and frame 2 pulses
// (PulseAlpha60(phase, 64, 192)); without it they are hidden.
// The row frame of list views and buttons: records 214, 215, 215.
void DrawBlinkRowFrame(CPrimStretch9 frames[3], int32_t phase, Point2D position, Point2D size, bool blink);
// The key frame of the software keyboard: records 213, 212, 212.
void DrawBlinkFrame(CPrimStretch9 frames[3], int32_t phase, Point2D position, Point2D size, bool blink);
// Records 213, 212, 213 with a left-to-right gradient on every shown frame
// (light grey to grey, or grey to dark grey with `highlight`); with `pulse`
// frames 1 and 2 show and the alpha of all three swings between 128 and 254
// over 60 ticks, else frames 1 and 2 are hidden and the alpha is 255.
void DrawGradientBlinkFrame(CPrimStretch9 frames[3], int32_t phase, Point2D position, Point2D size, bool pulse,
                            bool highlight);

// ---------------------------------------------------------- pulsing pairs ---

// The cursor frame of list views: record 216 over layout record 6; frame 0
// opaque, frame 1 pulsing between 16 and 253.
void SetupPulsingFramePair(CPrimStretch9 frames[2], int32_t phase, Point2D position, Point2D size);
// Two horizontal bars of record 34 (ends 24, middle 8 texels) `width` long
// and the entry's height; bar 0 keeps its colour, bar 1 pulses 0..252.
void SetupPulsingStripPair(CPrimStretch3 bars[2], int32_t phase, Point2D position, float width);

// -------------------------------------------------------------------- bars ---

// The row bar of list windows over layout record 1, always horizontal:
// record 218, or 219 twice when `selected`, the upper one pulsing over 120
// ticks; bar 1 is hidden when not selected.
void SetupListRowBar(CPrimStretch3 bars[2], int32_t phase, Point2D position, float length, bool selected);
// Record 211 over layout record 12, always horizontal.
void SetupSheetBar211(CPrimStretch3* bar, Point2D position, float length);
// Record 223 over layout record 13, in the record's own orientation.
void SetupSheetBar223(CPrimStretch3* bar, Point2D position, float length);
// Horizontal strips with fixed slices, the entry's height: record 49 (ends
// 8, scale mode 2) and record 1 (ends 24, middle 8).
void SetupSheetStrip49(CPrimStretch3* bar, Point2D position, float width);
void SetupSheetStrip1(CPrimStretch3* bar, Point2D position, float width);

// A vertical scroll bar over layout record 9: bars[0] the track (record
// 222, from y - 4 and 8 longer than `length`), bars[1] the thumb (record
// 221) at top / total of the track, visible / total of its length plus 8.
// A total of 0 (or less) counts as 1.
void SetupScrollBar(CPrimStretch3 bars[2], int32_t total, int32_t visible, float top, float length,
                    Point2D position);

// ------------------------------------------------------------------ gauges ---

// The gauge of progress and loading windows: a frame of record 53 (ends and
// middle 12) `width` long, and the fill, record 235's texture repeated
// along the filled part (12 in from each end, fraction clamped to 0..1),
// its pattern scrolling one texture width every 300 ticks of `phase`.
void SetupProgressGauge(CPrimStretch3* frame, CPrimSprt* fill, Point2D position, float width, float fraction,
                        int32_t phase);

// A gauge of up to three values (realm and preparation screens): a frame
// of record 26 (ends and middle 4) `width` long and three layers 4 units
// high, each a 64 x 4 texel strip of records 25, 27, 28: layer 0 fills the
// first value (clamped to 0..1) of width - 2 from x + 1; layers 1 and 2
// run on from its end up to the second and third values, each shown only
// when its value exceeds the first.
void SetupTripleGauge(CPrimStretch3* frame, CPrimSprt layers[3], Point2D position, float width, float first,
                      float second, float third);

// The two-value gauge of the officer panels: SetupTripleGauge with the
// fill as its first value and the marker as its second (shown only where it
// exceeds the fill); pass a marker of 0 for none.
void DrawGaugeBar(CPrimStretch3* frame, CPrimSprt layers[3], Point2D position, float width, float fill,
                  float marker);

// The battle HUD's value gauges: a frame bar and a fill bar at `position`,
// each in its layout record's own orientation, both at depth 0.1. The
// frame grows with the shown maximum (100 + 0.3 x maximum, capped at 400
// once the maximum passes 1,000); the fill covers `fraction` (clamped to
// 0..1) of it. Frame: record 21 over layout record 32; fill: record 22 over
// layout record 33.
void SetupStatGauge(CPrimStretch3* frame, CPrimStretch3* fill, Point2D position, float maximum, float fraction);
// The wide form: 100 + 0.7 x maximum, capped at 800; frame record 36 over
// layout record 34, fill over layout record 35 from record 39 for colour 0,
// 38 for colour 1 and 37 for any other.
void SetupWideStatGauge(CPrimStretch3* frame, CPrimStretch3* fill, Point2D position, float maximum,
                        float fraction, int32_t colour);

// The row bar over two separate primitives, the bar and then its glow (the
// command menus keep them as members of a row).
void SetupListRowBar(CPrimStretch3* bar, CPrimStretch3* glow, int32_t phase, Point2D position, float length,
                     bool selected);
