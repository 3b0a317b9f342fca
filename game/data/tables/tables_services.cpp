/*
 * Keeps the text getters' services in one slot that both lookup and install go through.
 */
#include "game/data/tables/tables_services.h"

#include "engine/core/services_slot.h"

namespace {
ServicesSlot<TablesServices> g_services;
}  // namespace

const TablesServices& GetTablesServices() { return g_services.Get(); }

void InstallTablesServices(const TablesServices* services) { g_services.Install(services); }
