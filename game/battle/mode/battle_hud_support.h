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
struct BattleMessageLog;
struct BattleMessageLogEntry;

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

// One marker of the info menu's map: what it marks (world position, kind,
// side) and what placing it computed (map point, pulse boxes, side box).
inline constexpr int32_t kMapUnitMarkers = 8;
inline constexpr int32_t kMapArmyMarkers = 10;
inline constexpr int32_t kMarkerEmphasisKind = 1;
// The fixed box an army marker of side 0 or 1 gets in its side's colour.
inline constexpr float kArmyMarkerSideBox = 8.0f;
struct MapMarkerSlot {
  float position[3] = {};
  int32_t kind = 0;
  int32_t side = 2;
  float point[2] = {};
  MarkerPulse boxes[2] = {};
  int32_t boxCount = 0;
  float sideBox = 0.0f;   // 0: none
  uint8_t emphasis = 0;   // a marker of kind 1
};
struct MapUnitMarkers {
  MapMarkerSlot slots[kMapUnitMarkers];
};
struct MapArmyMarkers {
  MapMarkerSlot slots[kMapArmyMarkers];
};
// Places marker `k` (unit markers 0..7, army markers 0..9) on `map` at
// frame `n` of its placing: its map point, its pulse (ComputeMarkerPulse
// with half-size 40 for units, 32 for armies), for an army of side 0 or 1
// the fixed 8-unit side box, and the emphasis of kind 1. False (nothing
// changed) for another k or without markers.
bool PlaceMapUnitMarkers(MapUnitMarkers* markers, int32_t k, const HudMapView& map, int32_t n);
bool PlaceMapArmyMarkers(MapArmyMarkers* markers, int32_t k, const HudMapView& map, int32_t n);

inline constexpr int32_t kHudNoBase = 20;
// The base whose icon holds the cursor (x, y) on `map`: among the bases in
// the battle world that are shown (base flag 0x2) and whose kind is below
// 5, those whose icon (its map point +- half the icon size) contains the
// cursor; the nearest to the cursor wins, a tie keeps the lower index.
// 20 when none (or without a block).
int32_t FindMapBaseUnderCursor(const BattleDataBlock* block, const HudMapView& map, float x, float y);

// What the maps point at (the objective targets, the info menu's items):
// an army (type 0, id 0..249; `personOverride` 0..2269 names it instead of
// its officer), a base (type 1, id 0..19) or a grid cell (type 2, its cell
// coordinates); any other type is empty.
inline constexpr int32_t kMapItemArmy = 0;
inline constexpr int32_t kMapItemBase = 1;
inline constexpr int32_t kMapItemCell = 2;
struct MapItem {
  int32_t type = -1;
  int32_t id = -1;
  int32_t personOverride = -1;
  int32_t gridX = 0;
  int32_t gridY = 0;
};
// Kinds: 0 an army of a side whose colour index is 0, 2 an army of the
// other colour, 1 a base or a cell, 3 empty. x and y are world x and z
// (truncated), -1 while there is no point.
inline constexpr int32_t kMapItemNameChars = 12;
inline constexpr int32_t kMapItemPlaceKind = 1;
inline constexpr int32_t kMapItemEmpty = 3;
struct MapItemInfo {
  int32_t x = -1;
  int32_t y = -1;
  int32_t kind = kMapItemEmpty;
  int32_t army = 250;
  char name[kMapItemNameChars + 1] = {};
};
// Fills `out` for `item`: an army gets its index, the name (first 12
// characters) of the override person or else of its master row's person
// (the row held to 0..2359; no person above 2269), its kind by its side's
// colour and, while it is placed on the field and not out of play, its
// position; a base its position, its kind's name and kind 1; a cell its
// centre (x * 1000 + 500) and kind 1. An item naming nothing leaves `out`
// empty. False for an empty result, and without a block for anything but
// a cell.
bool GetMapItemInfo(const BattleDataBlock* block, const MapItem& item, MapItemInfo* out);

