/*
 * Holds the DemoServices set in use, which GetDemoServices returns and InstallDemoServices
 * replaces.
 */
#include "game/event/demo/demo_services.h"

#include "engine/core/services_slot.h"

namespace {

ServicesSlot<DemoServices> g_services;

}  // namespace

const DemoServices& GetDemoServices() { return g_services.Get(); }

void InstallDemoServices(const DemoServices* services) { g_services.Install(services); }
