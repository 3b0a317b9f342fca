/*
 * Fills in the caller's stretch and sprite primitives from numbered records of the common window
 * sheet. The exported functions mostly pick record numbers and pass them to a few shared builders:
 * one takes bar slices given in code, one reads them from the layout table, one stacks three
 * frames and one cuts a sprite strip. Animated widgets build their geometry first and then set the
 * alpha of the upper primitive from the caller's phase, so no animation state is kept here. The
 * one thing changed outside the caller's primitives is the addressing word of the progress
 * pattern's texture.
 */
#include "game/ui/widget_frames.h"

#include <algorithm>

#include "engine/core/memory/render_lock.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "game/ui/layout_table.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/window_sheet.h"

namespace {

// A gauge's fraction within 0..1; NaN counts as empty, where std::clamp
// would hand it on and the fill's rectangle would be NaN.
float GaugeFraction(float value) { return value > 0.0f ? std::min(value, 1.0f) : 0.0f; }

// Changes only the alpha and the output preset, leaving red, green and blue alone. The cast keeps
// the low eight bits, so `alpha` has to lie within 0..255: 256 would turn into 0.
void Pulse(PrimColor* colour, PrimHeader* header, int32_t alpha) {
  colour->a = static_cast<uint8_t>(alpha);
  *header = WithOutputPreset(*header, 1);
}

// A horizontal bar of `entry` with slices of its own (no layout record):
// destination ends and source cuts as given, the entry's height across.
void SetupFixedStrip(CPrimStretch3* bar, int32_t index, Point2D position, float width, float dstEnd, float srcEnd,
                     float srcMiddle) {
  const WindowSheetEntry entry = GetWindowSheetEntry(WINDOW_SHEET_COMMON, index);
  SetStretchFromSheet(entry.record, bar, entry.context, position, {width, static_cast<float>(entry.record.height)});
  // Both ends get the same cuts, so the bar is symmetric. With ends of 24, a middle of 8 and a
  // width of 200, each end covers 24 units and the 8 middle texels serve the 152 units between
  // them.
  bar->slices[CPrimStretch3::SLICE_DST_FIRST] = dstEnd;
  bar->slices[CPrimStretch3::SLICE_DST_LAST] = dstEnd;
  bar->slices[CPrimStretch3::SLICE_SRC_FIRST] = srcEnd;
  bar->slices[CPrimStretch3::SLICE_SRC_MIDDLE] = srcMiddle;
  bar->slices[CPrimStretch3::SLICE_SRC_LAST] = srcEnd;
  bar->SetHorizontal(true);
  bar->textureWidth = entry.record.textureWidth;
  bar->textureHeight = entry.record.textureHeight;
  bar->SetHidden(false);
}

// A bar over a layout record; `forceHorizontal` turns whatever the record
// says into a horizontal bar.
void SetupLayoutBar(CPrimStretch3* bar, int32_t index, int32_t layoutRecord, bool forceHorizontal, Point2D position,
                    float length) {
  LayoutSlices slices;
  GetSliceSpecFromTable(layoutRecord, &slices);
  // The override goes into the local copy of the slices, so the layout table keeps its own
  // orientation for other users of the record.
  if (forceHorizontal) slices.horizontal = 1;
  SetupStretch3FromSheet(index, bar, slices, position, length);
  bar->SetHidden(false);
}

void SetupBlinkStack(CPrimStretch9 frames[3], const int32_t entries[3], Point2D position, Point2D size,
                     bool upperShown) {
  // All three frames are laid out even when the upper two end up hidden, so the stack shares one
  // rectangle whatever the blink state.
  for (int32_t i = 0; i < 3; ++i) SetupSheetFrame(&frames[i], entries[i], 5, position, size);
  frames[1].SetHidden(!upperShown);
  frames[2].SetHidden(!upperShown);
}

void DrawBlinkStack(CPrimStretch9 frames[3], const int32_t entries[3], int32_t phase, Point2D position, Point2D size,
                    bool blink) {
  SetupBlinkStack(frames, entries, position, size, blink);
  // Must follow the stack set-up, which prepares the frame whose alpha and preset are changed
  // here. Frame 1 stays steady beneath the pulse.
  if (blink) Pulse(&frames[2].colour, &frames[2].header, PulseAlpha60(phase, 64.0f, 192.0f));
}

// The strip a gauge layer shows: 64 x 4 texels from the entry's top-left.
void SetupGaugeLayer(CPrimSprt* layer, int32_t index, float x0, float x1, float y) {
  const WindowSheetEntry entry = GetWindowSheetEntry(WINDOW_SHEET_COMMON, index);
  layer->texture = SheetTexture(entry.context, entry.record);
  const float tw = entry.record.textureWidth;
  const float th = entry.record.textureHeight;
  // Texel positions are divided by the texture size to give 0..1 coordinates. For a record at x =
  // 128 in a texture 512 wide, u runs from 0.25 to 0.375. A size of 0 gives an empty texture
  // rectangle instead of a division by zero.
  if (tw != 0.0f && th != 0.0f) {
    layer->u0 = entry.record.x / tw;
    layer->v0 = entry.record.y / th;
    layer->u1 = (entry.record.x + 64.0f) / tw;
    layer->v1 = (entry.record.y + 4.0f) / th;
  } else {
    layer->u0 = layer->v0 = layer->u1 = layer->v1 = 0.0f;
  }
  // The horizontal extent is free while the source strip stays 64 texels wide, so a longer layer
  // stretches the strip; the height is 4 units for 4 texels.
  layer->x0 = x0;
  layer->x1 = x1;
  layer->y0 = y;
  layer->y1 = y + 4.0f;
  layer->SetHidden(false);
}

}  // namespace

