// The flag cloth's textures: the triple and the pair bound into a texture
// context within its entries only, from the texture pool and the texture
// table, and changes queued in the frame block being written (dropped when
// its ring is full, forgotten when the queue is released) or bound at once.

#include "game/stage/stage_flag_textures.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "game/render/frame/render_queue.h"
#include "game/render/frame/texture_table.h"
#include "game/stage/stage_texture_pool.h"
#include "tests/support/test_allocator.h"

namespace {

using hxgl::S_DX9_GD_TEX_SLOT;

// The nine textures are dealt out so that an index reveals its source: pool slot r holds texture
// 3r, and table row r holds 3r + 1 and 3r + 2. A triple for number 1 must therefore show textures
// 3, 4 and 5.
class StageFlagTexturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int32_t r = 0; r < 3; ++r) {
      slotContexts_[r] = hxgl::CDX9TexContext::Create(&allocator_, 1);
      ASSERT_NE(slotContexts_[r], nullptr);
      slotContexts_[r]->SetSlot(0, &textures_[r * 3]);
      slots_[r].context = slotContexts_[r];
      rows_[r].textures[0] = &textures_[r * 3 + 1];
      rows_[r].textures[1] = &textures_[r * 3 + 2];
    }
    pool_.slots = slots_;
    pool_.slotCount = 3;
    // The texture table is global. It is saved by value and restored in TearDown, because the rows
    // installed here are members that die with the fixture.
    savedTable_ = *GetTextureTable();
    GetTextureTable()->rows = rows_;
    GetTextureTable()->rowCount = 3;
    // Six entries, 0 to 5: a triple can start at 3 at the latest, a pair at 4.
    context_ = hxgl::CDX9TexContext::Create(&allocator_, 6);
    ASSERT_NE(context_, nullptr);
  }
  void TearDown() override {
    *GetTextureTable() = savedTable_;
    for (hxgl::CDX9TexContext* context : slotContexts_) {
      // DropRef answers the count from before the drop, so 1 marks the last holder, who then has
      // to call Destroy.
      if (context != nullptr && context->DropRef() == 1) context->Destroy();
    }
    if (context_->DropRef() == 1) context_->Destroy();
    // The queue goes while the program heap still stands on the arena. Only then is the heap taken
    // off it, before the arena itself is freed with the fixture.
    DestroyRenderQueue();
    if (arena_ != nullptr) GetProgramHeap().heap.Init(nullptr, 0);
  }
  RenderQueue* MakeQueue() {
    // The heap needs its arena before the queue is created. Tests that never call this leave
    // arena_ null, and TearDown then leaves the heap alone.
    arena_ = std::make_unique<uint8_t[]>(kArenaBytes);
    EXPECT_TRUE(GetProgramHeap().heap.Init(arena_.get(), kArenaBytes));
    RenderQueue* queue = CreateRenderQueue();
    EXPECT_NE(queue, nullptr);
    return queue;
  }

  static constexpr uint32_t kArenaBytes = 16u << 20;
  std::unique_ptr<uint8_t[]> arena_;
  S_DX9_GD_TEX_SLOT textures_[9];
  hxgl::CDX9TexContext* slotContexts_[3] = {};
  StageTexturePoolSlot slots_[3];
  StageTexturePool pool_;
  TextureTableRow rows_[3];
  TextureTable savedTable_;
  TestAllocator allocator_;
  hxgl::CDX9TexContext* context_ = nullptr;
};

TEST_F(StageFlagTexturesTest, TheTripleAndThePairFillOnlyEntriesTheContextHas) {
  EXPECT_TRUE(FillTextureTriple(1, 3, &pool_, context_));
  EXPECT_EQ(context_->GetSlot(3), &textures_[3]);
  EXPECT_EQ(context_->GetSlot(4), &textures_[4]);
  EXPECT_EQ(context_->GetSlot(5), &textures_[5]);
  // Starting at 4 would need entries 4, 5 and 6. The fill is refused as a whole: entry 4 keeps
  // texture 4 and does not receive texture 6 from slot 2.
  EXPECT_FALSE(FillTextureTriple(2, 4, &pool_, context_)) << "entry 6 is past the context";
  EXPECT_EQ(context_->GetSlot(4), &textures_[4]);
  EXPECT_FALSE(FillTextureTriple(3, 0, &pool_, context_)) << "no slot or row 3";
  // The pool still has three slots here, so only the table's own row count can refuse number 1.
  GetTextureTable()->rowCount = 1;
  EXPECT_FALSE(FillTextureTriple(1, 0, &pool_, context_)) << "slot 1 but no table row 1";
  GetTextureTable()->rowCount = 3;
  EXPECT_FALSE(FillTextureTriple(0, -1, &pool_, context_));

  // The pair takes the first entry before the row, the reverse of the triple's order. Row 2 holds
  // textures 7 and 8.
  EXPECT_TRUE(FillTexturePair(0, 2, &pool_, context_));
  EXPECT_EQ(context_->GetSlot(0), &textures_[7]);
  EXPECT_EQ(context_->GetSlot(1), &textures_[8]);
  EXPECT_FALSE(FillTexturePair(5, 0, &pool_, context_));
  EXPECT_FALSE(FillTexturePair(0, 0, &pool_, nullptr));
}

