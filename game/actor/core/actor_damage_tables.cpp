/*
 * Two fixed-size tables filled in place: one function empties both, and the adders place an entry
 * or return false, which tells the caller that it was dropped.
 */
#include "game/actor/core/actor_damage_tables.h"

#include <cstring>

void ResetActorDamageTables(ActorDamageTables* tables) {
  if (tables == nullptr) return;
  for (HitMarkerSlot& slot : tables->hitMarkers) slot = HitMarkerSlot{};
  // ClashLog has no initialisers of its own, so its count is set here.
  for (ClashLog& log : tables->clashLogs) {
    std::memset(log.entries, 0, sizeof log.entries);
    log.count = 0;
  }
}

bool RegisterHitMarker(ActorDamageTables* tables, const HitMarkerSlot& marker) {
  if (tables == nullptr) return false;
  for (HitMarkerSlot& slot : tables->hitMarkers) {
    // A NaN time counts as run out, so a bad write never holds a slot.
    if (slot.remaining > 0.0f) continue;
    // The whole slot is overwritten, so nothing of the expired marker stays behind.
    slot = marker;
    return true;
  }
  return false;
}

bool AppendClashEntry(ActorDamageTables* tables, int32_t side, const uint32_t (&entry)[kClashEntryWords]) {
  if (tables == nullptr || side < 0 || side >= kClashLogSides) return false;
  ClashLog& log = tables->clashLogs[side];
  if (log.count < 0 || log.count >= kClashLogCapacity) return false;
  std::memcpy(log.entries[log.count], entry, sizeof entry);
  ++log.count;
  return true;
}
