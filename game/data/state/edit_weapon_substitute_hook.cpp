#include "game/data/state/edit_weapon_substitute_hook.h"

#include <atomic>

namespace {
// Installed once by the main thread, read by whichever thread applies a save.
std::atomic<EditWeaponSubstituteHook> g_editWeaponSubstituteHook{nullptr};
}  // namespace

void SetEditWeaponSubstituteHook(EditWeaponSubstituteHook hook) {
  g_editWeaponSubstituteHook.store(hook, std::memory_order_release);
}

EditWeaponSubstituteHook GetEditWeaponSubstituteHook() {
  return g_editWeaponSubstituteHook.load(std::memory_order_acquire);
}
