/*
 * Holds the service set through which the archive code reaches the layers above it.
 */
#include "game/data/archive/archive_services.h"

#include "engine/core/services_slot.h"

namespace {
ServicesSlot<ArchiveServices> g_services;
}  // namespace

const ArchiveServices& GetArchiveServices() { return g_services.Get(); }

void InstallArchiveServices(const ArchiveServices* services) { g_services.Install(services); }
