/*
 * Routes UI service lookups through one shared slot, whose pointer InstallUiServices replaces.
 */
#include "game/ui/ui_services.h"

#include "engine/core/services_slot.h"

namespace {
ServicesSlot<UiServices> g_services;
}  // namespace

const UiServices& GetUiServices() { return g_services.Get(); }

void InstallUiServices(const UiServices* services) { g_services.Install(services); }
