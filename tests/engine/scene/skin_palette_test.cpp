// Skinning palettes: the dispatch by skinning form, the three entry forms,
// shared palettes, node and bind resolution and the failure results.

#include "engine/scene/skin_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/quaternion.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tools/data_writers/m1g_writer.h"

namespace {

using hxgl::CModelObject;
using hxgl::S_MATRIX44;
using Entry = datawriters::M1gPaletteEntry;

S_MATRIX44 Translation(float x, float y, float z) {
  return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}};
}

std::array<float, 16> TranslationRow(float x, float y, float z) {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

// Root (translation 100, 0, 0), bone 0 translated (1, 2, 3), bone 1 scaled
// by (2, 3, 4) and translated (4, 0, 0); the parent object has one bone.
// The object's model binds by (0, 0, 10), the parent's (its base) by
// (0, 0, 20); each test loads the object's model with its own palettes.
class SkinPaletteTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    bones_[0] = Translation(100, 0, 0);
    bones_[1] = Translation(1, 2, 3);
    bones_[2] = {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {4, 0, 0, 1}}};
    parentBones_[0] = Translation(0, 0, 0);
    parentBones_[1] = Translation(0, 50, 0);
    datawriters::M1gFile base = datawriters::SampleM1g();
    base.bindMatrices = std::vector<std::array<float, 16>>{TranslationRow(0, 0, 20)};
    base.geometry->palettes = {{{0, 0, 0}}};
    parent_.SetModelData(Load(base));
    ASSERT_NE(parent_.modelData, nullptr);
    parent_.modelData->Release();
    parent_.SetBoneMatrices(parentBones_.data(), 1);
    buffer_.fill(-1.0f);
  }
  void TearDown() override {
    object_.ReleaseResources();
    parent_.ReleaseResources();
    GfxDeviceTest::TearDown();
  }

  hxgl::CModelData* Load(const datawriters::M1gFile& file) {
    const std::vector<uint8_t> bytes = datawriters::BuildM1g(file);
    hxgl::CByteArrayInputStream stream;
    stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return hxgl::CModelData::CreateFromStream(&stream, device_, nullptr, nullptr);
  }

  // One mesh whose parts use the palettes named by `partPalettes`.
  void UseParts(std::vector<std::vector<Entry>> palettes, std::vector<uint32_t> partPalettes,
                std::array<float, 16> bind = TranslationRow(0, 0, 10)) {
    datawriters::M1gFile file = datawriters::SampleM1g();
    file.bindMatrices = std::vector<std::array<float, 16>>{bind};
    file.geometry->palettes = std::move(palettes);
    datawriters::M1gPart part = file.geometry->parts[0];
    file.geometry->parts.clear();
    file.geometry->groups[0].meshes[0].parts.clear();
    for (uint32_t p : partPalettes) {
      part.palette = p;
      file.geometry->groups[0].meshes[0].parts.push_back(static_cast<uint32_t>(file.geometry->parts.size()));
      file.geometry->parts.push_back(part);
    }
    object_.SetModelData(Load(file));
    ASSERT_NE(object_.modelData, nullptr);
    object_.modelData->Release();
    object_.SetBoneMatrices(bones_.data(), 2);
    object_.SetParent(&parent_);
    object_.SetPaletteBuffer(buffer_);
  }

  std::array<S_MATRIX44, 3> bones_;
  std::array<S_MATRIX44, 2> parentBones_;
  std::array<float, 96> buffer_;
  CModelObject object_;
  CModelObject parent_;
};

TEST_F(SkinPaletteTest, DispatchPicksTheFormBySkinningModeAndScaleFlag) {
  UseParts({{{0, 0, 0}}}, {0});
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
    Entry entry;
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
    UseParts({{c.entry}}, {0});
    ASSERT_TRUE(hxgl::BuildSkinPaletteMatrices(&object_)) << c.name;
    EXPECT_FLOAT_EQ(buffer_[3], c.x) << c.name;
    EXPECT_FLOAT_EQ(buffer_[7], c.y) << c.name;
    EXPECT_FLOAT_EQ(buffer_[11], c.z) << c.name;
  }
}

TEST_F(SkinPaletteTest, SharedPaletteIsWrittenOnce) {
  UseParts({{{0, 0, 0}}, {{0, 1, 1}}}, {0, 0, 1});
  ASSERT_TRUE(hxgl::BuildSkinPaletteMatrices(&object_));
  EXPECT_FLOAT_EQ(buffer_[3], 1.0f);
  EXPECT_FLOAT_EQ(buffer_[12 + 3], 4.0f);  // b follows a directly
  EXPECT_EQ(buffer_[24], -1.0f);
}

