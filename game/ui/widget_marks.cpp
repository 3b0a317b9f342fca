/*
 * Fills in the caller's sprites and quads for small screen marks: it picks a record from one of
 * two window sheets, puts its texture on the primitive, then places and colours it. No state is
 * kept between calls; whatever moves or pulses is worked out afresh from the tick count in
 * `phase`. Bounces and spins wrap that count themselves, negative values included. Kinds turn into
 * table rows or record numbers, so they are range-checked before use; a bad kind either leaves the
 * sprite untouched or hides it, depending on the function.
 */
#include "game/ui/widget_marks.h"

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "game/ui/font_system.h"
#include "game/ui/prim_quad.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"

namespace {

// Shared placing step of the centred marks. The centred bit is ORed in, so the other header bits
// stay as the texture setup left them.
void SetCentredRect(CPrimSprt* sprite, Point2D centre, Point2D half) {
  sprite->x0 = centre.x - half.x;
  sprite->y0 = centre.y - half.y;
  sprite->x1 = centre.x + half.x;
  sprite->y1 = centre.y + half.y;
  sprite->SetHidden(false);
  sprite->header |= kPrimCentred;
}

// How each bouncing mark is cut: its sheet and record, the cell of a
// two-column record (-1: the whole record), whether it is mirrored top to
// bottom, its half size and the direction it bounces.
struct BouncingMark {
  int32_t sheet;
  int32_t record;
  int32_t cell;
  // Read only for whole records; a row with a cell of 0 or 1 is not mirrored.
  bool flipV;
  Point2D half;
  // The full offset at the middle of the bounce, in screen units, not a unit vector.
  Point2D direction;
};
// The row number is the kind, so rows cannot be reordered without changing what callers get. Kinds
// 8 and 9 share record 38: 8 is mirrored and moves by -8 in y, 9 is unmirrored and moves by +8.
constexpr BouncingMark kBouncingMarks[kBouncingMarkKinds] = {
    {WINDOW_SHEET_COMMON, 36, 0, false, {8.0f, 14.0f}, {-8.0f, 0.0f}},
    {WINDOW_SHEET_COMMON, 36, 1, false, {8.0f, 14.0f}, {8.0f, 0.0f}},
    {WINDOW_SHEET_COMMON, 37, 0, false, {16.0f, 52.0f}, {-8.0f, 0.0f}},
    {WINDOW_SHEET_COMMON, 37, 1, false, {16.0f, 52.0f}, {8.0f, 0.0f}},
    {WINDOW_SHEET_MARK, 22, -1, false, {22.0f, 14.0f}, {-8.0f, 0.0f}},
    {WINDOW_SHEET_MARK, 23, -1, false, {22.0f, 14.0f}, {8.0f, 0.0f}},
    {WINDOW_SHEET_MARK, 24, -1, false, {22.0f, 14.0f}, {-8.0f, 0.0f}},
    {WINDOW_SHEET_MARK, 25, -1, false, {22.0f, 14.0f}, {8.0f, 0.0f}},
    {WINDOW_SHEET_COMMON, 38, -1, true, {32.0f, 16.0f}, {0.0f, -8.0f}},
    {WINDOW_SHEET_COMMON, 38, -1, false, {32.0f, 16.0f}, {0.0f, 8.0f}},
    {WINDOW_SHEET_COMMON, 42, -1, false, {16.0f, 16.0f}, {-8.0f, 0.0f}},
    {WINDOW_SHEET_COMMON, 43, -1, false, {16.0f, 16.0f}, {8.0f, 0.0f}},
};

// Turns the quad's corners (the entry's size about `centre`) by `degrees`.
void RotateQuad(CPrimQuad* quad, const SpriteSheetRecord& record, Point2D centre, int32_t degrees) {
  const float a = static_cast<float>(degrees) * hxgl::kPi / 180.0f;
  const float c = std::cos(a);
  const float s = std::sin(a);
  const float hw = record.width * 0.5f;
  const float hh = record.height * 0.5f;
  const Point2D corners[CPrimQuad::kCorners] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
  for (int32_t i = 0; i < CPrimQuad::kCorners; ++i) {
    const Point2D d = corners[i];
    // At 90 degrees c is about 0 and s is 1, so the corner (-hw, -hh) lands at centre + (hh, -hw):
    // width and height change places.
    quad->positions[i] = {centre.x + d.x * c - d.y * s, centre.y + d.x * s + d.y * c};
  }
}

void SetupSpinning(CPrimQuad* quad, int32_t index, Point2D position, Point2D centre, int32_t degreesPerTick,
                   int32_t phase) {
  const WindowSheetEntry entry = GetWindowSheetEntry(WINDOW_SHEET_COMMON, index);
  // Has to come before RotateQuad, which overwrites every corner position with the turned one.
  SetSpriteFromSheet(quad, entry.context, position, entry.record);
  // 64-bit so that no phase overflows before the modulo.
  const int64_t turned = static_cast<int64_t>(degreesPerTick) * phase;
  // Adding 360 brings negative remainders into 0..359: 30 degrees a tick gives -30, then 330 at
  // phase -1, and 390, then 30 at phase 13.
  const int32_t degrees = static_cast<int32_t>(((turned % 360) + 360) % 360);
  RotateQuad(quad, entry.record, centre, degrees);
}

}  // namespace

