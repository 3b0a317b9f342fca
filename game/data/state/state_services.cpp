#include "game/data/state/state_services.h"

#include <atomic>

namespace {

// Installed on the main thread; read by whichever thread runs a rule.
std::atomic<const StateServices*> g_services{nullptr};

}  // namespace

const StateServices& GetStateServices() {
  const StateServices* services = g_services.load(std::memory_order_acquire);
  if (services != nullptr) return *services;
  static const StateServices defaults{};
  return defaults;
}

void InstallStateServices(const StateServices* services) { g_services.store(services, std::memory_order_release); }
