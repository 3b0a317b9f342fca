/*
 * Keeps the one process-wide settings object and stores a float quality in it as an integer,
 * leaving it unchanged whenever an argument is rejected.
 */
#include "game/render/posteffect/post_effect_settings.h"

#include <cmath>

#include "engine/effect/param_block.h"

PostEffectSettings* GetPostEffectSettings() {
  static PostEffectSettings settings;
  return &settings;
}

bool ApplyPostEffectQuality(int32_t level, PostEffectSettings* settings, float value) {
  if (settings == nullptr || level < 0 || level >= kPostEffectQualityLevels || std::isnan(value)) return false;
  settings->quality = hxgl::SaturateToInt(value);
  return true;
}
