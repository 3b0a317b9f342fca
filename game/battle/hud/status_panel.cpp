/*
 * Turns the values held in a StatusPanel into the position, colour and visibility of its
 * primitives, then queues them as one block. The order in a frame is: the values are written,
 * FinishStatusPanel derives the recent loss and moves the animation counters on, and
 * DrawStatusPanel lays everything out from the view's anchors. The rule functions only compute,
 * except StepWeaponPlateIds, which keeps the switch pulse in the panel and is run from the draw.
 * The drawing helpers set or hide their own primitives on each draw, because the block is pushed
 * whole and a primitive left alone would keep its last look.
 */
#include "game/battle/hud/status_panel.h"

// Sections: anchors, the value rules, the stock rows, the fraction gauge,
// the weapon plate, the level counter, entries.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/core/frame_timer.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/hud_sheet_sprite.h"
#include "game/battle/hud/hud_sheets.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/sprite_sheet.h"

namespace {

// Draw modes the panel sets in its primitives' shader-mode field.
constexpr uint32_t kDrawModeGlow = 1;
constexpr uint32_t kDrawModeCover = 11;

// Weapon ids and types the plate knows; others show nothing.
constexpr int32_t kWeaponIdEnd = 4944;
// Inclusive, unlike the id limit above, which is the first id refused.
constexpr int32_t kWeaponTypeMax = 124;
constexpr int32_t kWeaponTypeSharedIconFirst = 92;
constexpr int32_t kWeaponSharedIcon = 33;
constexpr int32_t kWeaponIconBase = 75;
// Ranks count from 1, so the first rank sprite is entry 31; entry 30 itself is the fraction
// gauge's sprite.
constexpr int32_t kRankEntryBase = 30;
// The weapon icons sit in sheet A's second layout: in the first, entry 33
// is a rank sprite.
constexpr int32_t kWeaponIconHalf = 1;
// No sheet entry is known for the plate's frame and exchange mark (sheet
// A's entries 71..73 are the mini-map's objective markers): they stay
// hidden rather than show another piece's picture.
constexpr int32_t kWeaponFrameEntry = -1;
constexpr int32_t kExchangeMarkEntry = -1;
constexpr int32_t kRankMax = 5;

// Minus 30 degrees, in radians.
constexpr float kFaceAngle = -0.5235988f;
constexpr float kFaceEyeHeight = 580.0f;

Point2D Add(Point2D a, float x, float y) { return Point2D{a.x + x, a.y + y}; }
// Weighted mean over the switch steps: l = 0 gives `from`, l = 20 gives `to`. The weights are
// floats, so the division keeps its fraction. l is not clamped here; RefreshWeaponPlate holds it
// to 20.
Point2D Lerp20(Point2D to, Point2D from, int32_t l) {
  const float a = static_cast<float>(l);
  const float b = static_cast<float>(kWeaponSwitchSteps - l);
  return Point2D{(a * to.x + b * from.x) / kWeaponSwitchSteps, (a * to.y + b * from.y) / kWeaponSwitchSteps};
}
// The same blend for a size: from 28 to 44 at l = 5 gives (5 x 44 + 15 x 28) / 20 = 32.
float Lerp20(float to, float from, int32_t l) {
  return (static_cast<float>(l) * to + static_cast<float>(kWeaponSwitchSteps - l) * from) / kWeaponSwitchSteps;
}

void SetDrawMode(CPrim* prim, uint32_t mode) { prim->header = WithShaderMode(prim->header, mode); }

// Replaces the whole colour with white at the given alpha. The clamp comes before the narrowing,
// as 256 would otherwise wrap to 0.
void SetAlpha(CPrimSprt* sprite, int32_t alpha) {
  sprite->colour = PrimColor{255, 255, 255, static_cast<uint8_t>(std::clamp(alpha, 0, 255))};
}

// A cover quad over (x0, y0)-(x1, y1), opaque corners.
void SetCoverQuad(CPrimQuad* quad, float x0, float y0, float x1, float y1) {
  quad->SetRect(x0, y0, x1, y1);
  quad->SetColour(PrimColor{255, 255, 255, 255});
  SetDrawMode(quad, kDrawModeCover);
  // DrawStockRow hides the quad before it lays out a row, so it must be shown again here.
  quad->SetHidden(false);
}

struct RowShape {
  int32_t baseEntry, fillEntry;
  float width, height;
};
// The row is told apart by its place count alone. Row A's places are unevenly spaced (65, then 66)
// and need a table; row B steps by 25, so its last place, k = 7, lies at x 47 + 175 = 222 from the
// anchor. k must be within 0..N-1.
Point2D RowPlace(int N, Point2D anchor, int32_t k) {
  if (N == kStockRowAPlaces) {
    constexpr float kX[kStockRowAPlaces] = {47.0f, 112.0f, 178.0f};
    return Add(anchor, kX[k], 43.0f);
  }
  return Add(anchor, 47.0f + 25.0f * static_cast<float>(k), 16.0f);
}
RowShape RowShapeOf(int N) {
  return N == kStockRowAPlaces ? RowShape{40, 41, 68.0f, 12.0f} : RowShape{28, 29, 24.0f, 12.0f};
}

}  // namespace

