/*
 * Forwards a copy request to the registered hook, whose own result is returned unchanged.
 */
#include "game/data/state/slot_setting_hook.h"

#include "game/data/state/state_services.h"

bool CopySlotSetting(const int32_t* source, int32_t* destination) {
  const SlotSettingCopyHook hook = GetStateServices().slotSettingCopy;
  if (hook == nullptr || source == nullptr || destination == nullptr) return false;
  return hook(source, destination);
}
