/*
 * Writes a history entry's markers and route points into the map's slot arrays and has the
 * placement helpers work them out against the map's current view. Each show call fills one slot
 * and sets its shown byte. Showing never clears other slots, so a page with fewer marks than the
 * last one needs the hide call to drop the rest.
 */
#include "game/battle/hud/info_map_history_marks.h"

#include "game/battle/hud/battle_map_window.h"
#include "game/battle/mode/battle_data_block.h"

namespace {

// The map window's world-to-map transform of its current layout
// (WorldToMap's), in the form the marker placement takes.
HudMapView HistoryMapView(const CInfoMap& map) {
  // The image of the world origin is by itself the offset of a scale-and-offset transform, so the
  // view's pan need not be worked out again here.
  const MapPoint origin = WorldToMap(map.view, 0.0f, 0.0f);
  const float scale = map.view.zoom * map.view.worldToMap;
  HudMapView view;
  view.scale[0] = scale;
  view.scale[1] = scale;
  view.offset[0] = origin.x;
  view.offset[1] = origin.y;
  return view;
}

// Position, kind and side stay as they were; the next show call for the slot overwrites them.
void HideSlot(MapMarkerSlot& slot, uint8_t& shown) {
  shown = 0;
  slot.boxCount = 0;
  slot.sideBox = 0.0f;
  slot.emphasis = 0;
}

}  // namespace

void ShowHistoryMarker(const HistoryMarker& marker, CInfoMap* map, int32_t k, int32_t blink) {
  if (map == nullptr || k < 0 || k >= kMapArmyMarkers) return;
  MapMarkerSlot& slot = map->history.markers.slots[k];
  slot.position[0] = marker.x;
  slot.position[1] = 0.0f;
  slot.position[2] = marker.z;
  if (marker.object >= 0 && marker.object < kBattleArmies) {
    // An army marker follows the army, which may have moved since the
    // entry was written.
    const BattleArmyRecord* army = GetArmyRecord(marker.object);
    if (army != nullptr && army->index != kBattleNoArmy) {
      slot.position[0] = army->position[0];
      slot.position[1] = army->position[1];
      slot.position[2] = army->position[2];
    }
  }
  slot.kind = marker.kind;
  slot.side = marker.style;
  PlaceMapArmyMarkers(&map->history.markers, k, HistoryMapView(*map), blink);
  map->history.markerShown[k] = 1;
}

void ShowHistoryRoutePoint(int32_t l, const HistoryRoutePoint& point, CInfoMap* map, int32_t blink) {
  if (map == nullptr || l < 0 || l >= kMapUnitMarkers) return;
  MapMarkerSlot& slot = map->history.routePoints.slots[l];
  slot.position[0] = point.x;
  slot.position[1] = 0.0f;
  slot.position[2] = point.z;
  slot.kind = 0;
  slot.side = kBattleNoSide;
  PlaceMapUnitMarkers(&map->history.routePoints, l, HistoryMapView(*map), blink);
  map->history.routePointShown[l] = 1;
}

void HideHistoryMarks(CInfoMap* map, int32_t markerCount, int32_t routePointCount) {
  if (map == nullptr) return;
  InfoMapHistoryMarks& marks = map->history;
  // With a count of 3, slots 0 to 2 stay and those from 3 on are hidden; a count at or past the
  // array's size hides nothing.
  for (int32_t k = markerCount < 0 ? 0 : markerCount; k < kMapArmyMarkers; ++k) {
    HideSlot(marks.markers.slots[k], marks.markerShown[k]);
  }
  for (int32_t l = routePointCount < 0 ? 0 : routePointCount; l < kMapUnitMarkers; ++l) {
    HideSlot(marks.routePoints.slots[l], marks.routePointShown[l]);
  }
}

void ClearBattleMapMarkers(CInfoMap* map) { HideHistoryMarks(map, -1, -1); }