// -------------------------------------------------------------------- anchors ---

StatusPanelAnchors GetStatusPanelAnchors(bool split, int32_t view) {
  // In a split, view 1 keeps the unsplit position and any other view has 320 taken from y: the
  // status anchor goes from 608 to 288.
  const float dy = split ? (view == 1 ? 0.0f : -320.0f) : 0.0f;
  return StatusPanelAnchors{{87.0f, 608.0f + dy}, {120.0f, 584.0f + dy}, {100.0f, 490.0f + dy}};
}

// ------------------------------------------------------------ the value rules ---

float PanelFraction(int32_t numerator, int32_t denominator) {
  // A panel that was never given a denominator shows an empty fraction
  // rather than dividing by zero.
  if (denominator <= 0 || numerator <= 0) return 0.0f;
  // Not capped at 1: 30 of 20 gives 1.5. Callers therefore test for "1 or more" when they look for
  // a full fraction.
  return static_cast<float>(numerator) / static_cast<float>(denominator);
}

// Clamped at both ends, unlike PanelFraction, so a current value above the maximum still draws a
// full gauge and a negative one an empty gauge.
float GaugeFill(int32_t current, int32_t maximum) {
  if (maximum <= 0) return 0.0f;
  return std::clamp(static_cast<float>(current) / static_cast<float>(maximum), 0.0f, 1.0f);
}

// The first byte wins when both are set. The result indexes the three state colours in
// DrawStatusPanel, so it must stay within 0..2.
int32_t StatusColourState(const StatusPanel& panel) {
  if (panel.colourBytes[0] != 0) return 0;
  return panel.colourBytes[1] != 0 ? 1 : 2;
}

// Folds the counter into a rise and fall (0..6, then back to 1) and puts it through a cosine, so
// the pulse eases at both ends. Counter 0 gives 0, 3 gives 126, 6 gives 252, and 9 folds to 3 and
// gives 126 again.
int32_t StockGlowAlpha(int32_t counter) {
  int32_t p = counter % kPanelAnimationTicks;
  // The remainder of a negative counter is negative in C++; -1 becomes 11 here and folds to 1.
  if (p < 0) p += kPanelAnimationTicks;
  if (p >= 6) p = kPanelAnimationTicks - p;
  const double c = std::cos(static_cast<double>(p) / 6.0 * std::numbers::pi);
  return static_cast<int32_t>((1.0 - c) * 0.5 * 0.99 * 255.0);
}

// A place within the slots has a base; the complete ones also get fill and glow, and the one in
// progress gets the fill without the glow. With 3 slots, 1 filled and fraction 0.4, place 0 has
// all three, place 1 has base and fill and carries the partial quad at width 0.4, and place 2 has
// only its base.
StockRowLayout LayoutStockRow(int32_t places, int32_t slots, int32_t filled, float fraction) {
  StockRowLayout out;
  // The result holds room for row B's eight places; a larger count would write past it.
  places = std::clamp(places, 0, kStockRowBPlaces);
  for (int32_t k = 0; k < places; ++k) {
    StockPlace& p = out.places[k];
    p.base = k < slots;
    p.fill = k <= filled && k < slots;
    p.glow = k < filled && k < slots;
    // When the fraction is 1 or more, or `filled` matches no place of the row, partialPlace stays
    // -1 and no quad is shown.
    if (k == filled && fraction < 1.0f) {
      out.partialPlace = k;
      out.partialWidth = std::max(0.0f, fraction);
    }
  }
  return out;
}

