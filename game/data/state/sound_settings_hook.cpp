#include "game/data/state/sound_settings_hook.h"

#include <atomic>

namespace {
std::atomic<const SoundSettingsHook*> g_soundSettingsHook{nullptr};

bool IsChannel(int32_t channel) { return channel >= 0 && channel < kSoundVolumeCount; }
}  // namespace

void SetSoundSettingsHook(const SoundSettingsHook* hook) {
  g_soundSettingsHook.store(hook, std::memory_order_release);
}

bool HasSoundSettingsHook() {
  return g_soundSettingsHook.load(std::memory_order_acquire) != nullptr;
}

void StoreSoundSettingsVolume(int32_t channel, int32_t value) {
  const SoundSettingsHook* hook = g_soundSettingsHook.load(std::memory_order_acquire);
  if (hook == nullptr || hook->setVolume == nullptr || !IsChannel(channel)) return;
  if (value < 0 || value > kSoundVolumeMax) return;
  hook->setVolume(channel, value);
}

int32_t LoadSoundSettingsVolume(int32_t channel, int32_t fallback) {
  const SoundSettingsHook* hook = g_soundSettingsHook.load(std::memory_order_acquire);
  if (hook == nullptr || hook->getVolume == nullptr || !IsChannel(channel)) return fallback;
  return hook->getVolume(channel);
}