TEST_F(StageFlagTexturesTest, AnImmediateRowBindsAtOnceWithoutARenderQueue) {
  // The mask has one bit per kind, numbered by the kind's value. With only the single kind's bit
  // set, a triple of the same row still takes the way through the queue.
  slots_[0].immediateKinds = 1u << kTextureOverrideSingle;
  EXPECT_TRUE(QueueTextureOverride(&pool_, 0, kTextureOverrideSingle, context_, 2, 0, false));
  EXPECT_EQ(context_->GetSlot(2), &textures_[0]);
  EXPECT_FALSE(QueueTextureOverride(&pool_, 0, kTextureOverrideTriple, context_, 0, 0, false))
      << "queued, but there is no frame block";
}

TEST_F(StageFlagTexturesTest, ChangesWaitInTheWriteBlocksRingUntilItIsDrawnAndAFullRingDrops) {
  RenderQueue* queue = MakeQueue();
  ASSERT_NE(queue, nullptr);
  ASSERT_TRUE(queue->BeginFrameBuffer());
  const uint32_t block = queue->GetWriteIndex();
  // The last argument picks the ring: true goes to ring 1, false to ring 0. The 7 is only carried
  // along in the record.
  EXPECT_TRUE(QueueTextureOverride(&pool_, 1, kTextureOverridePair, context_, 0, 7, true));
  EXPECT_EQ(context_->GetSlot(0), nullptr) << "not before the block is drawn";
  TextureOverrideRing* field = queue->GetTextureOverrideRing(block, 1);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->count, 1);
  EXPECT_EQ(field->records[0].secondValue, 7);
  EXPECT_EQ(queue->GetTextureOverrideRing(block, 0)->count, 0);

  // Counting starts at 1 because the pair above already holds the first record, so the loop fills
  // the ring exactly to its capacity.
  for (int32_t i = 1; i < kTextureOverrideRingCapacity; ++i) {
    ASSERT_TRUE(QueueTextureOverride(&pool_, 2, kTextureOverrideTriple, context_, 3, 0, true));
  }
  EXPECT_FALSE(QueueTextureOverride(&pool_, 0, kTextureOverrideTriple, context_, 3, 0, true)) << "full";
  EXPECT_EQ(field->count, kTextureOverrideRingCapacity);

  // Applying writes the waiting records into their contexts and empties the ring. Had the refused
  // triple of row 0 been kept, entry 3 would now show texture 0.
  ApplyTextureOverrides(&pool_, block);
  EXPECT_EQ(field->count, 0);
  EXPECT_EQ(context_->GetSlot(0), &textures_[4]);
  EXPECT_EQ(context_->GetSlot(3), &textures_[6]) << "row 2, not the dropped row 0";
  EXPECT_EQ(queue->GetTextureOverrideRing(3, 0), nullptr);
  EXPECT_EQ(queue->GetTextureOverrideRing(block, 2), nullptr);
}

TEST_F(StageFlagTexturesTest, AReleasedQueueForgetsTheChangesThatWaitedInItsBlocks) {
  RenderQueue* queue = MakeQueue();
  ASSERT_NE(queue, nullptr);
  ASSERT_TRUE(queue->BeginFrameBuffer());
  const uint32_t block = queue->GetWriteIndex();
  // If this record survived the release, applying the block would put texture 4 into entry 0.
  ASSERT_TRUE(QueueTextureOverride(&pool_, 1, kTextureOverridePair, context_, 0, 0, false));
  // The stage that queued them goes with the render system; its contexts
  // must not be written afterwards.
  queue->ReleaseAll();
  EXPECT_EQ(queue->GetTextureOverrideRing(block, 0)->count, 0);
  ApplyTextureOverrides(&pool_, block);
  EXPECT_EQ(context_->GetSlot(0), nullptr);
}

TEST_F(StageFlagTexturesTest, ADesignsTexturesGoToPairFourOrSixOnlyWhenLoaded) {
  hxgl::CDX9TexContext* material = hxgl::CDX9TexContext::Create(&allocator_, 8);
  ASSERT_NE(material, nullptr);
  // With the pair kind immediate in every slot, the designs bind at once and the test needs no
  // render queue.
  for (StageTexturePoolSlot& slot : slots_) slot.immediateKinds = 1u << kTextureOverridePair;
  EXPECT_TRUE(ApplyFlagDesignTexture(&pool_, material, false, 1, false));
  EXPECT_EQ(material->GetSlot(4), &textures_[4]);
  EXPECT_EQ(material->GetSlot(5), &textures_[5]);
  EXPECT_TRUE(ApplyFlagDesignTexture(&pool_, material, true, 2, false));
  EXPECT_EQ(material->GetSlot(6), &textures_[7]);
  // One missing texture of the two is enough to refuse the design, and the entries bound before
  // keep their textures.
  rows_[0].textures[1] = nullptr;  // not loaded
  EXPECT_FALSE(ApplyFlagDesignTexture(&pool_, material, false, 0, false));
  EXPECT_FALSE(ApplyFlagDesignTexture(&pool_, material, false, -1, false));
  EXPECT_EQ(material->GetSlot(4), &textures_[4]);
  if (material->DropRef() == 1) material->Destroy();
}

}  // namespace
