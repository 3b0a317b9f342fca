#pragma once
// The post-effect settings: the quality level the post effects of the 3D
// scenes draw with, and what lets an event scene's entry take that level
// over while it plays and give it back when it stops.
//
// The object is process-wide and made on first use; its fields start at 0.
// Threads: the thread that steps the scene frames; no lock.

#include <cstdint>

struct PostEffectSettings {
  // Set: a playing entry takes the quality over (mode 1) and puts the
  // saved value back when it stops.
  uint8_t forced = 0;
  // 1 while an entry holds the quality; 0 otherwise.
  int32_t mode = 0;
  // The quality level the post effects use.
  int32_t quality = 0;
  // The quality the settings go back to (ApplyPostEffectQuality level 0).
  float saved = 0.0f;
};

// The settings, made on first use.
PostEffectSettings* GetPostEffectSettings();

// Quality levels ApplyPostEffectQuality takes: 0 is the settings' own.
inline constexpr int32_t kPostEffectQualityLevels = 3;

// The quality word becomes `value` truncated toward zero (clamped to the
// 32-bit range). False, with nothing written, without settings, for a
// level outside 0..2, or for a value that is not a number.
bool ApplyPostEffectQuality(int32_t level, PostEffectSettings* settings, float value);
