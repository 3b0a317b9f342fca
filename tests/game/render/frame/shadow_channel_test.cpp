// The frame blocks' cascaded shadow side: each block's mapper and result
// and the one channel made with the queue's work resources and given back
// with them; a frame allocator without room leaves them out and the queue
// goes on; the cascade splits never decrease.

#include "game/render/frame/shadow_channel.h"

#include <gtest/gtest.h>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/threads/cascade_lsp_shadow_map_channel.h"
#include "engine/core/threads/shadow_map_channel_result.h"
#include "engine/gfx/cascade_lsp_shadow_mapper.h"
#include "engine/gfx/shader_register_block.h"
#include "engine/gfx/shadow_mapper.h"
#include "game/render/frame/render_queue.h"
#include "tests/game/render/frame/render_queue_fixture.h"

namespace {

using render_frame_test::ProgramHeapWorld;

class ShadowChannelTest : public ::testing::Test {
 protected:
  ProgramHeapWorld world_;
};

TEST_F(ShadowChannelTest, WorkResourcesGiveEachBlockAMapperAndAResultAndTakeThemBack) {
  RenderQueue* q = CreateRenderQueue();
  ASSERT_NE(q, nullptr);
  q->Init();
  hxgl::CCascadeLSPShadowMapChannel* channel = q->GetShadowChannel();
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->GetObjectCapacity(), kShadowChannelObjects);
  EXPECT_NE(channel->GetThread(), nullptr);
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
    SCOPED_TRACE(b);
    auto* mapper = dynamic_cast<hxgl::CCascadeLSPShadowMapper*>(q->GetShadowMapper(b));
    ASSERT_NE(mapper, nullptr);
    EXPECT_EQ(mapper->cascadeCount, 2u);
    EXPECT_EQ(mapper->allocator, q->GetFrameAllocator());
    EXPECT_EQ(mapper->ShadowBias()[0], 0.5f);
    EXPECT_EQ(mapper->ShadowBias()[1], 0.0015f);
    // The bias settings are the mapper's own too, not marked changed (a
    // later target change keeps the scene's bias), and no bias comes from
    // the light's depth range.
    EXPECT_EQ(mapper->slopeBias, 1.0f);
    EXPECT_EQ(mapper->constantBias, 0.0015f);
    EXPECT_EQ(mapper->biasChanged, 0);
    EXPECT_EQ(mapper->biasScale, -1.0f);
    hxgl::CShadowMapChannelResult* result = q->GetShadowResult(b);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetMatrixCapacity(), 2u);
    EXPECT_EQ(result->GetObjectCapacity(), 512u);
    for (uint32_t other = 0; other < b; ++other) {
      EXPECT_NE(q->GetShadowResult(other), result);
      EXPECT_NE(q->GetShadowMapper(other), mapper);
    }
  }
  // A second creation keeps what exists.
  EXPECT_TRUE(q->CreateShadowChannel());
  EXPECT_EQ(q->GetShadowChannel(), channel);

  q->ReleaseAll();
  EXPECT_EQ(q->GetShadowChannel(), nullptr);
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
    EXPECT_EQ(q->GetShadowMapper(b), nullptr);
    EXPECT_EQ(q->GetShadowResult(b), nullptr);
  }
  EXPECT_EQ(ProgramHeapWorld::Work()->GetUsedSizeByTag(ALLOC_KIND_GAME_WORK), 0u);
}

TEST_F(ShadowChannelTest, AFrameAllocatorWithoutRoomLeavesTheChannelOutAndTheQueueWorks) {
  RenderQueue* q = CreateRenderQueue();
  ASSERT_NE(q, nullptr);
  q->Init();
  q->ReleaseShadowChannel();
  hxgl::CMemoryAllocator* frame = q->GetFrameAllocator();
  void* hog = frame->Alloc(frame->GetMaxFreeBlockSize() - 0x1000, kGameWorkTag);
  ASSERT_NE(hog, nullptr);
  EXPECT_FALSE(q->CreateShadowChannel());
  EXPECT_EQ(q->GetShadowChannel(), nullptr);
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) EXPECT_EQ(q->GetShadowResult(b), nullptr);
  ASSERT_TRUE(q->BeginFrameBuffer());
  q->EndFrameBuffer();
  frame->Free(hog);
  // Room again: the channel and every result are made.
  EXPECT_TRUE(CreateShadowChannel(q));
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) EXPECT_NE(q->GetShadowResult(b), nullptr);
  EXPECT_FALSE(CreateShadowChannel(nullptr));
}

