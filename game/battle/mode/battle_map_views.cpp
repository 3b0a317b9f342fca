#include "game/battle/mode/battle_map_views.h"

#include <algorithm>

#include "game/battle/mode/battle_hud_support.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

BattleMapView* g_views = nullptr;
BattleMapDisplay* g_display = nullptr;
bool (*g_appBusy)() = nullptr;

constexpr int32_t kDisplayBlinkReset = 1;

void ResetButtonBlink(BattleMapView& view) {
  if (view.liveMarkers > 0 || view.secondMarkers != 0 || g_display == nullptr) return;
  if (std::clamp(g_display->setting, 0, 2) != kDisplayBlinkReset) return;
  const int32_t buttons = g_display->twoPlayers ? 2 : 1;
  for (int32_t b = 0; b < buttons; ++b) {
    if (view.buttonBlink[b] == 0) continue;
    view.buttonRedraw[b] = 1;
    view.buttonBlink[b] = 0;
  }
}

void ReleaseSlot(int32_t index, BattleMapView& view, int32_t slot) {
  view.markers[slot].state = kMarkerReleased;
  view.liveMarkers = std::max(view.liveMarkers - 1, 0);
  if (index == 0) ResetButtonBlink(view);
}

}  // namespace

void SetBattleMapViews(BattleMapView* views, BattleMapDisplay* display, bool (*appBusy)()) {
  g_views = views;
  g_display = views != nullptr ? display : nullptr;
  g_appBusy = views != nullptr ? appBusy : nullptr;
}

BattleMapView* GetUsableBattleMapView(int32_t view) {
  if (g_views == nullptr || view < 0 || view >= kBattleMapViews) return nullptr;
  if (TestGameModeFlags(kModeHudHidden, 0)) return nullptr;
  if (g_appBusy != nullptr && g_appBusy()) return nullptr;
  return &g_views[view];
}

int32_t FindMarkerAt(int32_t view, float x, float z) {
  const BattleMapView* record = GetUsableBattleMapView(view);
  if (record == nullptr) return -1;
  for (int32_t i = 0; i < kMapViewMarkerSlots; ++i) {
    const BattleMapViewMarker& marker = record->markers[i];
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
    if (record->markers[i].state == kMarkerForId && record->markers[i].id == id) ReleaseSlot(view, *record, i);
  }
}

int32_t PlaceMarker(int32_t view, float x, float z, int32_t id) {
  BattleMapView* record = GetUsableBattleMapView(view);
  if (record == nullptr) return -1;
  for (int32_t i = 0; i < kMapViewMarkerSlots; ++i) {
    BattleMapViewMarker& marker = record->markers[i];
    if (marker.state != kMarkerEmpty && marker.state != kMarkerReleased) continue;
    marker.state = id == -1 ? kMarkerAtPoint : kMarkerForId;
    marker.x = x;
    marker.z = z;
    marker.id = id;
    record->liveMarkers = std::min(record->liveMarkers + 1, kMapViewMarkerSlots);
    return i;
  }
  return -1;
}