TEST_F(SkinPaletteTest, ScaledDualQuatSplitsScaleFromTheRigidPart) {
  UseParts({{{0, 1, 1}, {0, 5, 1}}}, {0});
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

// A rigid matrix: a turn of `angle` about the unit `axis`, then `t`.
S_MATRIX44 PaletteRigid(hxgl::S_VECTOR4 axis, float angle, float tx, float ty, float tz) {
  hxgl::S_VECTOR4 q;
  hxgl::QuatFromAxisAngle(&q, &axis, angle);
  S_MATRIX44 m;
  hxgl::QuatToMatrix(&m, &q);
  m.m[3][0] = tx;
  m.m[3][1] = ty;
  m.m[3][2] = tz;
  return m;
}

hxgl::S_VECTOR4 PaletteTransform(const S_MATRIX44& m, const hxgl::S_VECTOR4& p) {
  hxgl::S_VECTOR4 out{0, 0, 0, 1};
  float* o = &out.x;
  for (int c = 0; c < 3; ++c) o[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
  return out;
}

// A point through a dual-quaternion entry: rotated by the rotation, then
// moved by 2 dual conj(rotation).
hxgl::S_VECTOR4 DualQuatTransform(const float* entry, const hxgl::S_VECTOR4& p) {
  const hxgl::S_VECTOR4 q{entry[0], entry[1], entry[2], entry[3]};
  const hxgl::S_VECTOR4 dual{entry[4], entry[5], entry[6], entry[7]};
  const hxgl::S_VECTOR4 conj{-q.x, -q.y, -q.z, q.w};
  hxgl::S_VECTOR4 half;
  hxgl::QuatMul(&half, &dual, &conj);
  hxgl::S_VECTOR4 rotated;
  hxgl::QuatRotateVec3(&rotated, &p, &q);
  return {rotated.x + 2 * half.x, rotated.y + 2 * half.y, rotated.z + 2 * half.z, 1};
}

// Seeded points in a 20-unit cube.
std::vector<hxgl::S_VECTOR4> PalettePoints() {
  std::vector<hxgl::S_VECTOR4> points;
  uint32_t x = 12345;
  const auto next = [&x] {
    x = x * 1103515245u + 12345u;
    return static_cast<float>(x >> 8 & 0xFFFF) / 65535.0f * 20.0f - 10.0f;
  };
  for (int i = 0; i < 32; ++i) points.push_back({next(), next(), next(), 1});
  return points;
}

TEST_F(SkinPaletteTest, ADualQuaternionMovesPointsLikeItsMatrix) {
  const float r = 1.0f / std::sqrt(14.0f);
  bones_[2] = PaletteRigid({r, 2 * r, 3 * r, 0}, 2.2f, 4, -7, 1.5f);
  UseParts({{{0, 1, 1}}}, {0});
  ASSERT_TRUE(hxgl::BuildSkinPaletteMatrices(&object_));
  const std::array<float, 12> matrixEntry = [this] {
    std::array<float, 12> e;
    std::copy(buffer_.begin(), buffer_.begin() + 12, e.begin());
    return e;
  }();
  ASSERT_TRUE(hxgl::BuildSkinPaletteDualQuat(&object_));
  for (const hxgl::S_VECTOR4& p : PalettePoints()) {
    const hxgl::S_VECTOR4 byDualQuat = DualQuatTransform(buffer_.data(), p);
    // The matrix entry holds the columns: row c is output component c.
    for (int c = 0; c < 3; ++c) {
      const float* row = matrixEntry.data() + 4 * c;
      const float byMatrix = p.x * row[0] + p.y * row[1] + p.z * row[2] + row[3];
      EXPECT_NEAR((&byDualQuat.x)[c], byMatrix, 1e-4f) << c;
    }
  }
}

TEST_F(SkinPaletteTest, TheScaledFormReproducesTheBindTimesTheScaledNode) {
  // A turned, moved bind K and a node with scale (2, 3, 4): the scale
  // matrix K S K^-1 then the rigid part must move points as K W does.
  const float r = 1.0f / std::sqrt(3.0f);
  const S_MATRIX44 bind = PaletteRigid({r, r, r, 0}, 0.9f, 1, 2, 3);
  std::array<float, 16> bindRow;
  std::memcpy(bindRow.data(), &bind, sizeof bind);
  const S_MATRIX44 turn = PaletteRigid({0, 0, 1, 0}, 0.5f, 4, 0, -2);
  S_MATRIX44 node = turn;
  const float scale[3] = {2, 3, 4};
  for (int row = 0; row < 3; ++row) {
    for (int c = 0; c < 3; ++c) node.m[row][c] *= scale[row];
  }
  bones_[2] = node;
  UseParts({{{0, 5, 1}}}, {0}, bindRow);
  ASSERT_TRUE(hxgl::BuildSkinPaletteDualQuatScaled(&object_));
  const float* e = buffer_.data();
  for (const hxgl::S_VECTOR4& p : PalettePoints()) {
    const hxgl::S_VECTOR4 expected = PaletteTransform(node, PaletteTransform(bind, p));
    hxgl::S_VECTOR4 scaled{0, 0, 0, 1};
    for (int c = 0; c < 3; ++c) {
      const float* row = e + 8 + 4 * c;
      (&scaled.x)[c] = p.x * row[0] + p.y * row[1] + p.z * row[2] + row[3];
    }
    const hxgl::S_VECTOR4 got = DualQuatTransform(e, scaled);
    EXPECT_NEAR(got.x, expected.x, 1e-3f);
    EXPECT_NEAR(got.y, expected.y, 1e-3f);
    EXPECT_NEAR(got.z, expected.z, 1e-3f);
  }
}

TEST_F(SkinPaletteTest, BadEntriesAndSmallBuffersFail) {
  // The loader checks own bind indices; a base one is checked here.
  UseParts({{{0, 0, 0}, {static_cast<int32_t>(0x80000003u), 5, 0}}}, {0});
  object_.SetSkinning(0, 0);
  EXPECT_FALSE(hxgl::BuildSkinPalette(&object_));
  EXPECT_FLOAT_EQ(buffer_[3], 1.0f);  // the good entry before it is kept
  EXPECT_EQ(buffer_[12], -1.0f);

  UseParts({{{0, 0x80000000u, 0x80000000u}}}, {0});
  object_.SetParent(nullptr);
  EXPECT_FALSE(hxgl::BuildSkinPalette(&object_));

  UseParts({std::vector<Entry>(9)}, {0});
  object_.SetSkinning(1, 1);
  EXPECT_FALSE(hxgl::BuildSkinPalette(&object_));  // 9 x 24 floats > 96
  EXPECT_FALSE(hxgl::BuildSkinPalette(nullptr));
}

}  // namespace