TEST_F(ShadowChannelTest, WithoutTheTenMebibyteArenaThereAreNoMappersNorChannel) {
  void* workHog = ProgramHeapWorld::Work()->Alloc(ProgramHeapWorld::Work()->GetMaxFreeBlockSize() - 0x1000,
                                                  kGameWorkTag);
  ASSERT_NE(workHog, nullptr);
  RenderQueue* q = CreateRenderQueue();
  ASSERT_NE(q, nullptr);
  q->Init();
  EXPECT_FALSE(q->GetFrameAllocator()->IsSetUp());
  EXPECT_EQ(q->GetShadowChannel(), nullptr);
  EXPECT_FALSE(q->CreateShadowChannel());
  q->InitShadowMappers();
  for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) {
    EXPECT_EQ(q->GetShadowMapper(b), nullptr);
    EXPECT_EQ(q->GetShadowResult(b), nullptr);
  }
  DestroyRenderQueue();
  ProgramHeapWorld::Work()->Free(workHog);
}

TEST(ShadowCascadeSplits, SplitsNeverDecreaseAndRepeatTheLast) {
  struct Case {
    int32_t count;
    float distances[4];
    bool taken;
    float splits[4];
  } cases[] = {
      {2, {2000, 1500}, true, {2000, 2000, 2000, 2000}},
      {2, {2000, 6000}, true, {2000, 6000, 6000, 6000}},
      {4, {10, 30, 20, 40}, true, {10, 30, 30, 40}},
      {0, {1, 2}, false, {}},
      {5, {1, 2}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    hxgl::S_SHADOW_CASCADE_SETTINGS settings{};
    EXPECT_EQ(SetCascadeSplits(&settings, c.count, c.distances), c.taken);
    if (!c.taken) {
      EXPECT_EQ(settings.cascadeCount, 0);
      continue;
    }
    EXPECT_EQ(settings.cascadeCount, c.count);
    EXPECT_EQ(settings.enabledMask, (1u << c.count) - 1u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(settings.cascades[i].split, c.splits[i]) << i;
  }
  EXPECT_FALSE(SetCascadeSplits(nullptr, 2, cases[0].distances));
}

// The mapper's "sbias": half the depth scale and the bias, negated while the
// mapper flips them, the last two values as they stood; marked changed only
// when the value moves.
TEST_F(ShadowChannelTest, TheBiasUploadHalvesTheScaleFlipsBothAndMarksOnlyAChange) {
  hxgl::CShadowMapper* mapper = hxgl::CShadowMapper::Create(ProgramHeapWorld::Work());
  ASSERT_NE(mapper, nullptr);
  hxgl::ShaderRegisterBlock* block = mapper->ParameterBlock();
  const float before[4] = {9.0f, 9.0f, 0.25f, 0.75f};
  hxgl::SetCachedVec4(block, 0, before);
  struct Case {
    uint8_t flip;
    float scale, bias;
    float x, y;
    bool marks;
  };
  const Case cases[] = {
      {0, 1.0f, 0.0015f, 0.5f, 0.0015f, true},
      {0, 1.0f, 0.0015f, 0.5f, 0.0015f, false},  // the same again
      {1, 1.0f, 0.0015f, -0.5f, -0.0015f, true},
      {1, 3.0f, -0.25f, -1.5f, 0.25f, true},
      {0, 3.0f, -0.25f, 1.5f, -0.25f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flip " << int{c.flip} << " scale " << c.scale << " bias " << c.bias);
    mapper->biasFlip = c.flip;
    block->dirty = 0;
    UploadShadowBias(mapper, c.scale, c.bias);
    const float* bias = mapper->ShadowBias();
    EXPECT_EQ(bias[0], c.x);
    EXPECT_EQ(bias[1], c.y);
    EXPECT_EQ(bias[2], 0.25f) << "kept";
    EXPECT_EQ(bias[3], 0.75f) << "kept";
    EXPECT_EQ(block->dirty != 0, c.marks);
  }
  UploadShadowBias(nullptr, 1.0f, 1.0f);
  mapper->Release();
}

}  // namespace
