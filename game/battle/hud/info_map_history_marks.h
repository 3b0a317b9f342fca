#pragma once
// The selected battle history entry's marks on the battle map window. The
// info menu's history page shows the entry's markers in the map's ten
// army marker slots and its route points in the eight unit marker slots,
// each pulsing by the page's blink counter, and hides the slots the entry
// does not use. The map's history layout (2) is no marker layout: its
// group, ping and base layers stay cleared there. The slots keep each
// mark's map point and pulse boxes; nothing in the map window queues
// primitives for them.

#include <cstdint>

#include "game/battle/mode/battle_hud_support.h"

class CInfoMap;

struct InfoMapHistoryMarks {
  MapArmyMarkers markers;
  MapUnitMarkers routePoints;
  uint8_t markerShown[kMapArmyMarkers] = {};
  uint8_t routePointShown[kMapUnitMarkers] = {};
};

// Shows `marker` in marker slot `k` (0..9) of `map`: at the position of
// the army its object names (0..249, while that army's record is in use), else
// at its own x and z; its kind (kind 1 is emphasised) and its style byte as
// the side colour (0 or 1 get the side box); pulsing at frame `blink` of
// the page's cycle. Nothing without a map or for another k.
void ShowHistoryMarker(const HistoryMarker& marker, CInfoMap* map, int32_t k, int32_t blink);
// Shows route point `point` in route-point slot `l` (0..7) of `map`,
// pulsing at frame `blink`. Nothing without a map or for another l.
void ShowHistoryRoutePoint(int32_t l, const HistoryRoutePoint& point, CInfoMap* map, int32_t blink);
// Hides the marker slots from `markerCount` on and the route-point slots
// from `routePointCount` on (a negative count hides them all).
void HideHistoryMarks(CInfoMap* map, int32_t markerCount, int32_t routePointCount);
// Every position mark of `map` hidden: the marker slots and the route
// points. Nothing without a map.
void ClearBattleMapMarkers(CInfoMap* map);
