/*
 * Keeps the one slot for the service set; readers and the installer both go through it.
 */
#include "engine/core/engine_core_services.h"

#include "engine/core/services_slot.h"

namespace {
ServicesSlot<EngineCoreServices> g_services;
}  // namespace

const EngineCoreServices& GetEngineCoreServices() { return g_services.Get(); }

void InstallEngineCoreServices(const EngineCoreServices* services) { g_services.Install(services); }
