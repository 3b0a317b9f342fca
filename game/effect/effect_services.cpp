/*
 * Keeps the one set of service callbacks in an atomic pointer, whose release store and acquire
 * load let a reader on another thread see the installed set's contents complete.
 */
#include "game/effect/effect_services.h"

#include <atomic>

namespace Effect {

namespace {

const EffectServices kDefaults{};
std::atomic<const EffectServices*> g_installed{nullptr};

}  // namespace

const EffectServices& GetEffectServices() {
  const EffectServices* installed = g_installed.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : kDefaults;
}

void InstallEffectServices(const EffectServices* services) { g_installed.store(services, std::memory_order_release); }

}  // namespace Effect
