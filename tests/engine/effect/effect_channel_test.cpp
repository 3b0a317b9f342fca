/*
 * Runs the effect channel against tables of callbacks that record what its worker thread does. The
 * test thread opens a batch with BeginBatch, posts messages and closes it with EndBatch; the
 * worker turns the messages into callbacks and then finishes the batch's display list if it has
 * one. Because the callbacks run on another thread, the tests wait for a counter, the log or the
 * handed-batch count before they check the worker's results.
 */
#include "engine/effect/effect_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/effect/effect_object.h"
#include "tests/engine/core/threads/thread_test_env.h"
#include "tests/engine/effect/effect_test_files.h"
#include "tests/support/test_allocator.h"

namespace hxgl {
namespace {

// Shared by the test thread and the worker. The lock guards log and the counters are atomic, but
// lastList and lastWord are plain, so they may be read only after waiting for a finish that
// follows the writes.
struct ChannelTestCalls {
  std::mutex lock;
  std::vector<int> log;  // kind of call, in order
  std::atomic<int32_t> live{0};
  std::atomic<int32_t> finished{0};
  std::atomic<int32_t> registered{0};
  void* lastList = nullptr;
  uint32_t lastWord = 0;
  void Add(int what) {
    std::lock_guard<std::mutex> g(lock);
    log.push_back(what);
  }
};
// The callbacks capture nothing, so they find the running test's recorder through this pointer.
ChannelTestCalls* g_effectCalls = nullptr;

enum { kChannelClock = 1, kChannelSub = 2, kChannelEmitters = 10, kChannelLayers = 11, kChannelSetList = 13, kChannelSubEffects = 14, kChannelRegister = 15 };

struct ChannelTestLinkedEffect {
  ChannelTestLinkedEffect* next;
};

const EffectServices kChannelTestServices{
    [](void*, float) { g_effectCalls->Add(kChannelClock); },
    [](void*) { g_effectCalls->Add(kChannelSub); },
    [](int32_t delta) { g_effectCalls->live.fetch_add(delta); },
    [](void* object, IEffectEngine* reg, void*) {
      g_effectCalls->Add(kChannelEmitters);
      reg->Register(object, 2.0f);  // an emitter registering itself
    },
    [](void*, IEffectEngine*, void*) { g_effectCalls->Add(kChannelLayers); },
    [](void* object) -> void* { return static_cast<ChannelTestLinkedEffect*>(object)->next; },
    [](void*, void*) { g_effectCalls->Add(kChannelSetList); },
    [](void*, void*) { g_effectCalls->Add(kChannelSubEffects); },
    [](void* list, void*, float, void* tag) {
      g_effectCalls->Add(kChannelRegister);
      g_effectCalls->lastList = list;
      g_effectCalls->lastWord = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(tag));
      g_effectCalls->registered.fetch_add(1);
    },
    [](void*, void*) { g_effectCalls->finished.fetch_add(1); },
    [](void*, float) {},
    [](void* effect) { return effect != nullptr && static_cast<ChannelTestLinkedEffect*>(effect)->next == nullptr; },
    [](void* object) -> void* { return object; },
    nullptr,
};

class EffectChannelTest : public ThreadTestEnv {
 protected:
  void SetUp() override {
    ThreadTestEnv::SetUp();
    g_effectCalls = &calls_;
  }
  // A callback after this point would go through a null pointer, so a test has to release its
  // channel before it ends.
  void TearDown() override { g_effectCalls = nullptr; }
  CEffectChannel* Make(uint32_t capacity) {
    CEffectChannel* channel = CEffectChannel::Create(nullptr, nullptr, capacity, &kChannelTestServices);
    // A channel whose worker does not start is released here, so the caller sees null for either
    // failure and has nothing to clean up.
    if (channel != nullptr && !channel->StartWorker(3)) {
      channel->Release();
      return nullptr;
    }
    return channel;
  }
  ChannelTestCalls calls_;
};

TEST_F(EffectChannelTest, ABatchRunsItsMessagesAndFinishesItsDisplayList) {
  const int32_t before = SystemBlocks();
  CEffectChannel* channel = Make(8);
  ASSERT_NE(channel, nullptr);
  EXPECT_TRUE(channel->IsWakeFlagSet());
  int list = 0;
  ChannelTestLinkedEffect c{nullptr};
  ChannelTestLinkedEffect b{&c};
  ChannelTestLinkedEffect a{&b};
  ASSERT_TRUE(channel->BeginBatch(&list));
  // More messages than the ring holds: the producer waits for the worker.
  const EffectMessage messages[] = {
      {&a, 0x55, 0.5f, EMF_ADVANCE_CLOCK | EMF_EXECUTE_KIND, 0},
      {&a, 0, 0.0f, EMF_EXECUTE_KIND, 2},
      {&a, 0, 0.0f, EMF_EXECUTE_KIND, 3},
      {&a, 0x77, 1.5f, EMF_EXECUTE_KIND, 4},
      {&a, 0, 0.0f, EMF_ADVANCE_SUB_CLOCKS | EMF_EFFECT_FINISHED, 0},
      {&a, 0, 0.0f, EMF_EXECUTE_KIND, 9},
  };
  // The finishing message counts live down once a round, so three rounds take it from 1 to -2.
  calls_.live = 1;
  for (int round = 0; round < 3; ++round) {
    for (const EffectMessage& m : messages) ASSERT_TRUE(channel->PostMessage(m));
  }
  ASSERT_TRUE(channel->EndBatch());
  // The display list is finished after the batch's last message, so once this counter moves the
  // log is complete and can be read without the lock.
  ASSERT_TRUE(WaitUntil([&] { return calls_.finished.load() == 1; }));
  // One round traced: the first message gives the clock, the emitters and the registration that
  // the emitter callback makes itself. Kind 2 walks a, b and c for three layer calls. Kinds 3 and
  // 4 give the set list, the sub-effects and a registration, and the fifth message gives the
  // sub-clocks. Kind 9 leaves no entry.
  const std::vector<int> once = {kChannelClock, kChannelEmitters, kChannelRegister, kChannelLayers, kChannelLayers, kChannelLayers,
                                 kChannelSetList, kChannelSubEffects, kChannelRegister, kChannelSub};
  std::vector<int> expected;
  for (int round = 0; round < 3; ++round) expected.insert(expected.end(), once.begin(), once.end());
  EXPECT_EQ(calls_.log, expected);
  EXPECT_EQ(calls_.lastList, &list);
  EXPECT_EQ(calls_.lastWord, 0x77u);
  EXPECT_EQ(calls_.live.load(), 1 - 3);
  // The finish counter moves while the worker is still inside the callback, so the handed count is
  // awaited too before the release.
  ASSERT_TRUE(WaitUntil([&] { return channel->GetHandedBatches() == 0; }));
  channel->Release();
  EXPECT_EQ(SystemBlocks(), before);
}

// A batch holds its display list until the worker has finished it, so the
// list's owner may drop it meanwhile.
TEST_F(EffectChannelTest, ABatchHoldsItsDisplayListUntilItIsFinished) {
  static std::atomic<int32_t> s_channelHolds{0};
  // Starts at -1, which no balanced hold count gives, so a finish callback that never ran cannot
  // pass for a real count.
  static std::atomic<int32_t> s_channelHoldsAtFinish{-1};
  static const EffectServices services = [] {
    EffectServices table{};
    table.holdDisplayList = [](void*, bool hold) { s_channelHolds.fetch_add(hold ? 1 : -1); };
    table.finishDisplayList = [](void*, void*) {
      s_channelHoldsAtFinish.store(s_channelHolds.load());
      g_effectCalls->finished.fetch_add(1);
    };
    return table;
  }();
  CEffectChannel* channel = CEffectChannel::Create(nullptr, nullptr, 8, &services);
  ASSERT_NE(channel, nullptr);
  ASSERT_TRUE(channel->StartWorker(3));
  int list = 0;
  ASSERT_TRUE(channel->BeginBatch(&list));
  // No wait is needed: BeginBatch takes the hold on the calling thread before it returns.
  EXPECT_EQ(s_channelHolds.load(), 1);
  ASSERT_TRUE(channel->EndBatch());
  ASSERT_TRUE(WaitUntil([&] { return calls_.finished.load() == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return s_channelHolds.load() == 0; }));
  // The hold is given back after the finish callback, not before it: the callback still saw 1.
  EXPECT_EQ(s_channelHoldsAtFinish.load(), 1);
  // A batch without a list holds nothing.
  ASSERT_TRUE(channel->BeginBatch(nullptr));
  EXPECT_EQ(s_channelHolds.load(), 0);
  ASSERT_TRUE(channel->EndBatch());
  ASSERT_TRUE(WaitUntil([&] { return channel->GetHandedBatches() == 0; }));
  channel->Release();
}

// Kind 1 takes its tag from the object (its texture context in the effect
// system's table); everything the object registers carries it.
TEST_F(EffectChannelTest, CollectedLayersCarryTheObjectsTag) {
  static std::atomic<void*> s_channelTagSeen{nullptr};
  static const EffectServices services = [] {
    EffectServices table{};
    // Here next serves as the tag, so the registration of object must arrive with &texture
    // although its message carries 0 in the tag field.
    table.tagOf = [](void* object) -> void* { return static_cast<ChannelTestLinkedEffect*>(object)->next; };
    table.registerLayers = [](void* object, IEffectEngine* reg, void*) { reg->Register(object, 1.0f); };
    table.registerEffect = [](void*, void*, float, void* tag) { s_channelTagSeen.store(tag); };
    table.finishDisplayList = [](void*, void*) { g_effectCalls->finished.fetch_add(1); };
    return table;
  }();
  CEffectChannel* channel = CEffectChannel::Create(nullptr, nullptr, 8, &services);
  ASSERT_NE(channel, nullptr);
  ASSERT_TRUE(channel->StartWorker(3));
  int list = 0;
  ChannelTestLinkedEffect texture{nullptr};
  ChannelTestLinkedEffect object{&texture};
  ASSERT_TRUE(channel->BeginBatch(&list));
  ASSERT_TRUE(channel->PostMessage({&object, 0, 0.0f, EMF_EXECUTE_KIND, 1}));
  ASSERT_TRUE(channel->EndBatch());
  ASSERT_TRUE(WaitUntil([&] { return calls_.finished.load() == 1; }));
  EXPECT_EQ(s_channelTagSeen.load(), &texture);
  ASSERT_TRUE(WaitUntil([&] { return channel->GetHandedBatches() == 0; }));
  channel->Release();
}

TEST_F(EffectChannelTest, ManyBatchesInARowAreAllRun) {
  CEffectChannel* channel = Make(16);
  ASSERT_NE(channel, nullptr);
  int list = 0;
  for (int batch = 0; batch < 2000; ++batch) {
    ASSERT_TRUE(channel->BeginBatch(batch % 3 == 0 ? nullptr : &list));
    ASSERT_TRUE(channel->PostMessage({&list, 0, 0.1f, EMF_ADVANCE_CLOCK, 0}));
    ASSERT_TRUE(channel->EndBatch());
  }
  ASSERT_TRUE(WaitUntil([&] {
    // The worker may be appending while this polls.
    std::lock_guard<std::mutex> g(calls_.lock);
    return calls_.log.size() == 2000;
  }));
  // Batches 0, 3, up to 1998 have no display list, which makes 667 of 2000 and leaves 1333 to
  // finish. Batch 1999 has one, and its finish comes after its log entry, so waiting for the log
  // alone would be too early.
  ASSERT_TRUE(WaitUntil([&] { return calls_.finished.load() == 2000 - 667; }));
  channel->Release();
}

TEST_F(EffectChannelTest, AdvanceGroupPostsForFinishedActiveSlots) {
  CEffectChannel* channel = Make(8);
  ASSERT_NE(channel, nullptr);
  ChannelTestLinkedEffect alive{nullptr};
  ChannelTestLinkedEffect dead{&alive};
  void* effects[] = {&alive, &dead};
  S_EFFECT_SLOT slots[] = {
      {kEffectSlotActive, 0.0f, 1.0f, 2, effects},  // reaches its end
      {kEffectSlotActive, 0.0f, 5.0f, 2, effects},  // still running
      {0, 0.0f, 0.0f, 2, effects},                  // inactive
  };
  S_EFFECT_GROUP group{slots, 3, 0x99};
  ASSERT_TRUE(channel->BeginBatch(nullptr));
  // Updates the slots on the calling thread and posts into the open batch, so flags and times can
  // be checked before the worker has run. Slot 0 goes from 0 to 1 and meets its end of 1, slot 1
  // reaches 1 of 5, and slot 2 lacks the active flag and keeps its time.
  channel->AdvanceGroup(&group, 1.0f);
  EXPECT_EQ(slots[0].flags, kEffectSlotActive | kEffectSlotFinished);
  EXPECT_EQ(slots[1].flags, kEffectSlotActive);
  EXPECT_FLOAT_EQ(slots[1].time, 1.0f);
  EXPECT_EQ(slots[2].time, 0.0f);
  ASSERT_TRUE(channel->EndBatch());
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard<std::mutex> g(calls_.lock);
    return calls_.log.size() == 2;
  }));
  // One live effect was counted up by the producer and down by the worker.
  ASSERT_TRUE(WaitUntil([&] { return channel->GetHandedBatches() == 0; }));
  EXPECT_EQ(calls_.live.load(), 0);
  channel->Release();
}

