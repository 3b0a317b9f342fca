#include "game/data/archive/archive_services.h"

#include <atomic>

namespace {
std::atomic<const ArchiveServices*> g_services{nullptr};
}  // namespace

const ArchiveServices& GetArchiveServices() {
  const ArchiveServices* services = g_services.load(std::memory_order_acquire);
  if (services != nullptr) return *services;
  static const ArchiveServices defaults{};
  return defaults;
}

void InstallArchiveServices(const ArchiveServices* services) {
  g_services.store(services, std::memory_order_release);
}
