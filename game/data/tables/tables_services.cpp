#include "game/data/tables/tables_services.h"

#include <atomic>

namespace {
std::atomic<const TablesServices*> g_services{nullptr};
}  // namespace

const TablesServices& GetTablesServices() {
  const TablesServices* services = g_services.load(std::memory_order_acquire);
  if (services != nullptr) return *services;
  static const TablesServices defaults{};
  return defaults;
}

void InstallTablesServices(const TablesServices* services) { g_services.store(services, std::memory_order_release); }
