// The stage's dynamic model pool: models read through its callbacks share
// one vertex and one index stream at growing offsets, a model that would
// pass a capacity is refused with the pool unchanged, and the pool is
// made and given back whole.

#include "game/stage/stage_dynamic_model.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/m1g_writer.h"

namespace {

class StageDynamicModelTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
  }
  void TearDown() override {
    ReleaseDynamicModelPool(&pool_);
    EXPECT_EQ(allocator_.GetUsedSize(), 0u);
    GfxDeviceTest::TearDown();
  }
  // Offers `bytes` bytes of vertices (stride 4) to the pool's callback.
  bool OfferVertices(uint32_t bytes) {
    std::vector<uint8_t> data(bytes, 0x11);
    hxgl::CByteArrayInputStream stream;
    stream.Open(data.data(), bytes);
    const hxgl::S_MODEL_VERTEX_BUFFER_HEADER header{0, 4, bytes / 4, 0};
    hxgl::S_MODEL_VERTEX_BUFFER out{};
    uint32_t read = 0;
    const bool ok = pool_.CreateVertexStream(&out, &read, &header, &stream, device_);
    if (ok) {
      offsets_.push_back(out.offset);
      out.stream->Release();
    }
    return ok;
  }
  bool OfferIndices(uint32_t count, uint32_t bits, uint32_t* first = nullptr) {
    std::vector<uint8_t> data(count * bits / 8, 0x22);
    hxgl::CByteArrayInputStream stream;
    stream.Open(data.data(), static_cast<uint32_t>(data.size()));
    const hxgl::S_MODEL_INDEX_BUFFER_HEADER header{count, bits, 0};
    hxgl::S_MODEL_INDEX_BUFFER out{};
    uint32_t read = 0;
    const bool ok = pool_.CreateIndexStream(&out, &read, &header, &stream, device_);
    if (ok) {
      if (first != nullptr) *first = out.offset;
      out.stream->Release();
    }
    return ok;
  }

  TestAllocator allocator_;
  CStageDynamicModel pool_;
  std::vector<uint32_t> offsets_;
};

TEST_F(StageDynamicModelTest, ReleasingAPoolNeverSetUpDoesNothing) {
  ReleaseDynamicModelPool(&pool_);
  EXPECT_EQ(pool_.poolIndex, -1);
  ResetDynamicModelPool(&pool_);
  EXPECT_FALSE(OfferVertices(16)) << "no shared stream yet";
}

TEST_F(StageDynamicModelTest, TheSetUpMakesTheStreamsTheContextAndTheTables) {
  ASSERT_TRUE(SetUpDynamicModelPool(&pool_, 3, &allocator_));
  EXPECT_EQ(pool_.poolIndex, 3);
  EXPECT_EQ(pool_.budget, kDynamicModelBudget);
  ASSERT_NE(pool_.vertexStream, nullptr);
  EXPECT_EQ(pool_.vertexStream->length, kDynamicVertexCapacity);
  ASSERT_NE(pool_.indexStream, nullptr);
  ASSERT_NE(pool_.textureContext, nullptr);
  EXPECT_EQ(pool_.textureContext->GetSlotCount(), kDynamicTextureCount);
  for (uint32_t i = 0; i < kDynamicTextureCount; ++i) {
    EXPECT_EQ(pool_.textureContext->GetSlot(i), pool_.textureSlots[i]) << i;
  }
  EXPECT_EQ(pool_.overrides[39].index, -1);
  EXPECT_EQ(pool_.modelList.capacity, kDynamicModelCapacity);
  // A second set-up releases the first.
  ASSERT_TRUE(SetUpDynamicModelPool(&pool_, 4, &allocator_));
  EXPECT_EQ(pool_.poolIndex, 4);
}

// Exactly the remaining capacity is accepted; one byte more is refused
// and the pool keeps its offset.
TEST_F(StageDynamicModelTest, VerticesFillTheSharedStreamUpToItsCapacity) {
  ASSERT_TRUE(SetUpDynamicModelPool(&pool_, 0, &allocator_));
  ASSERT_TRUE(OfferVertices(64));
  ASSERT_TRUE(OfferVertices(kDynamicVertexCapacity - 64 - 4));
  EXPECT_FALSE(OfferVertices(8));
  EXPECT_EQ(pool_.vertexBytesUsed, kDynamicVertexCapacity - 4);
  ASSERT_TRUE(OfferVertices(4));
  EXPECT_EQ(offsets_, (std::vector<uint32_t>{0, 64, kDynamicVertexCapacity - 4}));
  EXPECT_EQ(pool_.vertexBytesUsed, kDynamicVertexCapacity);
  ResetDynamicModelPool(&pool_);
  EXPECT_EQ(pool_.vertexBytesUsed, 0u);
}

// 16-bit indices sit at 2 x the indices used, 32-bit ones at 4 x; the
// model is told its first index.
TEST_F(StageDynamicModelTest, IndicesAreCountedInTheirWidth) {
  ASSERT_TRUE(SetUpDynamicModelPool(&pool_, 0, &allocator_));
  uint32_t first = 99;
  ASSERT_TRUE(OfferIndices(100, 16, &first));
  EXPECT_EQ(first, 0u);
  ASSERT_TRUE(OfferIndices(10, 32, &first));
  EXPECT_EQ(first, 100u);
  EXPECT_EQ(pool_.indicesUsed, 110u);
  // 32-bit: 4 x 110 = 440 bytes in, so 16,274 more fit and 16,275 not.
  EXPECT_FALSE(OfferIndices((kDynamicIndexCapacity - 440) / 4 + 1, 32));
  EXPECT_TRUE(OfferIndices((kDynamicIndexCapacity - 440) / 4, 32));
  EXPECT_FALSE(OfferIndices(1, 8)) << "an 8-bit width";
}

TEST_F(StageDynamicModelTest, AModelIsReadIntoTheSharedStreams) {
  ASSERT_TRUE(SetUpDynamicModelPool(&pool_, 0, &allocator_));
  const std::vector<uint8_t> bytes = datawriters::BuildM1g(datawriters::SampleM1g());
  for (int32_t k = 0; k < 2; ++k) {
    hxgl::CByteArrayInputStream stream;
    stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
    hxgl::CModelData* model = hxgl::CModelData::CreateFromStream(&stream, device_, &allocator_, &pool_);
    ASSERT_NE(model, nullptr) << k;
    ASSERT_NE(model->vertexBuffers, nullptr);
    EXPECT_EQ(model->vertexBuffers->entries[0].stream, pool_.vertexStream);
    EXPECT_TRUE(AddDynamicModel(&pool_, model));
    model->Release();
  }
  EXPECT_EQ(pool_.modelList.count, 2u);
  EXPECT_GT(pool_.vertexBytesUsed, 0u);
}

}  // namespace
