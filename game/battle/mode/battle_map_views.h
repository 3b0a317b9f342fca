#pragma once
// The marker slots of the HUD's two battle map views (the mini-map and the
// info map): what the stratagems and the objectives place and release on
// them. The views draw and fade the markers; these keep only the slots.
//
// The HUD publishes its two views while it is built (SetBattleMapViews)
// and takes them back when it is torn down; without them every marker
// operation does nothing. The operations also do nothing while the HUD is
// hidden (game-mode flag kModeHudHidden) or while the application reports
// itself busy (the installed busy test). They run on the thread that steps
// the battle frame, or inside the AI step while that thread waits.

#include <cstdint>

inline constexpr int32_t kBattleMapViews = 2;
inline constexpr int32_t kMapViewMarkerSlots = 10;
// Marker states: placed at a point, placed for an id, released (the view
// fades it out); a slot never used is empty.
inline constexpr int32_t kMarkerEmpty = -1;
inline constexpr int32_t kMarkerAtPoint = 0;
inline constexpr int32_t kMarkerForId = 1;
inline constexpr int32_t kMarkerReleased = 2;

struct BattleMapViewMarker {
  int32_t state = kMarkerEmpty;
  float x = 0.0f;
  float z = 0.0f;
  int32_t id = -1;
};

struct BattleMapView {
  BattleMapViewMarker markers[kMapViewMarkerSlots];
  int32_t liveMarkers = 0;
  // The view's second marker count (the pings it shows).
  int32_t secondMarkers = 0;
  // The map buttons' blink bytes and redraw flags (one button, two when
  // the two-player display is on).
  uint8_t buttonBlink[2] = {0, 0};
  uint8_t buttonRedraw[2] = {0, 0};
};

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

// The first slot (0..9) placed at exactly (x, z); -1 when none or the view
// is not usable.
int32_t FindMarkerAt(int32_t view, float x, float z);
// Slot `slot` released, one live marker less (slots 0..9 only). On the
// first view, when no live marker is left, its second count is 0 and the
// display setting is 1, every shown map button that blinks is redrawn
// without the blink.
void ReleaseMarker(int32_t view, int32_t slot);
// Every slot placed for `id` released, as ReleaseMarker.
void ReleaseMarkersOfId(int32_t view, int32_t id);
// A marker placed at (x, z) (or for `id` when id is not -1) in the first
// free slot (empty or released); the slot, -1 when the view is full or not
// usable.
int32_t PlaceMarker(int32_t view, float x, float z, int32_t id);
