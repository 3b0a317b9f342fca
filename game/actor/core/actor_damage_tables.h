#pragma once
// The actor manager's two tables the damage resolution writes: the timed
// hit markers (20 slots, a slot is free once its remaining time is not
// above 0; the views count the times down) and the clash logs, one per
// battle side, each keeping the first 300 clashes of the battle.

#include <cstdint>

#include "engine/core/math/vector4.h"

inline constexpr int32_t kHitMarkerSlots = 20;
inline constexpr int32_t kClashLogSides = 2;
inline constexpr int32_t kClashLogCapacity = 300;
inline constexpr int32_t kClashEntryWords = 10;

struct HitMarkerSlot {
  hxgl::S_VECTOR4 point{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 offset{0.0f, 0.0f, 0.0f, 0.0f};  // the point less the target's position
  int32_t style = 0;
  int32_t zero = 0;
  int32_t displayKind = 0;
  float remaining = 0.0f;
  float start = 0.0f;
  uint32_t target = 0;  // the target's handle
};

struct ClashLog {
  uint32_t entries[kClashLogCapacity][kClashEntryWords];
  int32_t count;
};

struct ActorDamageTables {
  HitMarkerSlot hitMarkers[kHitMarkerSlots];
  ClashLog clashLogs[kClashLogSides];
};

void ResetActorDamageTables(ActorDamageTables* tables);
// Takes the first slot whose remaining time is not above 0; false, with
// nothing written, when all 20 are busy.
bool RegisterHitMarker(ActorDamageTables* tables, const HitMarkerSlot& marker);
// Appends one entry to side 0 or 1's log; false for another side or a full
// log.
bool AppendClashEntry(ActorDamageTables* tables, int32_t side, const uint32_t (&entry)[kClashEntryWords]);
