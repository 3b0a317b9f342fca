/*
 * Resets both players' link records and shuts down their effects; handle 0 means no effect, so a
 * repeated clear stops nothing twice.
 */
#include "game/actor/core/player_link_records.h"

#include "game/actor/core/actor_services.h"

void ClearPlayerLinkEffects(PlayerLinkRecords* records, int32_t side) {
  if (records == nullptr || (side != 0 && side != 1)) return;
  const ActorServices& services = GetActorServices();
  for (uint32_t& handle : records->linkEffect[side]) {
    if (handle != 0) services.stopEffect(handle);
    handle = 0;
  }
  for (uint32_t& handle : records->actionEffect[side]) {
    if (handle != 0) services.endEffect(handle);
    handle = 0;
  }
}

// Effect handles must be valid or 0 beforehand, because they are stopped here. Touch flags and
// timers keep their values.
void ResetPlayerLinkRecords(PlayerLinkRecords* records) {
  for (int32_t p = 0; p < 2; ++p) {
    records->targetHandle[p] = 0xFFFFFFFFu;
    records->partnerHandle[p] = 0xFFFFFFFFu;
    records->state[p] = 0;
    ClearPlayerLinkEffects(records, p);
  }
}
