#pragma once
// Overhead labels: the 2D elements that follow 3D positions over the
// battlefield. A label layer per view holds the names of officers, their
// six-pip strength gauges (with a memory that flashes lost pips) and the
// scene's unit markers; a pop-up set per player holds the six short
// pop-ups of glyphs and digits that rise over the player's character.
// Sections: the label layer, gauges, pop-ups, projection.

#include <cstdint>

#include "game/ui/prim_quad.h"
#include "game/ui/prim_sprt.h"

struct SpriteSheetRecord;

inline constexpr int32_t kLabelUnits = 150;
inline constexpr int32_t kNameGlyphs = 900;
inline constexpr int32_t kLabelGauges = 75;
inline constexpr int32_t kGaugePips = 6;
inline constexpr int32_t kGaugeKeys = 40;
inline constexpr float kNameGlyphSize = 28.0f;
// A lost pip flashes while its timer is below this.
inline constexpr int32_t kGaugeFlashTicks = 15;

enum GAUGE_STYLE_ID : int32_t {
  GAUGE_PIPS = 0,
  GAUGE_SIMPLE = 2,
};

struct LabelGauge {
  CPrimSprt sprite;
  CPrimQuad frames[kGaugePips];
  CPrimQuad pips[kGaugePips];
};

struct GaugeMemory {
  int32_t key = -1;
  int32_t value = 0;
  uint8_t lost[kGaugePips] = {};
  int32_t timers[kGaugePips] = {};
};

struct LabelLayer {
  int32_t player = 0;
  CPrimSprt unitMarks[kLabelUnits][3];
  CPrimSprt nameGlyphs[kNameGlyphs];
  int32_t nameGlyphCount = 0;
  LabelGauge gauges[kLabelGauges];
  int32_t gaugeCount = 0;
  GaugeMemory gaugeMemory[kGaugeKeys];
  CPrimSprt extra;
};

// A screen position of the scene: x, y and depth.
struct LabelPoint {
  float x = 0.0f, y = 0.0f, depth = 0.0f;
};

// The frame's counts back to 0 (the scene does this before it labels).
void BeginLabelFrame(LabelLayer* layer);
// Every gauge memory entry free.
void ClearGaugeMemory(LabelLayer* layer);
// The person's name glyphs (0..2269) centred over `at`, 28 x 28 each,
// ending one unit above it; glyphs past the 900 are dropped.
void AddNameLabel(LabelLayer* layer, int32_t person, int32_t colourIndex, LabelPoint at, uint8_t alpha);
// One gauge of `style` over `at`; nothing for a maximum of 0 or less, a
// gauge not shown or 75 gauges in use. `key` ties it to its memory.
void AddGauge(LabelLayer* layer, int32_t style, LabelPoint at, int32_t maximum, int32_t current, bool shown,
              uint8_t alpha, int32_t key);
// The pips lit by current / maximum: pip i needs 1.0 - 0.2 i, pip 5 any
// value above 0. Bit i set for a lit pip.
uint32_t LitGaugePips(int32_t maximum, int32_t current);
// Lost pips' flash timers advance by `ticks`.
void AdvanceGaugeFlashes(LabelLayer* layer, int32_t ticks);
// Queues the names and gauges in use.
void DrawLabelLayer(LabelLayer* layer);

// ------------------------------------------------------------------ pop-ups ---

inline constexpr int32_t kPopups = 6;
inline constexpr int32_t kPopupGlyphs = 9;
inline constexpr int32_t kPopupLife = 88;
inline constexpr uint8_t kPopupBlank = 30;
inline constexpr uint8_t kPopupDigitZero = 19;

struct PopupRecord {
  int16_t unit = 150;
  int32_t kind = 0;
  int32_t value = 0;
  int32_t age = 0;
  uint8_t byte = 255;
  uint8_t active = 0;
};

struct PopupSet {
  int32_t player = 0;
  CPrimSprt glyphs[kPopups][kPopupGlyphs];
  int32_t popupCount = 0;
  PopupRecord records[kPopups];
  int32_t start = 0;
  int32_t second = -1;
};

// Ring start 0, second index -1, every record back to its start values.
void ResetPopups(PopupSet* set);
// The nine glyph codes of a pop-up of `kind` showing `value`.
void BuildPopupGlyphs(int32_t kind, int32_t value, uint8_t codes[kPopupGlyphs]);
// Line 1's top edge U and line 2's V for a pop-up of `age`, and the two
// lines' alphas.
float PopupLineOneTop(int32_t age);
float PopupLineTwoTop(int32_t age);
void PopupAlphas(int32_t age, uint8_t* lineOne, uint8_t* lineTwo);
// Places the active pop-ups younger than 88 frames about `anchor` (already
// raised) in the plane of the camera's first two axes `right` and `up`,
// projected by `viewProjection` (row vectors) onto the 1280 x 720 screen;
// `sheet` holds the glyph records (`sheetCount` of them). Answers the
// pop-ups placed; their sprites are queued as one entry each.
int32_t UpdatePopups(PopupSet* set, const float anchor[3], const float right[3], const float up[3],
                     const float viewProjection[4][4], const SpriteSheetRecord* sheet, int32_t sheetCount);

// UpdatePopups for player `set->player` with the anchor its character's
// model gives (HudTalkOps::popupAnchor), the camera of its view and the
// HUD glyph sheet (HudTalkOps::popupGlyphSheet); nothing without them.
int32_t UpdatePlayerPopups(PopupSet* set);

// --------------------------------------------------------------- projection ---

// True when `point` lies outside the view volume of the row-vector matrix
// `m`; *depth gets z / w (a w of 0 read as 0.0000119).
bool IsOutsideViewVolume(const float point[3], const float m[4][4], float* depth);
