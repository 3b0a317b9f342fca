/*
 * Keeps the map's marks in fixed sets of slots. A marker slot's state doubles as its kind, so
 * adding takes the first free slot and removing sets the state back to free, and the two shared
 * helpers keep liveMarkers in step with both. Pings use a ring addressed by a start and a count
 * instead.
 */
#include "game/battle/event/battle_map_marks.h"

namespace {

template <typename Match>
int32_t FreeMarkers(BattleMapMarkState* state, Match match) {
  int32_t freed = 0;
  for (BattleMapMarker& marker : state->markers) {
    if (marker.state == kMapMarkFree || !match(marker)) continue;
    marker.state = kMapMarkFree;
    ++freed;
  }
  // Clamped at 0, so a stored count lower than the slots just freed can't turn negative.
  state->liveMarkers = state->liveMarkers > freed ? state->liveMarkers - freed : 0;
  return freed;
}

bool TakeMarker(BattleMapMarkState* state, int32_t kind, float x, float z, int32_t army) {
  for (BattleMapMarker& marker : state->markers) {
    if (marker.state != kMapMarkFree) continue;
    marker = BattleMapMarker{kind, kMapMarkerBlinkFrames, x, z, army};
    ++state->liveMarkers;
    return true;
  }
  return false;
}

}  // namespace

void PingMap(BattleMapMarkState* state, float x, float z) {
  // A start or count out of range reads as 0, which keeps the index inside the ring. Start 6 with
  // count 3 writes slot 1.
  const int32_t start = state->pingStart >= 0 && state->pingStart < kMapPingSlots ? state->pingStart : 0;
  const int32_t count = state->pingCount >= 0 && state->pingCount <= kMapPingSlots ? state->pingCount : 0;
  state->pings[(start + count) % kMapPingSlots] = BattleMapPing{kMapPingFrames, x, z};
  if (count < kMapPingSlots) {
    state->pingCount = count + 1;
    state->pingStart = start;
  } else {
    state->pingCount = count;
    state->pingStart = (start + 1) % kMapPingSlots;
  }
}

bool AddArmyMarker(BattleMapMarkState* state, int32_t army) {
  return TakeMarker(state, kMapMarkArmy, 0.0f, 0.0f, army);
}

bool AddPositionMarker(BattleMapMarkState* state, float x, float z) {
  return TakeMarker(state, kMapMarkPosition, x, z, kMapMarkNoArmy);
}

int32_t RemoveMarkersOfKind(BattleMapMarkState* state, int32_t kind) {
  return FreeMarkers(state, [kind](const BattleMapMarker& marker) { return marker.state == kind; });
}

int32_t RemovePositionMarkers(BattleMapMarkState* state, float x, float z) {
  return FreeMarkers(state, [x, z](const BattleMapMarker& marker) {
    return marker.state == kMapMarkPosition && marker.x == x && marker.z == z;
  });
}