// ------------------------------------------------------------------ frames ---

void SetupSheetFrame220(CPrimStretch9* frame, Point2D position, Point2D size) {
  SetupSheetFrame(frame, 220, 4, position, size);
}
void SetupSheetFrame217(CPrimStretch9* frame, Point2D position, Point2D size) {
  SetupSheetFrame(frame, 217, 3, position, size);
}
void SetupSheetFrame210(CPrimStretch9* frame, Point2D position, Point2D size) {
  SetupSheetFrame(frame, 210, 8, position, size);
}
void SetupSheetFrame209(CPrimStretch9* frame, Point2D position, Point2D size) {
  SetupSheetFrame(frame, 209, 7, position, size);
}
void SetupSheetBar220(CPrimStretch9* frame, Point2D position, float width) {
  // Only the height comes from the sheet entry; the width is the caller's.
  SetupSheetFrame(frame, 220, 4, position, {width, GetSheetEntrySize(WINDOW_SHEET_COMMON, 220).y});
}
void SetupSheetFrameAt(CPrimStretch9* frame, int32_t index, Point2D position, Point2D size) {
  SetupSheetFrame(frame, index + 1, 14, position, size);
}

// --------------------------------------------------------- blinking frames ---

void DrawBlinkRowFrame(CPrimStretch9 frames[3], int32_t phase, Point2D position, Point2D size, bool blink) {
  // Entries 1 and 2 are the same record: the first is the steady highlight, the second the pulsing
  // copy over it.
  static constexpr int32_t kEntries[3] = {214, 215, 215};
  DrawBlinkStack(frames, kEntries, phase, position, size, blink);
}

void DrawBlinkFrame(CPrimStretch9 frames[3], int32_t phase, Point2D position, Point2D size, bool blink) {
  static constexpr int32_t kEntries[3] = {213, 212, 212};
  DrawBlinkStack(frames, kEntries, phase, position, size, blink);
}

void DrawGradientBlinkFrame(CPrimStretch9 frames[3], int32_t phase, Point2D position, Point2D size, bool pulse,
                            bool highlight) {
  static constexpr int32_t kEntries[3] = {213, 212, 213};
  SetupBlinkStack(frames, kEntries, position, size, pulse);
  // One alpha serves both ends of the gradient and, further down, frame 2's own colour, so they
  // swing in step.
  const uint8_t alpha = pulse ? static_cast<uint8_t>(PulseAlpha60(phase, 128.0f, 128.0f)) : 255;
  const PrimColor left = highlight ? ToLinearColor(128, 128, 128, alpha) : ToLinearColor(255, 255, 255, alpha);
  const PrimColor right = highlight ? ToLinearColor(64, 64, 64, alpha) : ToLinearColor(128, 128, 128, alpha);
  for (int32_t i = 0; i < 3; ++i) {
    CPrimStretch9& frame = frames[i];
    // Relies on the stack set-up having already set the hidden flags. Without a pulse, only frame
    // 0 gets new gradient colours.
    if (frame.IsHidden()) continue;
    frame.gradient = 1;
    // Elements 0 and 2 take the left colour and 1 and 3 the right one, so the shade changes across
    // the frame and not down it.
    frame.gradientColours[0] = left;
    frame.gradientColours[1] = right;
    frame.gradientColours[2] = left;
    frame.gradientColours[3] = right;
  }
  if (pulse) Pulse(&frames[2].colour, &frames[2].header, alpha);
}

// ---------------------------------------------------------- pulsing pairs ---

void SetupPulsingFramePair(CPrimStretch9 frames[2], int32_t phase, Point2D position, Point2D size) {
  for (int32_t i = 0; i < 2; ++i) SetupSheetFrame(&frames[i], 216, 6, position, size);
  // The base is made fully opaque explicitly, so the pulse above it always blends over a solid
  // frame.
  frames[0].colour.a = 255;
  Pulse(&frames[1].colour, &frames[1].header, PulseAlpha60(phase, 16.0f, 240.0f));
}

