#include "engine/core/engine_core_services.h"

#include <atomic>

namespace {
std::atomic<const EngineCoreServices*> g_services{nullptr};
}  // namespace

const EngineCoreServices& GetEngineCoreServices() {
  const EngineCoreServices* services = g_services.load(std::memory_order_acquire);
  if (services != nullptr) return *services;
  static const EngineCoreServices defaults{};
  return defaults;
}

void InstallEngineCoreServices(const EngineCoreServices* services) {
  g_services.store(services, std::memory_order_release);
}
