#include "sound/managers/sound_managers_services.h"

#include <atomic>

namespace {
std::atomic<const SoundManagersServices*> g_services{nullptr};
}  // namespace

const SoundManagersServices& GetSoundManagersServices() {
  const SoundManagersServices* services = g_services.load(std::memory_order_acquire);
  if (services != nullptr) return *services;
  static const SoundManagersServices defaults{};
  return defaults;
}

void InstallSoundManagersServices(const SoundManagersServices* services) {
  g_services.store(services, std::memory_order_release);
}