void SetupPulsingStripPair(CPrimStretch3 bars[2], int32_t phase, Point2D position, float width) {
  for (int32_t i = 0; i < 2; ++i) SetupFixedStrip(&bars[i], 34, position, width, 24.0f, 24.0f, 8.0f);
  Pulse(&bars[1].colour, &bars[1].header, PulseAlpha60(phase, 0.0f, 255.0f));
}

// -------------------------------------------------------------------- bars ---

void SetupListRowBar(CPrimStretch3 bars[2], int32_t phase, Point2D position, float length, bool selected) {
  SetupListRowBar(&bars[0], &bars[1], phase, position, length, selected);
}

void SetupListRowBar(CPrimStretch3* bar, CPrimStretch3* glow, int32_t phase, Point2D position, float length,
                     bool selected) {
  const int32_t entry = selected ? 219 : 218;
  SetupLayoutBar(bar, entry, 1, true, position, length);
  // The glow is hidden and nothing else about it is written, so its old rectangle stays until the
  // row is selected again.
  if (!selected) {
    glow->SetHidden(true);
    return;
  }
  // The glow repeats the bar's record, layout and rectangle exactly; only its alpha and preset
  // differ, so it brightens the bar without showing an edge of its own.
  SetupLayoutBar(glow, entry, 1, true, position, length);
  Pulse(&glow->colour, &glow->header, PulseAlpha120(phase));
}

void SetupSheetBar211(CPrimStretch3* bar, Point2D position, float length) {
  SetupLayoutBar(bar, 211, 12, true, position, length);
}

void SetupSheetBar223(CPrimStretch3* bar, Point2D position, float length) {
  SetupLayoutBar(bar, 223, 13, false, position, length);
}

void SetupSheetStrip49(CPrimStretch3* bar, Point2D position, float width) {
  SetupFixedStrip(bar, 49, position, width, 8.0f, 8.0f, 8.0f);
  // The shared strip set-up sets no scale mode explicitly, so this strip adds its own afterwards.
  bar->header = WithScaleMode(bar->header, 2);
}

void SetupSheetStrip1(CPrimStretch3* bar, Point2D position, float width) {
  SetupFixedStrip(bar, 1, position, width, 24.0f, 24.0f, 8.0f);
}

void SetupScrollBar(CPrimStretch3 bars[2], int32_t total, int32_t visible, float top, float length,
                    Point2D position) {
  // Both thumb divisions use this value, so an empty list cannot divide by zero.
  const float t = static_cast<float>(total > 0 ? total : 1);
  LayoutSlices slices;
  GetSliceSpecFromTable(9, &slices);
  slices.horizontal = 0;
  // Track and thumb both start 4 units early and are 8 longer, which keeps their ends aligned. For
  // 20 rows, 5 visible, top 15 and length 200, the thumb starts at y + 146 and is 58 long, ending
  // at y + 204 like the track.
  SetupStretch3FromSheet(222, &bars[0], slices, {position.x, position.y - 4.0f}, length + 8.0f);
  SetupStretch3FromSheet(221, &bars[1], slices, {position.x, position.y - 4.0f + length * top / t},
                         length * static_cast<float>(visible) / t + 8.0f);
  bars[0].SetHidden(false);
  bars[1].SetHidden(false);
}

// ------------------------------------------------------------------ gauges ---

void SetupProgressGauge(CPrimStretch3* frame, CPrimSprt* fill, Point2D position, float width, float fraction,
                        int32_t phase) {
  SetupFixedStrip(frame, 53, position, width, 12.0f, 12.0f, 12.0f);
  // A gauge narrower than its two ends has no room to fill.
  const float filled = GaugeFraction(fraction) * std::max(width - 24.0f, 0.0f);
  const WindowSheetEntry pattern = GetWindowSheetEntry(WINDOW_SHEET_COMMON, 235);
  fill->texture = SheetTexture(pattern.context, pattern.record);
  // The low byte is tested first, so once it is 0 later calls leave the word alone and take no
  // lock.
  if (fill->texture != nullptr && (fill->texture->sampler.address & 0x00FFu) != 0) {
    // The pattern repeats along the fill: the sheet texture's addressing
    // turns to wrap, which every later user of that texture keeps. A
    // worker-stepped screen gets here while the main thread may be drawing
    // with the texture, so the word changes under the render lock the
    // drawer holds, and only the once.
    RenderLockScope lock;
    const_cast<hxgl::S_DX9_GD_TEX_SLOT*>(fill->texture)->sampler.address &= 0xFF00u;
  }
  fill->header = WithOutputPreset(WithScaleMode(fill->header, 2), 0);
  // The fill is inset 12 units on the left and is 16 units high. At width 124 and fraction 0.5 it
  // has 50 of the 100 available units and runs from x + 12 to x + 62.
  fill->x0 = position.x + 12.0f;
  fill->y0 = position.y + 11.0f;
  fill->x1 = position.x + 12.0f + filled;
  fill->y1 = position.y + 27.0f;
  // The second remainder brings a negative phase into 0..299: -1 becomes 299, and 450 becomes 150,
  // a scroll of 0.5.
  const int32_t p = ((phase % 300) + 300) % 300;
  const float scroll = static_cast<float>(p) / 300.0f;
  const float tw = pattern.record.textureWidth;
  fill->u0 = scroll;
  // One texel covers one unit, so a growing fill reveals more of the pattern instead of stretching
  // it. A fill of 160 over a texture 64 wide spans 2.5 repeats; going past 1 is why the texture
  // must wrap. The whole texture is used, not the record's rectangle.
  fill->u1 = scroll + (tw != 0.0f ? filled / tw : 0.0f);
  fill->v0 = 0.0f;
  fill->v1 = 1.0f;
  fill->SetHidden(false);
}

