/*
 * Keeps the one process-wide set of HUD services and lends it out by reference.
 */
#include "game/battle/hud/hud_services.h"

#include "engine/core/services_slot.h"

namespace {
ServicesSlot<HudServices> g_services;
}  // namespace

const HudServices& GetHudServices() { return g_services.Get(); }

void InstallHudServices(const HudServices* services) { g_services.Install(services); }
