#pragma once
// The status panel of a view: along the view's left edge, the main gauge,
// two stock rows with the fraction gauge between them, the weapon plate
// and the level counter. The HUD's per-frame update writes the values;
// the draw lays the primitives out from them each frame.
//
// Sections: anchors, the record, the value rules, the entries.

#include <cstdint>

#include "game/battle/hud/hud_draw_push.h"
#include "game/ui/emit_2d.h"
#include "game/ui/prim_quad.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_vs_trans_2d.h"

// --------------------------------------------------------------- anchors ---

// The panel's pieces for one view, or view 0 / 1 of two (320 lower).
struct StatusPanelAnchors {
  Point2D status;
  Point2D weapon;
  Point2D level;
};
StatusPanelAnchors GetStatusPanelAnchors(bool split, int32_t view);

// ------------------------------------------------------------- the record ---

inline constexpr int32_t kStockRowAPlaces = 3;
inline constexpr int32_t kStockRowBPlaces = 8;
inline constexpr int32_t kFractionSegments = 4;
inline constexpr int32_t kPanelAnimationTicks = 12;
inline constexpr int32_t kWeaponPulseTicks = 25;
inline constexpr int32_t kWeaponSwitchSteps = 20;

// A stock row's sprites: per place its base, fill and glow, then the
// single partial quad.
template <int N>
struct StockRowPrims {
  CPrimSprt base[N];
  CPrimSprt fill[N];
  CPrimSprt glow[N];
  CPrimQuad partial;
};

struct StatusPanel {
  int32_t view = 0;
  // The primitives, drawn as one range from prims[0]: the frame and the
  // face (under the face transform), the main gauge, stock row A, the
  // fraction gauge, stock row B, the weapon plate and the level counter.
  CPrimSprt prims[2];
  CPrimVSTrans2D faceTransform;
  CPrimSprt face;
  // Disabled: ends the face's transform.
  CPrimVSTrans2D faceTransformEnd;
  CPrimSprt gaugeBack;
  CPrimSprt gaugeFill;
  StockRowPrims<kStockRowAPlaces> rowA;
  CPrimQuad fractionQuads[kFractionSegments];
  CPrimSprt fractionSprite;
  CPrimSprt fractionGlow;
  StockRowPrims<kStockRowBPlaces> rowB;
  // Current then spare: frames, icons; the exchange mark and the rank.
  CPrimSprt weaponFrames[2];
  CPrimSprt weaponIcons[2];
  CPrimQuad exchangeMark;
  CPrimSprt rankSprite;
  // The counter sprite, the four pips and the two pips of the short form.
  CPrimSprt levelCounter;
  CPrimSprt levelPips[4];
  CPrimSprt levelPairPips[2];

  uint8_t splitView = 0;
  uint8_t drawing = 0;
  int32_t subState = 0;
  int32_t maximum = 0;
  int32_t current = 0;
  int32_t previous = 0;
  uint8_t colourBytes[2] = {};
  int32_t recentLoss = 0;
  // Stock row A with the fraction's parts, then the update's two words.
  int32_t stockADenominator = 0;
  int32_t stockASlots = 0;
  int32_t stockAFilled = 0;
  int32_t stockANumerator = 0;
  int32_t stockAWords[2] = {};
  // Shared by stock row A and the fraction gauge; 0..11.
  int32_t animation = 0;
  int32_t fractionDenominator = 0;
  int32_t fractionNumerator = 0;
  int32_t stockBSlots = 0;
  int32_t stockBFilled = 0;
  int32_t stockBDenominator = 0;
  int32_t stockBNumerator = 0;
  int32_t stockBWords[2] = {};
  int32_t animationB = 0;
  uint8_t updateFlags[2] = {};
  uint8_t shown = 0;
  uint8_t drawn = 0;
  // The weapon ids last shown, current then spare; -1 none.
  int32_t lastWeapons[2] = {-1, -1};
  uint8_t pulse = 0;
  uint8_t levelShown = 0;
  int32_t pulseCounter = 0;
  int32_t rank = 0;
  int32_t updateWord = 0;
  int32_t level = -1;
  uint8_t levelSecond = 1;
  // Written by the HUD update for the panel's readers; the draw reads
  // none of them: the side set-up entry's two counts (in the battle
  // parameter's units) and the view's slot value.
  int32_t counts[2] = {};
  int32_t slotValue = 0;
};

// ---------------------------------------------------------- the value rules ---

// Numerator / denominator in single precision; 0 for a denominator of 0
// or less or a negative numerator.
float PanelFraction(int32_t numerator, int32_t denominator);
// A gauge's fill 0..1: current / maximum, 0 without a maximum.
float GaugeFill(int32_t current, int32_t maximum);
// The main gauge's colour state: 0 with the first byte set, 1 with the
// second, else 2.
int32_t StatusColourState(const StatusPanel& panel);
// The glow alpha of animation counter `counter`: a 12-tick pulse 0..252.
int32_t StockGlowAlpha(int32_t counter);

// One place of a stock row as drawn.
struct StockPlace {
  bool base = false;
  bool fill = false;
  bool glow = false;
};
// The row's places and its partial quad: the place it covers (-1 hidden)
// and the covered width factor.
struct StockRowLayout {
  StockPlace places[kStockRowBPlaces];
  int32_t partialPlace = -1;
  float partialWidth = 0.0f;
};
StockRowLayout LayoutStockRow(int32_t places, int32_t slots, int32_t filled, float fraction);
// The fill of each of the fraction gauge's four segments for fraction f.
void FractionSegmentFills(float f, float out[kFractionSegments]);

// The weapon plate's refresh of the ids and the switch pulse. Returns true
// when the plate is drawn anew.
bool StepWeaponPlateIds(StatusPanel* panel, int32_t currentId, int32_t spareId, int32_t ticks);
// The level counter's sprite entry for level v (47..50 for 0..3, else 46).
int32_t LevelCounterEntry(int32_t v);

// ---------------------------------------------------------------- entries ---

// Each view's panel back to its battle-start values, unless a demo battle.
void ResetStatusPanels(StatusPanel* const* panels, int32_t count);
// One panel's battle-start values.
void ResetStatusPanel(StatusPanel* panel);
// Run after the HUD update wrote the values: a drop of the current value
// adds to the recent-loss word (a rise takes from it, not below 0), which
// then falls by 2 a tick; the current value becomes the previous one and
// both animation counters advance by `ticks` modulo 12.
void FinishStatusPanel(StatusPanel* panel, int32_t ticks);
// The panel laid out and queued while its shown flag is set.
void DrawStatusPanel(StatusPanel* panel);
// One stock row's sprites (row A: 3 places, row B: 8) at `anchor`.
template <int N>
void DrawStockRow(StockRowPrims<N>* row, int32_t slots, int32_t filled, float fraction, int32_t animation,
                  Point2D anchor);
