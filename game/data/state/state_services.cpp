#include "game/data/state/state_services.h"

#include "engine/core/services_slot.h"

namespace {
// Installed on the main thread; read by whichever thread runs a rule.
ServicesSlot<StateServices> g_services;
}  // namespace

const StateServices& GetStateServices() { return g_services.Get(); }

void InstallStateServices(const StateServices* services) { g_services.Install(services); }
