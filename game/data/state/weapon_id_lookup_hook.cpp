/*
 * Guards a replaceable weapon lookup by checking the arguments before the call and the answer
 * after it, so callers get a valid id or -1.
 */
#include "game/data/state/weapon_id_lookup_hook.h"

#include "game/data/state/state_services.h"

namespace {

constexpr int32_t kTypeCount = 125;
constexpr int32_t kGradeCount = 8;
constexpr int32_t kVariantCount = 3;
constexpr int32_t kWeaponIdCount = 4944;

}  // namespace

int32_t FindWeaponId(int32_t type, int32_t grade, int32_t variant) {
  if (type < 0 || type >= kTypeCount || grade < 0 || grade >= kGradeCount || variant < 0 ||
      variant >= kVariantCount) {
    return -1;
  }
  // Fetched on every call, so a lookup installed or removed later takes effect at once.
  const WeaponIdLookup lookup = GetStateServices().weaponIdLookup;
  if (lookup == nullptr) return -1;
  const int32_t id = lookup(type, grade, variant);
  return id >= 0 && id < kWeaponIdCount ? id : -1;
}
