#pragma once
// The event script's operations on a battle map's marks (the record and
// its store: game/battle/mode/battle_map_views.h): ten marker slots (a
// position or an army, with a blink timer) and a ring of eight pings. The
// script's map commands change both of the HUD's maps at once (through
// BattleEventServices).

#include <cstdint>

#include "game/battle/mode/battle_map_views.h"

// A ping of 255 frames at (x, z) after the live ones; with eight live the
// oldest is replaced.
void PingMap(BattleMapMarkState* state, float x, float z);
// The first free marker slot takes the army or the position (blink timer
// 60). False, nothing added, when all ten are used.
bool AddArmyMarker(BattleMapMarkState* state, int32_t army);
bool AddPositionMarker(BattleMapMarkState* state, float x, float z);
// Frees the markers of `kind` or at exactly (x, z); returns how many were
// freed. An army's markers go with ReleaseMarkersOfId (battle_map_views.h),
// which the stratagems share.
int32_t RemoveMarkersOfKind(BattleMapMarkState* state, int32_t kind);
int32_t RemovePositionMarkers(BattleMapMarkState* state, float x, float z);