void SetupBouncingMark(CPrimSprt* sprite, int32_t kind, Point2D centre, int32_t phase) {
  if (kind < 0 || kind >= kBouncingMarkKinds) return;
  const BouncingMark& mark = kBouncingMarks[kind];
  const WindowSheetEntry entry = GetWindowSheetEntry(mark.sheet, mark.record);
  if (mark.cell >= 0) {
    SetSpriteFromSheetCell(entry.record, entry.context, sprite, 2, mark.cell, 0, 0);
  } else {
    SetSpriteTextureAndUV(entry.record, sprite, entry.context);
    if (mark.flipV) FlipSpriteV(sprite);
  }
  // Phase -1 becomes 59, so a negative count runs through the same cycle.
  const int32_t u = ((phase % 60) + 60) % 60;
  // Half a sine wave: 0 at u = 0, 1 at u = 30 and nearly 0 again at 59, so the mark goes out and
  // returns without crossing to the other side. Kind 0 at u = 30 is centred on centre.x - 8.
  const float bounce = std::sin(hxgl::kPi * static_cast<float>(u) / 60.0f);
  SetCentredRect(sprite, {centre.x + bounce * mark.direction.x, centre.y + bounce * mark.direction.y}, mark.half);
}

void SetupCentredSprite58(CPrimSprt* sprite, Point2D centre, float scale, uint8_t alpha) {
  const WindowSheetEntry entry = GetWindowSheetEntry(WINDOW_SHEET_COMMON, 58);
  SetSpriteTextureAndUV(entry.record, sprite, entry.context);
  SetCentredRect(sprite, centre, {scale * entry.record.width / 2.0f, scale * entry.record.height / 2.0f});
  sprite->colour.a = alpha;
}

void SetupPulsingSpritePair57(CPrimSprt sprites[2], Point2D position, int32_t phase) {
  const WindowSheetEntry entry = GetWindowSheetEntry(WINDOW_SHEET_COMMON, 57);
  for (int32_t i = 0; i < 2; ++i) {
    sprites[i].SetSprite(entry.context, entry.record, position.x, position.y);
    sprites[i].SetHidden(false);
  }
  // The cast drops the fraction and relies on the pulse staying within the 0..255 passed here.
  sprites[1].colour.a = static_cast<uint8_t>(PulseAlpha60(phase, 0.0f, 255.0f));
  sprites[1].header = WithOutputPreset(sprites[1].header, 1);
}

