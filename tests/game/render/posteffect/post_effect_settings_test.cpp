// The post-effect settings' quality: a level applied with a value writes the
// quality word from it, and what cannot be applied writes nothing.

#include "game/render/posteffect/post_effect_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

TEST(PostEffectSettingsTest, AnAppliedLevelWritesTheQualityFromTheValue) {
  struct Case {
    int32_t level;
    float value;
    bool applied;
    int32_t quality;  // 7 before each
  };
  // The value is cut toward zero and held to the int32 range, so 3.0e9 gives INT32_MAX. Levels 0
  // and 2 are accepted, -1 and 3 refused; NaN is refused as well, having no integer value.
  const Case cases[] = {
      {0, 2.0f, true, 2},
      {0, 1.9f, true, 1},  // toward zero
      {2, -1.5f, true, -1},
      {0, 3.0e9f, true, INT32_MAX},
      {0, -3.0e9f, true, INT32_MIN},
      {0, NAN, false, 7},
      {3, 1.0f, false, 7},
      {-1, 1.0f, false, 7},
  };
  for (const Case& c : cases) {
    PostEffectSettings settings;
    // No field starts at its default, so a stray write to any of them shows, as does a quality
    // written on a refused row.
    settings.quality = 7;
    settings.mode = 1;
    settings.forced = 1;
    settings.saved = 4.0f;
    EXPECT_EQ(ApplyPostEffectQuality(c.level, &settings, c.value), c.applied) << c.level << " " << c.value;
    EXPECT_EQ(settings.quality, c.quality) << c.level << " " << c.value;
    EXPECT_EQ(settings.mode, 1) << "the mode is its caller's";
    EXPECT_EQ(settings.forced, 1);
    EXPECT_FLOAT_EQ(settings.saved, 4.0f);
  }
  EXPECT_FALSE(ApplyPostEffectQuality(0, nullptr, 1.0f));
}

TEST(PostEffectSettingsTest, TheSettingsAreOneObjectMadeAtZero) {
  PostEffectSettings* settings = GetPostEffectSettings();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(GetPostEffectSettings(), settings);
  // A separate object, because the shared one may have been changed by code that ran earlier in
  // the process.
  const PostEffectSettings fresh;
  EXPECT_EQ(fresh.forced, 0);
  EXPECT_EQ(fresh.mode, 0);
  EXPECT_EQ(fresh.quality, 0);
  EXPECT_FLOAT_EQ(fresh.saved, 0.0f);
}

}  // namespace
