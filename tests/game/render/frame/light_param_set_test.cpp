// The light parameter set's own operations: the initial value, the group
// copies (each exactly its group's words) and the HDR clamps a freshly
// loaded set goes through.

#include "game/render/frame/light_param_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr float kHdrFloor = 1.1920929e-05f;

TEST(LightParamSetInit, EveryFloatIsZeroAndBothIndicesNone) {
  LightParamSet set;
  std::memset(&set, 0xcd, sizeof set);
  LightParamSet::Init(&set);
  const auto* words = reinterpret_cast<const uint32_t*>(&set);
  for (uint32_t i = 0; i < offsetof(LightParamSet, indexA) / 4; ++i) EXPECT_EQ(words[i], 0u) << "byte " << i * 4;
  EXPECT_EQ(set.indexA, -1);
  EXPECT_EQ(set.indexB, -1);
  EXPECT_EQ(set.extra, 0);
  EXPECT_EQ(set.spare, 0u);
  LightParamSet::Init(nullptr);
}

// Each group copy writes its own words and not one past them: the sets
// are copied group by group into records that keep other data around them.
TEST(LightParamSetGroups, EachCopyWritesExactlyItsGroup) {
  struct Case {
    const char* name;
    uint32_t words;
    void (*copy)(uint32_t* dst, const uint32_t* src);
  };
  const Case cases[] = {
      {"light-map colours", 8,
       [](uint32_t* d, const uint32_t* s) {
         LightParamSet::AssignLightMapColours(reinterpret_cast<float*>(d), reinterpret_cast<const float*>(s));
       }},
      {"sky", 24,
       [](uint32_t* d, const uint32_t* s) {
         LightParamSet::AssignSky(reinterpret_cast<float*>(d), reinterpret_cast<const float*>(s));
       }},
      {"water", 22,
       [](uint32_t* d, const uint32_t* s) {
         LightParamWater from;
         std::memcpy(&from, s, sizeof from);
         LightParamWater to;
         std::memcpy(&to, d, sizeof to);
         LightParamSet::AssignWater(&to, from);
         std::memcpy(d, &to, sizeof to);
       }},
      {"hdr", 14,
       [](uint32_t* d, const uint32_t* s) {
         LightParamSet::AssignHdr(reinterpret_cast<float*>(d), reinterpret_cast<const float*>(s));
       }},
      {"snow cover", 23,
       [](uint32_t* d, const uint32_t* s) {
         LightParamSet::AssignSnowCover(reinterpret_cast<float*>(d), reinterpret_cast<const float*>(s));
       }},
  };
  static_assert(sizeof(LightParamWater) == 22 * 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t src[32];
    uint32_t dst[32];
    for (uint32_t i = 0; i < 32; ++i) {
      src[i] = 0x3f800000u + i;  // finite floats, and the water's words as they are
      dst[i] = 0xdeadbeefu;
    }
    c.copy(dst, src);
    for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(dst[i], i < c.words ? src[i] : 0xdeadbeefu) << "word " << i;
  }
}

TEST(LightParamSetHdr, TheLoadClampsEachValueIntoWhatThePostEffectsTake) {
  struct Case {
    int32_t word;
    float in;
    float out;
  };
  const Case cases[] = {
      {8, -1.0f, 0.0f},        // middle grey
      {8, 0.0f, 0.0f},
      {8, 0.18f, 0.18f},
      {9, 2.0f, 1.0f},         // exposure minimum
      {9, 0.0f, kHdrFloor},
      {9, -4.0f, kHdrFloor},
      {9, 0.25f, 0.25f},
      {10, 0.5f, 1.0f},        // exposure maximum
      {10, 1.0f, 1.0f},
      {10, 8.0f, 8.0f},
      {11, 0.0f, kHdrFloor},   // gamma
      {11, -2.2f, kHdrFloor},
      {11, kHdrFloor, kHdrFloor},
      {11, 2.2f, 2.2f},
      {12, -0.5f, 0.0f},       // bloom threshold
      {12, 1.5f, 1.0f},
      {12, 0.75f, 0.75f},
      {13, -1.0f, 0.0f},       // bloom weight
      {13, 0.0f, 0.0f},
      {13, 3.0f, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "h" << c.word << " = " << c.in);
    // Every other word in range, so only the case's word may move.
    float hdr[14] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.18f, 0.5f, 2.0f, 2.2f, 0.5f, 0.5f};
    float expected[14];
    std::memcpy(expected, hdr, sizeof hdr);
    hdr[c.word] = c.in;
    expected[c.word] = c.out;
    ClampLightParamHdr(hdr);
    for (int32_t i = 0; i < 14; ++i) EXPECT_EQ(hdr[i], expected[i]) << "h" << i;
  }
}

}  // namespace
