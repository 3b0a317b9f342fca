/*
 * Keeps one file-local slot that the install call writes and the getter reads, handing out a
 * reference.
 */
#include "game/battle/event/battle_event_services.h"

#include "engine/core/services_slot.h"

namespace {
ServicesSlot<BattleEventServices> g_eventServices;
}  // namespace

const BattleEventServices& GetBattleEventServices() { return g_eventServices.Get(); }

void InstallBattleEventServices(const BattleEventServices* services) { g_eventServices.Install(services); }