void SetupMarkerSprite(CPrimSprt* sprite, int32_t kind, Point2D centre, Point2D halfSize, int32_t side) {
  if (kind < 0 || kind >= kMarkerSpriteKinds) return;
  const WindowSheetEntry entry = GetWindowSheetEntry(WINDOW_SHEET_COMMON, 51 + kind);
  SetSpriteTextureAndUV(entry.record, sprite, entry.context);
  SetCentredRect(sprite, centre, halfSize);
  sprite->header = WithScaleMode(sprite->header, 2);
  // Replaces the whole colour, alpha included, so a caller that fades the marker must set its
  // alpha after this call.
  sprite->colour = GetTextColourEntry(side == 0 ? 3 : side == 1 ? 10 : 1);
}

void SetupIconSprite(CPrimSprt* sprite, int32_t kind, Point2D position, bool highlight) {
  // Indexed by kind. The -1 only holds the place of kind 3, which takes its record from the other
  // sheet and never reads this table.
  static constexpr int32_t kCommonIcons[5] = {29, 30, 31, -1, 32};
  if (kind < 0 || kind > 4) {
    sprite->SetHidden(true);
    return;
  }
  const WindowSheetEntry entry = kind == 3 ? GetWindowSheetEntry(WINDOW_SHEET_MARK, 21)
                                            : GetWindowSheetEntry(WINDOW_SHEET_COMMON, kCommonIcons[kind]);
  sprite->SetSprite(entry.context, entry.record, position.x, position.y);
  sprite->SetHidden(false);
  const uint8_t level = highlight ? 255 : 128;
  sprite->colour = ToLinearColor(level, level, level, 255);
}

void SetupMarkSprite16(CPrimSprt* sprite, int32_t a, int32_t b, Point2D position, uint8_t alpha) {
  // With both values in 0..1 the record number stays in 16..19; a = 1 and b = 0 give 18.
  if (a < 0 || a > 1 || b < 0 || b > 1) {
    sprite->SetHidden(true);
    return;
  }
  const WindowSheetEntry entry = GetWindowSheetEntry(WINDOW_SHEET_MARK, 16 + 2 * a + b);
  sprite->SetSprite(entry.context, entry.record, position.x, position.y);
  sprite->SetHidden(false);
  sprite->colour.a = alpha;
}

void SetupSpinningQuad(CPrimQuad* quad, Point2D position, int32_t phase) {
  // The turning point is a fixed 24 units in from `position`, whatever the record's size. A full
  // turn takes 12 ticks.
  SetupSpinning(quad, 21, position, {position.x + 24.0f, position.y + 24.0f}, 30, phase);
}

void SetupSpinningQuad219(CPrimQuad* quad, Point2D centre, int32_t phase) {
  SetupSpinning(quad, 219, centre, centre, 3, phase);
}

void SetupHudIconRow(CPrimStretch9* frame, CPrimSprt icons[kHudIconRowIcons], int32_t person, Point2D position) {
  SetupSheetFrame220(frame, {position.x + 26.0f, position.y + 28.0f}, {159.0f, 36.0f});
  const FontSystem* font = GetFontSystem();
  // Stays 0 without a font or for a person outside the cache. The loop then hides every icon
  // before reaching the lines that dereference `font`.
  int32_t shown = 0;
  if (font != nullptr && person >= 0 && person < kNameCacheRows) {
    shown = font->nameCache.counts[person] < kHudIconRowIcons ? font->nameCache.counts[person] : kHudIconRowIcons;
  }
  const PrimColor colour = GetTextColourEntry(1);
  for (int32_t i = 0; i < kHudIconRowIcons; ++i) {
    CPrimSprt& icon = icons[i];
    if (i >= shown) {
      icon.SetHidden(true);
      continue;
    }
    SetGlyphCellSprite(&icon, *font, font->nameCache.glyphs[person][i]);
    // The cells touch: icon 2 runs from position.x + 81 to + 105, where icon 3 begins. The sixth
    // ends at + 177, inside the frame's right edge at + 185.
    icon.x0 = position.x + 33.0f + 24.0f * static_cast<float>(i);
    icon.y0 = position.y + 35.0f;
    icon.x1 = icon.x0 + 24.0f;
    icon.y1 = icon.y0 + 24.0f;
    icon.colour = colour;
    icon.SetHidden(false);
  }
}
