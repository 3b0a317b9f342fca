/*
 * Keeps one process-wide slot of light callbacks, read and replaced through two forwarding
 * functions.
 */
#include "game/render/light/light_services.h"

#include "engine/core/services_slot.h"

namespace {

ServicesSlot<LightServices> g_services;

}  // namespace

const LightServices& GetLightServices() { return g_services.Get(); }

void InstallLightServices(const LightServices* services) { g_services.Install(services); }
