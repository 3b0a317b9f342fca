/*
 * Holds one process-wide effect services pointer; the release store pairs with the acquire load,
 * so a reader sees the table as filled before it was set.
 */
#include "engine/core/threads/effect_services.h"

#include <atomic>

namespace hxgl {
namespace {
std::atomic<const EffectServices*> g_effectServices{nullptr};
}  // namespace

void SetEffectServices(const EffectServices* table) {
  g_effectServices.store(table, std::memory_order_release);
}
const EffectServices* GetEffectServices() { return g_effectServices.load(std::memory_order_acquire); }

}  // namespace hxgl