// Each segment stands for a quarter. For f = 0.6 the first two are full, the third gets 4 x (0.6 -
// 0.5) = 0.4 and the fourth 0.
void FractionSegmentFills(float f, float out[kFractionSegments]) {
  f = std::max(0.0f, f);
  bool partialDone = false;
  for (int32_t k = 0; k < kFractionSegments; ++k) {
    const float threshold = 0.25f * static_cast<float>(k + 1);
    const float below = 0.25f * static_cast<float>(k);
    // Strictly less, so a fraction exactly on a boundary goes through the partial branch: f = 0.5
    // gives the second segment 4 x (0.5 - 0.25) = 1, which is full all the same.
    if (threshold < f) {
      out[k] = 1.0f;
    } else if (!partialDone) {
      out[k] = 4.0f * (f - below);
      partialDone = true;
    } else {
      out[k] = 0.0f;
    }
  }
}

int32_t LevelCounterEntry(int32_t v) { return v >= 0 && v <= 3 ? 47 + v : 46; }

// Three cases: a current id that is neither remembered one replaces both without a pulse, the
// remembered spare coming up starts the pulse, and an unchanged id lets a running pulse advance.
// With 5 and 9 remembered, 9 starts a pulse while 12 just replaces them.
bool StepWeaponPlateIds(StatusPanel* panel, int32_t currentId, int32_t spareId, int32_t ticks) {
  if (panel == nullptr) return false;
  if (panel->lastWeapons[0] == -1 || (currentId != panel->lastWeapons[0] && currentId != panel->lastWeapons[1])) {
    panel->lastWeapons[0] = currentId;
    panel->lastWeapons[1] = spareId;
    panel->pulse = 0;
    panel->pulseCounter = 0;
    return true;
  }
  if (currentId != panel->lastWeapons[0]) {
    // A switch: the other remembered weapon came up; a switch back within
    // the pulse restarts it.
    panel->lastWeapons[0] = currentId;
    panel->lastWeapons[1] = spareId;
    panel->pulse = 1;
    panel->pulseCounter = 0;
    return true;
  }
  if (panel->pulse != 0) {
    // Negative ticks cannot wind the pulse back. The pulse lasts 25 ticks but the movement only 20
    // steps, so the weapons rest in their final places for the last part of it.
    panel->pulseCounter = std::min(panel->pulseCounter + std::max(0, ticks), kWeaponPulseTicks);
    if (panel->pulseCounter >= kWeaponPulseTicks) panel->pulse = 0;
  }
  return false;
}

// -------------------------------------------------------------- the stock rows ---

template <int N>
void DrawStockRow(StockRowPrims<N>* row, int32_t slots, int32_t filled, float fraction, int32_t animation,
                  Point2D anchor) {
  if (row == nullptr) return;
  const LinkTexSet* sheet = GetHudSheetA();
  const RowShape shape = RowShapeOf(N);
  const StockRowLayout layout = LayoutStockRow(N, slots, filled, fraction);
  const int32_t glowAlpha = StockGlowAlpha(animation);
  // Hidden first, because the loop shows it only when a place matches; otherwise the quad of an
  // earlier draw would remain.
  row->partial.SetHidden(true);
  for (int32_t k = 0; k < N; ++k) {
    const Point2D at = RowPlace(N, anchor, k);
    const Point2D size{shape.width, shape.height};
    const StockPlace& p = layout.places[k];
    // A place that is not wanted and a sprite that could not be set both end up hidden; the sheet
    // is not asked for an unwanted place.
    if (!p.base || !SetHudSheetSpriteSized(&row->base[k], sheet, 0, shape.baseEntry, at, size)) {
      row->base[k].SetHidden(true);
    }
    if (!p.fill || !SetHudSheetSpriteSized(&row->fill[k], sheet, 0, shape.fillEntry, at, size)) {
      row->fill[k].SetHidden(true);
    }
    // The glow is the fill picture again at the same spot, in the glow mode and with the pulsing
    // alpha.
    if (p.glow && SetHudSheetSpriteSized(&row->glow[k], sheet, 0, shape.fillEntry, at, size)) {
      SetDrawMode(&row->glow[k], kDrawModeGlow);
      SetAlpha(&row->glow[k], glowAlpha);
    } else {
      row->glow[k].SetHidden(true);
    }
    if (k == layout.partialPlace) {
      SetCoverQuad(&row->partial, at.x, at.y, at.x + shape.width * layout.partialWidth, at.y + shape.height);
    }
  }
}
// The header only declares the template, so other source files can link just the two row sizes
// instantiated here. RowPlace and RowShapeOf know no others.
template void DrawStockRow<kStockRowAPlaces>(StockRowPrims<kStockRowAPlaces>*, int32_t, int32_t, float, int32_t,
                                             Point2D);
