// Skinning palettes: the dispatch by skinning form, the three entry forms,
// shared palettes, node and bind resolution and the failure results.

#include "engine/scene/skin_palette.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using hxgl::CModelObject;
using hxgl::S_BONE_PALETTE;
using hxgl::S_BONE_PALETTE_ENTRY;
using hxgl::S_MATRIX44;

S_MATRIX44 Translation(float x, float y, float z) {
  return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}};
}

// Root (translation 100, 0, 0), bone 0 translated (1, 2, 3), bone 1 scaled
// by (2, 3, 4) and translated (4, 0, 0); the parent object has one bone.
class SkinPaletteTest : public testing::Test {
 protected:
  void SetUp() override {
    bones_[0] = Translation(100, 0, 0);
    bones_[1] = Translation(1, 2, 3);
    bones_[2] = {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {4, 0, 0, 1}}};
    parentBones_[0] = Translation(0, 0, 0);
    parentBones_[1] = Translation(0, 50, 0);
    object_.SetBoneMatrices(bones_.data(), 2);
    parent_.SetBoneMatrices(parentBones_.data(), 1);
    object_.SetParent(&parent_);
    object_.SetBindMatrices(bind_, baseBind_);
    object_.SetPaletteBuffer(buffer_);
    buffer_.fill(-1.0f);
  }

  void UseParts(std::vector<const S_BONE_PALETTE*> parts) {
    parts_ = std::move(parts);
    object_.SetPartPalettes(parts_);
  }

  std::array<S_MATRIX44, 3> bones_;
  std::array<S_MATRIX44, 2> parentBones_;
  const S_MATRIX44 bind_[1] = {Translation(0, 0, 10)};
  const S_MATRIX44 baseBind_[1] = {Translation(0, 0, 20)};
  std::array<float, 96> buffer_;
  std::vector<const S_BONE_PALETTE*> parts_;
  CModelObject object_;
  CModelObject parent_;
};

TEST_F(SkinPaletteTest, DispatchPicksTheFormBySkinningModeAndScaleFlag) {
  const S_BONE_PALETTE_ENTRY entries[] = {{0, 0, 0}};
  const S_BONE_PALETTE palette = {entries};
  UseParts({&palette});
  struct Case {
    uint8_t mode;
    uint8_t scale;
    int floatsWritten;
  };
  const Case cases[] = {{0, 0, 12}, {0, 1, 12}, {1, 0, 12}, {1, 1, 24}, {2, 0, 0}, {15, 1, 0}};
  for (const Case& c : cases) {
    buffer_.fill(-1.0f);
    object_.SetSkinning(c.mode, c.scale);
    EXPECT_TRUE(hxgl::BuildSkinPalette(&object_));
    int written = 0;
    while (written < 96 && buffer_[written] != -1.0f) ++written;
    EXPECT_EQ(written, c.floatsWritten) << int{c.mode} << "/" << int{c.scale};
  }
  // Mode 0 and mode 1 write different things for the same bone.
  object_.SetSkinning(0, 0);
  hxgl::BuildSkinPalette(&object_);
  EXPECT_EQ(buffer_[3], 1.0f);  // transposed: translation x ends row 0
  object_.SetSkinning(1, 0);
  hxgl::BuildSkinPalette(&object_);
  EXPECT_EQ(buffer_[3], 1.0f);  // identity rotation w
  EXPECT_FLOAT_EQ(buffer_[4], 0.5f);
  EXPECT_FLOAT_EQ(buffer_[5], 1.0f);
  EXPECT_FLOAT_EQ(buffer_[6], 1.5f);
  EXPECT_EQ(buffer_[8], 1.0f);  // fourth row copied
  EXPECT_EQ(buffer_[10], 3.0f);
}

