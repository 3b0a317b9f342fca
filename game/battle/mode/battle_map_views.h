#pragma once
// The marks of the HUD's two battle maps (view 0 the mini-map, view 1 the
// info map): ten marker slots and a ring of eight pings each, one store for
// everything that marks a map. The event script's map commands (through
// battle_map_marks.h) and the stratagems and objectives (PlaceMarker and
// the releases below) write it; the HUD's maps and radar read it.
//
// A marker slot is five words: a state (0 placed at a point, 1 placed for
// an army, 2 free or released), a blink timer in frames, the point (x, z)
// and the army (250 none). A ping is its remaining frames and the point.
//
// The HUD owns the two records and publishes them while it exists
// (SetBattleMapViews) and takes them back when it is torn down; without
// them every marker operation does nothing. The operations also do nothing
// while the HUD is hidden (game-mode flag kModeHudHidden) or while the
// application reports itself busy (the installed busy test). They run on
// the thread that steps the battle frame, or inside the AI step while that
// thread waits.

#include <cstdint>

inline constexpr int32_t kBattleMapViews = 2;
inline constexpr int32_t kMapViewMarkerSlots = 10;
inline constexpr int32_t kMapMarkerSlots = kMapViewMarkerSlots;
inline constexpr int32_t kMapPingSlots = 8;
inline constexpr int32_t kMapMarkerBlinkFrames = 60;
inline constexpr int32_t kMapPingFrames = 255;
inline constexpr int32_t kMapMarkNoArmy = 250;

// Marker states. The script calls them kinds (position, army, free); the
// stratagems place at a point or for an id and release. A released slot is
// free again; a slot never used is free too.
inline constexpr int32_t kMapMarkPosition = 0;
inline constexpr int32_t kMapMarkArmy = 1;
inline constexpr int32_t kMapMarkFree = 2;
inline constexpr int32_t kMarkerAtPoint = kMapMarkPosition;
inline constexpr int32_t kMarkerForId = kMapMarkArmy;
inline constexpr int32_t kMarkerReleased = kMapMarkFree;
inline constexpr int32_t kMarkerEmpty = kMapMarkFree;

struct BattleMapMarker {
  int32_t state = kMapMarkFree;
  int32_t blink = 0;
  float x = 0.0f;
  float z = 0.0f;
  int32_t army = kMapMarkNoArmy;
};

struct BattleMapPing {
  int32_t frames = 0;  // remaining
  float x = 0.0f;
  float z = 0.0f;
};

struct BattleMapMarkState {
  BattleMapMarker markers[kMapMarkerSlots];
  int32_t liveMarkers = 0;
  BattleMapPing pings[kMapPingSlots];
  int32_t pingCount = 0;
  int32_t pingStart = 0;
  // The map buttons' blink bytes and redraw flags (one button, two when
  // the two-player display is on).
  uint8_t buttonBlink[2] = {0, 0};
  uint8_t buttonRedraw[2] = {0, 0};
};
using BattleMapView = BattleMapMarkState;
using BattleMapViewMarker = BattleMapMarker;

// The HUD's map display setting (clamped into 0..2) and whether it shows
// two players, which the first view's blink reset reads.
struct BattleMapDisplay {
  int32_t setting = 0;
  bool twoPlayers = false;
};

// Publishes the two views (null takes them back) with the display setting
// they share and the application's busy test (null: never busy).
void SetBattleMapViews(BattleMapView* views, BattleMapDisplay* display, bool (*appBusy)());
// View `view` (0, 1) while the markers may be touched; null otherwise.
BattleMapView* GetUsableBattleMapView(int32_t view);
// View `view` as published, whatever the game mode (the HUD's readers);
// null when none is published or for another view.
BattleMapView* GetPublishedBattleMapView(int32_t view);

// The first slot (0..9) placed at exactly (x, z); -1 when none or the view
// is not usable.
int32_t FindMarkerAt(int32_t view, float x, float z);
// Slot `slot` released, one live marker less (slots 0..9 that are placed
// only). On the first view, when no live marker is left, no ping is shown
// and the display setting is 1, every shown map button that blinks is
// redrawn without the blink.
void ReleaseMarker(int32_t view, int32_t slot);
// Every slot placed for `id` released, as ReleaseMarker.
void ReleaseMarkersOfId(int32_t view, int32_t id);
// A marker placed at (x, z) (or for `id` when id is not -1) in the first
// free slot, blinking for 60 frames; the slot, -1 when the view is full or
// not usable.
int32_t PlaceMarker(int32_t view, float x, float z, int32_t id);

// Every marker free, no ping, the buttons' bytes kept.
void ResetMapMarks(BattleMapMarkState* state);
// One frame of the marks: each live ping loses `ticks` frames (not below
// 0), an expired ping at the start moves the start on; each placed
// marker's blink timer counts down by `ticks` and restarts at 60.
void StepMapMarks(BattleMapMarkState* state, int32_t ticks);
