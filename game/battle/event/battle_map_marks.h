#pragma once
// The marks a battle map keeps for the event script: ten marker slots (a
// position or an army, with a blink timer) and a ring of eight pings. The
// HUD keeps one for each of its two maps and draws them; the script's
// map commands change both at once (through BattleEventServices).

#include <cstdint>

inline constexpr int32_t kMapMarkPosition = 0;
inline constexpr int32_t kMapMarkArmy = 1;
inline constexpr int32_t kMapMarkFree = 2;
inline constexpr int32_t kMapMarkerSlots = 10;
inline constexpr int32_t kMapPingSlots = 8;
inline constexpr int32_t kMapMarkerBlinkFrames = 60;
inline constexpr int32_t kMapPingFrames = 255;

struct BattleMapMarker {
  int32_t kind;  // kMapMark...
  int32_t blink;
  float x;
  float z;
  int32_t army;  // 250 none
};

struct BattleMapPing {
  int32_t frames;  // remaining
  float x;
  float z;
};

struct BattleMapMarkState {
  BattleMapMarker markers[kMapMarkerSlots];
  int32_t liveMarkers;
  BattleMapPing pings[kMapPingSlots];
  int32_t pingCount;
  int32_t pingStart;
};

// Every marker free, no ping.
void ResetMapMarks(BattleMapMarkState* state);
// A ping of 255 frames at (x, z) after the live ones; with eight live the
// oldest is replaced.
void PingMapMarks(BattleMapMarkState* state, float x, float z);
// The first free marker slot takes the army or the position (blink timer
// 60). False, nothing added, when all ten are used.
bool AddArmyMapMarker(BattleMapMarkState* state, int32_t army);
bool AddPositionMapMarker(BattleMapMarkState* state, float x, float z);
// Frees the markers of `kind`, of army `army`, or at exactly (x, z);
// returns how many were freed.
int32_t RemoveMapMarkersOfKind(BattleMapMarkState* state, int32_t kind);
int32_t ReleaseMapMarkersOfArmy(BattleMapMarkState* state, int32_t army);
int32_t RemovePositionMapMarkers(BattleMapMarkState* state, float x, float z);
