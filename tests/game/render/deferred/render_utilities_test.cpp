// The rendering layer's small operations: boxes from two corners with flat
// axes opened, the stage light conversion, the matrix copy and the
// terrain loader's height-map reader over the system allocator.

#include "game/render/deferred/render_utilities.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/collision/height_field.h"
#include "engine/collision/pairs/geometry_records.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "engine/scene/camera.h"
#include "engine/scene/terrain/terrain_display_list.h"
#include "tests/engine/gfx/test_shader.h"
#include "tests/engine/scene/terrain/terrain_test_support.h"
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
  StagePointLightConstants record{};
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

// --- scaled textures --------------------------------------------------

// A context of three slots over a small binned heap: slot 0 has no
// attribute records, slot 1 a flagged tag-0 record of 0.5, slot 2 the same
// record unflagged.
class ScaledTextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    arena_ = static_cast<uint8_t*>(std::aligned_alloc(4096, kBytes));
    ASSERT_TRUE(heap_.InitOver(arena_, kBytes));
    context_ = hxgl::CDX9TexContext::Create(&heap_, 3);
    ASSERT_NE(context_, nullptr);
    const float half = 0.5f;
    flagged_[0] = 0x01020000u;  // tag 0, two words, last
    flagged_[1] = 1u;
    std::memcpy(&flagged_[2], &half, 4);
    unflagged_[0] = 0x01020000u;
    unflagged_[1] = 0u;
    std::memcpy(&unflagged_[2], &half, 4);
    slots_[1].attributes = flagged_;
    slots_[2].attributes = unflagged_;
    for (uint32_t i = 0; i < 3; ++i) context_->SetSlot(i, &slots_[i]);
  }
  void TearDown() override {
    hxgl::HoldTexContext(&binding_.context, nullptr);
    if (context_ != nullptr && context_->DropRef() == 1) context_->Destroy();
    EXPECT_EQ(heap_.GetUsedBlockCount(), 0);
    std::free(arena_);
  }

  static constexpr uint32_t kBytes = 16 * 1024;
  uint8_t* arena_ = nullptr;
  hxgl::CMemoryAllocator heap_;
  hxgl::CDX9TexContext* context_ = nullptr;
  uint32_t flagged_[3] = {};
  uint32_t unflagged_[3] = {};
  hxgl::S_DX9_GD_TEX_SLOT slots_[3];
  hxgl::test::TestShader shader_;
  ScaledTexture binding_;
};

TEST_F(ScaledTextureTest, TheScaleComesFromTheFlaggedRecordAndAChangeOfItsStateRequestsATechnique) {
  struct Case {
    int32_t index;
    bool texture;      // a texture is bound
    float scale;
    uint32_t scaled;
    bool requested;    // the shader was flagged by this call
  };
  const Case cases[] = {
      {1, true, 0.5f, 1, true},    // scaled: the state word changes
      {1, true, 0.5f, 1, false},   // the same again: no new request
      {2, true, 1.0f, 0, true},    // an unflagged record gives 1.0
      {0, true, 1.0f, 0, false},   // no records: 1.0, state unchanged
      {3, false, 1.0f, 0, false},  // past the slots: no texture
      {-1, false, 1.0f, 0, false},
  };
  for (const Case& c : cases) {
    shader_.stateFlags = 0;
    SetScaledTexture(&shader_, &binding_, context_, c.index);
    EXPECT_EQ(binding_.texture != nullptr, c.texture) << c.index;
    if (c.texture) {
      EXPECT_EQ(binding_.texture, &slots_[c.index]);
    }
    EXPECT_EQ(binding_.scale, c.scale) << c.index;
    EXPECT_EQ(binding_.scaled, c.scaled) << c.index;
    EXPECT_EQ((shader_.stateFlags & hxgl::SHADER_FLAG_VARIANT_REQUESTED) != 0, c.requested) << c.index;
    // The context is kept, even with no texture bound from it.
    EXPECT_EQ(binding_.context, context_);
    EXPECT_EQ(context_->GetRefCount(), 2);
  }
}

