/*
 * Keeps the one process-wide slot through which the modes reach the installed service callbacks.
 */
#include "game/app/mode_services.h"

#include "engine/core/services_slot.h"

namespace {
ServicesSlot<ModeServices> g_services;
}  // namespace

const ModeServices& GetModeServices() { return g_services.Get(); }

void InstallModeServices(const ModeServices* services) { g_services.Install(services); }
