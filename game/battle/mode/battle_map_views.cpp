/*
 * Holds the pointers to the two published map records and edits the marker slots behind them. The
 * marker operations get their record from GetUsableBattleMapView and then search, fill or release
 * its slots; both releases end in ReleaseSlot, which keeps liveMarkers in step. SetBattleMapViews
 * has to run first, since without views they return -1 or do nothing. ResetMapMarks and
 * StepMapMarks instead work on the record they are handed and do not look at the published
 * pointers.
 */
#include "game/battle/mode/battle_map_views.h"

#include <algorithm>

#include "game/battle/mode/battle_hud_support.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

BattleMapView* g_views = nullptr;
BattleMapDisplay* g_display = nullptr;
bool (*g_appBusy)() = nullptr;

constexpr int32_t kDisplayBlinkReset = 1;

// Tests for the two placed states rather than for the free one, so an unexpected state value also
// counts as free.
bool Placed(const BattleMapMarker& marker) {
  return marker.state == kMarkerAtPoint || marker.state == kMarkerForId;
}

void ResetButtonBlink(BattleMapView& view) {
  if (view.liveMarkers > 0 || view.pingCount != 0 || g_display == nullptr) return;
  // An out-of-range setting is read as the nearest end: 5 acts as 2 and -3 as 0, and neither
  // resets the blink.
  if (std::clamp(g_display->setting, 0, 2) != kDisplayBlinkReset) return;
  const int32_t buttons = g_display->twoPlayers ? 2 : 1;
  for (int32_t b = 0; b < buttons; ++b) {
    if (view.buttonBlink[b] == 0) continue;
    view.buttonRedraw[b] = 1;
    view.buttonBlink[b] = 0;
  }
}

void ReleaseSlot(int32_t index, BattleMapView& view, int32_t slot) {
  // A slot already free holds no live marker: releasing it again must not
  // count another one down.
  if (!Placed(view.markers[slot])) return;
  // Only the state changes; the old point and army stay in the slot, so a search must test the
  // state before it compares them.
  view.markers[slot].state = kMarkerReleased;
  view.liveMarkers = std::max(view.liveMarkers - 1, 0);
  // This follows the countdown because the blink reset needs to see the count without this marker.
  if (index == 0) ResetButtonBlink(view);
}

}  // namespace

void SetBattleMapViews(BattleMapView* views, BattleMapDisplay* display, bool (*appBusy)()) {
  g_views = views;
  // Taking the views back also drops the display and the busy test, so no pointer to them outlives
  // the views.
  g_display = views != nullptr ? display : nullptr;
  g_appBusy = views != nullptr ? appBusy : nullptr;
}

BattleMapView* GetPublishedBattleMapView(int32_t view) {
  if (g_views == nullptr || view < 0 || view >= kBattleMapViews) return nullptr;
  return &g_views[view];
}

BattleMapView* GetUsableBattleMapView(int32_t view) {
  BattleMapView* record = GetPublishedBattleMapView(view);
  if (record == nullptr) return nullptr;
  if (TestGameModeFlags(kModeHudHidden, 0)) return nullptr;
  if (g_appBusy != nullptr && g_appBusy()) return nullptr;
  return record;
}

int32_t FindMarkerAt(int32_t view, float x, float z) {
  const BattleMapView* record = GetUsableBattleMapView(view);
  if (record == nullptr) return -1;
  for (int32_t i = 0; i < kMapViewMarkerSlots; ++i) {
    const BattleMapViewMarker& marker = record->markers[i];
    // The comparison is exact, so pass the same floats that placed the marker. A marker placed for
    // an id at this point is skipped.
    if (marker.state == kMarkerAtPoint && marker.x == x && marker.z == z) return i;
  }
  return -1;
}

void ReleaseMarker(int32_t view, int32_t slot) {
  BattleMapView* record = GetUsableBattleMapView(view);
  if (record == nullptr || slot < 0 || slot >= kMapViewMarkerSlots) return;
  ReleaseSlot(view, *record, slot);
}

void ReleaseMarkersOfId(int32_t view, int32_t id) {
  BattleMapView* record = GetUsableBattleMapView(view);
  if (record == nullptr) return;
  for (int32_t i = 0; i < kMapViewMarkerSlots; ++i) {
    // The loop goes on after a match because PlaceMarker does not look for duplicates, so one id
    // can hold several slots.
    if (record->markers[i].state == kMarkerForId && record->markers[i].army == id) ReleaseSlot(view, *record, i);
  }
}

int32_t PlaceMarker(int32_t view, float x, float z, int32_t id) {
  BattleMapView* record = GetUsableBattleMapView(view);
  if (record == nullptr) return -1;
  for (int32_t i = 0; i < kMapViewMarkerSlots; ++i) {
    BattleMapViewMarker& marker = record->markers[i];
    if (Placed(marker)) continue;
    marker = BattleMapMarker{id == -1 ? kMarkerAtPoint : kMarkerForId, kMapMarkerBlinkFrames, x, z,
                             id == -1 ? kMapMarkNoArmy : id};
    record->liveMarkers = std::min(record->liveMarkers + 1, kMapViewMarkerSlots);
    return i;
  }
  return -1;
}

void ResetMapMarks(BattleMapMarkState* state) {
  if (state == nullptr) return;
  for (BattleMapMarker& marker : state->markers) marker = BattleMapMarker{};
  state->liveMarkers = 0;
  for (BattleMapPing& ping : state->pings) ping = BattleMapPing{};
  state->pingCount = 0;
  state->pingStart = 0;
}

void StepMapMarks(BattleMapMarkState* state, int32_t ticks) {
  if (state == nullptr) return;
  // A negative tick count becomes 0, so no timer can grow.
  const int32_t step = std::max(ticks, 0);
  int32_t start = state->pingStart >= 0 && state->pingStart < kMapPingSlots ? state->pingStart : 0;
  int32_t count = std::clamp(state->pingCount, 0, kMapPingSlots);
  const int32_t live = count;
  for (int32_t i = 0; i < live; ++i) {
    // The ring wraps: with start 6 and count 3 this visits slots 6, 7 and 0.
    BattleMapPing& ping = state->pings[(start + i) % kMapPingSlots];
    ping.frames = std::max(ping.frames - step, 0);
  }
  // Pings are added at the end of the ring with the same life, so they
  // expire from the start.
  while (count > 0 && state->pings[start].frames == 0) {
    start = (start + 1) % kMapPingSlots;
    --count;
  }
  state->pingStart = start;
  state->pingCount = count;
  // The blink timers run only while marks are counted in use.
  state->liveMarkers = std::min(state->liveMarkers, kMapViewMarkerSlots);
  if (state->liveMarkers <= 0) return;
  for (BattleMapMarker& marker : state->markers) {
    if (!Placed(marker)) continue;
    marker.blink -= step;
    // The overshoot is dropped: a timer at 3 stepped by 5 reaches -2 and restarts at the full 60,
    // not at 58.
    if (marker.blink <= 0) marker.blink = kMapMarkerBlinkFrames;
  }
}
