/*
 * Forwards volume reads and writes to the sound settings hook, fetched anew on each call, so a
 * newly installed service set applies at once. Out-of-range writes are dropped, not clamped: 16
 * changes nothing.
 */
#include "game/data/state/sound_settings_hook.h"

#include "game/data/state/state_services.h"

namespace {
bool IsChannel(int32_t channel) { return channel >= 0 && channel < kSoundVolumeCount; }
}  // namespace

void StoreSoundSettingsVolume(int32_t channel, int32_t value) {
  const SoundSettingsHook& hook = GetStateServices().soundSettings;
  if (hook.setVolume == nullptr || !IsChannel(channel)) return;
  if (value < 0 || value > kSoundVolumeMax) return;
  hook.setVolume(channel, value);
}

int32_t LoadSoundSettingsVolume(int32_t channel, int32_t fallback) {
  const SoundSettingsHook& hook = GetStateServices().soundSettings;
  if (hook.getVolume == nullptr || !IsChannel(channel)) return fallback;
  return hook.getVolume(channel);
}