template void DrawStockRow<kStockRowBPlaces>(StockRowPrims<kStockRowBPlaces>*, int32_t, int32_t, float, int32_t,
                                             Point2D);

namespace {

// ---------------------------------------------------------- the fraction gauge ---

// Corners relative to the status anchor: start 1, start 2, far 1, far 2.
constexpr Point2D kSegmentCorners[kFractionSegments][4] = {
    {{47, 45}, {47, 53}, {32, 53}, {32, 62}},
    {{32, 53}, {32, 62}, {15, 44}, {9, 48}},
    {{15, 44}, {9, 48}, {15, 25}, {9, 20}},
    {{15, 25}, {9, 20}, {32, 15}, {32, 7}},
};

// Draws the gauge by covering what is not filled. In the corner table each segment's far pair is
// the next segment's start pair, so neighbouring covers meet along a shared edge.
void DrawFractionGauge(StatusPanel* panel, Point2D anchor) {
  const float f = PanelFraction(panel->fractionNumerator, panel->fractionDenominator);
  float fills[kFractionSegments];
  FractionSegmentFills(f, fills);
  for (int32_t k = 0; k < kFractionSegments; ++k) {
    CPrimQuad& q = panel->fractionQuads[k];
    // A full segment has nothing left to cover.
    if (fills[k] >= 1.0f) {
      q.SetHidden(true);
      continue;
    }
    // The near corners move towards the far ones as the segment fills, so
    // the quad covers the segment's unfilled part.
    const Point2D* c = kSegmentCorners[k];
    // At f = 0.6 the third segment has t = 0.4, so its first near corner moves from y 44 to 44 -
    // 19 x 0.4 = 36.4, before the anchor is added.
    const float t = fills[k];
    const Point2D near1 = Add(anchor, c[0].x + (c[2].x - c[0].x) * t, c[0].y + (c[2].y - c[0].y) * t);
    const Point2D near2 = Add(anchor, c[1].x + (c[3].x - c[1].x) * t, c[1].y + (c[3].y - c[1].y) * t);
    q.positions[0] = near1;
    q.positions[1] = Add(anchor, c[2].x, c[2].y);
    q.positions[2] = near2;
    q.positions[3] = Add(anchor, c[3].x, c[3].y);
    q.SetColour(PrimColor{255, 255, 255, 255});
    SetDrawMode(&q, kDrawModeCover);
    q.SetHidden(false);
  }
  const LinkTexSet* sheet = GetHudSheetA();
  SetHudSheetSprite(&panel->fractionSprite, sheet, 0, 30, Add(anchor, 4.0f, 6.0f));
  // The glow lies exactly over the gauge sprite, only at a full fraction, and uses row A's
  // counter, so both pulse in step.
  if (f >= 1.0f && SetHudSheetSprite(&panel->fractionGlow, sheet, 0, 30, Add(anchor, 4.0f, 6.0f))) {
    SetDrawMode(&panel->fractionGlow, kDrawModeGlow);
    SetAlpha(&panel->fractionGlow, StockGlowAlpha(panel->animation));
  } else {
    panel->fractionGlow.SetHidden(true);
  }
}

// ------------------------------------------------------------- the weapon plate ---

int32_t WeaponIconEntry(int32_t type) {
  // Type 10 gives entry 85 and type 91 gives 166; types from 92 up share entry 33.
  return type >= kWeaponTypeSharedIconFirst ? kWeaponSharedIcon : type + kWeaponIconBase;
}

void PlaceWeapon(StatusPanel* panel, int32_t slot, int32_t type, Point2D frameAt, float frameSize, Point2D iconAt,
                 float iconSize) {
  const LinkTexSet* sheet = GetHudSheetA();
  // RefreshWeaponPlate turns a weapon it cannot show into type -1 but checks only the upper bound
  // of a type, so other negative types are caught here, before they reach the icon arithmetic.
  if (type < 0 || type > kWeaponTypeMax) {
    panel->weaponFrames[slot].SetHidden(true);
    panel->weaponIcons[slot].SetHidden(true);
    return;
  }
  SetHudSheetSpriteSized(&panel->weaponFrames[slot], sheet, 0, kWeaponFrameEntry, frameAt,
                         Point2D{frameSize, frameSize});
  SetHudSheetSpriteSized(&panel->weaponIcons[slot], sheet, kWeaponIconHalf, WeaponIconEntry(type), iconAt,
                         Point2D{iconSize, iconSize});
}

void RefreshWeaponPlate(StatusPanel* panel, Point2D anchor, Point2D statusAnchor) {
  HudWeaponPlate plate;
  const auto read = GetHudServices().playerWeaponPlate;
  // A refused read may have written part of the record, so it is replaced by a default one.
  if (read == nullptr || !read(panel->view, &plate)) plate = HudWeaponPlate{};
  const int32_t current = plate.current >= 0 && plate.current < kWeaponIdEnd ? plate.current : -1;
  const int32_t spare = plate.spare >= 0 && plate.spare < kWeaponIdEnd ? plate.spare : -1;
  // The type counts only with a valid id; otherwise -1 hides that weapon's frame and icon.
  const int32_t currentType = current >= 0 && plate.currentType <= kWeaponTypeMax ? plate.currentType : -1;
  const int32_t spareType = spare >= 0 && plate.spareType <= kWeaponTypeMax ? plate.spareType : -1;
  // Must run before l is read: a switch found now sets the pulse counter to 0, so the weapons
  // start from their old places in this same draw.
  StepWeaponPlateIds(panel, current, spare, GetCurrentTicksPerFrame());
  // Without a pulse l is 20, the resting layout.
  const int32_t l = panel->pulse != 0 ? std::min(panel->pulseCounter, kWeaponSwitchSteps) : kWeaponSwitchSteps;
  const Point2D mainFrame = anchor;
  const Point2D spareFrame = Add(anchor, 58.0f, 13.0f);
  const Point2D mainIcon = Add(anchor, 3.0f, 3.0f);
  const Point2D spareIcon = Add(anchor, 59.0f, 14.0f);
  // Slot 0 already holds the weapon that came up, so it starts from the spare's place and size.
  // Its frame goes from (58, 13) at size 28 to the anchor at size 44; at l = 10 it is at (29, 6.5)
  // with size 36. Slot 1 runs the opposite way.
  PlaceWeapon(panel, 0, currentType, Lerp20(mainFrame, spareFrame, l), Lerp20(44.0f, 28.0f, l),
              Lerp20(mainIcon, spareIcon, l), Lerp20(33.6f, 24.0f, l));
  PlaceWeapon(panel, 1, spareType, Lerp20(spareFrame, mainFrame, l), Lerp20(28.0f, 44.0f, l),
              Lerp20(spareIcon, mainIcon, l), Lerp20(24.0f, 33.6f, l));
  const LinkTexSet* sheet = GetHudSheetA();
  SpriteSheetRecord mark;
  if (panel->pulse != 0 && GetHudSheetEntry(sheet, 0, kExchangeMarkEntry, &mark)) {
    // The mark turns half a turn over the switch, fading in and out.
    const Point2D at = Add(anchor, 33.0f, 13.0f);
    constexpr float kMarkSize = 28.0f;
    SetQuadFromSheetSized(&panel->exchangeMark, mark, sheet->textureA, at, Point2D{kMarkSize, kMarkSize});
    const float turn = static_cast<float>(l) * 9.0f * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(turn);
    const float sn = std::sin(turn);
    const Point2D centre = Add(at, kMarkSize / 2.0f, kMarkSize / 2.0f);
    for (Point2D& corner : panel->exchangeMark.positions) {
      const float dx = corner.x - centre.x;
      const float dy = corner.y - centre.y;
      corner = Point2D{centre.x + dx * c - dy * sn, centre.y + dx * sn + dy * c};
    }
    // Rises over ten steps and falls over the next ten: l = 5 gives 127, 10 gives 255, 15 gives
    // 127 and 20 gives 0.
    const int32_t alpha = l <= 10 ? l * 255 / 10 : (kWeaponSwitchSteps - l) * 255 / 10;
    panel->exchangeMark.SetColour(PrimColor{255, 255, 255, static_cast<uint8_t>(std::clamp(alpha, 0, 255))});
    panel->exchangeMark.SetHidden(false);
  } else {
    panel->exchangeMark.SetHidden(true);
  }
  if (panel->rank <= 0) {
    panel->rankSprite.SetHidden(true);
  } else {
    // Ranks above 5 use the sprite of rank 5, entry 35. The rank hangs on the status anchor, so it
    // does not move with the plate.
    SetHudSheetSprite(&panel->rankSprite, sheet, 0, kRankEntryBase + std::min(panel->rank, kRankMax),
                      Add(statusAnchor, 18.0f, 18.0f));
  }
}

// ------------------------------------------------------------ the level counter ---

void DrawLevelCounter(StatusPanel* panel, Point2D anchor) {
  if (panel->levelShown == 0) {
    HideSprites(&panel->levelCounter, 1);
    HideSprites(panel->levelPips, 4);
    HideSprites(panel->levelPairPips, 2);
    return;
  }
  const LinkTexSet* sheet = GetHudSheetA();
  const int32_t v = panel->level;
  SetHudSheetSprite(&panel->levelCounter, sheet, 0, LevelCounterEntry(v), Add(anchor, 44.0f, 27.0f));
  // The long form has a pip for each level 0..3, the short form only for 3 and 1. Each form hides
  // the other's pips, as both lie in the pushed block.
  if (panel->levelSecond != 0) {
    constexpr Point2D kPips[4] = {{46, 0}, {92, 29}, {46, 63}, {0, 29}};
    constexpr int32_t kLit[4] = {17, 18, 16, 15};
    constexpr int32_t kUnlit[4] = {13, 14, 12, 11};
    for (int32_t k = 0; k < 4; ++k) {
      // Only the pip whose index equals the level is lit: level 2 gives entries 13, 14, 16 and 11.
      // The reset level of -1 lights none.
      SetHudSheetSprite(&panel->levelPips[k], sheet, 1, k == v ? kLit[k] : kUnlit[k],
                        Add(anchor, kPips[k].x, kPips[k].y));
    }
    HideSprites(panel->levelPairPips, 2);
  } else {
    HideSprites(panel->levelPips, 4);
    // Level 3 lights the left pip and level 1 the right, the same sides as in the long form;
    // levels 0 and 2 light neither.
    SetHudSheetSprite(&panel->levelPairPips[0], sheet, 1, v == 3 ? 20 : 19, Add(anchor, 0.0f, 16.0f));
    SetHudSheetSprite(&panel->levelPairPips[1], sheet, 1, v == 1 ? 22 : 21, Add(anchor, 92.0f, 16.0f));
  }
}

}  // namespace