TEST_F(ScaledTextureTest, ANullContextClearsTheTextureAndLetsTheOldContextGo) {
  SetScaledTexture(&shader_, &binding_, context_, 1);
  ASSERT_EQ(context_->GetRefCount(), 2);
  shader_.stateFlags = 0;
  SetScaledTexture(&shader_, &binding_, nullptr, 1);
  EXPECT_EQ(binding_.context, nullptr);
  EXPECT_EQ(binding_.texture, nullptr);
  EXPECT_EQ(binding_.scale, 1.0f);
  EXPECT_EQ(binding_.scaled, 0u);
  EXPECT_NE(shader_.stateFlags & hxgl::SHADER_FLAG_VARIANT_REQUESTED, 0u);
  EXPECT_EQ(context_->GetRefCount(), 1);
  // Without a binding nothing happens; without a shader the binding still
  // takes the texture.
  SetScaledTexture(&shader_, nullptr, context_, 1);
  EXPECT_EQ(context_->GetRefCount(), 1);
  SetScaledTexture(nullptr, &binding_, context_, 1);
  EXPECT_EQ(binding_.scaled, 1u);
  EXPECT_EQ(context_->GetRefCount(), 2);
}

// --- pending queues ---------------------------------------------------

TEST(PendingQueueTest, TheLockIsTakenOnlyWhileEntriesWait) {
  PendingQueueRecord record;
  // An empty queue is marked without its lock: held here, a lock taken
  // would never return.
  record.lock.Lock();
  MarkPendingUnderLock(&record);
  EXPECT_EQ(record.pending.load(), 1);
  record.lock.Unlock();

  // With entries waiting the lock is taken and given back.
  record.pending.store(0);
  record.writePosition.store(3);
  MarkPendingUnderLock(&record);
  EXPECT_EQ(record.pending.load(), 1);
  EXPECT_TRUE(record.lock.TryLock());
  record.lock.Unlock();

  MarkPendingUnderLock(nullptr);
}

// --- stage terrain ----------------------------------------------------

class StageTerrainDrawTest : public hxgl::test::TerrainTest {
 protected:
  void SetUp() override {
    TerrainTest::SetUp();
    // Two levels below the root over 64 units: leaves of 16.
    terrain_ = Load(datawriters::QuadtreeTerrain(2, 64.0f, true));
    ASSERT_NE(terrain_, nullptr);
    list_ = hxgl::CTerrainDisplayList::Create(&allocator, terrain_->counts.leafNodes + terrain_->counts.nodes);
    ASSERT_NE(list_, nullptr);
    camera_.Setup({0, 60, 90, 1}, {0, 0, 0, 1}, {0, 1, 0, 0}, 0, 1.2f, 0.5f, 2000, 1.5f, 1);
  }
  void TearDown() override {
    if (list_ != nullptr) list_->Release();
    if (terrain_ != nullptr) terrain_->Release();
    TerrainTest::TearDown();
  }

  hxgl::CBlendMapTerrain* terrain_ = nullptr;
  hxgl::CTerrainDisplayList* list_ = nullptr;
  hxgl::CCamera camera_;
};

TEST_F(StageTerrainDrawTest, TheLevelOfDetailScaleIsMorphStartTimesTheDistanceFactorOverTheHalfAngle) {
  struct Case {
    float morphStart, distanceFactor;
  };
  const Case cases[] = {{1.0f, 0.5f}, {0.5f, 2.0f}, {0.25f, 8.0f}};
  for (const Case& c : cases) {
    list_->SetMorphStartFraction(c.morphStart);
    terrain_->parameters.distanceFactor = c.distanceFactor;
    ASSERT_TRUE(DrawStageTerrain(list_, terrain_, &camera_.params));
    // The root range 2^(D-1) x leaf / (2 tan(fov/2) x scale): the field of
    // view cancels out.
    EXPECT_FLOAT_EQ(list_->rootRange, 2.0f * 16.0f / (2.0f * c.morphStart * c.distanceFactor))
        << c.morphStart << " " << c.distanceFactor;
    EXPECT_EQ(list_->flags & hxgl::kTerrainListWorldNotIdentity, 0u);
    EXPECT_GT(list_->count, 0u);
  }
}

TEST_F(StageTerrainDrawTest, AScaleThatIsNotFiniteDrawsEveryVisibleLeafAndNoListFails) {
  terrain_->parameters.distanceFactor = 1.0f;
  camera_.params.fieldOfView = 0.0f;  // tan 0: no finite scale
  ASSERT_TRUE(DrawStageTerrain(list_, terrain_, &camera_.params));
  EXPECT_EQ(list_->rootRange, FLT_MAX);
  EXPECT_FALSE(DrawStageTerrain(nullptr, terrain_, &camera_.params));
  // No terrain: an empty draw that still succeeds.
  EXPECT_TRUE(DrawStageTerrain(list_, nullptr, &camera_.params));
}

}  // namespace
