#include "game/actor/core/player_link_records.h"

#include "game/actor/core/actor_services.h"

void ResetPlayerLinkRecords(PlayerLinkRecords* records) {
  const ActorServices& services = GetActorServices();
  for (int32_t p = 0; p < 2; ++p) {
    records->targetHandle[p] = 0xFFFFFFFFu;
    records->partnerHandle[p] = 0xFFFFFFFFu;
    records->state[p] = 0;
    for (uint32_t& handle : records->linkEffect[p]) {
      if (handle != 0) services.stopEffect(handle);
      handle = 0;
    }
    for (uint32_t& handle : records->actionEffect[p]) {
      if (handle != 0) services.endEffect(handle);
      handle = 0;
    }
  }
}
