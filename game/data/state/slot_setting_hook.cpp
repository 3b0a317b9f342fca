#include "game/data/state/slot_setting_hook.h"

#include <atomic>

namespace {
// Installed once by the main thread, read by whichever thread fills a set-up.
std::atomic<SlotSettingCopyHook> g_slotSettingCopyHook{nullptr};
}  // namespace

void SetSlotSettingCopyHook(SlotSettingCopyHook hook) {
  g_slotSettingCopyHook.store(hook, std::memory_order_release);
}

SlotSettingCopyHook GetSlotSettingCopyHook() {
  return g_slotSettingCopyHook.load(std::memory_order_acquire);
}

bool CopySlotSetting(const int32_t* source, int32_t* destination) {
  const SlotSettingCopyHook hook = g_slotSettingCopyHook.load(std::memory_order_acquire);
  if (hook == nullptr || source == nullptr || destination == nullptr) return false;
  hook(source, destination);
  return true;
}
