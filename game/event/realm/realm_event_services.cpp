/*
 * Keeps the installed service set in a file-local slot, through which the player's calls reach the
 * running screen.
 */
#include "game/event/realm/realm_event_services.h"

#include "engine/core/services_slot.h"

namespace {
ServicesSlot<RealmEventServices> g_services;
}  // namespace

const RealmEventServices& GetRealmEventServices() { return g_services.Get(); }

void InstallRealmEventServices(const RealmEventServices* services) { g_services.Install(services); }
