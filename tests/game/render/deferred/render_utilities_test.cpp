// The rendering layer's small operations: boxes from two corners with flat
// axes opened, the stage light conversion, the matrix copy and the
// terrain loader's height-map reader over the system allocator.

#include "game/render/deferred/render_utilities.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/collision/height_field.h"
#include "engine/collision/pairs/geometry_records.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "engine/core/memory/dx9_system.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tools/data_writers/height_map_writer.h"

namespace {

TEST(RenderUtilitiesTest, MakeBoxOpensOnlyTheFlatAxesOnTheSecondCorner) {
  struct Case {
    hxgl::S_VECTOR4 first, second;
    float expected[8];
  } const cases[] = {
      {{1, 2, 3, 9}, {1, 2, 3, 9}, {1, 2, 3, 0, 1 - 0.0011920929f, 2 - 0.0011920929f, 3 - 0.0011920929f, 0}},
      {{-1, 0, 5, 1}, {4, 0, 6, 1}, {-1, 0, 5, 0, 4, -0.0011920929f, 6, 0}},
      {{0, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0, 1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    hxgl::S_CE_AABB box;
    ASSERT_EQ(MakeBox(&c.first, &c.second, &box), &box);
    float got[8];
    std::memcpy(got, &box, sizeof(got));
    for (int32_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(got[i], c.expected[i]) << i;
  }
  hxgl::S_CE_AABB box{};
  EXPECT_EQ(MakeBox(nullptr, &cases[0].second, &box), nullptr);
  EXPECT_EQ(MakeBox(&cases[0].first, nullptr, &box), nullptr);
  EXPECT_EQ(box.max.x, 0.0f);
}

TEST(RenderUtilitiesTest, StageLightVectorsGoInTheOrderCAThenBWithTheFactors) {
  const StageLightDefinition light{{1, 2, 3, 99}, {4, 5, 6, 99}, {7, 8, 9, 99}, 2.0f, 5.0f, 0.5f};
  StageLightRecord record{};
  ConvertStageLight(&light, &record);
  const float vectors[3][4] = {{7, 8, 9, 1}, {1, 2, 3, 1}, {4, 5, 6, 1}};
  for (int32_t i = 0; i < 3; ++i) {
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(record.vectors[i][k], vectors[i][k]) << i << "," << k;
  }
  EXPECT_FLOAT_EQ(record.factors[0], 0.01f);
  EXPECT_FLOAT_EQ(record.factors[1], 1.5f);
  EXPECT_FLOAT_EQ(record.factors[2], 1.0f);
  EXPECT_FLOAT_EQ(record.factors[3], 4.0f);
  ConvertStageLight(nullptr, &record);  // nothing to convert: nothing written
  EXPECT_FLOAT_EQ(record.factors[3], 4.0f);
}

TEST(RenderUtilitiesTest, CopyMatrixCopiesAllSixteenFloats) {
  hxgl::S_MATRIX44 source;
  float* s = &source.m[0][0];
  for (int32_t i = 0; i < 16; ++i) s[i] = static_cast<float>(i) - 3.5f;
  hxgl::S_MATRIX44 copy{};
  CopyMatrix(&source, &copy);
  EXPECT_EQ(std::memcmp(&copy, &source, sizeof(copy)), 0);
}

TEST(RenderUtilitiesTest, TheHeightMapReaderTakesTheSystemAllocatorAndRefusesABadMap) {
  const std::vector<uint8_t> map = datawriters::BuildHeightMap(
      2, 3, 1.0f, [](int i, int j) { return static_cast<float>(i + j); }, [](int, int) { return false; });
  SystemArena system;
  ASSERT_NE(hxgl::GetSystemAllocator(), nullptr);
  const int32_t before = hxgl::GetSystemAllocator()->GetUsedBlockCount();
  hxgl::CByteArrayInputStream stream;
  ASSERT_TRUE(stream.Open(map.data(), static_cast<uint32_t>(map.size())));
  hxgl::CHeightFieldResource* field = CreateHeightMapCallback(&stream, nullptr);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->Width(), 2u);
  EXPECT_EQ(field->Depth(), 3u);
  EXPECT_GT(hxgl::GetSystemAllocator()->GetUsedBlockCount(), before);
  field->Release();
  EXPECT_EQ(hxgl::GetSystemAllocator()->GetUsedBlockCount(), before);

  const std::vector<uint8_t> truncated(map.begin(), map.begin() + static_cast<std::ptrdiff_t>(map.size() / 2));
  ASSERT_TRUE(stream.Open(truncated.data(), static_cast<uint32_t>(truncated.size())));
  EXPECT_EQ(CreateHeightMapCallback(&stream, nullptr), nullptr);
  EXPECT_EQ(CreateHeightMapCallback(nullptr, nullptr), nullptr);
  EXPECT_EQ(hxgl::GetSystemAllocator()->GetUsedBlockCount(), before);
}

}  // namespace
