#include "engine/core/threads/model_object_channel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/engine/core/threads/channel_doubles.h"

namespace {

using namespace hxgl;

class ModelObjectChannelTest : public ChannelTestEnv {
 protected:
  // Every command gets the same count as the items, so the buffer has room for each item to carry
  // one of every command. The caller owns the channel and has to Release it.
  CModelObjectChannel* Make(uint32_t items, CSafeResource* cloth = nullptr) {
    ModelObjectCounts counts{};
    counts.items = items;
    for (uint32_t& c : counts.commands) c = items;
    const ModelObjectThreadSettings settings{nullptr, 32768, 4};
    return CModelObjectChannel::Create(nullptr, &counts, cloth, &settings, &kFakeModelCommands,
                                       &kFakeClothServices);
  }
  // Command bytes not listed stay 0 from the value-initialisation, and a 0 ends the item early.
  // The index is not checked, so pass at most eight commands.
  static ModelObjectItemHeader Header(std::initializer_list<uint8_t> commands) {
    ModelObjectItemHeader h{};
    h.attachmentExtraIndex = -1;
    uint32_t i = 0;
    for (uint8_t c : commands) h.commands[i++] = c;
    return h;
  }
};

// With 8-byte pointers the first record takes 3 x 8 + 16 = 40 bytes. Together with the 48-byte
// header that is 88, rounded up to 96. The two later records add 2 x 16 = 32, which gives 128.
TEST_F(ModelObjectChannelTest, BufferSizeCountsNativeRecordSizes) {
  ModelObjectCounts counts{};
  EXPECT_EQ(CModelObjectChannel::BufferSize(counts), 0u);
  counts.items = 1;
  counts.commands[MOC_BLEND_MOTIONS_MASKED] = 1;
  // 48-byte header and a record of three pointers and 16 bytes more,
  // rounded up to 16.
  EXPECT_EQ(CModelObjectChannel::BufferSize(counts), 96u);
  counts.commands[MOC_BONE_CONSTRAINTS] = 2;  // two pointers each
  EXPECT_EQ(CModelObjectChannel::BufferSize(counts), 128u);
  // This many headers alone come to far more than 32 bits can hold. The size is then reported as 0
  // instead of a wrapped, much too small number.
  counts.items = 0x7FFFFFFF;
  EXPECT_EQ(CModelObjectChannel::BufferSize(counts), 0u);
}

TEST_F(ModelObjectChannelTest, AppendRefusesWhatDoesNotFit) {
  CModelObjectChannel* channel = Make(1);
  ASSERT_NE(channel, nullptr);
  const BlendMotionsArgs blend{};
  const void* records[8] = {&blend};
  const ModelObjectItemHeader item = Header({MOC_BLEND_MOTIONS});
  const uint32_t capacity = channel->GetWriteBuffer()->capacity;
  uint32_t appended = 0;
  while (channel->AppendItem(item, records)) ++appended;
  // The loop ends at the first refusal, so the count is the whole number of items that fit. A tail
  // shorter than one item stays unused.
  EXPECT_EQ(appended, capacity / ModelObjectItemSize(item));
  EXPECT_LE(channel->GetWriteBuffer()->used, capacity);
  // A command with a record but none given is refused too.
  CModelObjectChannel* other = Make(4);
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(other->AppendItem(item, nullptr));
  EXPECT_EQ(other->GetWriteBuffer()->count, 0u);
  other->Release();
  channel->Release();
}

TEST_F(ModelObjectChannelTest, ItemsRunTheirCommandsInOrderAndStopAfterTheEighth) {
  CModelObjectChannel* channel = Make(8);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(std::memcmp(channel->GetControlBlock()->magic, "OM00", 4), 0);
  const MotionTimeArgs motion{};
  const BoneConstraintArgs constraint{};
  // Records are matched to commands by position: slot 0 belongs to command 5 and slot 2 to command
  // 17. The other commands here take no record, so their slots may be null.
  const void* eight[8] = {&motion, nullptr, &constraint, nullptr, nullptr, nullptr, nullptr, nullptr};
  // Eight commands, no 0 byte: the next item starts right after them.
  ASSERT_TRUE(channel->AppendItem(Header({5, 6, 17, 6, 30, 25, 11, 12}), eight));
  const void* none[8] = {};
  // From this item only the 6 runs. 99 is skipped without ending the item, while the 0 ends it
  // before the 5, which is why the 5 needs no record here.
  ASSERT_TRUE(channel->AppendItem(Header({99, 6, 0, 5}), none));  // 99 runs nothing
  channel->Flip();
  channel->Flip();  // returns once the worker is done
  const uint8_t expected[] = {5, 6, 17, 6, 30, 25, 11, 12, 6};
  // An assert, because the comparison below means something only if exactly nine commands ran:
  // eight from the first item and one from the second.
  ASSERT_EQ(doubles_.ran.load(), static_cast<int32_t>(sizeof(expected)));
  EXPECT_EQ(std::memcmp(doubles_.order, expected, sizeof(expected)), 0);
  channel->Release();
}

TEST_F(ModelObjectChannelTest, PoseItemsOfSkeletonsOverTheBufferAreRefused) {
  CModelObjectChannel* channel = Make(4);
  ASSERT_NE(channel, nullptr);
  // Sized for the largest case, 200 bones, and filled with 0xEE so that any byte written past the
  // expected end shows up.
  std::vector<uint8_t> saved(200 * kModelObjectPoseBoneBytes, 0xEE);
  const PoseCopyArgs save{1, saved.data()};
  const void* records[8] = {nullptr, &save};
  struct Case {
    uint32_t bones;
    bool runs;
  };
  for (const Case c : {Case{128, true}, Case{129, false}, Case{200, false}}) {
    SCOPED_TRACE(c.bones);
    doubles_.boneCount = c.bones;
    doubles_.ran = 0;
    std::fill(saved.begin(), saved.end(), 0xEE);
    // AppendItem accepts the item even at 129 bones. The bone count is judged later, when the
    // worker comes to run it.
    ASSERT_TRUE(channel->AppendItem(Header({MOC_POSE_RESET_TO_BIND, MOC_POSE_COPY}), records));
    channel->Flip();
    channel->Flip();
    EXPECT_EQ(doubles_.ran.load(), c.runs ? 1 : 0);
    // Exactly bone count x 48 bytes are saved, and nothing past them.
    const uint32_t copied = c.runs ? c.bones * kModelObjectPoseBoneBytes : 0;
    for (uint32_t i = 0; i < saved.size(); ++i) {
      ASSERT_EQ(saved[i], i < copied ? static_cast<uint8_t>(i * 7 + 1) : 0xEE) << i;
    }
  }
  // The count adds up over the batches: 129 and 200 bones were refused, 128 was not.
  EXPECT_EQ(channel->GetRefusedItemCount(), 2u);
  channel->Release();
}

TEST_F(ModelObjectChannelTest, FlipWaitsForTheBatchAndItsClothJobs) {
  FakeClothChannel cloth;
  CModelObjectChannel* channel = Make(8, &cloth);
  ASSERT_NE(channel, nullptr);
  // The channel holds its own reference beside the test's. Its Release has to drop that one again,
  // which the last line checks.
  EXPECT_EQ(cloth.GetRefCount(), 2);
  int32_t plainSet = 0, skinnedSet = 0, skin = 0;
  const ClothStepArgs step{&plainSet, 0.5f};
  const ClothStepSkinnedArgs skinned{&skin, 0, &skinnedSet, 0.25f};
  const ClothSetArgs reset{&plainSet};
  const void* records[8] = {&step, &skinned, &reset};
  ModelObjectItemHeader item = Header({MOC_CLOTH_STEP, MOC_CLOTH_STEP_SKINNED, MOC_CLOTH_SET_BEGIN_UPDATE});
  item.skeletonIndex = 3;
  ASSERT_TRUE(channel->AppendItem(item, records));
  channel->Flip();
  std::atomic<bool> flipped{false};
  // The second Flip runs on its own thread because it blocks until the cloth jobs are counted
  // down, and this test is what counts them down.
  std::thread producer([&] {
    channel->Flip();
    flipped.store(true);
  });
  // Both submissions must have been seen before the job list is read, since the worker is the one
  // filling it.
  ASSERT_TRUE(WaitUntil([&] { return doubles_.submitted.load() == 2 && doubles_.resetRequests.load() == 1; }));
  for (int i = 0; i < 1000; ++i) pf::os::Sleep(0);
  // The jobs are still out: the flip waits for them.
  EXPECT_FALSE(flipped.load());
  EXPECT_EQ(doubles_.submittedTo, &cloth);
  ASSERT_EQ(doubles_.clothJobs.size(), 2u);
  const FakeClothJob& plain = doubles_.clothJobs[0];
  const FakeClothJob& withSkin = doubles_.clothJobs[1];
  EXPECT_EQ(plain.clothSet, &plainSet);
  EXPECT_EQ(plain.timeStep, 0.5f);
  // The variation comes from the item header's skeletonIndex, not from the step's record.
  EXPECT_EQ(plain.variation, 3);
  EXPECT_EQ(plain.skinningRecord, nullptr);
  EXPECT_EQ(withSkin.clothSet, &skinnedSet);
  EXPECT_EQ(withSkin.timeStep, 0.25f);
  EXPECT_EQ(withSkin.skinningRecord, &skin);
  // Plays the part of finished cloth jobs. Without both decrements the producer's Flip would keep
  // waiting and the join would hang.
  for (const FakeClothJob& job : doubles_.clothJobs) pf::os::InterlockedDecrement(job.pendingCounter);
  producer.join();
  EXPECT_EQ(channel->GetPendingClothJobs(), 0);
  channel->Release();
  EXPECT_EQ(cloth.GetRefCount(), 1);
}

// A step needs the cloth channel and is dropped without one, but the begin-update command in the
// same item still runs.
TEST_F(ModelObjectChannelTest, WithoutAClothChannelClothStepsAreNotQueued) {
  CModelObjectChannel* channel = Make(4);
  ASSERT_NE(channel, nullptr);
  int32_t set = 0;
  const ClothStepArgs step{&set, 0.5f};
  const ClothSetArgs reset{&set};
  const void* records[8] = {&step, &reset};
  ASSERT_TRUE(channel->AppendItem(Header({MOC_CLOTH_STEP, MOC_CLOTH_SET_BEGIN_UPDATE}), records));
  channel->Flip();
  channel->Flip();
  EXPECT_EQ(doubles_.submitted.load(), 0);
  EXPECT_EQ(doubles_.resetRequests.load(), 1);
  channel->Release();
}

TEST_F(ModelObjectChannelTest, EmptyFlipDoesNotWakeTheWorker) {
  CModelObjectChannel* channel = Make(2);
  ASSERT_NE(channel, nullptr);
  channel->Flip();
  // The worker still waits: its event was never set.
  EXPECT_FALSE(channel->GetControlBlock()->thread->GetStartEvent()->IsSet());
  channel->Release();
}

TEST_F(ModelObjectChannelTest, DestroyWhileBusyWaitsForTheBatchAndEnds) {
  const int32_t before = SystemBlocks();
  for (int round = 0; round < 20; ++round) {
    CModelObjectChannel* channel = Make(64);
    ASSERT_NE(channel, nullptr);
    const void* none[8] = {};
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(channel->AppendItem(Header({6, 30}), none));
    // Only one Flip, so Release may arrive while the worker is still busy with the 64 items.
    channel->Flip();
    channel->Release();
  }
  // The same block count after 20 rounds shows that each channel gave its system allocations back.
  EXPECT_EQ(SystemBlocks(), before);
}

}  // namespace