// The info menu's map view as the cursor base follows it: whether the menu
// shows the battle map, the army it follows (250 none), its cursor base
// (20 none), the view's own step (StepMapView, the menu's) and the
// callback the menu runs when no base lies under the army. An operation or
// a callback without its object is not run.
struct InfoMenuMapView {
  bool showsBattleMap = false;
  int32_t army = 250;
  int32_t cursorBase = kHudNoBase;
  void* owner = nullptr;
  void (*stepMapView)(void* owner) = nullptr;
  void (*onNoBase)(void* owner) = nullptr;
};
// Steps the menu's map view; then, when the menu shows the battle map and
// its army (below 250) is placed on the field, the base whose icon holds
// the army's map point (FindMapBaseUnderCursor) becomes the cursor base,
// and with none there (20) the menu's callback runs.
void UpdateMapCursorBase(const BattleDataBlock* block, const HudMapView& map, InfoMenuMapView* menu);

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

// The history's message texts: rows below 130 of the message tables, at
// most 400 characters.
inline constexpr int32_t kHistoryMessageRows = 130;
inline constexpr int32_t kHistoryMessageChars = 400;
// The text of logged message `entry` into `out` (`size` bytes, of which at
// most 401 are used): its row expanded with its tags by the event script's
// expansion (GameModeServices::expandLoggedMessage). False, with `out`
// empty, for no entry, an empty one (row -1), a row of 130 or above, or
// when nothing expands it.
bool BuildHistoryMessage(const BattleMessageLogEntry* entry, char* out, int32_t size);
// The history entry `age` places before the newest (HistorySlot over the
// log's next index) built into `out`; false as BuildHistoryMessage, and
// without a log.
bool GetHistoryMessage(char* out, int32_t size, const BattleMessageLog* history, int32_t age);

// The text of the battle's mission `mission` into `out` (`size` bytes),
// composed by the mission templates (GameModeServices::composeMissionText).
// False, with `out` empty, for an index outside 0..3, no battle data, an
// entry whose kind is above 31 or negative, or when nothing composes it.
bool GetMissionText(int32_t mission, char* out, int32_t size);

// A history entry as a page lists it: its time (ticks), its text, and
// the route points and markers that show it on the battle map. Route
// points end at the first with `used` clear; markers at the first of kind
// kHistoryMarkerEnd. `slot` is the ring slot it was built from, -1 for a
// filler line (empty text, no time shown).
inline constexpr int32_t kHistoryRoutePoints = 8;
inline constexpr int32_t kHistoryMarkers = 10;
inline constexpr int32_t kHistoryMarkerEnd = 2;
struct HistoryRoutePoint {
  uint8_t used;
  float x;  // world units: cell x 1000 + 500
  float z;
};
struct HistoryMarker {
  int32_t kind;  // kHistoryMarkerEnd ends the list
  int32_t object;
  float x;
  float z;
  uint8_t style;
};
struct HistoryDisplayRecord {
  int32_t slot;
  uint32_t time;
  char text[kHistoryMessageChars + 1];
  HistoryRoutePoint routePoints[kHistoryRoutePoints];
  HistoryMarker markers[kHistoryMarkers];
};
// A filler record: slot -1, time 0, empty text, no route points, no
// markers.
void ClearHistoryDisplayRecord(HistoryDisplayRecord* record);
// Fills `record` from the log's entry in ring slot `slot` (0..63): its
// time and its text (BuildHistoryMessage). The log keeps no map points
// for its entries, so the record has no route points and no markers. A
// filler record, and false, for no log, a slot out of range or an empty
// entry (row -1).
bool BuildHistoryDisplayRecord(const BattleMessageLog* history, int32_t slot, HistoryDisplayRecord* record);
// How many entries the log holds back from the newest: walking back from
// the slot before `next`, at most 64, until an empty entry (row -1). 0
// without a log.
int32_t CountHistoryEntries(const BattleMessageLog* history);

inline constexpr int32_t kBaseNameTextRow = 22734;
inline constexpr int32_t kBaseNameKinds = 6;
// The name of base kind 0..5 (main text row 22734 + kind) while the game's
// texts are loaded; the empty text otherwise.
const char* GetBaseNameText(int32_t baseKind);
// The HUD's face record shows one officer in nine slots.
inline constexpr int32_t kHudFaceOfficerSlots = 9;
// The officer (0..2102, -1 when its row has none) of the master row of the
// block's face army is written to all nine `slots`; nothing when the face
// army is 250 or above (or without a block or slots).
void CopyFocusOfficer(const BattleDataBlock* block, int32_t* slots);
// The name of army `army`'s officer; the empty name for no officer or an
// army out of range (or without a block).
const char* GetArmyOfficerNameText(const BattleDataBlock* block, int32_t army);
