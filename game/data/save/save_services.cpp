#include "game/data/save/save_services.h"

#include <atomic>

namespace {

std::atomic<const SaveServices*> g_services{nullptr};

}  // namespace

const SaveServices& GetSaveServices() {
  const SaveServices* services = g_services.load(std::memory_order_acquire);
  if (services != nullptr) return *services;
  static const SaveServices defaults{};
  return defaults;
}

void InstallSaveServices(const SaveServices* services) { g_services.store(services, std::memory_order_release); }