// ---------------------------------------------------------------------- entries ---

void ResetStatusPanel(StatusPanel* panel) {
  if (panel == nullptr) return;
  // With -1 remembered, the next refresh takes over the weapon ids without playing a switch.
  panel->lastWeapons[0] = panel->lastWeapons[1] = -1;
  panel->pulse = 0;
  panel->pulseCounter = 0;
  panel->levelShown = 0;
  // Since `previous` is 0 too, the first real value counts as a rise and leaves no recent loss.
  panel->maximum = panel->current = panel->previous = 0;
  panel->colourBytes[0] = panel->colourBytes[1] = 0;
  panel->recentLoss = 0;
  panel->stockADenominator = panel->stockASlots = panel->stockAFilled = panel->stockANumerator = 0;
  panel->stockAWords[0] = panel->stockAWords[1] = 0;
  panel->animation = panel->animationB = 0;
  panel->fractionDenominator = panel->fractionNumerator = 0;
  panel->stockBSlots = panel->stockBFilled = panel->stockBDenominator = panel->stockBNumerator = 0;
  panel->stockBWords[0] = panel->stockBWords[1] = 0;
  panel->shown = 1;
  panel->drawn = 0;
  panel->level = -1;
  panel->levelSecond = 1;
}

void ResetStatusPanels(StatusPanel* const* panels, int32_t count) {
  if (panels == nullptr || IsHudDemoBattle()) return;
  // Null entries are passed over by ResetStatusPanel itself.
  for (int32_t i = 0; i < count; ++i) ResetStatusPanel(panels[i]);
}

