#pragma once
// What the battle HUD and the in-battle info menu compute from the battle
// data before they draw: marker blinks and pulses, the map's base under
// the cursor, the smoothed gauges, the map pings, the timer display, the
// message history's ring and the base and officer names. The drawing is
// the HUD's; these keep only the numbers it draws from.
//
// Sections: markers, the map, gauges and timers, pings, texts.

#include <cstdint>

struct BattleDataBlock;

// Game-mode flag (first word) of a second scene that shows the battle: the
// HUD neither draws nor changes its records while it is set.
inline constexpr uint32_t kModeHudHidden = 0x2u;

// ------------------------------------------------------------------ markers

// A blinking marker: 0 idle, 1 lighting up, 2 lit, 3 going out.
struct MarkerBlink {
  int32_t state = 0;
  int32_t frames = 0;
};
inline constexpr int32_t kMarkerBlinkEdgeFrames = 8;
inline constexpr int32_t kMarkerBlinkLitFrames = 128;
// The battle scene's notice entry state that keeps a lit marker lit.
inline constexpr int32_t kNoticeEntryShowing = 3;
// One frame: state 0 does nothing; otherwise the count rises by 1; state 1
// becomes 2 after 8 frames, 2 becomes 3 once lit 128 frames or more while
// the current notice entry (`noticeState`) is not showing, 3 becomes 0
// after 8 frames; the count restarts on each change. A state outside 0..3
// goes out (0). Nothing without a marker.
void StepMarkerBlink(MarkerBlink* marker, int32_t noticeState);

// One box of a marker's pulse on the map.
struct MarkerPulse {
  float halfSize;
  float alpha;  // 0..255
};
inline constexpr float kUnitMarkerPulseSize = 40.0f;
inline constexpr float kArmyMarkerPulseSize = 32.0f;
// The pulse a marker shows at frame `n` of its placing: two boxes, of n
// and of n - 15, while n - 1 lies in 0..238. With l = (m mod 60 + 1) / 60
// for each m, a box's half-size is l x `size` and its alpha 255, fading as
// (1 - l) x 255 / 0.2 once l passes 0.8. Returns the boxes written to
// `out` (0 or 2).
int32_t ComputeMarkerPulse(int32_t n, float size, MarkerPulse out[2]);

// ------------------------------------------------------------------ the map

// How a map view shows the battlefield: map = world x (or z) x scale +
// offset; the base icons' size in map units.
struct HudMapView {
  float scale[2] = {1.0f, 1.0f};
  float offset[2] = {0.0f, 0.0f};
  float iconSize = 0.0f;
};
void WorldToMapPoint(const HudMapView& map, const float position[3], float out[2]);

inline constexpr int32_t kHudNoBase = 20;
// The base whose icon holds the cursor (x, y) on `map`: among the bases in
// the battle world that are shown (base flag 0x2) and whose kind is below
// 5, those whose icon (its map point +- half the icon size) contains the
// cursor; the nearest to the cursor wins, a tie keeps the lower index.
// 20 when none (or without a block).
int32_t FindMapBaseUnderCursor(const BattleDataBlock* block, const HudMapView& map, float x, float y);

// ------------------------------------------------------- gauges and timers

// A gauge that slides to its value over 16 steps.
struct SmoothGauge {
  int32_t shown = 0;   // 0..1000
  int32_t from = 0;
  int32_t target = 0;
  int32_t step = 0;    // steps of the approach done, 16 when settled
  uint8_t started = 0;
  int32_t value = 0;   // the caller's value the gauge shows
};
inline constexpr int32_t kGaugeSteps = 16;
inline constexpr int32_t kGaugeScale = 1000;
// Unless the HUD is hidden: the fraction is held to 0..1 (not a number
// reads as 0) and scaled to 0..1000; the first call shows it at once,
// later calls restart the approach from the value shown now. Returns the
// shown value; -1 without a gauge.
int32_t SetSmoothGauge(SmoothGauge* gauge, float fraction, int32_t value);
// One step of the approach: shown = from + (target - from) x step / 16.
// Returns the shown value; -1 without a gauge.
int32_t StepSmoothGauge(SmoothGauge* gauge);

// The HUD's counting timer display.
struct TimerDisplay {
  uint8_t shown = 0;
  int32_t step = 0;
  int32_t value = 0;
};
// Unless the HUD is hidden: shown 1, step 16, the value. Returns `value`.
int32_t StartTimerDisplay(TimerDisplay* timer, int32_t value);

// The HUD may draw: not while it is hidden nor while the application is
// busy (`appBusy`); the textured forms also need the texture context and
// the second view's test.
bool CanDrawHud(bool appBusy);
bool CanDrawHudTextured(bool appBusy, bool hasTextureContext, bool secondViewReady);

// -------------------------------------------------------------------- pings

inline constexpr int32_t kHudPingSlots = 10;
inline constexpr int32_t kHudPingFrames = 60;
struct MapPing {
  int32_t state = 2;  // 0 new, 1 showing, 2 or more free
  float x = 0.0f;
  float z = 0.0f;
  int32_t timer = 0;
};
struct MapPingRing {
  MapPing pings[kHudPingSlots];
  int32_t count = 0;
};
// Unless the HUD is hidden or cannot draw (`canDraw`): the first free slot
// (state above 1) takes the ping (state 0, the point, timer 60) and the
// count rises (to at most 10). True when a slot took it.
bool AddMapPing(MapPingRing* map, float x, float z, bool canDraw);

// -------------------------------------------------------------------- texts

inline constexpr int32_t kHistoryEntries = 64;
// The slot of the history entry `age` places before the newest of a ring
// whose next write goes to `ringIndex`: (ringIndex - age - 1) mod 64, so
// age 0 is the newest and age 64 the same slot again.
int32_t HistorySlot(int32_t ringIndex, int32_t age);

inline constexpr int32_t kBaseNameTextRow = 22734;
inline constexpr int32_t kBaseNameKinds = 6;
// The name of base kind 0..5 (main text row 22734 + kind) while the game's
// texts are loaded; the empty text otherwise.
const char* GetBaseNameText(int32_t baseKind);
// The name of army `army`'s officer; the empty name for no officer or an
// army out of range (or without a block).
const char* GetArmyOfficerNameText(const BattleDataBlock* block, int32_t army);
