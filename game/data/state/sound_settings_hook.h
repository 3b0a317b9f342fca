#pragma once
// The three volumes of the sound settings block. The block belongs to the
// application shell (which creates it with its defaults on first use); its
// reader and writer are the StateServices member `soundSettings`
// (state_services.h). Without them the option record's own volume bytes are
// the only copy, and the volume getters read those instead.

#include <cstdint>

inline constexpr int32_t kSoundVolumeCount = 3;
inline constexpr int32_t kSoundVolumeMax = 15;

struct SoundSettingsHook {
  int32_t (*getVolume)(int32_t channel);             // channel 0..2
  void (*setVolume)(int32_t channel, int32_t value);  // value 0..15
};

// Passes the volume of channel 0..2 on; nothing for another channel, a
// value outside 0..15 or without a hook.
void StoreSoundSettingsVolume(int32_t channel, int32_t value);
// The shell's volume of channel 0..2, or `fallback` without a hook or for
// another channel.
int32_t LoadSoundSettingsVolume(int32_t channel, int32_t fallback);
