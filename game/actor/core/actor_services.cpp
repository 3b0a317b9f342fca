/*
 * Routes the actor code's outward calls through one shared slot.
 */
#include "game/actor/core/actor_services.h"

#include "engine/core/services_slot.h"

namespace {
ServicesSlot<ActorServices> g_services;
}  // namespace

const ActorServices& GetActorServices() { return g_services.Get(); }

void InstallActorServices(const ActorServices* services) { g_services.Install(services); }

ActorUnitStatusRecord UnitStatusRecordOf(int32_t unit) {
  ActorUnitStatusRecord record;
  // The result is ignored: a false answer leaves the record's defaults in place.
  if (unit >= 0 && unit < 150) GetActorServices().unitStatusRecord(unit, &record);
  return record;
}
