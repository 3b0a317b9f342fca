#include "game/render/posteffect/post_effect_settings.h"

#include <cmath>

PostEffectSettings* GetPostEffectSettings() {
  static PostEffectSettings settings;
  return &settings;
}

bool ApplyPostEffectQuality(int32_t level, PostEffectSettings* settings, float value) {
  if (settings == nullptr || level < 0 || level >= kPostEffectQualityLevels || std::isnan(value)) return false;
  // 2^31 is the first float past the 32-bit range; the lowest value is
  // exactly representable.
  constexpr float kPastHighest = 2147483648.0f;
  constexpr float kLowest = -2147483648.0f;
  if (value >= kPastHighest) {
    settings->quality = INT32_MAX;
  } else if (value <= kLowest) {
    settings->quality = INT32_MIN;
  } else {
    settings->quality = static_cast<int32_t>(value);
  }
  return true;
}