void SetupTripleGauge(CPrimStretch3* frame, CPrimSprt layers[3], Point2D position, float width, float first,
                      float second, float third) {
  SetupFixedStrip(frame, 26, position, width, 4.0f, 4.0f, 4.0f);
  const float a = GaugeFraction(first);
  const float span = width - 2.0f;
  const float start = position.x + 1.0f;
  // Layer 0 ends here and both upper layers start here. At width 102 with values 0.5, 0.8 and 0.6,
  // layer 0 covers x + 1 to x + 51, layer 1 goes on to x + 81 and layer 2 to x + 61, so the upper
  // two overlap.
  const float end = start + a * span;
  const float y = position.y + 2.0f;
  SetupGaugeLayer(&layers[0], 25, start, end, y);
  const struct {
    int32_t entry;
    float value;
  } upper[2] = {{27, second}, {28, third}};
  for (int32_t i = 0; i < 2; ++i) {
    CPrimSprt& layer = layers[1 + i];
    if (a < upper[i].value) {
      SetupGaugeLayer(&layer, upper[i].entry, end, end + (upper[i].value - a) * span, y);
    } else {
      layer.SetHidden(true);
    }
  }
}

void DrawGaugeBar(CPrimStretch3* frame, CPrimSprt layers[3], Point2D position, float width, float fill,
                  float marker) {
  // The clamped first value is never below 0, so a third value of 0 cannot exceed it and layers[2]
  // is always hidden. The caller still has to supply all three layers.
  SetupTripleGauge(frame, layers, position, width, fill, marker, 0.0f);
}

namespace {

// What tells one stat gauge from another. The callers fill it by position, so reordering the
// fields would silently swap record numbers.
struct StatGaugeLook {
  int32_t frameEntry, frameLayout, fillEntry, fillLayout;
  float perUnit, cap;
};

void SetupStatGaugeBars(const StatGaugeLook& look, CPrimStretch3* frame, CPrimStretch3* fill, Point2D position,
                        float maximum, float fraction) {
  // Above 1,000 the gauge stops growing; a NaN maximum takes the cap too.
  const float length = maximum <= 1000.0f ? 100.0f + look.perUnit * maximum : look.cap;
  // The growth meets the cap without a jump: at a maximum of 1,000, 100 + 0.3 x 1,000 is 400. A
  // maximum of 500 gives a frame 250 long, and a fraction of 0.5 then gives a fill of 125.
  SetupLayoutBar(frame, look.frameEntry, look.frameLayout, false, position, length);
  SetupLayoutBar(fill, look.fillEntry, look.fillLayout, false, position, length * GaugeFraction(fraction));
  frame->depth = 0.1f;
  fill->depth = 0.1f;
}

}  // namespace

void SetupStatGauge(CPrimStretch3* frame, CPrimStretch3* fill, Point2D position, float maximum, float fraction) {
  SetupStatGaugeBars({21, 32, 22, 33, 0.3f, 400.0f}, frame, fill, position, maximum, fraction);
}

void SetupWideStatGauge(CPrimStretch3* frame, CPrimStretch3* fill, Point2D position, float maximum,
                        float fraction, int32_t colour) {
  const int32_t fillEntry = colour == 0 ? 39 : colour == 1 ? 38 : 37;
  // This cap also meets its slope, as 100 + 0.7 x 1,000 is 800. Changing either number alone would
  // make the gauge jump just past 1,000.
  SetupStatGaugeBars({36, 34, fillEntry, 35, 0.7f, 800.0f}, frame, fill, position, maximum, fraction);
}