TEST_F(EffectChannelTest, DestroyInTheMiddleOfABatchDoesNotHang) {
  const int32_t before = SystemBlocks();
  int list = 0;
  // Even rounds post one message and odd rounds none, and timing decides how far the worker has
  // got. Repeating lets the release meet both a batch it has opened and one it has not taken yet.
  for (int round = 0; round < 50; ++round) {
    CEffectChannel* channel = Make(4);
    ASSERT_NE(channel, nullptr);
    ASSERT_TRUE(channel->BeginBatch(&list));
    if (round % 2 == 0) {
      ASSERT_TRUE(channel->PostMessage({&list, 0, 0.1f, EMF_ADVANCE_CLOCK, 0}));
    }
    // No end message: the worker is waiting for the rest of the batch.
    channel->Release();
  }
  // A batch the worker had opened is closed; one it never took is dropped.
  EXPECT_LE(calls_.finished.load(), 50);
  EXPECT_EQ(SystemBlocks(), before);
}

TEST_F(EffectChannelTest, CreationRefusesAZeroCapacity) {
  EXPECT_EQ(CEffectChannel::Create(nullptr, nullptr, 0, &kChannelTestServices), nullptr);
}

// The effect system's table: an advance posted for an effect object
// advances it on the worker. The channel's block carries the work-channel
// tag.
TEST_F(EffectChannelTest, PostedAdvancesStepEffectObjects) {
  TestAllocator allocator;
  CEffectData* data = test::LoadEffectFile(test::EffectFileOf({1}), &allocator);
  CEffectObject* object = CEffectObject::Create(&allocator, data, nullptr);
  ASSERT_NE(object, nullptr);
  // Loading the data and creating the object have already used this allocator, so the channel's
  // block is found by the growth of one tag.
  const size_t tagsBefore = allocator.Tags().size();
  CEffectChannel* channel = CEffectChannel::Create(nullptr, &allocator, 4, GetEffectObjectChannelServices());
  ASSERT_NE(channel, nullptr);
  ASSERT_EQ(allocator.Tags().size(), tagsBefore + 1);
  EXPECT_EQ(allocator.Tags().back().kind, 12u);
  ASSERT_TRUE(channel->StartWorker(3));
  ASSERT_TRUE(channel->BeginBatch(nullptr));
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(channel->PostAdvance(object, 0.25f));
  ASSERT_TRUE(channel->EndBatch());
  ASSERT_TRUE(WaitUntil([&] { return channel->GetHandedBatches() == 0; }));
  channel->Release();
  // Six steps of 0.25 add up to 1.5 without rounding in binary floats, so exact equality holds.
  EXPECT_EQ(object->GetGroup(0)->elapsed, 1.5f);
  object->Release();
  data->Release();
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

}  // namespace
}  // namespace hxgl