TEST_F(SkinPaletteTest, ResolvesNodesAndBindMatrices) {
  struct Case {
    const char* name;
    S_BONE_PALETTE_ENTRY entry;
    float x, y, z;  // translation of the palette matrix
  };
  const Case cases[] = {
      {"OwnBone", {0, 0, 0}, 1, 2, 3},
      {"ParentBone", {0, 0x80000000u, 0x80000000u}, 0, 50, 0},
      {"OutOfRangeIsRoot", {0, 7, 7}, 100, 0, 0},
      {"BindTimesWorldB", {0, 5, 0}, 1, 2, 13},
      {"BaseBindTable", {static_cast<int32_t>(0x80000000u), 5, 0}, 1, 2, 23},
  };
  object_.SetSkinning(0, 0);
  for (const Case& c : cases) {
    const S_BONE_PALETTE palette = {{&c.entry, 1}};
    UseParts({&palette});
    ASSERT_TRUE(hxgl::BuildSkinPaletteMatrices(&object_)) << c.name;
    EXPECT_FLOAT_EQ(buffer_[3], c.x) << c.name;
    EXPECT_FLOAT_EQ(buffer_[7], c.y) << c.name;
    EXPECT_FLOAT_EQ(buffer_[11], c.z) << c.name;
  }
}

TEST_F(SkinPaletteTest, SharedPaletteIsWrittenOnce) {
  const S_BONE_PALETTE_ENTRY first[] = {{0, 0, 0}};
  const S_BONE_PALETTE_ENTRY second[] = {{0, 1, 1}};
  const S_BONE_PALETTE a = {first};
  const S_BONE_PALETTE b = {second};
  UseParts({&a, &a, &b});
  ASSERT_TRUE(hxgl::BuildSkinPaletteMatrices(&object_));
  EXPECT_FLOAT_EQ(buffer_[3], 1.0f);
  EXPECT_FLOAT_EQ(buffer_[12 + 3], 4.0f);  // b follows a directly
  EXPECT_EQ(buffer_[24], -1.0f);
}

TEST_F(SkinPaletteTest, ScaledDualQuatSplitsScaleFromTheRigidPart) {
  const S_BONE_PALETTE_ENTRY entries[] = {{0, 1, 1}, {0, 5, 1}};
  const S_BONE_PALETTE palette = {entries};
  UseParts({&palette});
  ASSERT_TRUE(hxgl::BuildSkinPaletteDualQuatScaled(&object_));
  // Same node: the scale matrix is the row lengths, the rigid part unscaled.
  const float expected[24] = {0, 0, 0, 1, 2, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0,
                              0, 0, 4, 0, 4, 0, 0, 1};
  for (int i = 0; i < 24; ++i) EXPECT_FLOAT_EQ(buffer_[i], expected[i]) << i;
  // Through a bind matrix (a pure translation): scale about the bind origin,
  // so K S K^-1 carries a translation column; the rigid part is K R0.
  const float* e = buffer_.data() + 24;
  EXPECT_FLOAT_EQ(e[8 + 0], 2.0f);
  EXPECT_FLOAT_EQ(e[16 + 2], 4.0f);
  EXPECT_FLOAT_EQ(e[16 + 3], 30.0f);  // 10 * 4 - 10
  EXPECT_FLOAT_EQ(e[20 + 0], 4.0f);
  EXPECT_FLOAT_EQ(e[20 + 2], 10.0f);
}

TEST_F(SkinPaletteTest, BadEntriesAndSmallBuffersFail) {
  object_.SetSkinning(0, 0);
  const S_BONE_PALETTE_ENTRY badBind[] = {{0, 0, 0}, {3, 5, 0}};
  const S_BONE_PALETTE bad = {badBind};
  UseParts({&bad});
  EXPECT_FALSE(hxgl::BuildSkinPalette(&object_));
  EXPECT_FLOAT_EQ(buffer_[3], 1.0f);  // the good entry before it is kept
  EXPECT_EQ(buffer_[12], -1.0f);

  const S_BONE_PALETTE_ENTRY parentNode[] = {{0, 0x80000000u, 0x80000000u}};
  const S_BONE_PALETTE orphan = {parentNode};
  UseParts({&orphan});
  object_.SetParent(nullptr);
  EXPECT_FALSE(hxgl::BuildSkinPalette(&object_));

  const S_BONE_PALETTE_ENTRY many[9] = {};
  const S_BONE_PALETTE big = {many};
  UseParts({&big});
  object_.SetSkinning(1, 1);
  EXPECT_FALSE(hxgl::BuildSkinPalette(&object_));  // 9 x 24 floats > 96
  EXPECT_FALSE(hxgl::BuildSkinPalette(nullptr));
}

}  // namespace
