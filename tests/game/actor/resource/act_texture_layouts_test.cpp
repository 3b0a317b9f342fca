/*
 * Checks the tables that decide what a texture set looks like and where its textures come from,
 * without a device. One part shrinks sizes by the texture setting, one reports the positions and
 * descriptors of a kind and variant, and one plans which file texture fills each Vorda position.
 * The plan takes the descriptor count that the layout reports, so the two have to agree.
 */
#include "game/actor/resource/act_texture_layouts.h"

#include <gtest/gtest.h>

namespace {

TEST(TextureLayoutTest, TheTextureSettingShrinksTexturesWithMipLevels) {
  const TextureReduction one = TextureReductionOfSetting(1);
  uint32_t w = 1024, h = 512, levels = 8;
  ReduceTextureSize(one, &w, &h, &levels);
  EXPECT_EQ(w, 512u);
  EXPECT_EQ(h, 256u);
  EXPECT_EQ(levels, 7u);
  uint32_t w1 = 256, h1 = 64, single = 1;  // one level: kept
  ReduceTextureSize(one, &w1, &h1, &single);
  EXPECT_EQ(w1, 256u);
  EXPECT_EQ(single, 1u);
  const TextureReduction two = TextureReductionOfSetting(2);
  EXPECT_EQ(two.divisor, 4u);
  EXPECT_EQ(two.levelsDropped, 2u);
  // Values other than 1 and 2, here 0 and 7, leave the size alone: divisor 1.
  EXPECT_EQ(TextureReductionOfSetting(0).divisor, 1u);
  EXPECT_EQ(TextureReductionOfSetting(7).divisor, 1u);

  // Slot 9 reports the reduced sizes; one-level descriptors keep theirs.
  TextureDescriptor d[kTextureLayoutPlaces] = {};
  uint32_t k = 0;
  EXPECT_EQ(GetVariantLayout(kActTextureRscHuman, 0, 1, -1, 1, d, &k), 6u);
  ASSERT_EQ(k, 4u);
  EXPECT_EQ(d[0].width, 512u);
  EXPECT_EQ(d[0].height, 256u);
  EXPECT_EQ(d[0].levels, 7u);
  EXPECT_EQ(d[0].format, kTexFormatDxt5);
  EXPECT_EQ(GetVariantLayout(kActTextureRscVorda, 0, 14, 1, 1, d, &k), 12u);
  EXPECT_EQ(d[8].width, 256u);
  EXPECT_EQ(d[8].levels, 1u);
}

// In each row n is the returned number of positions and k the reported number of descriptors,
// which can be smaller. Variant 14 of a 14-variant Vorda is past the last one, 13, and gives 0 for
// both.
TEST(TextureLayoutTest, CountsByKindVariantAndMode) {
  struct Case {
    ActTextureRscKind kind;
    uint32_t flags;
    uint32_t variants;
    int32_t variant;
    uint32_t n;
    uint32_t k;
  } cases[] = {
      {kActTextureRscHuman, 0, 1, -1, 6, 4},       {kActTextureRscHuman, 8, 1, -1, 6, 5},
      {kActTextureRscEditSoldier, 0, 1, 0, 6, 4},  {kActTextureRscHuman, 0, 3, 0, 6, 0},
      {kActTextureRscAnimal, 0, 1, -1, 4, 4},      {kActTextureRscWeapon, 0, 1, -1, 5, 5},
      {kActTextureRscArms, 0, 1, -1, 0, 0},        {kActTextureRscItem, 0, 1, 0, 0, 0},
      {kActTextureRscVorda, 0, 14, -1, 6, 4},      {kActTextureRscVorda, 0, 1, -1, 12, 11},
      {kActTextureRscVorda, 0, 14, 0, 6, 6},       {kActTextureRscVorda, 0, 14, 1, 12, 11},
      {kActTextureRscVorda, 0, 14, 3, 7, 7},       {kActTextureRscVorda, 0, 14, 5, 3, 3},
      {kActTextureRscVorda, 0, 14, 6, 5, 5},       {kActTextureRscVorda, 0, 14, 13, 3, 3},
      {kActTextureRscVorda, 0, 14, 14, 0, 0},
  };
  for (const Case& c : cases) {
    TextureDescriptor d[kTextureLayoutPlaces];
    for (TextureDescriptor& place : d) place = {0, 0, 0, kTexFormatNone, 0xFFFFFFFFu, 0};
    // A start value no row expects shows that the count is written even when it is 0, as for arms.
    uint32_t k = 99;
    EXPECT_EQ(GetVariantLayout(c.kind, c.flags, c.variants, c.variant, 0, d, &k), c.n) << c.kind << " " << c.variant;
    EXPECT_EQ(k, c.k) << c.kind << " " << c.variant;
    // Both outputs may be null when only the number of positions is wanted.
    EXPECT_EQ(GetVariantLayout(c.kind, c.flags, c.variants, c.variant, 0, nullptr, nullptr), c.n);
  }
  // The single-variant Vorda base writes only the four base descriptors.
  TextureDescriptor d[kTextureLayoutPlaces];
  // The fill value makes untouched places visible. This layout reports 11 descriptors in the table
  // above but writes only places 0 to 3, so the count alone does not say which places hold data.
  for (TextureDescriptor& place : d) place = {0, 0, 0, kTexFormatNone, 0xFFFFFFFFu, 0};
  uint32_t k = 0;
  GetVariantLayout(kActTextureRscVorda, 0, 1, -1, 0, d, &k);
  // Place 3 describes position 4, because the base leaves position 3 without a texture.
  EXPECT_EQ(d[3].index, 4u);
  EXPECT_EQ(d[4].format, kTexFormatNone);
}

TEST(TextureLayoutTest, VordaVariantOneWithEightFileTextures) {
  VordaTexturePosition p[kTextureLayoutPlaces];
  ASSERT_EQ(PlanVordaTextureLoad(1, 8, 11, p), 12u);
  // A skipped position uses up no file texture, so positions 6 and 7 take textures 5 and 6, and
  // the eighth texture, number 7, is not used.
  const int32_t files[] = {0, 1, 2, 3, 4, -1, 5, 6};
  for (int32_t i = 0; i < 8; ++i) {
    if (i == 5) {
      EXPECT_EQ(p[i].source, kVordaSkipped);
      continue;
    }
    EXPECT_EQ(p[i].source, kVordaFromFile) << i;
    EXPECT_EQ(p[i].file, files[i]) << i;
    EXPECT_EQ(p[i].object, i) << i;
    EXPECT_FALSE(p[i].blank) << i;
  }
  for (int32_t i = 8; i < 12; ++i) EXPECT_EQ(p[i].source, kVordaMissing) << i;
  EXPECT_TRUE(p[8].blank);
  EXPECT_TRUE(p[10].blank);
  EXPECT_FALSE(p[11].blank);  // descriptor place 11 is never written
}

TEST(TextureLayoutTest, VordaPlansOfOtherVariantsAndShortFiles) {
  VordaTexturePosition p[kTextureLayoutPlaces];
  // The base: 3 and from 6 up missing, 5 too with few textures.
  ASSERT_EQ(PlanVordaTextureLoad(-1, 5, 4, p), 6u);
  EXPECT_EQ(p[2].file, 2);
  EXPECT_EQ(p[3].source, kVordaMissing);
  EXPECT_EQ(p[4].file, 3);
  // The object keeps the position's number while the file number falls one behind after the gap at
  // 3.
  EXPECT_EQ(p[4].object, 4);
  EXPECT_EQ(p[5].source, kVordaMissing);
  ASSERT_EQ(PlanVordaTextureLoad(-1, 6, 4, p), 6u);
  EXPECT_EQ(p[5].file, 4);
  // Variant 6 with three textures: 3 and 4 optional (N - 2 >= c).
  ASSERT_EQ(PlanVordaTextureLoad(6, 3, 5, p), 5u);
  EXPECT_EQ(p[2].file, 2);
  EXPECT_EQ(p[3].source, kVordaMissing);
  EXPECT_EQ(p[4].source, kVordaMissing);
  // With four, position 2 is the optional one and the rest move down.
  ASSERT_EQ(PlanVordaTextureLoad(6, 4, 5, p), 5u);
  EXPECT_EQ(p[2].source, kVordaMissing);
  EXPECT_EQ(p[3].file, 2);
  // Here the object number moves down too: position 3 fills object 2, so a position and its object
  // are not always the same number.
  EXPECT_EQ(p[3].object, 2);
  EXPECT_EQ(p[4].file, 3);
  // A file too short for a required position leaves it empty.
  ASSERT_EQ(PlanVordaTextureLoad(4, 1, 3, p), 3u);
  EXPECT_EQ(p[0].file, 0);
  // Empty differs from missing: the layout requires this position, but a file with one texture has
  // nothing left for it.
  EXPECT_EQ(p[1].source, kVordaEmpty);
  EXPECT_EQ(p[2].source, kVordaEmpty);
  EXPECT_EQ(PlanVordaTextureLoad(14, 3, 0, p), 0u);
}

}  // namespace
