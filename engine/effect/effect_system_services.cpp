/*
 * Gives each particle group a fixed slot index that stays the same until the group is
 * unregistered, and forwards the process-wide service set to and from a single slot object.
 */
#include "engine/effect/effect_system_services.h"

#include "engine/core/services_slot.h"

namespace hxgl {

namespace {
ServicesSlot<EffectSystemServices> g_services;
}  // namespace

int32_t CEffectParticleManagerTable::RegisterParticleGroup(void* group) {
  int32_t empty = -1;
  for (int32_t i = 0; i < kSlotCount; ++i) {
    if (groups_[i] == group) return i;
    // The scan goes on past a gap, because the group may already sit in a later slot.
    if (groups_[i] == nullptr && empty < 0) empty = i;
  }
  if (empty >= 0) groups_[empty] = group;
  return empty;
}

void CEffectParticleManagerTable::UnregisterParticleGroup(void* group) {
  for (void*& slot : groups_) {
    if (slot == group) slot = nullptr;
  }
}

const EffectSystemServices& GetEffectSystemServices() { return g_services.Get(); }

void InstallEffectSystemServices(const EffectSystemServices* services) { g_services.Install(services); }

}  // namespace hxgl