void FinishStatusPanel(StatusPanel* panel, int32_t ticks) {
  if (panel == nullptr) return;
  ticks = std::max(0, ticks);
  // A fall from 1000 to 900 adds 100, and the decay below already applies in the same call,
  // leaving 98 after one tick.
  if (panel->current != panel->previous) {
    // A heal never leaves a negative loss segment behind.
    const int64_t loss = static_cast<int64_t>(panel->recentLoss) + panel->previous - panel->current;
    // The sum is made in 64 bits and clamped before narrowing, so extreme values cannot overflow.
    panel->recentLoss = static_cast<int32_t>(std::clamp<int64_t>(loss, 0, INT32_MAX));
  }
  if (panel->recentLoss > 0) panel->recentLoss = std::max(0, panel->recentLoss - 2 * ticks);
  // Only after the loss is taken, as it is the difference between the two. A second call in the
  // same frame would find no new loss but would still decay it and advance the counters.
  panel->previous = panel->current;
  panel->animation = (panel->animation + ticks) % kPanelAnimationTicks;
  panel->animationB = (panel->animationB + ticks) % kPanelAnimationTicks;
}

void DrawStatusPanel(StatusPanel* panel) {
  if (panel == nullptr || panel->shown == 0) return;
  const StatusPanelAnchors a = GetStatusPanelAnchors(panel->splitView != 0, panel->view);
  ShowSprites(panel->prims, 2);
  panel->face.SetHidden(false);
  panel->faceTransform.enable = 1;
  panel->faceTransform.is3D = 1;
  panel->faceTransform.angleA = kFaceAngle;
  panel->faceTransform.eyeHeight = kFaceEyeHeight;
  panel->drawing = 1;
  panel->subState = 0;
  RefreshWeaponPlate(panel, a.weapon, a.status);
  // The main gauge: its fill from the values, tinted by the colour state.
  constexpr float kGaugeWidth = 196.0f;
  constexpr float kGaugeHeight = 10.0f;
  const float fill = GaugeFill(panel->current, panel->maximum);
  constexpr PrimColor kStateColours[3] = {{255, 64, 32, 255}, {255, 200, 32, 255}, {255, 255, 255, 255}};
  // The fill is already limited to 0..1, and the colour is picked by the state's index.
  SetHudPlainGauge(&panel->gaugeBack, &panel->gaugeFill, Add(a.status, 47.0f, 30.0f),
                   Point2D{kGaugeWidth, kGaugeHeight}, fill, kStateColours[StatusColourState(*panel)]);
  DrawStockRow(&panel->rowA, panel->stockASlots, panel->stockAFilled,
               PanelFraction(panel->stockANumerator, panel->stockADenominator), panel->animation, a.status);
  DrawFractionGauge(panel, a.status);
  DrawStockRow(&panel->rowB, panel->stockBSlots, panel->stockBFilled,
               PanelFraction(panel->stockBNumerator, panel->stockBDenominator), panel->animationB, a.status);
  DrawLevelCounter(panel, a.level);
  // The end pointer is one past the last pip. The push relies on the order of the members in
  // StatusPanel, so a new primitive has to be declared between these two to be drawn, and must be
  // set or hidden before this point.
  PushHudPrims(&panel->prims[0], &panel->levelPairPips[0] + 2);
}
