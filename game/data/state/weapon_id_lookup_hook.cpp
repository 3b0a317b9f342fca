#include "game/data/state/weapon_id_lookup_hook.h"

#include <atomic>

namespace {

constexpr int32_t kTypeCount = 125;
constexpr int32_t kGradeCount = 8;
constexpr int32_t kVariantCount = 3;
constexpr int32_t kWeaponIdCount = 4944;

// Installed by the main thread, read by the frame-step worker as well.
std::atomic<WeaponIdLookup> g_weaponIdLookup{nullptr};

}  // namespace

void SetWeaponIdLookup(WeaponIdLookup lookup) {
  g_weaponIdLookup.store(lookup, std::memory_order_release);
}

WeaponIdLookup GetWeaponIdLookup() { return g_weaponIdLookup.load(std::memory_order_acquire); }

int32_t FindWeaponId(int32_t type, int32_t grade, int32_t variant) {
  if (type < 0 || type >= kTypeCount || grade < 0 || grade >= kGradeCount || variant < 0 ||
      variant >= kVariantCount) {
    return -1;
  }
  const WeaponIdLookup lookup = g_weaponIdLookup.load(std::memory_order_acquire);
  if (lookup == nullptr) return -1;
  const int32_t id = lookup(type, grade, variant);
  return id >= 0 && id < kWeaponIdCount ? id : -1;
}
